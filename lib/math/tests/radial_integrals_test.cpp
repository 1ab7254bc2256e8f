/*
 * Checks the Slater-type radial integrals and the spherical Bessel routines against independent
 * references: closed forms, a power series, numerical quadrature, finite differences and the
 * three-term recurrence. J and J_Series supply the Bessel reference values and complement each
 * other, one losing accuracy at small arguments and the other at large ones. The Bessel tests read
 * results only up to the order nm reported by the call, except where they check that entries above
 * it stay untouched.
 */
#include "math/radial_integrals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace LTCX_Harmonic_Functions;

namespace {

// Closed forms of the first spherical Bessel functions.
double J(int l, double x) {
    // The argument must not be zero, since every branch divides by x. Any l outside 0 to 2 gets
    // the l = 3 formula, so callers have to stay within 0 to 3.
    const double s = std::sin(x), c = std::cos(x);
    switch (l) {
        case 0:
            return s / x;
        case 1:
            return s / (x * x) - c / x;
        case 2:
            return (3 / (x * x) - 1) * s / x - 3 * c / (x * x);
        default:
            return (15 / (x * x * x) - 6 / x) * s / x - (15 / (x * x) - 1) * c / x;
    }
}

// The power series x^l / (2l+1)!! sum_k (-x^2/2)^k / (k! (2l+3)(2l+5)...(2l+2k+1)),
// for small x where the closed forms cancel.
double J_Series(int l, double x) {
    // Builds x^l / (2l+1)!! factor by factor; for l = 2 this is x/3 * x/5 = x^2/15. A negative x
    // gets its sign from this product, because the sum depends on x^2 alone.
    double lead = 1;
    for (int i = 1; i <= l; ++i) lead *= x / (2 * i + 1);
    double term = 1, sum = 1;
    for (int k = 1; k < 12; ++k) {
        // Each term follows from the previous one, so no factorial is formed. For l = 0 the first
        // ratio is -x^2/2/3 = -x^2/6, the second term of sin x / x.
        term *= -x * x / 2 / k / (2 * l + 2 * k + 1);
        sum += term;
    }
    return lead * sum;
}

}  // namespace

TEST(SlaterBesselIntegral, ClosedForms) {
    // Here g = 2.89 + 0.36 = 3.25, the a^2 + k^2 that appears in the denominators of the closed
    // forms.
    const float a = 1.7f, k = 0.6f, g = a * a + k * k;
    EXPECT_FLOAT_EQ(Slater_Bessel_Integral(0, 0, a, 0), 2 / (a * a * a));
    EXPECT_FLOAT_EQ(Slater_Bessel_Integral(-1, 0, a, k), 1 / g);
    EXPECT_FLOAT_EQ(Slater_Bessel_Integral(1, 0, 1, 0), 6);
    EXPECT_FLOAT_EQ(Slater_Bessel_Integral(0, 1, a, k), 2 * k / (g * g));
    EXPECT_EQ(Slater_Bessel_Integral(2, 4, a, k), 0);
    EXPECT_EQ(Slater_Bessel_Integral(-2, 0, a, k), 0);
    EXPECT_EQ(Slater_Bessel_Integral(2, -1, a, k), 0);
    // k = 0: the integral of r^(n+2) exp(-alpha r) is (n+2)! / alpha^(n+3).
    EXPECT_NEAR(Slater_Bessel_Integral(4, 0, 2, 0), 720.0 / 128, 1e-5);
    EXPECT_TRUE(std::isinf(Slater_Bessel_Integral(0, 0, 0, 0)));
}

