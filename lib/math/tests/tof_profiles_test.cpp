/*
 * Checks the time-of-flight peak shapes, and the erfc and exponential-integral functions beneath
 * them, against the standard library, stored high-precision numbers, finite differences and each
 * other. The pointwise functions are tested first, and the stateful walkers later use them as one
 * of their references. Small helpers hold the shared numerical differencing and the derivative
 * tolerance. Most output variables are loaded with non-zero values before a refused call, so that
 * a function that leaves them alone is caught. The only global state touched is the Lorentzian
 * switch, which the threaded test sets and then resets.
 */
#include "math/tof_profiles.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

using namespace tof_profiles;
using cd = std::complex<double>;

namespace {

// Turns a squared full width at half maximum into a Gaussian variance, s2 = c_fwhm * h * h. For h
// = 1.4 that gives s2 = 0.3535.
constexpr double c_fwhm = 0.18033688011112042;

// Fourth-order central difference.
double Central_Difference(const std::function<double(double)>& f, double x, double h) {
    // The weights 8 and -1 cancel the h^2 error term. For f = x^3 at x = 0 with h = 1 this gives
    // (8 * 2 - 16) / 12 = 0, the exact slope, where the two inner points alone would give 1. The
    // function is evaluated at x - 2h to x + 2h but not at x itself, so all four points must lie
    // in its domain.
    return (8.0 * (f(x + h) - f(x - h)) - (f(x + 2 * h) - f(x - 2 * h))) / (12.0 * h);
}

// The tolerance is relative to the numeric slope plus a scale from the caller, usually the value
// divided by the parameter. Without that scale a slope passing through zero would leave no room
// for the rounding of the differences. A scale of 0 makes the check purely relative.
void Expect_Derivative(const char* what, double analytic, double numeric, double scale, const std::string& where) {
    EXPECT_NEAR(analytic, numeric, 2e-5 * (std::fabs(numeric) + scale)) << what << " at " << where;
}

// exp(z) E1(z) by the plain backward recurrence of its continued fraction
// 1/(z+ 1/(1+ 1/(z+ 2/(1+ 2/(z+ ...))))), deep enough to converge.
cd Backward_Fraction(cd z, int levels) {
    // Starting from zero cuts the fraction off below the deepest level; the error of that cut
    // fades as more levels are added.
    cd c = 0.0;
    // Runs from the deepest level outwards, because each level needs the finished value of the one
    // inside it. For z = 1, two levels give c = 2/3, then c = 0.625 and a result of 1/1.625 =
    // 0.615; one level alone gives 0.667, and the true value is 0.596.
    for (int k = levels; k >= 1; --k) c = double(k) / (1.0 + double(k) / (z + c));
    return 1.0 / (z + c);
}

}  // namespace

TEST(ErrorFunction, FitAgreesWithTheLibraryErfc) {
    EXPECT_NEAR(Derfcc(0.0), 1.0, 1e-7);
    // The expected value is the constant rounded to 12 decimals, not the full 2/sqrt(pi). The two
    // differ by about 5e-13, which is why the comparison with the exact formula in the loop allows
    // 1e-12.
    EXPECT_DOUBLE_EQ(Derfccp(0.0), -1.128379167096);
    // The step 0.125 is exact in binary, so x lands on 0 exactly and every grid point converts to
    // float without loss.
    for (double x = -4.0; x <= 9.0; x += 0.125) {
        // The error is measured relative to erfc itself. At x = 9 erfc is about 4e-37, and an
        // absolute tolerance would accept a plain zero there.
        EXPECT_NEAR(Derfcc(x), std::erfc(x), 1.3e-7 * std::erfc(x)) << x;
        // At 0 the reflection would demand that twice the fitted value be 2 to 1e-15, but the fit
        // is only held to 1e-7 there.
        if (x != 0.0) {
            EXPECT_NEAR(Derfcc(-x), 2.0 - Derfcc(x), 1e-15) << x;
        }
        // Single precision: the exponent -x^2 + P carries a rounding of order x^2 ulp.
        const double xs = float(x);
        // The allowance grows with the square of the argument: at x = 9 it is 3e-7 * 82, about
        // 2.5e-5 of erfc.
        EXPECT_NEAR(Erfcc(float(x)), std::erfc(xs), 3e-7 * (1 + xs * xs) * std::erfc(xs)) << x;
        EXPECT_NEAR(Derfccp(x), -2.0 / std::sqrt(M_PI) * std::exp(-x * x), 1e-12) << x;
        EXPECT_NEAR(Erfccp(float(x)), -2.0 / std::sqrt(M_PI) * std::exp(-double(float(x)) * float(x)), 1e-6) << x;
    }
}

TEST(ExpiE1, ZeroGivesTheLargeSentinel) {
    EXPECT_EQ(Expi_E1(cd(0.0, 0.0)), cd(1.0e300, 0.0));
}

TEST(ExpiE1, RealArgumentsAgreeWithTheExponentialIntegral) {
    // E1(x) = -Ei(-x) for x > 0; E1(-x) = -Ei(x) - i pi on the branch used.
    for (double x : {0.1, 1.0, 5.0, 9.9, 10.5, 15.0, 30.0, 80.0}) {
        const cd v = Expi_E1(cd(x, 0.0));
        // The function under test already contains the factor exp(z), so the library integral has
        // to be multiplied by it before the two can be compared.
        const double ref = -std::exp(x) * std::expint(-x);
        EXPECT_NEAR(v.real(), ref, 1e-8 * ref) << x;  // the series cancels near |z| = 10
        EXPECT_NEAR(v.imag(), 0.0, 1e-15) << x;
    }
    const cd v30 = Expi_E1(cd(30.0, 0.0));
    // For real x > 0 the scaled integral lies strictly between 1/(x + 1) and 1/x, a check that
    // does not depend on the library's expint.
    EXPECT_GT(v30.real(), 1.0 / 31.0);
    EXPECT_LT(v30.real(), 1.0 / 30.0);
    for (double x : {0.5, 5.0, 15.0, 19.5, 25.0, 40.0}) {
        const cd v = Expi_E1(cd(-x, 0.0));
        const double ref = -std::exp(-x) * std::expint(x);
        EXPECT_NEAR(v.real(), ref, 3e-8 * std::fabs(ref)) << -x;
        // The argument has imaginary part +0, so it counts as the upper side of the cut along the
        // negative real axis. There E1 has imaginary part -pi, and the factor exp(-x) scales it.
        EXPECT_NEAR(v.imag(), -M_PI * std::exp(-x), 1e-10 * std::exp(-x)) << -x;
    }
}

