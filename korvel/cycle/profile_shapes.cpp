/*
 * Evaluates peak profiles of many shapes at a point, and the derivatives a fit needs.
 * PROFILE_VALUE picks the shape from a numeric code, reading the point from PROFILE_POINT and the
 * mixing from tables indexed by IPH and pattern, and leaves a slope factor in DSHAPE. Code 6 also
 * reads coefficients that PEARSON_VII_SETUP must have stored for the same index beforehand. The
 * Window and Pairs routines work out the plain pseudo-Voigt over whole arrays instead. Bad codes
 * and exponents come back as false, and the two STOP routines end the run by throwing.
 */
#include "cycle/profile_shapes.hpp"

#include <cmath>
#include <span>
#include <string>

#include "math/fast_exp_trig.hpp"
#include "math/fixed_format.hpp"
#include "math/profile_finger.hpp"
#include "math/sorting.hpp"
#include "math/tof_profiles.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/profile_point.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

namespace {

// Height of a Gaussian of unit area and unit full width at half maximum. With Four_Ln2 in the
// exponent, a squared distance of 0.25 gives exp(-0.693) = 0.5, the half height.
constexpr float Gauss_Peak = 0.93943727f;
constexpr float Four_Ln2 = 2.7725887f;
constexpr float Lorentz_Peak = 0.63661975f;

// Profile value of the user's numerical shape (code 8) at r = DELTA/H.
float Numerical_Shape(const Numerical_Profiles& np, float r, float pos, float& dshape) {
    // Set first so that each early return leaves a zero slope along with the zero value.
    dshape = 0.0f;
    const int n = np.NP_NPTS;
    if (n < 2 || n > NPR) return 0.0f;
    const std::span<const float> x(np.NP_X.data(), std::size_t(n));
    // i counts from 1, so the segment runs from element i - 1 to element i. At i = n no upper
    // point is left and the shape is taken as zero.
    const int i = LTCX_Math_General::Locate_R(x, n, r);
    if (i >= n) return 0.0f;
    float y0 = np.Shape[0][std::size_t(i - 1)], y1 = np.Shape[0][std::size_t(i)];
    const int nang = np.NP_NANG;
    // With fewer than two angles, or a count above INPR, the first row alone serves for every
    // position.
    if (nang >= 2 && nang <= INPR) {
        int j = LTCX_Math_General::Locate_R(std::span<const float>(np.NP_ANGLES.data(), std::size_t(nang)),
                                            nang, pos);
        // Beyond the last angle there is no upper one: extrapolate from the
        // last two, as below the first angle from the first two.
        if (j >= nang) j = nang - 1;
        const float a0 = np.NP_ANGLES[std::size_t(j - 1)], a1 = np.NP_ANGLES[std::size_t(j)];
        // With angles 20, 40, 80 and pos = 60, j is 2 and t = 0.5, the mean of the second and
        // third rows. At pos = 100, j is pulled back to 2 and t = 1.5, so the weights are -0.5 and
        // 1.5.
        const float t = (pos - a0) / (a1 - a0);
        const auto& c0 = np.Shape[std::size_t(j - 1)];
        const auto& c1 = np.Shape[std::size_t(j)];
        y0 = (1.0f - t) * c0[std::size_t(i - 1)] + t * c1[std::size_t(i - 1)];
        y1 = (1.0f - t) * c0[std::size_t(i)] + t * c1[std::size_t(i)];
    }
    const float xi = np.NP_X[std::size_t(i - 1)];
    const float s = (y1 - y0) / (np.NP_X[std::size_t(i)] - xi);
    const float v = y0 + (r - xi) * s;
    // This is -(dv/dr) / (2 r v), the slope by r turned into one by r squared. It stays 0 at the
    // centre and where v is tiny or negative, since both r and v are divisors.
    if (std::fabs(r) > 1.0e-5f && v > 1.0e-5f) dshape = s * 0.5f / r / (-v);
    return v;
}

// w PV(eta, t) and w PVD(eta, t) added to s and sd, from one exponential.
inline void Add_Pseudo_Voigt(float w, float eta, float t, float& s, float& sd) {
    const float g = std::exp(-Four_Ln2 * t);
    const float l = 1.0f / (1.0f + 4.0f * t);
    s += w * ((1.0f - eta) * Gauss_Peak * g + eta * Lorentz_Peak * l);
    sd += w * (2.546479f * eta * l * l + (1.0f - eta) * 2.6046731f * g);
}

}  // namespace

