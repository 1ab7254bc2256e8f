// The partition of a reflection's observed intensity among the points
// under its peak: the final calculations' listing and files take it, and
// the cycles' judge of the values written takes it for the intensities a
// profile-matching phase starts the next run from.
#include "cycle/reflection_partition.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "math/narrowing.hpp"
#include "math/sorting.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

constexpr float Rad_Per_Degree = 1.0f / 57.2958f;

float Global(const Job_State& job, int k, int n) { return job.globals.value[Pattern_Globals::Index(k, n)]; }
float Phase_Param(const Job_State& job, int ph, int k, int n) {
    return job.phase_params.value[Phase_Params::Index(ph, k, n)];
}
template <class T>
const T* Column(const Work_Array<T>& a, int n) {
    return a.data.data() + a.extent[0] * std::size_t(n - 1);
}
float Refs(const Job_State& job, int r, int j, int n) {
    return job.work.refl.REFS(std::size_t(r - 1), std::size_t(j - 1), std::size_t(n - 1));
}
float Refl(const Work_Array<float>& a, int r, int n) { return a(std::size_t(r - 1), std::size_t(n - 1)); }

bool Excluded(const Partition_Context& c, float x) {
    for (int e = 0; e < c.nex; ++e)
        if (c.exc_low[e] <= x && x <= c.exc_high[e]) return true;
    return false;
}

}  // namespace

Partition_Context Make_Partition_Context(const Job_State& job, int phase, int pattern, float vS) {
    Partition_Context c;
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(pattern - 1)];
    c.pattern = pattern;
    c.phase = phase;
    c.npr = job.phase.In_Pattern(phase, pattern).Npr;
    c.uni = pf.Uni;
    c.npts = job.setup.pattern[std::size_t(pattern - 1)].NPTS;
    c.const_step = job.setup.pattern[std::size_t(pattern - 1)].CONST_STEP == 1;
    c.simulated = std::abs(pf.Job) >= 2 && pf.Job != 4;
    c.geometry = pf.Job == 1 || pf.Job == 3 || pf.Ilo == 3 || pf.Ilo == -2;
    c.scale = Phase_Param(job, phase, Phase_Params::Scale, pattern);
    c.vS = vS;
    // The F of the Fourier and reflection files divide by the normalisation
    // as the atom files divide their occupancies, only where it exceeds 1.
    c.pn = Occupancy_Scale_Of_Files(job.output.PN[std::size_t(phase - 1)]);
    c.zero = Global(job, Global_Slot::Zero, pattern);
    c.sycos = Global(job, Global_Slot::SyCos, pattern);
    c.sysin = Global(job, Global_Slot::SySin, pattern);
    c.dtt2 = Global(job, Global_Slot::Dtt2, pattern);
    c.zero_ph = Phase_Param(job, phase, Phase_Slot::Ph_Zero, pattern);
    c.sycos_ph = Phase_Param(job, phase, Phase_Slot::Ph_SyCos, pattern);
    c.sysin_ph = Phase_Param(job, phase, Phase_Slot::Ph_SySin, pattern);
    c.thmin = pf.Thmin;
    c.step = pf.Step;
    c.thmax = pf.Thmax;
    c.wdt = pf.Wdt;
    c.asylim = pf.AsyLim;
    c.ymax_obs = job.data.pattern[std::size_t(pattern - 1)].YMAX;
    c.asym = {Phase_Param(job, phase, Phase_Slot::Asym1, pattern),
              Phase_Param(job, phase, Phase_Slot::Asym2, pattern),
              Phase_Param(job, phase, Phase_Slot::Asym3, pattern),
              Phase_Param(job, phase, Phase_Slot::Asym4, pattern)};
    c.asym_sl = Phase_Param(job, phase, Phase_Slot::Shp1, pattern);
    c.asym_dl = Phase_Param(job, phase, Phase_Slot::Shp2, pattern);
    c.nex = std::clamp(pf.Nex, 0, IEXCL);
    c.exc_low = pf.Exc_Low.data();
    c.exc_high = pf.Exc_High.data();
    c.txv = Column(job.work.point.TXV, pattern);
    c.y = Column(job.work.point.Y, pattern);
    c.yc = Column(job.work.point.YC, pattern);
    c.var = Column(job.work.point.VAR, pattern);
    c.iww = job.work.point.IWW.allocated && job.work.point.IWW.size() ? Column(job.work.point.IWW, pattern) : nullptr;
    c.jbt = job.stfac.phase[std::size_t(phase - 1)].Jbt;
    return c;
}

