// The two peak-fit models with their analytic derivatives, their residual
// routines and the width split of a fitted pseudo-Voigt.
#include <algorithm>
#include <cmath>
#include <limits>

#include "math/fixed_format.hpp"
#include "math/profile_finger.hpp"
#include "math/tof_profiles.hpp"
#include "optimization/peak_limits.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Computes the calculated value of a powder pattern at one point, background plus peaks, for a
// constant-wavelength and a time-of-flight model, and turns it into residuals or a Jacobian for a
// least-squares driver. Both models read one flat parameter vector laid out as globals, background
// values, then a fixed block per peak. Per-peak quantities are worked out at point 1 and kept in
// Peak_Fit_Work, so a pass over the pattern has to begin there whenever parameters change.
// Residuals runs such passes for both fits through a function pointer. The root finder at the end
// splits a pseudo-Voigt width into Gaussian and Lorentzian parts, passing its targets through the
// same work structure.
constexpr float Deg_Per_Rad = 57.29578f;
// d(theta in radians) / d(2theta in degrees)
constexpr float Half_Rad_Per_Deg = 0.5f / Deg_Per_Rad;

std::string Numbered(const char* stem, int k) { return stem + std::to_string(k); }

// The vector is grown when too short and never shrunk, and its strings are emptied, so names left
// by an earlier fit with more peaks or background points cannot survive behind the new ones.
void Blank_Names(LSQ_State_Vector& v) {
    v.numbered_codes = false;
    if (v.nampar.size() < std::size_t(LTCX_Optimization_LSQ::LSQ_Max_Param))
        v.nampar.resize(std::size_t(LTCX_Optimization_LSQ::LSQ_Max_Param));
    for (std::string& n : v.nampar) n.clear();
}

// Width, eta and their derivatives of one line at 2theta tth.
void Line_Widths(const std::span<const float> pv, float tth, float shift_h, float shift_eta, Quenta_Line& l,
                 float& dh_dtth) {
    const float U = pv[3], V = pv[4], W = pv[5], Z = pv[6], eta0 = pv[7], X = pv[8];
    const float th = tth * Half_Rad_Per_Deg;
    const float t = std::tan(th), c = std::cos(th);
    // The radicand can go negative for some U, V and W. The root is then not a number and so is
    // the width; Quenta_Model looks for that and makes its peak sum no number as well.
    const float hg = std::sqrt((U * t + V) * t + W);
    l.tth = tth;
    l.fwhm = hg + Z / c + shift_h;
    // X is a slope per degree of 2theta: eta0 0.3 and X 0.002 give 0.4 at 50 degrees, before the
    // peak's own shift.
    l.eta = eta0 + X * tth + shift_eta;
    // The derivatives divide by hg, so they would grow without bound as it nears zero. Below the
    // cut they are set to 0, and a hg that is no number fails the comparison and lands there too.
    if (hg > 1.0e-4f) {
        l.dhdu = t * t / (2.0f * hg);
        l.dhdv = t / (2.0f * hg);
        l.dhdw = 1.0f / (2.0f * hg);
    } else {
        l.dhdu = l.dhdv = l.dhdw = 0.0f;
    }
    l.dhdz = Z > 1.0e-6f ? 1.0f / c : 0.0f;
    // The width moves with the position too; the fit's Jacobian keeps it.
    const float dhg_dt = hg > 1.0e-4f ? (2.0f * U * t + V) / (2.0f * hg) : 0.0f;
    // Chain rule to degrees of 2theta: 1 + t * t is the derivative of tan, t / c that of 1 / cos,
    // and the last factor converts from theta in radians. Quenta_Model adds this to the derivative
    // by the peak position.
    dh_dtth = (dhg_dt * (1.0f + t * t) + Z * t / c) * Half_Rad_Per_Deg;
}

}  // namespace

