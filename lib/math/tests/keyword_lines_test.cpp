/*
 * Checks the search for keyword lines in an array of text lines, the reading of text, numbers and
 * value(sigma) pairs after the keyword, and the loading of such lines from files. Line numbers
 * count from 1: a search starts at the caller's first and, on a hit, sets first to the line found.
 * Number_Lines gives the count used to size the array, Reading_Lines fills it, and the Read_Key
 * functions then search it. Failures show in the shared ERR_String and ERR_String_Mess, which
 * Init_Err_String clears between cases.
 */
#include "math/keyword_lines.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <vector>

using namespace LTCX_String_Utilities;

namespace {
const std::string Data = std::string(KORVEL_TEST_DATA) + "/keyword_lines/";
std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_String_Mess)); }
}  // namespace

TEST(ReadKeyStr, FindsTheKeywordLineAndKeepsTheCase) {
    // The expected line counts from 1, and 0 stands for a keyword that is not found.
    struct Case { std::vector<std::string> lines; const char* key; char comment; int line; const char* text; };
    const std::vector<Case> cases = {
        {{"!title x", "  TITLE  Iron oxide"}, "title", ' ', 2, "Iron oxide"},
        {{"#cell 1 2 3", "cell 4 5 6"}, "cell", '#', 2, "4 5 6"},
        {{"# cell 1 2 3"}, "cell", ' ', 1, "1 2 3"},  // '#' is no comment unless given
        {{"", "   ", "Spgr P 21/c"}, "SPGR", ' ', 3, "P 21/c"},
        // A keyword is a whole word: not part of 'supercell' nor 'cells'.
        {{"supercell 1 2", "cells 3", "cell 5.4"}, "cell", ' ', 3, "5.4"},
        {{"supercell 1 2"}, "cell", ' ', 0, ""},
        {{"title"}, "title", ' ', 1, ""},  // keyword at the line end
        {{"space group P 1"}, "space group", ' ', 1, "P 1"},
        {{"cell 1"}, "cell ", ' ', 1, "1"},  // a keyword given with its trailing blank
    };
    for (const auto& c : cases) {
        int first = 1;
        // A string that comes in with a length keeps it: the result is padded with blanks to 20,
        // and a failed search leaves 20 blanks in place of the '#' fill.
        std::string text(20, '#');
        Read_Key_Str(c.lines, first, 99, c.key, text, c.comment);
        EXPECT_EQ(first, c.line == 0 ? 1 : c.line) << c.key;
        EXPECT_EQ(text, LTCX_Text::Fixed_Text(c.text, 20)) << c.key;
    }
}

TEST(ReadKeyStr, SearchRangeIsClampedToTheArray) {
    const std::vector<std::string> lines = {"cell 1", "cell 2", "cell 3"};
    std::string text;
    int first = 2;
    Read_Key_Str(lines, first, 2, "cell", text);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(text, "2");
    first = 3;
    // Emptied first, since an empty string takes the length of the result while a filled one keeps
    // its own.
    text.clear();
    Read_Key_Str(lines, first, 2, "cell", text);  // first beyond last: nothing searched
    EXPECT_EQ(first, 3);
    EXPECT_EQ(text, "");
    first = -5;  // before the first line: the search starts at line 1
    Read_Key_Str(lines, first, 1000, "cell", text);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(text, "1");
    first = 1;
    Read_Key_Str(std::span<const std::string>{}, first, 10, "cell", text);
    EXPECT_EQ(first, 1);
}

