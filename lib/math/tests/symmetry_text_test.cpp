/*
 * Checks the conversion between symmetry texts such as x-y,y,z and 3 by 3 matrices, in both
 * directions. Read_Fract reads one number or fraction, Get_Num_String the letter coefficients of
 * one component, Get_Mat_From_Symb three components as rows, and Get_Transf a matrix together with
 * an origin. Get_Symb_From_Mat prints a matrix, and the round trips show that its text reads back.
 * Errors go to ERR_String and ERR_String_Mess, whose wording is compared too.
 */
#include "math/symmetry_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace LTCX_String_Utilities;
using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

namespace {
// The message is compared without the blanks that may fill its end.
std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_String_Mess)); }
}  // namespace

TEST(ReadFract, SignsNumbersAndFractions) {
    struct Case { const char* text; float value; };
    // A sign alone or no text at all means 1 or -1, because that is what stands before the letter
    // in x or -x. Both parts of a fraction carry their own sign, so -3/-6 is 0.5, and D is
    // accepted as an exponent letter.
    const Case cases[] = {
        {"1/2", 0.5f}, {"-1/3", -1.0f / 3.0f}, {"2", 2.0f}, {"0.25", 0.25f}, {"+", 1.0f},  {"-", -1.0f},
        {"", 1.0f},    {"   ", 1.0f},         {" 3/4", 0.75f}, {"1e-1", 0.1f}, {"2.5D0", 2.5f}, {"-3/-6", 0.5f},
        {"7 junk", 7.0f},  // the first value of the text
    };
    for (const auto& c : cases) {
        Init_Err_String();
        EXPECT_FLOAT_EQ(Read_Fract(c.text), c.value) << c.text;
        EXPECT_FALSE(ERR_String) << c.text;
    }
}

TEST(ReadFract, IllegalSymbolsGiveZeroAndTheMessage) {
    struct Case { const char* text; const char* mess; };
    // The message names the part that cannot be read, x in 1/x, but the whole text where both
    // parts read and the quotient is of no use. For example, -1e38/1e-38 would be -1e76, far
    // beyond the largest float of about 3.4e38.
    const Case cases[] = {
        {"abc", " The provided symbol is illegal: abc"},
        {"1/x", " The provided symbol is illegal: x"},
        {"q/2", " The provided symbol is illegal: q"},
        {"1/0", " The provided symbol is illegal: 1/0"},  // no infinity from a zero denominator
        {"1/", " The provided symbol is illegal: "},
        {"1.5.2", " The provided symbol is illegal: 1.5.2"},
        {"1/1e-45", " The provided symbol is illegal: 1/1e-45"},  // beyond single precision, not +inf
        {"-1e38/1e-38", " The provided symbol is illegal: -1e38/1e-38"},
    };
    for (const auto& c : cases) {
        Init_Err_String();
        // The start value 9 shows that a failure writes 0 and does not leave the old number in
        // place.
        float v = 9.0f;
        Read_Fract(c.text, v);
        EXPECT_EQ(v, 0.0f) << c.text;
        EXPECT_TRUE(ERR_String) << c.text;
        EXPECT_EQ(Message(), LTCX_Text::Trimmed(c.mess)) << c.text;
    }
    Init_Err_String();
}