// Returns false if some distance is infinite or NaN, though v is filled even then. h must not be
// zero; m = 0 gives true.
KORVEL_SIMD_CLONES bool Pseudo_Voigt_Window(const float* x, int m, float pos, float eta, float h, float* v) {
    const float inv_f = 1.0f / h, f2 = h * h, ce = 1.0f - eta;
    float nan = 0.0f;   // stays 0 while every distance is finite
#pragma omp simd reduction(+ : nan)
    for (int j = 0; j < m; ++j) {
        const float d = x[j] - pos;
        // A finite d adds 0, while an infinite or NaN d adds NaN, which then stays in the sum.
        // This keeps the loop free of branches, but it relies on IEEE arithmetic: a build that
        // assumes finite math could drop the test.
        nan += d * 0.0f;
        // The square of 1.6651093 is Four_Ln2, so -(t * t) is the usual Gaussian exponent at d /
        // h.
        const float t = 1.6651093f * d * inv_f;
        const float g = Gauss_Peak * LTCX_Math_General::Exp_Fast(-(t * t)) * inv_f;
        const float l = Lorentz_Peak * h * (1.0f / (f2 + 4.0f * d * d));
        v[j] = ce * g + eta * l;
    }
    return nan == 0.0f;
}

namespace {

// Pair j's terms from its distance d, width h (inv_f = 1 / h, f2 = h h) and
// mixing eta: one body for the pairs of many reflections and of one.
[[gnu::always_inline]] inline void Pseudo_Voigt_Pair(Pseudo_Voigt_Lanes& l, int j, float d, float h, float inv_f,
                                                     float f2, float eta) {
    const float t = 1.6651093f * d * inv_f;
    const float e = t * t;
    const float g = Gauss_Peak * LTCX_Math_General::Exp_Fast(-e) * inv_f;
    const float dgx = 5.545178f * d * g * inv_f * inv_f;
    // g carries 1 / h outside and 1 / h squared in the exponent, which give the -1 and the 2e.
    const float dgf = (2.0f * e - 1.0f) * g * inv_f;
    const float d2 = 4.0f * d * d;
    const float is = 1.0f / (f2 + d2);
    const float lo = Lorentz_Peak * h * is;
    const float dlx = 5.092958f * h * d * is * is;
    // Zero at d = h / 2, where 4 d d equals h h: at its half-height point the Lorentzian does not
    // change with width to first order.
    const float dlf = Lorentz_Peak * (d2 - f2) * is * is;
    const float ce = 1.0f - eta;
    const float p = ce * g + eta * lo, dpos = ce * dgx + eta * dlx, dh = ce * dgf + eta * dlf, de = lo - g;
    l.p[j] = p;
    l.dpos[j] = dpos;
    l.dh[j] = dh;
    l.deta[j] = de;
    l.r_pos[j] = dpos / p;
    l.r_h[j] = dh / p;
    l.r_eta[j] = de / p;
}

}  // namespace

// Each pair brings its own width and mixing in l.h and l.eta.
KORVEL_SIMD_CLONES void Pseudo_Voigt_Pairs(Pseudo_Voigt_Lanes& l, int m) {
#pragma omp simd
    for (int j = 0; j < m; ++j) {
        const float h = l.h[j];
        Pseudo_Voigt_Pair(l, j, l.d[j], h, 1.0f / h, h * h, l.eta[j]);
    }
}

// One width and mixing serve all pairs, so the division by h is done once; l.h and l.eta are not
// read.
KORVEL_SIMD_CLONES void Pseudo_Voigt_Pairs(Pseudo_Voigt_Lanes& l, int m, float h, float eta) {
    const float inv_f = 1.0f / h, f2 = h * h;
#pragma omp simd
    for (int j = 0; j < m; ++j) Pseudo_Voigt_Pair(l, j, l.d[j], h, inv_f, f2, eta);
}

