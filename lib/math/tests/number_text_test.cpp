#include "math/number_text.hpp"

#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace LTCX_String_Utilities;

namespace {
const float Inf = std::numeric_limits<float>::infinity();
}

TEST(RealToText, FieldFormChosenByWidthAndSign) {
    struct Case { float v; int w; const char* field; };
    const Case cases[] = {
        {1.2345f, 8, " 1.23450"},   // 5 decimals
        {123.4f, 8, " 123.400"},    // 3 decimals
        {-1.2345f, 8, " -1.2345"},  // one decimal less for the sign
        {0.0f, 8, " 0.00000"},
        {9999999.0f, 8, "9999999."},  // the largest fixed-point value
        {-999999.0f, 8, "-999999."},
        {1.0e9f, 8, "0.10E+10"},  // exponent form beyond it
        {-1.0e9f, 8, "-0.1E+10"},
        {9.9999996f, 8, " 10.0000"},  // rounds up yet fits: the offset counted one more digit
        {std::nanf(""), 8, "     NaN"},
        {Inf, 8, "     INF"},
        {-Inf, 5, "  INF"},
        {2.5f, 4, " 2.5"},
    };
    for (const auto& c : cases) {
        const std::string t = Real_To_Text(c.v, c.w);
        ASSERT_EQ(t.size(), 40u);
        EXPECT_EQ(t.substr(0, std::size_t(c.w)), c.field) << c.v;
        EXPECT_EQ(LTCX_Text::Len_Trim(t), std::size_t(c.w)) << c.v;
    }
    EXPECT_EQ(Real_To_Text(1.0f, 0), std::string(40, ' '));
}

TEST(SetNumStd, ValueSigmaTextsWithRoundingAndSignColumn) {
    struct Case { float v, s; const char* text; };
    const Case cases[] = {
        {1.2345f, 0.005f, " 1.235(5)"},
        {1.2345f, 0.0049f, " 1.235(5)"},
        {-0.5f, 0.12f, "-0.50(12)"},
        {12.3f, 0.25f, " 12.3(3)"},  // 2.5 rounds half away from zero
        {123.4f, 5.0f, " 123(5)"},   // no decimals: no point
        {1.0f, 0.0196f, " 1.000(20)"},
        {10.3f, 2.0f, " 10(2)"},     // sigma exactly 2: np 0, s 2
        {5.4321f, 0.0012f, " 5.4321(12)"},
        {0.125f, 0.05f, " 0.13(5)"},  // exact binary half: away from zero
        {-0.001f, 0.05f, "-0.00(5)"}, // keeps its sign
        {123456.7f, 0.5f, " 123456.7(5)"},
        {2.5f, 0.0f, " 2.50000"},     // sigma zero: the value alone
        {-3.0f, 0.0f, "-3.0000"},
        {1.2345f, 0.0f, " 1.23450"},
        {-1.2345f, 0.0f, "-1.2345"},
        {std::nanf(""), 0.0f, " NaN"},
        {Inf, 0.0f, " INF"},
        {1.0e20f, 1.0f, " *************(10)"},  // too large for its field
    };
    for (const auto& c : cases) {
        Init_Err_String();
        EXPECT_EQ(SetNum_Std(c.v, c.s), c.text) << c.v << " " << c.s;
        EXPECT_FALSE(ERR_String);
        std::string field(20, 'x');
        SetNum_Std(c.v, c.s, field);
        EXPECT_EQ(field, LTCX_Text::Fixed_Text(c.text, 20));
    }
}

TEST(SetNumStd, ShortTextKeepsTheClosingParenthesis) {
    struct Case { float v, s; std::size_t len; const char* text; };
    const Case cases[] = {
        {1.2345f, 0.0012f, 11, " 1.2345(12)"},  // just fits
        {1.2345f, 0.0012f, 9, " 1.234(1)"},
        {-1.2345f, 0.0012f, 9, "-1.234(1)"},
    };
    for (const auto& c : cases) {
        std::string t(c.len, ' ');
        SetNum_Std(c.v, c.s, t);
        EXPECT_EQ(t, c.text);
    }
}

