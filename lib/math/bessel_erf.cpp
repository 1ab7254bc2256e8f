/*
 * Evaluates J0, J1, Jn, erf and n! by cutting the argument range into parts, most with a fixed
 * polynomial or rational fit. j0_value and j1_value compute in double; Bessj0 and Bessj1 round
 * them to float. Bessj climbs to higher orders from those rounded values, or runs its own
 * recurrence down when the order is not below the argument. No state is kept between calls, so
 * they can be made in any order.
 */
#include "math/bessel_erf.hpp"

#include <cmath>
#include <cstdlib>

namespace LTCX_Math_General {

namespace {

// J0 is even, so only |x| and x squared enter. Below 1e-5 the dropped term x*x/4 is under 2.5e-11,
// too small to show in a float near 1.
double j0_value(float x) {
    const double ax = std::abs(double(x));
    if (ax < 1.0e-5) return 1.0;
    if (ax < 8.0) {
        const double y = double(x) * double(x);
        const double p = 57568490574.0 +
                         y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
        const double q =
            57568490411.0 + y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y))));
        return p / q;
    }
    // From 8 up this is a damped wave: 0.63661975 is 2/pi, the phase shift is pi/4, and y =
    // (8/x)^2 stays at or below 1, the range the two polynomials work on. j1_value has the same
    // form with a shift of 3 pi/4.
    const double z = 8.0 / ax, y = z * z, t = ax - 0.7853982;
    const double p1 = 1.0 + y * (-0.1098628627e-2 + y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
    const double q1 =
        -0.1562499995e-1 + y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 - y * 0.934945152e-7)));
    return std::sqrt(0.63661975 / ax) * (std::cos(t) * p1 - z * std::sin(t) * q1);
}

double j1_value(float x) {
    const double ax = std::abs(double(x));
    // J1(x) = x/2 to machine precision here; 2 J1(x)/x (sphere and disc form
    // factors) must tend to 1.
    if (ax < 1.0e-5) return 0.5 * double(x);
    if (ax < 8.0) {
        const double y = double(x) * double(x);
        const double p = 72362614232.0 +
                         y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * (-30.16036606)))));
        const double q =
            144725228442.0 + y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y))));
        return double(x) * p / q;
    }
    const double z = 8.0 / ax, y = z * z, t = ax - 2.3561945;
    const double p1 =
        1.0 + y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
    const double q1 =
        0.04687499995 + y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
    // The wave form sees only |x| while J1 is odd, so the sign is put back here; the branches
    // above carry it in their factor x.
    const double s = x < 0.0f ? -1.0 : 1.0;
    return s * std::sqrt(0.63661975 / ax) * (std::cos(t) * p1 - z * std::sin(t) * q1);
}

}  // namespace

float Bessj0(float x) { return float(j0_value(x)); }
float Bessj1(float x) { return float(j1_value(x)); }

float Bessj(int n, float x) {
    if (n < 0) {
        const float v = Bessj(-n, x);
        return (-n) % 2 ? -v : v;
    }
    if (n == 0) return Bessj0(x);
    if (n == 1) return Bessj1(x);
    const float ax = std::abs(x);
    // Must come before the division by ax; Jn(0) is 0 for the orders that get this far, n >= 2.
    if (ax == 0.0f) return 0.0f;
    const float tox = 2.0f / ax;
    float value;
    // The upward recurrence J(j+1) = (2j/x) J(j) - J(j-1) is stable only while the order stays
    // below x. Past that, rounding errors grow, so the other branch recurs downward from an
    // arbitrary start.
    if (ax > float(n)) {
        float bjm = Bessj0(ax), bj = Bessj1(ax);
        for (int j = 1; j < n; ++j) {
            const float bjp = float(j) * tox * bj - bjm;
            bjm = bj;
            bj = bjp;
        }
        value = bj;
    } else {
        // An even start order above n: n = 2 gives int(sqrt(80)) = 8 and m = 10. It must be even
        // so that jsum, false at first, is true at the step that yields J0.
        const int m = 2 * ((n + int(std::sqrt(float(40.0 * double(n))))) / 2);
        bool jsum = false;
        float bjp = 0.0f, sum = 0.0f, bj = 1.0f;
        value = 0.0f;
        for (int j = m; j >= 1; --j) {
            const float bjm = float(j) * tox * bj - bjp;
            bjp = bj;
            bj = bjm;
            // The unscaled values can grow steeply on the way down. All four shrink by the same
            // factor, so the final ratio is unchanged.
            if (std::abs(bj) > 1.0e10f) {
                bj *= 1.0e-10f;
                bjp *= 1.0e-10f;
                value *= 1.0e-10f;
                sum *= 1.0e-10f;
            }
            if (jsum) sum += bj;
            jsum = !jsum;
            // After the shift bj has order j - 1 and bjp order j, hence bjp here.
            if (j == n) value = bjp;
        }
        // J0 + 2 (J2 + J4 + ...) = 1 fixes the scale. The sum already holds J0 once and bj ends as
        // J0, so 2 sum - bj is the factor to divide out.
        value /= 2.0f * sum - bj;
    }
    return (x < 0.0f && n % 2 == 1) ? -value : value;
}

float Erf(float x) {
    const float ax = std::abs(x);
    // This fit is odd through its factor x and returns at once; the ranges below work on |x| as 1
    // - erfc and get their sign at the end.
    if (ax <= 0.5f) {
        const double w = double(x) * double(x);
        const double p = 1.128379167095513 +
                         w * (0.0479137145607681 + w * (0.0323076579225834 + w * (-0.00133733772997339 + w * 7.7105849500132e-5)));
        const double q = 1.0 + w * (0.375795757275549 + w * (0.0538971687740286 + w * 0.00301048631703895));
        return float(double(x) * p / q);
    }
    double v;
    if (ax <= 4.0f) {
        const double a = ax;
        const double r =
            300.459261020162 +
            a * (451.918953711873 +
                 a * (339.320816734344 +
                      a * (152.98928504694 +
                           a * (43.1622272220567 + a * (7.21175825088309 + a * (0.564195517478974 + a * (-1.36864857382717e-7)))))));
        const double s =
            300.459260956983 +
            a * (790.950925327898 +
                 a * (931.35409485061 +
                      a * (638.980264465631 + a * (277.585444743988 + a * (77.0001529352295 + a * (12.7827273196294 + a))))));
        const float e = std::exp(-(x * x));
        v = 1.0 - double(e) * r / s;
    } else if (ax < 5.8f) {
        const float w = x * x;
        const double f = 1.0 / double(w);
        const double u =
            0.282094791773523 + f * (4.6580782871847 + f * (21.3688200555087 + f * (26.2370141675169 + f * 2.10144126479064)));
        const double vv =
            1.0 + f * (18.0124575948747 + f * (99.0191814623914 + f * (187.11481179959 + f * 94.153775055546)));
        const float quotient = float((0.564189612865448 - u / (double(w) * vv)) / double(ax));
        v = 1.0 - double(std::exp(-w)) * double(quotient);
    } else {
        // From 5.8 on erfc is below 1e-15, which a float next to 1 cannot show.
        v = 1.0;
    }
    return float(x < 0.0f ? -v : v);
}

int Factorial(int n) {
    // 12! = 479001600 fits, while 13! = 6227020800 would overflow the signed product.
    if (n > 12) return 0;
    int f = 1;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

float Factorial_sp(int n) {
    float f = 1.0f;
    for (int i = 2; i <= n; ++i) f *= float(i);
    return f;
}

double Factorial_dp(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= double(i);
    return f;
}

}  // namespace LTCX_Math_General