// The order of the names has to match the indices Quenta_Model reads: 9 globals, nbac background
// values, then position, intensity, width shift and eta shift per peak. With nbac 3 the name
// Shf_Gamma_2 goes to index 9 + 3 + 4 + 2 = 18.
void Set_Param_Names_CW(LSQ_State_Vector& v, int nbac, int npeaks) {
    Blank_Names(v);
    static const char* const globals[Quenta_Globals] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)",
                                                        "U-Caglioti",    "V-Caglioti",  "W-Caglioti",
                                                        "Z-parameter",   "Eta0-PV",     "X-PV"};
    for (int k = 0; k < Quenta_Globals; ++k) v.nampar[std::size_t(k)] = globals[k];
    for (int k = 1; k <= nbac; ++k) v.nampar[std::size_t(Quenta_Globals + k - 1)] = Numbered("background_", k);
    static const char* const stems[4] = {"Bragg_Pos_", "Intensity_", "Shf_Gamma_", "Shf_EtaPV_"};
    for (int j = 1; j <= npeaks; ++j)
        for (int q = 0; q < 4; ++q)
            v.nampar[std::size_t(Quenta_Globals + nbac + 4 * (j - 1) + q)] = Numbered(stems[q], j);
}

// Same scheme as the constant-wavelength names, with 6 globals and 6 values per peak in the order
// Quentor_Model reads them. With nbac 3 the name Shf_Alpha_1 goes to index 6 + 3 + 3 = 12.
void Set_Param_Names_TOF(LSQ_State_Vector& v, int nbac, int npeaks) {
    Blank_Names(v);
    static const char* const globals[Quentor_Globals] = {"Global-alpha", "Global-beta",  "Global-Sig-2",
                                                         "Global-Sig-1", "Global-Sig-0", "Global-eta"};
    for (int k = 0; k < Quentor_Globals; ++k) v.nampar[std::size_t(k)] = globals[k];
    for (int k = 1; k <= nbac; ++k) v.nampar[std::size_t(Quentor_Globals + k - 1)] = Numbered("background_", k);
    static const char* const stems[6] = {"TOF___Pos_", "Intensity_", "Shf_Sigma_",
                                         "Shf_Alpha_", "Shf__Beta_", "Shf___Eta_"};
    for (int j = 1; j <= npeaks; ++j)
        for (int q = 0; q < 6; ++q)
            v.nampar[std::size_t(Quentor_Globals + nbac + 6 * (j - 1) + q)] = Numbered(stems[q], j);
}

// The knots are cut to the Nbac in use, since w.xb may hold more; a negative Nbac counts as none.
float Fit_Background_At(const Peak_Fit_Work& w, std::span<const float> b, float x, int& k, float& t) {
    return Fit_Background_At(std::span<const float>(w.xb).first(std::size_t(std::max(w.Nbac, 0))), b, x, k, t);
}

// Linear interpolation between background knots, which also hands back the interval k and the
// fraction t so that Background_Point can form derivatives without a second search. With knots 10,
// 20, 40 and values 100, 120, 80, x = 25 gives k = 1, t = 0.25 and 110. No knots give 0, and a
// single one gives a constant.
float Fit_Background_At(std::span<const float> xb, std::span<const float> b, float x, int& k, float& t) {
    const int nb = int(std::min(xb.size(), b.size()));
    k = 0;
    t = 0.0f;
    if (nb < 1) return 0.0f;
    if (nb == 1) return b[0];
    for (int j = 0; j + 1 < nb; ++j) {
        // Both ends are inclusive and the first match wins, so x on an inner knot belongs to the
        // interval below it with t = 1. The value is the same from either side.
        if (xb[std::size_t(j)] <= x && x <= xb[std::size_t(j + 1)]) {
            k = j;
            t = (x - xb[std::size_t(j)]) / (xb[std::size_t(j + 1)] - xb[std::size_t(j)]);
            return b[std::size_t(j)] + (b[std::size_t(j + 1)] - b[std::size_t(j)]) * t;
        }
    }
    t = (x - xb[0]) / (xb[std::size_t(nb - 1)] - xb[0]);
    return b[0] + (b[1] - b[0]) * t;
}

