// PHASE_R_FACTORS, on the run's thread after the cycle's update.
#include "cycle/phase_r_factors.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <span>
#include <vector>

#include "cycle/cw_general.hpp"
#include "cycle/cycle.hpp"
#include "cycle/point_weight.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/sorting.hpp"
#include "math/threads.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_point.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

using namespace Cycle_Access;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

namespace {

constexpr float Rad = 57.29578f;

struct Sums {
    double SIo = 0, SdI = 0, SFo = 0, SdF = 0, SdM = 0, SMc = 0, SdP = 0, SPc = 0, SdN = 0, SNo = 0;
};

void Value_Lines(Job_State& job, bool to_listing, int ph, std::initializer_list<std::pair<const char*, float>> rows) {
    std::ostream* out = to_listing ? &job.run.Out(7) : nullptr;
    if (out) *out << " => Phase:" << Fmt_I(ph, 3) << '\n';
    WRITE_MESSAGE_VALUES(job, " => Phase:", ph, 0.0f, 1);
    for (const auto& [text, v] : rows) {
        if (out) *out << text << Fmt_G(v, 10, 3) << '\n';
        WRITE_MESSAGE_VALUES(job, text, 0, v, 2);
    }
}

// Phase ph of pattern n: constant wavelength (Uni 0), time of flight (1) or
// energy (2).
// What a point adds to the sums of the reflections reaching it, the same for
// every phase: its step (0 where no reflection lies), and its observed
// intensity above the background divided by the calculated one.
struct Point_Terms {
    std::vector<float> dx;
    std::vector<double> q;
};

// A pattern's pass over its phases: the pattern, the reflections of all its
// phases, the calculated intensity at or below which a point's ratio is
// zero, the carry of the matching ratios, and the point terms the phases
// share (made once, by the first phase whose sums need them).
struct Pattern_Pass {
    int n = 0, nref = 0;
    float tiny = 0.0f;
    Matching_Carry carry = Matching_Carry::Step;
    Point_Terms terms;
    bool terms_filled = false;
    // A cycle's share-out of profile-matching intensities, held until the
    // pattern's Chi2 along it is known: the new intensity of each
    // reflection (NaN where none is shared out) and the change it makes
    // to the calculated profile at every point.
    std::vector<float> shared;
    std::vector<double> change;
    bool any_shared = false;
};

// Points i0 + 1 .. i1 of the terms, sized for the pattern's points.
void Fill_Point_Terms(const Job_State& job, int n, float tiny, Point_Terms& t, int i0, int i1) {
    const int npts = Npts(job, n), maxr = job.dims.MaxREFLX;
    const float* const TXV = Column(job.work.point.TXV, n);
    const float* const Y = Column(job.work.point.Y, n);
    const float* const YC = Column(job.work.point.YC, n);
    const std::int64_t* const KR = Column(job.work.point.KR, n);
    const float* const BK = Column(job.work.point.BK, n);
    const bool column = Background_Is_Column(job, n);
    for (int i = i0 + 1; i <= i1; ++i) {
        const std::int64_t kr = KR[i - 1];
        t.dx[std::size_t(i - 1)] = 0.0f;
        t.q[std::size_t(i - 1)] = 0.0;
        if (kr == 0 || kr == maxr) continue;
        // The last point has no next one: it takes the previous step.
        const float x = TXV[i - 1];
        t.dx[std::size_t(i - 1)] = i < npts ? TXV[i] - x : (npts > 1 ? x - TXV[i - 2] : 0.0f);
        const double o = Y[i - 1] - double(column ? BK[i - 1] : BACKGROUND_AT_POINT(job, i, n));
        // A point where nothing is calculated has no share to give out:
        // its counts, not a ratio, would enter the sums in another unit.
        t.q[std::size_t(i - 1)] = std::fabs(YC[i - 1]) <= tiny ? 0.0 : o / YC[i - 1];
    }
}

// 1 where a point of the window lies within wdt widths of the peak, else 0
// (the same test, point by point, as a scalar loop makes).
KORVEL_SIMD_CLONES void Window_Inside(const float* x, int m, float pos, float h, float wdt, float* inside) {
    const float h2 = h * h, w2 = wdt * wdt;
#pragma omp simd
    for (int j = 0; j < m; ++j) {
        const float d = x[j] - pos;
        inside[j] = d * d / h2 > w2 ? 0.0f : 1.0f;
    }
}

// A window's two sums: its points' step times profile, and that times the
// point's ratio. A point no reflection reaches has a zero step and ratio, so
// it adds +0 like a point outside the window: no branch on either.
// In point order, one addition waiting on the last (where the sums feed the
// next cycle's intensities and must keep their order).
void Window_Sums_In_Order(const float* v, const float* inside, const float* dx, const double* q, int m, double& sw,
                          double& so) {
    for (int j = 0; j < m; ++j) {
        const bool in = inside[j] != 0.0f;
        const double w = in ? double(dx[j]) * v[j] : 0.0;
        const double wq = in ? w * q[j] : 0.0;
        sw += w;
        so += wq;
    }
}

// In four interleaved partial sums (point j into sum j mod 4) added pairwise
// at the end: the additions do not wait on one another, and the order is the
// window's own, whichever thread takes it. The window's flags are 0 or 1, so
// a product by the flag keeps or clears a term exactly. The four sums are
// the lanes of one vector: the same operations as one lane at a time.
KORVEL_SIMD_CLONES void Window_Sums(const float* v, const float* inside, const float* dx, const double* q, int m,
                                    double& sw, double& so) {
    using Double4 = double __attribute__((vector_size(32)));
    using Float4 = float __attribute__((vector_size(16)));
    Double4 a = {}, b = {};
    int j = 0;
    for (; j + 4 <= m; j += 4) {
        Float4 fd, fv, fi;
        std::memcpy(&fd, dx + j, sizeof fd);
        std::memcpy(&fv, v + j, sizeof fv);
        std::memcpy(&fi, inside + j, sizeof fi);
        const Double4 w = __builtin_convertvector(fd, Double4) * __builtin_convertvector(fv, Double4) *
                          __builtin_convertvector(fi, Double4);
        Double4 qj;
        std::memcpy(&qj, q + j, sizeof qj);
        a += w;
        b += w * qj;
    }
    auto w = [&](int i) { return double(dx[i]) * v[i] * inside[i]; };
    for (int l = 0; j < m; ++j, ++l) {
        a[l] += w(j);
        b[l] += w(j) * q[j];
    }
    sw += (a[0] + a[1]) + (a[2] + a[3]);
    so += (b[0] + b[1]) + (b[2] + b[3]);
}

// The smallest observed intensity of a reflection, as a part of its
// calculated one.
constexpr double Io_Floor = 1.0e-8;

// The ratio a profile-matching reflection's intensity takes on into the next
// cycle: the ratio found, within a factor Matching_Far either way, and half
// its step (its square root) when it turns against the last one taken, as a
// parameter's shift is halved. The cycle's step of the profile parameters
// and the whole ratio both took up the same counts: a weak reflection and
// the background under it swung between a peak of 17.7 and one of 0.04
// from cycle to cycle (the ratios 12 and 0.002), and Chi2 with them, so that
// chains of short runs never settled. `last` holds the logarithm of the
// last ratio taken (0: none yet) and takes the new one.
// After a last step smaller than Matching_Turn (some ten times the rounding
// of the window sums) a turn halves the new step only in part, in
// proportion to the last one, and not at all after none: a settled
// reflection took a last ratio of 1 - 2E-8 or 1 + 2E-8 by that rounding
// alone, and its sign halved the next step or not (0.38 % of the intensity
// between two units of the counts, kept by the partial share-outs that
// followed).
constexpr double Matching_Far = 10.0, Matching_Turn = 1.0e-6;
double Carried_Ratio(double ratio, float& last) {
    double step = std::log(std::clamp(ratio, 1.0 / Matching_Far, Matching_Far));
    if (double(last) * step < 0.0) step *= 1.0 - 0.5 * std::min(1.0, std::fabs(double(last)) / Matching_Turn);
    last = float(step);
    return std::exp(step);
}

// Profile matching: reflection k's intensity for the next cycle, by the
// ratio its window shared out (a second-wavelength reflection takes its
// twin's). Held for the guard, the new value goes to the pass and the change
// is returned; else FF takes it at once and 0 is returned.
double Carry_Intensity(Job_State& job, Pattern_Pass& pass, int ph, int k, double shared_ratio, bool hold) {
    const int n = pass.n, nref = pass.nref;
    const Matching_Carry carry = pass.carry;
    auto& refl = job.work.refl;
    const std::size_t col = std::size_t(n - 1), row = std::size_t(k - 1);
    const Decoded_Reflection id = Decode_Reflection(refl.IREFS(row, col));
    int twin = 0;
    if (id.wavelength == 2)
        for (int q = k - 1; q >= 1 && twin == 0; --q) {
            const Decoded_Reflection e = Decode_Reflection(refl.IREFS(std::size_t(q - 1), col));
            if (e.phase == ph && e.h == id.h && e.k == id.k && e.l == id.l &&
                refl.IHKL(std::size_t(q - 1), col) == refl.IHKL(row, col))
                twin = q;
        }
    auto& steps = job.cycle.matching_steps;
    if (steps.size() < std::size_t(n)) steps.resize(std::size_t(n));
    if (steps[col].size() < std::size_t(nref)) steps[col].resize(std::size_t(nref), 0.0f);
    float& last = steps[col][row];
    if (carry == Matching_Carry::Whole) last = 0.0f;
    const double ratio = Carried_Ratio(shared_ratio, last);
    if (!hold) {
        refl.FF(row, col) = twin > 0 ? refl.FF(std::size_t(twin - 1), col) : float(ratio * refl.FF(row, col));
        return 0.0;
    }
    const float was = refl.FF(row, col);
    // (A twin with nothing shared out keeps its intensity.)
    const float twin_now = twin > 0 ? pass.shared[std::size_t(twin - 1)] : 0.0f;
    const float now = twin == 0 ? float(ratio * was)
                      : std::isnan(twin_now) ? refl.FF(std::size_t(twin - 1), col)
                                             : twin_now;
    pass.shared[row] = now;
    pass.any_shared = true;
    return double(now) - double(was);
}

// The change of the calculated profile a reflection's new intensity makes
// (f: the change times its intensity factor), added to the points i1..i2 of
// its window, whose profile the pass left in `values` (with the window's
// flags after them where the lanes made it).
void Spread_Change(Pattern_Pass& pass, int i1, int i2, bool lanes, double f, const std::vector<float>& values) {
    if (i1 < 1 || i2 < i1) return;
    const int m = i2 - i1 + 1;
    double* const out = pass.change.data() + (i1 - 1);
    const float* const inside = values.data() + m;
    for (int j = 0; j < m; ++j) out[j] += f * double(values[std::size_t(j)]) * (lanes ? double(inside[j]) : 1.0);
}

// One reflection's observed and calculated intensities (used false: not
// of the phase, no width, or in an excluded region).
struct Intensities {
    bool used = false;
    double Io = 0, Ic = 0, ratio = 1;
    double Sw = 0, So = 0, base = 0;   // profile and observed sums, the intensity factor
    double Fo = 0, Fc = 0;             // the structure factors of Io and Ic
    int i1 = 0, i2 = -1;               // the window's points, its profile left in `values`
    bool lanes = false;                // with the window's flags after them
};

// The nuclear, magnetic and purely magnetic sums of reflection k of a phase
// described by a magnetic space group.
void Add_Magnetic_Sums(const Job_State& job, Sums& s, int n, int k, const Intensities& r) {
    const auto& refl = job.work.refl;
    const std::size_t col = std::size_t(n - 1), row = std::size_t(k - 1);
    // IHKL 0: nuclear only, 1: magnetic only, else both; the magnetic
    // part of F^2 is kept beside the profile points by the width pass.
    const int ihkl = refl.IHKL(row, col);
    if (ihkl != 0) {
        const int bk_row = job.dims.MaxPOINT - job.dims.MaxREFLX + k;
        const double fmag2 = bk_row >= 1 && std::size_t(bk_row) <= job.work.point.BK.extent[0]
                                 ? double(job.work.point.BK(std::size_t(bk_row - 1), col))
                                 : 0.0;
        const double Imag = fmag2 * r.base, Mc = r.Sw * Imag, Mo = r.So * Imag;
        s.SdM += std::fabs(Mo - Mc);
        s.SMc += Mc;
        if (ihkl == 1) {
            s.SdP += std::fabs(Mo - Mc);
            s.SPc += Mc;
        }
    }
    if (ihkl != 1) {
        s.SdN += std::fabs(r.Io - r.Ic);
        s.SNo += r.Io;
    }
}

// Points per piece of the terms the threads of a pass share out.
constexpr int Terms_Piece = 1024;

// Phase ph's sums; the point terms not yet made are made first (by the
// threads of the pass, as they come).
void Phase_Of_Pattern(Job_State& job, Pattern_Pass& pass, int ph, Sums& s) {
    const int n = pass.n, nref = pass.nref;
    const float tiny = pass.tiny;
    const bool fill = !pass.terms_filled;
    const Matching_Carry carry = pass.carry;
    Point_Terms& terms = pass.terms;
    const Pattern_Entry& pf = Pattern(job, n);
    auto& refl = job.work.refl;
    const std::size_t col = std::size_t(n - 1);
    const int npts = Npts(job, n), maxr = job.dims.MaxREFLX;
    const float* const TXV = Column(job.work.point.TXV, n);
    const std::int64_t* const KR = Column(job.work.point.KR, n);
    if (fill) {
        terms.dx.resize(std::size_t(std::max(npts, 0)));
        terms.q.resize(std::size_t(std::max(npts, 0)));
    }
    const float* const DX = terms.dx.data();
    const double* const Q = terms.q.data();
    const int code = job.phase.In_Pattern(ph, n).Npr;
    const Profile_Code& row_code = Profile_Of(code);
    const Peak_Shape shape = row_code.shape;
    const bool split = row_code.width == Width_Rule::Split;
    const int jbt = job.stfac.phase[std::size_t(ph - 1)].Jbt;
    const bool shubnikov = job.phase.phase[std::size_t(ph - 1)].Magnetic_SG_Phase;
    auto P = [&](int slot) { return Phase_Param(job, ph, slot, n); };
    const float scale = P(Phase_Slot::Scale);
    const int uni = pf.Uni;
    const float z0 = Global(job, Global_Slot::Zero, n),
                sycos = Global(job, Global_Slot::SyCos, n) + P(Phase_Slot::Ph_SyCos),
                sysin = Global(job, Global_Slot::SySin, n) + P(Phase_Slot::Ph_SySin);
    // Time of flight and energy: Dtt2 is global 3; the resolution file adds its
    // zero and its beta1.
    const float dtt2 = Global(job, Global_Slot::Dtt2, n);
    const Irf_Entry& irf = job.irf.pattern[std::size_t(n - 1)];
    const float tof_extra = irf.Beta1_i + P(Phase_Slot::Beta1);
    const float wdt = pf.Wdt, margin = pf.Dum_Factor;
    const std::size_t si = Profile_Shape_Tables::Index(ph, n);
    // Profile matching rewrites FF in order (a second-wavelength reflection
    // takes its twin's new value) and Pearson VII can stop the run: those stay
    // on one thread; otherwise the reflections are independent.
    const bool parallel =
        std::abs(jbt) != 2 && shape != Peak_Shape::Pearson_VII && Profile_Code_Valid(code) && nref >= 64;
    // Profile matching carries the ratios into the next cycle's intensities:
    // its window sums keep their point order.
    const bool split_sums = std::abs(jbt) != 2;
    // A share-out held for the guard keeps each window's profile.
    const bool hold = std::abs(jbt) == 2 && carry == Matching_Carry::Step;
    auto one = [&](int k, PROFILE_POINT& pp, Profile_Shape_Tables& sh, std::vector<float>& values) {
        Intensities r;
        const std::size_t row = std::size_t(k - 1);
        const Decoded_Reflection id = Decode_Reflection(refl.IREFS(row, col));
        if (id.phase != ph) return r;
        const float T = refl.REFS(row, 1, col), H = refl.REFS(row, 0, col);
        if (!(H > 0.0f)) return r;
        pp.FWHM = H;
        pp.USE_ASYM = uni == 0 && T <= pf.AsyLim;
        float wl = wdt * H, wr = wdt * H, HR = H;
        if (split) {
            sh.ETA_RIGHT[si] = P(Phase_Slot::X_Rght) * T + P(Phase_Slot::Eta_Rght0);
            HR = refl.HALFL(row, col);
            pp.FWHM_R = HR;
            wr = wdt * HR;
        } else if (row_code.axial) {
            pp.ASYM_SL = P(Phase_Slot::Shp1) + refl.SL_I(row, col);
            pp.ASYM_DL = P(Phase_Slot::Shp2) + refl.DL_I(row, col);
        }
        float pos = T;
        if (uni == 1) {
            const float d = refl.REFS(row, 3, col), alpha = refl.REFS(row, 4, col), beta = refl.REFS(row, 5, col);
            pp.TOF_D = d;
            pp.TOF_ETA = refl.GAM(row, col);
            pp.TOF_EXTRA = tof_extra;
            pp.TOF_ALPHA = alpha;
            pp.TOF_BETA = beta;
            pp.TOF_WIDTH = H;
            if (row_code.rise_decay != Rise_Decay::Crossover) pos = T + z0 + dtt2 * d * d + irf.Zero_i;
            if (row_code.rise_decay != Rise_Decay::None) {
                // The exponential tails widen the window (1.3862944 = 2 ln 2).
                wl = wdt * ((alpha > 0.0f ? 1.3862944f / alpha : 0.0f) + H);
                wr = wdt * (H + (beta > 0.0f ? 1.3862944f / beta : 0.0f));
            }
        } else if (uni == 2) {
            const float d4 = refl.REFS(row, 3, col);
            pp.TOF_D = d4 != 0.0f ? 1.0f / d4 : 0.0f;
            pos = T + z0 + dtt2 * pp.TOF_D * pp.TOF_D;
        } else {
            const float c = pf.Debye_Scherrer ? std::cos(T / Rad) : std::cos(0.5f * T / Rad);
            pos = T + z0 + P(Phase_Slot::Ph_Zero) + sysin * std::sin(T / Rad) + sycos * c;
        }
        pp.TWOTH0 = pos;
        bool excluded = false;
        for (int u = 0; u < std::min(pf.Nex, IEXCL); ++u)
            if (pf.Exc_Low[std::size_t(u)] - margin * wl <= pos && pos <= pf.Exc_High[std::size_t(u)] + margin * wr)
                excluded = true;
        if (excluded) return r;
        const float x1 = pos - wl, x2 = pos + wr;
        int i1, i2;
        if (Const_Step(job, n)) {
            i1 = int((x1 - pf.Thmin) / pf.Step + 1.5f);
            i2 = int((x2 - pf.Thmin) / pf.Step + 1.5f);
        } else {
            const std::span<const float> xs(TXV, std::size_t(npts));
            i1 = LTCX_Math_General::Locate_R(xs, npts, x1);
            i2 = LTCX_Math_General::Locate_R(xs, npts, x2);
        }
        if (i1 < 2) i1 = 1;
        i1 = std::min(i1, npts);
        i2 = std::min(i2, npts);
        switch (shape) {
            case Peak_Shape::Pseudo_Voigt:
            case Peak_Shape::Split_Pseudo_Voigt:
            case Peak_Shape::Axial_Pseudo_Voigt:
                sh.ETA_CUR[si] = P(Phase_Slot::X) * T + P(Phase_Slot::Shape1) + P(Phase_Slot::LorStr) * H;
                break;
            case Peak_Shape::Pearson_VII: {
                const float m = 100.0f * P(Phase_Slot::X) / T + P(Phase_Slot::Shape1) +
                                10000.0f * P(Phase_Slot::Y) / (T * T);
                sh.ETA_CUR[si] = m;
                if (!Pearson_VII_Coefs(m, sh.PV7[si])) PEARSON_VII_STOP(job, m);
                break;
            }
            case Peak_Shape::Tch_Pseudo_Voigt: sh.ETA_CUR[si] = refl.GAM(row, col); break;
            default: break;
        }
        const float base = scale * refl.REFS(row, 2, col) * refl.CORR(row, col);
        const float Icalc = base * refl.FF(row, col);
        const float th = std::tan(0.5f * T / Rad), t2 = std::tan(T / Rad);
        if (uni == 0 && shape == Peak_Shape::Three_Pseudo_Voigts) {
            pp.W2 = P(Phase_Slot::Shp2) * th + P(Phase_Slot::Y);
            pp.SEP = P(Phase_Slot::Shp1) * Rad * th;
            pp.W1 = P(Phase_Slot::X);
            sh.ETA_CUR[si] = P(Phase_Slot::Shape1);
        }
        const std::array<float, 4> asy{P(Phase_Slot::Asym1), P(Phase_Slot::Asym2), P(Phase_Slot::Asym3),
                                       P(Phase_Slot::Asym4)};
        double Sw = 0.0, So = 0.0;
        // The pseudo-Voigts of the axial-asymmetry codes without asymmetry:
        // the values of all the points of the window at once.
        const float eta = sh.ETA_CUR[si];
        const bool lanes = row_code.axial && !pp.USE_ASYM && std::isfinite(eta) && std::isfinite(pos) &&
                           std::isfinite(H) && i1 >= 1 && i2 >= i1 &&
                           Pseudo_Voigt_Window(TXV + (i1 - 1), i2 - i1 + 1, pos, eta, H, values.data());
        if (lanes) {
            // The window's bounds test in vector lanes (its divisions cost
            // more than the sums), the sums in point order after it.
            const int m = i2 - i1 + 1;
            float* const inside = values.data() + m;
            Window_Inside(TXV + (i1 - 1), m, pos, H, wdt, inside);
            if (split_sums) Window_Sums(values.data(), inside, DX + (i1 - 1), Q + (i1 - 1), m, Sw, So);
            else Window_Sums_In_Order(values.data(), inside, DX + (i1 - 1), Q + (i1 - 1), m, Sw, So);
        }
        if (hold && !lanes && i1 >= 1 && i2 >= i1) std::fill_n(values.data(), i2 - i1 + 1, 0.0f);
        for (int i = i1; i <= i2 && i >= 1 && !lanes; ++i) {
            const std::int64_t kr = KR[i - 1];
            if (kr == 0 || kr == maxr) continue;
            const float x = TXV[i - 1];
            pp.TWOTH = x;
            pp.DELTA = x - pos;
            const float h2 = split && pp.DELTA > 0.0f ? HR * HR : H * H;
            const float xx = pp.DELTA * pp.DELTA / h2;
            if (xx > wdt * wdt) continue;
            float v = 0.0f;
            if (!PROFILE_VALUE(job, pp, sh, n, code, xx, x, v)) PROFILE_CODE_STOP(job);
            if (pp.USE_ASYM) v *= Asymmetry_Factor(pp.DELTA, H, th, t2, asy);
            if (hold) values[std::size_t(i - i1)] = v;
            const double w = double(DX[i - 1]) * v;
            Sw += w;
            So += w * Q[i - 1];
        }
        double Ic = Sw * Icalc;
        // The share of a reflection of any size; only one of no intensity
        // at all (a profile-matching start) takes the ratios alone.
        double Io = Icalc > 0.0f ? So * Icalc : So;
        // The floors are parts of the reflection's own intensity, so that a
        // reflection with nothing observed in its window falls by the same
        // ratio in any unit of the counts (an absolute floor took a weak
        // reflection of small counts as none, and one of large counts to a
        // part of 1E-20 that it never left). With nothing calculated the
        // ratio is 1 and profile matching keeps its intensity.
        Io = std::max(Io, Io_Floor * Ic);
        double ratio = 1.0;
        if (Ic > 0.0) ratio = Io / Ic;
        r.used = true;
        r.Io = Io;
        r.Ic = Ic;
        r.ratio = ratio;
        r.Sw = Sw;
        r.So = So;
        r.base = base;
        r.i1 = i1, r.i2 = i2, r.lanes = lanes;
        // Made here, by whichever thread takes the reflection: their roots
        // would be most of the sums in reflection order.
        const double lp = double(refl.REFS(row, 2, col)) * scale;
        r.Fo = lp != 0.0 ? std::sqrt(std::fabs(Io / lp)) : 0.0;
        r.Fc = lp != 0.0 ? std::sqrt(std::fabs(Ic / lp)) : 0.0;
        return r;
    };
    // The sums in reflection order, whichever thread computed a reflection.
    // It returns the change of the reflection's intensity a held share-out
    // makes (0 for any other).
    auto add = [&](int k, const Intensities& r) -> double {
        if (!r.used) return 0.0;
        const double Io = r.Io, Ic = r.Ic, Fo = r.Fo, Fc = r.Fc;
        s.SIo += Io;
        s.SdI += std::fabs(Io - Ic);
        s.SFo += Fo;
        s.SdF += std::fabs(Fo - Fc);
        if (shubnikov) Add_Magnetic_Sums(job, s, n, k, r);
        if (std::abs(jbt) == 2 && carry != Matching_Carry::None) return Carry_Intensity(job, pass, ph, k, r.ratio, hold);
        return 0.0;
    };
    if (!parallel) {
        if (fill) Fill_Point_Terms(job, n, tiny, terms, 0, npts);
        PROFILE_POINT pp;
        pp.IPH = ph;
        Profile_Shape_Tables sh;
        std::vector<float> values(2 * std::size_t(std::max(npts, 1)));
        if (hold && pass.shared.empty()) {
            pass.shared.assign(std::size_t(nref), std::numeric_limits<float>::quiet_NaN());
            pass.change.assign(std::size_t(std::max(npts, 0)), 0.0);
        }
        for (int k = 1; k <= nref; ++k) {
            const Intensities r = one(k, pp, sh, values);
            const double dff = add(k, r);
            if (hold && dff != 0.0) Spread_Change(pass, r.i1, r.i2, r.lanes, dff * r.base, values);
        }
        return;
    }
    std::vector<Intensities> all(static_cast<std::size_t>(nref));
    // The pieces of the terms are taken by the threads as they start (the
    // first at once, while the others wake), each thread then waiting only
    // for the pieces still in hand: a thread that starts late finds them
    // done and waits for nothing, where a barrier would hold the team until
    // the last thread had woken (a twentieth of the cycle on 8 threads).
    // The last piece's count and every waiter's reading of it are
    // sequentially consistent: the wake-up then cannot miss a thread that
    // is about to sleep, whatever the library's check of its sleepers.
    const int pieces = fill ? (std::max(npts, 0) + Terms_Piece - 1) / Terms_Piece : 0;
    std::atomic<int> next_piece{0}, pieces_left{pieces};
    // The team of the point pass where both are worth threads (a team of
    // another size would end threads or start them at every cycle).
    const long work = long(nref) * 2000;
    const int last = job.cycle.room.team;
    const int team = work < LTCX_Threads::Min_Parallel_Work ? 1 : last > 1 ? last : LTCX_Threads::Threads_For(work);
#pragma omp parallel if (team > 1) num_threads(team)
    {
        for (int p = next_piece.fetch_add(1, std::memory_order_relaxed); p < pieces;
             p = next_piece.fetch_add(1, std::memory_order_relaxed)) {
            Fill_Point_Terms(job, n, tiny, terms, p * Terms_Piece, std::min(npts, (p + 1) * Terms_Piece));
            if (pieces_left.fetch_sub(1, std::memory_order_seq_cst) == 1) pieces_left.notify_all();
        }
        for (int left = pieces_left.load(std::memory_order_seq_cst); left != 0;
             left = pieces_left.load(std::memory_order_seq_cst))
            pieces_left.wait(left, std::memory_order_seq_cst);
        PROFILE_POINT pp;
        pp.IPH = ph;
        Profile_Shape_Tables sh;
        std::vector<float> values(2 * std::size_t(std::max(npts, 1)));
        // The last reflections are the widest (at the highest angles, some
        // reaching most of the pattern): taken first and one at a time, so
        // no thread is left with a run of them at the end.
#pragma omp for schedule(dynamic, 1) nowait
        for (int t = 0; t < nref; ++t) {
            const int k = nref - t;
            all[std::size_t(k - 1)] = one(k, pp, sh, values);
        }
    }
    for (int k = 1; k <= nref; ++k) add(k, all[std::size_t(k - 1)]);
}

// The background of pattern n at its points with the terms the step left
// (the column still holds the pass's), the column and what its making sets
// put back as they were.
void Background_After_Step(Job_State& job, int n, std::vector<float>& b, std::vector<float>& before) {
    const int npts = std::min<int>(Npts(job, n), int(job.work.point.BK.extent[0]));
    b.resize(std::size_t(std::max(npts, 0)));
    Cycle_Pattern& cp = Cycle(job, n);
    float* const bk = Column(job.work.point.BK, n);
    const bool remake = cp.BKG_ANALYTIC || cp.BKG_FROM_FILE, column = Background_Is_Column(job, n);
    std::vector<float> kept_column, kept_globals;
    const int kept_negative = cp.Negative_Background;
    if (remake) {
        kept_column.assign(bk, bk + job.work.point.BK.extent[0]);
        kept_globals = job.globals.value;
        if (cp.BKG_ANALYTIC) CYCLE_BACKGROUND(job, n);
        if (cp.BKG_FROM_FILE) FILE_BACKGROUND(job, n);
    }
    for (int i = 1; i <= npts; ++i) b[std::size_t(i - 1)] = column ? bk[i - 1] : BACKGROUND_AT_POINT(job, i, n);
    before.clear();
    if (column) before.assign(remake ? kept_column.begin() : b.begin(), (remake ? kept_column.begin() : b.begin()) + npts);
    if (remake) {
        std::copy(kept_column.begin(), kept_column.end(), bk);
        job.globals.value = std::move(kept_globals);
        cp.Negative_Background = kept_negative;
    }
}

// The share-out of a cycle's profile-matching intensities takes up the
// counts above the background in every window, whatever the step has just
// done with them: with a refined background the two took the same counts
// cycle after cycle, the background falling and the peaks' tails growing,
// and Chi2 rose from run to run. The share-out is a direction from the old
// intensities; Chi2 along it, with the background the step left and the
// pass's peaks, is a quadratic in the fraction t taken (the intensities
// enter the profile linearly): Chi2(t) = Chi2(0) - 2 t B + t^2 C. The
// whole share-out is taken where it does not raise Chi2 (C <= 2 B, and
// always at its fixed point, where nothing changes), else the fraction of
// the lowest Chi2, the same for every reflection of the pattern (none where
// Chi2 rises at once). B and C scale alike with the unit of the counts (the
// weights with their variances), so t does not.
void Take_Share_Out(Job_State& job, Pattern_Pass& pass) {
    const int n = pass.n, maxr = job.dims.MaxREFLX;
    std::vector<float> b, before;
    Background_After_Step(job, n, b, before);
    const int npts = std::min(int(b.size()), int(pass.change.size()));
    const Pattern_Entry& pf = Pattern(job, n);
    const float varfac = job.data.pattern[std::size_t(n - 1)].VARFAC;
    const float* const Y = Column(job.work.point.Y, n);
    const float* const YC = Column(job.work.point.YC, n);
    const float* const VAR = Column(job.work.point.VAR, n);
    const std::int32_t* const IWW = Column(job.work.point.IWW, n);
    const std::int64_t* const KR = Column(job.work.point.KR, n);
    double B = 0.0, C = 0.0, E = 0.0;
    const bool known = before.size() >= std::size_t(npts);
    for (int i = 1; i <= npts; ++i) {
        const double d = pass.change[std::size_t(i - 1)];
        const std::int64_t kr = KR[i - 1];
        if (kr == 0 || kr == maxr) continue;
        const float bi = b[std::size_t(i - 1)];
        if (d == 0.0 && !(known && before[std::size_t(i - 1)] != bi)) continue;
        float var = VAR[i - 1], w = 0.0f;
        if (!Point_Weight(pf, varfac, Y[i - 1], YC[i - 1] + bi, var, IWW[i - 1], w)) continue;
        const double r = double(Y[i - 1]) - double(YC[i - 1]) - double(bi);
        B += double(w) * r * d;
        C += double(w) * d * d;
        if (known) {
            // w0 r0^2 - w r^2 from the background's change db = b - b0
            // (r0 = r + db), not as the difference of two large squares;
            // the second term is there only where the weight follows the
            // calculated profile.
            float var0 = VAR[i - 1], w0 = 0.0f;
            const float b0 = before[std::size_t(i - 1)];
            if (Point_Weight(pf, varfac, Y[i - 1], YC[i - 1] + b0, var0, IWW[i - 1], w0)) {
                const double db = double(bi) - double(b0), r0 = r + db;
                E += double(w) * db * (2.0 * r + db) + (double(w0) - double(w)) * r0 * r0;
            }
        }
    }
    // The share-out may give back what the step's background took off Chi2
    // (E), so that the cycle as a whole does not climb.
    double t = C <= 2.0 * B ? 1.0 : B > 0.0 ? B / C : 0.0;
    if (t < 1.0 && E > 0.0 && C > 0.0) {
        if (C - 2.0 * B <= E) t = 1.0;
        else t = std::max(t, std::min(1.0, (B + std::sqrt(B * B + C * E)) / C));
    }
    auto& refl = job.work.refl;
    const std::size_t col = std::size_t(n - 1);
    std::vector<float>& steps = job.cycle.matching_steps[col];
    for (std::size_t row = 0; row < pass.shared.size(); ++row) {
        const float now = pass.shared[row];
        if (std::isnan(now)) continue;
        float& ff = refl.FF(row, col);
        if (t == 1.0) {
            ff = now;
            continue;
        }
        // The step taken is the one the next ratio is judged against.
        const float was = ff;
        ff = float(double(was) + t * (double(now) - double(was)));
        steps[row] = was > 0.0f && ff > 0.0f ? float(std::log(double(ff) / double(was))) : 0.0f;
    }
}

}  // namespace