TEST(SetNumStd, BadSigmaLeavesTheTextBlankAndReports) {
    Init_Err_String();
    std::string t(12, 'x');
    SetNum_Std(1.0f, -0.1f, t);
    EXPECT_EQ(t, std::string(12, ' '));
    EXPECT_TRUE(ERR_String);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_String_Mess), "A negative standard deviation was passed on SetNum_Std procedure!");
    // A NaN sigma would otherwise be scaled for ever.
    for (float s : {std::nanf(""), Inf}) {
        Init_Err_String();
        EXPECT_EQ(SetNum_Std(1.0f, s), "");
        EXPECT_TRUE(ERR_String);
    }
    // Success does not clear an earlier error.
    SetNum_Std(1.0f, 0.1f);
    EXPECT_TRUE(ERR_String);
    Init_Err_String();
}

TEST(GetFraction, IntegersFractionsAndDecimals) {
    struct Case { float v; const char* one; const char* two; };
    const Case cases[] = {
        {0.3333f, "+0.333", "+0.3333"},  // more than Epss from 1/3
        {1.0f / 3.0f, "+1/3", "+1/3"},
        {-0.75f, "-3/4", "-3/4"},
        {2.0f, "+2", "+2"},
        {-2.0f, "-2", "-2"},
        {0.0f, "0", "0"},
        {-0.0f, "0", "0"},
        {0.5f, "+1/2", "+1/2"},  // never 2/4
        {1.5f, "+3/2", "+3/2"},
        {-2.0f / 3.0f, "-2/3", "-2/3"},
        {0.1f, "+0.100", "+1/10"},
        {-0.1f, "-0.1000", "-1/10"},
        {1.0f / 12.0f, "+0.083", "+1/12"},
        {0.04166667f, "+0.042", "+1/24"},
        {5.0f / 24.0f, "+0.208", "+5/24"},
        {6.5f, "+6.500", "+13/2"},  // 13/2 needs two digits
        {150.0f, "+150", "+150"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get_Fraction_1Dig(c.v), c.one) << c.v;
        EXPECT_EQ(Get_Fraction_2Dig(c.v), c.two) << c.v;
    }
    std::string t(3, ' ');
    Get_Fraction_1Dig(-0.75f, t);
    EXPECT_EQ(t, "-3/");  // cut at the caller's length
}

