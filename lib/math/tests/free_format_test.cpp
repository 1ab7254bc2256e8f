#include "math/free_format.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"

using namespace LTCX_String_Utilities;

namespace {

std::string Report_Line(int i) { return std::string(LTCX_Text::Trimmed(FindFMT_State.report[i])); }

// FindFMT on a given line (no file).
int Find(std::string line, const char* model, std::string& format) {
    Init_FindFMT();
    return FindFMT(nullptr, line, model, format);
}

}  // namespace

TEST(FindFMT, BuildsTheReadFormatOfALine) {
    struct Case { const char* line; const char* model; const char* format; };
    for (auto c : {Case{"12 3.5 abc", "IFA", "(i2,f4.0,tr1,a3)"}, Case{"1 2", "iii", "(i1,i2,i1)"},
                   Case{"1.5-2.0", "ff", "(f3.0,f4.0)"}, Case{"abcdef", "3", "(a3)"},
                   Case{"Fe1  Fe  0.1 0.2 0.3", "52fff", "(a3,tr2,a2,f5.0,f4.0,f4.0)"},
                   Case{"Fe1", "5fff", "(a3,f1.0,f1.0,f1.0)"},
                   Case{"7", "i5", "(i1,tr1,a5)"}, Case{"-1.5e-3 4", "fi", "(f7.0,i2)"},
                   Case{"1\t2", "ii", "(i1,i2)"}, Case{"  42 x", "i1", "(i4,tr1,a1)"},
                   Case{"ab cd ef", "1", "(a1)"}}) {
        std::string fmt;
        EXPECT_EQ(Find(c.line, c.model, fmt), 0) << c.line << " / " << c.model;
        EXPECT_EQ(fmt, c.format) << c.line << " / " << c.model;
    }
}

TEST(FindFMT, ErrorCodesAndPositions) {
    struct Case { const char* line; const char* model; int code; int position; };
    for (auto c : {Case{"1.5 2.0", "fi", 3, 6}, Case{"1.5 2.0x", "ff", 7, 8}, Case{"abcdef", "3i", 10, 4},
                   Case{"12 3.5x abc", "IFA", 7, 7}, Case{"1 2", "iq", 6, 1}, Case{"1 --2", "ii", 4, 4},
                   Case{"1.5ee3", "f", 4, 5}, Case{"1.5e", "f", 11, 5}, Case{"1e5", "i", 5, 2},
                   Case{"1 - 2", "ii", 12, 4}, Case{"1 x", "ii", 7, 3}, Case{"12", "1", 0, 0},
                   // A real is what the formatted reader reads: digits before
                   // the exponent, and a value within the range of double.
                   Case{".d5", "f", 12, 2}, Case{"-.e5", "f", 12, 3}, Case{"1e4999999999", "f", 2, 1},
                   Case{"2 1d400", "if", 2, 3}, Case{"0e4999999999", "f", 2, 1}}) {
        std::string fmt;
        const int code = Find(c.line, c.model, fmt);
        EXPECT_EQ(code, c.code) << c.line << " / " << c.model;
        if (c.code == 0 || c.position == 0) continue;
        // The caret line puts '^' under the offending character of the quoted line.
        const std::string quoted = Report_Line(1), caret = Report_Line(2);
        ASSERT_GE(caret.size(), 2u) << c.line;
        EXPECT_EQ(caret.find('^'), std::size_t(c.position) + 1) << c.line << " / " << c.model;
        EXPECT_EQ(quoted, " '" + std::string(c.line) + "'");
    }
}

TEST(FindFMT, ReportShowsTheLineTheCaretAndTheLineNumber) {
    std::string fmt;
    ASSERT_EQ(Find("12 3.5x abc", "IFA", fmt), 7);
    ASSERT_EQ(FindFMT_State.report_count, 4);
    EXPECT_EQ(Report_Line(0), " FindFMT: invalid character in a numeric field !");
    EXPECT_EQ(Report_Line(1), " '12 3.5x abc'");
    EXPECT_EQ(Report_Line(2), " -------^");
    EXPECT_EQ(Report_Line(3), " => Please check your input file at line:      1 !");
    EXPECT_EQ(FindFMT_State.report[3].size(), 132u);
    EXPECT_EQ(fmt, "(i2,");  // left unfinished
}

TEST(FindFMT, BlankModelAndCaretAtTheFirstCharacter) {
    std::string fmt;
    EXPECT_EQ(Find("1 2", "   ", fmt), 1);
    EXPECT_EQ(FindFMT_State.report_count, 3);
    EXPECT_EQ(Report_Line(0), " FindFMT: empty format descriptor (0 field) !");
    EXPECT_EQ(Find("x 2", "i", fmt), 7);
    EXPECT_EQ(Report_Line(2), "  ^----");
}

