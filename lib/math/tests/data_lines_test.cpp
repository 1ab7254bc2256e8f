#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "math/data_lines.hpp"
#include "math/line_ends.hpp"
#include "math/tests/process_scratch.hpp"

using LTCX_Lines::Data_Lines;
using LTCX_Lines::Text_List;
using Status = Data_Lines::Status;

TEST(DataLines, ListReadsRunOverLinesAndStartOnANewOne) {
    std::istringstream in("title\r\n1, 2.5\n\n 3 4 ignored\n5\n");
    Data_Lines lines(in, "f.dat");
    std::string t;
    ASSERT_TRUE(lines.Get(t));
    EXPECT_EQ(t, "title");
    int a = 0;
    float b = 0, c = 0;
    ASSERT_EQ(lines.Read_List(a, b, c), Status::ok);  // a blank line passed over
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2.5f);
    EXPECT_EQ(c, 3.0f);
    EXPECT_EQ(lines.Where(), " (f.dat, line 4)");
    float d = 0;
    ASSERT_EQ(lines.Read_List(d), Status::ok);  // the rest of line 4 is not read
    EXPECT_EQ(d, 5.0f);
    EXPECT_EQ(lines.Read_List(d), Status::end_of_file);
}

TEST(DataLines, BackReadsTheLineAgain) {
    std::istringstream in("one\ntwo\nthree\n");
    Data_Lines lines(in, "f");
    std::string t;
    lines.Get(t), lines.Get(t);
    lines.Back();
    EXPECT_EQ(lines.Line_Number(), 1);
    lines.Get(t);
    EXPECT_EQ(t, "two");
    lines.Rewind();
    lines.Get(t);
    EXPECT_EQ(t, "one");
}

TEST(ListValue, NumbersOfDataFiles) {
    struct Case { const char* word; bool ok; double value; };
    for (auto c : {Case{"+1.5", true, 1.5}, Case{"2.5d2", true, 250}, Case{"1e3", true, 1000}, Case{"nan", false, 0},
                   Case{"inf", false, 0}, Case{"1e39", false, 0}, Case{"12x", false, 0}, Case{"", false, 0}}) {
        float v = 0;
        EXPECT_EQ(LTCX_Lines::List_Value(c.word, v), c.ok) << c.word;
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, float(c.value)) << c.word;
        }
    }
    int n = 0;
    EXPECT_TRUE(LTCX_Lines::List_Value("12.0", n));  // an integer written as a real
    EXPECT_EQ(n, 12);
    EXPECT_FALSE(LTCX_Lines::List_Value("3e10", n));
    // A real that is not whole is no integer: truncated it would read a
    // damaged count as another (1E-45 as 0, 2.5 as 2).
    for (const char* word : {"2.5", "1E-45", "-0.5", "7.000001"}) {
        n = 99;
        EXPECT_FALSE(LTCX_Lines::List_Value(word, n)) << word;
        EXPECT_EQ(n, 99) << word;
    }
    EXPECT_TRUE(LTCX_Lines::List_Value("3.0E1", n));
    EXPECT_EQ(n, 30);
    Text_List list("4 5 x");
    float a, b, x;
    EXPECT_FALSE(list.Read(a, b, x));
    EXPECT_FALSE(list.At_End());
}

// The words a default may not stand in for: written as numbers, with no
// finite value of single precision (the largest float is 3.4028235e38).
TEST(ListValue, WordsWithoutASinglePrecisionValue) {
    struct Case { const char* text; const char* word; };
    for (auto c : {Case{"1 2 1e39", "1e39"}, Case{"-inf 5", "-inf"}, Case{"a NaN", "NaN"}, Case{"1.5d40", "1.5d40"},
                   Case{"3.5e38,1", "3.5e38"}, Case{"Infinity", "Infinity"}, Case{"9.9(3)e99", ""}, Case{"3.4e38 1e-45", ""},
                   Case{"refine x1 0x1p200 infinite", ""}, Case{"", ""}})
        EXPECT_EQ(LTCX_Lines::Unfit_Single(c.text), c.word) << c.text;
}

// Places are counted from the bytes read: Back after list reads and after
// lines with carriage returns, in a file opened part way through, and on a
// last line without its newline; the caller's counter follows every line.
// On a file of LF and CR LF ends and on an old Mac file of lone CRs alike.
TEST(DataLines, BackOnAFileAndTheCallersCounter) {
    for (const char* text : {"skip\r\nhead\r\n1 2\n3\nlast", "skip\rhead\r1 2\r3\rlast"}) {
        SCOPED_TRACE(text);
        const std::string path = LTCX_Testing::Scratch_Path("data_lines_back.dat").string();
        { std::ofstream(path, std::ios::binary) << text; }
        std::ifstream in(path, std::ios::binary);
        std::string t;
        LTCX_Lines::Get_Line(in, t);  // the caller read a line before the reader came
        int counter = 1;
        Data_Lines lines(in, "f.dat", &counter);
        ASSERT_TRUE(lines.Get(t));
        EXPECT_EQ(t, "head");
        EXPECT_EQ(counter, 2);
        lines.Back();
        EXPECT_EQ(counter, 1);
        ASSERT_TRUE(lines.Get(t));
        EXPECT_EQ(t, "head");
        int a = 0, b = 0, c = 0;
        ASSERT_EQ(lines.Read_List(a, b, c), Status::ok);
        EXPECT_EQ(counter, 4);
        EXPECT_EQ(lines.Where(), " (f.dat, line 4)");
        ASSERT_TRUE(lines.Get(t));
        EXPECT_EQ(t, "last");
        lines.Back();
        ASSERT_TRUE(lines.Get(t));
        EXPECT_EQ(t, "last");
        EXPECT_FALSE(lines.Get(t));
        EXPECT_EQ(counter, 5);
    }
}

