#include "math/string_numbers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace LTCX_String_Utilities;

TEST(Cutst, CutsTheFirstWordAndReportsTheRest) {
    std::string line = "   alpha  beta gamma";
    int rest, len;
    std::string word;
    Cutst(line, rest, word, len);
    EXPECT_EQ(word, "alpha");
    EXPECT_EQ(len, 5);
    EXPECT_EQ(rest, 10);
    EXPECT_EQ(LTCX_Text::Trimmed(line), "beta gamma");
    EXPECT_EQ(line.size(), 20u);
    std::string blank = "    ";
    Cutst(blank, rest, word, len);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(word, "");
    std::string whole = "word";
    Cutst(whole, rest, word, len);
    EXPECT_EQ(word, "word");
    EXPECT_EQ(rest, 0);
    EXPECT_EQ(whole, "    ");
}

TEST(GetWord, QuotedStretchesAreOneWord) {
    std::array<std::string, 5> w;
    int n;
    GetWord("Fe1 \"my label\" 0.5", w, n);
    EXPECT_FALSE(ERR_String);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(w[0], "Fe1");
    EXPECT_EQ(w[1], "my label");
    EXPECT_EQ(w[2], "0.5");
}

TEST(GetWord, EmptyQuotedWordDoesNotEndTheLine) {
    std::array<std::string, 5> w;
    int n;
    GetWord("a \"\" b", w, n);
    EXPECT_FALSE(ERR_String);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(w[1], "");
    EXPECT_EQ(w[2], "b");
}

TEST(GetWord, Failures) {
    std::array<std::string, 2> w;
    int n;
    GetWord("Fe1 \"open", w, n);
    EXPECT_TRUE(ERR_String);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_String_Mess), "Non balanced quotes!");
    EXPECT_EQ(n, 1);
    GetWord("a b c", w, n);
    EXPECT_TRUE(ERR_String);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_String_Mess), "Dimension of DIRE exceeded");
    EXPECT_EQ(n, 3);
    Init_Err_String();
}

