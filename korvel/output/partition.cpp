// The Rietveld partition of the observed intensity among the reflections,
// the phase R-factors and the weight fractions.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/sorting.hpp"
#include "codes/refinement_code.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "cycle/cell_covariance.hpp"
#include "output/output.hpp"
#include "setup/setup.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_point.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {

using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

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
    c.pn = job.output.PN[std::size_t(phase - 1)];
    c.zero = Global(job, 1, pattern);
    c.sycos = Global(job, 2, pattern);
    c.sysin = Global(job, 3, pattern);
    c.dtt2 = Global(job, 3, pattern);
    c.zero_ph = Phase_Param(job, phase, 95, pattern);
    c.sycos_ph = Phase_Param(job, phase, 96, pattern);
    c.sysin_ph = Phase_Param(job, phase, 97, pattern);
    c.thmin = pf.Thmin;
    c.step = pf.Step;
    c.thmax = pf.Thmax;
    c.wdt = pf.Wdt;
    c.asylim = pf.AsyLim;
    c.ymax_obs = job.data.pattern[std::size_t(pattern - 1)].YMAX;
    c.asym = {Phase_Param(job, phase, 14, pattern), Phase_Param(job, phase, 35, pattern),
              Phase_Param(job, phase, 36, pattern), Phase_Param(job, phase, 37, pattern)};
    c.asym_sl = Phase_Param(job, phase, 41, pattern);
    c.asym_dl = Phase_Param(job, phase, 42, pattern);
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
        shift = c.npr == 10 ? -c.zero : c.dtt2 * d * d;
    } else if (c.uni == 2) {
        shift = d != 0.0f ? c.dtt2 / (d * d) : 0.0f;
    } else {
        const float tt = x0 * Rad_Per_Degree;
        const float g = c.geometry ? std::cos(tt) : std::cos(0.5f * tt);
        shift = c.zero_ph + (c.sycos + c.sycos_ph) * g + (c.sysin + c.sysin_ph) * std::sin(tt);
    }
    x = x0 + c.zero + shift;
    if (x > c.thmax) return false;
    for (int e = 0; e < c.nex; ++e)
        if (c.exc_low[e] <= x && x <= c.exc_high[e]) return false;
    return true;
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
    if (c.uni == 1 && c.npr != 7 && c.npr != 10) {
        const float alpha = Refs(job, r, 5, n), beta = Refs(job, r, 6, n);
        const float ln4 = std::log(4.0f);
        const float tail_l = c.npr == 13 ? beta : alpha;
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
    const float hr = c.npr == 11 ? Refl(refl.HALFL, r, n) : H;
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
        const double dc = double(c.yc[i - 1]) - b[i - 1];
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
    // Jbt 2, a structure-factor modulus for Jbt -2.
    // Bounded in any unit of the intensities: a share of no size becomes a
    // small part of its deviation (1E-6 of one count's), and only a value
    // whose square leaves single precision is cut.
    const double t = c.jbt / 4.0;
    const double share = out.Icalc0 / rf > 0.0 ? out.Icalc0 / rf : 1.0e-6 * (sI > 0.0 ? sI : 1.0);
    out.V = float(std::min(double(LTCX_Narrow::Squarable_Single),
                           share * (t + 0.5) + std::sqrt(std::fabs(ff / rf)) * (0.5 - t)));
    out.sV = float(std::min(2.0 * out.V, (t + 0.5) * sI + (0.5 - t) * sF));
}

void Add_To_Phase_Sums(const Partition_Context& c, const Reflection_Result& res, Phase_Sums& sums) {
    if (c.simulated) {
        sums = Phase_Sums{1.0, 0.0, sums.chi2, 1.0, 0.0};
        return;
    }
    sums.Iobs += res.Iobs;
    sums.dI += std::fabs(double(res.Iobs) - res.Icalc);
    if (res.sIobs > 0.0f) {
        const double q = (double(res.Iobs) - res.Icalc) / res.sIobs;
        sums.chi2 += q * q;
    }
    sums.Fobs += res.Fobs;
    sums.dF += std::fabs(double(res.Fobs) - res.Fcalc);
}