TEST(KeywordValue, TheNumberAfterTheKey) {
    struct Case {
        const char* line;
        bool present, read;
        float value;
    };
    for (const Case& c : {Case{"TITLE x TSAMP 293.5 K", true, true, 293.5f}, Case{"TSAMP=", true, false, 0},
                          Case{"TSAMP 1.5D2", true, true, 150.0f}, Case{"no key here", false, false, 0},
                          Case{"TSAMP nan", true, false, 0}}) {
        float v = 0;
        bool present = false;
        EXPECT_EQ(LTCX_Lines::Keyword_Value(c.line, "TSAMP", v, present), c.read) << c.line;
        EXPECT_EQ(present, c.present) << c.line;
        if (c.read) {
            EXPECT_EQ(v, c.value) << c.line;
        }
    }
}

TEST(DataLines, AByteOrderMarkIsNoPartOfTheFirstLine) {
    std::istringstream in("\xEF\xBB\xBF" "10 0.5 11\r\n1 2 3\n");
    Data_Lines lines(in, "f");
    float a = 0, b = 0, c = 0;
    ASSERT_EQ(lines.Read_List(a, b, c), Status::ok);
    EXPECT_EQ(a, 10.0f);
    lines.Rewind();
    std::string t;
    ASSERT_TRUE(lines.Get(t));
    EXPECT_EQ(t, "10 0.5 11");
    ASSERT_EQ(lines.Read_List(a, b), Status::ok);
    EXPECT_EQ(lines.Rest_Of_Line(), " 3");
}

TEST(DecimalComma, BlankSeparatedValuesWithACommaBetweenDigits) {
    struct Case { const char* line; bool comma; };
    for (auto c : {Case{"10.05 225,2 16.01", true}, Case{"10,05 100", true}, Case{"10.05,225.2,16.01", false},
                   Case{"10.05, 225.2, 16.01", false}, Case{"225,2", false}, Case{"a,b c", false},
                   Case{"\t10.05\t225,2", true}})
        EXPECT_EQ(LTCX_Lines::Decimal_Comma(c.line), c.comma) << c.line;
}

// LF, CR LF and a lone CR (old Mac files) all end a line, mixed in one file
// too, on a string, on a file and on a stream that cannot step back; the
// bytes counted are those the stream gave.
TEST(LineEnds, EveryLineEndSplitsTheLinesOfAStreamAndAText) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> abc{"a b", "", "c"};
    const std::string w255(255, 'w'), w300(300, 'x'), w600(600, 'y');
    for (const Case& c : {Case{"LF", "a b\n\nc\n", abc}, Case{"CR LF", "a b\r\n\r\nc\r\n", abc},
                          Case{"CR", "a b\r\rc\r", abc}, Case{"CR, no final one", "a b\r\rc", abc},
                          Case{"mixed", "a b\r\n\rc\n", abc}, Case{"LF after a lone CR", "a b\r\n\n\rc", {"a b", "", "", "c"}},
                          Case{"empty", "", {}}, Case{"one CR", "\r", {""}},
                          // A UTF-8 byte-order mark before the first line is
                          // no part of it; one further on is the line's own.
                          Case{"a mark, LF", "\xEF\xBB\xBF" "a b\n\nc\n", abc},
                          Case{"a mark, CR", "\xEF\xBB\xBF" "a b\r\rc", abc},
                          Case{"a mark on a later line", "a b\n\xEF\xBB\xBF" "c\n", {"a b", "\xEF\xBB\xBF" "c"}},
                          // Ends at, across and beyond 256 bytes: the first CR of a CR LF
                          // the last byte of one such stretch, its LF the first of the next.
                          Case{"long lines", w255 + "\r\n" + w255 + "\r" + w300 + "\n" + w300 + "\r\n" + w600,
                               {w255, w255, w300, w300, w600}}}) {
        const auto split = [&](std::istream& in) {
            std::vector<std::string> got;
            std::size_t total = 0, bytes = 0;
            for (std::string l; LTCX_Lines::Get_Line(in, l, bytes);) got.push_back(l), total += bytes;
            EXPECT_EQ(total, c.text.size()) << c.what;
            EXPECT_TRUE(in.eof()) << c.what;
            return got;
        };
        std::istringstream s(c.text);
        EXPECT_EQ(split(s), c.lines) << c.what;
        const std::string path = LTCX_Testing::Scratch_Path("line_ends.txt").string();
        { std::ofstream(path, std::ios::binary) << c.text; }
        std::ifstream f(path, std::ios::binary);
        EXPECT_EQ(split(f), c.lines) << c.what;
        std::vector<std::string> from_text;
        std::string_view line;
        for (std::size_t at = 0; LTCX_Lines::Next_Line(c.text, at, line);) from_text.emplace_back(line);
        EXPECT_EQ(from_text, c.lines) << c.what;
    }
    // A stream that cannot seek (a pipe, the console) is read character by
    // character from the start.
    struct No_Seek : std::stringbuf {
        using std::stringbuf::stringbuf;
        pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return pos_type(-1); }
    } buf("x\ry\r\nz");
    std::istream pipe(&buf);
    std::vector<std::string> got;
    for (std::string l; LTCX_Lines::Get_Line(pipe, l);) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"x", "y", "z"}));
    // Its mark goes with the first line read; a file read again from its
    // start loses it again.
    No_Seek marked("\xEF\xBB\xBF" "x\n\xEF\xBB\xBF" "y");
    std::istream marked_pipe(&marked);
    got.clear();
    for (std::string l; LTCX_Lines::Get_Line(marked_pipe, l);) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"x", "\xEF\xBB\xBF" "y"}));
    std::istringstream again("\xEF\xBB\xBF" "x\ny\n");
    std::string first, second;
    ASSERT_TRUE(LTCX_Lines::Get_Line(again, first) && LTCX_Lines::Get_Line(again, second));
    again.clear();
    again.seekg(0);
    ASSERT_TRUE(LTCX_Lines::Get_Line(again, first));
    EXPECT_EQ(first, "x");
}