bool PROFILE_VALUE(const Job_State& job, PROFILE_POINT& pp, const Profile_Shape_Tables& shapes, int pattern,
                   int code, float x2, float pos, float& value) {
    // DSHAPE is -(1/value) d(value)/d(x2) for the simple symmetric shapes, x2 being the squared
    // DELTA / h. The reset matters: codes 7, 9, 10, 12, 13 and unknown ones never set it.
    pp.DSHAPE = 0.0f;
    const std::size_t k = Profile_Shape_Tables::Index(pp.IPH, pattern);
    const float eta = shapes.ETA_CUR[k];
    const float h = pp.FWHM;
    // The one switch on the code's number (its row's shape in the codes'
    // table): a look-up of the row for every point cost a tenth here.
    switch (code) {
        case 0:
            pp.DSHAPE = Four_Ln2;
            value = Gauss_Peak * std::exp(-Four_Ln2 * x2) / h;
            return true;
        case 1: {
            // One division for the value and the factor.
            const float a = 1.0f + 4.0f * x2, r = 1.0f / (a * h);
            pp.DSHAPE = 4.0f * h * r;
            value = Lorentz_Peak * r;
            return true;
        }
        case 2: {
            // At x2 = 0.25, a is 1.41421 and a * a is 2, so the value falls to half its peak.
            const float a = 1.0f + 1.6568543f * x2, r = 1.0f / (a * a * h);
            pp.DSHAPE = 3.3137085f * a * h * r;
            value = 0.81944966f * r;
            return true;
        }
        case 3: {
            const float a = 1.0f + 2.3496041f * x2, r = 1.0f / (a * std::sqrt(a) * h);
            pp.DSHAPE = 3.5244062f * std::sqrt(a) * h * r;
            value = 0.76642096f * r;
            return true;
        }
        case 4: {
            const float b = pp.DELTA / h, sep = pp.SEP / h;
            const float c = b + sep, f = b - sep;
            // The three weights add up to 1, so the split does not change the area. The W1 part is
            // centred at DELTA = -SEP and the W2 part at +SEP.
            const float wm = 1.0f - pp.W1 - pp.W2;
            float s = 0.0f, sd = 0.0f;
            Add_Pseudo_Voigt(pp.W1, eta, c * c, s, sd);
            Add_Pseudo_Voigt(wm, eta, x2, s, sd);
            Add_Pseudo_Voigt(pp.W2, eta, f * f, s, sd);
            pp.DSHAPE = s > 0.0f ? sd / s : 0.0f;   // 0 where the tails underflow
            value = s / h;
            return true;
        }
        case 5: {
            float pv = 0.0f, pvd = 0.0f;
            Add_Pseudo_Voigt(1.0f, eta, x2, pv, pvd);
            // Far out in a wide window a Gaussian tail falls below the range
            // where 1/(pv h) exists in single precision: the plain value there.
            if (!(pv > 1.0e-30f)) {
                value = pv / h;
                return true;
            }
            const float r = 1.0f / (pv * h);
            pp.DSHAPE = pvd * h * r;
            value = pv * pv * r;
            return true;
        }
        case 6: {
            const PV7_COEFS& c = shapes.PV7[k];
            const float d = 1.0f + c.PV7_K * x2, r = 1.0f / (d * h);
            pp.DSHAPE = c.PV7_MK * h * r;
            // eta is the exponent m here: d to the power 1 - m, times the 1 / d inside r, gives d
            // to the power -m. If ETA_CUR changes, the setup must be run again, or PV7 and the
            // exponent no longer match.
            value = c.PV7_C * std::pow(d, 1.0f - eta) * r;
            return true;
        }
        case 7:
        case 12: {
            float v = 0.0f;
            LTCX_PowderProfiles_Finger::Prof_Val(eta, h, pp.ASYM_SL, pp.ASYM_DL, pp.TWOTH, pp.TWOTH0,
                                                 pp.DP_POS, pp.DP_GAMMA, pp.DP_ETA, pp.DP_SL, pp.DP_DL, v,
                                                 pp.USE_ASYM, pp.USE_HPS);
            value = v;
            return true;
        }
        case 8: {
            float ds = 0.0f;
            const float v = Numerical_Shape(job.setup.profiles, pp.DELTA / h, pos, ds);
            pp.DSHAPE = ds;
            value = v / h;
            return true;
        }
        case 9:
        case 10: {
            float v = 0.0f;
            tof_profiles::Tof_Jorgensen(pp.DELTA, pp.TOF_ALPHA, pp.TOF_BETA, pp.TOF_WIDTH, pp.TOF_ETA, v);
            value = v;
            return true;
        }
        case 11: {
            // Each side has its own mixing, but v is 1 at the centre for both, so the curve has no
            // step there.
            const float es = pp.DELTA <= 0.0f ? eta : shapes.ETA_RIGHT[k];
            const float l = 1.0f / (1.0f + 4.0f * x2);
            const float g = std::exp(-Four_Ln2 * x2);
            const float v = es * l + (1.0f - es) * g;
            // Sum of the two half areas, left from eta and FWHM, right from ETA_RIGHT and FWHM_R.
            // It normalises the curve only if x2 was scaled by the width of the point's own side.
            // With both mixings 0 and equal widths h it is 1.064467 h, and the peak becomes
            // Gauss_Peak / h.
            const float area = 0.25f * ((1.0126586f * eta + 2.128934f) * pp.FWHM +
                                        (1.0126586f * shapes.ETA_RIGHT[k] + 2.128934f) * pp.FWHM_R);
            if (std::fabs(v) > 1.0e-6f) {
                // One division for the value and the factor.
                const float r = 1.0f / (v * area);
                pp.DSHAPE = (es * 4.0f * l * l + (1.0f - es) * Four_Ln2 * g) * area * r;
                value = v * v * r;
            } else {
                value = v / area;
            }
            return true;
        }
        case 13: {
            const float bank = job.globals.value[Pattern_Globals::Index(Global_Slot::TOF_2Theta, pattern)];
            float v = 0.0f;
            tof_profiles::Tof_Jorgensen_Vondreele(pp.DELTA, pp.TOF_D, pp.TOF_ALPHA, pp.TOF_BETA, pp.TOF_WIDTH,
                                                  pp.TOF_ETA, pp.TOF_EXTRA, bank, v);
            value = v;
            return true;
        }
        default:
            // The value is defined even for an unknown code, but only the false return tells it
            // from a real zero.
            value = 0.0f;
            return false;
    }
}

