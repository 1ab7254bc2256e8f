/*
 * Exercises the scalar fraction type with GoogleTest: reduction, arithmetic, comparison, rounding,
 * conversion to and from reals, and remainders. Most tests walk a table of inputs and expected
 * results and compare the stored numerator and denominator, so a right value in the wrong form
 * fails too. The routines signal errors through the shared ERR_Rational flag and its message.
 * Reports wraps a call between two resets, so an error expected in one check cannot leak into the
 * next.
 */
#include "math/rational.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>

using namespace LTCX_Rational;

namespace LTCX_Rational {
// Shown as n/d in failure messages.
inline void PrintTo(const Rational& q, std::ostream* os) { *os << q.Numerator << "/" << q.Denominator; }
}  // namespace LTCX_Rational

namespace {

// The range is lopsided: the magnitude of I8_Min is 2^63, one more than I8_Max, so negating I8_Min
// does not fit. Many edge cases below rest on this.
constexpr std::int64_t I8_Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I8_Min = std::numeric_limits<std::int64_t>::min();

// Stores the pair unreduced, signs and zero denominators included.
Rational R(std::int64_t n, std::int64_t d = 1) { return {n, d}; }

// Stored form, not value: the tests check reduction as well.
#define EXPECT_SAME(a, b) EXPECT_PRED2(Identical, a, b)

// Runs f on a clean error state and tells whether it reported.
template <class F>
bool Reports(F f) {
    Init_Err_Rational();
    f();
    // Copied before the second reset wipes it.
    const bool reported = ERR_Rational;
    Init_Err_Rational();
    return reported;
}

}  // namespace

TEST(RationalErrorState, ResetClearsTheFlagAndBlanksThe132CharacterMessage) {
    // Provokes an error first, so that the reset has something to clear.
    Rational_Div(R(1), R(0));
    ASSERT_TRUE(ERR_Rational);
    EXPECT_EQ(ERR_Rational_Mess.size(), 132u);
    Init_Err_Rational();
    EXPECT_FALSE(ERR_Rational);
    EXPECT_EQ(ERR_Rational_Mess, std::string(132, ' '));
}

TEST(RationalCanonicalForm, ConstructionKeepsTheFormReductionNormalises) {
    // Building a fraction neither cancels nor moves signs: 4/2 and -1/-2 stay as they are.
    EXPECT_SAME(Rational_From_I8(4, 2), R(4, 2));
    EXPECT_SAME(Rational_From_I4(-1, -2), R(-1, -2));
    EXPECT_SAME(Rational_Assign_I4(-7), R(-7, 1));
    struct Case {
        Rational in, out;
    };
    // Reduction makes the denominator positive and turns a zero into 0/1. With a zero denominator
    // -7/0 becomes 1/0, and 0/0 stays. I8_Min over itself must give 1/1 although its magnitude has
    // no 64-bit form.
    for (auto c :
         {Case{R(4, 2), R(2, 1)}, Case{R(0, -5), R(0, 1)}, Case{R(-7, 0), R(1, 0)}, Case{R(0, 0), R(0, 0)},
          Case{R(3, -6), R(-1, 2)}, Case{R(4, -6), R(-2, 3)}, Case{R(I8_Min, I8_Min), R(1, 1)},
          Case{R(0, I8_Min), R(0, 1)}, Case{R(I8_Min, 2), R(I8_Min / 2, 1)}}) {
        EXPECT_SAME(Rational_Reduce(c.in), c.out);
    }
}

TEST(RationalCanonicalForm, GcdCarriesTheSignOfTheSecondArgument) {
    struct Case {
        std::int64_t a, b, g;
    };
    // Dividing both parts by a gcd with the sign of the denominator makes that denominator
    // positive: 4/-6 divided by -2 is -2/3. If the second argument is 0, the first comes back with
    // its own sign.
    for (auto c : {Case{4, -6, -2}, Case{-4, 6, 2}, Case{5, 0, 5}, Case{-5, 0, -5}, Case{0, 0, 0},
                   Case{12, 18, 6}, Case{0, -3, -3}, Case{I8_Min, 6, 2}}) {
        EXPECT_EQ(Rational_Gcd(c.a, c.b), c.g) << c.a << " " << c.b;
    }
}