void PHASE_R_FACTORS_FINAL(Job_State& job, int phase, int pattern, Phase_Sums sums) {
    if (sums.Iobs == 0.0) {
        WRITE_MESSAGE_VALUES(job, "Sum(Iobs)=0 for one of the phases: have you really reflections?", 0, 0.0f, 0);
        sums.Iobs = 1.0;
    }
    // The sums themselves, not max(1, sum): R-factors of data on a small
    // intensity scale keep their size.
    const double fobs = sums.Fobs == 0.0 ? 1.0 : sums.Fobs;
    const std::size_t k = Output_Tables::Index(phase, pattern);
    auto& o = job.output;
    o.RB[k] = float(100.0 * sums.dI / sums.Iobs);
    o.RF[k] = float(100.0 * sums.dF / fobs);
    o.CHI2I[k] = float(sums.chi2);
    o.SUM_IOBS[k] = float(sums.Iobs);
    o.BRAGG_R[k] = o.RB[k];
}

bool Atz_From_Atoms(const Job_State& job, int ph) {
    const int jbt = job.stfac.phase[std::size_t(ph - 1)].Jbt, j = std::abs(jbt);
    return (jbt == 0 || j == 4 || j == 6 || j == 10) && !job.setup.phase[std::size_t(ph - 1)].ATZ_Given;
}

namespace {

// d ln x / d p of the phases' x = S V ATZ / B over the refined parameters
// p that enter some x: cols[c] is the parameter, d[c][ph - 1] the value.
struct Fraction_Gradients {
    std::vector<int> cols;
    std::vector<std::array<double, NPHT>> d;
    void Add(int ph, int number, double v) {
        if (number <= 0 || v == 0.0 || !std::isfinite(v)) return;
        auto at = std::find(cols.begin(), cols.end(), number);
        if (at == cols.end()) {
            cols.push_back(number);
            d.emplace_back();
            at = cols.end() - 1;
        }
        d[std::size_t(at - cols.begin())][std::size_t(ph - 1)] += v;
    }
};

void Add_Phase_Gradient(Job_State& job, int ph, int pattern, double S, Fraction_Gradients& fg) {
    const auto& pp = job.phase_params;
    // The end of the run writes the control file before the fractions: the
    // codes may be packed again by then.
    const auto m = [split = job.codes.Codes_Split](float code) { return Code_Multiplier(code, split); };
    const std::size_t s = Phase_Params::Index(ph, Phase_Params::Scale, pattern);
    fg.Add(ph, pp.number[s], m(pp.code[s]) / S);
    // The cell through the refined coefficients of its reciprocal form.
    std::array<double, 6> g{};
    for (int i = 0; i < 6; ++i) g[std::size_t(i)] = pp.value[Phase_Params::Index(ph, 6 + i, pattern)];
    const std::array<double, 6> dv = Cell_Volume_Log_Gradient(g);
    for (int i = 0; i < 6; ++i) {
        const std::size_t k = Phase_Params::Index(ph, 6 + i, pattern);
        fg.Add(ph, pp.number[k], m(pp.code[k]) * dv[std::size_t(i)]);
    }
    // ATZ through the refined occupancies, when the atoms give it.
    if (!Atz_From_Atoms(job, ph)) return;
    std::vector<double> da;
    Atz_Occupancy_Log_Gradient(job, ph, da);
    const int n0 = First_Atom_Of_Phase(job, ph);
    for (std::size_t i = 0; i < da.size(); ++i) {
        const std::size_t k = Atom_Tables::Index(n0 + int(i) + 1, 5);
        fg.Add(ph, job.atoms.number[k], m(job.atoms.code[k]) * da[i]);
    }
}

}  // namespace