// Derivatives of the three-part sum of code 4, taken before its division by h: mode 1 by eta, 2 by
// W1, 3 by W2, 4 by SEP. Any other mode leaves out untouched.
void PV3_DERIVATIVE(const PROFILE_POINT& pp, const Profile_Shape_Tables& shapes, int pattern, int mode,
                    float& out) {
    const float eta = shapes.ETA_CUR[Profile_Shape_Tables::Index(pp.IPH, pattern)];
    const float h = pp.FWHM;
    const float b = pp.DELTA / h, sep = pp.SEP / h;
    const float c = b + sep, f = b - sep;
    switch (mode) {
        case 1:
            out = pp.W1 * PSEUDO_VOIGT_DETA(c * c) + (1.0f - pp.W1 - pp.W2) * PSEUDO_VOIGT_DETA(b * b) +
                  pp.W2 * PSEUDO_VOIGT_DETA(f * f);
            return;
        case 2:
            // The middle weight is 1 - W1 - W2, so raising W1 takes the same amount from the
            // middle part.
            out = PSEUDO_VOIGT(eta, c * c) - PSEUDO_VOIGT(eta, b * b);
            return;
        case 3:
            out = PSEUDO_VOIGT(eta, f * f) - PSEUDO_VOIGT(eta, b * b);
            return;
        case 4:
            out = 2.0f *
                  (-pp.W1 * c * PSEUDO_VOIGT_DER(eta, c * c) + pp.W2 * f * PSEUDO_VOIGT_DER(eta, f * f)) / h;
            return;
        default:
            return;
    }
}

// fa is minus the derivative of exp(-z * z). Both terms are odd in z, so they add on one flank
// what they take from the other; fb changes sign against fa at z * z = 0.75.
void ASYM_TERMS(float z, float& fa, float& fb) {
    fa = 2.0f * z * std::exp(-z * z);
    fb = fa * (4.0f * z * z - 3.0f);
}