TEST(RationalArithmetic, WorkedValues) {
    Init_Err_Rational();
    // Results come back reduced: 3/6 + 2/6 = 5/6, and the difference of equal fractions is 0/1.
    EXPECT_SAME(Rational_Add(R(1, 2), R(1, 3)), R(5, 6));
    EXPECT_SAME(Rational_Sub(R(1, 2), R(1, 2)), R(0, 1));
    EXPECT_SAME(Rational_Mul_Int(R(2, 3), -3), R(-2, 1));
    EXPECT_SAME(Int_Sub_Rational(1, R(1, 3)), R(2, 3));
    EXPECT_SAME(Int_Div_Rational(3, R(2, 5)), R(15, 2));
    EXPECT_SAME(Rational_Div_Int(R(3, 4), -3), R(-1, 4));
    // 1/2 * 4/-3 = 4/-6, reduced with the sign on top to -2/3.
    EXPECT_SAME(Rational_Div(R(1, 2), R(-3, 4)), R(-2, 3));
    EXPECT_SAME(Rational_Mul(R(-2, 3), R(3, -4)), R(1, 2));
    EXPECT_SAME(Rational_Add_Int(R(1, -2), 1), R(1, 2));
    EXPECT_SAME(Int_Add_Rational(2, R(1, 3)), R(7, 3));
    EXPECT_SAME(Rational_Sub_Int(R(1, 3), 1), R(-2, 3));
    EXPECT_SAME(Int_Mul_Rational(4, R(3, 8)), R(3, 2));
    // 1/6 + 2/3 - 1/2 = 1/3, with plain integers on either side of an operator.
    EXPECT_SAME(R(1, 6) + R(1, 3) * 2 - 1 / R(2), R(1, 3));  // the operator forms
    EXPECT_SAME(-R(3, -6), R(1, 2));
    EXPECT_FALSE(ERR_Rational);
}

TEST(RationalArithmetic, DivisionByZeroGivesZeroAndIsReported) {
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Div(R(1, 2), R(0, 1)), R(0, 1)); }));
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Div_Int(R(1, 2), 0), R(0, 1)); }));
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Int_Div_Rational(3, R(0, 5)), R(0, 1)); }));
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Reciprocal(R(0, 7)), R(0, 1)); }));
    // Repeated outside Reports, which would have blanked the message before it could be read.
    Rational_Div(R(1), R(0));
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Rational_Mess), "Rational_Div: division by zero");
    Init_Err_Rational();
}

TEST(RationalArithmetic, ExactWhereIntermediatesLeaveTheIntegerRange) {
    // (2^62/3) * (3/2^61): the raw products need 127 bits, the result is 2.
    const std::int64_t p62 = std::int64_t(1) << 62, p61 = std::int64_t(1) << 61;
    EXPECT_FALSE(Reports([&] { EXPECT_SAME(Rational_Mul(R(p62, 3), R(3, p61)), R(2, 1)); }));
    // A plain common denominator would be 2^124; the reduced sum 2/2^62 is 1/2^61.
    EXPECT_FALSE(Reports([&] { EXPECT_SAME(Rational_Add(R(1, p62), R(1, p62)), R(1, p61)); }));
    EXPECT_FALSE(Reports([] { EXPECT_SAME(Rational_Sub_Int(R(I8_Max), 1), R(I8_Max - 1)); }));
    EXPECT_FALSE(Reports([] { EXPECT_SAME(Rational_Negate(R(I8_Max)), R(-I8_Max)); }));
    // I8_Min itself is a valid result; only going below it is an error.
    EXPECT_FALSE(Reports([] { EXPECT_SAME(Rational_Add_Int(R(I8_Min + 1), -1), R(I8_Min)); }));
    // Each of (-2^63)/(-2^63) is 1: the sum is 2 and the difference 0, though
    // the two cross products, 2^126 each, add up beyond 128 bits.
    const Rational one_big = R(I8_Min, I8_Min);
    EXPECT_FALSE(Reports([&] { EXPECT_SAME(Rational_Add(one_big, one_big), R(2, 1)); }));
    EXPECT_FALSE(Reports([&] { EXPECT_SAME(one_big + one_big, R(2, 1)); }));
    EXPECT_FALSE(Reports([&] { EXPECT_SAME(Rational_Sub(one_big, one_big), R(0, 1)); }));
    EXPECT_FALSE(Reports([&] { EXPECT_SAME(Rational_Sub(one_big, R(-I8_Max, -I8_Max)), R(0, 1)); }));
    // 1/(-2^63) is -1/2^63, whose reduced form has no 64-bit denominator;
    // twice it, -1/2^62, has.
    EXPECT_FALSE(Reports([&] { EXPECT_SAME(Rational_Add(R(1, I8_Min), R(1, I8_Min)), R(-1, std::int64_t(1) << 62)); }));
}

