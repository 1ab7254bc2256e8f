/*
 * Evaluates Debye functions by whichever method is accurate for the order and argument. Debye_dp
 * is the dispatcher: orders 1 to 4 with x >= 0 go to Debye_Order, while negative arguments and
 * higher orders go to Debyen, which is limited to |x| <= 2 pi. Debye_Order uses a Chebyshev sum
 * through Cheval up to x = 4 and an asymptotic value less exponential terms above it; Debyen uses
 * a power series or Gauss quadrature. The cutoffs and the quadrature rule are computed once, on
 * first use, and shared read-only afterwards. A refused input gives 0, but so does a very large x
 * without any error, so callers must consult the error state.
 */
#include "math/debye.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "math/narrowing.hpp"

namespace LTCX_Math_General {

using LTCX_Error::Set_Error;

namespace {

// The Bernoulli series converges only inside this radius, since t / (e^t - 1) has its nearest
// poles at +-2 pi i.
constexpr double Two_Pi = 6.283185307179586;
constexpr double Eps = std::numeric_limits<double>::epsilon();
constexpr double Xmin = std::numeric_limits<double>::min();

// Asymptotic constants: D1 ~ 1/(x DEBINF1), D2 ~ DEBINF2/x^2,
// D3 ~ 1/(DEBINF3 x^3), D4 ~ DEBINF4/x^4.
constexpr double Debinf1 = 0.60792710185402665;
// Each constant is n times the integral taken to infinity; orders 1 and 3 hold the reciprocal,
// e.g. 1 / 0.05133 = 19.48 = pi^4 / 5.
constexpr double Debinf2 = 4.8082276126383769;
constexpr double Debinf3 = 0.05132991127342167;
constexpr double Debinf4 = 99.54506449376352;

// B2, B4, ..., B24.
constexpr double Bernoulli[12] = {
    1.0 / 6.0, -1.0 / 30.0,     1.0 / 42.0,      -1.0 / 30.0,       5.0 / 66.0,       -691.0 / 2730.0,
    7.0 / 6.0, -3617.0 / 510.0, 43867.0 / 798.0, -174611.0 / 330.0, 854513.0 / 138.0, -236364091.0 / 2730.0};

// Machine-dependent limits, fixed once for the process.
struct Limits {
    // Highest coefficient index to use, not a count: Cheval sums nterms + 1 coefficients.
    int nterms[4];
    // Rising cutoffs in x: about 4.2e-8 (xlow), 35.4 (xupper) and 708.4 (xlim1), then xlim2 per
    // order, beyond which the result would fall below Xmin.
    double xlow, xupper, xlim1, xlim2[4];
};

// Scans from the end, so small coefficients in the middle of the table are kept; only the
// negligible tail is dropped.
int Terms_Needed(const std::array<double, Debye_Terms>& a) {
    const double tiny = Eps / 100.0;
    for (int k = int(Debye_Terms) - 1; k >= 0; --k)
        if (std::abs(a[std::size_t(k)]) > tiny) return k;
    return 0;
}

const Limits& Machine_Limits() {
    static const Limits limits = [] {
        Limits l{};
        l.nterms[0] = Terms_Needed(ADEB1);
        l.nterms[1] = Terms_Needed(ADEB2);
        l.nterms[2] = Terms_Needed(ADEB3);
        l.nterms[3] = Terms_Needed(ADEB4);
        l.xlow = std::sqrt(8.0 * Eps);
        l.xupper = -std::log(2.0 * Eps);
        l.xlim1 = -std::log(Xmin);
        l.xlim2[0] = std::numeric_limits<double>::infinity();  // order 1 never underflows
        l.xlim2[1] = std::sqrt(Debinf2 / Xmin);
        l.xlim2[2] = std::cbrt(1.0 / (Debinf3 * Xmin));
        l.xlim2[3] = std::pow(Debinf4 / Xmin, 0.25);
        return l;
    }();
    return limits;
}

// Nodes and weights of the 64-point Gauss-Legendre rule on [0, 1].
constexpr int Gauss_Points = 64;
struct Gauss_Rule {
    double node[Gauss_Points], weight[Gauss_Points];
};

const Gauss_Rule& Gauss_Legendre() {
    static const Gauss_Rule rule = [] {
        Gauss_Rule r{};
        const int m = Gauss_Points;
        for (int i = 0; i < (m + 1) / 2; ++i) {
            // Starting guess for the i-th root of the Legendre polynomial, counted down from +1;
            // Newton steps refine it. Only half the roots are sought, the rest being their mirror
            // images.
            double z = std::cos(3.141592653589793 * (i + 0.75) / (m + 0.5)), dp = 0.0;
            for (int iter = 0; iter < 100; ++iter) {
                double p0 = 1.0, p1 = 0.0;
                for (int j = 1; j <= m; ++j) {
                    const double p2 = p1;
                    p1 = p0;
                    p0 = ((2.0 * j - 1.0) * z * p1 - (j - 1.0) * p2) / j;
                }
                // After the recurrence p0 is P_m(z) and p1 is P_(m-1)(z), which together give the
                // derivative.
                dp = m * (z * p0 - p1) / (z * z - 1.0);
                const double dz = p0 / dp;
                z -= dz;
                if (std::abs(dz) < 1e-16) break;
            }
            const double w = 1.0 / ((1.0 - z * z) * dp * dp);  // 2 / ((1 - z^2) P'^2), halved for [0, 1]
            r.node[i] = 0.5 * (1.0 - z);
            r.node[m - 1 - i] = 0.5 * (1.0 + z);
            r.weight[i] = r.weight[m - 1 - i] = w;
        }
        return r;
    }();
    return rule;
}

// D_n(x) = n * integral_0^1 u^(n-1) (x u) / (e^(x u) - 1) du: an analytic
// integrand on [0, 1] for |x| <= 2 pi, so the Gauss rule is exact to
// rounding where the truncated Bernoulli series is not (near 2 pi the twelve
// terms give even negative values).
double Debye_Quadrature(int n, double x) {
    const Gauss_Rule& rule = Gauss_Legendre();
    // For high orders u^(n-1) lives in the last ~40/n of the interval: that
    // part gets a rule of its own.
    const double split = n > 40 ? 1.0 - 40.0 / n : 0.0;
    double total = 0.0;
    // Up to order 40 split is 0 and the first panel is skipped as empty; for n = 80 the panels are
    // [0, 0.5] and [0.5, 1].
    for (const auto& [lo, hi] : {std::pair{0.0, split}, std::pair{split, 1.0}}) {
        if (hi <= lo) continue;
        double sum = 0.0;
        for (int i = 0; i < Gauss_Points; ++i) {
            const double u = lo + (hi - lo) * rule.node[i], xu = x * u;
            // expm1 keeps the digits that e^xu - 1 would lose for small xu; at xu = 0 the quotient
            // is 0/0 and its limit 1 is used.
            sum += rule.weight[i] * std::pow(u, n - 1) * (xu == 0.0 ? 1.0 : xu / std::expm1(xu));
        }
        total += (hi - lo) * sum;
    }
    return n * total;
}

// Below it the twelve Bernoulli terms are exact to rounding.
constexpr double Series_Limit = 1.5;

const std::array<double, Debye_Terms>& Table(int order) {
    switch (order) {
        case 1:
            return ADEB1;
        case 2:
            return ADEB2;
        case 3:
            return ADEB3;
        default:
            return ADEB4;
    }
}

// The common frame of Debye1..Debye4; `order` is 1..4.
double Debye_Order(int order, double x) {
    static constexpr const char* negative[4] = {
        "DEBYE1 doesn't work with negative Argument", "DEBYE2 doesn't work with negative Argument",
        "DEBYE3 doesn't work with negative Argument", "DEBYE4 doesn't work with negative Argument"};
    if (std::isnan(x)) return x;
    if (x < 0.0) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, negative[order - 1]);
        return 0.0;
    }
    const Limits& lim = Machine_Limits();
    if (x <= 4.0) {
        // So close to 0 the quadratic start of the power series is enough, e.g. 1 - x/4 + x^2/36
        // for order 1.
        if (x < lim.xlow) {
            switch (order) {
                case 1:
                    return ((x - 9.0) * x + 36.0) / 36.0;
                case 2:
                    return ((x - 8.0) * x + 24.0) / 24.0;
                case 3:
                    return ((x - 7.5) * x + 20.0) / 20.0;
                default:
                    return ((2.5 * x - 18.0) * x + 45.0) / 45.0;
            }
        }
        // Maps 0..4 onto -1..1 (x = 2 gives -0.5). The 1 is taken off in two halves to limit
        // rounding error near the ends.
        const double t = ((x * x / 8.0) - 0.5) - 0.5;
        const double sum = Cheval(lim.nterms[order - 1], Table(order), t);
        // The tables hold D_n(x) + n x / (2 (n + 1)), so that linear part comes off here: 1/4,
        // 1/3, 3/8 and 2/5 of x.
        switch (order) {
            case 1:
                return sum - 0.25 * x;
            case 2:
                return sum - x / 3.0;
            case 3:
                return sum - 0.375 * x;
            default:
                return sum - 0.4 * x;
        }
    }
    // Must come before the powers of x below, which could overflow for a huge x.
    if (x > lim.xlim2[order - 1]) return 0.0;
    double asym;
    switch (order) {
        case 1:
            asym = 1.0 / (x * Debinf1);
            break;
        case 2:
            asym = Debinf2 / (x * x);
            break;
        case 3:
            asym = 1.0 / (Debinf3 * x * x * x);
            break;
        default:
            asym = Debinf4 / (x * x * x * x);
            break;
    }
    // From here e^-x is below the smallest normal number and the correction vanishes beside asym.
    if (x >= lim.xlim1) return asym;
    const double e = std::exp(-x);
    double sum;
    // e^-x is now under 2 Eps, so the first exponential term alone suffices.
    if (x > lim.xupper) {
        switch (order) {
            case 1:
                sum = 1.0 + 1.0 / x;
                break;
            case 2:
                sum = ((x + 2.0) * x + 2.0) / (x * x);
                break;
            case 3:
                sum = (((x + 3.0) * x + 6.0) * x + 6.0) / (x * x * x);
                break;
            default:
                sum = ((((x + 4.0) * x + 12.0) * x + 24.0) * x + 24.0) / (x * x * x * x);
                break;
        }
    } else {
        // Number of terms k for which e^(-k x) stays above Xmin: 70 for x = 10.
        double rk = std::trunc(lim.xlim1 / x);
        const int nexp = int(rk);
        double xk = rk * x;
        sum = 0.0;
        // Horner's scheme in e^-x, from the smallest term up. rk and xk must step down with i, as
        // they stand for k and k x in each term.
        for (int i = nexp; i >= 1; --i) {
            const double u = 1.0 / xk;
            double term;
            switch (order) {
                case 1:
                    term = (1.0 + u) / rk;
                    break;
                case 2:
                    term = ((2.0 * u + 2.0) * u + 1.0) / rk;
                    break;
                case 3:
                    term = (((6.0 * u + 6.0) * u + 3.0) * u + 1.0) / rk;
                    break;
                default:
                    term = ((((24.0 * u + 24.0) * u + 12.0) * u + 4.0) * u + 1.0) / rk;
                    break;
            }
            sum = sum * e + term;
            rk -= 1.0;
            xk -= x;
        }
    }
    // The sum lacks one factor e^-x, supplied here. Subtracting the tail integral from x to
    // infinity leaves the part from 0 to x.
    return order == 1 ? asym - sum * e : asym - order * sum * e;
}

}  // namespace