namespace {

// The background of point i at x from the values after the `globals`
// parameters, kept for the point when asked, with its derivatives.
float Background_Point(Peak_Fit_Work& w, LSQ_State_Vector& v, int globals, int i, float x, bool want, bool record) {
    const int nb = w.Nbac;
    int kb = 0;
    float tb = 0.0f;
    const float bkg = Fit_Background_At(w, std::span<const float>(v.pv).subspan(std::size_t(globals), std::size_t(nb)), x,
                                        kb, tb);
    // Points numbered outside 1..nobs, or beyond the storage of w.bkg, still get their background
    // returned but leave the stored curve alone.
    if (record && i >= 1 && i <= w.nobs && std::size_t(i) <= w.bkg.size()) w.bkg[std::size_t(i - 1)] = bkg;
    if (want && nb >= 1) {
        if (nb == 1) {
            v.deriv[std::size_t(globals)] = 1.0f;
        } else {
            // The value is b[k] * (1 - t) + b[k + 1] * t, so the two weights are the derivatives.
            // They are added to what is there, which is why both models zero v.deriv before
            // calling this.
            v.deriv[std::size_t(globals + kb)] += 1.0f - tb;
            v.deriv[std::size_t(globals + kb + 1)] += tb;
        }
    }
    return bkg;
}

}  // namespace