TEST(RationalArithmetic, OverflowAtTheEdgeOfTheIntegerTypeIsReported) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        Rational (*f)();
    };
    // Each result misses the range even after reduction. The three negations of I8_Min and the
    // reduction of min/-1 would need 2^63, and 1/max + 1/(max - 1) has a denominator of nearly
    // 2^126.
    const Case cases[] = {
        {"max + 1", [] { return Rational_Add_Int(R(I8_Max), 1); }},
        {"min - 1", [] { return Rational_Sub_Int(R(I8_Min), 1); }},
        {"-min", [] { return Rational_Negate(R(I8_Min)); }},
        {"min / -1", [] { return Rational_Div_Int(R(I8_Min), -1); }},
        {"|min|", [] { return Rational_Abs(R(I8_Min)); }},
        {"max * 2", [] { return Rational_Mul_Int(R(I8_Max), 2); }},
        {"1/max + 1/(max-1)", [] { return Rational_Add(R(1, I8_Max), R(1, I8_Max - 1)); }},
        {"reduce min/-1", [] { return Rational_Reduce(R(I8_Min, -1)); }},
        {"max / (1/2)", [] { return R(I8_Max) / R(1, 2); }},
    };
    for (const auto& c : cases) {
        Init_Err_Rational();
        const Rational r = c.f();
        EXPECT_TRUE(ERR_Rational) << c.name;
        // On overflow the value is 0/1, so the flag has to be looked at to tell it from a real
        // zero.
        EXPECT_SAME(r, R(0, 1));
    }
    // The message names the routine that was called.
    Rational_Add_Int(R(I8_Max), 1);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Rational_Mess),
              "Rational_Add_Int: the result exceeds the 64-bit integer range");
    Init_Err_Rational();
}

TEST(RationalComparison, OrderingComparesReducedValues) {
    // A negative denominator must not turn the order round: bare cross-multiplication would
    // compare 1 * 1 with 0 * -2 and get it wrong.
    EXPECT_TRUE(Rational_LT(R(1, -2), R(0, 1)));
    EXPECT_TRUE(Rational_GE_Int(R(4, 2), 2));
    EXPECT_TRUE(Rational_GT(R(2, 3), R(3, 5)));
    EXPECT_FALSE(Rational_LT(R(2, 4), R(1, 2)));
    EXPECT_TRUE(Rational_LE(R(2, 4), R(1, 2)));
    EXPECT_TRUE(Int_GT_Rational(1, R(-3, -4)));
    EXPECT_TRUE(Int_LE_Rational(-1, R(2, -2)));
    EXPECT_TRUE(R(1, 3) < R(1, 2) && R(1, 2) > 0 && 0 < R(1, 2) && R(-1, 2) <= -1 + R(1, 2));
    // products beyond 64 bits still compare exactly
    EXPECT_TRUE(Rational_LT(R(I8_Max - 1, I8_Max), R(I8_Max, I8_Max - 1)));
    EXPECT_TRUE(Rational_GT(R(I8_Max, 3), R(I8_Min, 3)));
}