TEST(ExpiE1, SatisfiesItsDifferentialEquationOnBothSidesOfTheSwitch) {
    // d/dz [exp(z) E1(z)] = exp(z) E1(z) - 1/z.
    for (cd z : {cd(3, 4), cd(8, -5), cd(-7, 6), cd(12, 3), cd(-12, 10), cd(0.5, 19.9), cd(25, 25), cd(-19, 2),
                 cd(-30, 8), cd(60, -1), cd(0.2, -45)}) {
        // A step along the real axis is enough, since an analytic function has the same derivative
        // in every direction. The formula is written out again because Central_Difference handles
        // real values only.
        const double h = 1e-2;
        const cd num = (8.0 * (Expi_E1(z + h) - Expi_E1(z - h)) - (Expi_E1(z + 2 * h) - Expi_E1(z - 2 * h))) / (12 * h);
        // The right-hand side of the equation uses the function's own value, so this tests
        // consistency between neighbouring points and needs no outside reference.
        const cd ref = Expi_E1(z) - 1.0 / z;
        EXPECT_NEAR(std::abs(num - ref), 0.0, 1e-6 * std::abs(ref)) << z;
        // Conjugate symmetry off the cut.
        EXPECT_NEAR(std::abs(Expi_E1(std::conj(z)) - std::conj(Expi_E1(z))), 0.0, 1e-14) << z;
    }
}

TEST(ExpiE1, ContinuedFractionMatchesADeepBackwardEvaluation) {
    for (cd z : {cd(10.5, 0.3), cd(12, 7), cd(0.1, 25), cd(30, -30), cd(-15, 18), cd(-25, 40)}) {
        // The reference shares no code with the function under test and spends a fixed 4000 levels
        // on every point instead of testing for convergence.
        const cd ref = Backward_Fraction(z, 4000);
        EXPECT_NEAR(std::abs(Expi_E1(z) - ref), 0.0, 1e-13 * std::abs(ref)) << z;
    }
}

TEST(ExpiE1, EveryMethodMatchesADeepBackwardEvaluation) {
    // Points where the fraction needs few levels (near and far), where the
    // asymptotic series serves (large |z| close to the cut) and where only
    // the power series does (moderate |z| close to the cut), on both sides.
    for (cd z : {cd(2.5, 0.4), cd(-3, 6), cd(45, -3), cd(150, 3), cd(-60, 5), cd(-140, -0.5), cd(-30, 2.5),
                 cd(-12, -1.5), cd(-4, 0.8), cd(1.5, -1)}) {
        // Several of these points lie close to the negative real axis, where the fraction
        // converges slowest, so the reference goes five times deeper than in the previous test.
        const cd ref = Backward_Fraction(z, 20000);
        EXPECT_NEAR(std::abs(Expi_E1(z) - ref), 0.0, 1e-13 * std::abs(ref)) << z;
    }
}

TEST(ExpiE1, ContinuousAcrossTheSeriesBoundary) {
    for (double theta : {0.0, 0.7, 1.5, -1.2}) {
        // The two points straddle |z| = 10 and lie 2e-9 apart. The function itself changes by only
        // a few parts in 1e10 over that distance, so a difference above 1e-8 would come from a
        // mismatch between methods.
        const cd in = std::polar(10.0 - 1e-9, theta), out = std::polar(10.0 + 1e-9, theta);
        EXPECT_NEAR(std::abs(Expi_E1(in) - Expi_E1(out)), 0.0, 1e-8 * std::abs(Expi_E1(in))) << theta;
    }
}

TEST(TofJorgensen, KnownValueAndSymmetry) {
    float v = 0;
    ASSERT_TRUE(Tof_Jorgensen(0.0f, 1.0f, 1.0f, 1.0f, 0.0f, false, v, nullptr));
    EXPECT_NEAR(v, 0.36720f, 5e-6f);
    for (bool lor : {false, true})
        for (float dt : {0.1f, 0.7f, 2.5f, 9.0f}) {
            float vp = 0, vm = 0;
            Tof_Jorgensen(dt, 0.6f, 0.6f, 1.3f, 0.3f, lor, vp, nullptr);
            Tof_Jorgensen(-dt, 0.6f, 0.6f, 1.3f, 0.3f, lor, vm, nullptr);
            // With alpha equal to beta, reversing the sign of dt only swaps the roles of the two
            // exponentials, so the values may differ by no more than single-precision rounding.
            EXPECT_NEAR(vp, vm, 2e-7f * vp) << dt << " lorentzian " << lor;
        }
}

namespace {
// References from a 30-digit evaluation of the same formulas with exact
// erfc and E1 (mpmath).
struct Jorgensen_Reference {
    // The order of the fields matters, as the table below fills them by position; ref is the
    // expected value for the parameters before it.
    double dt, alpha, beta, h, eta;
    bool lor;
    double ref;
};
// The first two rows differ only in the Lorentzian flag, which moves the value from 0.0971 to
// 0.0914. The third row repeats the parameters of the single-precision known-value test with more
// digits.
constexpr Jorgensen_Reference jorgensen_references[] = {{0.4, 0.8, 0.12, 0.9, 0.4, false, 0.097054230533097494},
                                                        {0.4, 0.8, 0.12, 0.9, 0.4, true, 0.091364614786583223},
                                                        {0.0, 1.0, 1.0, 1.0, 0.0, false, 0.36720321429862017},
                                                        {-3.0, 0.3, 0.05, 2.5, 0.7, true, 0.018340914354184575}};
}  // namespace

TEST(TofShapes, AgreeWithAnIndependentEvaluation) {
    for (const auto& c : jorgensen_references) {
        double v = 0;
        Tof_Jorgensen_dp(c.dt, c.alpha, c.beta, c.h, c.eta, c.lor, v, nullptr);
        EXPECT_NEAR(v, c.ref, 1e-8 * c.ref) << c.dt << " " << c.lor;
    }
    // Local counterpart of the reference struct for the moderator shape, again filled by position,
    // so its fields must stay in the order of the initialisers.
    struct V { double dt, d, alpha, beta, h, eta, kappa, w; bool lor; double ref; };
    for (auto c : {V{0.4, 1.6, 0.8, 0.12, 0.9, 0.4, 25, 1.25, false, 0.023115564923044676},
                   V{0.4, 1.6, 0.8, 0.12, 0.9, 0.4, 25, 1.25, true, 0.026577325778281859},
                   V{-2.0, 2.0, 0.5, 0.08, 1.5, 0.3, 40, 1.0, true, 0.001009066443581977}}) {
        double v = 0;
        Tof_Jorgensen_Vondreele_dp(c.dt, c.d, c.alpha, c.beta, c.h, c.eta, c.kappa, c.w, c.lor, v, nullptr);
        EXPECT_NEAR(v, c.ref, 1e-8 * c.ref) << c.dt << " " << c.lor;
    }
}

