#include "math/tof_profiles.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace tof_profiles {

namespace {

constexpr double c_fwhm = 0.18033688011112042;     // 1/(8 ln 2): sigma^2 = c H^2
constexpr double two_c = 0.36067376022224085;
constexpr double two_over_pi = 0.6366197723675814;
constexpr double one_over_pi = 0.3183098861837907;
constexpr double sqrt_pi = 1.7724538509055159;
constexpr double erfc_slope = 1.128379167096;      // 2/sqrt(pi)
constexpr double euler_gamma = 0.5772156649015328;
constexpr double pi = 3.141592653589793;

// Exponent of the fit erfc(z) = t exp(-z^2 + Erfc_Exponent(t)), z >= 0.
template <class Real>
inline Real Erfc_Exponent(Real t) {
    return Real(-1.26551223) +
           t * (Real(1.00002368) +
                t * (Real(0.37409196) +
                     t * (Real(0.09678418) +
                          t * (Real(-0.18628806) +
                               t * (Real(0.27886807) +
                                    t * (Real(-1.13520398) +
                                         t * (Real(1.48851587) + t * (Real(-0.82215223) + t * Real(0.17087277)))))))));
}

template <class Real>
inline Real Erfc_Fit(Real x) {
    const Real z = std::fabs(x);
    const Real t = Real(1) / (Real(1) + Real(0.5) * z);
    const Real r = t * std::exp(-z * z + Erfc_Exponent(t));
    return x >= Real(0) ? r : Real(2) - r;
}

// exp(x), taking the far tails (where it is 0 anyway) without the library's
// slow underflow path.
inline double Exp_Tail(double x) { return x < -746.0 ? 0.0 : std::exp(x); }

// exp(u) erfc(y) for the convolution terms, where u - y^2 = -dt^2/(2 sigma^2)
// for every term; gauss = exp(-dt^2/(2 sigma^2)) is passed in. Below y = 26
// the product is formed directly (u <= y^2 < 676 and erfc(y) stays a normal
// number, so neither factor leaves the range; for y < 0, u < 0). From 26 on,
// where erfc(y) alone would underflow, the asymptotic series times the exact
// exp(u - y^2) (relative error below 3e-11). Taking exp(u) and erfc(y) apart
// loses the Gaussian tail once exp(-y^2) underflows, near y = 26.6.
//
// The shapes use the full-precision erfc rather than the 1.2e-7 fit: the
// moderator weights diverge like 1/(beta - alpha) near the three decays, and
// the shape there is a difference quotient of these terms, so the error of
// the fit, not of the arithmetic, would set the accuracy of the derivatives.
inline double Exp_Erfc(double u, double y, double gauss) {
    if (y < 26.0) return u < -746.0 ? 0.0 : std::exp(u) * std::erfc(y);  // exp(u) is 0 below -746
    const double t = 2.0 * y * y;
    return gauss / (sqrt_pi * y) * (1.0 - 1.0 / t + 3.0 / (t * t) - 15.0 / (t * t * t));
}

#include "math/tof_erfcx_table.inc"

// erfcx(y) = exp(y^2) erfc(y) for y >= 0: the generated polynomials below
// 16 (4e-16 relative), the asymptotic series from there (ten terms: below
// 2e-17).
inline double Erfcx(double y) {
    if (y < 16.0) {
        const int j = int(4.0 * y);
        const double* c = erfcx_table[j];
        const double s = 8.0 * y - double(2 * j + 1), s2 = s * s, s4 = s2 * s2;
        const double p0 = c[0] + s * c[1] + s2 * (c[2] + s * c[3]);
        const double p1 = c[4] + s * c[5] + s2 * (c[6] + s * c[7]);
        const double p2 = c[8] + s * c[9] + s2 * (c[10] + s * c[11]);
        return p0 + s4 * (p1 + s4 * p2);
    }
    const double w = 1.0 / (2.0 * y * y);
    double sum = 1.0, term = 1.0;
    for (int n = 1; n < 10; ++n) {
        term *= -double(2 * n - 1) * w;
        sum += term;
    }
    return sum / (sqrt_pi * y);
}

// exp(u) erfc(y) (u - y^2 = the Gaussian exponent, gauss its exp) through
// erfcx: gauss erfcx(y) for y >= 0 (0 once gauss has underflowed, the
// product being at most gauss), and 2 exp(u) - gauss erfcx(-y) below, where
// u < 0 and nothing cancels; below y = -6.2 the second term is under
// exp(-y^2)/(2 sqrt(pi) |y|) < 1.1e-18 of the first and leaves it unchanged.
// Below y = 0 with e = exp(u) given.
inline double Exp_Erfc_Below(double e, double y, double gauss) {
    return gauss == 0.0 || y < -6.2 ? 2.0 * e : 2.0 * e - gauss * Erfcx(-y);
}
// The same with exp(u) taken from a track's stepped exponential, which is
// only asked below y = 0.
inline double Exp_Erfc_X(Exp_Step& e, double dt, double y, double gauss) {
    if (y >= 0.0) return gauss == 0.0 ? 0.0 : gauss * Erfcx(y);
    return Exp_Erfc_Below(e.At(dt), y, gauss);
}

// Complex helpers on plain doubles: std::complex division goes through a
// slow library routine that guards against infinities we never meet here.
struct Cplx {
    double re, im;
};
inline Cplx Mul(Cplx a, Cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cplx Inv(Cplx a) {
    const double s = 1.0 / (a.re * a.re + a.im * a.im);
    return {a.re * s, -a.im * s};
}

template <class... T>
inline bool Finite_All(T... v) {
    return (std::isfinite(v) && ...);
}

// Rounds a double result to single, saturating instead of overflowing (a
// derivative with respect to sigma^2 grows like 1/H as the width vanishes).
inline float To_Single(double x) { return float(std::clamp(x, -double(FLT_MAX), double(FLT_MAX))); }

template <class Real>
inline void Store(const Tof_Derivatives_dp& d, Tof_Derivatives_T<Real>& out, bool kappa, bool eta) {
    if constexpr (std::is_same_v<Real, float>) {
        out.D_Alpha = To_Single(d.D_Alpha);
        out.D_Beta = To_Single(d.D_Beta);
        out.D_Dt = To_Single(d.D_Dt);
        out.D_Sigma2 = To_Single(d.D_Sigma2);
        out.D_Fwhm = To_Single(d.D_Fwhm);
        if (eta) out.D_Eta = To_Single(d.D_Eta);
        if (kappa) out.D_Kappa = To_Single(d.D_Kappa);
    } else {
        out.D_Alpha = d.D_Alpha;
        out.D_Beta = d.D_Beta;
        out.D_Dt = d.D_Dt;
        out.D_Sigma2 = d.D_Sigma2;
        out.D_Fwhm = d.D_Fwhm;
        if (eta) out.D_Eta = d.D_Eta;
        if (kappa) out.D_Kappa = d.D_Kappa;
    }
}

// ---------------------------------------------------------------------------
// Back-to-back exponentials, Gaussian variance s2 (> 0) given.

struct Jorgensen_Terms {
    double n, r, s2, ta, tb, g, gauss;
    double u, y, v, z;
};

inline Jorgensen_Terms Jorgensen_Gauss_Part(double dt, double alpha, double beta, double s2) {
    Jorgensen_Terms t;
    t.s2 = s2;
    t.r = std::sqrt(2.0 * s2);
    t.n = 0.5 * alpha * beta / (alpha + beta);
    t.u = 0.5 * alpha * (alpha * s2 + 2.0 * dt);
    t.y = (alpha * s2 + dt) / t.r;
    t.v = 0.5 * beta * (beta * s2 - 2.0 * dt);
    t.z = (beta * s2 - dt) / t.r;
    t.gauss = Exp_Tail(-dt * dt / (2.0 * s2));
    t.ta = Exp_Erfc(t.u, t.y, t.gauss);
    t.tb = Exp_Erfc(t.v, t.z, t.gauss);
    t.g = t.n * (t.ta + t.tb);
    return t;
}

// The derivatives in dt, alpha, beta and H of one part of the shape.
struct Part_Derivatives {
    double dt, a, b, h;
};

// Those of (1 - eta) G + eta L from its parts' (G alone without the
// Lorentzian part), and the eta one; D_Sigma2 is the caller's.
inline void Mix_Parts(const Part_Derivatives& g, const Part_Derivatives* l, double eta, double lv, double gv,
                      Tof_Derivatives_dp& out) {
    if (l) {
        out.D_Dt = (1.0 - eta) * g.dt + eta * l->dt;
        out.D_Alpha = (1.0 - eta) * g.a + eta * l->a;
        out.D_Beta = (1.0 - eta) * g.b + eta * l->b;
        out.D_Fwhm = (1.0 - eta) * g.h + eta * l->h;
        out.D_Eta = lv - gv;
    } else {
        out.D_Dt = g.dt;
        out.D_Alpha = g.a;
        out.D_Beta = g.b;
        out.D_Fwhm = g.h;
        out.D_Eta = 0.0;
    }
}

bool Jorgensen_Core(double dt, double alpha, double beta, double fwhm, double eta, bool lorentzian,
                    double& value, Tof_Derivatives_dp* d) {
    const double s2 = c_fwhm * fwhm * fwhm;
    const Jorgensen_Terms t = Jorgensen_Gauss_Part(dt, alpha, beta, s2);
    const double n = t.n, r = t.r, g = t.g;

    std::complex<double> ep, eq;
    double l = 0.0, lp = 0.0, lq = 0.0;
    if (lorentzian) {
        ep = Expi_E1({alpha * dt, 0.5 * alpha * fwhm});
        eq = Expi_E1({-beta * dt, 0.5 * beta * fwhm});
        lp = -two_over_pi * ep.imag();
        lq = -two_over_pi * eq.imag();
        l = n * (lp + lq);
        value = (1.0 - eta) * g + eta * l;
    } else {
        value = g;
    }
    if (!d) return true;

    double g_dt = 0, g_a = 0, g_b = 0, g_h = 0;
    if (g > 1.0e-30) {
        const double da = -erfc_slope * t.gauss;  // exp(u) erfc'(y) = -2/sqrt(pi) exp(u - y^2)
        const double db = da;
        const double rho = 2.0 / (r * r * r);
        g_dt = n * (alpha * t.ta - beta * t.tb + (da - db) / r);
        g_a = n * (2.0 * g / (alpha * alpha) + r * (t.y * t.ta + 0.5 * da));
        g_b = n * (2.0 * g / (beta * beta) + r * (t.z * t.tb + 0.5 * db));
        g_h = c_fwhm * n * fwhm *
              (alpha * alpha * t.ta + beta * beta * t.tb + rho * (alpha * s2 - dt) * da +
               rho * (beta * s2 + dt) * db);
    }
    Tof_Derivatives_dp out;
    Part_Derivatives ld{};
    if (lorentzian) {
        const double rp = -two_over_pi * ep.real(), rq = -two_over_pi * eq.real();
        ld.dt = n * (alpha * lp - beta * lq);
        ld.a = n * (2.0 * l / (alpha * alpha) + dt * lp + 0.5 * fwhm * rp);
        ld.b = n * (2.0 * l / (beta * beta) - dt * lq + 0.5 * fwhm * rq);
        ld.h = 0.5 * n * (alpha * rp + beta * rq);
    }
    Mix_Parts({g_dt, g_a, g_b, g_h}, lorentzian ? &ld : nullptr, eta, l, g, out);
    out.D_Sigma2 = out.D_Fwhm / (two_c * fwhm);
    *d = out;
    return true;
}

bool Jorgensen_Gauss_Core(double dt, double alpha, double beta, double s2, double& value,
                          Tof_Derivatives_dp* d) {
    const Jorgensen_Terms t = Jorgensen_Gauss_Part(dt, alpha, beta, s2);
    value = t.g;
    if (!d) return true;
    Tof_Derivatives_dp out;
    if (t.g > 1.0e-30) {
        const double n = t.n, r = t.r, g = t.g;
        const double da = -erfc_slope * t.gauss, db = da;
        const double rho = 2.0 / (r * r * r);
        out.D_Dt = n * (alpha * t.ta - beta * t.tb + (da - db) / r);
        out.D_Alpha = n * (2.0 * g / (alpha * alpha) + r * (t.y * t.ta + 0.5 * da));
        out.D_Beta = n * (2.0 * g / (beta * beta) + r * (t.z * t.tb + 0.5 * db));
        out.D_Sigma2 = 0.5 * n *
                       (alpha * alpha * t.ta + beta * beta * t.tb + rho * (alpha * s2 - dt) * da +
                        rho * (beta * s2 + dt) * db);
        out.D_Fwhm = 2.0 * out.D_Sigma2 * std::sqrt(c_fwhm * s2);
    }
    *d = out;
    return true;
}

// ---------------------------------------------------------------------------
// Moderator shape.

constexpr double k_spread = 0.05;

// The moderator weights by partial fractions:
//   N1 = 1 - R a1/e1, N2 = 1 - R a2/e2, N3 = -2 + 2 R alpha/e0,
//   N4 = R (a1/e1 - 2 alpha/e0 + a2/e2)        (e_j = a_j - beta),
// so that for any term function Q(a) of the decay constant
//   sum_j N_j Q(a_j) = Q(a1) + Q(a2) - 2 Q(alpha) - R sum_j c_j Q[a_j, beta]
// with c = (a1, a2, -2 alpha) and Q[x, beta] = (Q(x) - Q(beta))/(x - beta).
// The weights diverge where beta meets a decay, the divided differences do
// not: near a decay they come from the Taylor series of Q about beta (the
// derivatives of the terms in a follow simple recurrences), so the shape and
// all its derivatives stay exact through those points.

constexpr int taylor_terms = 14;

// The term functions of one decay constant a and their derivatives in a.
struct Decay_Terms {
    double t, t_dt, t_h, t_a;  // Gaussian term, d/d(dt), d/dH, d/da
    double l, l_dt, l_h, l_a;  // Lorentzian term likewise
};

struct Shape_Point {
    double dt, fwhm, s2, r, gauss, tp, c_h, w2;  // tp = exp(u) erfc'(y), the same for every a
    bool lorentzian;
};

inline Decay_Terms Terms_At(const Shape_Point& sp, double a, std::complex<double>* e_out) {
    Decay_Terms q{};
    const double u = 0.5 * a * (a * sp.s2 - 2.0 * sp.dt);
    const double y = (a * sp.s2 - sp.dt) / sp.r;
    q.t = Exp_Erfc(u, y, sp.gauss);
    q.t_dt = -a * q.t - sp.tp / sp.r;
    q.t_h = sp.c_h * a * a * q.t + 2.0 * sp.c_h / (sp.r * sp.r * sp.r) * (a * sp.s2 + sp.dt) * sp.tp;
    q.t_a = sp.r * (y * q.t + 0.5 * sp.tp);
    if (sp.lorentzian) {
        const std::complex<double> e = Expi_E1({-a * sp.dt, 0.5 * a * sp.fwhm});
        if (e_out) *e_out = e;
        q.l = -two_over_pi * e.imag();
        q.l_dt = -a * q.l + two_over_pi * 0.5 * sp.fwhm / sp.w2;
        q.l_h = -one_over_pi * (a * e.real() + sp.dt / sp.w2);
        q.l_a = -sp.dt * q.l - sp.fwhm * one_over_pi * e.real();
    }
    return q;
}

// Derivatives in a, orders 0 .. taylor_terms, of the six term functions at a.
struct Taylor_Set {
    double t[taylor_terms + 1], t_dt[taylor_terms + 1], t_h[taylor_terms + 1];
    double l[taylor_terms + 1], l_dt[taylor_terms + 1], l_h[taylor_terms + 1];
};

void Taylor_At(const Shape_Point& sp, double a, const Decay_Terms& q, std::complex<double> e, Taylor_Set& ts) {
    const int nmax = taylor_terms;
    const double y = (a * sp.s2 - sp.dt) / sp.r, ry = sp.r * y, r2h = 0.5 * sp.r * sp.r;
    ts.t[0] = q.t;
    ts.t[1] = q.t_a;
    for (int n = 1; n < nmax; ++n) ts.t[n + 1] = ry * ts.t[n] + n * r2h * ts.t[n - 1];
    for (int n = 0; n <= nmax; ++n) {
        ts.t_dt[n] = n == 0 ? q.t_dt : -a * ts.t[n] - n * ts.t[n - 1];
        double th = a * a * ts.t[n];
        if (n >= 1) th += 2.0 * n * a * ts.t[n - 1];
        if (n >= 2) th += double(n) * (n - 1) * ts.t[n - 2];
        ts.t_h[n] = sp.c_h * th;
    }
    ts.t_h[0] = q.t_h;
    ts.t_h[1] += 2.0 * sp.c_h / (sp.r * sp.r * sp.r) * sp.s2 * sp.tp;
    if (!sp.lorentzian) return;
    // F_n = w^n f^(n)(a w) with f(z) = exp(z) E1(z), w = -dt + iH/2:
    // F_n = w F_(n-1) + (-1)^n (n-1)!/a^n.
    const std::complex<double> w(-sp.dt, 0.5 * sp.fwhm);
    std::complex<double> f = e;
    double re[taylor_terms + 1];
    double fact = 1.0, inv_an = 1.0;
    re[0] = f.real();
    ts.l[0] = q.l;
    for (int n = 1; n <= nmax; ++n) {
        inv_an /= a;
        if (n > 1) fact *= double(n - 1);
        f = w * f + ((n % 2 == 0) ? fact : -fact) * inv_an;
        re[n] = f.real();
        ts.l[n] = -two_over_pi * f.imag();
    }
    for (int n = 0; n <= nmax; ++n) {
        ts.l_dt[n] = n == 0 ? q.l_dt : -a * ts.l[n] - n * ts.l[n - 1];
        ts.l_h[n] = n == 0 ? q.l_h : -one_over_pi * (a * re[n] + n * re[n - 1]);
    }
}

// Divided differences of one term function between x and beta: Q[x, b],
// Q[x, b, b] and Q[x, x, b], directly or by the Taylor series d about b.
struct Divided {
    double d1, d_bb, d_xb;
};
inline Divided Divide(double qx, double qx_a, double qb, double qb_a, double h, bool near, const double* d) {
    Divided r;
    if (near) {
        double s1 = 0, sbb = 0, sxb = 0, hp = 1.0, inv_fact = 1.0;  // h^(n-2), 1/n!
        s1 = d[1];
        for (int n = 2; n <= taylor_terms; ++n) {
            inv_fact /= double(n);
            s1 += d[n] * hp * h * inv_fact;
            sbb += d[n] * hp * inv_fact;
            sxb += (n - 1) * d[n] * hp * inv_fact;
            hp *= h;
        }
        r.d1 = s1;
        r.d_bb = sbb;
        r.d_xb = sxb;
    } else {
        r.d1 = (qx - qb) / h;
        r.d_bb = (r.d1 - qb_a) / h;
        r.d_xb = (qx_a - r.d1) / h;
    }
    return r;
}

bool Vondreele_Eval(double dt, double d, double alpha, double beta, double fwhm, double eta, double kappa, double w,
                    bool lorentzian, double& value, Tof_Derivatives_dp* deriv) {
    constexpr double k = k_spread, k2 = k * k;
    const double lambda = d * w;
    Shape_Point sp;
    sp.dt = dt;
    sp.fwhm = fwhm;
    sp.s2 = c_fwhm * fwhm * fwhm;
    sp.r = std::sqrt(2.0 * sp.s2);
    sp.gauss = Exp_Tail(-dt * dt / (2.0 * sp.s2));
    sp.tp = -erfc_slope * sp.gauss;
    sp.c_h = c_fwhm * fwhm;
    sp.w2 = dt * dt + 0.25 * fwhm * fwhm;
    sp.lorentzian = lorentzian;

    // The switch function; kappa lambda^2 = 0 is its limit R = 0.
    const double kl2 = kappa * lambda * lambda;
    double rs = 0.0, dr_dk = 0.0;
    if (kl2 > 0.0) {
        const double x = 81.799 / kl2;
        rs = std::exp(-x);
        if (rs > 0.0) dr_dk = x * rs / kappa;
    }
    const double nfac = 0.25 * alpha * (1.0 - k2) / k2;
    const double a[3] = {alpha * (1.0 - k), alpha * (1.0 + k), alpha};
    const double base[3] = {1.0, 1.0, -2.0};
    const double coef[3] = {a[0], a[1], -2.0 * alpha};
    const double s_alpha[3] = {1.0 - k, 1.0 + k, 1.0};  // da_j/dalpha, also dc_j/dalpha up to the -2

    std::complex<double> eb;
    const Decay_Terms qb = Terms_At(sp, beta, &eb);
    Decay_Terms qa[3];
    bool near[3], any_near = false;
    const double yb = (beta * sp.s2 - dt) / sp.r;
    for (int j = 0; j < 3; ++j) {
        qa[j] = Terms_At(sp, a[j], nullptr);
        const double h = a[j] - beta;
        near[j] = std::fabs(h) < 0.02 * beta && std::fabs(h) * sp.r * (std::fabs(yb) + 4.0) < 0.05;
        any_near = any_near || near[j];
    }
    Taylor_Set ts;
    if (any_near) Taylor_At(sp, beta, qb, eb, ts);

    // Combination: sum_j base_j Q(a_j) - R sum_j c_j Q[a_j, beta].
    double g = 0, l = 0, g_dt = 0, g_h = 0, l_dt = 0, l_h = 0;
    double g_r = 0, l_r = 0;        // sum_j c_j Q[a_j, beta]
    double g_b = 0, l_b = 0;        // sum_j c_j Q[a_j, beta, beta]
    double g_a = 0, l_a = 0;        // d/dalpha of the whole combination
    for (int j = 0; j < 3; ++j) {
        const double h = a[j] - beta;
        const Divided dt1 = Divide(qa[j].t, qa[j].t_a, qb.t, qb.t_a, h, near[j], any_near ? ts.t : nullptr);
        const Divided dtd = Divide(qa[j].t_dt, 0.0, qb.t_dt, 0.0, h, near[j], any_near ? ts.t_dt : nullptr);
        const Divided dth = Divide(qa[j].t_h, 0.0, qb.t_h, 0.0, h, near[j], any_near ? ts.t_h : nullptr);
        const double dc = j == 2 ? -2.0 : s_alpha[j];
        g += base[j] * qa[j].t - rs * coef[j] * dt1.d1;
        g_dt += base[j] * qa[j].t_dt - rs * coef[j] * dtd.d1;
        g_h += base[j] * qa[j].t_h - rs * coef[j] * dth.d1;
        g_r += coef[j] * dt1.d1;
        g_b += coef[j] * dt1.d_bb;
        g_a += base[j] * s_alpha[j] * qa[j].t_a - rs * (dc * dt1.d1 + coef[j] * s_alpha[j] * dt1.d_xb);
        if (lorentzian) {
            const Divided dl1 = Divide(qa[j].l, qa[j].l_a, qb.l, qb.l_a, h, near[j], any_near ? ts.l : nullptr);
            const Divided dld = Divide(qa[j].l_dt, 0.0, qb.l_dt, 0.0, h, near[j], any_near ? ts.l_dt : nullptr);
            const Divided dlh = Divide(qa[j].l_h, 0.0, qb.l_h, 0.0, h, near[j], any_near ? ts.l_h : nullptr);
            l += base[j] * qa[j].l - rs * coef[j] * dl1.d1;
            l_dt += base[j] * qa[j].l_dt - rs * coef[j] * dld.d1;
            l_h += base[j] * qa[j].l_h - rs * coef[j] * dlh.d1;
            l_r += coef[j] * dl1.d1;
            l_b += coef[j] * dl1.d_bb;
            l_a += base[j] * s_alpha[j] * qa[j].l_a - rs * (dc * dl1.d1 + coef[j] * s_alpha[j] * dl1.d_xb);
        }
    }
    value = lorentzian ? nfac * ((1.0 - eta) * g + eta * l) : nfac * g;
    if (!deriv) return true;

    // Below 1e-35 the Gaussian part is flat.
    if (!(g > 1.0e-35)) g_dt = g_h = g_r = g_b = g_a = 0.0;
    const double gk = -dr_dk * g_r, gb = -rs * g_b;
    Tof_Derivatives_dp& out = *deriv;
    if (lorentzian) {
        const double lk = -dr_dk * l_r, lb = -rs * l_b;
        out.D_Dt = nfac * ((1.0 - eta) * g_dt + eta * l_dt);
        out.D_Alpha = value / alpha + nfac * ((1.0 - eta) * g_a + eta * l_a);
        out.D_Beta = nfac * ((1.0 - eta) * gb + eta * lb);
        out.D_Fwhm = nfac * ((1.0 - eta) * g_h + eta * l_h);
        out.D_Kappa = nfac * ((1.0 - eta) * gk + eta * lk);
        out.D_Eta = nfac * (l - g);
    } else {
        out.D_Dt = nfac * g_dt;
        out.D_Alpha = value / alpha + nfac * g_a;
        out.D_Beta = nfac * gb;
        out.D_Fwhm = nfac * g_h;
        out.D_Kappa = nfac * gk;
        out.D_Eta = 0.0;
    }
    out.D_Sigma2 = out.D_Fwhm / (two_c * fwhm);
    return true;
}

template <class Real>
void Clear(Real& value, Tof_Derivatives_T<Real>* deriv, bool kappa, bool eta) {
    value = 0;
    if (!deriv) return;
    deriv->D_Alpha = deriv->D_Beta = deriv->D_Dt = deriv->D_Sigma2 = deriv->D_Fwhm = 0;
    if (eta) deriv->D_Eta = 0;
    if (kappa) deriv->D_Kappa = 0;
}

template <class Real>
bool Jorgensen_T(double dt, double alpha, double beta, double fwhm, double eta, bool lorentzian, Real& value,
                 Tof_Derivatives_T<Real>* deriv) {
    if (!Finite_All(dt, alpha, beta, fwhm, eta) || !(alpha > 0.0) || !(beta > 0.0) || !(fwhm > 0.0)) {
        Clear(value, deriv, false, true);
        return false;
    }
    double v;
    Tof_Derivatives_dp d;
    Jorgensen_Core(dt, alpha, beta, fwhm, eta, lorentzian, v, deriv ? &d : nullptr);
    value = Real(v);
    if (deriv) Store(d, *deriv, false, true);
    return true;
}

template <class Real>
bool Jorgensen_Gauss_T(double dt, double alpha, double beta, double s2, Real& value, Tof_Derivatives_T<Real>* deriv) {
    if (!Finite_All(dt, alpha, beta, s2) || !(alpha > 0.0) || !(beta > 0.0) || !(s2 > 0.0)) {
        Clear(value, deriv, false, false);
        return false;
    }
    double v;
    Tof_Derivatives_dp d;
    Jorgensen_Gauss_Core(dt, alpha, beta, s2, v, deriv ? &d : nullptr);
    value = Real(v);
    if (deriv) Store(d, *deriv, false, false);
    return true;
}

template <class Real>
bool Vondreele_T(double dt, double d, double alpha, double beta, double fwhm, double eta, double kappa, double w,
                 bool lorentzian, Real& value, Tof_Derivatives_T<Real>* deriv) {
    if (!Finite_All(dt, d, alpha, beta, fwhm, eta, kappa, w) || !(alpha > 0.0) || !(beta > 0.0) ||
        !(fwhm > 0.0) || kappa < 0.0) {
        Clear(value, deriv, true, true);
        return false;
    }
    double v;
    Tof_Derivatives_dp dd;
    Vondreele_Eval(dt, d, alpha, beta, fwhm, eta, kappa, w, lorentzian, v, deriv ? &dd : nullptr);
    value = Real(v);
    if (deriv) Store(dd, *deriv, true, true);
    return true;
}

// 1/((k+1) (k+1)!), the coefficients of E1(z) = -gamma - ln z + z sum_k c_k (-z)^k.
constexpr int series_terms = 152;
struct Series_Coefficients {
    double c[series_terms];
};
constexpr Series_Coefficients Make_Series_Coefficients() {
    Series_Coefficients t{};
    t.c[0] = 1.0;
    for (int k = 1; k < series_terms; ++k) t.c[k] = t.c[k - 1] * double(k) / (double(k + 1) * double(k + 1));
    return t;
}
constexpr Series_Coefficients series = Make_Series_Coefficients();

// exp(z) E1(z) from the power series of E1 about 0 (0 < |z| < 40): exact on
// the cut side, cancelling towards the positive real axis near |z| = 10. The
// even and odd powers run as two chains, checked for convergence every
// eight terms.
std::complex<double> Series_E1(std::complex<double> zc) {
    const Cplx w{-zc.real(), -zc.imag()};
    const Cplx w2 = Mul(w, w);
    Cplx pe{1.0, 0.0}, po = w;
    Cplx se{series.c[0], 0.0}, so{series.c[1] * w.re, series.c[1] * w.im};
    for (int k = 2; k + 1 < series_terms; k += 2) {
        pe = Mul(pe, w2);
        po = Mul(po, w2);
        const double ce = series.c[k], co = series.c[k + 1];
        se.re += ce * pe.re, se.im += ce * pe.im;
        so.re += co * po.re, so.im += co * po.im;
        if ((k & 6) == 0) {
            const double t2 = ce * ce * (pe.re * pe.re + pe.im * pe.im);
            const double sr = se.re + so.re, si = se.im + so.im;
            if (t2 <= 1.0e-34 * (sr * sr + si * si)) break;
        }
    }
    const Cplx s{se.re + so.re, se.im + so.im};
    const double zr = zc.real(), zi = zc.imag();
    const double e1r = -euler_gamma - 0.5 * std::log(zr * zr + zi * zi) + zr * s.re - zi * s.im;
    const double e1i = -std::atan2(zi, zr) + zr * s.im + zi * s.re;
    const double ex = std::exp(zr), c = std::cos(zi), sn = std::sin(zi);
    return {ex * (c * e1r - sn * e1i), ex * (c * e1i + sn * e1r)};
}

// exp(z) E1(z) = 1/(z+1- 1/(z+3- 4/(z+5- ...))) through its convergents
// A_n/B_n, A_n = b_n A_(n-1) + a_n A_(n-2) (likewise B): no division per
// level, rescaled now and then against overflow.
Cplx Fraction_E1(Cplx z, int levels) {
    Cplx a2{1.0, 0.0}, a1{0.0, 0.0}, b2{0.0, 0.0}, b1{1.0, 0.0};
    for (int n = 1; n <= levels; ++n) {
        const double an = n == 1 ? 1.0 : -double(n - 1) * double(n - 1);
        const Cplx bn{z.re + double(2 * n - 1), z.im};
        const Cplx a = {bn.re * a1.re - bn.im * a1.im + an * a2.re, bn.re * a1.im + bn.im * a1.re + an * a2.im};
        const Cplx b = {bn.re * b1.re - bn.im * b1.im + an * b2.re, bn.re * b1.im + bn.im * b1.re + an * b2.im};
        a2 = a1, a1 = a, b2 = b1, b1 = b;
        if ((n & 7) == 0) {
            const double s = 1.0 / (std::fabs(b.re) + std::fabs(b.im));
            a2 = {a2.re * s, a2.im * s}, a1 = {a1.re * s, a1.im * s};
            b2 = {b2.re * s, b2.im * s}, b1 = {b1.re * s, b1.im * s};
        }
    }
    return Mul(a1, Inv(b1));
}

// exp(z) E1(z) ~ (1/z) sum_k (-1)^k k!/z^k for |z| >= 40, summed until the
// terms fall below 3e-17 of the sum or start to grow (k near |z|, where the
// smallest term is below 1e-16 of the sum).
Cplx Asymptotic_E1(Cplx z, double az) {
    const Cplx w = Inv(z);
    Cplx t = w, s = w;
    const int kmax = int(std::min(az, 60.0));
    for (int k = 1; k < kmax; ++k) {
        const Cplx m = Mul(t, w);
        t = {-double(k) * m.re, -double(k) * m.im};
        s.re += t.re;
        s.im += t.im;
        if (t.re * t.re + t.im * t.im <= 1.0e-33 * (s.re * s.re + s.im * s.im)) break;
    }
    return s;
}

}  // namespace

float Erfcc(float x) { return Erfc_Fit<float>(x); }
double Derfcc(double x) { return Erfc_Fit<double>(x); }
float Erfccp(float x) { return -1.1283792f * std::exp(-x * x); }
double Derfccp(double x) { return -erfc_slope * std::exp(-x * x); }

std::complex<double> Expi_E1(std::complex<double> zc) {
    const Cplx z{zc.real(), zc.imag()};
    const double az2 = z.re * z.re + z.im * z.im;
    const double az = az2 < 1.0e300 && az2 > 1.0e-300 ? std::sqrt(az2) : std::hypot(z.re, z.im);
    if (az == 0.0) return {1.0e300, 0.0};
    // The continued fraction converges the faster the further z lies from
    // the negative real axis: |z| + Re z measures that distance. Levels for
    // 2e-15 relative, with a margin over what a dense scan of the plane needed.
    const double q = az + z.re;
    const double c = az < 10.0 ? 240.0 : az < 40.0 ? 90.0 : 60.0;
    const double levels = q > 0.0 ? 4.0 + c * std::sqrt(az) / q : 1.0e9;
    Cplx res;
    if (az >= 2.0 && (levels <= 60.0 || (az < 40.0 && levels <= 130.0))) {
        res = Fraction_E1(z, int(levels));
    } else if (az >= 40.0) {
        res = Asymptotic_E1(z, az);
    } else {
        return Series_E1(zc);
    }
    // On the cut the value from above (below for a tiny negative imaginary
    // part): the jump is exponentially small against the rest.
    if (z.re <= 0.0 && std::fabs(z.im) <= 1.0e-9) {
        const double e = pi * std::exp(z.re);
        const double s = z.im < 0.0 ? -1.0 : 1.0;
        res.re += s * e * std::sin(z.im);
        res.im -= s * e * std::cos(z.im);
    }
    return {res.re, res.im};
}

// ---------------------------------------------------------------------------
// exp(z) E1(z) along a line.

namespace {

// 1/k for the Taylor coefficients.
struct Inverse_Integers {
    double v[Expi_E1_Line::Terms];
};
constexpr Inverse_Integers Make_Inverse_Integers() {
    Inverse_Integers t{};
    t.v[0] = 0.0;
    for (int k = 1; k < Expi_E1_Line::Terms; ++k) t.v[k] = 1.0 / double(k);
    return t;
}
constexpr Inverse_Integers inverse_integers = Make_Inverse_Integers();

// Below this |z| the reach |z|/6 of an anchor would serve too few points.
constexpr double line_min_modulus = 0.5;
// The reach of an anchor in z: 24 terms then leave below 1e-17 of f both
// the part that grows like exp(h) (2^24/24!) and the part set by the
// singularity at 0 ((1/5)^24).
constexpr double line_max_reach = 2.0;

}  // namespace

void Expi_E1_Line::Set(double a, double c) {
    a_ = a, c_ = c;
    lo_ = 1.0, hi_ = 0.0;  // no anchor
    last_ = -HUGE_VAL;      // the first anchor looks upwards
    anchors_ = 0;
}

void Expi_E1_Line::Anchor(double t) {
    const double x = a_ * t;
    const double az2 = x * x + c_ * c_;
    const double az = az2 < 1.0e300 && az2 > 1.0e-300 ? std::sqrt(az2) : std::hypot(x, c_);
    ++anchors_;
    if (!(az >= line_min_modulus) || !std::isfinite(az)) {
        // Exact at this point only.
        const std::complex<double> f = Expi_E1({x, c_});
        t0_ = lo_ = hi_ = t;
        coef_[0][0] = f.real(), coef_[0][1] = f.imag();
        for (int k = 1; k < Terms; ++k) coef_[k][0] = coef_[k][1] = 0.0;
        groups_ = 1;
        return;
    }
    // The served range [t, t + 2 dt_reach] (or below t when walking down),
    // the anchor in its middle: |z - z0| <= reach and |z0| >= |z| - reach,
    // so reach = |z|/6 keeps |z - z0| <= |z0|/5.
    const double reach = std::min(line_max_reach, az / 6.0);
    const double span = a_ != 0.0 ? reach / std::fabs(a_) : 0.0;
    const double dir = t < last_ ? -1.0 : 1.0;
    t0_ = t + dir * span;
    lo_ = std::min(t, t0_ + dir * span), hi_ = std::max(t, t0_ + dir * span);
    const Cplx z0{a_ * t0_, c_};
    const std::complex<double> f = Expi_E1({z0.re, z0.im});
    // In powers of t - t0 the coefficients are d_k = c_k a^k, where
    // c_k = (c_(k-1) + w^k)/k with w = -1/z0: d_k = (a d_(k-1) + u^k)/k with
    // u = a w. Only the terms that can reach 1e-17 of the value somewhere in
    // the served range are summed (the rest stay in the table).
    const Cplx winv = Inv(z0);
    const Cplx u{-a_ * winv.re, -a_ * winv.im};
    Cplx uk{1.0, 0.0}, dk{f.real(), f.imag()};
    const double tol = 1.0e-17 * std::sqrt(dk.re * dk.re + dk.im * dk.im);
    double sp = 1.0;
    int last = 0;
    coef_[0][0] = dk.re, coef_[0][1] = dk.im;
    for (int k = 1; k < Terms; ++k) {
        uk = Mul(uk, u);
        dk = {(a_ * dk.re + uk.re) * inverse_integers.v[k], (a_ * dk.im + uk.im) * inverse_integers.v[k]};
        coef_[k][0] = dk.re, coef_[k][1] = dk.im;
        sp *= span;
        if ((std::fabs(dk.re) + std::fabs(dk.im)) * sp > tol) last = k;
    }
    groups_ = last / 4 + 1;
}

std::complex<double> Expi_E1_Line::At(double t) {
    if (!(t >= lo_ && t <= hi_)) Anchor(t);
    last_ = t;
    // Four interleaved chains in h^4, the real and imaginary parts side by
    // side (the compiler pairs them): short dependency chains.
    const double h = t - t0_, h2 = h * h, h4 = h2 * h2;
    int k = 4 * (groups_ - 1);
    double s0[2], s1[2], s2[2], s3[2];
    for (int j = 0; j < 2; ++j) s0[j] = coef_[k][j], s1[j] = coef_[k + 1][j], s2[j] = coef_[k + 2][j], s3[j] = coef_[k + 3][j];
    for (k -= 4; k >= 0; k -= 4)
        for (int j = 0; j < 2; ++j) {
            s0[j] = s0[j] * h4 + coef_[k][j];
            s1[j] = s1[j] * h4 + coef_[k + 1][j];
            s2[j] = s2[j] * h4 + coef_[k + 2][j];
            s3[j] = s3[j] * h4 + coef_[k + 3][j];
        }
    double r[2];
    for (int j = 0; j < 2; ++j) r[j] = s0[j] + h * s1[j] + h2 * (s2[j] + h * s3[j]);
    return {r[0], r[1]};
}

// ---------------------------------------------------------------------------
// One reflection's shape over many points.

double Exp_Step::At(double x) {
    const double s = x - last_;
    last_ = x;
    if (s == step_ && used_ < Run) {
        // Only products that stay well inside the normal range.
        const double v = value_ * factor_;
        if (v > 1.0e-300 && v < 1.0e300) {
            ++used_;
            return value_ = v;
        }
    }
    // Exact here; a step met twice in a row gets its factor.
    if (s == seen_ && s != step_ && std::isfinite(s)) step_ = s, factor_ = std::exp(rate_ * s);
    seen_ = s;
    used_ = 0;
    return value_ = Exp_Tail(base_ + rate_ * x);
}

// |y| beyond which a track drops the far side's term (exp(-64) = 1.6e-28).
constexpr double tail_cut = 8.0;

bool Jorgensen_Track::Set(double alpha, double beta, double fwhm, double eta, bool lorentzian) {
    ok_ = Finite_All(alpha, beta, fwhm, eta) && alpha > 0.0 && beta > 0.0 && fwhm > 0.0;
    if (!ok_) return false;
    alpha_ = alpha, beta_ = beta, fwhm_ = fwhm, eta_ = eta, lorentzian_ = lorentzian;
    s2_ = c_fwhm * fwhm * fwhm;
    r_ = std::sqrt(2.0 * s2_);
    inv_r_ = 1.0 / r_;
    inv_2s2_ = 1.0 / (2.0 * s2_);
    n_ = 0.5 * alpha * beta / (alpha + beta);
    ua_ = 0.5 * alpha * alpha * s2_;
    vb_ = 0.5 * beta * beta * s2_;
    as2_ = alpha * s2_;
    bs2_ = beta * s2_;
    tia2_ = 2.0 / (alpha * alpha);
    tib2_ = 2.0 / (beta * beta);
    rho_ = 2.0 / (r_ * r_ * r_);
    ch_ = c_fwhm * n_ * fwhm;
    inv_s2h_ = 1.0 / (two_c * fwhm);
    ea_.Set(ua_, alpha);
    eb_.Set(vb_, -beta);
    if (lorentzian) {
        ep_.Set(alpha, 0.5 * alpha * fwhm);
        eq_.Set(-beta, 0.5 * beta * fwhm);
    }
    return true;
}

template <class Real>
void Jorgensen_Track::Eval_T(double dt, Real& value_out, Tof_Derivatives_T<Real>* d) {
    if (!ok_ || !std::isfinite(dt)) {
        Clear(value_out, d, false, true);
        return;
    }
    double value;
    const double alpha = alpha_, beta = beta_, n = n_;
    const double y = (as2_ + dt) * inv_r_, z = (bs2_ - dt) * inv_r_;
    // Far out on either side one term is 2 exp(u) and the other, with the
    // Gaussian itself, is below exp(-y^2) < 1e-27 of it: neither changes the
    // value or a derivative, so the exponential and erfcx of the tail are
    // not taken.
    double gauss = 0.0, ta = 0.0, tb = 0.0;
    if (y < -tail_cut) {
        ta = 2.0 * ea_.At(dt);
    } else if (z < -tail_cut) {
        tb = 2.0 * eb_.At(dt);
    } else {
        gauss = Exp_Tail(-dt * dt * inv_2s2_);
        ta = Exp_Erfc_X(ea_, dt, y, gauss);
        tb = Exp_Erfc_X(eb_, dt, z, gauss);
    }
    const double g = n * (ta + tb);
    std::complex<double> ep, eq;
    double l = 0.0, lp = 0.0, lq = 0.0;
    if (lorentzian_) {
        ep = ep_.At(dt);
        eq = eq_.At(dt);
        lp = -two_over_pi * ep.imag();
        lq = -two_over_pi * eq.imag();
        l = n * (lp + lq);
        value = (1.0 - eta_) * g + eta_ * l;
    } else {
        value = g;
    }
    value_out = Real(value);
    if (!d) return;
    double g_dt = 0, g_a = 0, g_b = 0, g_h = 0;
    if (g > 1.0e-30) {
        const double da = -erfc_slope * gauss;
        g_dt = n * (alpha * ta - beta * tb);
        g_a = n * (tia2_ * g + r_ * (y * ta + 0.5 * da));
        g_b = n * (tib2_ * g + r_ * (z * tb + 0.5 * da));
        g_h = ch_ * (alpha * alpha * ta + beta * beta * tb + rho_ * (as2_ + bs2_) * da);
    }
    Tof_Derivatives_dp out;
    Part_Derivatives ld{};
    if (lorentzian_) {
        const double rp = -two_over_pi * ep.real(), rq = -two_over_pi * eq.real();
        ld.dt = n * (alpha * lp - beta * lq);
        ld.a = n * (tia2_ * l + dt * lp + 0.5 * fwhm_ * rp);
        ld.b = n * (tib2_ * l - dt * lq + 0.5 * fwhm_ * rq);
        ld.h = 0.5 * n * (alpha * rp + beta * rq);
    }
    Mix_Parts({g_dt, g_a, g_b, g_h}, lorentzian_ ? &ld : nullptr, eta_, l, g, out);
    out.D_Sigma2 = out.D_Fwhm * inv_s2h_;
    Store(out, *d, false, true);
}

void Jorgensen_Track::Eval(double dt, double& value, Tof_Derivatives_dp* deriv) { Eval_T(dt, value, deriv); }
void Jorgensen_Track::Eval(double dt, float& value, Tof_Derivatives* deriv) { Eval_T(dt, value, deriv); }

bool Tof_Jorgensen(float dt, float alpha, float beta, float fwhm, float eta, float& value, Tof_Derivatives* deriv) {
    return Jorgensen_T<float>(dt, alpha, beta, fwhm, eta, Tof_Lorentzian, value, deriv);
}
bool Tof_Jorgensen(float dt, float alpha, float beta, float fwhm, float eta, bool lorentzian, float& value,
                   Tof_Derivatives* deriv) {
    return Jorgensen_T<float>(dt, alpha, beta, fwhm, eta, lorentzian, value, deriv);
}
bool Tof_Jorgensen_dp(double dt, double alpha, double beta, double fwhm, double eta, bool lorentzian, double& value,
                      Tof_Derivatives_dp* deriv) {
    return Jorgensen_T<double>(dt, alpha, beta, fwhm, eta, lorentzian, value, deriv);
}

bool Tof_Jorgensen_Gauss(float dt, float alpha, float beta, float sigma2, float& value, Tof_Derivatives* deriv) {
    return Jorgensen_Gauss_T<float>(dt, alpha, beta, sigma2, value, deriv);
}
bool Tof_Jorgensen_Gauss_dp(double dt, double alpha, double beta, double sigma2, double& value,
                            Tof_Derivatives_dp* deriv) {
    return Jorgensen_Gauss_T<double>(dt, alpha, beta, sigma2, value, deriv);
}

bool Tof_Jorgensen_Vondreele(float dt, float d, float alpha, float beta, float fwhm, float eta, float kappa, float w,
                             float& value, Tof_Derivatives* deriv) {
    return Vondreele_T<float>(dt, d, alpha, beta, fwhm, eta, kappa, w, Tof_Lorentzian, value, deriv);
}
bool Tof_Jorgensen_Vondreele(float dt, float d, float alpha, float beta, float fwhm, float eta, float kappa, float w,
                             bool lorentzian, float& value, Tof_Derivatives* deriv) {
    return Vondreele_T<float>(dt, d, alpha, beta, fwhm, eta, kappa, w, lorentzian, value, deriv);
}
bool Tof_Jorgensen_Vondreele_dp(double dt, double d, double alpha, double beta, double fwhm, double eta, double kappa,
                                double w, bool lorentzian, double& value, Tof_Derivatives_dp* deriv) {
    return Vondreele_T<double>(dt, d, alpha, beta, fwhm, eta, kappa, w, lorentzian, value, deriv);
}

}  // namespace tof_profiles