TEST(GetNumString, CoefficientsOfEachLetter) {
    struct Case { const char* text; Vec3<float> v; };
    // A divisor may stand before or after the letter: 1/2x and x/2 both give 0.5. A term without a
    // letter is a translation and adds to no coefficient, so 1/2 gives three zeros.
    const Case cases[] = {
        {"x", {1, 0, 0}},          {"-x", {-1, 0, 0}},       {"2x", {2, 0, 0}},     {"-2x", {-2, 0, 0}},
        {"1/2x", {0.5f, 0, 0}},    {"x/2", {0.5f, 0, 0}},    {"-x/2", {-0.5f, 0, 0}}, {"2x/3", {2.0f / 3, 0, 0}},
        {"x-y+1/2", {1, -1, 0}},   {"x+1/2", {1, 0, 0}},     {"-y+x", {1, -1, 0}},  {"z", {0, 0, 1}},
        {"1/2", {0, 0, 0}},        {"", {0, 0, 0}},          {"x - y", {1, -1, 0}},
        // More than three terms: every term is read, none is dropped.
        {"x+1/2-y+z", {1, -1, 1}},
    };
    for (const auto& c : cases) {
        Init_Err_String();
        Vec3<float> v;
        Get_Num_String(c.text, v, "xyz");
        EXPECT_FALSE(ERR_String) << c.text << Message();
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v[k], c.v[k]) << c.text << " letter " << k;
    }
    Init_Err_String();
    Vec3<float> v;
    // A letter that occurs twice is an error; it is not added up to 2x.
    Get_Num_String("x+x", v, "xyz");
    EXPECT_TRUE(ERR_String);
    EXPECT_EQ(Message(), " The provided symbol is illegal: x+x");
    Init_Err_String();
    // Two letters in one term are refused as well, since no sign separates them.
    Get_Num_String("xy", v, "xyz");
    EXPECT_TRUE(ERR_String);
    Init_Err_String();
    Get_Num_String("x+w", v, "xyz");  // an unknown letter is no constant to skip
    EXPECT_TRUE(ERR_String);
    EXPECT_EQ(Message(), " The provided symbol is illegal: w");
    Init_Err_String();
}

TEST(GetMatFromSymb, TripletToRows) {
    Mat3<float> m;
    Get_Mat_From_Symb("x-y,y,z+1/2", m, "xyz");
    EXPECT_FALSE(ERR_String);
    // Component i becomes row i, with one column per letter: x-y gives 1, -1, 0. The 1/2 of the
    // last component leaves no trace in the matrix.
    EXPECT_EQ(m, (Mat3<float>{{{1, -1, 0}, {0, 1, 0}, {0, 0, 1}}}));
    Get_Mat_From_Symb(" -y , x-y , z ", m, "xyz");
    EXPECT_EQ(m, (Mat3<float>{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}));
    // Fewer or more than three components are reported, never read from nothing.
    for (const char* bad : {"x,y", "xyz", "x,y,z,w", ""}) {
        Get_Mat_From_Symb(bad, m, "xyz");
        EXPECT_TRUE(ERR_String) << bad;
    }
    Init_Err_String();
}