TEST(TofJorgensen, UnitArea) {
    // Both the Gaussian and the Lorentzian convolutions of the normalised
    // back-to-back exponential keep unit area.
    struct Case { double alpha, beta, h; bool lor; double half_range, tol; };
    // The ranges follow the slowest decay. With beta = 0.1 the exponential has fallen to exp(-20)
    // at 200, and likewise with 0.05 at 400. Lorentzian tails fall far more slowly: a width of 1
    // leaves about 1/(pi * 5000) = 6e-5 of the area outside the range, hence the wider tolerance
    // of 2e-4.
    for (auto c : {Case{0.5, 0.1, 2.0, false, 200.0, 1e-6}, Case{3.0, 0.05, 0.4, false, 400.0, 1e-6},
                   Case{0.5, 0.2, 1.0, true, 5000.0, 2e-4}}) {
        const double step = 0.01;
        double area = 0;
        for (double dt = -c.half_range; dt <= c.half_range; dt += step) {
            double v = 0;
            // Eta is 1 so that the Lorentzian case integrates that part alone; the Gaussian cases
            // do not depend on it.
            Tof_Jorgensen_dp(dt, c.alpha, c.beta, c.h, 1.0, c.lor, v, nullptr);
            area += v * step;
        }
        EXPECT_NEAR(area, 1.0, c.tol) << c.alpha << " " << c.beta << " " << c.h;
    }
}

TEST(TofJorgensen, SteepExponentialsTendToTheGaussian) {
    // alpha = beta = 200 against a Gaussian of variance c H^2: the erfc
    // arguments are near 60, where exp(-y^2) alone underflows; the shape must
    // not drop to zero there.
    for (double h : {1.0, 5.0}) {
        double v = 0;
        // For h = 1 the erfc argument is alpha * sigma / sqrt(2) = 200 * 0.4247 / 1.414, about 60;
        // for h = 5 it is about 300.
        Tof_Jorgensen_dp(0.0, 200.0, 200.0, h, 0.0, false, v, nullptr);
        // 0.93943727 is 1/sqrt(2 pi c_fwhm), the peak height of a unit-area Gaussian of width 1,
        // and the height falls as 1/h.
        EXPECT_NEAR(v, 0.93943727 / h, 2e-3 / h) << h;
        float vs = 0;
        Tof_Jorgensen(0.3f * float(h), 200.0f, 200.0f, float(h), 0.0f, false, vs, nullptr);
        // The offset is 0.3 h, so h cancels in dt^2 / (2 s2) and the exponent is -0.2495 for both
        // widths.
        const double g = 0.93943727 / h * std::exp(-0.09 / (2 * c_fwhm));
        EXPECT_NEAR(vs, g, 3e-3 * g) << h;
    }
}

TEST(TofJorgensen, DerivativesAgreeWithFiniteDifferences) {
    struct Case { double dt, alpha, beta, h, eta; bool lor; };
    const std::vector<Case> cases = {
        {0.4, 0.8, 0.12, 0.9, 0.4, false}, {0.4, 0.8, 0.12, 0.9, 0.4, true},  {-1.5, 0.3, 0.05, 2.5, 0.7, true},
        {3.0, 2.0, 0.5, 0.6, 0.2, false},  {-0.2, 1.0, 1.0, 1.0, 0.5, true},  {0.05, 5.0, 3.0, 0.05, 0.3, false},
        {0.01, 5.0, 3.0, 0.05, 0.3, true}, {12.0, 0.1, 0.02, 6.0, 0.5, true}, {-40.0, 0.4, 0.1, 30.0, 0.1, true},
        {0.0, 40.0, 30.0, 0.02, 0.0, false},
        {-90.0, 0.8, 0.12, 0.9, 0.4, true}};  // Gaussian part below 1e-30: the Lorentzian derivatives alone
    for (const Case& c : cases) {
        const std::string where = "dt=" + std::to_string(c.dt) + " a=" + std::to_string(c.alpha) +
                                  " b=" + std::to_string(c.beta) + " H=" + std::to_string(c.h) +
                                  (c.lor ? " L" : " G");
        double v = 0;
        Tof_Derivatives_dp d;
        ASSERT_TRUE(Tof_Jorgensen_dp(c.dt, c.alpha, c.beta, c.h, c.eta, c.lor, v, &d));
        // Takes the five numeric parameters as arguments so that each difference below can vary
        // one and hold the others. It passes no derivative pointer, so the plain value is what
        // gets differenced.
        auto f = [&](double dt, double a, double b, double h, double e) {
            double r = 0;
            Tof_Jorgensen_dp(dt, a, b, h, e, c.lor, r, nullptr);
            return r;
        };
        // A relative step, so that narrow and wide peaks are sampled alike. The dt step scales
        // with the width instead of with dt, and the eta step is absolute, because both dt and eta
        // are zero in one of the cases.
        const double hs = 1e-3;
        Expect_Derivative("D_Dt", d.D_Dt, Central_Difference([&](double x) { return f(x, c.alpha, c.beta, c.h, c.eta); }, c.dt, hs * c.h), v / c.h, where);
        Expect_Derivative("D_Alpha", d.D_Alpha, Central_Difference([&](double x) { return f(c.dt, x, c.beta, c.h, c.eta); }, c.alpha, hs * c.alpha), v / c.alpha, where);
        Expect_Derivative("D_Beta", d.D_Beta, Central_Difference([&](double x) { return f(c.dt, c.alpha, x, c.h, c.eta); }, c.beta, hs * c.beta), v / c.beta, where);
        Expect_Derivative("D_Fwhm", d.D_Fwhm, Central_Difference([&](double x) { return f(c.dt, c.alpha, c.beta, x, c.eta); }, c.h, hs * c.h), v / c.h, where);
        Expect_Derivative("D_Eta", d.D_Eta, Central_Difference([&](double x) { return f(c.dt, c.alpha, c.beta, c.h, x); }, c.eta, 1e-3), v, where);
        // sigma^2 = c H^2
        EXPECT_NEAR(d.D_Sigma2, d.D_Fwhm / (2 * c_fwhm * c.h), 1e-12 * std::fabs(d.D_Sigma2)) << where;
    }
}