double Cheval(int n, std::span<const double> a, double t) {
    if (n < 0 || std::size_t(n) >= a.size()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Cheval: fewer Chebyshev coefficients than terms asked for");
        return 0.0;
    }
    // Plain Clenshaw recurrence loses accuracy near the ends of the range, so there the recurrence
    // runs on differences (here sums) with the small quantity 2 (t + 1) as multiplier.
    if (t <= -0.6) {  // Reinsch, near -1
        const double tt = 2.0 * ((t + 0.5) + 0.5);
        double w1 = 0.0, w2 = 0.0, u1 = 0.0, u2;
        for (int i = n; i >= 0; --i) {
            w2 = w1;
            u2 = u1;
            w1 = tt * u2 + a[std::size_t(i)] - w2;
            u1 = w1 - u2;
        }
        return 0.5 * (w1 - w2);
    }
    if (t < 0.6) {  // Clenshaw
        const double tt = 2.0 * t;
        double u0 = 0.0, u1 = 0.0, u2 = 0.0;
        for (int i = n; i >= 0; --i) {
            u2 = u1;
            u1 = u0;
            u0 = tt * u1 + a[std::size_t(i)] - u2;
        }
        // The halved difference is what counts a(0) at half weight: with n = 0 it gives a(0)/2.
        return 0.5 * (u0 - u2);
    }
    // Reinsch, near +1
    const double tt = 2.0 * ((t - 0.5) - 0.5);
    double w1 = 0.0, w2 = 0.0, u1 = 0.0, u2;
    for (int i = n; i >= 0; --i) {
        w2 = w1;
        u2 = u1;
        w1 = tt * u2 + a[std::size_t(i)] + w2;
        u1 = w1 + u2;
    }
    return 0.5 * (w1 + w2);
}

