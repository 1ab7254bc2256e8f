#include "math/fixed_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace LTCX_Format;

// Expected fields follow the Fortran edit-descriptor rules, with the
// rounding applied to the exact binary value of the number: 0.125, 0.375,
// 2.5 and 99.5 are exact halves and go away from zero; 1.005 and 2.675 lie
// just below their halves in binary and go down.
TEST(FixedFormat, FFieldsRoundHalfAwayAndOverflowToAsterisks) {
    struct Case { double x; int w, d; const char* text; };
    const Case cases[] = {
        {3.14159265, 10, 5, "   3.14159"}, {0.125, 5, 2, " 0.13"},      {-0.125, 6, 2, " -0.13"},
        {0.375, 5, 2, " 0.38"},            {2.5, 4, 0, "  3."},          {-2.5, 4, 0, " -3."},
        {1.005, 6, 2, "  1.00"},           {2.675, 6, 2, "  2.67"},      {9.996, 6, 2, " 10.00"},
        {0.5, 3, 2, ".50"},                {-0.5, 4, 2, "-.50"},         {-0.5, 3, 2, "***"},
        {1234.5, 5, 1, "*****"},           {-0.001, 6, 2, " -0.00"},     {-0.0, 6, 2, "  0.00"},
        {0.0, 6, 2, "  0.00"},             {123.456, 8, 0, "    123."},  {1.5, 0, 3, "1.500"},
        {0.5, 0, 3, "0.500"},              {-12.25, 0, 1, "-12.3"},      {0.004999, 5, 2, " 0.00"},
        {0.005, 5, 2, " 0.01"},            {1e20, 25, 2, " 100000000000000000000.00"},
        {1.0 / 3.0, 20, 17, " 0.33333333333333331"},
        {double(0.1f), 12, 9, " 0.100000001"},
        {5e-324, 8, 3, "   0.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt_F(c.x, c.w, c.d), c.text) << c.x << " F" << c.w << "." << c.d;
}

// Random values of every magnitude against the C library's exact decimal
// conversion: the same digits wherever the binary value is not an exact
// half at the last decimal (there printf rounds to even, F editing away).
TEST(FixedFormat, FFieldsAgreeWithExactDecimalConversion) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mant(-1.0, 1.0);
    std::uniform_int_distribution<int> expo(-8, 14), dec(0, 9), width(0, 14);
    int compared = 0;
    for (int k = 0; k < 200000; ++k) {
        const double x = mant(rng) * std::pow(10.0, expo(rng));
        const int d = dec(rng), w = width(rng);
        char exact[512];
        std::snprintf(exact, sizeof exact, "%.*f", d + 40, x);
        const std::string tail = std::string(exact).substr(std::string(exact).size() - 40);
        if (tail.find_first_not_of('0', 1) == std::string::npos && tail[0] == '5') continue;  // a tie
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*f", d, x);
        std::string t = buf;
        if (d == 0) t += '.';
        if (w > 0 && int(t.size()) > w) {  // the leading zero is optional
            const std::size_t z = t[0] == '-' ? 1 : 0;
            if (t.compare(z, 2, "0.") == 0) t.erase(z, 1);
        }
        if (w > 0) t = int(t.size()) > w ? std::string(std::size_t(w), '*') : std::string(std::size_t(w) - t.size(), ' ') + t;
        ASSERT_EQ(Fmt_F(x, w, d), t) << exact << " F" << w << "." << d;
        ++compared;
    }
    EXPECT_GT(compared, 190000);
}

// The single-precision field is the very text of Put_F, checked where a
// shortcut could go wrong: the exact halves of each decimal count (odd
// multiples of 2^-(d+1)) and the floats next to them, every bit pattern
// at random (NaN, infinities, subnormals), the dropped leading zero, a sign
// on a value that rounds to zero, overflow, and the scaled value near 2^53.
TEST(FixedFormat, FloatFieldsAreThoseOfTheDoubleFormatter) {
    struct Format { int w, d; };
    const Format formats[] = {{9, 3}, {7, 2}, {7, 4}, {9, 5}, {10, 5}, {4, 3}, {5, 3}, {3, 0}, {24, 12}, {0, 2}};
    std::string a, b;
    long long compared = 0;
    auto check = [&](float x) {
        for (const Format& f : formats) {
            a.clear(), b.clear();
            Put_F(a, x, f.w, f.d);
            Put_F_Float(b, x, f.w, f.d);
            ASSERT_EQ(a, b) << std::hexfloat << x << " F" << f.w << "." << f.d;
            if (f.w > 0) {
                char field[40];
                std::fill(std::begin(field), std::end(field), '#');
                Put_F_Float(field + 1, x, f.w, f.d);
                ASSERT_EQ(std::string(field + 1, std::size_t(f.w)), a) << std::hexfloat << x;
                ASSERT_TRUE(field[0] == '#' && field[f.w + 1] == '#') << "written outside the field";
            }
            ++compared;
        }
    };
    for (int d = 0; d <= 12; ++d)
        for (int k = 1; k < 20000; k += 2) {
            const float half = std::ldexp(float(k), -(d + 1));
            for (const float x : {half, std::nextafter(half, 0.0f), std::nextafter(half, 1e30f)}) check(x), check(-x);
        }
    std::mt19937 rng(22);
    for (int k = 0; k < 300000; ++k) {
        const std::uint32_t bits = rng();
        float x;
        std::memcpy(&x, &bits, sizeof x);
        check(x);
    }
    for (const float x : {0.0f, -0.0f, 0.0004f, -0.0004f, 0.9995f, -0.9995f, 99999.9995f, 1e5f, 9007199254740992e-12f,
                          8.9e3f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()})
        check(x);
    EXPECT_GT(compared, 10000000);
    char field[5];
    Put_F_Float(field, 0.5f, 4, 3);
    EXPECT_EQ(std::string(field, 4), ".500");
    Put_F_Float(field, -0.5f, 5, 3);
    EXPECT_EQ(std::string(field, 5), "-.500");
    Put_F_Float(field, -0.0001f, 5, 2);
    EXPECT_EQ(std::string(field, 5), "-0.00");
}

TEST(FixedFormat, EAndEsFields) {
    struct Case { double x; int w, d, e; bool es; const char* text; };
    const Case cases[] = {
        {1234.5678, 12, 5, 0, false, " 0.12346E+04"}, {-1234.5678, 12, 5, 0, false, "-0.12346E+04"},
        {1234.5678, 10, 5, 0, false, ".12346E+04"},   {0.0, 12, 5, 0, false, " 0.00000E+00"},
        {0.125, 10, 2, 0, false, "  0.13E+00"},       {0.95, 8, 1, 0, false, " 0.9E+00"},
        {99.5, 10, 2, 0, false, "  0.10E+03"},        {1e-100, 12, 5, 0, false, " 0.10000E-99"},
        {1e-101, 12, 5, 0, false, " 0.10000-100"},    {1234.5678, 13, 5, 3, false, " 0.12346E+004"},
        {1e100, 12, 5, 2, false, "************"},     {1234.5678, 12, 4, 0, true, "  1.2346E+03"},
        {0.0, 10, 3, 0, true, " 0.000E+00"},          {-0.0048828125, 13, 6, 0, true, "-4.882813E-03"}, {-0.0009765625, 11, 3, 0, true, " -9.766E-04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.es ? Fmt_ES(c.x, c.w, c.d, c.e) : Fmt_E(c.x, c.w, c.d, c.e), c.text) << c.x;
}

TEST(FixedFormat, GFieldsChooseFixedOrExponentByMagnitude) {
    struct Case { double x; int w, d; const char* text; };
    const Case cases[] = {
        {1234.5678, 12, 5, "  1234.6    "}, {0.0, 12, 5, "  0.0000    "},   {1.0e6, 12, 5, " 0.10000E+07"},
        {0.01, 12, 5, " 0.10000E-01"},     {99999.5, 12, 5, " 0.10000E+06"}, {0.099999, 12, 3, "   0.100    "},
        {-2.5, 10, 2, "  -2.5    "},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt_G(c.x, c.w, c.d), c.text) << c.x;
}

// Ew.d has the d digits of glibc's exact conversion (ties left out: they go
// away from zero here, to even there), and Gw.d takes Fw-4.(d-k) and four
// blanks when the value rounded to d digits is 0.d..d x 10^k with
// 0 <= k <= d, else Ew.d (glibc's k agrees on ties too: where the rounding
// carries into a new digit the digit below is a 9). At random and next to
// every power of ten and every half below one.
TEST(FixedFormat, EAndGFieldsAgreeWithExactDecimalConversion) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mant(-1.0, 1.0);
    std::uniform_int_distribution<int> expo(-9, 15), dec(1, 10);
    std::vector<std::pair<double, int>> values;
    for (int n = 0; n < 100000; ++n) values.emplace_back(mant(rng) * std::pow(10.0, expo(rng)), dec(rng));
    for (int e = -6; e <= 14; ++e)
        for (int d = 1; d <= 10; ++d) {
            const double power = std::pow(10.0, e), half = power - 0.5 * std::pow(10.0, e - d);
            for (double c : {power, half})
                for (int step = -3; step <= 3; ++step) {
                    double v = c;
                    for (int i = 0; i < std::abs(step); ++i) v = std::nextafter(v, step < 0 ? 0.0 : 1.0e300);
                    values.emplace_back(v, d);
                    values.emplace_back(-v, d);
                }
        }
    for (const auto& [x, d] : values) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::abs(x));
        const int k = std::atoi(std::strchr(buf, 'e') + 1) + 1;
        char exact[128];
        std::snprintf(exact, sizeof exact, "%.*e", d + 39, std::abs(x));
        const std::string tail = std::string(exact + (d > 1 ? d + 1 : 1), exact + d + 41);
        if (tail.find_first_not_of('0', 1) != std::string::npos || tail[0] != '5') {   // not a tie
            std::string digits = std::string(1, buf[0]) + (d > 1 ? std::string(buf + 2, std::size_t(d - 1)) : "");
            char e_text[16];
            std::snprintf(e_text, sizeof e_text, "E%c%02d", k < 0 ? '-' : '+', std::abs(k));
            ASSERT_EQ(Fmt_E(x, 0, d), (x < 0 ? "-0." : "0.") + digits + e_text) << exact << " E0." << d;
        }
        for (int w : {0, 17}) {
            const std::string want = k >= 0 && k <= d ? Fmt_F(x, w > 0 ? w - 4 : 0, d - k) + "    " : Fmt_E(x, w, d);
            ASSERT_EQ(Fmt_G(x, w, d), want) << buf << " G" << w << "." << d;
        }
    }
}

