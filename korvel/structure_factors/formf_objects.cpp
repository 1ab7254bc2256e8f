// Shape functions of the scattering objects.
#include "structure_factors/formf_objects.hpp"

#include <cmath>

namespace Korvel {

namespace {

// Below this argument the closed forms lose digits to cancellation (Phi2
// most: its numerator is x^5 / 60); the power series are used there.
constexpr double SERIES_BELOW = 1.0;

// sum over k of c(k) x^(2k) (twelve terms: exact to double precision for
// |x| < 1) and its slope.
template <typename Coefficient>
Function_Slope Even_Series(double x, Coefficient c) {
    const double x2 = x * x;
    double f = c(0), df = 0, power = 1;   // x^(2k - 2)
    for (int k = 1; k < 12; ++k) {
        const double ck = c(k);
        df += 2 * k * ck * power * x;
        power *= x2;
        f += ck * power;
    }
    return {f, df};
}

// (-1)^k / n!.
double Signed_Inverse_Factorial(int k, int n) {
    double v = k % 2 ? -1.0 : 1.0;
    for (int i = 2; i <= n; ++i) v /= i;
    return v;
}

// sinc x = sin x / x and its slope.
Function_Slope Sinc(double x) {
    if (std::abs(x) < SERIES_BELOW)
        return Even_Series(x, [](int k) { return Signed_Inverse_Factorial(k, 2 * k + 1); });
    const double s = std::sin(x) / x;
    return {s, (std::cos(x) - s) / x};
}

}  // namespace

Function_Slope Sphere_Phi1(double x) {
    // 3 sum (-1)^k (2k + 2) x^(2k) / (2k + 3)!
    if (std::abs(x) < SERIES_BELOW)
        return Even_Series(x, [](int k) { return 3.0 * (2 * k + 2) * Signed_Inverse_Factorial(k, 2 * k + 3); });
    const double f = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    return {f, 3 / x * (std::sin(x) / x - f)};
}

Function_Slope Sphere_Phi2(double x) {
    // 60 sum (-1)^k (2k + 2) x^(2k) / (2k + 5)!
    if (std::abs(x) < SERIES_BELOW)
        return Even_Series(x, [](int k) { return 60.0 * (2 * k + 2) * Signed_Inverse_Factorial(k, 2 * k + 5); });
    const double g = x * std::cos(x) - 3 * std::sin(x) + 2 * x, dg = 2 - 2 * std::cos(x) - x * std::sin(x);
    const double x5 = x * x * x * x * x;
    return {60 * g / x5, (60 * dg - 300 * g / x) / x5};
}

Box_Factor FORMF_BOX(double Q, double a, double b, double c, double theta, double phi, bool derivatives) {
    const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
    const double q1 = Q * st * cp, q2 = Q * st * sp, q3 = Q * ct;
    const Function_Slope s1 = Sinc(a * q1), s2 = Sinc(b * q2), s3 = Sinc(c * q3);
    Box_Factor r;
    const double V = 8 * a * b * c;
    r.B = V * s1.f * s2.f * s3.f;
    if (!derivatives) return r;
    // d(a sinc(a q))/da = sinc + a q sinc'.
    r.da = 8 * b * c * (s1.f + a * q1 * s1.df) * s2.f * s3.f;
    r.db = 8 * a * c * (s2.f + b * q2 * s2.df) * s1.f * s3.f;
    r.dc = 8 * a * b * (s3.f + c * q3 * s3.df) * s1.f * s2.f;
    // The arguments by theta and phi.
    const double d1t = a * Q * ct * cp, d2t = b * Q * ct * sp, d3t = -c * Q * st;
    const double d1p = -a * Q * st * sp, d2p = b * Q * st * cp;
    r.dtheta = V * (s1.df * d1t * s2.f * s3.f + s1.f * s2.df * d2t * s3.f + s1.f * s2.f * s3.df * d3t);
    r.dphi = V * (s1.df * d1p * s2.f + s1.f * s2.df * d2p) * s3.f;
    return r;
}

Spheroid_Factor FORMF_SPHEROID(double Q, double R, double eps, double theta, bool derivatives) {
    const double st = std::sin(theta), ct = std::cos(theta);
    const double r = std::sqrt(st * st + eps * eps * ct * ct);
    const Function_Slope p = Sphere_Phi1(Q * R * r);
    Spheroid_Factor s;
    s.F = p.f;
    if (!derivatives) return s;
    s.dR = p.df * Q * r;
    // r = 0 only for a flat spheroid seen along its axis: x is 0 for any R.
    if (r > 0) {
        s.deps = p.df * Q * R * eps * ct * ct / r;
        s.dtheta = p.df * Q * R * (1 - eps * eps) * st * ct / r;
    }
    return s;
}

}  // namespace Korvel