TEST(GetNum, ReadsRealsAndTheirIntegerParts) {
    struct Case { const char* word; float real; int integer; };
    // The integer companion is the value truncated toward zero, exponent included.
    for (auto c : {Case{"12.5", 12.5f, 12}, Case{"-3.7", -3.7f, -3}, Case{"1.5E2", 150.0f, 150},
                   Case{"1.5e2", 150.0f, 150}, Case{"2e-3", 0.002f, 0}, Case{"1.0E+02", 100.0f, 100},
                   Case{"123456789", 123456789.0f, 123456789}, Case{"1e-60", 0.0f, 0}}) {
        float v[2];
        int iv[2], n;
        GetNum(c.word, v, iv, n);
        EXPECT_FALSE(ERR_String) << c.word << ": " << ERR_String_Mess;
        ASSERT_EQ(n, 1) << c.word;
        EXPECT_EQ(v[0], c.real) << c.word;
        EXPECT_EQ(iv[0], c.integer) << c.word;
    }
    // Below single precision a value is zero with the sign written.
    for (auto c : {std::pair{"-1e-60", true}, std::pair{"1e-60", false}, std::pair{"-1e-400", true}}) {
        float v[2];
        int iv[2], n;
        GetNum(c.first, v, iv, n);
        ASSERT_EQ(n, 1) << c.first;
        EXPECT_TRUE(v[0] == 0.0f && std::signbit(v[0]) == c.second) << c.first;
    }
    std::vector<float> v(3);
    std::vector<int> iv(3);
    int n;
    GetNum("1 2.5 -3", v, iv, n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(v, (std::vector<float>{1.0f, 2.5f, -3.0f}));
    EXPECT_EQ(iv, (std::vector<int>{1, 2, -3}));
}

TEST(GetNum, Failures) {
    struct Case { const char* line; const char* message; int count; };
    for (auto c : {Case{"1,2", "The variable cannot be computed as a number in GETNUM ", 0},
                   Case{"+5", "The variable cannot be computed as a number in GETNUM ", 0},
                   Case{"1+2", "The variable cannot be computed as a number in GETNUM ", 0},
                   Case{"1.0D3", "The variable cannot be computed as a number in GETNUM ", 0},
                   Case{"7 3-4", "Limits of digit variable exceeded in GETNUM", 1},
                   // Two numbers run together: a second point is no part of a number.
                   Case{"0.5 0.125000.12500 0.25", "Limits of digit variable exceeded in GETNUM", 1},
                   Case{"1.2.3", "Limits of digit variable exceeded in GETNUM", 0},
                   Case{"1..5", "Limits of digit variable exceeded in GETNUM", 0},
                   Case{"-0.5.E2", "Limits of digit variable exceeded in GETNUM", 0},
                   Case{"1E2.5", "Limits of digit variable exceeded in GETNUM", 0},
                   Case{"1E99", "Limits of digit variable exceeded in GETNUM", 0},
                   // A word of no digits, or an exponent of none, is no
                   // number: never a silent 0 (or 1 for "1E").
                   Case{"2 -", "The variable cannot be computed as a number in GETNUM ", 1},
                   Case{".", "The variable cannot be computed as a number in GETNUM ", 0},
                   Case{"-.", "The variable cannot be computed as a number in GETNUM ", 0},
                   Case{"E5", "The variable cannot be computed as a number in GETNUM ", 0},
                   Case{"1E", "Limits of digit variable exceeded in GETNUM", 0},
                   Case{"1E+", "Limits of digit variable exceeded in GETNUM", 0},
                   Case{"1e-", "Limits of digit variable exceeded in GETNUM", 0},
                   Case{"0X10", "The variable cannot be computed as a number in GETNUM ", 0},
                   Case{"inf", "The variable cannot be computed as a number in GETNUM ", 0},
                   Case{"1 2 3", "Dimension of the number arrays exceeded in GETNUM", 2}}) {
        float v[2];
        int iv[2], n;
        GetNum(c.line, v, iv, n);
        EXPECT_TRUE(ERR_String) << c.line;
        EXPECT_EQ(std::string(ERR_String_Mess, 0, std::string(c.message).size()), c.message) << c.line;
        EXPECT_EQ(n, c.count) << c.line;
    }
    Init_Err_String();
}

TEST(GetNumStd, ValuesWithStandardDeviations) {
    struct Case { const char* word; float value, sigma; };
    // The sigma counts in units of the last decimal of the mantissa, scaled by
    // the exponent: 1.2E+2(4) is 120 +- 40.
    for (auto c : {Case{"1.234(5)", 1.234f, 0.005f}, Case{"-0.5(12)", -0.5f, 1.2f}, Case{"123(4)", 123.0f, 4.0f},
                   Case{"2.5", 2.5f, 0.0f}, Case{"1.2E+2(4)", 120.0f, 40.0f}, Case{"1.2E-3(4)", 0.0012f, 0.0004f},
                   Case{"12E2(3)", 1200.0f, 300.0f}, Case{"0.25(3)extra", 0.25f, 0.03f},
                   // Exponents at the ends of 32 bits: the power of the sigma
                   // (exponent less decimals) lies beyond them.
                   Case{".2e-2147483648(2)", 0.0f, 0.0f}, Case{"2.5e-2147483647(3)", 0.0f, 0.0f}}) {
        float v[2], s[2];
        int n;
        GetNum_Std(c.word, v, s, n);
        EXPECT_FALSE(ERR_String) << c.word << ": " << ERR_String_Mess;
        ASSERT_EQ(n, 1) << c.word;
        EXPECT_FLOAT_EQ(v[0], c.value) << c.word;
        EXPECT_FLOAT_EQ(s[0], c.sigma) << c.word;
    }
    float v[3], s[3];
    int n;
    GetNum_Std("1.234(5) 2.0 ! comment", v, s, n);
    ASSERT_EQ(n, 2);
    EXPECT_FLOAT_EQ(s[0], 0.005f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(s[1], 0.0f);
    GetNum_Std("  ! only a comment", v, s, n);
    EXPECT_FALSE(ERR_String);
    EXPECT_EQ(n, 0);
    GetNum_Std("1.0 # 2.0 ! 3", v, s, n);  // '!' first: a '#' before it is no comment start
    EXPECT_TRUE(ERR_String);
}

TEST(GetNumStd, Failures) {
    struct Case { const char* line; const char* message; int count; };
    for (auto c : {Case{"   ", "Blank line", 0}, Case{"1.2(3", "Wrong format using Standard values", 0},
                   Case{"1.2)3(", "Wrong format using Standard values", 0}, Case{"1.2(x)", "Bad format", 1},
                   Case{"abc", "Bad format", 0},
                   Case{"0.5 1.2.5(3)", "Bad format", 1}, Case{"0.1250(2)0.5000(3)", "Bad format", 1},
                   Case{"0.1250(2)-0.5", "Bad format", 1}, Case{"1 2 3 4", "Dimension of the value arrays exceeded in GETNUM_STD", 3}}) {
        float v[3], s[3];
        int n;
        GetNum_Std(c.line, v, s, n);
        EXPECT_TRUE(ERR_String) << c.line;
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_String_Mess), c.message) << c.line;
        EXPECT_EQ(n, c.count) << c.line;
    }
    Init_Err_String();
}