TEST(FixedFormat, IntegerTextAndLogicalFields) {
    EXPECT_EQ(Fmt_I(42, 5), "   42");
    EXPECT_EQ(Fmt_I(-42, 3), "-42");
    EXPECT_EQ(Fmt_I(-42, 2), "**");
    EXPECT_EQ(Fmt_I(7, 5, 3), "  007");
    EXPECT_EQ(Fmt_I(-5, 4, 2), " -05");
    EXPECT_EQ(Fmt_I(0, 3, 0), "   ");
    EXPECT_EQ(Fmt_I(123, 0), "123");
    EXPECT_EQ(Fmt_I(std::numeric_limits<long long>::min(), 0), "-9223372036854775808");
    EXPECT_EQ(Fmt_A("abc", 5), "  abc");
    EXPECT_EQ(Fmt_A("abcdef", 3), "abc");
    EXPECT_EQ(Fmt_A("abc"), "abc");
    EXPECT_EQ(Fmt_L(true, 3), "  T");
    EXPECT_EQ(Fmt_X(3), "   ");
}

TEST(FixedFormat, InfinityAndNan) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Fmt_F(inf, 10, 3), "  Infinity");
    EXPECT_EQ(Fmt_F(-inf, 5, 1), " -Inf");
    EXPECT_EQ(Fmt_E(std::nan(""), 5, 1), "  NaN");
    EXPECT_EQ(Fmt_F(inf, 2, 1), "**");
}

