// The refinement's model function for the least-squares driver: the trial
// vector into the model, the pattern recomputed by the steps the refined
// names need, the calculated pattern at the observed points with scale and
// backgrounds, and the weighted residuals with the iteration report.
#include <cmath>
#include <ostream>

#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/interpolation.hpp"
#include "strativ/strativ_job.hpp"

namespace Strativ {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_F_Wide;

// Fits a spline through the engine's spectrum on its calculation grid and writes the values read
// at the observed angles over the same storage. From then on entry j of broad_spectrum belongs to
// observed point j, which is how CALC_RESIDUALS indexes it. With fewer than two grid points the
// spectrum is left as it was.
void RESAMPLE_ABERRATIONS(Strativ_Job& job) {
    const Calc_Settings& c = job.calc;
    const STACK_INPUT& in = job.input;
    Engine_Storage& e = job.engine;
    const auto& pat = job.data.observed_pattern;
    const int n = std::min(c.n_points, int(e.broad_spectrum.size()));
    if (n < 2) return;
    const std::size_t size = static_cast<std::size_t>(n);
    std::vector<float> g(size), s(size), y2(size);
    for (int k = 0; k < n; ++k) {
        g[std::size_t(k)] = c.thmin_sp + float(k) * c.step_sp;
        // The spline needs its own copy, because the loop below overwrites broad_spectrum while
        // later points still have to be interpolated.
        s[std::size_t(k)] = float(e.broad_spectrum[std::size_t(k)]);
    }
    LTCX_Math_General::Spline(g, s, n, 1.0e35f, 1.0e35f, y2);
    const bool aberrations = job.extras.aberrations_on;
    const int npts = std::min(pat.npts, int(e.broad_spectrum.size()));
    for (int j = 0; j < npts; ++j) {
        const float x = pat.x[std::size_t(j)];
        // The observed angle is corrected back to the engine's scale before the lookup. With x =
        // 60, zero_shift 0.02, sycos 0.1 and sysin 0, the spectrum is read at 60 - 0.02 - 0.1 *
        // cos 30 = 59.893.
        const float at = aberrations ? x - in.zero_shift - in.sycos * LTCX_Math_General::Cosd_sp(x / 2.0f) -
                                           in.sysin * LTCX_Math_General::Sind_sp(x)
                                     : x;
        float v = 0.0f;
        LTCX_Math_General::Splint(g, s, y2, n, at, v);
        e.broad_spectrum[std::size_t(j)] = v;
    }
}

// Builds ycalc by successive additions: the scaled spectrum first, then the Chebyshev terms, then
// the background patterns. The comparison with the observed counts comes last, since it needs the
// finished sum.
void CALC_RESIDUALS(Strativ_Job& job, LTCX_Diffraction_Patterns::Diffraction_Pattern& pat, std::span<float> fvec,
                    float& chi2, float& r_factor) {
    const STACK_INPUT& in = job.input;
    const Observed_Data& d = job.data;
    const Engine_Storage& e = job.engine;
    Refinement_State& rf = job.refine;
    const int npts = pat.npts;
    const float sc = in.Scale_Factor;
    pat.scale = sc;
    if (pat.ycalc.size() < std::size_t(npts)) pat.ycalc.resize(std::size_t(npts));
    auto broad = [&](int i) { return std::size_t(i) < e.broad_spectrum.size() ? e.broad_spectrum[std::size_t(i)] : 0.0; };
    const bool background = in.bgr_interp && pat.bgr.size() >= std::size_t(npts);
    for (int i = 0; i < npts; ++i) {
        float& y = pat.ycalc[std::size_t(i)];
        // Streaks are compared on a logarithmic scale raised by 20, and the scale factor
        // multiplies the shifted logarithm: an intensity of 100 with scale 2 gives (2 + 20) * 2 =
        // 44. The interpolated background is added in the other branch alone.
        if (d.exp_streak)
            y = float((std::log10(broad(i)) + 20.0) * sc);
        else
            y = float(broad(i)) * sc + (background ? pat.bgr[std::size_t(i)] : 0.0f);
    }
    double total_main = 0.0;
    for (double v : e.broad_spectrum) total_main += v;
    const float A0 = float(sc * total_main);

    if (in.cheb_given && npts > 0) {
        const float x1 = pat.x.front(), xn = pat.x[std::size_t(npts - 1)];
        // For a pattern from 10 to 110 degrees c0 is 60 and span 100, so x = 85 gives u = 0.5 and
        // t = 60 degrees. The clamp below matters at the ends, where rounding could carry u just
        // past 1 and make acos return NaN; a zero span puts the point at the centre.
        const float c0 = (x1 + xn) * 0.5f, span = xn - x1;
        for (int i = 0; i < npts; ++i) {
            // The whole range onto -1..1; the coefficients keep their
            // cosine indices (coefficient 2 with cos 2t), as files number them.
            const float u = span > 0.0f ? std::clamp(2.0f * (pat.x[std::size_t(i)] - c0) / span, -1.0f, 1.0f) : 0.0f;
            const float t = std::acos(u);
            float b = in.cheb_coeff[0];
            for (int k = 2; k <= in.n_cheb; ++k) b += in.cheb_coeff[std::size_t(k - 1)] * std::cos(float(k) * t);
            pat.ycalc[std::size_t(i)] += b;
        }
    }
    float total = A0;
    std::array<float, Max_Bgr_Patterns> area{};
    for (int p = 0; p < in.n_bgr_patterns; ++p) {
        const float sp = in.bgr_scale[std::size_t(p)];
        // The background patterns lie one after another in a single vector, npts values each, so
        // pattern p starts at p * npts. The vector must have been filled for this same number of
        // points.
        const float* column = d.bgr_pattern_intensity.data() + std::size_t(p) * std::size_t(npts);
        float sum = 0.0f;
        for (int i = 0; i < npts; ++i) {
            sum += column[i];
            pat.ycalc[std::size_t(i)] += sp * column[i];
        }
        area[std::size_t(p)] = sp * sum;
        total += area[std::size_t(p)];
    }
    // Shares are taken of the scaled spectrum plus the scaled background patterns; the Chebyshev
    // and interpolated backgrounds do not count. A main area of 300 beside one pattern of 100
    // gives 75 and 25 percent.
    rf.main_area_pct = in.n_bgr_patterns > 0 ? 100.0f * A0 / total : 100.0f;
    for (int p = 0; p < in.n_bgr_patterns; ++p) rf.bgr_area_pct[std::size_t(p)] = 100.0f * area[std::size_t(p)] / total;

    float Sy = 0.0f, Sd = 0.0f, S2 = 0.0f;
    for (int i = 0; i < npts; ++i) {
        const float x = pat.x[std::size_t(i)];
        bool excluded = false;
        for (int r = 0; r < d.n_excluded && !excluded; ++r)
            excluded = d.excluded_low[std::size_t(r)] <= x && x <= d.excluded_high[std::size_t(r)];
        // An excluded point, region limits included, still has its ycalc but adds nothing to the
        // sums and leaves its fvec entry untouched. That entry must therefore be zero on entry.
        if (excluded) continue;
        const float y = pat.y[std::size_t(i)];
        const float diff = y - pat.ycalc[std::size_t(i)];
        Sy += y;
        Sd += std::fabs(diff);
        // sigma is used as a variance, hence the root: a difference of 6 with sigma 9 gives a
        // residual of 2 and adds 4 to S2.
        fvec[std::size_t(i)] = diff / std::sqrt(pat.sigma[std::size_t(i)]);
        S2 += fvec[std::size_t(i)] * fvec[std::size_t(i)];
    }
    r_factor = 100.0f * Sd / Sy;
    chi2 = S2 / float(npts - job.tables.n_free);
}

namespace {

// The pattern of the current model, recomputing only what the refined
// names change; false when an engine step fails.
bool Recompute_Pattern(Strativ_Job& job) {
    Refinement_State& rf = job.refine;
    STACK_MODEL& m = job.model;
    // n_calc is raised by MODEL_FUNCTION after an evaluation with iflag 1, so every step runs
    // until one such evaluation has ended, whatever the refinement flags say. Later calls repeat
    // just the steps whose flags are set, and a failed step stops those after it through ok.
    const bool first = rf.n_calc == 0;
    bool ok = true;
    if (rf.refine_alpha == 1 || first) ok = GET_G(job);
    if (ok && m.random_stacking && (rf.refine_alpha == 1 || first || rf.refine_layers == 1)) ok = GETLAY(job);
    if (rf.refine_cell == 1 || first) {
        if (ok) SET_RECIP_METRIC(job);
        if (first && ok) INIT_TRANS_FACTORS(job);
    }
    if (rf.refine_transitions == 1 || rf.refine_cell == 1 || rf.refine_alpha == 1 || rf.refine_layers == 1 ||
        rf.refine_biso == 1 || first)
        if (ok) OPTIMZ(job, job.input_file, ok);
    if (!ok) return false;
    if (job.data.exp_streak) {
        CALC_STREAK(job, job.input_file, job.out_file, ok);
    } else {
        GOSPEC(job, job.input_file, job.out_file, ok);
        // The calculated pattern is read at the observed abscissae whatever
        // the calculation grid.
        if (ok) RESAMPLE_ABERRATIONS(job);
    }
    return ok;
}

void Trial_Values(Strativ_Job& job, std::span<const float> shift) {
    const STACK_INPUT& in = job.input;
    Refinement_State& rf = job.refine;
    for (int k = 0; k < in.n_refined; ++k) {
        const int p = in.ref_number[std::size_t(k)] - 1;
        const float s = p >= 0 && std::size_t(p) < shift.size() ? shift[std::size_t(p)] : 0.0f;
        rf.trial_value[std::size_t(k)] = in.ref_value[std::size_t(k)] + in.ref_multiplier[std::size_t(k)] * s;
    }
}

}  // namespace

// Serves three requests told apart by iflag. With 1 the model is evaluated at x and x becomes the
// new reference point; with 2 it is evaluated at x but x_last and ref_value stay, so the next
// shift is still measured from the old point; with 0 progress is printed without any evaluation. A
// failure sets iflag to -1.
void MODEL_FUNCTION(Strativ_Job& job, int m_points, int n, std::span<const float> x, std::span<float> fvec,
                    int& iflag) {
    STACK_INPUT& in = job.input;
    Refinement_State& rf = job.refine;
    std::ostream& out = job.Console();
    std::ostream& listing = job.listing ? *job.listing : out;
    // New entries start at zero, so a parameter without an earlier point has its whole x value as
    // shift.
    if (rf.x_last.size() < std::size_t(std::max(n, 0))) rf.x_last.resize(std::size_t(n), 0.0f);
    std::vector<float> shift(static_cast<std::size_t>(std::max(n, 0)));
    for (int p = 0; p < n; ++p) shift[std::size_t(p)] = x[std::size_t(p)] - rf.x_last[std::size_t(p)];
    auto name = [&](int k) { return LTCX_Text::Fixed_Text(job.tables.ref_name[std::size_t(k)], 20); };
    // A failed evaluation stops the fit: zero residuals would pass for a
    // perfect one.
    auto failed = [&]() {
        out << " => Error calculating spectrum, please check the input parameters\n";
        rf.evaluation_failed = true;
        iflag = -1;
    };
    const std::size_t M = std::size_t(std::max(m_points, 0));
    if (iflag == 1) {
        std::fill(fvec.begin(), fvec.begin() + std::ptrdiff_t(M), 0.0f);
        Trial_Values(job, shift);
        for (int p = 0; p < n; ++p) rf.x_last[std::size_t(p)] = in.free_value[std::size_t(p)] = x[std::size_t(p)];
        APPLY_REFINED_VALUES(job, rf.trial_value);
        const bool ok = Recompute_Pattern(job);
        // The warning comes before the test of ok, so an absent layer is reported even when the
        // evaluation failed.
        for (int i = 0; i < job.model.n_layers; ++i)
            if (job.model.existence_prob[std::size_t(i)] < 1.0e-6)
                out << " => WARNING: Layer " << Fmt_I(i + 1, 2) << " does not occur in any significant quantity.\n";
        if (!ok) {
            ++rf.n_calc;
            failed();
            return;
        }
        CALC_RESIDUALS(job, job.data.observed_pattern, fvec, rf.chi2_current, rf.r_factor);
        ++rf.n_calc;
        // best_chi2 starts at 1.0e35 and n_better at -1, so the first ordinary evaluation is
        // listed as iteration 0. Afterwards the number rises only when Chi2 falls below the best
        // so far; other evaluations print no table.
        if (rf.chi2_current < rf.best_chi2) {
            ++rf.n_better;
            rf.best_chi2 = rf.chi2_current;
            const std::string dashes = " " + std::string(96, '-');
            listing << dashes << '\n'
                    << "              Parameter Name           New_Value     Old_Value    Multiplier         Shift ParNum\n"
                    << dashes << '\n';
            for (int k = 0; k < in.n_refined; ++k) {
                const int p = in.ref_number[std::size_t(k)] - 1;
                const std::string line =
                    " State(" + Fmt_I(k + 1, 3) + "):  " + name(k) + Fmt_F_Wide(rf.trial_value[std::size_t(k)], 14, 5) +
                    Fmt_F_Wide(in.ref_value[std::size_t(k)], 14, 5) +
                    Fmt_F_Wide(job.model.ref_multiplier[std::size_t(k)], 14, 5) +
                    Fmt_F_Wide(p >= 0 && p < n ? shift[std::size_t(p)] : 0.0f, 14, 5) + Fmt_I(p + 1, 5);
                listing << line << '\n';
                // listing falls back to the console when no listing is open; comparing the
                // addresses keeps each line from being printed twice.
                if (job.calc.lsq_conditions.nprint < 0 && &listing != &out) out << line << '\n';
            }
            const std::string report = " => Iteration " + Fmt_I(rf.n_better, 4) + "   R-Factor = " +
                                       Fmt_F_Wide(rf.r_factor, 12, 5) + "   Chi2 = " +
                                       Fmt_F_Wide(rf.chi2_current, 12, 5);
            out << report << '\n';
            if (&listing != &out) listing << report << '\n';
        }
        // Must follow the table, which prints ref_value as the old value. It moves together with
        // x_last, also when Chi2 got worse, so that value and x stay in step: after 5.0 went to
        // 5.1 for x = 0.2, a return to x = 0.1 gives 5.1 - 0.5 * 0.1 = 5.05.
        in.ref_value = rf.trial_value;
    } else if (iflag == 2) {
        std::fill(fvec.begin(), fvec.begin() + std::ptrdiff_t(M), 0.0f);
        Trial_Values(job, shift);
        APPLY_REFINED_VALUES(job, rf.trial_value);
        if (!Recompute_Pattern(job)) return failed();
        CALC_RESIDUALS(job, job.data.observed_pattern, fvec, rf.chi2_current, rf.r_factor);
    } else if (iflag == 0) {
        out << " => Iteration " << Fmt_I(rf.n_better, 4) << "   Chi2 = " << Fmt_F_Wide(rf.chi2_current, 14, 4) << '\n';
        for (int k = 0; k < in.n_refined; ++k)
            out << "  ->  " << name(k) << Fmt_F_Wide(rf.trial_value[std::size_t(k)], 14, 5) << '\n';
    }
}

}  // namespace Strativ
