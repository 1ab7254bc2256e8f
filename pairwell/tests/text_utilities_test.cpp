// The text utilities by tables of cases.
#include <gtest/gtest.h>

#include <sstream>

#include "math/fixed_text.hpp"
#include "pairwell/text_utilities.hpp"

namespace Pairwell::Text_Utilities {
namespace {

// Checks text helpers that mostly work on fixed-width fields: a result is left-adjusted and filled
// with blanks to the length the string had before. Pad builds such fields for the expected values,
// so a comparison also catches a changed length. Many of the checks are tables of cases run
// through one loop, and variables start with marker values to show whether a failed call left them
// alone.
std::string Pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

TEST(Text, CharacterFilters) {
    struct Case {
        // The filter is a function pointer, so one loop serves all four. They change their
        // argument in place and keep its length. Remove_Backslashes drops a single backslash but
        // turns a double one into one.
        void (*filter)(std::string&);
        std::string in, out;
    } cases[] = {
        {Compact_Blanks, "          ", "          "},
        {Compact_Blanks, "  a\t b", "a b   "},
        {Compact_Blanks, "a\t\tb", "a b "},
        {Compact_Blanks, "a \x01 b", "a b  "},
        {Compact_Blanks, "\ta", "a "},  // the tab's blank is left-adjusted away
        {Compact_Blanks, "a\t\t", "a  "},  // trailing tabs: one trailing blank
        {Compact_Blanks, "x\xC8y", "x\xC8y"},  // code 200 stays
        {Remove_Blanks, " 1.5  2.0", "1.52.0   "},
        {Remove_Blanks, " \t \t", "    "},
        {Keep_Letters, "a1-b_C ", "abC    "},
        {Remove_Backslashes, "a\\\\b\\(c\\", "a\\b(c   "},
    };
    for (const auto& c : cases) {
        std::string t = c.in;
        c.filter(t);
        EXPECT_EQ(t, c.out) << "[" << c.in << "]";
    }
    EXPECT_FALSE(Char_Is_Letter("#") || Char_Is_Letter("1") || Char_Is_Letter(" "));
    // Only the first character counts: "7x" passes as a digit and "x7" does not.
    EXPECT_TRUE(Char_Is_Letter("G") && Char_Is_Digit("7x") && !Char_Is_Digit("x7"));
}

TEST(Text, NumbersReadWithTheirCodes) {
    // Code 0 is a number read, -1 a blank text, 1 and 3 are text that is no number. A comma or
    // slash ends the number ("1.5, 2.0" gives 1.5), and an exponent may come with d or with its
    // sign alone: "1.0+3" is 1000.
    struct Case {
        const char* text;
        double value;
        int code;
    } reals[] = {{"1.0E", 0, 3}, {"abcE", 0, 3}, {"1.5, 2.0", 1.5, 0}, {"  -2.5e1", -25, 0}, {"2.5e1 x", 0, 3}, {"3d2", 300, 0},
                 {"1.0+3", 1000, 0}, {".5/", 0.5, 0}, {"abc", 0, 1}, {"1.2.3", 0, 1}, {"", 0, -1}, {"   ", 0, -1}};
    for (const auto& c : reals) {
        double v = -7;
        int code = 99;
        Text_To_Value(c.text, v, code);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(v, c.code == 0 ? c.value : -7.0) << c.text;  // unchanged on failure
    }
    // Halves round away from zero, and rounding comes before the range check: 2147483647.4 still
    // fits. Code 15 means out of range, and -2147483648 falls under it too.
    struct Int_Case {
        const char* text;
        long long value;
        int code;
    } ints[] = {{"2147483648", 0, 15}, {"-2147483648", 0, 15}, {"2147483647.4", 2147483647, 0}, {"2.5", 3, 0},
                {"-2.5", -3, 0}};
    for (const auto& c : ints) {
        int v = -7, code = 99;
        Text_To_Value(c.text, v, code);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(v, c.code == 0 ? int(c.value) : -7) << c.text;
    }
    long long big = 0;
    int code = 0;
    // This is 2 to the power 63, one more than the largest long long.
    Text_To_Value("9.223372036854775808e18", big, code);
    EXPECT_EQ(code, 15);
    Text_To_Value("-9.0e18", big, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(big, -9000000000000000000LL);
    float f = 0;
    // The range is that of the target type: 1e39 is above the largest float, near 3.4e38, though a
    // double would hold it.
    Text_To_Value("1e39", f, code);
    EXPECT_EQ(code, 15);
    Text_To_Value("0.1", f, code);
    EXPECT_EQ(f, 0.1f);
}

TEST(Text, NumbersWrittenAndTrimmed) {
    std::string t(12, 'x');
    EXPECT_TRUE(Value_To_Text(3.14159, t, "F8.3"));
    EXPECT_EQ(t, Pad("3.142", 12));
    EXPECT_TRUE(Value_To_Text(42, t, "(I5)"));
    EXPECT_EQ(t, Pad("42", 12));
    EXPECT_TRUE(Value_To_Text(1500.0f, t, "E10.3"));
    EXPECT_EQ(t, Pad("0.150E+04", 12));
    // An unknown format returns false and blanks the field, so the old text is gone.
    EXPECT_FALSE(Value_To_Text(1.0, t, "Q4"));
    EXPECT_EQ(t, std::string(12, ' '));
    std::string empty;
    // An empty string has no width of its own and takes that of the format, three for I3.
    EXPECT_TRUE(Value_To_Text(7LL, empty, "I3"));
    EXPECT_EQ(empty, "7  ");
    // One zero stays after the point and an exponent is kept. Text without a point is left alone,
    // or "100" would shrink to "1".
    struct Case {
        const char* in;
        const char* out;
    } zeros[] = {{"0.000", "0.0"}, {"12.3400E-02", "12.34E-02"}, {"100", "100"}, {"100.", "100.0"},
                 {"2.000", "2.0"}, {"1.2500", "1.25"}, {"1.500E+03", "1.5E+03"}};
    for (const auto& c : zeros) {
        std::string s = Pad(c.in, 14);
        Trim_Zeros(s);
        EXPECT_EQ(s, Pad(c.out, 14)) << c.in;
    }
    std::ostringstream out;
    Write_Named_Value(out, "Scale  ", 2.5, "F10.4");
    Write_Named_Value(out, "N", 12, "I6");
    EXPECT_EQ(out.str(), " Scale = 2.5\n N = 12\n");
}

TEST(Text, ShiftInsertDelete) {
    std::string t = "abcdef";
    Shift_Text(t, 2);
    EXPECT_EQ(t, "  abcd");
    Shift_Text(t, -3);
    EXPECT_EQ(t, "bcd   ");
    Shift_Text(t, 6);
    EXPECT_EQ(t, "      ");
    t = "abcdef";
    // Positions count from 1, and the trailing blanks of the inserted text are not counted. The
    // length stays at six, so "ef" drops off the end.
    Insert_Text(t, "XY  ", 3);
    EXPECT_EQ(t, "abXYcd");
    Insert_Text(t, "Z", 7);
    EXPECT_EQ(t, "abXYcd");
    t = Pad("gvary cell scalef", 20);
    // Only the word goes, not the blanks on either side of it, which is why Compact_Blanks
    // follows.
    Delete_Substring(t, "cell");
    EXPECT_EQ(t, Pad("gvary  scalef", 20));
    Compact_Blanks(t);
    EXPECT_EQ(t, Pad("gvary scalef", 20));
    Delete_Substring(t, "word");
    EXPECT_EQ(t, Pad("gvary scalef", 20));
    // A substring of blanks alone deletes nothing.
    Delete_Substring(t, "   ");
    EXPECT_EQ(t, Pad("gvary scalef", 20));
    t = Pad("abababc", 8);
    Delete_All_Substrings(t, "ab");
    EXPECT_EQ(t, Pad("c", 8));
}

TEST(Text, CaseSparesQuotes) {
    EXPECT_EQ(Lower_Case_Unquoted("GVARY 'Ab' X   "), "gvary 'Ab' x");
    // An apostrophe inside double quotes opens nothing, and a quote never closed protects the text
    // to its end.
    EXPECT_EQ(Upper_Case_Unquoted("a \"b'c\" d 'e"), "A \"b'c\" D 'e");
}

TEST(Text, DataLinesBracketsAndSplitting) {
    std::istringstream in("\n   \n  ! note\nx = 1 ! note\n");
    std::string line;
    int code = 9;
    Read_Data_Line(in, line, code);
    // Empty, blank and pure comment lines are skipped in one call, and the comment after the data
    // is cut off. A negative code marks the end of the input.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(line)), "x = 1");
    Read_Data_Line(in, line, code);
    EXPECT_LT(code, 0);

    std::ostringstream console;
    int match = -1;
    // Positions count from 1, and the search goes forward from an opening bracket and backward
    // from a closing one. On failure match keeps its value and the console gets a line.
    Match_Delimiter("f(a(b)c)", 2, match, console);
    EXPECT_EQ(match, 8);
    Match_Delimiter("f(a(b)c)", 8, match, console);
    EXPECT_EQ(match, 2);
    match = -1;
    Match_Delimiter("f(a(b)c)", 1, match, console);
    Match_Delimiter("f(a(b c", 2, match, console);
    EXPECT_EQ(match, -1);
    EXPECT_EQ(console.str(), "f is not a valid delimiter\n( has no matching delimiter\n");

    struct Case {
        std::string text, delims, before, rest;
        char sep;
    } cases[] = {{"a , b", " ,", "a", "b", ','},
                 {"abc", ",", "abc", "", ' '},
                 {"a\\,b,c", ",", "a\\,b", "c", ','},
                 {"a b", " ", "a", "b", ' '},
                 {"ab,", ",", "ab", "", ','}};
    // Blanks around a comma count with it as one separator, reported as the comma. A delimiter
    // after a backslash does not split, and the backslash stays. Without any delimiter the whole
    // text moves to "before" and sep is a blank.
    for (const auto& c : cases) {
        std::string t = Pad(c.text, 10), before = "old";
        char sep = 'x';
        Split_At_Delimiter(t, c.delims, before, &sep);
        EXPECT_EQ(before, c.before) << c.text;
        EXPECT_EQ(t, Pad(c.rest, 10)) << c.text;
        EXPECT_EQ(sep, c.sep) << c.text;
    }
    std::string blank(5, ' '), before = "kept";
    Split_At_Delimiter(blank, ",", before);
    // A blank text has nothing to split, so "before" is left as it was.
    EXPECT_EQ(before, "kept");
}

}  // namespace
}  // namespace Pairwell::Text_Utilities