bool Pearson_VII_Coefs(float m, PV7_COEFS& c) {
    // The negated test also catches a NaN. The coefficients are cleared so that no earlier set
    // survives a refusal.
    if (!(m >= 0.6f)) {
        c = PV7_COEFS{};
        return false;
    }
    // Gamma(m)/Gamma(m - 1/2) from the table on [0.6, 1.6) and the
    // recurrence Gamma(x + 1) = x Gamma(x) above.
    const int j0 = static_cast<int>(m - 0.6f);
    float mr = m - static_cast<float>(j0);
    // The extra 0.0001 keeps an mr that sits on a node from rounding down into the interval below.
    // For m = 2.3, j0 = 1, mr = 1.3 and i = 36, so n0 is the node at 1.3 and n1 the one at 1.32.
    int i = static_cast<int>((mr - 0.6f) / 0.02f + 1.0001f);
    if (i > 51) i = 51;  // mr just below 1.6 after rounding
    const float t = mr - 0.58f - 0.02f * static_cast<float>(i);
    const PV7_Ratio_Node& n0 = PV7_RATIO_TABLE[std::size_t(i - 1)];
    const PV7_Ratio_Node& n1 = PV7_RATIO_TABLE[std::size_t(i)];
    // Cubic Hermite interpolation with the tabulated slopes: a straight
    // line between the nodes is off by up to 8e-4 of the normalisation near
    // m = 0.61, which shifts every Pearson VII intensity by as much.
    const float h = 0.02f, s = t / h, s2 = s * s, s3 = s2 * s;
    float b = (2 * s3 - 3 * s2 + 1) * n0.B + (s3 - 2 * s2 + s) * h * n0.dB + (3 * s2 - 2 * s3) * n1.B +
              (s3 - s2) * h * n1.dB;
    float db = (6 * s2 - 6 * s) / h * n0.B + (3 * s2 - 4 * s + 1) * n0.dB + (6 * s - 6 * s2) / h * n1.B +
               (3 * s2 - 2 * s) * n1.dB;
    for (int step = 0; step < j0; ++step) {
        const float x = mr + static_cast<float>(step);
        const float xh = x - 0.5f;
        // db must be updated before b, as the quotient rule needs the old b. For m = 2.3 the
        // single step has x = 1.3 and multiplies b by 1.3 / 0.8 = 1.625.
        db = db * x / xh - (b * 0.5f) / (xh * xh);
        b = b * x / xh;
    }
    const float u = std::pow(2.0f, 1.0f / m);
    // w sets the width: with PV7_K = 4 w w, x2 = 0.25 gives d = u, and u to the power -m is one
    // half. For m = 1, u = 2 and w = 1, so PV7_K is 4 and PV7_C is 0.63662, the Lorentzian of code
    // 1.
    const float w = std::sqrt(u - 1.0f);
    c.PV7_W = w;
    c.PV7_T1 = 0.6931472f * u / (2.0f * w * w);
    c.PV7_DM = Four_Ln2 * u / m;
    c.PV7_C = 2.0f * b * w / 1.7724538f;
    c.PV7_MK = 4.0f * m * w * w;
    // Derivative of ln PV7_C by m: db / b comes from the gamma ratio, and -PV7_T1 / (m * m) is the
    // derivative of ln w.
    c.PV7_DLNC = db / b - c.PV7_T1 / (m * m);
    c.PV7_K = 4.0f * w * w;
    return true;
}

// On false the stored entry is all zeros, and code 6 would then give a value of 0.
bool PEARSON_VII_SETUP(const PROFILE_POINT& pp, Profile_Shape_Tables& shapes, int pattern) {
    const std::size_t k = Profile_Shape_Tables::Index(pp.IPH, pattern);
    return Pearson_VII_Coefs(shapes.ETA_CUR[k], shapes.PV7[k]);
}

// Does not return: the message is posted first, then the exception carries the same text.
void PROFILE_CODE_STOP(Job_State& job) {
    STOP_WARNING(job, Illegal_Profile_Text, true);
    throw Run_Stop(std::string(Illegal_Profile_Text));
}

std::string PV7_M_Listing(float m) {
    return "\n\n" + std::string(PV7_M_Listing_Text) + LTCX_Format::Fmt_F(m, 6, 2) + "\n\n\n";
}

void PEARSON_VII_STOP(Job_State& job, float m) {
    // The listing with the refused m goes out first, since the throw below ends this routine.
    job.run.files.Out(7) << PV7_M_Listing(m);
    STOP_WARNING(job, PV7_M_Stop_Text, true);
    throw Run_Stop(std::string(PV7_M_Stop_Text));
}

}  // namespace Korvel
