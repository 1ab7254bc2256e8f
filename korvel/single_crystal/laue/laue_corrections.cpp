// The corrections of one Laue observation: Ical = scale Lp Flux Abs Eff Ext F2,
// with d ln Corr / dp of the extinction, spectrum and efficiency parameters.
#include <algorithm>
#include <cmath>

#include "math/degrees.hpp"
#include "math/sorting.hpp"
#include "single_crystal/laue/laue.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/laue_data.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

constexpr int Flux_Item = Global_Slot::Laue_Flux_1 - 1;  // spectrum value i is global item 40 + i
// Cheb_Flux_Terms both ends the search for spectrum terms and sizes the stack arrays that hold
// them, so the two must stay equal. The Eff_Terms terms of the efficiency series are all summed,
// zeros included.
constexpr int Cheb_Flux_Terms = 60, Eff_Terms = 12;

// Codes count from 1, and code 0 marks a parameter that is not refined. Such a code, or one past
// the end of deriv, is dropped, so an empty span turns all storing off. The value replaces what
// the slot held.
void Store(std::span<float> deriv, int code, float v) {
    if (code >= 1 && std::size_t(code) <= deriv.size()) deriv[std::size_t(code - 1)] = v;
}

// The relative derivatives of F2 in deriv become those of F2 y(F2): times
// d ln(F2 y) / d ln F2, the extinction factor falling as F2 grows.
void Through_F2(std::span<float> deriv, float ratio) {
    // Every slot is scaled, so this has to run before the extinction, spectrum and efficiency
    // derivatives are stored: those are taken at fixed F2 and must not be multiplied by the ratio.
    for (float& v : deriv) v *= ratio;
}

// The band's Chebyshev variable as an angle, arccos x (x kept in [-1, 1]).
float Chebyshev_Angle(const Pattern_Entry& pf, float lambda) {
    const float width = pf.Lambda_max - pf.Lambda_min;
    // The band maps linearly onto -1 to 1. For a band from 0.8 to 2.8 and lambda 1.3, x = (2.6 -
    // 3.6) / 2 = -0.5 and the angle is 2 pi / 3. A band of zero width takes x = 0 instead of
    // dividing by zero.
    const float x = width != 0.0f ? (2.0f * lambda - pf.Lambda_min - pf.Lambda_max) / width : 0.0f;
    return std::acos(std::clamp(x, -1.0f, 1.0f));
}

}  // namespace

// Sums c_i (T_i(x) - T_i(x0)), using T_i(cos t) = cos(i t), where x0 belongs to Lambda_norm. The
// subtraction makes the sum zero at Lambda_norm whatever the coefficients are, which fixes the
// normalisation of the curves built on it. There is no constant term, since it would cancel.
void LAUE_CHEB_SUM(const Job_State& job, int p, float lambda, int n, std::span<const float> c, float& value,
                   std::span<float> deriv) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(p - 1)];
    const float t = Chebyshev_Angle(pf, lambda), t0 = Chebyshev_Angle(pf, pf.Lambda_norm);
    n = std::min(n, int(c.size()));
    float S = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const float T = std::cos(float(i) * t) - std::cos(float(i) * t0);
        S += c[std::size_t(i - 1)] * T;
        // The sum is linear in its coefficients, so the bracket T is itself dS/dc_i. Only as many
        // are written as deriv can hold.
        if (std::size_t(i) <= deriv.size()) deriv[std::size_t(i - 1)] = T;
    }
    value = S;
}

// The flux is exp(-S), which stays positive for any finite sum and equals 1 at Lambda_norm. No
// terms at all also give exactly 1.
void LAUE_CHEB_FLUX(const Job_State& job, int p, float lambda, int n, std::span<const float> c, float& value,
                    std::span<float> deriv) {
    float S = 0.0f;
    LAUE_CHEB_SUM(job, p, lambda, n, c, S, deriv);
    value = n < 1 ? 1.0f : std::exp(-S);
    // LAUE_CHEB_SUM left dS/dc_i in deriv; the chain rule for exp(-S) turns each into -value
    // dS/dc_i. The caller still has to divide by the value to get a relative derivative.
    for (int i = 0; i < std::min(n, int(deriv.size())); ++i) deriv[std::size_t(i)] *= -value;
}

