/*
 * Pins down which words count as numbers and what value they give. Accepted reals are compared bit
 * for bit with std::from_chars, while refused words must leave the caller's variable untouched.
 * The limits of float, double and int follow, and last come the two classifiers, Looks_Numeric and
 * Is_Not_Finite_Word, which judge a word's form without giving a value.
 */
#include "math/number_words.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace LTCX_Number_Words;

namespace {

// Writes the bytes of x as decimal numbers, so that 0.0 and -0.0, equal under ==, compare as
// different and a failure prints both patterns.
template <class T>
std::string Bits(T x) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &x, sizeof(T));
    std::string s;
    for (unsigned char c : b) s += std::to_string(c) + ' ';
    return s;
}

}  // namespace

// Every form a writer of the suite's files gives a real reads as from_chars
// reads its digits (a plus, and D for E, made plain), to the last bit.
TEST(NumberWords, TheFormsWritersGiveReadAsFromChars) {
    // word goes to the reader and plain to from_chars, which accepts neither a leading plus nor a
    // D exponent; the two differ only in those cases.
    struct Case { const char* word; const char* plain; };
    for (auto c : {Case{"1", "1"}, Case{"-0.25", "-0.25"}, Case{"+0.25", "0.25"}, Case{".5", ".5"},
                   Case{"5.", "5."}, Case{"-.5", "-.5"}, Case{"1.5E3", "1.5E3"}, Case{"1.5e-3", "1.5e-3"},
                   Case{"1.5E+03", "1.5E+03"}, Case{"2.5D-2", "2.5e-2"}, Case{"2.5d2", "2.5e2"},
                   Case{"0.1", "0.1"}, Case{"123456789.123456789", "123456789.123456789"},
                   Case{"3.4028235e38", "3.4028235e38"}, Case{"007", "007"}, Case{"1e5", "1e5"}}) {
        float f = 0, g = 0;
        double d = 0, e = 0;
        ASSERT_TRUE(Read_Real(c.word, f)) << c.word;
        ASSERT_TRUE(Read_Real(c.word, d)) << c.word;
        std::from_chars(c.plain, c.plain + std::strlen(c.plain), g);
        std::from_chars(c.plain, c.plain + std::strlen(c.plain), e);
        EXPECT_EQ(Bits(f), Bits(g)) << c.word;
        EXPECT_EQ(Bits(d), Bits(e)) << c.word;
    }
    // Fortran's D only where the reader takes it.
    double d = 0;
    // The default takes D, as the table above shows; Exponents::E narrows the reader to E.
    EXPECT_FALSE(Read_Real("2.5D-2", d, Exponents::E));
    EXPECT_TRUE(Read_Real("2.5E-2", d, Exponents::E));
}

// What strtod, strtof and from_chars take but no file of the suite writes:
// never a value. The value stays as it was.
TEST(NumberWords, WordsNoWriterGivesAreNoNumbers) {
    // One literal is split before its 5 because a hex escape takes every hex digit that follows,
    // and the 5 would join it.
    for (const char* w : {"0x10", "0X10", "0x1p4", "inf", "-inf", "INF", "nan", "NaN", "-nan", "nan(1)",
                          "infinity", "Infinity", "1_000", "1,5", "1.5.2", ".", "-", "+", "+-5", "-+5", "e5",
                          "E5", "1e", "1e+", "1E-", ".e5", "1d", "1.5x", "x1", " 1", "1 ", "", "1\xC2\xA0" "5",
                          "\xD9\xA1\xD9\xA2", "\xEF\xBC\x91\xEF\xBC\x92", "1e5e5", "1.5E3.2", "--1", "1-",
                          "0x", "1f", "1L"}) {
        // A start value of 7 is one that no word here would give, so even a partial read, such as
        // 1.5 out of "1.5x", would show.
        float f = 7.0f;
        double d = 7.0;
        EXPECT_FALSE(Is_Real(w)) << w;
        EXPECT_FALSE(Read_Real(w, f)) << w;
        EXPECT_FALSE(Read_Real(w, d)) << w;
        EXPECT_EQ(f, 7.0f) << w;
        EXPECT_EQ(d, 7.0) << w;
        int i = 7;
        EXPECT_FALSE(Read_Integer(w, i)) << w;
        EXPECT_EQ(i, 7) << w;
    }
}