// Point numbers count from 1. Positions, widths, etas and line intensities come from the values
// cached at point 1, while R, the two asymmetry values and X are read afresh, so calling for a
// later point after changing parameters would mix old and new ones.
void Quenta_Model(Peak_Fit_Work& w, int i, float x, float& ycalc, LSQ_State_Vector& v, bool want_derivatives,
                  float* peak_sum, bool record_bkg) {
    using LTCX_PowderProfiles_Finger::Prof_Val;
    const std::span<const float> pv(v.pv.data(), std::size_t(v.np));
    const int nb = w.Nbac;
    const int first = Quenta_Globals + nb;
    const bool doublet = w.Jobt == 1 || w.Jobt == 3;
    const float R = pv[0], SL = pv[1], DL = pv[2], X = pv[8];
    // A peak's intensity parameter is the total of both lines: Kalpha1 takes 1 / (1 + R) of it and
    // Kalpha2 takes R / (1 + R). R = 0.5 gives two thirds and one third.
    const float w1 = 1.0f / (1.0f + R);
    if (i == 1) {
        w.first_peak = first;
        // The division drops an incomplete block at the end: np 21 with 4 background values leaves
        // 8 values, hence 2 peaks, and np 23 still gives 2.
        w.npeaks = std::max(0, (v.np - first) / 4);
        if (w.cw.size() < std::size_t(w.npeaks)) w.cw.resize(std::size_t(w.npeaks));
        for (int j = 0; j < w.npeaks; ++j) {
            Quenta_Peak_Work& pk = w.cw[std::size_t(j)];
            const float* p = &pv[std::size_t(first + 4 * j)];
            float dh1 = 0.0f;
            Line_Widths(pv, p[0], p[2], p[3], pk.ka1, dh1);
            pk.ka1.inten = p[1] * w1;
            pk.dtth2 = 1.0f;
            if (doublet) {
                const float th = p[0] * Half_Rad_Per_Deg;
                const float s = w.Lambda_Ratio * std::sin(th);
                // Bragg's law at the same lattice spacing: the sines of theta scale as the
                // wavelengths. A ratio of 1.0025 moves a line at 40 degrees to about 40.104. When
                // the scaled sine exceeds 1 the arcsine is no number, which carries into the
                // Kalpha2 width and is caught in the peak loop.
                const float tth2 = 114.59156f * std::asin(s);
                // The derivative of the Kalpha2 position by the Kalpha1 position. Only the latter
                // is a parameter, so the Kalpha2 contribution to its derivative is multiplied by
                // this below.
                pk.dtth2 = w.Lambda_Ratio * std::cos(th) / std::sqrt(1.0f - s * s);
                float dh2 = 0.0f;
                Line_Widths(pv, tth2, p[2], p[3], pk.ka2, dh2);
                pk.ka2.inten = pk.ka1.inten * R;
                pk.ka2_dh = dh2;
            } else {
                pk.ka2 = Quenta_Line{};
                pk.ka2.tth = p[0];
                pk.ka2_dh = 0.0f;
            }
            pk.ka1_dh = dh1;
        }
    }
    if (want_derivatives) std::fill_n(v.deriv.begin(), v.np, 0.0f);

    const float bkg = Background_Point(w, v, Quenta_Globals, i, x, want_derivatives, record_bkg);

    float sum = 0.0f;
    float* d = want_derivatives ? v.deriv.data() : nullptr;
    for (int j = 0; j < w.npeaks; ++j) {
        const Quenta_Peak_Work& pk = w.cw[std::size_t(j)];
        const float inten = pv[std::size_t(first + 4 * j + 1)];
        float* dp = d ? d + first + 4 * j : nullptr;
        // Kalpha1
        const Quenta_Line& l1 = pk.ka1;
        // A width or eta that is no number (a negative square root) makes
        // the model none either, so that the fit stops instead of going on
        // without the peak.
        if (!std::isfinite(l1.fwhm) || !std::isfinite(l1.eta) || !std::isfinite(l1.inten) ||
            (doublet && !(std::isfinite(pk.ka2.fwhm) && std::isfinite(pk.ka2.eta)))) {
            // Adding later peaks cannot turn this back into a number, so ycalc ends as none and
            // Residuals stops the fit.
            sum = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        w.Fit_Eta = std::max(l1.eta, 1.0e-6f);
        // The profile is evaluated only within 80 half widths, that is 40 full widths, of the
        // line: for a width of 0.1 degrees, less than 4 degrees on either side. Beyond that the
        // peak adds neither value nor derivatives.
        if (std::fabs(2.0f * (x - l1.tth) / l1.fwhm) < 80.0f) {
            float dt = 0, dg = 0, de = 0, ds = 0, dd = 0, p = 0;
            Prof_Val(w.Fit_Eta, l1.fwhm, SL, DL, x, l1.tth, dt, dg, de, ds, dd, p, w.Use_Asym, w.Use_Hps);
            const float I1 = l1.inten;
            sum += I1 * p;
            if (d) {
                // The position acts in three ways: directly through the profile, through the width
                // that changes with angle, and through eta by its slope X.
                dp[0] += I1 * (dt + dg * pk.ka1_dh + de * X);
                dp[1] += w1 * p;
                dp[2] += I1 * dg;
                dp[3] += I1 * de;
                d[3] += I1 * dg * l1.dhdu;
                d[4] += I1 * dg * l1.dhdv;
                d[5] += I1 * dg * l1.dhdw;
                d[6] += I1 * dg * l1.dhdz;
                d[7] += I1 * de;
                d[8] += I1 * de * l1.tth;
                d[1] += I1 * ds;
                d[2] += I1 * dd;
                // A larger R lowers the Kalpha1 share: the derivative of 1 / (1 + R) is -w1 * w1,
                // and I1 already holds one of the two factors. Without a doublet R still scales
                // the intensity but gets no derivative.
                if (doublet) d[0] -= w1 * I1 * p;
            }
        }
        if (!doublet) continue;
        // Kalpha2: eta as it stands, and a line at exactly 80 half widths counts.
        const Quenta_Line& l2 = pk.ka2;
        w.Fit_Eta = l2.eta;
        if (std::fabs(2.0f * (x - l2.tth) / l2.fwhm) <= 80.0f) {
            float dt = 0, dg = 0, de = 0, ds = 0, dd = 0, p = 0;
            Prof_Val(w.Fit_Eta, l2.fwhm, SL, DL, x, l2.tth, dt, dg, de, ds, dd, p, w.Use_Asym, w.Use_Hps);
            const float I2 = l2.inten;
            sum += I2 * p;
            if (d) {
                dp[0] += I2 * (dt + dg * pk.ka2_dh + de * X) * pk.dtth2;
                dp[1] += w1 * R * p;
                dp[2] += I2 * dg;
                dp[3] += I2 * de;
                d[3] += I2 * dg * l2.dhdu;
                d[4] += I2 * dg * l2.dhdv;
                d[5] += I2 * dg * l2.dhdw;
                d[6] += I2 * dg * l2.dhdz;
                d[7] += I2 * de;
                d[8] += I2 * de * l2.tth;
                d[1] += I2 * ds;
                d[2] += I2 * dd;
                // (sum of Kalpha2) / R - w1 (sum of all), without dividing by R.
                d[0] += inten * w1 * p - w1 * I2 * p;
            }
        }
    }
    ycalc = bkg + sum;
    if (peak_sum) *peak_sum = sum;
}

// Follows the same pass as Quenta_Model: point 1 fills the cache of variances and intensities,
// later points use it. Position, alpha, beta and eta are read from the parameters at each call, so
// the whole pass needs one unchanged parameter set.
void Quentor_Model(Peak_Fit_Work& w, int i, float x, float& ycalc, LSQ_State_Vector& v, bool want_derivatives) {
    const std::span<const float> pv(v.pv.data(), std::size_t(v.np));
    const int nb = w.Nbac;
    const int first = Quentor_Globals + nb;
    if (i == 1) {
        w.first_peak = first;
        w.npeaks = std::max(0, (v.np - first) / 6);
        if (w.tof.size() < std::size_t(w.npeaks)) w.tof.resize(std::size_t(w.npeaks));
        // One switch serves the whole pattern: it goes on when the global eta or a peak's shift is
        // above 1e-5 in size, or has code 1. An eta that starts at 0 but is being refined with
        // that code therefore still has its part of the profile computed.
        bool lor = std::fabs(pv[5]) > 1.0e-5f || v.code[5] == 1;
        for (int j = 0; j < w.npeaks && !lor; ++j) {
            const std::size_t k = std::size_t(first + 6 * j + 5);
            lor = std::fabs(pv[k]) > 1.0e-5f || v.code[k] == 1;
        }
        w.Tof_Lorentz_Switch = lor;
        for (int j = 0; j < w.npeaks; ++j) {
            Quentor_Peak_Work& pk = w.tof[std::size_t(j)];
            const float dj = pv[std::size_t(first + 6 * j)] / w.Dtt1;
            const float d2 = dj * dj;
            // The variance is a polynomial in d = position / Dtt1 with terms in d to the fourth, d
            // squared and a constant. With d = 2 the three globals enter with weights 16, 4 and 1,
            // which f2, f1 and f0 keep as their derivatives.
            pk.sig2 = pv[2] * d2 * d2 + pv[3] * d2 + pv[4];
            if (pk.sig2 > 1.0e-4f) {
                pk.f0 = 1.0f;
                pk.f1 = d2;
                pk.f2 = d2 * d2;
                // The width moves with the position too.
                pk.dsig2_dpos = (4.0f * pv[2] * d2 * dj + 2.0f * pv[3] * dj) / w.Dtt1;
            } else {
                // At or below the cut the variance itself is kept, but the global coefficients and
                // the position no longer act on the fit through it. The peak's own shift in p[2]
                // still has its derivative.
                pk.f0 = pk.f1 = pk.f2 = pk.dsig2_dpos = 0.0f;
            }
            pk.inten = pv[std::size_t(first + 6 * j + 1)];
        }
    }
    if (want_derivatives) std::fill_n(v.deriv.begin(), v.np, 0.0f);
    const float bkg = Background_Point(w, v, Quentor_Globals, i, x, want_derivatives, true);
    float sum = 0.0f;
    float* d = want_derivatives ? v.deriv.data() : nullptr;
    tof_profiles::Tof_Derivatives td;
    for (int j = 0; j < w.npeaks; ++j) {
        const Quentor_Peak_Work& pk = w.tof[std::size_t(j)];
        const float* p = &pv[std::size_t(first + 6 * j)];
        const float delta = x - p[0];
        const float a = pv[0] + p[3], b = pv[1] + p[4], eta = pv[5] + p[5];
        const float gam = 2.35482f * std::sqrt(std::fabs(pk.sig2 + p[2]));
        // The profile decays at different rates on its two sides, so the cutoff uses alpha before
        // the peak and beta after it. With gam 10 and alpha 0.1 the reach before the peak is 15 *
        // (10 + 13.86), about 358.
        const float reach = 15.0f * (gam + 1.3862944f / (delta <= 0.0f ? a : b));
        if (std::fabs(delta) > reach) continue;
        float val = 0.0f;
        tof_profiles::Tof_Jorgensen(delta, a, b, gam, eta, w.Tof_Lorentz_Switch, val, d ? &td : nullptr);
        const float I = pk.inten;
        sum += I * val;
        if (!d) continue;
        float* dp = d + first + 6 * j;
        d[0] += I * td.D_Alpha;
        d[1] += I * td.D_Beta;
        d[5] += I * td.D_Eta;
        d[2] += I * td.D_Sigma2 * pk.f2;
        d[3] += I * td.D_Sigma2 * pk.f1;
        d[4] += I * td.D_Sigma2 * pk.f0;
        // Minus, because delta = x - position falls as the position rises. The other term is the
        // change of the variance with position.
        dp[0] += I * (pk.dsig2_dpos * td.D_Sigma2 - td.D_Dt);
        dp[1] += val;
        dp[2] += I * td.D_Sigma2;
        dp[3] += I * td.D_Alpha;
        dp[4] += I * td.D_Beta;
        dp[5] += I * td.D_Eta;
    }
    ycalc = bkg + sum;
}

// To be called before a new fit. Residuals counts and reports only a chi-square no worse than the
// best one so far, so a best value left from an earlier fit would keep the new one silent; 1e30
// lets the first ordinary value through.
void Reset_Fit_Counters(S_State& s) {
    s.peakfit.best_chi2_cw = s.peakfit.best_chi2_tof = 1.0e30f;
    s.peakfit.Nonfinite = false;
    s.fit.Fit_Conditions.iter_count = 0;
    s.fit.Fit_Conditions.jac_count = 0;
}

namespace {

using Point_Model = void (*)(Peak_Fit_Work&, int, float, float&, LSQ_State_Vector&, bool);

// Quenta_Model takes two more parameters than Point_Model has, and default arguments do not carry
// over to a function pointer, so this adapter supplies the plain signature.
void Quenta_Point(Peak_Fit_Work& w, int i, float x, float& yc, LSQ_State_Vector& v, bool der) {
    Quenta_Model(w, i, x, yc, v, der);
}

// A fit of the peaks: its model of a point, the work vector it keeps from
// call to call, the best chi-square so far, and whether its iterations also
// go to the console.
struct Point_Fit {
    Point_Model model;
    LSQ_State_Vector& wv;
    float& best;
    bool to_console;
};

// One call of the least-squares driver: m residuals of n free parameters at
// x, into fvec (iflag 1) or into the Jacobian (iflag 2).
struct Residual_Call {
    int m, n;
    std::span<const float> x;
    std::span<float> fvec;
    LTCX_Math::Matrix<float>& fjac;
    int& iflag;
};

// The residual routine of both fits on the model given.
void Residuals(Kit& kit, S_State& s, const Point_Fit& fit, const Residual_Call& call) {
    const Point_Model model = fit.model;
    LSQ_State_Vector& wv = fit.wv;
    float& best = fit.best;
    const bool to_console = fit.to_console;
    const int m = call.m, n = call.n;
    const std::span<const float> x = call.x;
    const std::span<float> fvec = call.fvec;
    LTCX_Math::Matrix<float>& fjac = call.fjac;
    int& iflag = call.iflag;
    Peak_Fit_Work& w = s.peakfit;
    const LSQ_State_Vector& fv = s.fit.Fit_State;
    // Other values of iflag ask for nothing here, and the work vector and results stay as they
    // are.
    if (iflag != 1 && iflag != 2) return;
    // The work vector keeps its storage from call to call.
    wv.np = fv.np;
    wv.numbered_codes = fv.numbered_codes;
    // The trial parameters are built in the work vector, leaving Fit_State untouched: fixed values
    // come from there, and the free ones are then overwritten from x.
    wv.pv.assign(fv.pv.begin(), fv.pv.begin() + fv.np);
    wv.code.assign(fv.code.begin(), fv.code.begin() + fv.np);
    if (wv.deriv.size() < std::size_t(fv.np)) wv.deriv.resize(std::size_t(fv.np));
    int q = 0;
    // x holds only parameters with a nonzero code, packed in parameter order. Codes 1, 0, 1 put
    // x[0] in parameter 0 and x[1] in parameter 2. The Jacobian columns below are packed by the
    // same walk and have to stay in step with it.
    for (int k = 0; k < fv.np && q < n; ++k)
        if (wv.code[std::size_t(k)] != 0) wv.pv[std::size_t(k)] = x[std::size_t(q++)];
    if (iflag == 1) {
        double sq = 0.0;
        bool finite = true;
        for (int i = 1; i <= m; ++i) {
            float yc = 0.0f;
            model(w, i, w.x[std::size_t(i - 1)], yc, wv, false);
            // Holds the curve of the latest trial, which may be worse than the best one reported.
            w.ycalc[std::size_t(i - 1)] = yc;
            const float r = (w.y[std::size_t(i - 1)] - yc) / w.sigma[std::size_t(i - 1)];
            fvec[std::size_t(i - 1)] = r;
            // One bad point is enough to stop, but the loop runs on, so the calculated curve is
            // filled for all m points. A sigma of 0 ends here as well, since the division gives no
            // finite number.
            if (!std::isfinite(r)) finite = false;
            sq += double(r) * r;
        }
        if (!finite) {
            // The fit cannot go on from here; the driver tells the user.
            w.Nonfinite = true;
            iflag = -1;
            return;
        }
        // Reduced chi-square over m - n degrees of freedom, so m has to be larger than n.
        const float chi2 = float(sq / double(m - n));
        // The driver also calls for trial steps that make the fit worse. Those are neither counted
        // nor reported, so iter_count counts the steps that did not raise chi-square.
        if (chi2 <= best) {
            ++s.fit.Fit_Conditions.iter_count;
            std::string line = " => Iteration number: " + Fmt_I(s.fit.Fit_Conditions.iter_count, 6) + "  Chi2=" +
                               Fmt_F(chi2, 16, 6);
            LTCX_Message_Windows::Write_Info_Window(kit, s.messages, line);
            if (to_console && w.Console) *w.Console << line << '\n';
            best = chi2;
        }
        return;
    }
    for (int i = 1; i <= m; ++i) {
        float yc = 0.0f;
        model(w, i, w.x[std::size_t(i - 1)], yc, wv, true);
        // The residual is (y - ycalc) / sigma, so its derivative is minus the model's derivative
        // over sigma: 4 with a sigma of 2 gives -2.
        const float inv = 1.0f / w.sigma[std::size_t(i - 1)];
        int j = 0;
        for (int k = 0; k < fv.np && j < n; ++k)
            if (wv.code[std::size_t(k)] != 0) fjac(std::size_t(i - 1), std::size_t(j++)) = -wv.deriv[std::size_t(k)] * inv;
    }
    ++s.fit.Fit_Conditions.jac_count;
}

}  // namespace

void Quenta_Fcn(Kit& kit, S_State& s, int m, int n, std::span<const float> x, std::span<float> fvec,
                LTCX_Math::Matrix<float>& fjac, int& iflag) {
    Residuals(kit, s, {Quenta_Point, s.peakfit.work_cw, s.peakfit.best_chi2_cw, true}, {m, n, x, fvec, fjac, iflag});
}

void Quentor_Fcn(Kit& kit, S_State& s, int m, int n, std::span<const float> x, std::span<float> fvec,
                 LTCX_Math::Matrix<float>& fjac, int& iflag) {
    Residuals(kit, s, {Quentor_Model, s.peakfit.work_tof, s.peakfit.best_chi2_tof, false},
              {m, n, x, fvec, fjac, iflag});
}

float PV_Eta_Residual(const Peak_Fit_Work& w, float q) {
    return w.Fit_Eta - (1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
}

// Zero where a Gaussian width hg combined with the Lorentzian width in Split_HL gives the total
// Split_FWHM. At hg = 0 the fifth root is just hl, and at hg equal to the total it is at least the
// total, so the root lies between.
float PV_FWHM_Residual(const Peak_Fit_Work& w, float hg) {
    const float hl = w.Split_HL;
    const float hg2 = hg * hg, hl2 = hl * hl;
    const float p = hg2 * hg2 * hg + 2.69269f * hg2 * hg2 * hl + 2.42843f * hg2 * hg * hl2 +
                    4.47163f * hg2 * hl2 * hl + 0.07842f * hg * hl2 * hl2 + hl2 * hl2 * hl;
    return w.Split_FWHM - std::pow(p, 0.2f);
}

// Brent's method: interpolation steps, with bisection whenever they do not shrink the interval
// well enough. A zero at either end counts as bracketed. When both ends have the same sign the
// search still runs and returns some value, so a caller unsure of its interval has to read the
// flag.
float Find_Root(const std::function<float(float)>& f, float x1, float x2, float tol, bool& bracketed) {
    constexpr float eps = 3.0e-8f;
    float a = x1, b = x2, fa = f(a), fb = f(b);
    bracketed = !((fa > 0.0f && fb > 0.0f) || (fa < 0.0f && fb < 0.0f));
    float c = b, fc = fb, d = 0.0f, e = 0.0f;
    for (int iter = 0; iter < 100; ++iter) {
        // Keeps c on the other side of the root from b, so the root stays between them. On the
        // first pass c equals b, and this moves it to the other end.
        if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        // Makes b the estimate with the smaller residual, as b is what gets returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const float tol1 = 2.0f * eps * std::fabs(b) + 0.5f * tol;
        const float xm = 0.5f * (c - b);
        if (std::fabs(xm) < tol1 || std::fabs(fb) < eps) return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const float s = fb / fa;
            float p, q;
            // With only two distinct points the step is a secant; with three it is inverse
            // quadratic interpolation.
            if (std::fabs(a - c) < eps) {
                p = 2.0f * xm * s;
                q = 1.0f - s;
            } else {
                q = fa / fc;
                const float r = fb / fc;
                p = s * (2.0f * xm * q * (q - r) - (b - a) * (r - 1.0f));
                q = (q - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            if (p > 0.0f) q = -q;
            p = std::fabs(p);
            // The interpolated step is taken only if it stays well inside the bracket and is less
            // than half the step before last. Otherwise the interval is bisected, which bounds the
            // slow cases.
            if (2.0f * p < std::min(3.0f * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // Moves by at least tol1 towards c, so that b cannot stall on steps too small to matter.
        b += std::fabs(d) > tol1 ? d : (xm < 0.0f ? -tol1 : tol1);
        fb = f(b);
    }
    return b;
}

// Returns false with hg and hl untouched when the width is below 1e-6 or eta lies outside 1e-6..1.
// The comparisons are negated so that a value that is no number is refused too.
bool Split_Pseudo_Voigt(Peak_Fit_Work& w, float fwhm, float eta, float& hg, float& hl) {
    if (!(fwhm >= 1.0e-6f) || !(eta <= 1.0f) || !(eta >= 1.0e-6f)) return false;
    bool bracketed = false;
    w.Split_FWHM = fwhm;
    // Overwrites the eta the peak model last left in this shared field; Quenta_Model sets it again
    // before each profile it evaluates.
    w.Fit_Eta = eta;
    const float q = Find_Root([&w](float t) { return PV_Eta_Residual(w, t); }, 0.0f, 1.0f, 1.0e-6f, bracketed);
    hl = q * fwhm;
    // Has to be set before the second search, whose residual reads it. A total width of 0.1 with
    // an eta of 0.578 gives q = 0.5 and hl = 0.05.
    w.Split_HL = hl;
    hg = Find_Root([&w](float t) { return PV_FWHM_Residual(w, t); }, 0.0f, fwhm, 1.0e-6f, bracketed);
    return true;
}

LTCX_Optimization_LSQ::LSQ_Limits Quenta_Limits(const Peak_Fit_Work& w, const LSQ_State_Vector& v) {
    // The clamp keeps the span inside w.x: a negative nobs gives an empty one, and one beyond the
    // storage gives what there is.
    const std::size_t m = std::size_t(std::clamp(w.nobs, 0, int(w.x.size())));
    return LTCX_Optimization_LSQ::Cw_Peak_Limits(v, w.Nbac, w.Jobt == 1 || w.Jobt == 3, w.Lambda_Ratio,
                                                std::span<const float>(w.x).first(m));
}

LTCX_Optimization_LSQ::LSQ_Limits Quentor_Limits(const Peak_Fit_Work& w, const LSQ_State_Vector& v) {
    const std::size_t m = std::size_t(std::clamp(w.nobs, 0, int(w.x.size())));
    return LTCX_Optimization_LSQ::Tof_Peak_Limits(v, w.Nbac, w.Dtt1, std::span<const float>(w.x).first(m));
}

}  // namespace Spectrel2006
