#include "math/radial_integrals.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace LTCX_Harmonic_Functions {

float Slater_Bessel_Integral(int n, int l, float alpha, float k) {
    if (n < -1 || l > n + 1 || l < 0) return 0.0f;
    // Evaluated in double so that l! and (2k/g)^l stay finite for large l;
    // the result is rounded to single.
    double f = 1.0;
    for (int i = 2; i <= l; ++i) f *= i;
    const double a = alpha, kk = k;
    const double g = a * a + kk * kk;
    if (g == 0.0) return std::numeric_limits<float>::infinity();  // the integral diverges
    const double w = std::pow(2.0 * kk / g, l);
    double i_lo = f * w / g;  // I(l + 1)
    if (l == n + 1) return static_cast<float>(i_lo);
    double i_hi = (2.0 * l + 2.0) * f * w * a / (g * g);  // I(l + 2)
    for (int nn = l + 2; nn <= n + 1; ++nn) {
        const double next = (2.0 * a * nn * i_hi - static_cast<double>(nn + l) * (nn - l - 1) * i_lo) / g;
        i_lo = i_hi;
        i_hi = next;
    }
    return static_cast<float>(i_hi);
}

double Bessel_Envelope(int n, double x) { return 0.5 * std::log10(6.28 * n) - n * std::log10(1.36 * x / n); }

namespace {

constexpr double Max_Order = 1.0e8;  // keeps every order an int and every loop finite

int Order_Of(double v) { return static_cast<int>(std::clamp(v, 1.0, Max_Order)); }

// Secant search for the order where E(n) reaches target, from na and na + 5.
int Secant_Order(double a, int na, double target) {
    int nb = na + 5;
    double ga = Bessel_Envelope(na, a) - target;
    double gb = Bessel_Envelope(nb, a) - target;
    int nn = nb;
    for (int evaluation = 2; evaluation < 20; ++evaluation) {
        const double denom = 1.0 - ga / gb;
        const double next = nb - (nb - na) / denom;
        if (!std::isfinite(next)) return nb;  // flat or undefined envelope: keep the last order
        nn = Order_Of(std::trunc(next));
        if (nn == nb) break;
        na = nb;
        ga = gb;
        nb = nn;
        gb = Bessel_Envelope(nn, a) - target;
    }
    return nn;
}

int First_Order(double a) { return Order_Of(std::trunc(1.1 * a) + 1.0); }

}  // namespace

int Bessel_Start_Magnitude(double x, int mp) {
    const double a = std::fabs(x);
    return Secant_Order(a, First_Order(a), mp);
}

int Bessel_Start_Precision(double x, int n, int mp) {
    const double a = std::fabs(x);
    const double hmp = 0.5 * mp;
    const double ejn = Bessel_Envelope(n, a);
    double target;
    int na;
    if (ejn <= hmp) {
        target = mp;
        na = First_Order(a);
    } else {
        target = hmp + ejn;
        na = n;
    }
    return Secant_Order(a, na, target) + 10;
}

namespace {

// j_1 near 0, where (sin x / x - cos x) / x loses all its digits.
double J1_Series(double x) {
    const double x2 = x * x;
    return x / 3.0 * (1.0 - x2 / 10.0 * (1.0 - x2 / 28.0 * (1.0 - x2 / 54.0)));
}

}  // namespace

void Spherical_Bessel_Set(int n, double x, int& nm, std::span<double> sj, std::span<double> dj) {
    if (n < 0) {
        nm = n;
        return;
    }
    if (sj.size() < static_cast<std::size_t>(n) + 1 || dj.size() < static_cast<std::size_t>(n) + 1) {
        nm = -1;
        LTCX_Error::Set_Error(ERR_Harmonics, ERR_Harmonics_Mess,
                              " Arrays too small for the orders asked in Spherical_Bessel_Set");
        return;
    }
    nm = n;
    if (std::fabs(x) <= 1.0e-30) {
        for (int k = 0; k <= n; ++k) sj[k] = dj[k] = 0.0;
        sj[0] = 1.0;
        if (n >= 1) dj[1] = 0.3333333333333333;
        return;
    }
    const double sx = std::sin(x), cx = std::cos(x);
    const bool small = std::fabs(x) < 1.0e-2;
    const double sa = sx / x;
    const double sb = small ? J1_Series(x) : (sa - cx) / x;
    sj[0] = sa;
    if (n >= 1) sj[1] = sb;
    if (n >= 2) {
        const double a = std::fabs(x);
        if (a > n && a > 1.0e4) {
            // Far above every order the upward recurrence is stable, and the
            // backward one would start millions of orders up.
            for (int k = 1; k < n; ++k) sj[k + 1] = (2.0 * k + 1.0) / x * sj[k] - sj[k - 1];
        } else {
            int m = Bessel_Start_Magnitude(x, 200);
            if (m < n)
                nm = m;
            else
                m = Bessel_Start_Precision(x, n, 15);
            double prev = 0.0, cur = 1.0e-100;
            for (int k = m; k >= 0; --k) {
                double next = (2.0 * k + 3.0) * cur / x - prev;
                // Between the start and |x| the values grow by far more than the
                // start estimate allows for large |x|: rescale before they overflow
                // (only the ratios matter; the set is normalised at the end).
                if (std::fabs(next) > 1.0e250) {
                    next *= 1.0e-250;
                    cur *= 1.0e-250;
                    for (int j = k + 1; j <= nm; ++j) sj[j] *= 1.0e-250;
                }
                if (k <= nm) sj[k] = next;
                prev = cur;
                cur = next;
            }
            const double cs = std::fabs(sa) > std::fabs(sb) ? sa / cur : sb / prev;
            for (int k = 0; k <= nm; ++k) sj[k] *= cs;
        }
    }
    dj[0] = small ? -J1_Series(x) : (cx - sa) / x;
    for (int k = 1; k <= nm; ++k) dj[k] = sj[k - 1] - (k + 1.0) * sj[k] / x;
}

}  // namespace LTCX_Harmonic_Functions
