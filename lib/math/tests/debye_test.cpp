/*
 * Checks the Chebyshev tables, the series sum and the Debye functions against reference values,
 * limiting forms and one another. Failures are reported through the shared ERR_MathGen flag and
 * ERR_MathGen_Mess text, with 0 as the result. That state outlives a call, so a test that looks at
 * the flag first clears it with Init_Err_MathGen. The fixed-order functions also serve as the
 * reference for the general series in Debyen.
 */
#include "math/debye.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace LTCX_Math_General;

namespace {

// The message is held at a fixed 150 characters, so it is trimmed before it can equal a plain
// literal.
std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_MathGen_Mess)); }

// Each order other than 1 to 3 falls through to Debye4, so callers must keep n within 1 to 4.
double By_Order(int n, double x) {
    switch (n) {
        case 1:
            return Debye1(x);
        case 2:
            return Debye2(x);
        case 3:
            return Debye3(x);
        default:
            return Debye4(x);
    }
}

}  // namespace

TEST(DebyeTables, FirstAndLastCoefficientsAreThePublishedOnes) {
    struct Case {
        const std::array<double, Debye_Terms>* a;
        double first, last;
    };
    for (auto c : {Case{&ADEB1, 2.4006597190381411, -1e-20}, Case{&ADEB2, 2.594381023257077, -1e-20},
                   Case{&ADEB3, 2.7077370683274409, -2e-20}, Case{&ADEB4, 2.7818694150205237, -2e-20}}) {
        EXPECT_EQ((*c.a)[0], c.first);
        // The published last entries carry one digit, in units of 1e-20.
        EXPECT_NEAR((*c.a)[18], c.last, 0.5e-20);
        EXPECT_LT((*c.a)[18], 0.0);
    }
}