// A free tab goes to its column unless a widened field reaches it.
TEST(FixedFormat, FreeTabNeverWritesOverAWideField) {
    Record small, large, exact;
    small << Fmt_T{8} << "F000 = " << Fmt_F_Wide(812.5, 10, 3) << Fmt_T_Free{30} << "Scale";
    EXPECT_EQ(small.str(), "       F000 =    812.500     Scale");
    large << Fmt_T{8} << "F000 = " << Fmt_F_Wide(2147483648.0, 10, 3) << Fmt_T_Free{30} << "Scale";
    EXPECT_EQ(large.str(), "       F000 =  2147483648.000 Scale");
    exact << "abcd" << Fmt_T_Free{5} << "e";  // text up to the column: one blank
    EXPECT_EQ(exact.str(), "abcd e");
}

TEST(FixedFormat, WideFallbackKeepsTheNumberReadable) {
    EXPECT_EQ(Fmt_F_Wide(3.5, 6, 3), " 3.500");
    EXPECT_EQ(Fmt_F_Wide(123.25, 6, 3), " 123.250");  // F6.3 would be stars
    EXPECT_EQ(Fmt_F_Wide(-1.0e7, 12, 4), " -10000000.0000");
    EXPECT_EQ(Fmt_I_Wide(42, 3), " 42");
    EXPECT_EQ(Fmt_I_Wide(50001, 3), " 50001");  // I3 would be stars
    EXPECT_EQ(Fmt_I_Wide(-100, 3), " -100");
    // A value that fills its field exactly gets its blank too: two such
    // fields side by side stay two numbers.
    EXPECT_EQ(Fmt_F_Wide(1.7664811, 8, 6) + Fmt_F_Wide(11256554.0, 14, 5), " 1.766481 11256554.00000");
    EXPECT_EQ(Fmt_F_Wide(-12.5, 5, 1), " -12.5");
    EXPECT_EQ(Fmt_F_Wide(0.5, 3, 2), " 0.50");  // not ".50", the leading zero dropped to fit
    EXPECT_EQ(Fmt_I_Wide(123, 3) + Fmt_I_Wide(-45, 3), " 123 -45");
    // The float form takes the same rule; its fitting values keep the text
    // of Put_F_Float.
    std::string line;
    Put_F_Float_Wide(line, 505.22f, 12, 3);
    Put_F_Float_Wide(line, 1099511627776.0f, 12, 3);  // 2^40
    Put_F_Float_Wide(line, -12345678.0f, 12, 3);
    EXPECT_EQ(line, "     505.220 1099511627776.000 -12345678.000");
    // Tab-separated columns keep their width when a value fills it (a
    // blank would move the columns of a fixed-field reader) and grow only
    // past it.
    EXPECT_EQ(Fmt_F_Delimited(-170.584, 8, 3), "-170.584");
    EXPECT_EQ(Fmt_F_Delimited(3.5, 8, 3), "   3.500");
    EXPECT_EQ(Fmt_F_Delimited(123456.5, 8, 3), "123456.500");
}

TEST(FixedFormat, FitKeepsTheWidthWithFewerDecimalsThenAnExponent) {
    // Columns read by position: the field never grows and the value stays.
    const struct {
        double x;
        int w, d;
        const char* text;
    } cases[] = {
        {3.5, 8, 1, "     3.5"},        // fits: Fw.d itself
        {-112500.0, 8, 1, "-112500."},  // one decimal too many
        {-11250.25, 8, 2, "-11250.3"},
        {99999999.0, 8, 0, "1.0000E8"},  // no decimal fits: exponent form
        {2.5e7, 7, 0, "2.500E7"},
        {-1234567.0, 7, 0, "-1.23E6"},
        {1.0e20, 3, 0, "***"},           // nothing fits
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt_F_Fit(c.x, c.w, c.d), c.text) << c.x;
    // Appended to a line as the other Put_ routines.
    std::string line = "ab";
    Put_F_Fit(line, -112500.0, 8, 1);
    EXPECT_EQ(line, "ab-112500.");
}