TEST(GetSymbFromMat, RowsToTriplets) {
    struct Case { Mat3<float> m; const char* letters; const char* text; };
    // A coefficient of 1 is not written, and a fraction puts its numerator before the letter and
    // its denominator after it, so 1.5 prints as 3z/2. A plus sign appears only between terms. A
    // row of zeros gives an empty component, but its comma stays, so the text still has three
    // parts.
    const Case cases[] = {
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, "xyz", "x,y,z"},
        {{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, "abc", "a-b,a+b,c"},
        {{{{1, 0, -1}, {0, 1, 0}, {1, 0, 1}}}, "abc", "a-c,b,a+c"},
        {{{{0.5f, 0, 0}, {0, -1.0f / 3, 0}, {0, 0, 1.5f}}}, "xyz", "x/2,-y/3,3z/2"},
        {{{{2, -1, 0}, {0, -2, 0}, {0, 0, -1}}}, "xyz", "2x-y,-2y,-z"},
        {{{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, "xyz", ",y,z"},
        // A coefficient within Epss of zero but negative leaves no sign behind.
        {{{{1, -1.0e-7f, 1}, {0, 1, 0}, {0, 0, 1}}}, "xyz", "x+z,y,z"},
        // Not a fraction up to 24: a decimal that reads back.
        {{{{0.37f, 0, 0}, {0, 1, -0.37f}, {0, 0, 1}}}, "xyz", "0.3700x,y-0.3700z,z"},
    };
    for (const auto& c : cases) EXPECT_EQ(Get_Symb_From_Mat(c.m, c.letters), c.text);
    // The field is filled with marks first: the text takes 9 of the 12 characters, and the other 3
    // must become blanks.
    std::string field(12, '#');
    Get_Symb_From_Mat(cases[1].m, field, "abc");
    EXPECT_EQ(field, "a-b,a+b,c   ");
}

TEST(SymmetryText, EveryOperatorTextReadsAndPrintsTheSame) {
    // Equality can hold only for texts spelled as the printer spells them: letters in order, no
    // leading plus, divisor after the letter. Add other spellings to the test that gives input and
    // output separately.
    const char* ops[] = {"x,y,z",       "-x,-y,-z",    "x-y,y,z",      "-y,x-y,z",   "-x+y,-x,z",
                         "y,x,-z",      "x-y,-y,-z",   "-x,-x+y,-z",   "a-b,a+b,c",  "a-c,b,a+c",
                         "x/2,-y/2,z",  "2x/3,y,-z",   "-2x,3y/2,-x/2", "2x-y/2,3y,z"};
    for (const char* op : ops) {
        // The first character chooses the letters, so a text in a, b, c must begin with a.
        const std::string letters = op[0] == 'a' ? "abc" : "xyz";
        Mat3<float> m;
        Get_Mat_From_Symb(op, m, letters);
        ASSERT_FALSE(ERR_String) << op;
        EXPECT_EQ(Get_Symb_From_Mat(m, letters), op);
    }
}

TEST(SymmetryText, EveryMatrixOfSmallIntegersRoundTrips) {
    // All 3^9 matrices with entries -1, 0, 1, and a set with fractions.
    const float values[] = {-1, 0, 1};
    int checked = 0;
    for (int code = 0; code < 19683; ++code) {
        Mat3<float> m;
        // The nine base-3 digits of code choose the nine entries, lowest digit first: code 0 gives
        // -1 everywhere, and code 1 changes only the first entry to 0.
        int c = code;
        for (auto& row : m)
            for (float& x : row) {
                x = values[c % 3];
                c /= 3;
            }
        Mat3<float> back;
        // Rows of zeros are among these matrices, so an empty component must read back as zeros
        // here.
        Get_Mat_From_Symb(Get_Symb_From_Mat(m, "xyz"), back, "xyz");
        ASSERT_FALSE(ERR_String) << Get_Symb_From_Mat(m, "xyz");
        ASSERT_EQ(back, m) << Get_Symb_From_Mat(m, "xyz");
        ++checked;
    }
    EXPECT_EQ(checked, 19683);
    const float fracs[] = {0.5f, -0.5f, 2.0f, -2.0f, 1.0f / 3, -2.0f / 3, 1.5f, 0.25f, -1.0f / 6};
    for (float a : fracs)
        for (float b : fracs) {
            // Each pair puts both fractions at the start of a row and after another term, so signs
            // are tested in both places.
            const Mat3<float> m = {{{a, b, 0}, {0, a, b}, {b, 0, a}}};
            Mat3<float> back;
            Get_Mat_From_Symb(Get_Symb_From_Mat(m, "xyz"), back, "xyz");
            // Thirds and sixths have no exact float, so a few units in the last place are allowed,
            // unlike for the integers above.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(back[i][j], m[i][j]) << Get_Symb_From_Mat(m, "xyz");
        }
}

TEST(GetTransf, SettingTexts) {
    struct Case { const char* text; Mat3<float> m; Vec3<float> o; };
    const Mat3<float> one = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // The matrix and the origin may come in either order, as the piece with letters is the matrix.
    // Enclosing parentheses, capitals and blanks change nothing.
    const Case cases[] = {
        {"a-b,a+b,c;1/2,0,0", {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0.5f, 0, 0}},
        {"a,b,c;0,0,0", one, {0, 0, 0}},
        {"(A,B,C;0,0,0)", one, {0, 0, 0}},
        {"0,1/2,1/4;a,b,c", one, {0, 0.5f, 0.25f}},
        {"  -b,a,c ; -1/4, 1/4, 0 ", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {-0.25f, 0.25f, 0}},
    };
    for (const auto& c : cases) {
        Mat3<float> m;
        Vec3<float> o;
        Get_Transf(c.text, m, o);
        EXPECT_FALSE(ERR_String) << c.text << Message();
        EXPECT_EQ(m, c.m) << c.text;
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(o[k], c.o[k]) << c.text;
    }
    Mat3<float> m;
    Vec3<float> o;
    // The last argument gives the three letters and then, as its fourth character, the separator,
    // here a bar in place of the semicolon.
    Get_Transf("x+y,-x+y,z|1/2,0,0", m, o, "xyz|");
    EXPECT_FALSE(ERR_String);
    EXPECT_EQ(m, (Mat3<float>{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}));
    EXPECT_FLOAT_EQ(o[0], 0.5f);
}

TEST(GetTransf, FailuresAndTheirMessages) {
    struct Case { const char* text; const char* mess; };
    // A failure inside a piece carries the message of the reader below it: for x,0,0 the illegal
    // symbol x comes first, then the whole origin after the double colon. A wrong number of pieces
    // names only the origin text.
    const Case cases[] = {
        {"a,b,c", " No appropriate separator (;) is present in the input string:a,b,c"},
        {"a,b,c;0,0", " Bad origin setting...: 0,0"},
        {"a,b,c;x,0,0", " Bad origing setting...:  The provided symbol is illegal: x :: x,0,0"},
        {"a+a,b,c;0,0,0", " Bad matrix setting...:  The provided symbol is illegal: a+a"},
        // An empty origin piece is a missing value, never 1.
        {"a,b,c;1/2,,0", " Bad origin setting...: 1/2,,0"},
        {"a,b,c;0,0,", " Bad origin setting...: 0,0,"},
        {"a,b,c; , ,", " Bad origin setting...:  , ,"},
    };
    for (const auto& c : cases) {
        Mat3<float> m;
        Vec3<float> o;
        Get_Transf(c.text, m, o);
        EXPECT_TRUE(ERR_String) << c.text;
        EXPECT_EQ(Message(), c.mess) << c.text;
        // Read_Fract takes an empty text as 1, so an empty origin piece must be caught before it
        // gets there; a 1 here would mean that it slipped through.
        for (float x : o) EXPECT_NE(x, 1.0f) << c.text;
    }
    Init_Err_String();
}

TEST(SymmetryText, TranslationsAndOtherSpellingsPrintAsTheirRotation) {
    struct Case { const char* in; const char* out; };
    // Printing follows the order of the letters, not that of the input: y-x comes out as -x+y.
    // Translations are lost, since the matrix has no place for them.
    const Case cases[] = {
        {"x,y+1/2,z", "x,y,z"},        {"x-y,y,z+1/2", "x-y,y,z"}, {"1/2x,y,z", "x/2,y,z"},
        {"+x,-y+x,+z", "x,x-y,z"},     {"y-x,-x,z", "-x+y,-x,z"},  {"X,Y,Z", ""},  // letters match in their case
    };
    for (const auto& c : cases) {
        Mat3<float> m;
        Get_Mat_From_Symb(c.in, m, "xyz");
        // An empty output marks a text that must be refused, so there is no matrix to print.
        if (*c.out == '\0') {
            EXPECT_TRUE(ERR_String) << c.in;
            continue;
        }
        ASSERT_FALSE(ERR_String) << c.in << Message();
        EXPECT_EQ(Get_Symb_From_Mat(m, "xyz"), c.out) << c.in;
    }
    Init_Err_String();
    // Setting letters may be given in either case: the text is matched in lower case.
    Mat3<float> m;
    Vec3<float> o;
    // Text and letters are both given in capitals, and the letters must be lowered along with the
    // text or none would match.
    Get_Transf("A+B,B,C;0,0,1/2", m, o, "ABC;");
    EXPECT_FALSE(ERR_String) << Message();
    EXPECT_EQ(m, (Mat3<float>{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}));
    EXPECT_FLOAT_EQ(o[2], 0.5f);
}