bool Reflection_Position(const Job_State& job, const Partition_Context& c, int r, float& x) {
    const float x0 = Refs(job, r, 2, c.pattern);
    const float d = Refs(job, r, 4, c.pattern);
    float shift = 0.0f;
    if (c.uni == 1) {
        shift = Profile_Of(c.npr).rise_decay == Rise_Decay::Crossover ? -c.zero : c.dtt2 * d * d;
    } else if (c.uni == 2) {
        shift = d != 0.0f ? c.dtt2 / (d * d) : 0.0f;
    } else {
        const float tt = x0 * Rad_Per_Degree;
        const float g = c.geometry ? std::cos(tt) : std::cos(0.5f * tt);
        shift = c.zero_ph + (c.sycos + c.sycos_ph) * g + (c.sysin + c.sysin_ph) * std::sin(tt);
    }
    x = x0 + c.zero + shift;
    return !(x > c.thmax) && !Excluded(c, x);
}

void PARTITION_REFLECTION(const Job_State& job, const Partition_Context& c, const float* b, int r, float x,
                          PROFILE_POINT& pp, const Profile_Shape_Tables& shapes, Reflection_Result& out) {
    const int n = c.pattern;
    const auto& refl = job.work.refl;
    const float H = Refs(job, r, 1, n), x0 = Refs(job, r, 2, n), L = Refs(job, r, 3, n);
    const float ff = Refl(refl.FF, r, n), corr = Refl(refl.CORR, r, n);
    out = Reflection_Result{};
    out.x = x;
    out.Icalc0 = std::fabs(L * c.scale * ff * corr);
    if (c.simulated) {
        // A calculated pattern is its own observation: the moduli of the
        // Fourier and reflection files are the calculated ones, without
        // deviation (zeros would hand a Fourier program an empty map).
        out.Icalc = out.Iobs = out.Icalc0;
        out.N = 1.0f;
        out.R = 1.0f;
        out.rf = 1.0f;
        const double ls = std::fabs(double(L) * c.scale);
        const double pn = c.pn != 0.0f ? c.pn : 1.0;
        out.Fobs = out.Fcalc = ls > 0.0 ? float(std::sqrt(out.Icalc / ls) / pn) : 0.0f;
        return;
    }
    // The window of the peak, widened on a time-of-flight pattern by the
    // exponential tails.
    float eleft = c.wdt * H, eright = eleft;
    const Rise_Decay rise = Profile_Of(c.npr).rise_decay;
    if (c.uni == 1 && rise != Rise_Decay::None && rise != Rise_Decay::Crossover) {
        const float alpha = Refs(job, r, 5, n), beta = Refs(job, r, 6, n);
        const float ln4 = std::log(4.0f);
        const float tail_l = rise == Rise_Decay::Ikeda_Carpenter ? beta : alpha;
        eleft = c.wdt * (H + (tail_l != 0.0f ? ln4 / tail_l : 0.0f));
        eright = c.wdt * (H + (beta != 0.0f ? ln4 / beta : 0.0f));
    }
    const int npts = c.npts;
    auto index_of = [&](float limit) {
        if (c.const_step) return c.step != 0.0f ? int((limit - c.thmin) / c.step + 1.5f) : 1;
        return LTCX_Math_General::Locate_R(std::span<const float>(c.txv, std::size_t(npts)), npts, limit);
    };
    const int i1 = std::max(1, index_of(x - eleft));
    const int i2 = std::min(npts, index_of(x + eright));
    const bool asym = x0 <= c.asylim;
    float tan1 = 1.0f, tan2 = 1.0f;
    if (asym) {
        tan1 = std::tan(0.5f * x0 * Rad_Per_Degree);
        tan2 = std::tan(x0 * Rad_Per_Degree);
    }
    const float hr = Profile_Of(c.npr).width == Width_Rule::Split ? Refl(refl.HALFL, r, n) : H;
    const float wdt2 = c.wdt * c.wdt;
    const float small = 1.0e-6f * c.ymax_obs;
    double N = 0.0, R = 0.0, s2 = 0.0;
    // What the shapes read of the reflection: its width and position, the
    // axial-divergence asymmetry of function 7, the back-to-back exponentials
    // and mixing value of the time-of-flight functions.
    pp.IPH = c.phase;
    pp.FWHM = H;
    pp.FWHM_R = hr;
    pp.TWOTH0 = x;
    pp.ASYM_SL = c.asym_sl;
    pp.ASYM_DL = c.asym_dl;
    pp.USE_ASYM = c.asym_sl != 0.0f || c.asym_dl != 0.0f;
    pp.TOF_ALPHA = Refs(job, r, 5, n);
    pp.TOF_BETA = Refs(job, r, 6, n);
    pp.TOF_WIDTH = H;
    pp.TOF_ETA = Refl(refl.GAM, r, n);
    pp.TOF_D = Refs(job, r, 4, n);
    for (int i = i1; i <= i2; ++i) {
        if (c.iww && c.iww[i - 1] == 0) continue;
        const float delta = c.txv[i - 1] - x;
        const float h = delta > 0.0f ? hr : H;
        if (h <= 0.0f) continue;
        const float x2 = delta * delta / (h * h);
        if (x2 > wdt2) continue;
        pp.DELTA = delta;
        pp.TWOTH = c.txv[i - 1];
        float omega = 0.0f;
        PROFILE_VALUE(job, pp, shapes, n, c.npr, x2, c.txv[i - 1], omega);
        if (asym) {
            float fa = 0.0f, fb = 0.0f;
            ASYM_TERMS(delta / H, fa, fb);
            float a = 1.0f - (c.asym[0] * fa + c.asym[1] * fb) / tan1 - (c.asym[2] * fa + c.asym[3] * fb) / tan2;
            if (!(a > 0.0f)) a = 1.0e-4f;
            omega *= a;
        }
        // The step to the next point; the last point takes the step before it.
        const float dx = i < npts ? c.txv[i] - c.txv[i - 1] : (npts > 1 ? c.txv[i - 1] - c.txv[i - 2] : 0.0f);
        const double w = double(omega) * dx;
        N += w;
        const double dc = c.peaks ? double(c.peaks[i - 1]) : double(c.yc[i - 1]) - b[i - 1];
        const double dobs = double(c.y[i - 1]) - b[i - 1];
        // A point where nothing is calculated has no share to give out: its
        // counts, not a ratio, would enter the sums in another unit.
        double wp = 0.0, op = 0.0;
        if (std::fabs(dc) >= small && dc != 0.0) {
            wp = w / dc;
            op = dobs / dc;
        }
        s2 += wp * wp * c.var[i - 1];
        R += w * op;
    }
    N = std::max(N, 1.0e-8);
    const double icalc = N * out.Icalc0;
    double rf = 1.0, aux = 0.0;
    if (R > 1.0e-8) {
        rf = std::sqrt(N / R);
        aux = 0.5 * std::sqrt(c.vS * R / N + s2);
    } else {
        aux = std::sqrt(s2);
        R = 1.0e-8;
    }
    const double sI = std::sqrt(R * R * c.vS + s2 * icalc * icalc);
    // The share of a reflection of any size; only one of no intensity at all
    // (a profile-matching start) takes the ratios alone.
    const double iobs = out.Icalc0 > 0.0f ? R * out.Icalc0 : R;
    const double ls = std::fabs(double(L) * c.scale);
    const double pn = c.pn != 0.0f ? c.pn : 1.0;
    const double fobs = ls > 0.0 ? std::sqrt(iobs / ls) / pn : 0.0;
    const double fcalc = ls > 0.0 ? std::sqrt(icalc / ls) / pn : 0.0;
    const double sF = ls > 0.0 ? (std::sqrt(s2 / ls + fcalc * fcalc) - fcalc) / pn : 0.0;
    out.N = float(N);
    out.R = float(R);
    out.s2 = float(s2);
    out.rf = float(rf);
    out.sig_aux = float(aux);
    out.Icalc = float(icalc);
    out.sIobs = float(sI);
    out.Iobs = float(iobs);
    out.Fobs = float(fobs);
    out.Fcalc = float(fcalc);
    out.sFobs = float(sF);
    // The value written for a profile-matching phase: an intensity for
    // Jbt 2, a structure-factor modulus for Jbt -2, of the squared structure
    // factor the run holds, which the next run starts from (the share found
    // here is one more step of the cycles' own, and taken on top of the
    // last cycle's from the same profile it sent a weak reflection from 1.9
    // to 1.4E6). Bounded in any unit of the intensities: a value of no size
    // becomes a small part of its deviation (1E-6 of one count's), and only
    // a value whose square leaves single precision is cut.
    const double t = c.jbt / 4.0;
    const double share = out.Icalc0 > 0.0 ? out.Icalc0 : 1.0e-6 * (sI > 0.0 ? sI : 1.0);
    out.V = float(std::min(double(LTCX_Narrow::Squarable_Single),
                           share * (t + 0.5) + std::sqrt(std::fabs(double(ff))) * (0.5 - t)));
    out.sV = float(std::min(2.0 * out.V, (t + 0.5) * sI + (0.5 - t) * sF));
}