TEST(FixedFormat, FitWithFiguresKeepsSmallValuesInTheWidth) {
    // A value below 1 keeps its figures in the same columns; one from 1 up
    // is the plain fit, all columns filled before a decimal goes.
    const struct {
        double x;
        int w, d;
        const char* text;
    } cases[] = {
        {1.8e-4, 8, 4, " 0.00018"},     // more decimals fit
        {3.2e-5, 8, 4, "0.000032"},     // all the columns if need be
        {-8.0e-6, 8, 4, "-.000008"},
        {3.21e-7, 8, 4, " 3.21E-7"},    // beyond them: the exponent form
        {-2.5e-30, 8, 2, "-2.5E-30"},
        {0.25, 8, 4, "  0.2500"},       // held by its decimals already
        {-1500.0, 8, 2, "-1500.00"},    // fills the field, no decimal lost
        {-1.0e9, 8, 4, "-1.000E9"},
        {0.0, 8, 4, "  0.0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt_F_Fit(c.x, c.w, c.d, 5), c.text) << c.x;
}

// A free-format list whose values span many powers of ten: a value below 1
// keeps five figures (no more than its float has), one that overflows
// takes the columns it needs after a blank, the tiniest take the exponent
// form; each reads back as the float to its fifth figure.
TEST(FixedFormat, FiguresKeepSmallValuesOfAFreeFormatList) {
    struct Case { float x; int w, d; const char* text; };
    for (const Case c : {Case{1.8e-4f, 14, 4, "       0.00018"}, Case{0.25f, 8, 4, "  0.2500"},
                         Case{1.0f / 3.0f, 12, 3, "     0.33333"}, Case{-2.5e-8f, 12, 4, " -0.000000025"},
                         Case{1.23456789e9f, 8, 0, " 1234567936."}, Case{2998.91431f, 14, 4, "     2998.9143"},
                         Case{1.0e-30f, 12, 3, "      1.E-30"}, Case{-1.5e-20f, 10, 2, "  -1.5E-20"},
                         Case{0.0f, 8, 2, "    0.00"}, Case{0.01f, 10, 2, "      0.01"}}) {
        const std::string t = Fmt_F_Figures(c.x, c.w, c.d);
        EXPECT_EQ(t, c.text) << c.x;
        EXPECT_EQ(t[0], ' ') << t;
        const double back = std::strtod(t.c_str(), nullptr);
        EXPECT_NEAR(back, c.x, std::fabs(double(c.x)) * 5e-5) << t;
    }
    // Counts: the nearest integer, wider ones after a blank, and one beyond
    // any 64-bit integer with all its digits.
    struct Count { double x; const char* text; };
    for (const Count c : {Count{-2.5, "      -3"}, Count{1234567890.4, " 1234567890"}, Count{12345678.0, " 12345678"},
                          Count{1.5e19, " 15000000000000000000"}})
        EXPECT_EQ(Fmt_Count(c.x, 8), c.text) << c.x;
    EXPECT_EQ(std::strtod(Fmt_Count(-3.0e30, 8).c_str(), nullptr), -3.0e30);
}

TEST(FixedFormat, RecordTabsPositionAndOverwrite) {
    Record r;
    r << "abc" << Fmt_T{10} << "x";
    EXPECT_EQ(r.str(), "abc      x");
    Record s;
    s << "abcdef" << Fmt_TL{3} << "XY" << Fmt_TR{2} << "z";
    EXPECT_EQ(s.str(), "abcXYf z");
    Record t;
    t << Fmt_I(5, 3) << Fmt_F(2.5, 6, 2) << Fmt_X(1) << Fmt_A("Fe1", 4);
    EXPECT_EQ(t.str(), "  5  2.50  Fe1");
}

TEST(FormattedRead, ReadsFieldsByColumns) {
    std::string err, s;
    int i = -1, j = -1, k = -1;
    float x = -1, y = -1;
    ASSERT_TRUE(Read_Formatted("12 3.5 abc", "(i2,f4.0,tr1,a3)", err, i, x, s)) << err;
    EXPECT_EQ(i, 12);
    EXPECT_EQ(x, 3.5f);
    EXPECT_EQ(s, "abc");
    ASSERT_TRUE(Read_Formatted("1 2", "(i1,i2,i1)", err, i, j, k)) << err;
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    EXPECT_EQ(k, 0);  // beyond the record: blanks, read as zero
    ASSERT_TRUE(Read_Formatted("1.5-2.0", "(f3.0,f4.0)", err, x, y)) << err;
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    ASSERT_TRUE(Read_Formatted("12345", "(f5.2)", err, x)) << err;
    EXPECT_FLOAT_EQ(x, 123.45f);  // no point written: the last two digits are decimals
    double d1, d2, d3;
    ASSERT_TRUE(Read_Formatted("1.5e3 1.5d3 1.5+3", "(f5.0,1x,f5.0,1x,f5.0)", err, d1, d2, d3)) << err;
    EXPECT_EQ(d1, 1500.0);
    EXPECT_EQ(d2, 1500.0);
    EXPECT_EQ(d3, 1500.0);
    ASSERT_TRUE(Read_Formatted("11 22 xy", "(2(i2,1x),a2)", err, i, j, s)) << err;
    EXPECT_EQ(i, 11);
    EXPECT_EQ(j, 22);
    EXPECT_EQ(s, "xy");
    ASSERT_TRUE(Read_Formatted("abcd12", "(t5,i2)", err, i)) << err;
    EXPECT_EQ(i, 12);
}

// Fields read as they stand and fields rebuilt first (inner blanks, a plus,
// no point, an exponent) follow one rule.
TEST(FormattedRead, PlainAndRebuiltFieldsReadAlike) {
    struct Case {
        const char* field;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"  0.12345", true, 0.12345}, {" -0.25000", true, -0.25}, {"+0.5", true, 0.5},
        {"1 2.5", true, 12.5},        {"  .5", true, 0.5},        {"  5.", true, 5.0},
        {"-.5", true, -0.5},          {"12345", true, 123.45},    {"1.5e3", true, 1500.0},
        {"1e400", false, 0.0},        {"1.2.3", false, 0.0},      {"1e-400", true, 0.0},
        {"   ", true, 0.0},           {"0.1-2", true, 0.001},
        // A sign or a point alone is no number, where a Fortran reader
        // takes it as zero: only blanks read as zero.
        {"-", false, 0.0},            {" + ", false, 0.0},        {" . ", false, 0.0},
        {"-.", false, 0.0},           {"e5", false, 0.0},         {"1e", false, 0.0},
    };
    for (const Case& c : cases) {
        std::string err, fmt = "(f" + std::to_string(std::string(c.field).size()) + ".2)";
        double v = -99;
        EXPECT_EQ(Read_Formatted(c.field, fmt, err, v), c.ok) << c.field;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.field;
        }
    }
    std::string err;
    double z = 1;
    ASSERT_TRUE(Read_Formatted(" -0.000", "(f7.0)", err, z));
    EXPECT_TRUE(z == 0.0 && std::signbit(z));  // the sign of a zero is kept
    // Below the type's range a value reads as zero with its own sign: -0
    // for a negative one, as IEEE rounding of the decimal gives it.
    struct Tiny {
        const char* field;
        bool negative;
    };
    for (auto c : {Tiny{"-1e-46", true}, Tiny{"1e-46", false}, Tiny{"-0.00000000000000000000000000000000000000000000001", true},
                   Tiny{"-1.5e-50", true}}) {
        float f = 1.0f;
        const std::string fmt = "(f" + std::to_string(std::string(c.field).size()) + ".0)";
        ASSERT_TRUE(Read_Formatted(c.field, fmt, err, f)) << c.field << " " << err;
        EXPECT_TRUE(f == 0.0f && std::signbit(f) == c.negative) << c.field << " " << f;
    }
    for (auto c : {Tiny{"-1e-324", true}, Tiny{"1e-400", false}, Tiny{"-2.5e-400", true}}) {
        double d = 1.0;
        const std::string fmt = "(f" + std::to_string(std::string(c.field).size()) + ".0)";
        ASSERT_TRUE(Read_Formatted(c.field, fmt, err, d)) << c.field << " " << err;
        EXPECT_TRUE(d == 0.0 && std::signbit(d) == c.negative) << c.field << " " << d;
    }
    long long i = 0, j = 0, k = 0;
    ASSERT_TRUE(Read_Formatted("  -42 +7 1 2", "(i5,i3,i4)", err, i, j, k)) << err;
    EXPECT_EQ(i, -42);
    EXPECT_EQ(j, 7);
    EXPECT_EQ(k, 12);
    EXPECT_FALSE(Read_Formatted("99999999999999999999", "(i20)", err, i));
}