TEST(SlaterBesselIntegral, MatchesQuadrature) {
    struct Case {
        int n, l;
        double a, k;
    };
    for (const Case c :
         {Case{2, 2, 2.0, 1.5}, Case{3, 1, 1.2, 2.5}, Case{4, 3, 3.0, 4.0}, Case{5, 0, 2.5, 0.7}}) {
        // Simpson on [0, 60]: the integrand decays like exp(-a r).
        const int steps = 60000;
        // The step is 0.001. Simpson's rule needs an even number of steps, and at r = 60 even the
        // slowest decay, a = 1.2, has fallen to exp(-72).
        const double h = 60.0 / steps;
        double s = 0;
        for (int i = 0; i <= steps; ++i) {
            const double r = i * h;
            // r = 0 is handled apart because J divides by its argument; the integrand vanishes
            // there, as n + 2 is positive in every case.
            const double f = r == 0 ? 0 : std::pow(r, c.n + 2) * std::exp(-c.a * r) * J(c.l, c.k * r);
            s += f * (i == 0 || i == steps ? 1 : i % 2 ? 4 : 2);
        }
        s *= h / 3;
        EXPECT_NEAR(Slater_Bessel_Integral(c.n, c.l, float(c.a), float(c.k)), s, 2e-6 * std::fabs(s) + 1e-9)
            << c.n << " " << c.l;
    }
}

TEST(SphericalBessel, KnownValuesAtOne) {
    std::vector<double> sj(6), dj(6);
    int nm = 0;
    Spherical_Bessel_Set(5, 1.0, nm, sj, dj);
    EXPECT_EQ(nm, 5);
    EXPECT_NEAR(sj[0], 0.8414709848, 1e-10);
    EXPECT_NEAR(sj[1], 0.3011686789, 1e-10);
    EXPECT_NEAR(sj[2], 0.0620350520, 1e-10);
    EXPECT_NEAR(dj[0], -0.3011686789, 1e-10);
    EXPECT_NEAR(sj[3], J(3, 1.0), 1e-12);
}

TEST(SphericalBessel, MatchesClosedFormsAndDerivatives) {
    for (double x : {1e-8, 1e-4, 0.05, 0.7, 3.0, -2.5, 12.0, 40.0, 2.0e5}) {
        // The filler -7 lies outside the range of these functions, so an entry left unwritten
        // cannot pass for a result.
        std::vector<double> sj(9, -7), dj(9, -7);
        int nm = 0;
        Spherical_Bessel_Set(8, x, nm, sj, dj);
        // The loop below reads orders 0 to 3, so a smaller nm must end the test here.
        ASSERT_GE(nm, 3) << x;
        for (int l = 0; l <= 3; ++l) {
            const double ref = std::fabs(x) < 1 ? J_Series(l, x) : J(l, x);
            EXPECT_NEAR(sj[l], ref, 1e-12 * std::max(1.0, std::fabs(ref)) + 1e-6 * std::fabs(ref))
                << x << " " << l;
        }
        // dj(l) = j_(l-1) - (l + 1) j_l / x, and dj(0) = -j_1.
        EXPECT_NEAR(dj[0], -sj[1], 1e-12 + 1e-9 * std::fabs(sj[1])) << x;
        // The difference quotient divides rounding errors by 2h = 2e-5, so it is skipped for small
        // x, where the closed forms cancel.
        if (std::fabs(x) > 0.5 && std::fabs(x) < 100) {
            const double h = 1e-5;
            for (int l = 0; l <= 3; ++l)
                EXPECT_NEAR(dj[l], (J(l, x + h) - J(l, x - h)) / (2 * h), 1e-8) << x << " " << l;
        }
    }
}