TEST(Cheval, SumsTheSeriesWithTheFirstTermHalvedOnEveryBranch) {
    // a0/2 + a1 T1 + a2 T2 + a3 T3 with T1 = t, T2 = 2t^2 - 1, T3 = 4t^3 - 3t.
    const std::vector<double> a = {2.0, -0.5, 0.25, 0.125};
    for (double t : {-1.0, -0.8, -0.6, -0.3, 0.0, 0.59, 0.6, 0.9, 1.0}) {
        // The leading 1.0 is a[0] / 2. At t = 0 only that and the T2 term remain: 1 - 0.25 = 0.75.
        const double expected = 1.0 - 0.5 * t + 0.25 * (2 * t * t - 1) + 0.125 * (4 * t * t * t - 3 * t);
        EXPECT_NEAR(Cheval(3, a, t), expected, 1e-15) << t;
    }
    // Cleared first, so that the flag checked below can only come from the refused call. The first
    // argument is the highest index, not a count: 3 uses all four coefficients.
    Init_Err_MathGen();
    EXPECT_EQ(Cheval(4, a, 0.5), 0.0);  // asks for a fifth coefficient
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

// Reference values: 30-digit quadrature of the defining integral (mpmath).
TEST(Debye, OrdersOneToFourMatchTheDefiningIntegral) {
    struct Case {
        int n;
        double x, value;
    };
    const Case cases[] = {
        {1, 0.5, 0.88192715679060553}, {1, 1.0, 0.77750463411224828},  {1, 3.9, 0.39611164187109771},
        {1, 5.0, 0.32087619770014612}, {1, 10.0, 0.16444346567994603}, {1, 50.0, 0.032898681336964529},
        {2, 0.5, 0.84372119334725359}, {2, 4.0, 0.24055368752127898},  {2, 20.0, 0.012020564476446433},
        {3, 1.0, 0.67441556407781468}, {3, 5.0, 0.11759741179993396},  {3, 10.0, 0.01929576569034549},
        {4, 1.0, 0.65487406888673697}, {4, 4.0, 0.15185461258672022},  {4, 50.0, 1.5927210319002161e-5},
    };
    Init_Err_MathGen();
    for (const Case& c : cases) {
        // The tolerance is relative because the values span several decades: for order 4 at x = 50
        // it is about 3e-20, where a fixed 2e-15 would test far fewer digits.
        EXPECT_NEAR(By_Order(c.n, c.x), c.value, 2e-15 * c.value) << c.n << " " << c.x;
        // Arguments such as 50 lie beyond the 2 pi that Debyen accepts, so Debye_dp cannot be
        // using that series for them.
        EXPECT_NEAR(Debye_dp(c.n, c.x), c.value, 2e-15 * c.value) << c.n << " " << c.x;
    }
    EXPECT_FALSE(ERR_MathGen);
    // The values quoted for the routine, to their seven digits.
    EXPECT_NEAR(Debye1(1.0), 0.7775046, 5e-8);
    // 5e-8 is half a unit of the seventh decimal: 0.16444347 lies about 3.4e-8 from the quoted
    // 0.1644435.
    EXPECT_NEAR(Debye1(10.0), 0.1644435, 5e-8);
    EXPECT_NEAR(Debye3(1.0), 0.6744156, 5e-8);
    EXPECT_NEAR(Debye3(5.0), 0.1175974, 5e-8);
}

TEST(Debye, LimitsAtZeroAndForLargeArguments) {
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(By_Order(n, 0.0), 1.0) << n;
        // For n = 4 the expected value is 1 - 0.4e-9. The next term is of order x^2 = 1e-18, too
        // small to change a double near 1.
        EXPECT_DOUBLE_EQ(By_Order(n, 1e-9), 1.0 - n * 1e-9 / (2.0 * (n + 1))) << n;  // two-term series
    }
    // e^-800 is below the smallest double, so only the inverse power of x is left to compare.
    EXPECT_DOUBLE_EQ(Debye1(800.0), 1.0 / (800.0 * 0.60792710185402665));
    EXPECT_DOUBLE_EQ(Debye3(800.0), 1.0 / (0.05132991127342167 * 800.0 * 800.0 * 800.0));
    EXPECT_EQ(Debye2(1e160), 0.0);  // underflows
    // A value falling as x^-4 is near 1e-398 here, which a double can only hold as 0.
    EXPECT_EQ(Debye4(1e100), 0.0);
    // Above the one-term limit (about 35.35) D_n(x) is the asymptote less n x^n e^-x terms.
    EXPECT_NEAR(Debye2(40.0),
                4.8082276126383769 / 1600.0 - 2.0 * std::exp(-40.0) * (1 + 2.0 / 40 + 2.0 / 1600), 1e-18);
}

TEST(Debye, ChebyshevAndExponentialBranchesAgreeAtFour) {
    for (int n = 1; n <= 4; ++n) {
        // nextafter gives the closest double above 4, less than 1e-15 away. The function hardly
        // moves over that step, so a larger difference would be a jump between the two methods.
        const double below = By_Order(n, 4.0), above = By_Order(n, std::nextafter(4.0, 5.0));
        EXPECT_NEAR(below, above, 1e-14) << n;
    }
}