TEST(RationalComparison, EqualityComparesValues) {
    EXPECT_TRUE(Rational_EQ(R(4, 2), R(2, 1)));
    EXPECT_TRUE(Rational_NE(R(1, 2), R(1, 3)));
    // with an integer: the reduced value counts, so 4/2 equals 2
    EXPECT_TRUE(Rational_EQ_Int(R(4, 2), 2));
    EXPECT_FALSE(Rational_NE_Int(R(4, 2), 2));
    EXPECT_TRUE(Int_EQ_Rational(-3, R(6, -2)));
    EXPECT_TRUE(Rational_NE_Int(R(1, 2), 0));
    // A zero denominator never passes for the integer 0 here, neither as 0/0 nor as 5/0.
    EXPECT_TRUE(Rational_NE_Int(R(0, 0), 0));
    EXPECT_FALSE(Rational_EQ_Int(R(5, 0), 0));
    EXPECT_TRUE(R(4, 2) == 2 && R(4, 2) == R(2) && R(1, 2) != R(1, 3) && R(1, 3) != 0);
}

TEST(RationalUnary, WorkedValues) {
    // The parts are swapped without normalising, so the sign ends up in the denominator.
    EXPECT_SAME(Rational_Reciprocal(R(-2, 3)), R(3, -2));
    // Only the numerator changes sign, to match the denominator: -3/-4 is positive but not
    // reduced. Rational_Negate below does reduce.
    EXPECT_SAME(Rational_Abs(R(3, -4)), R(-3, -4));
    EXPECT_SAME(Rational_Abs(R(-3, 4)), R(3, 4));
    EXPECT_SAME(Rational_Negate(R(3, -6)), R(1, 2));
    EXPECT_TRUE(Rational_Is_Integer(R(2, 1)));
    // Looks at the stored denominator, so 4/2 is no integer until it is reduced.
    EXPECT_FALSE(Rational_Is_Integer(R(4, 2)));
}

TEST(RationalConversion, IntegersAndRemainders) {
    Init_Err_Rational();
    // -7/2 is cut towards zero to -3. Num_Modulo takes the sign of the denominator (-7 modulo 2 is
    // 1), Num_Mod that of the numerator (-1).
    EXPECT_EQ(Rational_Int(R(-7, 2)), -3);
    EXPECT_EQ(Rational_Num_Modulo(R(-7, 2)), 1);
    EXPECT_EQ(Rational_Num_Mod(R(-7, 2)), -1);
    EXPECT_EQ(Rational_Num_Modulo(R(7, -2)), -1);
    struct Case {
        Rational q;
        std::int32_t nint;
    };
    // Halves round away from zero: 5/2 gives 3 and -5/2 gives -3. The last case is the largest
    // 32-bit integer, which must still pass.
    for (auto c :
         {Case{R(-5, 2), -3}, Case{R(5, 2), 3}, Case{R(1, 2), 1}, Case{R(-1, 2), -1}, Case{R(0, 1), 0},
          Case{R(7, 3), 2}, Case{R(-7, 3), -2}, Case{R(5, -2), -3}, Case{R(2147483647, 1), 2147483647}}) {
        EXPECT_EQ(Rational_Nint(c.q), c.nint) << c.q.Numerator << "/" << c.q.Denominator;
        EXPECT_EQ(Rational_Nint_To_I8(c.q), c.nint);
        EXPECT_EQ(Rational_Nint_I8(c.q), c.nint);
    }
    // exact halves where a double would round: (2^53 + 1) / 2
    const std::int64_t odd = (std::int64_t(1) << 53) + 1;
    EXPECT_EQ(Rational_Nint_I8(R(odd, 2)), (odd + 1) / 2);
    EXPECT_EQ(Rational_Nint_I8(R(I8_Max, 1)), I8_Max);
    EXPECT_FALSE(ERR_Rational);
}