TEST(NumberWords, RangesOfTheTypes) {
    float f = 7.0f;
    double d = 7.0;
    // Beyond the range: no value. Below it: zero, the sign kept.
    EXPECT_FALSE(Read_Real("3.5e38", f));
    EXPECT_FALSE(Read_Real("1e39", f));
    EXPECT_FALSE(Read_Real("1e309", d));
    // The exponent itself is too large for a 64-bit integer, yet its sign still decides: refused
    // here, zero for the negative one below.
    EXPECT_FALSE(Read_Real("-1e99999999999999999999", d));
    ASSERT_TRUE(Read_Real("1e-50", f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(std::signbit(f));
    ASSERT_TRUE(Read_Real("-1e-50", f));
    // signbit is needed because -0.0 == 0.0 holds, so the comparison alone would miss a lost sign.
    EXPECT_TRUE(std::signbit(f) && f == 0.0f);
    ASSERT_TRUE(Read_Real("-1e-400", d));
    EXPECT_TRUE(std::signbit(d) && d == 0.0);
    ASSERT_TRUE(Read_Real("1e-99999999999999999999", d));
    EXPECT_EQ(d, 0.0);
    // Zero digits make the value zero whatever the exponent, so 5000 is no overflow here.
    ASSERT_TRUE(Read_Real("-0.0e5000", d));
    EXPECT_TRUE(std::signbit(d) && d == 0.0);
    // A subnormal keeps its value.
    ASSERT_TRUE(Read_Real("1e-40", f));
    // 1e-40 divided by the smallest subnormal, about 1.4013e-45, is 71362.4, which rounds to 71362
    // steps.
    EXPECT_EQ(f, std::numeric_limits<float>::denorm_min() * 71362.0f);
    ASSERT_TRUE(Read_Real("4.9406564584124654e-324", d));
    EXPECT_EQ(d, std::numeric_limits<double>::denorm_min());

    int i = 7;
    EXPECT_TRUE(Read_Integer("+12", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(Read_Integer("-2147483648", i));
    // Written as a difference because 2147483648 does not fit an int, so its negation would have a
    // wider type.
    EXPECT_EQ(i, -2147483647 - 1);
    EXPECT_FALSE(Read_Integer("2147483648", i));
    EXPECT_FALSE(Read_Integer("1.", i));
    EXPECT_FALSE(Read_Integer("1e2", i));
    // Still the value of the last successful read: the three refusals above stored nothing, though
    // "1." and "1e2" are whole numbers in value.
    EXPECT_EQ(i, -2147483647 - 1);
}

TEST(NumberWords, WordsWrittenAsNumbers) {
    // Wider than Is_Real: "-", "+x" and "0x10" pass here though they cannot be read, so a caller
    // can tell a malformed number from ordinary text.
    for (const char* w : {"1", "-", "+x", ".", "0x10", "inf", "INFINITY", "nan", "NaN(3)", "1_000"})
        EXPECT_TRUE(Looks_Numeric(w)) << w;
    for (const char* w : {"", "e5", "x1", "abc", "!", "in", "na", "Fe1"}) EXPECT_FALSE(Looks_Numeric(w)) << w;
    for (const char* w : {"inf", "-INF", "+Infinity", "nan", "NaN", "-nan(0x7)"}) EXPECT_TRUE(Is_Not_Finite_Word(w)) << w;
    // The whole word must match: "info" only begins like inf, "nan(" lacks its closing
    // parenthesis, and "1e999" is written in digits, however large.
    for (const char* w : {"info", "nanometre", "nan(", "1e999", "0x10", "in"}) EXPECT_FALSE(Is_Not_Finite_Word(w)) << w;
}
