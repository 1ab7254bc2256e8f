#include "math/profile_finger.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace LTCX_PowderProfiles_Finger {

namespace {

constexpr double deg_to_rad = 0.017453292519943295;
constexpr double rad_to_deg = 57.29577951308232;
constexpr float half_pi = 1.5707964f;
constexpr float pi_f = float(3.141592653589793);
constexpr int max_nodes = 1000;

// ---------------------------------------------------------------------------
// Gauss-Legendre tables.

Finger_GL_Tables gl_tables;
std::once_flag gl_once;
std::atomic<bool> gl_ready{false};

// Positive half of the n-point rule (n even), ascending, by Newton's method
// on P_n in long double from the usual Chebyshev-like first guesses.
void Half_Rule(int n, float* x_out, float* w_out) {
    const int half = n / 2;
    const long double pi_l = 3.141592653589793238462643383279502884L;
    for (int i = 1; i <= half; ++i) {
        long double x = std::cos(pi_l * (i - 0.25L) / (n + 0.5L));
        long double dp = 0;
        for (int iter = 0; iter < 100; ++iter) {
            long double p0 = 1.0L, p1 = x;
            for (int j = 2; j <= n; ++j) {
                const long double p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1.0L);
            const long double dx = p1 / dp;
            x -= dx;
            if (std::fabs(dx) <= 1.0e-19L) break;
        }
        // Recompute the slope at the converged root for the weight.
        long double p0 = 1.0L, p1 = x;
        for (int j = 2; j <= n; ++j) {
            const long double p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
            p0 = p1;
            p1 = p2;
        }
        dp = n * (x * p1 - p0) / (x * x - 1.0L);
        const long double w = 2.0L / ((1.0L - x * x) * dp * dp);
        // i counts from the largest root down.
        x_out[half - i] = float(x);
        w_out[half - i] = float(w);
    }
}

void Fill_Tables() {
    gl_tables.GL_Abscissae[0] = 0.0f;
    gl_tables.GL_Weights[0] = 0.0f;
    for (int m = 0; m < GL_Orders; ++m)
        Half_Rule(GL_Points[m], &gl_tables.GL_Abscissae[GL_Start[m] + 1], &gl_tables.GL_Weights[GL_Start[m] + 1]);
    gl_ready.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// The peak cache: the set-up of the last asymmetric peak this thread
// evaluated. Everything that does not depend on the point 2theta lives here,
// including the quadrature angles and their weights, so that a point costs n
// pseudo-Voigts. Trivially constructible, so each thread's copy is
// zero-initialised static storage (no guard on access).

enum Peak_Kind : int { Peak_Asymmetric = 0, Peak_Symmetric = 1, Peak_Invalid = 2 };

struct Peak_Cache {
    bool valid;
    bool converted;  // asym1, asym2 read as (S+D)/L, (D-S)/L
    float key_tth0, key_asym1, key_asym2;
    int kind;
    float sl, dl;
    float nw, k_s, k_d;
    float sw;  // sum of the weights, the same for every point
    int n;
    float phi[max_nodes];  // quadrature angles 2phi, degrees
    float wgt[max_nodes];  // their weights W
    float cqs[max_nodes];  // coefficients of P in the sums Q_S and Q_D
    float cqd[max_nodes];
};

thread_local Peak_Cache peak_cache;

void Set_Up_Peak(Peak_Cache& pc, float tth0, float asym1, float asym2, bool converted) {
    const Finger_GL_Tables& tab = GL_Tables();
    pc.valid = true;
    pc.converted = converted;
    pc.key_tth0 = tth0;
    pc.key_asym1 = asym1;
    pc.key_asym2 = asym2;
    pc.n = 0;
    pc.sw = 0.0f;

    const float t0 = float(tth0 * deg_to_rad);
    const float c0 = std::cos(t0);
    float sl, dl;
    if (converted) {
        sl = 0.5f * (asym1 - asym2);
        dl = 0.5f * (asym1 + asym2);
    } else {
        sl = asym1;
        dl = asym2;
    }
    pc.sl = sl;
    pc.dl = dl;
    // Geometries the weight function cannot describe: no slit at all is the
    // symmetric limit (the asymmetry enters only at second order); a detector
    // slit of height zero or a negative height has no meaning and would
    // divide by zero below.
    if (dl <= 1.0e-6f) {
        pc.kind = (std::fabs(sl) <= 1.0e-6f) ? Peak_Symmetric : Peak_Invalid;
        return;
    }
    if (sl < -1.0e-6f) {
        pc.kind = Peak_Invalid;
        return;
    }
    pc.kind = Peak_Asymmetric;

    const float a = sl + dl, b = sl - dl;
    const bool s_eq_d = std::fabs(b) <= 1.0e-6f;

    // Inflection angle.
    const float t1 = std::sqrt(1.0f + b * b) * c0;
    float infl = tth0;
    if (!(std::fabs(t1) > 1.0f || std::fabs(t1) <= std::fabs(c0))) infl = float(std::acos(t1) * rad_to_deg);
    const float c_infl = float(std::cos(double(infl) * deg_to_rad));
    if (std::fabs(sl) <= 1.0e-6f || std::fabs(dl) <= 1.0e-6f || s_eq_d) infl = tth0;

    // Lowest angle the geometry allows.
    const float t2 = std::sqrt(1.0f + a * a) * c0;
    float phimin;
    if (std::fabs(t2) <= 1.0f)
        phimin = float(std::acos(t2) * rad_to_deg);
    else
        phimin = t2 > 0.0f ? 0.0f : 180.0f;

    const float phimin_r = float(phimin * deg_to_rad), infl_r = float(infl * deg_to_rad);
    const float i_min = std::fabs(phimin_r - t0) < 1.0e-5f ? half_pi : Dfunc_Int(phimin_r, t0);
    const float rd = 0.5f / dl;
    const float dx = Extra_Int(infl_r) - Extra_Int(phimin_r);
    const float smin = std::min(sl, dl);
    if (s_eq_d) {
        pc.nw = (half_pi - i_min) - dx / dl;
        pc.k_s = rd * (half_pi - i_min);
        pc.k_d = pc.k_s - pc.nw / dl;
    } else {
        const float i_infl = std::fabs(infl_r - t0) < 1.0e-5f ? half_pi : Dfunc_Int(infl_r, t0);
        pc.nw = a * rd * (i_infl - i_min) - dx / dl + (smin / dl) * (half_pi - i_infl);
        if (sl > dl) {
            pc.k_s = rd * (i_infl - i_min);
            pc.k_d = rd * (pi_f - i_min - i_infl) - pc.nw / dl;
        } else {
            pc.k_s = rd * (pi_f - i_min - i_infl);
            pc.k_d = rd * (i_infl - i_min) - pc.nw / dl;
        }
    }

    // Order of the quadrature from the range in millidegrees.
    const int k = int(1000.0f * (tth0 - phimin));
    int m = GL_Orders - 1;
    for (int i = 0; i < GL_Orders - 1; ++i)
        if (k <= GL_Points[i]) {
            m = i;
            break;
        }
    const int n = GL_Points[m], half = n / 2, offset = GL_Start[m];
    const float mid = 0.5f * (tth0 + phimin), hw = 0.5f * (tth0 - phimin);
    const float span_infl = std::fabs(infl - phimin);
    const float ac0 = std::fabs(c0), c02 = c0 * c0, ac_infl = std::fabs(c_infl);
    float sw = 0.0f;
    int node = 0;
    for (int i = 1; i <= half; ++i) {
        const float xi = tab.GL_Abscissae[offset + i], wi = tab.GL_Weights[offset + i];
        for (int side = 0; side < 2; ++side) {
            const float phi = side == 0 ? mid + hw * xi : mid - hw * xi;
            float cphi = float(std::cos(double(phi) * deg_to_rad));
            if (std::fabs(cphi) < 1.0e-15f) cphi = 1.0e-15f;
            const float q = std::fabs(1.0f / cphi);
            const float diff = cphi * cphi - c02;
            const float g = diff > 1.0e-5f ? ac0 / std::sqrt(diff) : 0.0f;
            float w = std::fabs(phi - phimin) > span_infl ? 2.0f * smin * g * q : (a * g - 1.0f) * q;
            w *= wi;
            const float v = wi * q * g;
            float cs, cd;
            if (std::fabs(cphi) > ac_infl) {
                cs = v;
                cd = v;
            } else if (dl > sl) {
                cs = 2.0f * v;
                cd = 0.0f;
            } else {
                cs = 0.0f;
                cd = 2.0f * v;
            }
            pc.phi[node] = phi;
            pc.wgt[node] = w;
            pc.cqs[node] = cs;
            pc.cqd[node] = cd;
            sw += w;
            ++node;
        }
    }
    pc.n = node;
    pc.sw = sw;
}

// The cache entry for this peak, recomputed when the key moved by more than
// 1e-6 or the reading of (asym1, asym2) differs.
const Peak_Cache& Peak_For(float tth0, float asym1, float asym2, bool converted) {
    Peak_Cache& pc = peak_cache;
    if (!pc.valid || pc.converted != converted || std::fabs(tth0 - pc.key_tth0) > 1.0e-6f ||
        std::fabs(asym1 - pc.key_asym1) > 1.0e-6f || std::fabs(asym2 - pc.key_asym2) > 1.0e-6f)
        Set_Up_Peak(pc, tth0, asym1, asym2, converted);
    return pc;
}

// The pseudo-Voigt of d with its derivatives; inv_f = 1/fwhm.
struct PV {
    float p, dx0, df, de;
};
inline PV Pseudo_Voigt(float d, float eta, float fwhm, float inv_f) {
    float g = 0.0f, dgx = 0.0f, dgf = 0.0f;
    if (std::fabs(d) * inv_f <= 6.0f) {
        const float t = 1.6651093f * d * inv_f;
        const float e = t * t;
        g = 0.93943727f * std::exp(-e) * inv_f;
        dgx = 5.545178f * d * g * inv_f * inv_f;
        dgf = (2.0f * e - 1.0f) * g * inv_f;
    }
    const float d2 = 4.0f * d * d, f2 = fwhm * fwhm;
    const float is = 1.0f / (f2 + d2);
    const float l = 0.63661975f * fwhm * is;
    const float dlx = 5.092958f * fwhm * d * is * is;
    const float dlf = 0.63661975f * (d2 - f2) * is * is;
    const float ce = 1.0f - eta;
    return {ce * g + eta * l, ce * dgx + eta * dlx, ce * dgf + eta * dlf, l - g};
}

inline bool Good_Width(float fwhm) { return std::isfinite(fwhm) && fwhm > 0.0f; }

}  // namespace

// ---------------------------------------------------------------------------

const Finger_GL_Tables& GL_Tables() {
    std::call_once(gl_once, Fill_Tables);
    return gl_tables;
}

bool GL_Tables_Ready() { return gl_ready.load(std::memory_order_acquire); }

void Init_Prof_Val() { GL_Tables(); }

bool Gaussian(float x, float x0, float fwhm, float& dgdx0, float& dgdfwhm, float& g) {
    dgdx0 = dgdfwhm = g = 0.0f;
    if (!Good_Width(fwhm)) return false;
    const float d = x - x0;
    if (std::fabs(d) / fwhm > 6.0f) return true;
    const float t = 1.6651093f * d / fwhm;
    const float e = t * t;
    g = 0.93943727f * std::exp(-e) / fwhm;
    dgdx0 = 5.545178f * d * g / (fwhm * fwhm);
    dgdfwhm = (2.0f * e - 1.0f) * g / fwhm;
    return true;
}

bool Lorentzian(float x, float x0, float fwhm, float& dldx0, float& dldfwhm, float& l) {
    dldx0 = dldfwhm = l = 0.0f;
    if (!Good_Width(fwhm)) return false;
    const float d = x - x0;
    const float s = fwhm * fwhm + 4.0f * d * d;
    l = 0.63661975f * fwhm / s;
    dldx0 = 5.092958f * fwhm * d / (s * s);
    dldfwhm = 0.63661975f * (4.0f * d * d - fwhm * fwhm) / (s * s);
    return true;
}

bool PsVoigtian(float x, float x0, float eta, float fwhm, float& dpdx0, float& dpdfwhm, float& dpdeta, float& p) {
    float dgx, dgf, g, dlx, dlf, l;
    if (!Gaussian(x, x0, fwhm, dgx, dgf, g) || !Lorentzian(x, x0, fwhm, dlx, dlf, l)) {
        dpdx0 = dpdfwhm = dpdeta = p = 0.0f;
        return false;
    }
    p = (1.0f - eta) * g + eta * l;
    dpdx0 = (1.0f - eta) * dgx + eta * dlx;
    dpdfwhm = (1.0f - eta) * dgf + eta * dlf;
    dpdeta = l - g;
    return true;
}

float Dfunc_Int(float twopsi, float twoth0) {
    if (std::fabs(twopsi - twoth0) < 1.0e-5f) return half_pi;
    const float sa = std::sin(twopsi), sb = std::sin(twoth0);
    const float sb2 = sb * sb;
    return 0.5f * (std::asin(std::min(1.0f, (sa - sb2) / std::fabs((sa - 1.0f) * sb))) -
                   std::asin(std::max(-1.0f, -(sb2 + sa) / std::fabs((sa + 1.0f) * sb))));
}

float Extra_Int(float twopsi) {
    const float s = std::sin(twopsi);
    return 0.25f * (std::log(std::fabs(1.0f + s)) - std::log(std::fabs(s - 1.0f)));
}

bool Prof_Val(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float& dprdt,
              float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval, bool use_asym, bool use_hps) {
    dprds = dprdd = 0.0f;
    if (!Good_Width(gamma)) {
        dprdt = dprdg = dprde = profval = 0.0f;
        return false;
    }
    const float inv_f = 1.0f / gamma;
    if (!use_asym || std::fabs(twoth0 - 90.0f) < 0.4f) {
        const PV pv = Pseudo_Voigt(twoth - twoth0, eta, gamma, inv_f);
        profval = pv.p;
        dprdt = pv.dx0;
        dprdg = pv.df;
        dprde = pv.de;
        return true;
    }
    const bool converted = use_hps || asym2 < 1.0e-6f;
    const Peak_Cache& pc = Peak_For(twoth0, asym1, asym2, converted);
    if (pc.kind != Peak_Asymmetric) {
        const PV pv = Pseudo_Voigt(twoth - twoth0, eta, gamma, inv_f);
        const bool ok = pc.kind == Peak_Symmetric;
        profval = ok ? pv.p : 0.0f;
        dprdt = ok ? pv.dx0 : 0.0f;
        dprdg = ok ? pv.df : 0.0f;
        dprde = ok ? pv.de : 0.0f;
        return ok;
    }

    float sp = 0.0f, st = 0.0f, sg = 0.0f, se = 0.0f, qs = 0.0f, qd = 0.0f;
    for (int j = 0; j < pc.n; ++j) {
        const PV pv = Pseudo_Voigt(twoth - pc.phi[j], eta, gamma, inv_f);
        const float w = pc.wgt[j];
        sp += w * pv.p;
        st += w * pv.dx0;
        sg += w * pv.df;
        se += w * pv.de;
        qs += pc.cqs[j] * pv.p;
        qd += pc.cqd[j] * pv.p;
    }
    if (std::fabs(pc.sw) <= 1.0e-6f) {
        // No weight: no profile, and nothing to differentiate.
        profval = dprdt = dprdg = dprde = 0.0f;
        return true;
    }
    const float inv_sw = 1.0f / pc.sw;
    profval = sp / pc.sw;
    dprdt = st * inv_sw;
    dprdg = sg * inv_sw;
    dprde = se * inv_sw;
    if (pc.nw > 1.0e-6f) {
        const float ds = qs * inv_sw - pc.k_s * profval / pc.nw;
        const float dd = qd * inv_sw - pc.k_d * profval / pc.nw - profval / pc.dl;
        if (converted) {
            dprds = 0.5f * (ds + dd);
            dprdd = 0.5f * (dd - ds);
        } else {
            dprds = ds;
            dprdd = dd;
        }
    }
    return true;
}

bool Calc_Pseudo_Voigt(std::span<const float> x, std::span<float> y, float twoth0, float eta, float gamma,
                       float asym1, float asym2) {
    using LTCX_Error::Set_Error;
    if (y.size() < x.size())
        return Set_Error(ERR_Finger, ERR_Finger_Mess,
                         "Calc_Pseudo_Voigt: the array of profile values is shorter than the array of angles");
    if (!Good_Width(gamma)) {
        std::fill(y.begin(), y.begin() + long(x.size()), 0.0f);
        return Set_Error(ERR_Finger, ERR_Finger_Mess, "Calc_Pseudo_Voigt: the peak width must be positive");
    }
    const float inv_f = 1.0f / gamma;
    const bool symmetric = std::fabs(asym1) + std::fabs(asym2) < 1.0e-5f || std::fabs(twoth0 - 90.0f) < 0.4f;
    const Peak_Cache* pc = nullptr;
    if (!symmetric) {
        pc = &Peak_For(twoth0, asym1, asym2, asym2 < 1.0e-5f);
        if (pc->kind == Peak_Invalid) {
            std::fill(y.begin(), y.begin() + long(x.size()), 0.0f);
            return Set_Error(ERR_Finger, ERR_Finger_Mess,
                             "Calc_Pseudo_Voigt: the asymmetry parameters give no detector or sample height");
        }
        if (pc->kind == Peak_Symmetric) pc = nullptr;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!pc) {
            y[i] = Pseudo_Voigt(x[i] - twoth0, eta, gamma, inv_f).p;
            continue;
        }
        float sp = 0.0f;
        for (int j = 0; j < pc->n; ++j) sp += pc->wgt[j] * Pseudo_Voigt(x[i] - pc->phi[j], eta, gamma, inv_f).p;
        y[i] = std::fabs(pc->sw) <= 1.0e-6f ? 0.0f : sp / pc->sw;
    }
    return true;
}

}  // namespace LTCX_PowderProfiles_Finger