// Interpolates linearly between refinable flux values at the wavelengths in Bkg_Pos. The two
// weights returned are the derivatives of the flux with respect to the values at the ends of the
// interval. With fewer than two points, or lambda off the table, the result goes back before
// inside is set, and the caller has to test that flag.
Laue_Flux_Point LAUE_FLUX_TABLE(const Job_State& job, int p, float lambda) {
    Laue_Flux_Point f;
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(p - 1)];
    const int N = std::min(pf.Inc_Spect, int(pf.Bkg_Pos.size()));
    const auto& x = pf.Bkg_Pos;
    if (N < 2 || lambda < x[0] || lambda > x[std::size_t(N - 1)]) return f;
    auto value = [&](int i) { return job.globals.value[Pattern_Globals::Index(Flux_Item + i, p)]; };
    auto code = [&](int i) { return int(job.globals.number[Pattern_Globals::Index(Flux_Item + i, p)]); };
    // The last point belongs to the last interval (t = 1 there).
    const int j = std::clamp(LTCX_Math_General::Locate_R(std::span<const float>(x.data(), std::size_t(N)), N, lambda), 1, N - 1);
    const float x0 = x[std::size_t(j - 1)], x1 = x[std::size_t(j)];
    // Between points at 1.0 and 1.5, lambda 1.2 gives t = 0.4 and the weights 0.6 and 0.4. The
    // equality test makes t exactly 1 at the upper point, and two coincident points give 0 rather
    // than a division by zero.
    const float t = lambda == x1 ? 1.0f : x1 > x0 ? (lambda - x0) / (x1 - x0) : 0.0f;
    f.value = value(j) + t * (value(j + 1) - value(j));
    // A weight is cleared when its point has no code. The interpolated value is not affected,
    // because it was formed from the stored values and t.
    f.code_lo = code(j), f.w_lo = f.code_lo != 0 ? 1.0f - t : 0.0f;
    f.code_hi = code(j + 1), f.w_hi = f.code_hi != 0 ? t : 0.0f;
    f.inside = true;
    return f;
}