TEST(ReadKeyValue, NumbersAfterTheKeyword) {
    const std::vector<std::string> lines = {"title supercell 9", "Cell 5.4 5.4 5.4 90 90 90", "cell 5.4 abc"};
    std::array<float, 8> r;
    std::array<int, 8> iv;
    Key_Numbers numbers{r, iv};
    // A reference, so n follows numbers.count through each later call that fills numbers.
    const int& n = numbers.count;
    int first = 1;
    std::string rest(40, ' ');
    Read_Key_Value(lines, first, 3, "cell", numbers, ' ', &rest);
    EXPECT_FALSE(ERR_String);
    EXPECT_EQ(first, 2);
    ASSERT_EQ(n, 6);
    EXPECT_FLOAT_EQ(r[0], 5.4f);
    EXPECT_FLOAT_EQ(r[5], 90.0f);
    EXPECT_EQ(iv[3], 90);
    // The array was never initialised here, so this 0 shows that the call also clears the slots
    // past the last number.
    EXPECT_EQ(r[6], 0.0f);
    EXPECT_EQ(LTCX_Text::Trimmed(rest), "5.4 5.4 5.4 90 90 90");

    first = 3;
    Read_Key_Value(lines, first, 3, "cell", numbers);
    EXPECT_TRUE(ERR_String);
    EXPECT_EQ(Message(), "The variable cannot be computed as a number in GETNUM");
    // Reading stops at 'abc', and the 5.4 before it stays counted and stored.
    EXPECT_EQ(n, 1);
    EXPECT_FLOAT_EQ(r[0], 5.4f);
    EXPECT_EQ(first, 3);  // unchanged after an error
    Init_Err_String();

    // The rest is lower case.
    const std::vector<std::string> up = {"WAVE 1.54 CU"};
    first = 1;
    rest.clear();
    Read_Key_Value(up, first, 1, "wave", numbers, ' ', &rest);
    EXPECT_EQ(rest, "1.54 cu");
    EXPECT_EQ(n, 1);
    Init_Err_String();
}

TEST(ReadKeyStrVal, TextAndOptionalNumbers) {
    const std::vector<std::string> lines = {"spgr P 21/c", "Pressure 2.5 kbar"};
    std::array<float, 4> r;
    std::array<int, 4> iv;
    // The count starts at 9 so that the 0 expected below has to be written by the call.
    Key_Numbers numbers{r, iv, 9};
    const int& n = numbers.count;
    int first = 1;
    std::string text;
    Read_Key_StrVal(lines, first, 2, "spgr", text, numbers);
    EXPECT_EQ(text, "P 21/c");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(n, 0);  // the first word is no number: nothing kept
    EXPECT_EQ(r[0], 0.0f);
    first = 1;
    text.clear();
    Read_Key_StrVal(lines, first, 2, "pressure", text, numbers);
    EXPECT_EQ(text, "2.5 kbar");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(n, 1);  // one number before the failure is kept
    EXPECT_FLOAT_EQ(r[0], 2.5f);
    // The flag is set by 'kbar' although the text, the line number and the first number are all
    // good, so here it does not mean that the keyword was missing.
    EXPECT_TRUE(ERR_String);
    Init_Err_String();
}

TEST(ReadKeyValueSTD, ValueSigmaPairs) {
    const std::vector<std::string> lines = {"cell 5.4321(12) 90", "cell"};
    std::array<float, 6> v, s;
    int n, first = 1;
    Read_Key_ValueSTD(lines, first, 2, "cell", v, s, n);
    EXPECT_FALSE(ERR_String);
    EXPECT_EQ(first, 1);
    ASSERT_EQ(n, 2);
    EXPECT_FLOAT_EQ(v[0], 5.4321f);
    // The sigma in brackets counts units of the last decimal place: 12 * 0.0001 = 0.0012. The 90
    // has no brackets and gets 0.
    EXPECT_FLOAT_EQ(s[0], 0.0012f);
    EXPECT_FLOAT_EQ(v[1], 90.0f);
    EXPECT_EQ(s[1], 0.0f);
    first = 2;
    // The keyword is found, but nothing follows it, which is an error here, unlike in
    // Read_Key_Str, where it gives an empty text.
    Read_Key_ValueSTD(lines, first, 2, "cell", v, s, n);
    EXPECT_TRUE(ERR_String);
    EXPECT_EQ(Message(), "Blank line");
    EXPECT_EQ(first, 2);
    Init_Err_String();
}

TEST(NumberLines, CountsLinesUpToTheStopText) {
    struct Case { const char* stop; int count; };
    for (auto c : {Case{"", 5}, Case{"end", 2}, Case{"END OF", 2}, Case{"  end", 2}, Case{"atom", 4},
                   Case{"endless", 5}}) {
        int n = -1;
        Number_Lines(Data + "five_lines.dat", n, c.stop);
        EXPECT_EQ(n, c.count) << c.stop;
    }
    int n = -1;
    Init_Err_String();
    Number_Lines(Data + "missing.dat", n);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(ERR_String);  // a missing file only counts 0
    Number_Lines(Data, n);     // a directory cannot be read as lines
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ERR_String);
    EXPECT_NE(Message().find("cannot be opened"), std::string::npos);
    Init_Err_String();
    // An open stream is read from its start and rewound.
    std::istringstream in("a\nb\nc");
    std::string skip;
    std::getline(in, skip);
    // One line has already been taken from the stream, yet the count is 3 and the next read gives
    // 'a' again.
    Number_Lines(in, n);
    EXPECT_EQ(n, 3);
    std::getline(in, skip);
    EXPECT_EQ(skip, "a");
}