TEST(RationalConversion, OutOfDomainIsReportedNotUndefined) {
    EXPECT_TRUE(Reports([] { EXPECT_EQ(Rational_Int(R(1, 0)), 0); }));
    EXPECT_TRUE(Reports([] { EXPECT_EQ(Rational_Int(R(I8_Min, -1)), 0); }));
    EXPECT_TRUE(Reports([] { EXPECT_EQ(Rational_Num_Mod(R(3, 0)), 0); }));
    EXPECT_TRUE(Reports([] { EXPECT_EQ(Rational_Num_Modulo(R(3, 0)), 0); }));
    // 2^32 fits 64 bits but not the 32-bit result.
    EXPECT_TRUE(Reports([] { EXPECT_EQ(Rational_Nint(R(4294967296LL, 1)), 0); }));
    EXPECT_TRUE(Reports([] { EXPECT_EQ(Rational_Nint(R(1, 0)), 0); }));
    EXPECT_TRUE(Reports([] { EXPECT_EQ(Rational_Nint_I8(R(I8_Min, -1)), 0); }));
    // The remainder is 0 and is not an error, although the built-in % is undefined for this pair
    // in C++.
    EXPECT_FALSE(Reports([] { EXPECT_EQ(Rational_Num_Mod(R(I8_Min, -1)), 0); }));
}

TEST(RationalConversion, Reals) {
    EXPECT_FLOAT_EQ(Rational_To_Real(R(1, 4)), 0.25f);
    EXPECT_DOUBLE_EQ(Rational_To_Real_DP(R(-1, 3)), -1.0 / 3.0);
    EXPECT_DOUBLE_EQ(Rational_Real(R(3, -4)), -0.75);
    // both parts held exactly: (2^60 + 1) / 2^60 is the double just above 1 only by rounding once
    const std::int64_t p60 = std::int64_t(1) << 60;
    EXPECT_EQ(Rational_To_Real_DP(R(3 * p60 + 1, 3 * p60)), 1.0);
}

TEST(RationalModuloOne, BringsIntoTheUnitIntervalInOneStep) {
    struct Case {
        Rational in, out;
    };
    // Values already in [0, 1) keep their stored form, so 2/4 and 0/5 are untouched; the others
    // come out reduced. 7/-3 is -7/3, and adding 3 gives 2/3.
    for (auto c :
         {Case{R(-1, 3), R(2, 3)}, Case{R(7, 3), R(1, 3)}, Case{R(1, 1), R(0, 1)}, Case{R(-4, 1), R(0, 1)},
          Case{R(2, 4), R(2, 4)}, Case{R(0, 5), R(0, 5)}, Case{R(7, -3), R(2, 3)},
          Case{R(1000000000LL * 7 + 2, 7), R(2, 7)}, Case{R(I8_Min, 3), R(1, 3)},
          Case{R(-1000000000000000001LL, 1000000000), R(999999999, 1000000000)}}) {
        Rational q = c.in;
        Rational_Modulo_One(q);
        EXPECT_SAME(q, c.out);
    }
    // With a zero denominator the argument, which is changed in place, keeps its old value.
    EXPECT_TRUE(Reports([] {
        Rational q = R(3, 0);
        Rational_Modulo_One(q);
        EXPECT_SAME(q, R(3, 0));
    }));
}

TEST(RationalFromReal, ContinuedFractionWithTheDenominatorBound) {
    struct Case {
        double x;
        Rational r;
    };
    // The expansion stops before a denominator above 999. For pi the next convergent after 355/113
    // is 103993/33102, so 355/113 stands. 0.001 would need 1000 and falls back to 0/1, while 1/999
    // just fits.
    for (auto c : {Case{0.5, R(1, 2)}, Case{-0.75, R(-3, 4)}, Case{0.0, R(0, 1)}, Case{0.1, R(1, 10)},
                   Case{std::numbers::pi, R(355, 113)}, Case{0.001, R(0, 1)}, Case{1.0 / 999.0, R(1, 999)},
                   Case{0.3333333333, R(1, 3)}, Case{0.0005, R(0, 1)}, Case{-2.5, R(-5, 2)},
                   Case{3.0e9, R(3000000000LL, 1)}, Case{1.0 / 7.0 - 5.0, R(-34, 7)}}) {
        EXPECT_SAME(Rational_Assign_Real_DP(c.x), c.r) << c.x;
    }
    EXPECT_SAME(Rational_Assign_Real_SP(1.0f / 3.0f), R(1, 3));
    EXPECT_SAME(Rational_Assign_Real_SP(-0.2f), R(-1, 5));
}

