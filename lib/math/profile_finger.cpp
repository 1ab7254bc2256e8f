#include "math/profile_finger.hpp"

#include "math/fast_exp_trig.hpp"
#include "math/lanes8.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

namespace LTCX_PowderProfiles_Finger {

namespace {

constexpr double deg_to_rad = 0.017453292519943295;
constexpr double rad_to_deg = 57.29577951308232;
constexpr float half_pi = 1.5707964f;
constexpr int max_nodes = 1000;

// ---------------------------------------------------------------------------
// Gauss-Legendre tables.

Finger_GL_Tables gl_tables;
std::once_flag gl_once;
std::atomic<bool> gl_ready{false};

// 1/j for the recurrence, in long double (a division per step costs
// several multiplications).
struct Inverse_Integers {
    std::array<long double, max_nodes + 1> v{};
    Inverse_Integers() {
        for (int j = 1; j <= max_nodes; ++j) v[std::size_t(j)] = 1.0L / j;
    }
};

// P_n and its derivative at K points at once, by the three-term recurrence,
// in long double: the K chains of the recurrence overlap.
template <int K>
void Legendre(int n, const long double* x, long double* p, long double* dp) {
    static const Inverse_Integers inv;
    long double p0[K], p1[K];
    for (int k = 0; k < K; ++k) {
        p0[k] = 1.0L;
        p1[k] = x[k];
    }
    for (int j = 2; j <= n; ++j) {
        const long double r = inv.v[std::size_t(j)];
        for (int k = 0; k < K; ++k) {
            const long double p2 = ((2 * j - 1) * x[k] * p1[k] - (j - 1) * p0[k]) * r;
            p0[k] = p1[k];
            p1[k] = p2;
        }
    }
    for (int k = 0; k < K; ++k) {
        p[k] = p1[k];
        dp[k] = n * (x[k] * p1[k] - p0[k]) / (x[k] * x[k] - 1.0L);
    }
}

// Positive half of the n-point rule (n even), ascending, by Newton's method
// on P_n in long double from the usual Chebyshev-like first guesses, a few
// roots at a time (each with its own steps and stop).
void Half_Rule(int n, float* x_out, float* w_out) {
    constexpr int K = 2;
    const int half = n / 2;
    const long double pi_l = 3.141592653589793238462643383279502884L;
    for (int i0 = 1; i0 <= half; i0 += K) {
        const int m = std::min(K, half - i0 + 1);
        long double x[K], p[K], dp[K], last[K];
        bool done[K];
        for (int k = 0; k < K; ++k) {
            x[k] = k < m ? std::cos(pi_l * (i0 + k - 0.25L) / (n + 0.5L)) : 0.5L;
            last[k] = std::numeric_limits<long double>::infinity();
            done[k] = k >= m;
        }
        // Newton converges quadratically; once a step no longer shrinks, x
        // only moves in its last bits and the root is as good as it gets.
        for (int iter = 0; iter < 100; ++iter) {
            bool all = true;
            for (int k = 0; k < K; ++k) all = all && done[k];
            if (all) break;
            Legendre<K>(n, x, p, dp);
            for (int k = 0; k < K; ++k) {
                if (done[k]) continue;
                const long double dx = p[k] / dp[k];
                x[k] -= dx;
                if (std::fabs(dx) <= 1.0e-19L || std::fabs(dx) >= last[k]) done[k] = true;
                else last[k] = std::fabs(dx);
            }
        }
        Legendre<K>(n, x, p, dp);  // the slope at the converged roots, for the weights
        for (int k = 0; k < m; ++k) {
            const long double w = 2.0L / ((1.0L - x[k] * x[k]) * dp[k] * dp[k]);
            // i counts from the largest root down.
            const int i = i0 + k;
            x_out[half - i] = float(x[k]);
            w_out[half - i] = float(w);
        }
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
    float phi[2 * max_nodes];  // quadrature angles 2phi, degrees
    float wgt[2 * max_nodes];  // their weights W
    float cqs[2 * max_nodes];  // coefficients of P in the sums Q_S and Q_D
    float cqd[2 * max_nodes];
};

thread_local Peak_Cache peak_cache;

template <class Real>
Real Dfunc_Int_T(Real a, Real b) {
    if (std::fabs(a - b) < Real(1.0e-5)) return Real(half_pi);
    const Real sa = std::sin(a), sb = std::sin(b);
    const Real sb2 = sb * sb;
    return Real(0.5) * (std::asin(std::min(Real(1), (sa - sb2) / std::fabs((sa - Real(1)) * sb))) -
                        std::asin(std::max(Real(-1), -(sb2 + sa) / std::fabs((sa + Real(1)) * sb))));
}

template <class Real>
Real Extra_Int_T(Real a) {
    const Real s = std::sin(a);
    return Real(0.25) * (std::log(std::fabs(Real(1) + s)) - std::log(std::fabs(s - Real(1))));
}

// Index of the quadrature order for a range of `range` degrees.
int Order_Index(double range) {
    const int k = int(1000.0 * range);  // millidegrees, truncated
    for (int i = 0; i < GL_Orders - 1; ++i)
        if (k <= GL_Points[i]) return i;
    return GL_Orders - 1;
}

// Everything of a peak that does not depend on the point. Computed in double
// (once per reflection), stored in single.
//
// The weight function has an inverse square root singularity at 2theta0 and
// a kink at the inflection angle. The integral is split at the inflection,
// and the segment ending at 2theta0 is taken in t with 2phi = 2theta0 - R t^2,
// which makes its integrand smooth; each segment gets the order its range
// calls for. Plain Gauss-Legendre over the whole range, with the weight cut
// to zero where cos^2 2phi - cos^2 2theta0 <= 1e-5 to keep it finite, loses
// the part of the weight nearest the peak: profiles a few per cent off the
// model (more for small asymmetries, where the cut spans a larger share of
// the range) and asymmetry derivatives that disagree with them.
template <class Set_Up>
void Set_Up_Peak(Set_Up& pc, float tth0_in, float asym1, float asym2, bool converted) {
    const Finger_GL_Tables& tab = GL_Tables();
    pc.valid = true;
    pc.converted = converted;
    pc.key_tth0 = tth0_in;
    pc.key_asym1 = asym1;
    pc.key_asym2 = asym2;
    pc.n = 0;
    pc.sw = 0.0f;

    const double tth0 = tth0_in;
    const double t0 = tth0 * deg_to_rad;
    const double c0 = std::cos(t0);
    double sl, dl;
    if (converted) {
        sl = 0.5 * (double(asym1) - double(asym2));
        dl = 0.5 * (double(asym1) + double(asym2));
    } else {
        sl = asym1;
        dl = asym2;
    }
    pc.sl = float(sl);
    pc.dl = float(dl);
    // Geometries the weight function cannot describe: no slit at all is the
    // symmetric limit (the asymmetry enters only at second order); a detector
    // slit of height zero or a negative height has no meaning and would
    // divide by zero below.
    if (dl <= 1.0e-6) {
        pc.kind = (std::fabs(sl) <= 1.0e-6) ? Peak_Symmetric : Peak_Invalid;
        return;
    }
    if (sl < -1.0e-6) {
        pc.kind = Peak_Invalid;
        return;
    }
    pc.kind = Peak_Asymmetric;

    const double a = sl + dl, b = sl - dl;
    const bool s_eq_d = std::fabs(b) <= 1.0e-6;

    // Inflection angle.
    const double t1 = std::sqrt(1.0 + b * b) * c0;
    double infl = tth0;
    if (std::fabs(t1) > 1.0)
        // tan 2theta0 < |S - D|/L: the inflection lies beyond the end of the
        // range (0 or 180 degrees), so the whole range takes the inner weight
        // 2 min(S, D)/(h cos 2phi); putting it at 2theta0 would give none.
        infl = t1 > 0.0 ? 0.0 : 180.0;
    else if (std::fabs(t1) > std::fabs(c0))
        infl = std::acos(t1) * rad_to_deg;
    const double c_infl = std::cos(infl * deg_to_rad);
    if (std::fabs(sl) <= 1.0e-6 || std::fabs(dl) <= 1.0e-6 || s_eq_d) infl = tth0;

    // Lowest angle the geometry allows.
    const double t2 = std::sqrt(1.0 + a * a) * c0;
    double phimin;
    if (std::fabs(t2) <= 1.0)
        phimin = std::acos(t2) * rad_to_deg;
    else
        phimin = t2 > 0.0 ? 0.0 : 180.0;

    const double phimin_r = phimin * deg_to_rad, infl_r = infl * deg_to_rad;
    const double hp = half_pi, pi_d = 3.141592653589793;
    const double i_min = std::fabs(phimin_r - t0) < 1.0e-5 ? hp : Dfunc_Int_T<double>(phimin_r, t0);
    const double rd = 0.5 / dl;
    const double dx = Extra_Int_T<double>(infl_r) - Extra_Int_T<double>(phimin_r);
    const double smin = std::min(sl, dl);
    double nw, k_s, k_d;
    if (s_eq_d) {
        nw = (hp - i_min) - dx / dl;
        k_s = rd * (hp - i_min);
        k_d = k_s - nw / dl;
    } else {
        const double i_infl = std::fabs(infl_r - t0) < 1.0e-5 ? hp : Dfunc_Int_T<double>(infl_r, t0);
        nw = a * rd * (i_infl - i_min) - dx / dl + (smin / dl) * (hp - i_infl);
        if (sl > dl) {
            k_s = rd * (i_infl - i_min);
            k_d = rd * (pi_d - i_min - i_infl) - nw / dl;
        } else {
            k_s = rd * (pi_d - i_min - i_infl);
            k_d = rd * (i_infl - i_min) - nw / dl;
        }
    }
    pc.nw = float(nw);
    pc.k_s = float(k_s);
    pc.k_d = float(k_d);

    const double range = tth0 - phimin;  // negative beyond 90 degrees
    if (range == 0.0) {
        // No spread: every node at 2theta0, where the weight is (A g - 1) q
        // with g = 0, as the weight function gives it in that limit.
        const int half = GL_Points[0] / 2;
        const double q = std::fabs(1.0 / (std::fabs(c0) < 1.0e-15 ? 1.0e-15 : c0));
        float sw = 0.0f;
        for (int i = 1; i <= half; ++i)
            for (int side = 0; side < 2; ++side) {
                const float w = float(-q * tab.GL_Weights[GL_Start[0] + i]);
                pc.phi[pc.n] = float(tth0);
                pc.wgt[pc.n] = w;
                pc.cqs[pc.n] = pc.cqd[pc.n] = 0.0f;
                sw += w;
                ++pc.n;
            }
        pc.sw = sw;
        return;
    }
    const double abs_range = std::fabs(range);
    const double ac0 = std::fabs(c0), ac_infl = std::fabs(c_infl);
    float sw = 0.0f;

    // One node: angle 2phi (its offset from 2theta0 given exactly), the
    // quadrature weight in units of half the range, and whether it lies
    // beyond the inflection (between it and 2theta0).
    auto add_node = [&](double off, double qw, bool beyond) {
        const double phi = tth0 + off;
        double cphi = std::cos(phi * deg_to_rad);
        if (std::fabs(cphi) < 1.0e-15) cphi = 1.0e-15;
        const double q = std::fabs(1.0 / cphi);
        // cos^2 2phi - cos^2 2theta0 without cancellation near 2theta0.
        const double cdiff = -2.0 * std::sin(0.5 * (phi + tth0) * deg_to_rad) * std::sin(0.5 * off * deg_to_rad);
        const double diff = cdiff * (cphi + c0);
        const double g = diff > 0.0 ? ac0 / std::sqrt(diff) : 0.0;
        const double w = (beyond ? 2.0 * smin * g * q : (a * g - 1.0) * q) * qw;
        const double v = qw * q * g;
        double cs, cd;
        if (std::fabs(cphi) > ac_infl) {
            cs = v;
            cd = v;
        } else if (dl > sl) {
            cs = 2.0 * v;
            cd = 0.0;
        } else {
            cs = 0.0;
            cd = 2.0 * v;
        }
        pc.phi[pc.n] = float(phi);
        pc.wgt[pc.n] = float(w);
        pc.cqs[pc.n] = float(cs);
        pc.cqd[pc.n] = float(cd);
        sw += float(w);
        ++pc.n;
    };

    // Smooth segment from 2theta0 + lo to 2theta0 + hi (offsets), plain rule.
    auto smooth_segment = [&](double lo, double hi, bool beyond) {
        const int m = Order_Index(std::fabs(hi - lo));
        const int half = GL_Points[m] / 2, offset = GL_Start[m];
        const double mid = 0.5 * (lo + hi), hw = 0.5 * (hi - lo), scale = std::fabs(hi - lo) / abs_range;
        for (int i = 1; i <= half; ++i) {
            const double xi = tab.GL_Abscissae[offset + i], wi = tab.GL_Weights[offset + i];
            add_node(mid + hw * xi, wi * scale, beyond);
            add_node(mid - hw * xi, wi * scale, beyond);
        }
    };
    // Segment from 2theta0 + off_end to 2theta0 with the singularity at
    // 2theta0: offset = off_end t^2, t in [0, 1].
    auto singular_segment = [&](double off_end, bool beyond) {
        const int m = Order_Index(std::fabs(off_end));
        const int half = GL_Points[m] / 2, offset = GL_Start[m];
        const double scale = 2.0 * std::fabs(off_end) / abs_range;
        for (int i = 1; i <= half; ++i) {
            const double xi = tab.GL_Abscissae[offset + i], wi = tab.GL_Weights[offset + i];
            for (double x : {xi, -xi}) {
                const double t = 0.5 * (1.0 + x);
                add_node(off_end * t * t, wi * scale * t, beyond);
            }
        }
    };
    const double off_min = phimin - tth0, off_infl = infl - tth0;
    if (infl == tth0 || off_infl == off_min) {
        singular_segment(off_min, infl != tth0);
    } else {
        smooth_segment(off_min, off_infl, false);
        singular_segment(off_infl, true);
    }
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

// The node sums of Finger_Peak::Value, built twice (AVX2 and the baseline,
// picked at load time); no fused multiply-adds, so both give the same bits.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define LTCX_FINGER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LTCX_FINGER_CLONES
#endif

// Eight nodes at a time (node counts are whole multiples of 8): lane-wise
// sums, folded in one fixed order at the end, so that the answer does not
// depend on the vector width either. The helpers are always inlined into
// the kernels, so no vector crosses a call, whatever the ABI note says.
using LTCX_Lanes::Fold8;
using LTCX_Lanes::Lanes8;
using LTCX_Lanes::Load8;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The Lorentzian's sums without the factors common to all nodes: of W/s,
// W d/s^2, W (4d^2 - f^2)/s^2 and the Q coefficients over s, s = f^2 + 4d^2.
struct Lorentz_Sums {
    float w, wd, wf, s, d;
};
LTCX_FINGER_CLONES
Lorentz_Sums Lorentz_Nodes(const float* ph, const float* wg, const float* cs, const float* cd, int n, float twoth,
                           float gamma) {
    const float f2 = gamma * gamma;
    const Lanes8 zero = {};
    Lanes8 s0 = zero, s1 = zero, s2 = zero, s3 = zero, s4 = zero;
    for (int j = 0; j < n; j += 8) {
        const Lanes8 d = twoth - Load8(ph + j);
        const Lanes8 d2 = 4.0f * d * d;
        const Lanes8 is = 1.0f / (f2 + d2);
        const Lanes8 wi = Load8(wg + j) * is;
        s0 += wi;
        s1 += wi * d * is;
        s2 += wi * (d2 - f2) * is;
        s3 += Load8(cs + j) * is;
        s4 += Load8(cd + j) * is;
    }
    return {Fold8(s0), Fold8(s1), Fold8(s2), Fold8(s3), Fold8(s4)};
}

// The weighted sums of the pseudo-Voigt and its derivatives over the nodes.
struct Node_Sums {
    float p, t, g, e, s, d;
};
LTCX_FINGER_CLONES
Node_Sums Pseudo_Voigt_Nodes(const float* ph, const float* wg, const float* cs, const float* cd, int n, float twoth,
                             float eta, float gamma) {
    // The factors common to all nodes taken out of the loop: g and l are the
    // unit Gaussian and Lorentzian, G and L their parts of the profile.
    const float inv_f = 1.0f / gamma, f2 = gamma * gamma, ce = 1.0f - eta;
    const float kt = 1.6651093f * inv_f, kg = 0.93943727f * inv_f, kl = 0.63661975f * gamma;
    const float kx = 5.545178f * inv_f * inv_f;
    const Lanes8 zero = {};
    Lanes8 sp = zero, st = zero, sg = zero, se = zero, qs = zero, qd = zero;
    for (int j0 = 0; j0 < n; j0 += 8) {
        // The exponential lane by lane (it vectorises so), the rest on whole
        // vectors.
        alignas(32) float el[8];
#pragma omp simd
        for (int l = 0; l < 8; ++l) {
            const float t = kt * (twoth - ph[j0 + l]);
            // Beyond 6 widths (the cut of the plain profile) the exponent is
            // past -88, where Exp_Fast gives 0: no test needed.
            el[l] = LTCX_Math_General::Exp_Fast(-(t * t));
        }
        const Lanes8 d = twoth - Load8(ph + j0);
        const Lanes8 t = kt * d;
        const Lanes8 e = t * t;
        const Lanes8 g = kg * Load8(el);
        const Lanes8 d2 = 4.0f * d * d;
        const Lanes8 is = 1.0f / (f2 + d2);
        const Lanes8 l = kl * is;
        const Lanes8 G = ce * g, L = eta * l;
        const Lanes8 p = G + L;
        const Lanes8 w = Load8(wg + j0);
        sp += w * p;
        // d/dx0: G and L times 5.545 d / f^2 and 8 d / (f^2 + 4 d^2); d/df
        // (times 1/f, taken out): (2e - 1) G and (4 d^2 - f^2) L / (f^2 + 4 d^2).
        st += w * (d * (kx * G + 8.0f * is * L));
        sg += w * ((2.0f * e - 1.0f) * G + (d2 - f2) * is * L);
        se += w * (l - g);
        qs += Load8(cs + j0) * p;
        qd += Load8(cd + j0) * p;
    }
    return {Fold8(sp), Fold8(st), inv_f * Fold8(sg), Fold8(se), Fold8(qs), Fold8(qd)};
}
#pragma GCC diagnostic pop

// The asymmetry derivatives in the reading of the arguments: with S/L, D/L
// as they are, or as (S+D)/L, (D-S)/L.
inline void Asymmetry_Reading(bool converted, float ds, float dd, float& dprds, float& dprdd) {
    if (converted) {
        dprds = 0.5f * (ds + dd);
        dprdd = 0.5f * (dd - ds);
    } else {
        dprds = ds;
        dprdd = dd;
    }
}

inline void Put(const PV& pv, float& profval, float& dprdt, float& dprdg, float& dprde) {
    profval = pv.p;
    dprdt = pv.dx0;
    dprdg = pv.df;
    dprde = pv.de;
}

inline bool Good_Width(float fwhm) { return std::isfinite(fwhm) && fwhm > 0.0f; }

// The reduced rules of a set-up: for K Chebyshev points x_i of the nodes'
// span (rounded to single precision, as the sums use them), each node's
// weights spread over them by the Lagrange basis l_i (barycentric form, in
// double), so that a sum over the K points of a function equals the sum
// over the nodes of its interpolating polynomial.
// The distances are those where the interpolation error of the Lorentzian
// and its derivatives, with poles at least that far off the span, stays
// below 1e-8 (8 points) and 1e-9 (16 points) of the sums.
void Fold_Far_Rules(Finger_Peak& f) {
    constexpr double pi = 3.141592653589793;
    const double lo = f.phi_lo, hi = f.phi_hi;
    const double c = 0.5 * (lo + hi), r = 0.5 * (hi - lo);
    f.centre = float(c);
    const int sizes[2] = {8, 16};
    const double reaches[2] = {5.0, 2.5};
    for (int t = 0; t < 2; ++t) {
        Finger_Peak::Far_Rule& rule = f.far[std::size_t(t)];
        const int K = sizes[t];
        rule.n = K;
        rule.reach = std::numeric_limits<float>::infinity();
        rule.phi.fill(float(c));
        rule.wgt.fill(0.0f);
        rule.cqs.fill(0.0f);
        rule.cqd.fill(0.0f);
        if (f.lanes <= K || !(r > 0.0)) continue;  // no saving, or no span
        double x[Finger_Peak::Far_Rule::Most], lam[Finger_Peak::Far_Rule::Most];
        double w[Finger_Peak::Far_Rule::Most] = {}, s[Finger_Peak::Far_Rule::Most] = {},
               d[Finger_Peak::Far_Rule::Most] = {};
        // The points as the sums will see them (in single precision), and
        // their barycentric weights.
        for (int i = 0; i < K; ++i) {
            rule.phi[std::size_t(i)] = float(c + r * std::cos((2 * i + 1) * pi / (2 * K)));
            x[i] = (double(rule.phi[std::size_t(i)]) - c) / r;
        }
        for (int i = 0; i < K; ++i) {
            double prod = 1.0;
            for (int k = 0; k < K; ++k)
                if (k != i) prod *= x[i] - x[k];
            lam[i] = 1.0 / prod;
        }
        for (int j = 0; j < f.n; ++j) {
            const double u = (double(f.phi[std::size_t(j)]) - c) / r;
            double l[Finger_Peak::Far_Rule::Most], den = 0.0;
            int hit = -1;
            for (int i = 0; i < K; ++i) {
                if (u == x[i]) {
                    hit = i;
                    break;
                }
                l[i] = lam[i] / (u - x[i]);
                den += l[i];
            }
            for (int i = 0; i < K; ++i) {
                const double li = hit >= 0 ? (i == hit ? 1.0 : 0.0) : l[i] / den;
                w[i] += f.wgt[std::size_t(j)] * li;
                s[i] += f.cqs[std::size_t(j)] * li;
                d[i] += f.cqd[std::size_t(j)] * li;
            }
        }
        for (int i = 0; i < K; ++i) {
            rule.wgt[std::size_t(i)] = float(w[i]);
            rule.cqs[std::size_t(i)] = float(s[i]);
            rule.cqd[std::size_t(i)] = float(d[i]);
        }
        rule.reach = float(reaches[t] * r);
    }
}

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

float Dfunc_Int(float twopsi, float twoth0) { return Dfunc_Int_T<float>(twopsi, twoth0); }

float Extra_Int(float twopsi) { return Extra_Int_T<float>(twopsi); }

bool Prof_Val(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float& dprdt,
              float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval, bool use_asym, bool use_hps) {
    dprds = dprdd = 0.0f;
    // A non-finite angle would also pass the cache test and reuse the last
    // peak's set-up.
    if (!Good_Width(gamma) || !std::isfinite(eta) || !std::isfinite(twoth) || !std::isfinite(twoth0) ||
        (use_asym && !(std::isfinite(asym1) && std::isfinite(asym2)))) {
        dprdt = dprdg = dprde = profval = 0.0f;
        return false;
    }
    const float inv_f = 1.0f / gamma;
    if (!use_asym || std::fabs(twoth0 - 90.0f) < 0.4f) {
        Put(Pseudo_Voigt(twoth - twoth0, eta, gamma, inv_f), profval, dprdt, dprdg, dprde);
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
        Asymmetry_Reading(converted, ds, dd, dprds, dprdd);
    }
    return true;
}

bool Finger_Peak::Set_Up(float twoth0, float asym1, float asym2, bool use_asym, bool use_hps) {
    tth0 = twoth0;
    if (!std::isfinite(twoth0) || (use_asym && !(std::isfinite(asym1) && std::isfinite(asym2)))) {
        use = Peak_Invalid;
        return false;
    }
    if (!use_asym || std::fabs(twoth0 - 90.0f) < 0.4f) {
        use = Peak_Symmetric;
        return true;
    }
    const bool conv = use_hps || asym2 < 1.0e-6f;
    if (!valid || converted != conv || std::fabs(twoth0 - key_tth0) > 1.0e-6f ||
        std::fabs(asym1 - key_asym1) > 1.0e-6f || std::fabs(asym2 - key_asym2) > 1.0e-6f) {
        constexpr std::size_t most = 2 * max_nodes;
        if (phi.size() != most) {
            phi.assign(most, 0.0f);
            wgt.assign(most, 0.0f);
            cqs.assign(most, 0.0f);
            cqd.assign(most, 0.0f);
        }
        Set_Up_Peak(*this, twoth0, asym1, asym2, conv);
        phi_lo = phi_hi = twoth0;
        for (int j = 0; j < n; ++j) {
            phi_lo = std::min(phi_lo, phi[std::size_t(j)]);
            phi_hi = std::max(phi_hi, phi[std::size_t(j)]);
        }
        inv_sw = std::fabs(sw) <= 1.0e-6f ? 0.0f : 1.0f / sw;
        ks_nw = nw > 1.0e-6f ? k_s / nw : 0.0f;
        kd_nw = nw > 1.0e-6f ? k_d / nw + 1.0f / dl : 0.0f;
        // Nodes of weight 0 up to a whole number of vectors: the sums run
        // without a scalar tail, and these add exact zeros.
        lanes = (n + 7) / 8 * 8;
        for (int j = n; j < lanes; ++j) {
            phi[std::size_t(j)] = twoth0;
            wgt[std::size_t(j)] = cqs[std::size_t(j)] = cqd[std::size_t(j)] = 0.0f;
        }
        Fold_Far_Rules(*this);
    }
    use = kind;
    return use != Peak_Invalid;
}

bool Finger_Peak::Value(float eta, float gamma, float twoth, float& dprdt, float& dprdg, float& dprde,
                        float& dprds, float& dprdd, float& profval) const {
    dprds = dprdd = 0.0f;
    if (use == Peak_Invalid || !Good_Width(gamma) || !std::isfinite(eta) || !std::isfinite(twoth)) {
        dprdt = dprdg = dprde = profval = 0.0f;
        return false;
    }
    if (use == Peak_Symmetric) {
        Put(Pseudo_Voigt(twoth - tth0, eta, gamma, 1.0f / gamma), profval, dprdt, dprdg, dprde);
        return true;
    }
    if (std::fabs(sw) <= 1.0e-6f) {
        profval = dprdt = dprdg = dprde = 0.0f;
        return true;
    }
    const float* ph = phi.data();
    const float* wg = wgt.data();
    const float* cs = cqs.data();
    const float* cd = cqd.data();
    float sp, st, sg, se, qs, qd;
    // Subtraction is monotonic, so when the nearest node is beyond the
    // Gaussian's cut of 6 widths, every node is. (The exponential is exactly
    // 0 from 5.6 widths on, so rounding at the cut changes nothing.)
    const float cut = 6.0f * gamma;
    const bool no_gauss = (twoth < phi_lo && phi_lo - twoth > cut) || (twoth > phi_hi && twoth - phi_hi > cut);
    if (no_gauss) {
        // The Lorentzian alone (most points of a wide window), far off by
        // a reduced rule.
        const float off = std::fabs(twoth - centre);
        int count = lanes;
        for (const Far_Rule& rule : far)
            if (off >= rule.reach) {
                ph = rule.phi.data(), wg = rule.wgt.data(), cs = rule.cqs.data(), cd = rule.cqd.data();
                count = rule.n;
                break;
            }
        const Lorentz_Sums l = Lorentz_Nodes(ph, wg, cs, cd, count, twoth, gamma);
        const float cl = 0.63661975f * gamma;
        se = cl * l.w;
        sp = eta * se;
        st = eta * 5.092958f * gamma * l.wd;
        sg = eta * 0.63661975f * l.wf;
        qs = eta * cl * l.s;
        qd = eta * cl * l.d;
    } else {
        const Node_Sums a = Pseudo_Voigt_Nodes(ph, wg, cs, cd, lanes, twoth, eta, gamma);
        sp = a.p, st = a.t, sg = a.g, se = a.e, qs = a.s, qd = a.d;
    }
    profval = sp * inv_sw;
    dprdt = st * inv_sw;
    dprdg = sg * inv_sw;
    dprde = se * inv_sw;
    if (nw > 1.0e-6f) {
        const float ds = (qs - ks_nw * sp) * inv_sw;
        const float dd = (qd - kd_nw * sp) * inv_sw;
        Asymmetry_Reading(converted, ds, dd, dprds, dprdd);
    }
    return true;
}

bool Calc_Pseudo_Voigt(std::span<const float> x, std::span<float> y, float twoth0, float eta, float gamma,
                       float asym1, float asym2) {
    using LTCX_Error::Set_Error;
    if (y.size() < x.size())
        return Set_Error(ERR_Finger, ERR_Finger_Mess,
                         "Calc_Pseudo_Voigt: the array of profile values is shorter than the array of angles");
    if (!Good_Width(gamma) || !std::isfinite(eta) || !std::isfinite(twoth0) || !std::isfinite(asym1) ||
        !std::isfinite(asym2)) {
        std::fill(y.begin(), y.begin() + long(x.size()), 0.0f);
        return Set_Error(ERR_Finger, ERR_Finger_Mess,
                         "Calc_Pseudo_Voigt: the peak width must be positive and the parameters finite");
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