TEST(FormattedRead, ReportsTheFieldThatDoesNotRead) {
    std::string err;
    int i;
    float x;
    EXPECT_FALSE(Read_Formatted("1.5", "(i3)", err, i));
    EXPECT_NE(err.find("Field 1"), std::string::npos) << err;
    EXPECT_FALSE(Read_Formatted("12 ab", "(i2,f3.0)", err, i, x));
    EXPECT_NE(err.find("Field 2 (column 3)"), std::string::npos) << err;
    EXPECT_FALSE(Read_Formatted("1", "(i1", err, i));
    EXPECT_FALSE(Read_Formatted("1", "(q1)", err, i));
    EXPECT_FALSE(Read_Formatted("1", "(i1)", err, i, x));  // more items than descriptors
}

// Iw.m: at least m digits, zeros in front, right-justified in w; any w and
// m a format can hold, asterisks when the digits and sign do not fit.
TEST(FixedFormat, IntegerFieldsOfAnyWidthAndMinimumDigits) {
    struct Case { long long n; int w, m; std::string text; };
    const Case cases[] = {
        {123456789, 60, 50, std::string(10, ' ') + std::string(41, '0') + "123456789"},
        {-123456789, 60, 50, std::string(9, ' ') + "-" + std::string(41, '0') + "123456789"},
        {7, 0, 45, std::string(44, '0') + "7"},
        {-5, 4, 3, "-005"},
        {-5, 3, 3, "***"},
        {123456789, 49, 50, std::string(49, '*')},
        {std::numeric_limits<long long>::min(), 20, -1, "-9223372036854775808"},
        {std::numeric_limits<long long>::min(), 19, -1, std::string(19, '*')},
        {0, 3, 0, "   "},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt_I(c.n, c.w, c.m), c.text) << c.n << " I" << c.w << "." << c.m;
}