TEST(Debye, BernoulliSeriesAgreesWithTheOtherMethods) {
    Init_Err_MathGen();
    for (int n = 1; n <= 4; ++n)
        for (double x : {0.3, 1.0, 2.0}) EXPECT_NEAR(Debyen(n, x), By_Order(n, x), 1e-13) << n << " " << x;
    EXPECT_NEAR(Debye_dp(5, 2.0), 0.39330336883198863, 1e-13);
    // Exact equality, not closeness: order 5 has no function of its own and must give the very
    // result of Debyen.
    EXPECT_EQ(Debye_dp(5, 2.0), Debyen(5, 2.0));
    // Beyond |x| = 1.5, up to 2 pi, where twelve Bernoulli terms fall short.
    struct Case {
        int n;
        double x, value;
    };
    // For x > 0, D_n(-x) = D_n(x) + n x / (n + 1). Order 5 at -6 is therefore 5 plus D_5(6), about
    // 0.044, which is why negative arguments give values well above 1.
    for (Case c : {Case{7, 6.0, 0.03273567084956177}, Case{20, 6.0, 0.019439257586271028},
                   Case{5, -6.0, 5.0440852736755546}, Case{50, -5.0, 4.938773303384904},
                   Case{7, 6.28, 0.027401122181276309}, Case{5, 3.0, 0.23242817292101176},
                   Case{12, 1.6, 0.4379186832841855}, Case{1, 6.2, 0.2629529598007442},
                   Case{4, -6.2, 5.0105178029897547}})
        EXPECT_NEAR(Debye_dp(c.n, c.x), c.value, 1e-14 * c.value) << c.n << " " << c.x;
    // High orders, where u^(n-1) crowds into the end of the interval.
    for (Case c : {Case{100, 6.0, 0.015686467347853563}, Case{1000, 6.0, 0.014984526848523792},
                   Case{10000, -3.0, 3.1569210307981771}})
        EXPECT_NEAR(Debye_dp(c.n, c.x), c.value, 2e-13 * c.value) << c.n << " " << c.x;
    for (int n = 1; n <= 4; ++n)
        for (double x : {1.6, 3.0, 6.2})
            EXPECT_NEAR(Debyen(n, x), By_Order(n, x), 1e-13 * By_Order(n, x)) << n << " " << x;
    EXPECT_EQ(Debye_dp(3, 2.0), Debye3(2.0));
    EXPECT_NEAR(Debye_dp(2, -1.0), 1.3745451422944959, 1e-13);  // series for negative arguments
    EXPECT_FALSE(ERR_MathGen);
    EXPECT_NEAR(Debye_sp(3, 1.0f), 0.6744156f, 1e-7f);
    // The argument's type selects the precision: 1.0f must match the float routine and 1.0 the
    // double one, bit for bit.
    EXPECT_EQ(Debye(3, 1.0f), Debye_sp(3, 1.0f));
    EXPECT_EQ(Debye(3, 1.0), Debye_dp(3, 1.0));
}

TEST(Debye, BadInputSetsTheMessageAndGivesZero) {
    struct Case {
        // A plain function pointer suffices because the lambdas capture nothing. Their return type
        // must be exactly double, hence the conversion around the float result of Debye_sp.
        double (*f)();
        const char* message;
    };
    // Debye2 refuses a negative argument that Debye_dp accepts for the same order, as long as it
    // stays within 2 pi. The texts are compared in full, so a change of wording in the library
    // must be repeated here.
    const Case cases[] = {
        {[] { return Debye1(-1.0); }, "DEBYE1 doesn't work with negative Argument"},
        {[] { return Debye2(-1.0); }, "DEBYE2 doesn't work with negative Argument"},
        {[] { return Debye3(-1.0); }, "DEBYE3 doesn't work with negative Argument"},
        {[] { return Debye4(-1.0); }, "DEBYE4 doesn't work with negative Argument"},
        {[] { return Debye_dp(0, 1.0); }, "The order for Debye function was ZERO!"},
        {[] { return Debye_dp(6, 7.0); }, "The argument was greater then 2Pi and the order >= 5!"},
        {[] { return Debye_dp(2, -7.0); }, "The argument is negative and less than 2Pi"},
        {[] { return Debyen(3, 6.3); }, "The absolute value of argument for DEBYEN was greater than 2PI"},
        {[] { return Debyen(-2, 1.0); }, "The order for Debye function was ZERO!"},  // would divide by zero
        {[] { return double(Debye_sp(-1, 1.0f)); }, "The order for Debye function was ZERO!"},
    };
    for (const Case& c : cases) {
        // Without a reset for each case, the flag left by the previous one would satisfy the
        // check.
        Init_Err_MathGen();
        EXPECT_EQ(c.f(), 0.0) << c.message;
        EXPECT_TRUE(ERR_MathGen) << c.message;
        EXPECT_EQ(Message(), c.message);
    }
    EXPECT_EQ(ERR_MathGen_Mess.size(), 150u);
    Init_Err_MathGen();
    // Comparisons with NaN are false, so a test for a negative argument does not catch it: the NaN
    // is passed through and no error is set.
    EXPECT_TRUE(std::isnan(Debye1(std::nan(""))));  // never reaches the exponential sum's count
    EXPECT_FALSE(ERR_MathGen);
}