TEST(ReadingLines, LoadsLinesAndReportsMissingFilesShortFilesAndShortArrays) {
    std::vector<std::string> lines(4);
    Reading_Lines(Data + "supercell.cfl", 4, lines);
    EXPECT_FALSE(ERR_String) << Message();
    EXPECT_EQ(lines[0], "TITLE supercell test");  // no '\r' kept
    EXPECT_EQ(lines[3], "   Cell 5.4321(12) 5.4321(12) 7.1 90 90 120");

    Reading_Lines("x.dat", 2, lines);
    EXPECT_TRUE(ERR_String);
    // Only the first 29 characters are compared, exactly the length of the expected text, so
    // whatever follows in the message does not matter.
    EXPECT_EQ(ERR_String_Mess.substr(0, 29), "The filex.dat does not exist ");

    // More lines asked for than the file has: reported, the rest left empty.
    std::vector<std::string> more(8, "old");
    Reading_Lines(Data + "five_lines.dat", 7, more);
    EXPECT_TRUE(ERR_String);
    EXPECT_NE(Message().find("ends after 5 lines: 7 were asked for"), std::string::npos) << Message();
    EXPECT_NE(Message().find("five_lines.dat"), std::string::npos);
    EXPECT_EQ(more[4], "atom Fe1 Fe 0 0 0");
    EXPECT_EQ(more[5], "");
    EXPECT_EQ(more[6], "");
    EXPECT_EQ(more[7], "old");  // beyond count: untouched

    // An array too small: filled, never written past, and reported.
    std::vector<std::string> two(2);
    Reading_Lines(Data + "five_lines.dat", 5, two);
    EXPECT_TRUE(ERR_String);
    EXPECT_EQ(two[1], "cell 5.4 5.4 5.4 90 90 90");
    EXPECT_NE(Message().find("asked for an array of 2"), std::string::npos) << Message();

    // The line counter and the loader together, as a structure-file reader uses them.
    int n;
    Number_Lines(Data + "five_lines.dat", n);
    std::vector<std::string> all(static_cast<std::size_t>(n));
    Reading_Lines(Data + "five_lines.dat", n, all);
    // The error of the short array above was not reset, so this also shows that a good run clears
    // the flag.
    EXPECT_FALSE(ERR_String);
    EXPECT_EQ(all.back(), "atom Fe1 Fe 0 0 0");
}

TEST(KeywordFile, TitleWithTheKeywordInsideIsNotMisread) {
    int n;
    Number_Lines(Data + "supercell.cfl", n);
    ASSERT_EQ(n, 4);
    std::vector<std::string> lines(static_cast<std::size_t>(n));
    Reading_Lines(Data + "supercell.cfl", n, lines);
    ASSERT_FALSE(ERR_String);
    std::array<float, 8> v, s;
    std::array<int, 8> iv;
    int count, first = 1;
    Read_Key_ValueSTD(lines, first, n, "cell", v, s, count);
    EXPECT_FALSE(ERR_String);
    EXPECT_EQ(first, 4);
    ASSERT_EQ(count, 6);
    EXPECT_FLOAT_EQ(v[2], 7.1f);
    EXPECT_FLOAT_EQ(s[1], 0.0012f);
    EXPECT_FLOAT_EQ(v[5], 120.0f);
    first = 2;
    // The numbers go into v again, which is fine only because the cell values were checked before.
    Key_Numbers numbers{v, iv};
    Read_Key_Value(lines, first, n, "supercell", numbers);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(numbers.count, 3);
    EXPECT_EQ(iv[0], 2);
    std::string title;
    first = 1;
    Read_Key_Str(lines, first, n, "title", title);
    EXPECT_EQ(title, "supercell test");
}