// The exponent blanks of G editing are part of the field: a field with no
// room beside them overflows; Ee with many digits pads the exponent with
// zeros.
TEST(FixedFormat, NarrowGAndWideExponentFields) {
    EXPECT_EQ(Fmt_G(1.0, 4, 2), "****");
    EXPECT_EQ(Fmt_G(0.0, 4, 2), "****");
    EXPECT_EQ(Fmt_G(1.0, 3, 2, 1), "***");
    EXPECT_EQ(Fmt_G(1.0, 8, 2), " 1.0    ");
    EXPECT_EQ(Fmt_E(1.5e300, 20, 3, 12), " 0.150E+000000000301");
    EXPECT_EQ(Fmt_ES(-2.5e-7, 22, 2, 15), "-2.50E-000000000000007");
    EXPECT_EQ(Fmt_E(1.5e300, 8, 3, 2), "********");
}

TEST(FormattedRead, RepeatedGroupsAreWalkedAgain) {
    std::string err;
    int a = 0, b = 0, c = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(Read_Formatted(" 1 2 3 4.5 6.5", "(3(i2),2f4.1)", err, a, b, c, x, y)) << err;
    EXPECT_EQ(a + b + c, 6);
    EXPECT_EQ(x, 4.5);
    EXPECT_EQ(y, 6.5);
    // A count far beyond the items read costs nothing.
    ASSERT_TRUE(Read_Formatted("123", "(1000000(i1))", err, a, b, c)) << err;
    EXPECT_EQ(a * 100 + b * 10 + c, 123);
    ASSERT_TRUE(Read_Formatted("1 2", "(2(i1,1x,0(f9.2)),i1)", err, a, b, c)) << err;
    EXPECT_EQ(a * 100 + b * 10 + c, 120);
}

// Formats that no record can use, and fields that do not read: refused with
// a message, the variable as it was.
TEST(FormattedRead, HostileFormatsAndFieldsAreRefused) {
    struct Case { const char* record; const char* format; const char* message; };
    const Case cases[] = {
        {"1", "(2147483647f4.0)", "a count or width beyond"},
        {"1", "(99(99(99(99i1))))", "repeat counts beyond"},
        {"1", "(2147483647())", "a count or width beyond"},
        {"1", "(999999(9999(i1)))", "repeat counts beyond"},
        {"12", "(i99999999999)", "a count or width beyond"},
        {"12", "(f4.99999999999)", "a count or width beyond"},
        {"1", "((((((((((((((((((i1))))))))))))))))))", "groups nested too deeply"},
        {"1+2147483647", "(f12.4)", "is not a real number"},
        {"1e4999999999", "(f12.0)", "is not a real number"},
        // Exponents beyond the int range, the decimals applied, whatever the
        // mantissa: -2147483648 - 4 would wrap.
        {"0-2147483648", "(f12.4)", "is not a real number"},
        {"0e4999999999", "(f12.0)", "is not a real number"},
        {"0e+2147483648", "(f13.0)", "is not a real number"},
        {"1e+-5", "(f5.0)", "is not a real number"},
        {"99999999999999999999", "(i20)", "is not an integer"},
    };
    for (const auto& c : cases) {
        std::string err;
        double x = 7.0;
        int i = 7;
        const bool integer = std::string(c.format).find('i') != std::string::npos;
        const bool ok = integer ? Read_Formatted(c.record, c.format, err, i) : Read_Formatted(c.record, c.format, err, x);
        EXPECT_FALSE(ok) << c.format;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.format << ": " << err;
        EXPECT_EQ(x, 7.0) << c.format;
        EXPECT_EQ(i, 7) << c.format;
    }
}

// Exponents up to the int range: zero stays zero, a value below the range
// of double is zero, one above it is refused (above).
TEST(FormattedRead, ExponentsUpToTheIntRange) {
    struct Case { const char* record; const char* format; double value; };
    for (auto c : {Case{"0-2147483648", "(f12.0)", 0.0}, Case{"1-2147483644", "(f12.4)", 0.0},
                   Case{"5e-400", "(f6.0)", 0.0}, Case{"25-1", "(f4.1)", 0.25}, Case{"0e2147483647", "(f12.0)", 0.0},
                   // Long fields are read whole, not cut.
                   Case{"00000000000000000000000000000000000000000000000000000000000000000000000000000000000005.",
                        "(f90.0)", 5.0},
                   Case{"100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000e-88",
                        "(f100.0)", 10.0},
                   Case{"00000000000000000000000000000000000000000000000000000000000000000000000000000005", "(i90)", 5.0}}) {
        std::string err;
        double x = 7.0;
        ASSERT_TRUE(Read_Formatted(c.record, c.format, err, x)) << c.record << " " << err;
        EXPECT_EQ(x, c.value) << c.record;
    }
}