TEST(TofJorgensenGauss, MatchesTheFullShapeAndItsOwnDerivatives) {
    for (double dt : {-2.0, -0.3, 0.0, 0.8, 4.0}) {
        const double alpha = 0.7, beta = 0.15, h = 1.4, s2 = c_fwhm * h * h;
        double v1 = 0, v2 = 0;
        Tof_Derivatives_dp d1, d2;
        // Eta is 0.5 here although the Gauss form has no such parameter: with the Lorentzian flag
        // off it must not affect the result.
        Tof_Jorgensen_dp(dt, alpha, beta, h, 0.5, false, v1, &d1);
        ASSERT_TRUE(Tof_Jorgensen_Gauss_dp(dt, alpha, beta, s2, v2, &d2));
        EXPECT_NEAR(v1, v2, 1e-14);
        EXPECT_NEAR(d1.D_Dt, d2.D_Dt, 1e-12);
        EXPECT_NEAR(d1.D_Alpha, d2.D_Alpha, 1e-12);
        EXPECT_NEAR(d1.D_Beta, d2.D_Beta, 1e-12);
        // The Gauss form is given a variance, yet it must also fill the derivative with respect to
        // the width, consistent with h = 1.4.
        EXPECT_NEAR(d1.D_Fwhm, d2.D_Fwhm, 1e-12);
        auto f = [&](double x) {
            double r = 0;
            Tof_Jorgensen_Gauss_dp(dt, alpha, beta, x, r, nullptr);
            return r;
        };
        Expect_Derivative("D_Sigma2", d2.D_Sigma2, Central_Difference(f, s2, 1e-3 * s2), v2 / s2, std::to_string(dt));
        float vs = 0;
        Tof_Derivatives ds;
        // Marker values for the two fields this shape does not own; they must survive the call, so
        // a caller who reads them has to set them.
        ds.D_Eta = 7.0f;
        ds.D_Kappa = 8.0f;
        Tof_Jorgensen_Gauss(float(dt), float(alpha), float(beta), float(s2), vs, &ds);
        // The absolute term covers points where the value is small enough for single-precision
        // rounding to exceed the relative part.
        EXPECT_NEAR(vs, v2, 1e-6 * v2 + 1e-9);
        EXPECT_EQ(ds.D_Eta, 7.0f);  // not a field of this shape
        EXPECT_EQ(ds.D_Kappa, 8.0f);
    }
}

TEST(TofJorgensen, FarTailGivesZeroGaussianDerivativesAndKeepsForeignFields) {
    float v = 1;
    Tof_Derivatives d;
    d.D_Kappa = 3.0f;
    d.D_Dt = 5.0f;
    // The value falls to the order of 1e-35, which a float can still hold, yet the derivatives are
    // expected to be exactly zero. The 5 stored beforehand shows that D_Dt is written and not
    // merely skipped.
    Tof_Jorgensen(-80.0f, 1.0f, 1.0f, 1.0f, 0.0f, false, v, &d);  // exp(-80)
    EXPECT_LT(v, 1e-30f);
    EXPECT_EQ(d.D_Dt, 0.0f);
    EXPECT_EQ(d.D_Alpha, 0.0f);
    EXPECT_EQ(d.D_Fwhm, 0.0f);
    EXPECT_EQ(d.D_Kappa, 3.0f);
}