TEST(SphericalBessel, ZeroArgumentAndReducedOrder) {
    std::vector<double> sj(4, 9), dj(4, 9);
    int nm = 0;
    Spherical_Bessel_Set(3, 0.0, nm, sj, dj);
    EXPECT_EQ(nm, 3);
    // Near zero j_1 behaves like x/3, which gives the single nonzero derivative, 1/3 at order 1.
    EXPECT_EQ(sj, (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(dj, (std::vector<double>{0, 1.0 / 3, 0, 0}));

    std::vector<double> big(301, 5.0), dbig(301, 5.0);
    Spherical_Bessel_Set(300, 1.0, nm, big, dbig);
    // j_300(1) is far below the smallest double, so the call has to stop at a lower order and
    // report it in nm.
    EXPECT_LT(nm, 300);
    EXPECT_GT(nm, 50);
    EXPECT_NEAR(big[2], 0.0620350520, 1e-10);
    EXPECT_GT(big[nm], 0.0);
    EXPECT_LT(big[nm], 1e-150);
    for (int k = nm + 1; k <= 300; ++k) {
        EXPECT_EQ(big[k], 5.0);
        EXPECT_EQ(dbig[k], 5.0);
    }
}

TEST(SphericalBessel, RefusesArraysWithoutRoom) {
    Init_Err_Harmonics();
    std::vector<double> sj(3, 2), dj(6, 2);
    int nm = 0;
    // Order 5 needs six entries. Only sj is too short, so one undersized array must be enough for
    // refusal, and sj must keep its contents.
    Spherical_Bessel_Set(5, 1.0, nm, sj, dj);
    EXPECT_EQ(nm, -1);
    EXPECT_TRUE(ERR_Harmonics);
    EXPECT_EQ(sj, std::vector<double>(3, 2));
    Init_Err_Harmonics();
}

TEST(BesselStartingOrders, EnvelopeAndSecantSearch) {
    // With n = 10 and x = 1 the terms are 0.899 + 8.665 = 9.564, roughly the number of decimal
    // places by which j_10(1) lies below one.
    EXPECT_NEAR(Bessel_Envelope(10, 1.0), 0.5 * std::log10(62.8) - 10 * std::log10(0.136), 1e-12);
    EXPECT_NEAR(Bessel_Envelope(10, 1.0), 9.564, 1e-3);
    // The order found puts the envelope near the target.
    for (double x : {0.5, 1.0, 10.0, 100.0}) {
        // Orders are integers, so the envelope can only come near the target of 200; hence the
        // tolerance of 5.
        const int m = Bessel_Start_Magnitude(x, 200);
        EXPECT_NEAR(Bessel_Envelope(m, x), 200, 5) << x;
        EXPECT_GE(Bessel_Start_Precision(x, 5, 15), 15) << x;
    }
    // Degenerate arguments end the search instead of dividing by zero.
    EXPECT_GE(Bessel_Start_Magnitude(0.0, 200), 1);
}

// Between about 4,472 and 10,000 the backward recurrence once overflowed and
// gave NaN for every order. Over the whole (n, x) plane every value must be
// finite, j0 must be sin x / x, and the set must satisfy the three-term
// recurrence j(k-1) + j(k+1) = (2k + 1)/x j(k).
TEST(SphericalBessel, FiniteAndConsistentOverThePlane) {
    {
        std::vector<double> sj(6), dj(6);
        int nm = 0;
        Spherical_Bessel_Set(5, 5000.0, nm, sj, dj);
        EXPECT_NEAR(sj[0], -1.97593e-4, 1e-9);
        EXPECT_NEAR(sj[0], std::sin(5000.0) / 5000.0, 1e-15);
    }
    for (int n : {2, 5, 20, 100, 400}) {
        std::vector<double> sj(std::size_t(n) + 1), dj(std::size_t(n) + 1);
        // The geometric grid takes about 55 points from 0.01 up to 3e5, crossing the range where x
        // is close to n as well as both extremes.
        for (double x = 0.01; x < 3.0e5; x *= 1.37) {
            for (double s : {x, -x}) {
                int nm = 0;
                Spherical_Bessel_Set(n, s, nm, sj, dj);
                ASSERT_GE(nm, 1) << n << " " << s;
                for (int k = 0; k <= nm; ++k)
                    ASSERT_TRUE(std::isfinite(sj[std::size_t(k)]) && std::isfinite(dj[std::size_t(k)]))
                        << n << " " << s << " " << k;
                EXPECT_NEAR(sj[0], std::sin(s) / s, 1e-13 + 1e-9 * std::fabs(sj[0])) << n << " " << s;
                // The largest magnitude in the set scales the absolute tolerance below: where both
                // sides of the recurrence are near zero, a purely relative bound would reject
                // ordinary rounding.
                double top = 0.0;
                for (int k = 0; k <= nm; ++k) top = std::max(top, std::fabs(sj[std::size_t(k)]));
                // Stopping before nm keeps k + 1 within the computed orders.
                for (int k = 1; k < nm; ++k) {
                    const double lhs = sj[std::size_t(k - 1)] + sj[std::size_t(k + 1)];
                    const double rhs = (2.0 * k + 1.0) / s * sj[std::size_t(k)];
                    ASSERT_NEAR(lhs, rhs, 1e-9 * (std::fabs(lhs) + std::fabs(rhs)) + 1e-12 * top)
                        << n << " " << s << " " << k;
                }
            }
        }
    }
}