TEST(RationalFromReal, NonFiniteAndHugeValuesAreReported) {
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Assign_Real_DP(std::nan("")), R(0, 1)); }));
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Assign_Real_DP(INFINITY), R(0, 1)); }));
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Assign_Real_SP(1.0e30f), R(0, 1)); }));
    // -10^19 is finite but lies below -2^63, about -9.22 * 10^18.
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Assign_Real_DP(-1.0e19), R(0, 1)); }));
}

TEST(RationalApproximate, BoundIsAnArgument) {
    // The bound is inclusive: 1/1000 survives a limit of 1000 and drops to 0/1 at 999.
    EXPECT_SAME(Rational_Approximate(R(1, 1000), 1000), R(1, 1000));
    EXPECT_SAME(Rational_Approximate(R(1, 1000), 999), R(0, 1));
    EXPECT_SAME(Rational_Approximate(R(103993, 33102), 33102), R(103993, 33102));
    EXPECT_SAME(Rational_Approximate(R(2, 7), 3), R(1, 3));  // 2/7 = [0; 3, 2]: the convergent 1/3
    EXPECT_EQ(Max_Denominator, 999);
    EXPECT_SAME(Rational_Approximate(R(9000000000000000001LL, 3), I8_Max), R(3000000000000000000LL, 1));
    // No denominator fits a bound of 0; the result is 1/0 with the sign of the input, and it is
    // reported.
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Approximate(R(2, 3), 0), R(1, 0)); }));
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Approximate(R(-2, 3), 0), R(-1, 0)); }));
}

TEST(RationalRemainder, TruncatedAndFlooredByAnInteger) {
    struct Case {
        Rational q;
        std::int64_t i;
        Rational trunc, floor;
    };
    // The two columns differ when the signs do. For -7/3 by 2 the quotient is -7/6: cut to -1 it
    // leaves -7/3 + 2 = -1/3, floored to -2 it leaves -7/3 + 4 = 5/3.
    const Case cases[] = {
        {R(-7, 3), 2, R(-1, 3), R(5, 3)},
        {R(7, 2), 1, R(1, 2), R(1, 2)},
        {R(4, 1), 2, R(0, 1), R(0, 1)},
        {R(7, 3), -2, R(1, 3), R(-5, 3)},
        {R(-1, 2), 1, R(-1, 2), R(1, 2)},
        {R(14, -6), 2, R(-1, 3), R(5, 3)},
        // exact beyond the denominator bound of the real conversions
        {R(1, 1000), 1, R(1, 1000), R(1, 1000)},
        {R(2001, 1000), 1, R(1, 1000), R(1, 1000)},
        {R(I8_Max, 2), 3, R(1, 2), R(1, 2)},
    };
    for (const auto& c : cases) {
        EXPECT_SAME(Rational_Mod_Int(c.q, c.i), c.trunc)
            << c.q.Numerator << "/" << c.q.Denominator << " " << c.i;
        // Despite its name this one gives the truncated remainder, the same as Rational_Mod_Int;
        // the floored one comes from Rational_Floor_Mod_Int.
        EXPECT_SAME(Rational_Modulo_Int(c.q, c.i), c.trunc);
        EXPECT_SAME(Rational_Floor_Mod_Int(c.q, c.i), c.floor) << c.q.Numerator << "/" << c.q.Denominator;
    }
    // A zero divisor and a zero denominator both give 0/1 with a report.
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Mod_Int(R(1, 2), 0), R(0, 1)); }));
    EXPECT_TRUE(Reports([] { EXPECT_SAME(Rational_Floor_Mod_Int(R(1, 0), 2), R(0, 1)); }));
}