TEST(TofJorgensen, ParametersOutsideTheDomainAreRefused) {
    struct Case { float dt, alpha, beta, h; };
    // Covers a zero or negative decay constant, a zero or negative width, a NaN position and an
    // infinite decay constant. NaN needs its own case because ordinary comparisons with it are
    // false.
    for (auto c : {Case{0, 0, 1, 1}, Case{0, 1, -1, 1}, Case{0, 1, 1, 0}, Case{0, 1, 1, -1}, Case{NAN, 1, 1, 1},
                   Case{0, INFINITY, 1, 1}}) {
        for (bool lor : {false, true}) {
            // Preloading the outputs shows that a refused call clears them as well as returning
            // false, so a caller who ignores the result reads zeros.
            float v = 5;
            Tof_Derivatives d;
            d.D_Dt = 9;
            EXPECT_FALSE(Tof_Jorgensen(c.dt, c.alpha, c.beta, c.h, 0.5f, lor, v, &d));
            EXPECT_EQ(v, 0.0f);
            EXPECT_EQ(d.D_Dt, 0.0f);
        }
        float v = 5;
        // The fourth argument of this form is the variance, so the zero and negative widths of the
        // table serve here as invalid variances.
        EXPECT_FALSE(Tof_Jorgensen_Gauss(c.dt, c.alpha, c.beta, c.h, v));
        EXPECT_EQ(v, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Moderator shape.

namespace {
// The parameters are kept in a struct so that tests can copy a case and change one field, by name
// or through a pointer to member. The initialisers are positional, so reordering the fields would
// silently change the cases.
struct VCase { double dt, d, alpha, beta, h, eta, kappa, w; bool lor; };

// Every evaluation made through this helper also checks that the parameters were accepted,
// including the shifted ones used for finite differences.
double Vondreele(const VCase& c, Tof_Derivatives_dp* d = nullptr) {
    double v = 0;
    EXPECT_TRUE(Tof_Jorgensen_Vondreele_dp(c.dt, c.d, c.alpha, c.beta, c.h, c.eta, c.kappa, c.w, c.lor, v, d));
    return v;
}
}  // namespace

TEST(TofVondreele, DerivativesAgreeWithFiniteDifferences) {
    // Many cases place beta on or near 0.95, 1 or 1.05 times alpha, where the weights of the shape
    // have a vanishing denominator; others use tiny widths or a far tail to reach different
    // numerical regimes.
    std::vector<VCase> cases = {
        {0.4, 1.6, 0.8, 0.12, 0.9, 0.4, 25, 1.25, false},
        {0.4, 1.6, 0.8, 0.12, 0.9, 0.4, 25, 1.25, true},
        {-1.2, 2.0, 0.5, 0.08, 1.5, 0.3, 40, 1.0, true},
        {5.0, 1.1, 0.3, 0.02, 2.0, 0.6, 80, 1.0, false},
        {2.0, 1.1, 0.3, 0.02, 2.0, 0.6, 80, 1.0, true},
        {0.1, 1.6, 0.8, 0.12, 0.05, 0.4, 25, 1.25, false},   // tiny width
        {0.03, 1.6, 0.8, 0.12, 0.05, 0.4, 25, 1.25, true},
        {0.4, 1.6, 0.8, 0.8 * 1.0015, 0.9, 0.4, 25, 1.25, true},   // beta near alpha
        {0.4, 1.6, 0.8, 0.8 * 0.9510, 0.9, 0.4, 25, 1.25, false},  // near 0.95 alpha
        {0.4, 1.6, 0.8, 0.8 * 1.0490, 0.9, 0.4, 25, 1.25, true},   // near 1.05 alpha
        {0.4, 1.6, 0.8, 1.6, 0.9, 0.4, 25, 1.25, true},            // beta above alpha
        {0.4, 1.6, 0.8, 0.8, 0.9, 0.4, 25, 1.25, true},            // on the decays
        {-0.5, 1.6, 0.8, 0.8 * 0.95, 0.9, 0.4, 25, 1.25, false},
        {1.5, 1.6, 0.8, 0.8 * 1.05, 0.9, 0.4, 25, 1.25, true},
        {0.4, 1.6, 0.8, 0.8 * (1 + 1e-9), 0.05, 0.4, 25, 1.25, true},  // and a tiny width there
        {-120.0, 1.6, 0.8, 0.12, 0.9, 0.4, 25, 1.25, true},        // Gaussian part below 1e-35
    };
    for (const VCase& c : cases) {
        const std::string where = "dt=" + std::to_string(c.dt) + " b=" + std::to_string(c.beta) +
                                  " H=" + std::to_string(c.h) + (c.lor ? " L" : " G");
        Tof_Derivatives_dp d;
        const double v = Vondreele(c, &d);
        ASSERT_TRUE(std::isfinite(v));
        // Differentiates with respect to whichever field is named: each evaluation works on a
        // fresh copy of the case, so the original parameters stay intact.
        auto fd = [&](double VCase::*field, double step) {
            return Central_Difference(
                [&](double x) {
                    VCase m = c;
                    m.*field = x;
                    return Vondreele(m);
                },
                c.*field, step);
        };
        Expect_Derivative("D_Dt", d.D_Dt, fd(&VCase::dt, 1e-3 * c.h), v / c.h, where);
        Expect_Derivative("D_Alpha", d.D_Alpha, fd(&VCase::alpha, 1e-5 * c.alpha), v / c.alpha, where);
        // The step is a hundred times finer than for the width. With beta = 0.7608 the stencil
        // reaches 1.5e-5 to each side, well short of the special point 0.76 at distance 8e-4,
        // while a relative step of 1e-3 would cross it.
        Expect_Derivative("D_Beta", d.D_Beta, fd(&VCase::beta, 1e-5 * c.beta), v / c.beta, where);
        Expect_Derivative("D_Fwhm", d.D_Fwhm, fd(&VCase::h, 1e-3 * c.h), v / c.h, where);
        Expect_Derivative("D_Eta", d.D_Eta, fd(&VCase::eta, 1e-3), v, where);
        Expect_Derivative("D_Kappa", d.D_Kappa, fd(&VCase::kappa, 1e-3 * c.kappa), v / c.kappa, where);
        EXPECT_NEAR(d.D_Sigma2, d.D_Fwhm / (2 * c_fwhm * c.h), 1e-12 * std::fabs(d.D_Sigma2) + 1e-300);
    }
}

TEST(TofVondreele, BetaOnAnAlphaDecayGivesTheLimit) {
    // The weights divide by beta - 0.95 alpha, beta - alpha, beta - 1.05
    // alpha; the shape is smooth through those points. The limit is checked
    // against the cubic through regular points on either side.
    const double alpha = 0.8;
    // For alpha = 0.8 the special values of beta are 0.76, 0.80 and 0.84, and each is hit with
    // both peak types and on both sides of the peak.
    for (double pole : {0.95 * alpha, alpha, 1.05 * alpha})
        for (bool lor : {false, true})
            for (double dt : {-0.7, 0.4, 3.0}) {
                VCase c{dt, 1.6, alpha, pole, 0.9, 0.4, 25, 1.25, lor};
                Tof_Derivatives_dp d;
                const double v = Vondreele(c, &d);
                ASSERT_TRUE(std::isfinite(v) && std::isfinite(d.D_Beta) && std::isfinite(d.D_Alpha));
                auto at = [&](double b) {
                    VCase m = c;
                    m.beta = b;
                    return Vondreele(m);
                };
                // Regular points midway between the decays, cubic through them.
                const double s = 0.0125 * alpha;
                // Interpolates the value at the centre from four points that leave it out. With
                // alpha = 0.8, s is 0.01, so the outer points lie 0.02 away, halfway to the next
                // special value. The weights return a constant unchanged, (8 - 2) / 6 = 1, and
                // cancel a quadratic term, 4 * 2s^2 - 8s^2 = 0.
                const double lim = (4.0 * (at(pole - s) + at(pole + s)) - (at(pole - 2 * s) + at(pole + 2 * s))) / 6.0;
                EXPECT_NEAR(v, lim, 1e-8 * std::fabs(lim) + 1e-14) << pole << " " << dt << " " << lor;
                // The same weights as Central_Difference, taken in beta, so the analytic slope at
                // the special point is compared with one built from regular points only.
                const double slope = (8.0 * (at(pole + s) - at(pole - s)) - (at(pole + 2 * s) - at(pole - 2 * s))) / (12 * s);
                EXPECT_NEAR(d.D_Beta, slope, 1e-6 * (std::fabs(slope) + std::fabs(v))) << pole << " " << dt;
                float vs = 0;
                Tof_Derivatives ds;
                // Rounded to float, beta may miss the special value by a tiny amount, which is the
                // hardest place for a vanishing denominator; here the results only have to be
                // finite.
                EXPECT_TRUE(Tof_Jorgensen_Vondreele(float(dt), 1.6f, float(alpha), float(pole), 0.9f, 0.4f, 25.0f,
                                                    1.25f, lor, vs, &ds));
                EXPECT_TRUE(std::isfinite(vs) && std::isfinite(ds.D_Beta) && std::isfinite(ds.D_Kappa));
            }
}

TEST(TofVondreele, NegligibleSwitchRemovesBeta) {
    VCase c{0.4, 1.8, 0.8, 0.12, 0.9, 0.4, 0.6, 1.0, true};
    Tof_Derivatives_dp d;
    const double v = Vondreele(c, &d);
    EXPECT_GT(v, 0.0);
    // The bound is tied to the value and not set to exact zero, since a remnant of the switch may
    // survive at this small kappa.
    EXPECT_NEAR(d.D_Beta, 0.0, 1e-12 * v);
    EXPECT_NEAR(d.D_Kappa, 0.0, 1e-12 * v);
}

TEST(TofVondreele, ZeroKappaOrWavelengthIsTheNoSwitchLimit) {
    for (bool lor : {false, true}) {
        // A kappa of exactly zero has to be accepted and act as the limit of small kappa, with no
        // infinity or NaN from a division.
        VCase c{0.4, 1.6, 0.8, 0.12, 0.9, 0.4, 0.0, 1.25, lor};
        Tof_Derivatives_dp d0, d1, d2;
        const double v0 = Vondreele(c, &d0);
        VCase small = c;
        small.kappa = 1e-3;  // R = exp(-3e4) = 0
        const double v1 = Vondreele(small, &d1);
        VCase nolambda = c;
        nolambda.kappa = 25;
        // Reaches the same limit from the other side, with an ordinary kappa and d set to zero.
        nolambda.d = 0;
        const double v2 = Vondreele(nolambda, &d2);
        EXPECT_TRUE(std::isfinite(v0) && std::isfinite(d0.D_Kappa) && std::isfinite(d0.D_Beta));
        EXPECT_DOUBLE_EQ(v0, v1);
        EXPECT_DOUBLE_EQ(v0, v2);
        // Exactly zero, as the switch term has vanished; a mere finite value would not be enough.
        EXPECT_EQ(d0.D_Kappa, 0.0);
        EXPECT_EQ(d2.D_Kappa, 0.0);
    }
}

TEST(TofVondreele, AsymptoticErfcJoinsSmoothly) {
    // Term 4 (beta) has y = (beta sigma^2 - dt)/r; put y = 27 at dt0 and step
    // across it: the asymptotic form replaces the fit there.
    const double beta = 40.0, h = 1.0, s2 = c_fwhm * h * h, r = std::sqrt(2 * s2);
    // With these numbers beta * s2 = 7.213 and r = 0.6006, so dt0 = -9.002. A smaller dt means a
    // larger y, which is why dt0 + e is the side below 27 and dt0 - e the side above it.
    const double dt0 = beta * s2 - 27.0 * r;
    VCase c{dt0, 1.6, 45.0, beta, h, 0.0, 25, 1.25, false};
    auto at = [&](double dt) {
        VCase m = c;
        m.dt = dt;
        return Vondreele(m);
    };
    const double e = 1e-7;
    const double below = at(dt0 + e), above = at(dt0 - e), mid = 0.5 * (below + above);
    // Averaging the two sides cancels the ordinary linear slope of the shape across the step, so
    // what remains would show a jump between the two forms.
    EXPECT_NEAR(at(dt0), mid, 1e-6 * std::fabs(mid));
    EXPECT_TRUE(std::isfinite(mid));
}

TEST(TofVondreele, ParametersOutsideTheDomainAreRefused) {
    struct Case { float alpha, beta, h, kappa; };
    // Kappa is refused when negative only; zero is a valid input, as the no-switch test relies on.
    for (auto c : {Case{0, 0.1f, 1, 25}, Case{0.8f, 0, 1, 25}, Case{0.8f, 0.1f, 0, 25}, Case{0.8f, 0.1f, 1, -1},
                   Case{NAN, 0.1f, 1, 25}}) {
        float v = 5;
        Tof_Derivatives d;
        d.D_Kappa = 4;
        EXPECT_FALSE(Tof_Jorgensen_Vondreele(0.4f, 1.6f, c.alpha, c.beta, c.h, 0.4f, c.kappa, 1.25f, true, v, &d));
        EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(d.D_Kappa, 0.0f);
    }
}

TEST(TofShapes, LorentzianSwitchIsPerThreadAndCallsAreSafeConcurrently) {
    const int n = 4000;
    std::vector<float> serial(n), parallel(n);
    // Both loops derive their inputs from the index alone, so results can be compared whatever
    // thread computes them. dt runs from -20 to 19.99 and every third point is Lorentzian, so the
    // setting changes within each chunk of seven.
    auto params = [](int i, float& dt, bool& lor) {
        dt = -20.0f + 0.01f * float(i);
        lor = (i % 3) == 0;
    };
    for (int i = 0; i < n; ++i) {
        float dt;
        bool lor;
        params(i, dt, lor);
        float v1 = 0, v2 = 0;
        Tof_Jorgensen(dt, 0.6f, 0.1f, 1.2f, 0.4f, lor, v1, nullptr);
        Tof_Jorgensen_Vondreele(dt, 1.6f, 0.6f, 0.1f, 1.2f, 0.4f, 25.0f, 1.25f, lor, v2, nullptr);
        serial[i] = v1 + v2;
    }
    Tof_Lorentzian = true;  // each thread below sets its own
#pragma omp parallel for num_threads(8) schedule(dynamic, 7)
    // Each iteration writes only its own element of the result vector, so the threads need no
    // lock.
    for (int i = 0; i < n; ++i) {
        float dt;
        bool lor;
        params(i, dt, lor);
        // Must come before the two calls: these overloads take no Lorentzian flag and read the
        // switch instead. A switch shared between threads could change between this line and the
        // calls and give the other shape.
        Tof_Lorentzian = lor;
        float v1 = 0, v2 = 0;
        Tof_Derivatives d;
        Tof_Jorgensen(dt, 0.6f, 0.1f, 1.2f, 0.4f, v1, &d);
        Tof_Jorgensen_Vondreele(dt, 1.6f, 0.6f, 0.1f, 1.2f, 0.4f, 25.0f, 1.25f, v2, &d);
        parallel[i] = v1 + v2;
    }
    // The calling thread takes part in the loop too, so its own switch is put back to false for
    // the tests that follow.
    Tof_Lorentzian = false;
    // Exact equality also shows that asking for derivatives, as only the parallel loop does,
    // leaves the values unchanged.
    for (int i = 0; i < n; ++i) EXPECT_EQ(serial[i], parallel[i]) << i;
}

namespace {
#include "tof_line_reference.inc"
}  // namespace

TEST(ExpiE1Line, WalksMatchTheHighPrecisionReferenceInEitherDirection) {
    // Each line walked upwards, downwards and by jumps: every value within
    // the pointwise function's accuracy of the 40-digit values, and an
    // upward walk with far fewer exact evaluations than points.
    for (const Line_Reference& line : line_references) {
        // The values of all lines sit in one table; first is where this line begins, and the two
        // columns are the real and imaginary parts.
        const auto ref = [&line](int k) { return cd(line_values[line.first + k][0], line_values[line.first + k][1]); };
        const auto t_at = [&line](int k) { return line.t0 + k * line.step; };
        // Three separate objects, because a walker carries state from one call to the next and
        // each visiting order has to begin fresh.
        Expi_E1_Line up(line.a, line.c), down(line.a, line.c), jumps(line.a, line.c);
        for (int k = 0; k < line.n; ++k) {
            const cd v = up.At(t_at(k));
            EXPECT_NEAR(std::abs(v - ref(k)), 0.0, 1e-13 * std::abs(ref(k))) << line.a << " " << line.c << " " << t_at(k);
            EXPECT_NEAR(std::abs(v - Expi_E1(cd(line.a * t_at(k), line.c))), 0.0, 1e-13 * std::abs(ref(k)));
        }
        for (int k = line.n - 1; k >= 0; --k)
            EXPECT_NEAR(std::abs(down.At(t_at(k)) - ref(k)), 0.0, 1e-13 * std::abs(ref(k))) << t_at(k);
        for (int j = 0; j < line.n; ++j) {
            // Jumps through the line with stride 37 and wraps round. For n = 100 the order starts
            // 0, 37, 74, 11, so neighbouring calls are far apart and a walker cannot count on a
            // small step.
            const int k = (j * 37) % line.n;
            EXPECT_NEAR(std::abs(jumps.At(t_at(k)) - ref(k)), 0.0, 1e-13 * std::abs(ref(k))) << t_at(k);
        }
        // Guards the purpose of the walker: a version that evaluated every point exactly would
        // pass all the accuracy checks but fail here.
        EXPECT_LT(up.Anchors(), line.n / 2) << line.a << " " << line.c;
    }
}

TEST(ExpiE1Line, ConstantLineAndTheOriginAreExact) {
    // a = 0: every t is the same z. Through z = 0 the pointwise sentinel.
    Expi_E1_Line flat(0.0, 3.0);
    for (double t : {-5.0, 0.0, 2.5}) EXPECT_EQ(flat.At(t), Expi_E1(cd(0.0, 3.0)));
    Expi_E1_Line through(0.5, 0.0);
    EXPECT_EQ(through.At(0.0), Expi_E1(cd(0.0, 0.0)));
    // The preceding call returned the sentinel 1e300, so this jump to z = 15 also shows that the
    // sentinel is not carried into the next value.
    EXPECT_NEAR(std::abs(through.At(30.0) - Expi_E1(cd(15.0, 0.0))), 0.0, 1e-13 * std::abs(Expi_E1(cd(15.0, 0.0))));
}

TEST(JorgensenTrack, WalksMatchTheHighPrecisionShapeAndThePointwiseDerivatives) {
    // Over a reflection's whole window (far tails included, where the
    // Gaussian underflows) and in both Lorentzian states: the values against
    // the 40-digit ones, the derivatives (the same formulas) against the
    // pointwise shape. That one's far-tail erfc series is good to 3e-11, and
    // the derivatives are sums of terms up to the value times dt, H and the
    // decay lengths, which cancel in the tails.
    for (const Walk_Reference& p : walk_references)
        for (bool lor : {false, true}) {
            Jorgensen_Track track;
            ASSERT_TRUE(track.Set(p.alpha, p.beta, p.h, p.eta, lor));
            // Set from parameters rounded to float, so that it is compared with the
            // single-precision function on identical inputs and the rounding does not count as an
            // error.
            Jorgensen_Track single;
            ASSERT_TRUE(single.Set(float(p.alpha), float(p.beta), float(p.h), float(p.eta), lor));
            for (int k = 0; k < p.n; ++k) {
                const double dt = p.dt0 + k * p.step;
                double v = 0, w = 0;
                Tof_Derivatives_dp dv, dw;
                track.Eval(dt, v, &dv);
                ASSERT_TRUE(Tof_Jorgensen_dp(dt, p.alpha, p.beta, p.h, p.eta, lor, w, &dw));
                const std::string where = std::to_string(dt) + (lor ? " lorentzian" : "");
                // References are stored for every stride-th point only. With a stride of 4, k = 8
                // reads row first + 2; column 1 is the Lorentzian state and column 0 the Gaussian.
                if (k % p.stride == 0) {
                    const double ref = walk_values[p.first + k / p.stride][lor ? 1 : 0];
                    // E1 is good to 2e-15 of |exp(z) E1(z)|, of which the
                    // shape takes the (smaller) imaginary part.
                    EXPECT_NEAR(v, ref, 1e-12 * ref) << where;
                }
                EXPECT_NEAR(v, w, 5e-11 * w) << where;
                // Where that series serves, the derivatives in alpha and beta
                // cancel it to a few digits: compared where it does not.
                const double r = std::sqrt(2.0 * c_fwhm) * p.h;
                // These are the two erfc arguments, one for each exponential; if either reaches 26
                // the derivative comparison is skipped, while the values are still compared.
                const bool series = (p.alpha * c_fwhm * p.h * p.h + dt) / r >= 26.0 ||
                                    (p.beta * c_fwhm * p.h * p.h - dt) / r >= 26.0;
                // An estimate of how large the individual terms of the derivatives become before
                // they cancel. It sets the absolute part of the tolerance, since rounding follows
                // the size of the terms and not of their sum.
                const double terms = w * (std::fabs(dt) + p.h + 2.0 / (p.alpha * p.alpha) + 2.0 / (p.beta * p.beta));
                const double pairs[6][2] = {{dv.D_Dt, dw.D_Dt},       {dv.D_Alpha, dw.D_Alpha}, {dv.D_Beta, dw.D_Beta},
                                            {dv.D_Fwhm, dw.D_Fwhm},   {dv.D_Sigma2, dw.D_Sigma2}, {dv.D_Eta, dw.D_Eta}};
                for (const auto& q : pairs)
                    if (!series) {
                        EXPECT_NEAR(q[0], q[1], 1e-11 * std::fabs(q[1]) + 1e-12 * terms + 1e-300) << where;
                    }
                // The single-precision form on the same single-precision arguments.
                float vf = 0, wf = 0;
                Tof_Derivatives df, dg;
                single.Eval(float(dt), vf, &df);
                Tof_Jorgensen(float(dt), float(p.alpha), float(p.beta), float(p.h), float(p.eta), lor, wf, &dg);
                EXPECT_NEAR(vf, wf, 1e-6f * wf) << where;
                EXPECT_NEAR(df.D_Alpha, dg.D_Alpha, 1e-6f * std::fabs(dg.D_Alpha) + 1e-6f * float(terms)) << where;
            }
        }
}

TEST(JorgensenTrack, DerivativesAgreeWithFiniteDifferencesWhereThePointwiseSeriesServes) {
    // Wide peaks with steep exponentials: the erfc arguments pass 26 here.
    for (bool lor : {false, true})
        for (double dt : {-192.5, 49.4, 120.0}) {
            // Here s2 = 288.5 and r = 24.02. At dt = -192.5 the beta argument is (432.8 + 192.5) /
            // 24.02 = 26.03, and at dt = 49.4 the alpha argument is (577.1 + 49.4) / 24.02 =
            // 26.08, both just past 26; dt = 120 takes the latter to 29.
            const double a = 2.0, b = 1.5, h = 40.0, eta = 0.5;
            const auto value = [lor](double dt_, double a_, double b_, double h_, double e_) {
                // A new track for every evaluation, so the differences do not depend on any state
                // left by an earlier point.
                Jorgensen_Track t;
                t.Set(a_, b_, h_, e_, lor);
                double v = 0;
                t.Eval(dt_, v, nullptr);
                return v;
            };
            Jorgensen_Track track;
            track.Set(a, b, h, eta, lor);
            double v = 0;
            Tof_Derivatives_dp d;
            track.Eval(dt, v, &d);
            const std::string where = std::to_string(dt) + (lor ? " lorentzian" : "");
            Expect_Derivative("dt", d.D_Dt, Central_Difference([&](double x) { return value(x, a, b, h, eta); }, dt, 1e-2), 0, where);
            Expect_Derivative("alpha", d.D_Alpha, Central_Difference([&](double x) { return value(dt, x, b, h, eta); }, a, 1e-4), 0, where);
            Expect_Derivative("beta", d.D_Beta, Central_Difference([&](double x) { return value(dt, a, x, h, eta); }, b, 1e-4), 0, where);
            Expect_Derivative("H", d.D_Fwhm, Central_Difference([&](double x) { return value(dt, a, b, x, eta); }, h, 1e-2), 0, where);
            Expect_Derivative("eta", d.D_Eta, Central_Difference([&](double x) { return value(dt, a, b, h, x); }, eta, 1e-3), 0, where);
        }
}

TEST(JorgensenTrack, AgreesWithTheHighPrecisionValues) {
    // The 30-digit values of the pointwise test above, from a track walked
    // up to each point.
    for (const auto& c : jorgensen_references) {
        Jorgensen_Track track;
        ASSERT_TRUE(track.Set(c.alpha, c.beta, c.h, c.eta, c.lor));
        double v = 0;
        // Approaches the point from 10 below in steps of 0.25 and ends exactly on it, so v holds
        // the value at c.dt after the last pass. The tolerance is far tighter than the 1e-8
        // allowed to the pointwise function.
        for (int k = 40; k >= 0; --k) track.Eval(c.dt - 0.25 * k, v, nullptr);
        EXPECT_NEAR(v, c.ref, 1e-13 * c.ref) << c.dt << " " << c.lor;
    }
}

TEST(JorgensenTrack, ParametersOutsideTheDomainGiveZeros) {
    // The same track serves all the bad sets and then a good one, so a refused Set must not spoil
    // a later valid one.
    Jorgensen_Track track;
    for (const auto& p : {std::array<double, 4>{0.0, 1.0, 1.0, 0.1}, {1.0, -1.0, 1.0, 0.1}, {1.0, 1.0, 0.0, 0.1},
                          {1.0, 1.0, 1.0, NAN}, {INFINITY, 1.0, 1.0, 0.1}}) {
        EXPECT_FALSE(track.Set(p[0], p[1], p[2], p[3], true));
        double v = 5;
        Tof_Derivatives_dp d;
        d.D_Alpha = d.D_Eta = 3;
        d.D_Kappa = 7;
        // Eval after a refused Set is allowed and has to give zeros, both in the value and in the
        // derivatives this shape owns.
        track.Eval(0.5, v, &d);
        EXPECT_EQ(v, 0.0);
        EXPECT_EQ(d.D_Alpha, 0.0);
        EXPECT_EQ(d.D_Eta, 0.0);
        EXPECT_EQ(d.D_Kappa, 7.0);  // not a field of this shape
    }
    ASSERT_TRUE(track.Set(0.5, 0.1, 2.0, 0.3, true));
    double v = 5;
    // The parameters are valid here and only the position is NaN, which must also give zero
    // instead of passing the NaN on.
    track.Eval(NAN, v, nullptr);
    EXPECT_EQ(v, 0.0);
}

TEST(ExpStep, EqualAndUnequalStepsMatchTheExponential) {
    struct Walk {
        double base, rate, x0, step;
        // With geometric spacing the distance between points grows at each step, so a factor kept
        // for equal steps cannot be reused from one point to the next.
        bool geometric;  // x0 step^k instead of x0 + k step
    };
    // The last walk starts at an exponent of -760, below the range of a double, and rises by 1 per
    // point, passing the 1e-300 threshold at about k = 70. A method that only multiplied its
    // previous value would stay at zero there.
    for (const Walk w : {Walk{-0.3, 0.05, -600.0, 3.0, false}, Walk{1.2, -0.02, 900.0, -3.0, false},
                         Walk{-20.0, 0.7, -10.0, 0.25, false}, Walk{0.0, 3.0, 20.0, 1.003, true},
                         Walk{5.0, -40.0, -1.0, 0.125, false}, Walk{-700.0, 2.0, -30.0, 0.5, false}}) {
        Exp_Step e;
        e.Set(w.base, w.rate);
        for (int k = 0; k < 200; ++k) {
            const double x = w.geometric ? w.x0 * std::pow(w.step, k) : w.x0 + k * w.step;
            // The exponent is formed in long double, because an absolute error in it becomes a
            // relative error of the same size in the exponential. Where that type is wider than
            // double, the reference stays well inside the 1e-14 tolerance.
            const long double arg = (long double)w.base + (long double)w.rate * x;
            const double v = e.At(x);
            const long double ref = std::exp(arg);
            if (ref < 1.0e-300L) {  // near and below underflow: no relative accuracy to keep
                // Zero and subnormal results both pass; only a value that is clearly too large
                // fails.
                EXPECT_LT(v, 1.0e-299) << w.rate << " " << x;
                continue;
            }
            if (ref > 1.0e300L) continue;  // beyond what a shape meets
            EXPECT_NEAR(double((v - ref) / ref), 0.0, 1e-14) << w.rate << " " << x << " " << k;
        }
    }
}