// A reflection file's layout, (3i4,2f8.2,i4), read by columns: each field
// at its columns whatever stands in the others, the common forms and the
// rest alike, and a field that does not read named with its column.
TEST(FormattedRead, FixedColumnsOfAReflectionFile) {
    struct Case {
        const char* record;
        int h, k, l, code;
        float i, s;
    };
    const Case cases[] = {
        {" -20   0   2  100.29    9.17   1", -20, 0, 2, 1, 100.29f, 9.17f},
        {"   1  -1   0 9999.00   80.00  12", 1, -1, 0, 12, 9999.0f, 80.0f},
        {"  12 -13  14-1234.56   -0.01-123", 12, -13, 14, -123, -1234.56f, -0.01f},  // fields that touch
        {"   3   2   1   12345   0.5e2", 3, 2, 1, 0, 123.45f, 50.0f},  // no point; an exponent; code cut off
        {"   3   2   1  +1.5    1 2.5", 3, 2, 1, 0, 1.5f, 12.5f},      // a plus; an inner blank
        {"   4   5   6", 4, 5, 6, 0, 0.0f, 0.0f},                      // a short record: blanks beyond it
    };
    for (const Case& c : cases) {
        std::string err;
        int h = -9, k = -9, l = -9, code = -9;
        float i = -9, s = -9;
        ASSERT_TRUE(Read_Formatted(c.record, "(3i4,2f8.2,i4)", err, h, k, l, i, s, code)) << c.record << ": " << err;
        EXPECT_EQ(h, c.h) << c.record;
        EXPECT_EQ(k, c.k) << c.record;
        EXPECT_EQ(l, c.l) << c.record;
        EXPECT_EQ(i, c.i) << c.record;
        EXPECT_EQ(s, c.s) << c.record;
        EXPECT_EQ(code, c.code) << c.record;
    }
    // More digits than a float or a double holds, correctly rounded (the
    // literals are the compiler's reading of the same texts).
    std::string err;
    double d = 0;
    ASSERT_TRUE(Read_Formatted("  0.12345678901234567", "(f21.2)", err, d)) << err;
    EXPECT_EQ(d, 0.12345678901234567);
    float f = 0;
    ASSERT_TRUE(Read_Formatted(" 16777217.25", "(f12.2)", err, f)) << err;
    EXPECT_EQ(f, 16777217.25f);
    ASSERT_TRUE(Read_Formatted("0.1234567891", "(f12.2)", err, f)) << err;
    EXPECT_EQ(f, 0.1234567891f);
    ASSERT_TRUE(Read_Formatted("-0.00", "(f5.2)", err, f)) << err;
    EXPECT_TRUE(f == 0.0f && std::signbit(f));

    struct Bad {
        const char* record;
        const char* message;
    };
    for (const Bad& b : {Bad{"   1   2   3  100.2x    9.17   1", "Field 4 (column 13)"},
                         Bad{"   1   2   3  100.29    9.17 1.5", "Field 6 (column 29)"},
                         Bad{"   1 3000000000", "Field 2"}}) {
        int h = 7, k = 7, l = 7, code = 7;
        float i = 7, s = 7;
        const std::string format = b.record[5] == '3' ? "(i4,i11)" : "(3i4,2f8.2,i4)";
        const bool ok = format == "(i4,i11)" ? Read_Formatted(b.record, format, err, h, k)
                                             : Read_Formatted(b.record, format, err, h, k, l, i, s, code);
        EXPECT_FALSE(ok) << b.record;
        EXPECT_NE(err.find(b.message), std::string::npos) << b.record << ": " << err;
        EXPECT_EQ(code, 7) << b.record;
    }
    int n = 7;
    EXPECT_FALSE(Read_Formatted("  1.5", "(f5.1)", err, n));  // an integer needs an I descriptor
    EXPECT_EQ(n, 7);
}

