#include "math/bessel_erf.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace LTCX_Math_General;

// Reference values of J0, J1, Jn and erf from the standard tables
// (Abramowitz and Stegun, tables 9.1, 9.2 and 7.1).
TEST(Bessel, ValuesFromTheTables) {
    struct Case { int n; float x; double j; };
    for (auto c : {Case{0, 1.0f, 0.7651976866}, Case{0, 5.0f, -0.1775967713}, Case{0, 10.0f, -0.2459357645},
                   Case{1, 1.0f, 0.4400505857}, Case{1, 5.0f, -0.3275791376}, Case{1, 10.0f, 0.0434727462},
                   Case{2, 3.0f, 0.4860912606}, Case{5, 1.0f, 2.497577302e-4}, Case{3, 4.0f, 0.4301714739},
                   Case{10, 10.0f, 0.2074861066}, Case{2, 20.0f, -0.1603413473}})
        EXPECT_NEAR(Bessj(c.n, c.x), c.j, 2e-6 + 1e-5 * std::abs(c.j)) << c.n << " " << c.x;
    EXPECT_NEAR(Bessj0(1.0f), 0.7651976866, 1e-6);
    EXPECT_NEAR(Bessj1(10.0f), 0.0434727462, 1e-6);
}

TEST(Bessel, SmallArgumentsZerosAndSymmetry) {
    EXPECT_EQ(Bessj0(0.0f), 1.0f);
    EXPECT_EQ(Bessj0(5.0e-6f), 1.0f);
    // J1(x) = x/2 (1 - x^2/8 + ...): below 1e-5 the series is x/2 to machine
    // precision (these once returned 0, so 2 J1(x)/x was 0 instead of 1).
    for (float x : {5.0e-6f, -5.0e-6f, 1.0e-20f, 9.99e-6f}) {
        EXPECT_EQ(Bessj1(x), 0.5f * x) << x;
        EXPECT_FLOAT_EQ(2.0f * Bessj1(x) / x, 1.0f) << x;
    }
    EXPECT_EQ(Bessj1(0.0f), 0.0f);
    EXPECT_NEAR(Bessj0(2.404826f), 0.0f, 1e-6f);  // first zero of J0
    EXPECT_NEAR(Bessj1(3.831706f), 0.0f, 1e-6f);  // first zero of J1
    EXPECT_EQ(Bessj1(-3.0f), -Bessj1(3.0f));
    EXPECT_EQ(Bessj(2, 0.0f), 0.0f);
    EXPECT_EQ(Bessj(3, -4.0f), -Bessj(3, 4.0f));
    EXPECT_EQ(Bessj(2, -4.0f), Bessj(2, 4.0f));
    // Both forms of J0 meet at 8.
    EXPECT_NEAR(Bessj0(std::nextafter(8.0f, 0.0f)), Bessj0(8.0f), 2e-7f);
    // Negative orders: J(-n) = (-1)^n J(n).
    EXPECT_EQ(Bessj(-3, 2.0f), -Bessj(3, 2.0f));
    EXPECT_EQ(Bessj(-2, 2.0f), Bessj(2, 2.0f));
}

TEST(Bessel, RecurrenceIdentity) {
    // J(n-1) + J(n+1) = (2n/x) J(n), across both recurrence branches.
    for (float x : {0.7f, 3.0f, 9.5f})
        for (int n = 2; n < 8; ++n)
            EXPECT_NEAR(Bessj(n - 1, x) + Bessj(n + 1, x), 2.0f * n / x * Bessj(n, x), 2e-5f) << n << " " << x;
}

TEST(ErrorFunction, TableValuesAndTails) {
    EXPECT_EQ(Erf(0.0f), 0.0f);
    EXPECT_NEAR(Erf(0.5f), 0.5204998778, 1e-6);
    EXPECT_NEAR(Erf(-1.0f), -0.8427007929, 1e-6);
    EXPECT_NEAR(Erf(2.0f), 0.9953222650, 1e-6);
    EXPECT_NEAR(Erf(0.25f), 0.2763263902, 1e-6);
    EXPECT_EQ(Erf(4.5f), 1.0f);
    EXPECT_EQ(Erf(6.0f), 1.0f);
    EXPECT_EQ(Erf(-6.0f), -1.0f);
    for (float x : {0.3f, 0.7f, 1.5f, 3.0f, 4.2f, 5.0f}) EXPECT_NEAR(Erf(x), std::erf(double(x)), 1e-6) << x;
}

TEST(Factorial, RangesOfTheThreeTypes) {
    EXPECT_EQ(Factorial(12), 479001600);
    EXPECT_EQ(Factorial(13), 0);
    EXPECT_EQ(Factorial(0), 1);
    EXPECT_EQ(Factorial(-3), 1);
    EXPECT_EQ(Factorial(5), 120);
    EXPECT_EQ(Factorial_dp(20), 2432902008176640000.0);
    EXPECT_EQ(Factorial_sp(0), 1.0f);
    EXPECT_EQ(Factorial_sp(10), 3628800.0f);
    EXPECT_TRUE(std::isinf(Factorial_sp(35)));
    EXPECT_FALSE(std::isinf(Factorial_sp(34)));
    EXPECT_TRUE(std::isinf(Factorial_dp(171)));
}