void Mixing_Values(Job_State& job, int phase, int pattern, int r, Profile_Shape_Tables& shapes, float& hwg,
                   float& hwl) {
    const Profile_Code& code = Profile_Of(job.phase.In_Pattern(phase, pattern).Npr);
    const float x0 = Refs(job, r, 2, pattern);
    auto P = [&](int k) { return Phase_Param(job, phase, k, pattern); };
    const std::size_t k = Output_Tables::Index(phase, pattern);
    float& eta = job.output.ETA_LIST[k];
    const auto& refl = job.work.refl;
    using Shape = Peak_Shape;
    if (code.shape == Shape::Pseudo_Voigt || code.shape == Shape::Split_Pseudo_Voigt ||
        code.shape == Shape::Axial_Pseudo_Voigt) {
        eta = P(Phase_Slot::X) * x0 + P(Phase_Slot::Shape1);
    } else if (code.shape == Shape::Pearson_VII) {
        eta = x0 != 0.0f ? 100.0f * P(Phase_Slot::X) / x0 + P(Phase_Slot::Shape1) +
                               10000.0f * P(Phase_Slot::Y) / (x0 * x0)
                         : P(Phase_Slot::Shape1);
        shapes.ETA_CUR[Profile_Shape_Tables::Index(phase, pattern)] = eta;
        PROFILE_POINT pp;
        pp.IPH = phase;
        PEARSON_VII_SETUP(pp, shapes, pattern);
    } else if (code.width == Width_Rule::Tch) {
        // Ikeda-Carpenter's takes its widths from its own reflection, as the
        // other codes of both widths, and its mixing from its shape.
        if (code.shape != Shape::Ikeda_Carpenter_Pseudo_Voigt) eta = Refl(refl.GAM, r, pattern);
        hwg = Refl(refl.HALFG, r, pattern);
        hwl = Refl(refl.HALFL, r, pattern);
    }
    if (code.width == Width_Rule::Split)
        job.output.ETAR_LIST[k] = P(Phase_Slot::X_Rght) * x0 + P(Phase_Slot::Eta_Rght0);
    // The shapes of the partition read the same values.
    shapes.ETA_CUR[Profile_Shape_Tables::Index(phase, pattern)] = eta;
    shapes.ETA_RIGHT[Profile_Shape_Tables::Index(phase, pattern)] = job.output.ETAR_LIST[k];
}

}  // namespace Korvel