TEST(FindFMT, LongLinesAreShownInTheLongForm) {
    std::string line(140, '1');
    line[99] = 'x';
    std::string fmt;
    EXPECT_EQ(Find(line, "i", fmt), 7);
    EXPECT_EQ(Report_Line(1), " " + line.substr(0, 131));
    EXPECT_EQ(Report_Line(2), " " + std::string(99, '-') + "^");
}

TEST(FindFMT, SkipsCommentsAndBlankLinesCountingThem) {
    std::istringstream in("! comment\n\n   # another\n   5 6.5\r\n7\n");
    std::ostringstream echo;
    std::string line, fmt;
    Init_FindFMT(10);
    ASSERT_EQ(FindFMT(&in, line, "if", fmt, &echo), 0);
    EXPECT_EQ(line, "5 6.5");  // shifted left, the carriage return of a Windows file dropped
    EXPECT_EQ(fmt, "(i1,f4.0)");
    EXPECT_EQ(FindFMT_State.line_count, 14);
    EXPECT_EQ(echo.str(), "! comment\n\n# another\n5 6.5\n");
    ASSERT_EQ(FindFMT(&in, line, "i", fmt), 0);
    EXPECT_EQ(FindFMT_State.line_count, 15);
}

TEST(FindFMT, EndOfFileAddsOnlyItsNote) {
    std::istringstream in("! nothing but a comment\n");
    std::string line, fmt;
    Init_FindFMT();
    EXPECT_EQ(FindFMT(&in, line, "i", fmt, nullptr, 7), -1);
    EXPECT_EQ(FindFMT_State.report_count, 1);
    EXPECT_EQ(Report_Line(0), " => Non FATAL End of file !,  logical unit:    7");
}

TEST(FindFMT, FormatReadsBackTheValuesOfTheLine) {
    // Whatever FindFMT accepts, its format must read back the numbers that
    // the free-format reader sees in the same line.
    for (const char* line : {"12 3.5 -7.25", "  1    2.0e2    3", "-4 .5 6.", "0 1.5-2.0 +3", "7\t-8.5 9"}) {
        std::string l = line, fmt;
        Init_FindFMT();
        ASSERT_EQ(FindFMT(nullptr, l, "iff", fmt), 0) << line;
        int i;
        float x, y;
        std::string err;
        ASSERT_TRUE(LTCX_Format::Read_Formatted(l, fmt, err, i, x, y)) << line << " " << fmt << ": " << err;
        std::string spaced = l;
        for (std::size_t k = 1; k < spaced.size(); ++k)  // '1.5-2.0' is two numbers joined by a sign
            if (spaced[k] == '-' && spaced[k - 1] >= '0' && spaced[k - 1] <= '9') spaced.insert(k++, " ");
        for (char& c : spaced)
            if (c == '+' || c == '\t') c = ' ';
        float v[3];
        int iv[3], n;
        GetNum(spaced, v, iv, n);
        ASSERT_EQ(n, 3) << spaced;
        EXPECT_EQ(i, iv[0]) << line;
        EXPECT_FLOAT_EQ(x, v[1]) << line;
        EXPECT_FLOAT_EQ(y, v[2]) << line;
    }
}

TEST(NumColFromNumFmt, CountsColumnsOfNumericFormats) {
    struct Case { const char* fmt; int columns; };
    for (auto c : {Case{"(3F8.2,2X,I5)", 31}, Case{"(2I5,F10.4)", 20}, Case{" ( i4 , 3x )", 7}, Case{"(E12.4)", 12}}) {
        int n = -1;
        Init_Err_String();
        NumCol_from_NumFmt(c.fmt, n);
        EXPECT_FALSE(ERR_String) << c.fmt;
        EXPECT_EQ(n, c.columns) << c.fmt;
    }
    // No letter to count, or more columns than an int holds.
    for (const char* bad : {"(A10)", "(2000000000F8.2)", "(1000000000X,1500000000X)"}) {
        int n = -1;
        Init_Err_String();
        NumCol_from_NumFmt(bad, n);
        EXPECT_TRUE(ERR_String) << bad;
        EXPECT_EQ(n, 0) << bad;
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_String_Mess), "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
    }
    Init_Err_String();
}

TEST(FindFMT, EveryAcceptedRealReadsWithItsFormat) {
    // Zero times any power of ten is zero; below the range of double a
    // value reads as zero too.
    struct Case { const char* line; double value; };
    for (auto c : {Case{"0e2147483647", 0.0}, Case{"1e-2147483648", 0.0}, Case{".5e1", 5.0}, Case{"-.", 0.0}}) {
        std::string fmt, err;
        ASSERT_EQ(Find(c.line, "f", fmt), 0) << c.line;
        double v = -1.0;
        ASSERT_TRUE(LTCX_Format::Read_Formatted(c.line, fmt, err, v)) << c.line << " " << fmt << " " << err;
        EXPECT_EQ(v, c.value) << c.line;
    }
    // 10^400 is beyond the range of double: refused here as by the reader.
    std::string fmt;
    EXPECT_EQ(Find("1" + std::string(400, '0'), "f", fmt), 2);
}