// Builds the correction factor in C and leaves it in R.CORR. On entry deriv holds d ln F2 / dp, on
// exit d ln(F2 Corr) / dp, so the caller only multiplies by the calculated intensity. A true
// result means that the extinction formula was undefined for this reflection and was left out.
bool LAUE_CORRECTIONS(Job_State& job, const Laue_Observation& o, std::span<float> deriv) {
    const int n = o.n, ph = o.ph;
    const std::size_t row = std::size_t(o.K - 1), col = std::size_t(n - 1);
    Reflection_Arrays& R = job.work.refl;
    Laue_Data& L = job.int_data.laue;
    const Pattern_Entry& pf = job.patt.pattern[col];
    const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, n);
    const bool models = pf.Inc_Spect != 0 || pf.Abs_Model != 0 || pf.Det_Eff != 0;
    const bool report = o.j >= 1 && std::size_t(o.j) <= L.FLUX.size();
    // With o.j = 0 nothing is reported, and the max keeps the unsigned index from wrapping round.
    // It is used only where report holds.
    const std::size_t j = std::size_t(std::max(o.j, 1) - 1);
    auto gvalue = [&](int item) { return job.globals.value[Pattern_Globals::Index(item, n)]; };
    auto gcode = [&](int item) { return int(job.globals.number[Pattern_Globals::Index(item, n)]); };
    auto evalue = [&](int q) {
        return job.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Ext(q), n)];
    };
    auto ecode = [&](int q) {
        return int(job.phase_params.number[Phase_Params::Index(ph, Phase_Slot::Ext(q), n)]);
    };
    float& corr = R.CORR(row, col);

    // With no spectrum, absorption or efficiency model the product starts from 1 and the function
    // ends after the extinction. Otherwise it starts from the second REFS value of the
    // observation.
    float C = models ? R.REFS(row, 2, col) : 1.0f;
    const float cosb = LTCX_Math_General::Cosd_sp(R.BETI(row, col));
    const float m = pp.Jtyp == 0 || pp.Jtyp == 2 ? 1.0e-6f : 0.001f;
    if (pe.Nvk_Sign == "Y" && pe.Eff_Moment && R.IHKL(row, col) != 0) C *= float(pe.Nvk);
    // Stored already here because the return for zero indices comes before any later assignment.
    corr = C;
    const float h = o.hkl[0], k = o.hkl[1], l = o.hkl[2];
    if (std::abs(h) + std::abs(k) + std::abs(l) <= 1.0e-5f) return false;

    bool beyond = false;
    const int model = job.crystal.phase[std::size_t(ph - 1)].Ext_Model;
    if (model == 1 || model == 4) {
        const float sinth = o.s * o.lambda;
        // For s = 0.5 and lambda = 1.2, sin theta is 0.6 and sin 2 theta 0.96. With lambda = 2.5
        // it would be 1.25, for which asin has no value, so the range is tested before the call.
        const float sin2th_check = std::abs(sinth) <= 1.0f ? std::sin(2.0f * std::asin(sinth)) : 0.0f;
        // Both extinction formulas divide by sin 2 theta and the anisotropic one by s squared as
        // well. Writing the test as a negated comparison also catches a value that is not a
        // number.
        if (std::abs(sinth) > 1.0f || !(std::abs(sin2th_check) > 1.0e-12f) || o.s <= 0.0f) {
            beyond = true;
        } else {
            const float sin2th = sin2th_check;
            const float l3 = o.lambda * o.lambda * o.lambda;
            if (model == 1) {
                const float x = 0.001f * o.F2 * l3 / sin2th;
                const float E = evalue(1) < 0.0f ? 1.0e-5f : evalue(1);   // the cycle resets the stored value once
                const float y = 1.0f / std::sqrt(1.0f + E * x);
                C *= y;
                // The ratio is d ln(F2 y) / d ln F2. With E x = 3, y = 0.5 and the ratio is 1 -
                // 0.5 * 3 * 0.25 = 0.625.
                Through_F2(deriv, 1.0f - 0.5f * E * x * y * y);
                Store(deriv, ecode(1), y < 1.0e-10f ? 0.0f : -0.5f * x * y * y);
                if (report) L.EXT[j] = y;
            } else {
                const float A = m * o.F2 * l3 / (sin2th * 4.0f * o.s * o.s);
                // The order h2, k2, l2, hk, hl, kl has to match that of the six extinction
                // parameters, as the same index picks the value, the code and the term.
                const float q[6] = {h * h, k * k, l * l, h * k, h * l, k * l};
                float Q = 0.0f;
                for (int i = 0; i < 6; ++i) Q += evalue(i + 1) * q[i];
                // Parameters that make 1 + A Q vanish or turn negative leave the
                // reflection uncorrected rather than undefined.
                const float base = 1.0f + A * Q;
                const float y = base > 1.0e-20f ? 1.0f / std::sqrt(base) : 1.0f;
                C *= y;
                if (base > 1.0e-20f) Through_F2(deriv, 1.0f - 0.5f * A * Q * y * y);
                // The six slots are written even when the correction was not applied, then with
                // zero.
                for (int i = 0; i < 6; ++i)
                    Store(deriv, ecode(i + 1), base > 1.0e-20f && y >= 1.0e-10f ? -0.5f * A * q[i] * y * y : 0.0f);
                if (report) L.EXT[j] = y;
            }
        }
        corr = C;
    }
    if (!models) return beyond;

    float phi = 1.0f;
    if (pf.Inc_Spect == 1) {
        int N = 0;
        // The series ends at the first coefficient that is 0 and not refined:
        // a refined one starting from 0 must still have its derivative.
        while (N < Cheb_Flux_Terms && (std::abs(gvalue(Flux_Item + N + 1)) > 1.0e-10f || gcode(Flux_Item + N + 1) != 0)) ++N;
        if (N > 0) {
            float c[Cheb_Flux_Terms], dphi[Cheb_Flux_Terms];
            for (int i = 0; i < N; ++i) c[i] = gvalue(Flux_Item + i + 1);
            LAUE_CHEB_FLUX(job, n, o.lambda, N, std::span<const float>(c, std::size_t(N)), phi,
                           std::span<float>(dphi, std::size_t(N)));
            // Dividing by phi gives d ln phi / dc_i, the form the other corrections use. A
            // vanishing flux gives zero.
            for (int i = 0; i < N; ++i) Store(deriv, gcode(Flux_Item + i + 1), phi < 1.0e-10f ? 0.0f : dphi[i] / phi);
        }
    } else if (pf.Inc_Spect == 2) {
        // The fixed spectrum: a wavelength beyond the table takes its end value.
        const Laue_Histogram& hs = job.setup.histogram[col];
        const int M = std::min(hs.NUM_HIST_POINTS, int(hs.HISTOGRAM_LAMBDA.size()));
        const auto& BK = job.work.point.BK;
        const auto flux = [&](int i) { return BK(std::size_t(i - 1), col); };
        if (M >= 1 && std::size_t(M) <= BK.extent[0]) {
            const auto& x = hs.HISTOGRAM_LAMBDA;
            if (M == 1 || o.lambda <= x[0]) {
                phi = flux(1);
            } else if (o.lambda >= x[std::size_t(M - 1)]) {
                phi = flux(M);
            } else {
                // Both ends of the table were dealt with above, so lambda lies strictly inside and
                // point i + 1 exists. This spectrum has no refinable values and stores no
                // derivatives.
                const int i = LTCX_Math_General::Locate_R(x, M, o.lambda);
                const float x0 = x[std::size_t(i - 1)], x1 = x[std::size_t(i)];
                phi = x1 > x0 ? flux(i) + (o.lambda - x0) * (flux(i + 1) - flux(i)) / (x1 - x0) : flux(i);
            }
        }
    } else if (pf.Inc_Spect >= 3) {
        const Laue_Flux_Point f = LAUE_FLUX_TABLE(job, n, o.lambda);
        // Off the table phi keeps its 1 and no derivative is stored; the message is the only sign
        // of it.
        if (!f.inside) {
            WRITE_MESSAGE(job, "  Error in Incident_Spectrum_Interpolate");
        } else {
            phi = f.value;
            const bool ok = std::abs(phi) >= 1.0e-10f;
            if (f.w_lo != 0.0f) Store(deriv, f.code_lo, ok ? f.w_lo / phi : 0.0f);
            Store(deriv, f.code_hi, ok ? f.w_hi / phi : 0.0f);
        }
    }
    if (report) L.FLUX[j] = phi;
    C *= phi;

    float eff = 1.0f;
    if (pf.Det_Eff == 0) {
        eff = 1.0f / cosb;
    } else if (pf.Det_Eff == 1) {
        float c[Eff_Terms], T[Eff_Terms];
        for (int i = 0; i < Eff_Terms; ++i) c[i] = gvalue(i + 1);
        float S = 0.0f;
        LAUE_CHEB_SUM(job, n, o.lambda, Eff_Terms, c, S, T);
        // S vanishes at Lambda_norm, so the efficiency is 1 there at any angle. Elsewhere the
        // deviation grows as 1 / cosb: S = 0.1 with cosb = 0.5 gives 1.2.
        eff = 1.0f + S / cosb;
        for (int i = 0; i < Eff_Terms; ++i) Store(deriv, gcode(i + 1), eff < 1.0e-10f ? 0.0f : (T[i] / cosb) / eff);
    }
    if (report) {
        L.EFF[j] = eff;
        L.HKL[j] = {int(std::lround(h)), int(std::lround(k)), int(std::lround(l))};
    }
    corr = C * eff;
    return beyond;
}

}  // namespace Korvel