void WEIGHT_FRACTIONS(Job_State& job, int pattern, std::array<float, NPHT>& W, std::array<float, NPHT>& sW) {
    std::array<double, NPHT> x{};
    Fraction_Gradients fg;
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    double sx = 0.0;
    for (int ph = 1; ph <= nph; ++ph) {
        if (job.codes.Phase_Excluded[std::size_t(ph - 1)]) continue;
        const int jbt = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
        if (jbt == 1 || jbt == 5) continue;
        auto& pe = job.phase.In_Pattern(ph, pattern);
        float B = pe.Brind;
        if (B < 1.0e-4f) {
            B = 1.0f;
            pe.Brind = 1.0f;
        }
        const int sj = job.stfac.phase[std::size_t(ph - 1)].Jbt;
        if (pe.Contribution != 0 && (sj == 0 || jbt == 3 || jbt == 4 || jbt == 6 || jbt == 10)) {
            const double S = Phase_Param(job, ph, Phase_Params::Scale, pattern);
            const double V = job.output.VOL[Output_Tables::Index(ph, pattern)];
            const double atz = job.phase.phase[std::size_t(ph - 1)].ATZ;
            x[std::size_t(ph - 1)] = S * V * atz / B;
            if (x[std::size_t(ph - 1)] != 0.0) Add_Phase_Gradient(job, ph, pattern, S, fg);
        }
        sx += x[std::size_t(ph - 1)];
    }
    if (sx < 1.0e-11) sx = 1.0;
    // W_i = x_i / sum x: d ln W_i = d ln x_i - sum_j W_j d ln x_j, and the
    // variance of W_i is W_i^2 h C h with C the covariance of the refined
    // parameters, so the fractions' correlations (in two phases W_1 = 1 - W_2)
    // are kept.
    const std::size_t nc = fg.cols.size();
    std::vector<double> h(nc), C(nc * nc);
    for (std::size_t a = 0; a < nc; ++a)
        for (std::size_t b = 0; b < nc; ++b) C[a + nc * b] = Parameter_Covariance(job, fg.cols[a], fg.cols[b]);
    for (int ph = 0; ph < NPHT; ++ph) {
        const double w = x[std::size_t(ph)] / sx;
        W[std::size_t(ph)] = float(100.0 * w);
        double var = 0.0;
        if (w != 0.0) {
            for (std::size_t a = 0; a < nc; ++a) {
                double mean = 0.0;
                for (int j = 0; j < NPHT; ++j) mean += x[std::size_t(j)] / sx * fg.d[a][std::size_t(j)];
                h[a] = fg.d[a][std::size_t(ph)] - mean;
            }
            for (std::size_t a = 0; a < nc; ++a)
                for (std::size_t b = 0; b < nc; ++b) var += h[a] * h[b] * C[a + nc * b];
        }
        sW[std::size_t(ph)] = float(100.0 * std::fabs(w) * std::sqrt(std::max(var, 0.0)));
    }
}

bool Magnetic_Group_Description(const Job_State& job, int ph) {
    const auto& s = job.stfac.phase[std::size_t(ph - 1)];
    return (std::abs(s.Jbt) == 10 && s.Isy == 2) || s.Jbt == -6 || std::abs(s.Jbt) == 7;
}