// Records of fixed columns whose damage their fields read over: a record
// cut short, a field left empty, a number run over its columns (into the
// next field, into skipped columns, past the last field). Packed fields
// that fill their columns, and records a column to the left, are sound.
TEST(RecordDamage, CutRecordsEmptyFieldsAndNumbersOverTheirColumns) {
    struct Case {
        const char* record;
        const char* format;
        int required;
        bool unended;
        const char* damage;  // the start of what is said, "" for none
    };
    const char* const hklf = "(3i4,2f8.2)";
    const char* const hklf5 = "(3i4,2f8.2,i4)";
    const char* const int_file = "(3i4,2f14.4,i4)";
    const char* const cut = "a record cut short";
    const char* const longer = "a number longer than its columns";
    const char* const empty = "a field left empty";
    for (const Case& c : {Case{"   1   2   3  100.00    5.00", hklf, 5, false, ""},
                          Case{"   1   2   312345.6712345.67", hklf, 5, false, ""},  // F2 and sigma fill their fields
                          Case{"   1   2   3  100.00    5.00   7 extra", hklf, 5, false, ""},
                          Case{"   2   1   1  50.00    3.00", hklf, 5, false, ""},  // a column to the left
                          Case{"   1  -2  -3 -100.00   -5.00", hklf, 5, false, ""},
                          Case{"   1   2   3  100.00    5.00", hklf, 5, true, ""},
                          Case{"   1   2   3  100.00    5.00   1", hklf5, 6, false, ""},
                          Case{"   1   2   3  100.00    5.001234", hklf5, 6, false, ""},  // a batch filling its i4
                          Case{"   1   2   31.00E+05 5.0D+00", hklf, 5, false, ""},
                          Case{"   1   2   3  100.00    5.00   1-0.12345 0.98765", hklf5, 6, false, ""},  // cosines
                          Case{"   0   1", hklf, 5, false, cut},
                          Case{"   1   2   3  100.00", hklf, 5, false, cut},
                          Case{"   1   2   3  100.00    5.0", hklf, 5, true, cut},  // the file cut in it
                          Case{"   1   2   3  10", hklf, 4, true, cut},
                          Case{" \t  ", hklf, 5, false, cut},
                          Case{"   0   1           2.1590        0.5108   1", int_file, 5, false, empty},
                          Case{"   0   1   1                      0.5108   1", int_file, 5, false, empty},
                          Case{"       1   1        2.1590        0.5108   1", int_file, 5, false, empty},
                          Case{"   0   1   2147483648    1.00", hklf, 5, false, longer},
                          Case{"  12345   3  100.00    5.00", hklf, 5, false, longer},
                          // F2 filling its field, its last digit read into sigma as 50.51
                          Case{"   0   1   1111111112.15905       0.5108   1", int_file, 5, false, longer},
                          Case{"   1   2   312345.6712345.6", hklf, 5, false, longer},
                          // An exponent form that F8.2 holds as 32.12 touching the
                          // index before it: a number run over, not a writer's field.
                          Case{"  -2  -6   0321.2d-1   32.58", hklf, 5, false, longer},
                          Case{"   1   2   33.212E+1    5.00", hklf, 5, false, longer},
                          Case{"   1   2   3  100.00    2147483648", hklf, 5, false, longer},  // past the last field
                          Case{"   1   2   3  100.00    2147483648", hklf5, 6, false, longer},
                          Case{"   1   2   3  100.00    5.00  12x5", hklf5, 6, false, longer},
                          Case{"   1   2   345  100.00", "(3i4,2x,f8.2)", 4, false, longer},  // into skipped columns
                          // Groups have their columns too; a closing text takes the rest of the record.
                          Case{"   0   1", "(3i4,2(f8.2))", 5, false, cut},
                          Case{"   1   2   3 12.3456  1.2345    1 0.0120    0.00 <- Dubious reflection",
                               "(3i4,2f8.4,i5,f8.5,3f8.2,a)", 6, false, ""},
                          Case{"   1   2   3 12.3456  1.2345    1 0.0120   12.00abc",
                               "(3i4,2f8.4,i5,f8.5,3f8.2,a)", 6, false, ""},
                          Case{"   1   2   3 12.3456", "(3i4,2f8.4,i5,f8.5,3f8.2,a)", 5, false, cut}}) {
        const std::string d = LTCX_Format::Record_Damage(c.record, c.format, c.required, c.unended);
        EXPECT_EQ(d.rfind(c.damage, 0), 0u) << c.record << ": " << d;
        EXPECT_EQ(d.empty(), *c.damage == 0) << c.record << ": " << d;
    }
    // A format with a field that takes the rest of the record before any
    // column is known shows none.
    EXPECT_EQ(LTCX_Format::Record_Damage("   0   1", "(a,3i4)", 5), "");
}

// The records of one file: each must give the fields of its first `most`
// the first gave, so a code left out, or a file cut before the code of its
// last record, is a record cut short; a first record without codes asks
// none of the others, and corrections beyond them stay free.
TEST(RecordDamage, RecordsGiveTheFieldsOfTheFirst) {
    LTCX_Format::Record_Check with_codes("(3i4,2f14.4,i4,3f8.4)", 5, 6);
    EXPECT_EQ(with_codes("   0   0   2        9.8132        0.6174   1  0.1000  0.2000  0.3000"), "");
    EXPECT_EQ(with_codes("   0   0   4      103.4480        3.1798   1"), "");
    EXPECT_EQ(with_codes("   0   1   1        2.1590        0.5108").rfind("a record cut short", 0), 0u);
    EXPECT_EQ(with_codes("   0   1   3        0.7645        0.5062", true).rfind("a record cut short", 0), 0u);
    LTCX_Format::Record_Check without("(3i4,2f14.4,i4,3f8.4)", 5, 6);
    EXPECT_EQ(without("   0   0   2        9.8132        0.6174"), "");
    EXPECT_EQ(without("   0   0   4      103.4480        3.1798", true), "");
    // The angles of an RDXF record: a file cut between them.
    LTCX_Format::Record_Check rdx("(i6,3i4,2f10.2,4f8.2)", 6, 10);
    EXPECT_EQ(rdx("  1001   1   0   0    100.00      5.00   12.00    6.00   45.00   90.00"), "");
    EXPECT_EQ(rdx("  1002   2   0   0    100.00      5.00   24.00    6.00", true).rfind("a record cut short", 0), 0u);
    EXPECT_FALSE(LTCX_Format::Record_Check("(3i4", 5).Valid());
}
