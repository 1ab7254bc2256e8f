#include "math/tof_profiles.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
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
    if (y < 26.0) return std::exp(u) * std::erfc(y);
    const double t = 2.0 * y * y;
    return gauss / (sqrt_pi * y) * (1.0 - 1.0 / t + 3.0 / (t * t) - 15.0 / (t * t * t));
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

inline bool Finite_All(std::initializer_list<double> v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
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
    t.gauss = std::exp(-dt * dt / (2.0 * s2));
    t.ta = Exp_Erfc(t.u, t.y, t.gauss);
    t.tb = Exp_Erfc(t.v, t.z, t.gauss);
    t.g = t.n * (t.ta + t.tb);
    return t;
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
    if (lorentzian) {
        const double rp = -two_over_pi * ep.real(), rq = -two_over_pi * eq.real();
        const double l_dt = n * (alpha * lp - beta * lq);
        const double l_a = n * (2.0 * l / (alpha * alpha) + dt * lp + 0.5 * fwhm * rp);
        const double l_b = n * (2.0 * l / (beta * beta) - dt * lq + 0.5 * fwhm * rq);
        const double l_h = 0.5 * n * (alpha * rp + beta * rq);
        out.D_Dt = (1.0 - eta) * g_dt + eta * l_dt;
        out.D_Alpha = (1.0 - eta) * g_a + eta * l_a;
        out.D_Beta = (1.0 - eta) * g_b + eta * l_b;
        out.D_Fwhm = (1.0 - eta) * g_h + eta * l_h;
        out.D_Eta = l - g;
    } else {
        out.D_Dt = g_dt;
        out.D_Alpha = g_a;
        out.D_Beta = g_b;
        out.D_Fwhm = g_h;
        out.D_Eta = 0.0;
    }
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

struct Vondreele_Out {
    double value;
    Tof_Derivatives_dp d;
};

void Vondreele_Core(double dt, double lambda, double alpha, double beta, double fwhm, double eta, double kappa,
                    bool lorentzian, bool want_d, Vondreele_Out& res) {
    constexpr double k = k_spread, k2 = k * k;
    const double s2 = c_fwhm * fwhm * fwhm;
    const double r = std::sqrt(2.0 * s2);
    // The switch function and its kappa derivative; kappa lambda^2 = 0 is the
    // limit R = 0 (and dR/dkappa = 0), reached from the physical side.
    const double kl2 = kappa * lambda * lambda;
    double rs = 0.0, dr_dk = 0.0;
    if (kl2 > 0.0) {
        const double x = 81.799 / kl2;
        rs = std::exp(-x);
        if (rs > 0.0) dr_dk = x * rs / kappa;
    }
    const double a[4] = {alpha * (1.0 - k), alpha * (1.0 + k), alpha, beta};
    const double e1 = a[0] - beta, e0 = alpha - beta, e2 = a[1] - beta;
    const double nfac = 0.25 * alpha * (1.0 - k2) / k2;
    const double nw[4] = {1.0 - rs * a[0] / e1, 1.0 - rs * a[1] / e2, -2.0 * (1.0 - rs * alpha / e0),
                          2.0 * rs * alpha * alpha * beta * k2 / (e1 * e0 * e2)};

    const double gauss = std::exp(-dt * dt / (2.0 * s2));
    double tj[4], yj[4];
    double g = 0.0;
    for (int j = 0; j < 4; ++j) {
        const double u = 0.5 * a[j] * (a[j] * s2 - 2.0 * dt);
        const double y = (a[j] * s2 - dt) / r;
        yj[j] = y;
        tj[j] = Exp_Erfc(u, y, gauss);
        g += nw[j] * tj[j];
    }

    std::complex<double> ej[4];
    double lj[4] = {0, 0, 0, 0}, l = 0.0;
    if (lorentzian) {
        for (int j = 0; j < 4; ++j) {
            ej[j] = Expi_E1({-a[j] * dt, 0.5 * a[j] * fwhm});
            lj[j] = -two_over_pi * ej[j].imag();
            l += nw[j] * lj[j];
        }
        res.value = nfac * ((1.0 - eta) * g + eta * l);
    } else {
        res.value = nfac * g;
    }
    if (!want_d) return;

    const double e1s = e1 * e1, e0s = e0 * e0, e2s = e2 * e2;
    const double dn4_da = -2.0 * rs * alpha * beta * k2 *
                          (alpha * alpha * alpha - 3.0 * alpha * beta * beta - k2 * alpha * alpha * alpha +
                           2.0 * beta * beta * beta) /
                          (e1s * e0s * e2s);
    const double dn_da[4] = {rs * beta * (1.0 - k) / e1s, rs * beta * (1.0 + k) / e2s, -2.0 * rs * beta / e0s, dn4_da};
    const double dn_db[4] = {-rs * a[0] / e1s, -rs * a[1] / e2s, 2.0 * rs * alpha / e0s, -(alpha / beta) * dn4_da};
    const double dn_dr[4] = {-a[0] / e1, -a[1] / e2, 2.0 * alpha / e0, 2.0 * alpha * alpha * beta * k2 / (e1 * e0 * e2)};
    const double da_dalpha[4] = {1.0 - k, 1.0 + k, 1.0, 0.0};

    double g_dt = 0, g_a = 0, g_b = 0, g_h = 0, g_k = 0;
    if (g > 1.0e-35) {
        const double tp = -erfc_slope * gauss;  // exp(u_j) erfc'(y_j), the same for every j
        double s_dt = 0, s_h1 = 0, s_h2 = 0, s_r = 0;
        for (int j = 0; j < 4; ++j) {
            const double nt = nw[j] * tj[j];
            s_dt += nw[j] * (a[j] * tj[j] + tp / r);
            g_a += dn_da[j] * tj[j] + r * nw[j] * da_dalpha[j] * (yj[j] * tj[j] + 0.5 * tp);
            g_b += dn_db[j] * tj[j];
            s_h1 += nt * a[j] * a[j];
            s_h2 += nw[j] * (a[j] * s2 + dt) * tp;
            s_r += dn_dr[j] * tj[j];
        }
        g_b += r * nw[3] * (yj[3] * tj[3] + 0.5 * tp);
        g_dt = -s_dt;
        g_h = c_fwhm * fwhm * s_h1 + 2.0 * c_fwhm * fwhm / (r * r * r) * s_h2;
        g_k = dr_dk * s_r;
    }
    Tof_Derivatives_dp& out = res.d;
    if (lorentzian) {
        const double wsum = nw[0] + nw[1] + nw[2] + nw[3];
        const double q_re = -alpha * dt, q_im = 0.5 * alpha * fwhm;
        const double q2 = q_re * q_re + q_im * q_im;
        double l_dt = 0, l_a = 0, l_b = 0, l_h = 0, l_r = 0;
        for (int j = 0; j < 4; ++j) {
            l_dt -= nw[j] * a[j] * lj[j];
            l_a += dn_da[j] * lj[j] + nw[j] * da_dalpha[j] * (-dt * lj[j] - fwhm * one_over_pi * ej[j].real());
            l_b += dn_db[j] * lj[j];
            l_h -= nw[j] * a[j] * ej[j].real();
            l_r += dn_dr[j] * lj[j];
        }
        l_b += nw[3] * (-dt * lj[3] - fwhm * one_over_pi * ej[3].real());
        l_dt += two_over_pi * wsum * alpha * q_im / q2;
        l_h = one_over_pi * (l_h + wsum * alpha * q_re / q2);
        const double l_k = dr_dk * l_r;
        out.D_Dt = nfac * ((1.0 - eta) * g_dt + eta * l_dt);
        out.D_Alpha = res.value / alpha + nfac * ((1.0 - eta) * g_a + eta * l_a);
        out.D_Beta = nfac * ((1.0 - eta) * g_b + eta * l_b);
        out.D_Fwhm = nfac * ((1.0 - eta) * g_h + eta * l_h);
        out.D_Kappa = nfac * ((1.0 - eta) * g_k + eta * l_k);
        out.D_Eta = nfac * (l - g);
    } else {
        out.D_Dt = nfac * g_dt;
        out.D_Alpha = res.value / alpha + nfac * g_a;
        out.D_Beta = nfac * g_b;
        out.D_Fwhm = nfac * g_h;
        out.D_Kappa = nfac * g_k;
        out.D_Eta = 0.0;
    }
    out.D_Sigma2 = out.D_Fwhm / (two_c * fwhm);
}

bool Vondreele_Eval(double dt, double d, double alpha, double beta, double fwhm, double eta, double kappa, double w,
                    bool lorentzian, double& value, Tof_Derivatives_dp* deriv) {
    const double lambda = d * w;
    // Near one of the three alpha decays the weights diverge like 1/e and
    // their derivatives like 1/e^2 (e = beta - decay), while the shape stays
    // smooth: the terms cancel, and in double precision the derivatives keep
    // only about 1e-3 relative accuracy at e = 1e-3 alpha (exactly on the
    // decay, 0/0). Within 0.01 alpha of a decay the value and all derivatives
    // are taken from the cubic through regular points at +-0.01 and +-0.02
    // alpha (the decays are 0.05 alpha apart, so those points are regular).
    const double width = 0.01 * alpha;
    for (double pole : {alpha * (1.0 - k_spread), alpha, alpha * (1.0 + k_spread)}) {
        const double x = (beta - pole) / width;  // in (-1, 1)
        if (std::fabs(x) < 1.0) {
            const double nodes[4] = {-2.0, -1.0, 1.0, 2.0};
            double weight[4];
            for (int i = 0; i < 4; ++i) {
                double p = 1.0;
                for (int m = 0; m < 4; ++m)
                    if (m != i) p *= (x - nodes[m]) / (nodes[i] - nodes[m]);
                weight[i] = p;
            }
            value = 0.0;
            Tof_Derivatives_dp sum;
            for (int i = 0; i < 4; ++i) {
                Vondreele_Out o;
                Vondreele_Core(dt, lambda, alpha, pole + nodes[i] * width, fwhm, eta, kappa, lorentzian,
                               deriv != nullptr, o);
                value += weight[i] * o.value;
                sum.D_Alpha += weight[i] * o.d.D_Alpha;
                sum.D_Beta += weight[i] * o.d.D_Beta;
                sum.D_Dt += weight[i] * o.d.D_Dt;
                sum.D_Sigma2 += weight[i] * o.d.D_Sigma2;
                sum.D_Fwhm += weight[i] * o.d.D_Fwhm;
                sum.D_Eta += weight[i] * o.d.D_Eta;
                sum.D_Kappa += weight[i] * o.d.D_Kappa;
            }
            if (deriv) *deriv = sum;
            return true;
        }
    }
    Vondreele_Out res;
    Vondreele_Core(dt, lambda, alpha, beta, fwhm, eta, kappa, lorentzian, deriv != nullptr, res);
    value = res.value;
    if (deriv) *deriv = res.d;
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
    if (!Finite_All({dt, alpha, beta, fwhm, eta}) || !(alpha > 0.0) || !(beta > 0.0) || !(fwhm > 0.0)) {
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
    if (!Finite_All({dt, alpha, beta, s2}) || !(alpha > 0.0) || !(beta > 0.0) || !(s2 > 0.0)) {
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
    if (!Finite_All({dt, d, alpha, beta, fwhm, eta, kappa, w}) || !(alpha > 0.0) || !(beta > 0.0) ||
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

}  // namespace

float Erfcc(float x) { return Erfc_Fit<float>(x); }
double Derfcc(double x) { return Erfc_Fit<double>(x); }
float Erfccp(float x) { return -1.1283792f * std::exp(-x * x); }
double Derfccp(double x) { return -erfc_slope * std::exp(-x * x); }

std::complex<double> Expi_E1(std::complex<double> zc) {
    const Cplx z{zc.real(), zc.imag()};
    const double az = std::hypot(z.re, z.im);
    if (az == 0.0) return {1.0e300, 0.0};
    if (az <= 10.0 || (az < 20.0 && z.re <= 0.0)) {
        // Power series of E1 about 0.
        Cplx s{1.0, 0.0}, r{1.0, 0.0};
        for (int k = 1; k <= 150; ++k) {
            const double f = -double(k) / (double(k + 1) * double(k + 1));
            r = Mul(r, Cplx{f * z.re, f * z.im});
            s.re += r.re;
            s.im += r.im;
            if (r.re * r.re + r.im * r.im <= 1.0e-30 * (s.re * s.re + s.im * s.im)) break;
        }
        const std::complex<double> e1 =
            -euler_gamma - std::log(zc) + std::complex<double>(z.re * s.re - z.im * s.im, z.re * s.im + z.im * s.re);
        return std::exp(zc) * e1;
    }
    // Continued fraction exp(z) E1(z) = 1/(z+1- 1/(z+3- 4/(z+5- ...))), the
    // even part of 1/(z+ 1/(1+ 1/(z+ 2/(1+ ...)))), at most 120 levels,
    // evaluated forward (modified Lentz) so that it stops once converged.
    Cplx b{z.re + 1.0, z.im};
    Cplx dd = Inv(b);
    Cplx ic{0.0, 0.0};  // 1/c, with c infinite before the first level
    Cplx h = dd;
    for (int i = 1; i <= 120; ++i) {
        const double an = -double(i) * double(i);
        b.re += 2.0;
        Cplx den{an * dd.re + b.re, an * dd.im + b.im};
        if (den.re == 0.0 && den.im == 0.0) den.re = 1.0e-300;
        dd = Inv(den);
        Cplx c{b.re + an * ic.re, b.im + an * ic.im};
        if (c.re == 0.0 && c.im == 0.0) c.re = 1.0e-300;
        ic = Inv(c);
        const Cplx del = Mul(c, dd);
        h = Mul(h, del);
        if (std::fabs(del.re - 1.0) + std::fabs(del.im) < 1.0e-16) break;
    }
    std::complex<double> res(h.re, h.im);
    if (z.re <= 0.0 && std::fabs(z.im) <= 1.0e-9) res -= std::complex<double>(0.0, pi) * std::exp(zc);
    return res;
}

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