double Debye1(double x) { return Debye_Order(1, x); }
double Debye2(double x) { return Debye_Order(2, x); }
double Debye3(double x) { return Debye_Order(3, x); }
double Debye4(double x) { return Debye_Order(4, x); }

// Negative x is valid here, as both the series and the quadrature hold for either sign.
double Debyen(int n, double x) {
    if (n < 1) {  // the series divides by 2k + n
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "The order for Debye function was ZERO!");
        return 0.0;
    }
    if (std::abs(x) > Two_Pi) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                  "The absolute value of argument for DEBYEN was greater than 2PI ");
        return 0.0;
    }
    if (std::abs(x) > Series_Limit) return Debye_Quadrature(n, x);
    const double x2 = x * x;
    double power = 1.0, factorial = 1.0, sum = 0.0;
    for (int k = 1; k <= 12; ++k) {
        power *= x2;
        factorial *= double(2 * k - 1) * double(2 * k);
        // power is x^(2k) and factorial (2k)!. For n = 1, x = 1 the first term is (1/6) / (3 * 2)
        // = 0.0278, and the result is near 1 - 0.25 + 0.0278 - 0.0003 = 0.7775.
        sum += Bernoulli[k - 1] * power / ((2 * k + n) * factorial);
    }
    return 1.0 - n * x / (2.0 * (n + 1)) + n * sum;
}

double Debye_dp(int n, double x) {
    if (n <= 0) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "The order for Debye function was ZERO!");
        return 0.0;
    }
    if (x < 0.0) {
        // Orders 1 to 4 come here too when x is negative, because Debye_Order refuses it.
        if (std::abs(x) <= Two_Pi) return Debyen(n, x);
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "The argument is negative and less than 2Pi");
        return 0.0;
    }
    // No upper limit on x for these orders; from order 5 on there is no large-x form, hence the
    // bound below.
    if (n <= 4) return Debye_Order(n, x);
    if (x > Two_Pi) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "The argument was greater then 2Pi and the order >= 5!");
        return 0.0;
    }
    return Debyen(n, x);
}

// Works in double and checks the range before narrowing, so the conversion itself cannot overflow.
float Debye_sp(int n, float x) {
    const double value = Debye_dp(n, double(x));
    if (!LTCX_Narrow::Fits<float>(value)) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                  "The value is greater than huge value for real case! in Debye Function");
        return 0.0f;
    }
    return float(value);
}

}  // namespace LTCX_Math_General