TEST(FracTrans, TranslationsWithoutPlusSigns) {
    struct Case { LTCX_Math::Vec3<float> v; const char* one; const char* two; };
    const Case cases[] = {
        {{0.5f, 0.25f, 0.0f}, "(1/2,1/4,0)", "(1/2,1/4,0)"},
        {{-1.0f / 3.0f, 0.1f, 1.0f}, "(-1/3,0.100,1)", "(-1/3,1/10,1)"},
        {{1.0f / 12.0f, 0.0f, 0.0f}, "(0.083,0,0)", "(1/12,0,0)"},
        {{0.0f, 0.0f, 0.0f}, "(0,0,0)", "(0,0,0)"},
        {{-1.0f, 2.0f, 0.75f}, "(-1,2,3/4)", "(-1,2,3/4)"},
        // A long component is written whole: cutting it would change its value.
        {{-1234.5678f, 0.0f, 0.0f}, "(-1234.5677,0,0)", "(-1234.5677,0,0)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Frac_Trans_1Dig(c.v), c.one);
        EXPECT_EQ(Frac_Trans_2Dig(c.v), c.two);
    }
}

TEST(SetNumStd, TextsReadBackThroughTheValueSigmaReader) {
    // The reader takes the sigma digits on the last decimals written, so a
    // text read back gives the value to half a unit of its last place and
    // the sigma digits at that place.
    struct Case { float v, s; float unit; float sigma; };
    const Case cases[] = {
        {1.2345f, 0.005f, 0.001f, 0.005f},   {-0.5f, 0.12f, 0.01f, 0.12f},  {12.3f, 0.25f, 0.1f, 0.3f},
        {123.4f, 5.0f, 1.0f, 5.0f},          {5.4321f, 0.0012f, 0.0001f, 0.0012f}, {-17.77f, 0.0196f, 0.001f, 0.020f},
    };
    for (const auto& c : cases) {
        const std::string t = SetNum_Std(c.v, c.s);
        float v[2], s[2];
        int n;
        GetNum_Std(t, v, s, n);
        ASSERT_FALSE(ERR_String) << t;
        ASSERT_EQ(n, 1) << t;
        EXPECT_LE(std::abs(v[0] - c.v), 0.5f * c.unit + 1e-6f) << t;
        EXPECT_NEAR(s[0], c.sigma, 1e-6f) << t;
    }
}

// A CIF field has no width: a value without a sigma keeps every figure of
// the float (its text reads back as the same float), keeps the
// eight-character text where that already does, and a value with a sigma
// is written as SetNum_Std writes it.
TEST(SetNumStdWhole, ValuesWithoutSigmaReadBackAsTheSameFloat) {
    struct Case { float v; const char* text; };
    for (auto c : {Case{0.388678f, " 0.388678"}, Case{-0.00385f, "-0.00385"}, Case{-0.00427f, "-0.00427"},
                   Case{1.0f, " 1.00000"}, Case{0.5f, " 0.50000"}, Case{2.849e-5f, " 0.00002849"},
                   Case{1.2345e20f, " 1.2345e+20"}})
        EXPECT_EQ(SetNum_Std_Whole(c.v, 0.0f), c.text) << c.v;
    EXPECT_EQ(SetNum_Std_Whole(1.2345f, 0.0049f), SetNum_Std(1.2345f, 0.0049f));
    // Every float of a wide spread of magnitudes and signs.
    float x = 1.0e-12f;
    for (int k = 0; k < 4000; ++k, x *= 1.0131f) {
        for (float v : {x, -x, x * 0.7071068f}) {
            const std::string t = SetNum_Std_Whole(v, 0.0f);
            EXPECT_EQ(std::strtof(t.c_str(), nullptr), v) << t;
            EXPECT_EQ(t.find(' ', 1), std::string::npos) << t;
        }
    }
}

// A field read by its columns keeps them: a value too wide for its decimals
// gives some up, then takes the exponent form, always with a blank before
// it, and the formatted reader reads it back.
TEST(FixedFieldText, LargeValuesGiveUpDecimalsInTheirColumns) {
    struct Case { double v; int w, d; const char* text; };
    for (auto c : {Case{123.45, 14, 4, "      123.4500"}, Case{99999999.9999, 14, 4, " 99999999.9999"},
                   Case{1234567890.1234, 14, 4, " 1234567890.12"}, Case{-1234567890.5, 14, 4, " -1234567890.5"},
                   Case{4.5e11, 14, 4, " 450000000000."}, Case{1.0e13, 14, 4, "  1.000000E+13"},
                   Case{2.5e17, 14, 4, "  2.500000E+17"}, Case{-2.5e17, 14, 4, " -2.500000E+17"},
                   Case{123456.7, 8, 2, " 123457."}}) {
        const std::string t = Fixed_Field_Text(c.v, c.w, c.d);
        EXPECT_EQ(t, c.text) << c.v;
        EXPECT_EQ(t.size(), std::size_t(c.w)) << t;
        EXPECT_EQ(t[0], ' ') << t;
        double back = 0.0;
        std::string error;
        ASSERT_TRUE(LTCX_Format::Read_Formatted(t, "(f" + std::to_string(c.w) + "." + std::to_string(c.d) + ")", error, back))
            << t << " " << error;
        EXPECT_NEAR(back, c.v, std::fabs(c.v) * 5e-6) << t;   // to its last figure
    }
}

// With figures, a small value of a list read by its columns (an F^2 of a
// small unit in F14.4) keeps five of them in the same columns, in exponent
// form when decimals would not fit; the formatted reader reads it back to
// its fifth figure, never as 0.
TEST(FixedFieldText, SmallValuesKeepTheirFiguresInTheirColumns) {
    struct Case { double v; int w, d; const char* text; };
    for (auto c : {Case{1.8e-4, 14, 4, "       0.00018"}, Case{1.23456789e-4, 14, 4, "    0.00012346"},
                   Case{-4.0e-8, 14, 4, "   -0.00000004"}, Case{1.0e-20, 14, 4, "        1.E-20"},
                   Case{0.5, 14, 4, "        0.5000"}, Case{2998.91431, 14, 4, "     2998.9143"},
                   Case{1.0e13, 14, 4, "  1.000000E+13"}, Case{2.5e-6, 8, 2, "  2.5E-6"}}) {
        const std::string t = Fixed_Field_Text(c.v, c.w, c.d, 5);
        EXPECT_EQ(t, c.text) << c.v;
        EXPECT_EQ(t.size(), std::size_t(c.w)) << t;
        double back = 0.0;
        std::string error;
        ASSERT_TRUE(LTCX_Format::Read_Formatted(t, "(f" + std::to_string(c.w) + "." + std::to_string(c.d) + ")", error, back))
            << t << " " << error;
        EXPECT_NEAR(back, c.v, std::fabs(c.v) * 5e-5) << t;
    }
}

// A field too narrow for the exponent form of 12 columns: a value that
// fills its columns with its point is read back by the formatted reader;
// beyond that it takes the exponent form with the figures its columns
// hold, and is lost to asterisks only where not one figure fits, never
// written wider than its field.
TEST(FixedFieldText, NarrowFieldsFillTheirColumnsBeforeAsterisks) {
    struct Case { double v; const char* text; };
    for (auto c : {Case{1007635.0, "1007635."}, Case{9999999.4, "9999999."}, Case{-100763.4, "-100763."},
                   Case{-99999.5, "-99999.5"}, Case{999999.4, " 999999."}}) {
        const std::string t = Fixed_Field_Text(c.v, 8, 2);
        EXPECT_EQ(t, c.text) << c.v;
        double back = 0.0;
        std::string error;
        ASSERT_TRUE(LTCX_Format::Read_Formatted(t, "(f8.2)", error, back)) << t << " " << error;
        EXPECT_NEAR(back, c.v, 0.5) << t;
    }
    struct Wide { double v; int w; const char* text; };
    for (auto c : {Wide{9999999.6, 8, "1.0000E7"}, Wide{1.0e8, 8, "1.0000E8"}, Wide{-1007635.0, 8, "-1.008E6"},
                   Wide{-123456792.0, 10, "-1.23457E8"}, Wide{123456789.4, 10, "123456789."},
                   Wide{2.5e17, 11, "2.500000E17"}, Wide{-4.0e30, 9, "-4.000E30"}}) {
        const std::string t = Fixed_Field_Text(c.v, c.w, 2);
        EXPECT_EQ(t, c.text) << c.v;
        double back = 0.0;
        std::string error;
        ASSERT_TRUE(LTCX_Format::Read_Formatted(t, "(f" + std::to_string(c.w) + ".2)", error, back)) << t << error;
        EXPECT_NEAR(back, c.v, std::fabs(c.v) * 6e-4) << t;
    }
    EXPECT_EQ(Fixed_Field_Text(1.0e8, 3, 0), "***");
}

// A value of a file a free-format reader takes back: Fw.d where that gives
// the float back, else the shortest further decimals (numpy's shortest
// float32 texts), never running into the field before it.
TEST(FloatFieldText, GivesBackTheFloatWithTheFewestFurtherDecimals) {
    struct Case { float v; int w, d; const char* text; };
    for (auto c : {Case{0.5f, 10, 5, "   0.50000"}, Case{1.0f / 12.0f, 10, 5, " 0.083333336"},
                   Case{1.0e-5f, 10, 5, "   0.00001"}, Case{2.5e-6f, 10, 5, " 0.0000025"},
                   Case{2.5e-7f, 12, 5, "  0.00000025"}, Case{0.0812012f, 9, 5, " 0.0812012"},
                   Case{-0.0812012f, 10, 5, " -0.0812012"}, Case{1500.0f, 9, 5, " 1500.00000"},
                   Case{1.0e-30f, 10, 5, "     1E-30"}, Case{16777216.0f, 9, 1, " 16777216.0"},
                   Case{0.0f, 10, 5, "   0.00000"}, Case{-0.0f, 10, 5, "   0.00000"}}) {
        const std::string t = Float_Field_Text(c.v, c.w, c.d);
        EXPECT_EQ(t, c.text) << c.v;
        EXPECT_EQ(t[0], ' ') << t;
        EXPECT_EQ(std::strtof(t.c_str(), nullptr), c.v) << t;
    }
    // Every float of a wide spread of magnitudes and signs reads back as itself.
    float x = 1.0e-12f;
    for (int k = 0; k < 4000; ++k, x *= 1.0131f)
        for (float v : {x, -x, x * 0.7071068f}) {
            const std::string t = Float_Field_Text(v, 10, 5);
            EXPECT_EQ(std::strtof(t.c_str(), nullptr), v) << t;
            EXPECT_EQ(t.find_first_not_of(' '), t.find_last_of(' ') + 1) << t;  // one word, blanks before it
            const std::string s = Shortest_Float_Text(v);
            EXPECT_EQ(std::strtof(s.c_str(), nullptr), v) << s;
        }
    // The shortest texts, numpy's for float32; with decimals asked for, at least those.
    struct Short { float v; int d; const char* text; };
    for (auto c : {Short{11.2314f, 0, "11.2314"}, Short{1.0f, 0, "1"}, Short{0.3417012f, 0, "0.3417012"},
                   Short{-2.5e-7f, 0, "-0.00000025"}, Short{0.5f, 5, "0.50000"}, Short{1.0e-30f, 0, "1E-30"}})
        EXPECT_EQ(Shortest_Float_Text(c.v, c.d), c.text) << c.v;
}

// The double-precision field: Fw.d where it already gives the double back,
// else the fewest figures that do (Python's repr of the double).
TEST(DoubleFieldText, GivesBackTheDouble) {
    struct Case { double v; int w, d; const char* text; };
    for (auto c : {Case{7000.123456, 14, 6, "   7000.123456"}, Case{0.1, 10, 4, "    0.1000"},
                   Case{0.123456789, 10, 4, " 0.123456789"}, Case{1.0 / 3.0, 12, 6, " 0.3333333333333333"},
                   Case{1.0e-30, 10, 5, "     1E-30"}, Case{-0.0, 8, 3, "   0.000"}}) {
        const std::string t = Double_Field_Text(c.v, c.w, c.d);
        EXPECT_EQ(t, c.text) << c.v;
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), c.v) << t;
    }
    EXPECT_EQ(Shortest_Double_Text(0.1 + 0.2), "0.30000000000000004");
}

// The decimal a float was read from: the text's own value in double, for
// every text of up to eight figures (a float holds them all), and the
// float's value itself where it came from no such text.
TEST(WrittenValue, GivesTheDecimalTheFloatWasReadFrom) {
    for (const char* text : {"5001.33", "-123456.7", "41.33333", "0.1", "1E-5", "-10.01", "3.4E38", "0", "99999.125"}) {
        const double as_text = std::strtod(text, nullptr);
        EXPECT_EQ(Written_Value(std::strtof(text, nullptr)), as_text) << text;
    }
    const float third = 1.0f / 3.0f;
    EXPECT_EQ(float(Written_Value(third)), third);
}