void WRITE_BRAGG_BLOCK(Job_State& job, int pattern, const std::array<float, NPHT>& W,
                       const std::array<float, NPHT>& sW, std::ostream& out, std::ostream& sum, std::ostream& rpa) {
    const std::string dash = "     -----------------------------------------------------";
    const std::string head = "\n" + dash + "\n     BRAGG R-Factors and weight fractions for Pattern #" + Fmt_I(pattern, 3) +
                             "\n" + dash + "\n";
    out << head;
    sum << head;
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    for (int ph = 1; ph <= nph; ++ph) {
        const auto& pe = job.phase.In_Pattern(ph, pattern);
        if (std::abs(pe.Irf) == 4) continue;
        const std::size_t k = Output_Tables::Index(ph, pattern);
        const auto& o = job.output;
        const int jbt = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
        const std::string name(LTCX_Text::Trimmed(job.phase.phase[std::size_t(ph - 1)].Name));
        std::string text = "\n => Phase:" + Fmt_I(ph, 3) + "     " + name + "\n";
        const float atz = job.phase.phase[std::size_t(ph - 1)].ATZ;
        if (jbt == 1 || jbt == 5) {
            text += " => Magnetic R-factor: " + Fmt_G(o.RB[k], 10, 3) + "\n";
            out << text;
            sum << text;
        } else {
            text += " => Bragg R-factor: " + Fmt_G(o.RB[k], 10, 3) + "   Vol:" + LTCX_Format::Fmt_F_Wide(o.VOL[k], 9, 3) + "(" +
                    LTCX_Format::Fmt_F_Delimited(std::sqrt(std::fabs(o.VAR_VOL[k])), 6, 3) + ")  Fract(%): " +
                    LTCX_Format::Fmt_F_Wide(W[std::size_t(ph - 1)], 7, 2) + "(" +
                    LTCX_Format::Fmt_F_Delimited(sW[std::size_t(ph - 1)], 5, 2) + ")\n => Rf-factor=" + Fmt_G(o.RF[k], 10, 3) +
                    "         ATZ:" + Fmt_F(atz, 16, 3) + "   Brindley: " + Fmt_F(pe.Brind, 7, 4) + "\n";
            out << text;
            sum << text;
            if (Magnetic_Group_Description(job, ph))
                out << " => Phase:" << Fmt_I(ph, 3) << "\n =>       Nuclear R-factor:" << Fmt_G(o.R_NUC[k], 10, 3)
                    << "\n =>      Magnetic R-factor:" << Fmt_G(o.R_MAG[k], 10, 3)
                    << "\n => Pure Magnetic R-factor:" << Fmt_G(o.R_PURE_MAG[k], 10, 3) << "\n";
        }
        // The phase number in full (I0 above 9), so phases 10 to 16 stay readable.
        if (job.kvc.Rpa > 0)
            rpa << "BRAG" << Fmt_I(ph, ph <= 9 ? 1 : 0) << Fmt_F(o.RB[k], 9, 3) << Fmt_F(o.RF[k], 9, 3)
                << Fmt_F(o.VOL[k], 12, 3) << Fmt_F(W[std::size_t(ph - 1)], 12, 3) << Fmt_F(atz, 12, 3)
                << Fmt_F(pe.Brind, 12, 3) << "\n";
    }
}

void Mixing_Values(Job_State& job, int phase, int pattern, int r, Profile_Shape_Tables& shapes, float& hwg,
                   float& hwl) {
    const int npr = job.phase.In_Pattern(phase, pattern).Npr;
    const float x0 = Refs(job, r, 2, pattern);
    auto P = [&](int k) { return Phase_Param(job, phase, k, pattern); };
    const std::size_t k = Output_Tables::Index(phase, pattern);
    float& eta = job.output.ETA_LIST[k];
    const auto& refl = job.work.refl;
    if (npr == 5 || npr == 11 || npr == 12) {
        eta = P(15) * x0 + P(17);
    } else if (npr == 6) {
        eta = x0 != 0.0f ? 100.0f * P(15) / x0 + P(17) + 10000.0f * P(16) / (x0 * x0) : P(17);
        shapes.ETA_CUR[Profile_Shape_Tables::Index(phase, pattern)] = eta;
        PROFILE_POINT pp;
        pp.IPH = phase;
        PEARSON_VII_SETUP(pp, shapes, pattern);
    } else if (npr == 7 || npr == 9 || npr == 10 || npr == 13) {
        // Function 13 takes its widths from its own reflection, as 7, 9, 10.
        if (npr != 13) eta = Refl(refl.GAM, r, pattern);
        hwg = Refl(refl.HALFG, r, pattern);
        hwl = Refl(refl.HALFL, r, pattern);
    }
    if (npr == 11) job.output.ETAR_LIST[k] = P(50) * x0 + P(49);
    // The shapes of the partition read the same values.
    shapes.ETA_CUR[Profile_Shape_Tables::Index(phase, pattern)] = eta;
    shapes.ETA_RIGHT[Profile_Shape_Tables::Index(phase, pattern)] = job.output.ETAR_LIST[k];
}

}  // namespace Korvel