// A carriage return at every place of lines of every length up to past the
// short lines' word-at-a-time scans (a lone one inside ends the line there,
// one before the LF goes with it), read line after line by Get_Line and by
// the in-place reader of loops: each gives the lines the plain rule gives.
TEST(LineEnds, ACarriageReturnAnywhereInLinesOfEveryLength) {
    const auto plain_split = [](const std::string& t) {
        std::vector<std::string> lines;
        std::string cur;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '\n' || t[i] == '\r') {
                lines.push_back(cur), cur.clear();
                if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
            } else {
                cur.push_back(t[i]);
            }
        }
        if (!cur.empty()) lines.push_back(cur);
        return lines;
    };
    for (std::size_t n = 1; n <= 70; ++n)
        for (std::size_t at = 0; at <= n; ++at) {
            std::string text;
            for (int k = 0; k < 3; ++k) {
                std::string line(n, char('a' + k));
                if (at < n) line[at] = '\r';
                text += line + (k == 1 ? "\r\n" : "\n");
            }
            const auto expected = plain_split(text);
            std::istringstream a(text), b(text);
            std::vector<std::string> by_line, in_place;
            for (std::string l; LTCX_Lines::Get_Line(a, l);) by_line.push_back(l);
            for (std::string l; LTCX_Lines::Get_Line_Inline(b, l);) in_place.push_back(l);
            ASSERT_EQ(by_line, expected) << n << " " << at;
            ASSERT_EQ(in_place, expected) << n << " " << at;
        }
}

// The in-place reader takes a line from the stream's buffer only when the
// buffer holds all of it: lines of every length that run across the end of
// a buffer of seven bytes, as of one of the default size, and a stream tied
// to another, give the lines Get_Line gives.
TEST(LineEnds, LinesAcrossTheEndOfTheStreamBuffer) {
    std::string text = "\xEF\xBB\xBF";
    std::vector<std::string> expected;
    for (int n = 0; n <= 80; ++n) {
        std::string line;
        for (int k = 0; k < n; ++k) line.push_back(char('a' + (n + k) % 26));
        if (n % 5 == 3) line[0] = ' ';
        expected.push_back(line);
        text += line + (n % 3 == 1 ? "\r\n" : "\n");
    }
    text += "last";
    expected.push_back("last");
    const std::string path = LTCX_Testing::Scratch_Path("line_ends_buffer.txt").string();
    { std::ofstream(path, std::ios::binary) << text; }
    for (const bool small : {true, false}) {
        char room[7];
        std::ifstream f;
        if (small) f.rdbuf()->pubsetbuf(room, sizeof room);
        f.open(path, std::ios::binary);
        std::vector<std::string> got;
        for (std::string l; LTCX_Lines::Get_Line_Inline(f, l);) got.push_back(l);
        EXPECT_EQ(got, expected) << (small ? "buffer of 7" : "default buffer");
        EXPECT_TRUE(f.eof());
    }
    std::ostringstream other;
    std::istringstream tied(text);
    tied.tie(&other);
    std::vector<std::string> got;
    for (std::string l; LTCX_Lines::Get_Line_Inline(tied, l);) got.push_back(l);
    EXPECT_EQ(got, expected);
}