void PHASE_R_FACTORS(Job_State& job, bool to_listing, int extra, Matching_Carry carry) {
    const bool quiet = carry == Matching_Carry::Whole;
    Phase_R_Table& t = job.cycle.phase_r;
    Pattern_Pass pattern_pass;
    pattern_pass.carry = carry;
    for (int n = 1; n <= job.dims.NumPATT; ++n) {
        if (job.kvc_frame.Pattern_Refined[std::size_t(n - 1)] == 0) continue;
        if (to_listing) job.run.Out(7) << "\n => ---------> Pattern#" << Fmt_I(n, 3) << '\n';
        if (!quiet) WRITE_MESSAGE_VALUES(job, " => ---------> Pattern#", n, 0.0f, 1);
        int nref = 0;
        for (int q = 1; q <= NPHT; ++q) nref += job.data.NREF(q, n);
        pattern_pass.n = n, pattern_pass.nref = nref;
        pattern_pass.tiny = 1.0e-6f * job.data.pattern[std::size_t(n - 1)].YMAX;
        pattern_pass.terms_filled = false;
        pattern_pass.shared.clear();
        pattern_pass.change.clear();
        pattern_pass.any_shared = false;
        for (int ph = 1; ph <= job.kvc.Nph; ++ph) {
            const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
            if ((std::abs(pp.Irf) == 4 && pp.Contribution != 0) || job.kvc.Cry == 4) {
                if (quiet) continue;
                // A Laue pattern's observations carry their own data set's
                // scale and wavelength corrections.
                auto& rfact = Pattern(job, n).Uni == 10 ? job.cycle_routines.RFACT_INTINT_LAUE
                                                        : job.cycle_routines.RFACT_INTINT;
                rfact(job, n, ph, 0, extra);
                continue;
            }
            if (pp.Contribution == 0) continue;
            Sums s;
            if (Pattern(job, n).Uni <= 2) {
                // The update has moved the zero, the scales and the shapes:
                // the pass's profile is divided at the positions and with
                // the scale it was made with (the next cycle's
                // profile-matching intensities were shared out at peaks
                // moved by the zero's step, of no profile).
                const Pass_Values pass(job);
                Phase_Of_Pattern(job, pattern_pass, ph, s);
                pattern_pass.terms_filled = true;
            }
            const std::size_t ix = Phase_R_Table::Index(ph, n);
            // Sums of any unit; only a phase with none observed divides by 1.
            const auto of = [](double sum) { return sum > 0.0 ? sum : 1.0; };
            t.RBRAGG[ix] = float(100.0 * s.SdI / of(s.SIo));
            t.RF[ix] = float(100.0 * s.SdF / of(s.SFo));
            const bool shub = job.phase.phase[std::size_t(ph - 1)].Magnetic_SG_Phase;
            if (shub) {
                t.RMAG[ix] = float(100.0 * s.SdM / of(s.SMc));
                t.RNUC[ix] = float(100.0 * s.SdN / of(s.SNo));
                t.RPMAG[ix] = float(100.0 * s.SdP / of(s.SPc));
            }
            const int jbt = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
            if (quiet) continue;
            if (jbt == 1 || jbt == 5) {
                Value_Lines(job, to_listing, ph, {{" => Magnetic R-factor:", t.RBRAGG[ix]}});
                continue;
            }
            Value_Lines(job, to_listing, ph, {{" =>    Bragg R-factor:", t.RBRAGG[ix]}, {" =>    RF-factor     :", t.RF[ix]}});
            if (shub)
                Value_Lines(job, to_listing, ph,
                            {{" =>       Nuclear R-factor:", t.RNUC[ix]}, {" =>      Magnetic R-factor:", t.RMAG[ix]},
                             {" => Pure Magnetic R-factor:", t.RPMAG[ix]}});
        }
        if (pattern_pass.any_shared) Take_Share_Out(job, pattern_pass);
    }
}

}  // namespace Korvel
