#include "math/free_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/tests/real_number_files.hpp"
#include "math/ascii.hpp"

using namespace LTCX_String_Utilities;

namespace {

std::string Report_Line(int i) { return std::string(LTCX_Text::Trimmed(FindFMT_State.report[i])); }

// The compiled format the reader takes for the checked record: the one the
// line checker built, or (where it left that to the reader) its text
// compiled.
const LTCX_Format::Read_Format& Handed_Format(const LTCX_Format::Checked_Record& c) {
    thread_local LTCX_Format::Read_Format compiled;
    if (c.format_built) return c.format;
    std::string err;
    EXPECT_TRUE(compiled.Compile(c.format_text, err)) << c.format_text;
    return compiled;
}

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
                   Case{"2 1d400", "if", 2, 3}, Case{"0e4999999999", "f", 2, 1},
                   // A point alone, with or without its sign, is no number:
                   // never a silent 0.
                   Case{".", "f", 12, 2}, Case{"-.", "f", 12, 3}, Case{"1 +. 2", "fff", 12, 5}}) {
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
    // A fault beyond the part shown: the caret line ends at the cut, whatever
    // the length of the line (10 MB here), not a line of 10 million dashes.
    for (const std::size_t at : {std::size_t(131), std::size_t(132), std::size_t(10u << 20)}) {
        std::string big(at + 10, '1');
        big[at - 1] = 'x';
        EXPECT_EQ(Find(big, "i", fmt), 7) << at;
        EXPECT_EQ(Report_Line(1), " " + big.substr(0, 131)) << at;
        EXPECT_EQ(Report_Line(2), " " + std::string(std::min<std::size_t>(at - 1, 131), '-') + "^") << at;
    }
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

// Leading blanks are taken eight at a time: a line shifted left by any
// count of them (across the steps of eight), and a line of blanks alone of
// any length passed over as a blank line and counted; so too from a file
// whose buffer of seven bytes leaves most lines across its end, and with
// every other line ended by CR LF.
TEST(FindFMT, LeadingBlanksOfAnyCountAndLinesOfBlanksAlone) {
    std::string text;
    for (int n = 0; n <= 20; ++n) {
        const char* end = n % 2 == 1 ? "\r\n" : "\n";
        text += std::string(std::size_t(n), ' ') + end + std::string(std::size_t(n), ' ') + "5 6.5 " + end;
    }
    const std::string path = LTCX_Testing::Scratch_Path("free_format_blanks.txt").string();
    { std::ofstream(path, std::ios::binary) << text; }
    for (const char* source : {"text", "file, buffer of 7"}) {
        SCOPED_TRACE(source);
        std::istringstream text_in(text);
        char room[7];
        std::ifstream file_in;
        file_in.rdbuf()->pubsetbuf(room, sizeof room);
        file_in.open(path, std::ios::binary);
        std::istream& in = *source == 't' ? static_cast<std::istream&>(text_in) : file_in;
        std::string line, fmt;
        Init_FindFMT();
        for (int n = 0; n <= 20; ++n) {
            SCOPED_TRACE(n);
            ASSERT_EQ(FindFMT(&in, line, "if", fmt), 0);
            EXPECT_EQ(line, "5 6.5 ");
            EXPECT_EQ(fmt, "(i1,f4.0)");
            EXPECT_EQ(FindFMT_State.line_count, 2 * n + 2);  // the blank line before it counted
        }
        EXPECT_EQ(FindFMT(&in, line, "if", fmt), -1);
    }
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
    for (auto c : {Case{"0e2147483647", 0.0}, Case{"1e-2147483648", 0.0}, Case{".5e1", 5.0}}) {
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

namespace {

// Reads every field of `line` with `reader` as the model says (an integer
// also as a real, a real as float and double) and describes what came out,
// bit for bit.
std::string Read_All(LTCX_Format::Formatted_Reader r, std::string_view model, bool as_double) {
    std::string out;
    auto bits = [&](auto v) {
        unsigned char b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        for (unsigned char c : b) out += std::to_string(c) + ".";
        out += " ";
    };
    for (char m : model) {
        const char c = LTCX_Ascii::Upper(m);
        bool ok;
        if (c == 'I' && !as_double) {
            int v = -7;  // beyond the int range: an error naming the field
            ok = r.Read(v);
            bits(v);
        } else if (c == 'I') {
            long long v = -7;
            ok = r.Read(v);
            bits(v);
        } else if (c == 'F') {
            if (as_double) {
                double v = -7;
                ok = r.Read(v);
                bits(v);
            } else {
                float v = -7;
                ok = r.Read(v);
                bits(v);
            }
        } else {
            std::string v;
            ok = r.Read(v);
            out += "'" + v + "' ";
        }
        if (!ok) return out + "error: " + r.Error();
    }
    // One field more than the format has: the error names the last field
    // taken and its column.
    std::string extra;
    r.Read(extra);
    return out + "then: " + r.Error();
}

// The format of `line` built field by field through the public checks (the
// general way, without the shortcut FindFMT takes for common numbers).
std::string Field_By_Field(std::string line, const char* model, int& code) {
    FindFMT_State.code = 0;
    std::string fmt(FindFMT_Format_Length, ' ');
    fmt[0] = '(';
    int length = 1, p = 0, position = 0;
    const int line_length = int(LTCX_Text::Len_Trim(line)), nfields = int(std::strlen(model));
    for (int k = 1; k <= nfields; ++k) {
        int field = 0, count = 0;
        SGetFtmField(field, model, position, nfields);
        if (field < 0)
            TreatNumerField(field, line, line_length, p, count);
        else
            TreatMCharField(field, line, line_length, p, count);
        if (FindFMT_State.code == 0) BuildFmt(field, count, length, fmt);
        if ((code = FindFMT_State.code) != 0) return "error at " + std::to_string(p);
        if (p >= line_length) {
            for (int j = k + 1; j <= nfields; ++j) {
                SGetFtmField(field, model, position, nfields);
                BuildFmt(field, 1, length, fmt);
            }
            break;
        }
    }
    fmt[std::size_t(length - 1)] = ')';
    return fmt.substr(0, std::size_t(length));
}

}  // namespace

TEST(FindFMT, WhatItHandsTheReaderIsWhatTheFormatText) {
    // The compiled format and the number places FindFMT keeps for the
    // reader must give what the format text, compiled and read field by
    // field, gives: the same items and columns, the same bits, the same
    // errors. Random lines of numbers, near the limits of the shortcuts
    // (mantissas beyond 2^24 and 2^53, more than 10 and 22 decimals).
    std::mt19937 rng(19);
    const std::string pieces[] = {"0",  "7",   "-",   "+",  ".",   "e",     "E-",  " ", "  ", "\t", "x", "12345678",
                                  "16777217", "9007199254740993", "0000000000000000000001", "-0", ".00000000001",
                                  "123456789012345678901234", "3.14159", "-0.5", "1.", "99", "d+3"};
    const char* models[] = {"iff", "fff", "iiii", "6afff", "ffiif", "f", "3if", "2fi"};
    int accepted = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        std::string line;
        const int n = 1 + int(rng() % 12);
        for (int k = 0; k < n; ++k) line += pieces[rng() % std::size(pieces)];
        const char* model = models[rng() % std::size(models)];
        std::string fmt;
        int general_code = 0;
        const std::string general_format = Field_By_Field(line, model, general_code);
        Init_FindFMT();
        const int code = FindFMT(nullptr, line, model, fmt);
        ASSERT_EQ(code, general_code) << "'" << line << "' " << model;
        if (code != 0) continue;
        ASSERT_EQ(fmt, general_format) << "'" << line << "' " << model;
        ++accepted;
        const auto& c = LTCX_Format::Last_Checked_Record();
        ASSERT_TRUE(c.valid) << line;
        LTCX_Format::Read_Format compiled;
        std::string err;
        ASSERT_TRUE(compiled.Compile(fmt, err)) << fmt;
        const LTCX_Format::Read_Format& handed = Handed_Format(c);
        ASSERT_EQ(handed.items.size(), compiled.items.size()) << fmt;
        for (std::size_t k = 0; k < compiled.items.size(); ++k) {
            const auto &a = handed.items[k], &b = compiled.items[k];
            EXPECT_TRUE(a.code == b.code && a.width == b.width && a.decimals == b.decimals && a.repeat == b.repeat &&
                        a.link == b.link)
                << fmt << " item " << k;
        }
        ASSERT_TRUE(compiled.flat) << fmt;
        ASSERT_EQ(handed.steps.size(), compiled.steps.size()) << fmt;
        for (std::size_t k = 0; k < compiled.steps.size(); ++k)
            EXPECT_TRUE(handed.steps[k].item == compiled.steps[k].item &&
                        handed.steps[k].column == compiled.steps[k].column)
                << fmt << " step " << k;
        for (bool as_double : {false, true}) {
            const std::string general = Read_All(LTCX_Format::Formatted_Reader(line, compiled), model, as_double);
            EXPECT_EQ(Read_All(LTCX_Format::Formatted_Reader(line, handed, c.fields.data()), model, as_double),
                      general)
                << "'" << line << "' " << fmt;
        }
    }
    EXPECT_GT(accepted, 1000);
}

TEST(FindFMT, ReadFormattedOnTheCheckedLineReadsAsTheGeneralReader) {
    // Read_Formatted takes the fields of the line FindFMT just accepted as
    // they stand up to the first one that is not plain (an exponent, a
    // mantissa beyond what the type holds exactly, a blank field) and reads
    // on from there the general way. The same text with
    // a blank before it is not the checked one: read by the general reader
    // alone, it must give the same values, bit for bit, and the same error.
    // Each line is checked twice, the second time as one like the last.
    std::mt19937 rng(29);
    const std::string words[] = {"O1", "Fe2+", "Cu", "abcdefghijkl", "x"};
    const std::string numbers[] = {"0",     "7",       "-3",      "+2",          "1.5",        "-0.25", "1e3",
                                   "2.d-1", "16777217", "3000000000", "9007199254740993", "0.1234567890123", "5.",
                                   "-0",    "123456789012345678901", "999999999", "-999999999", "2147483647",
                                   "-2147483648", "2147483648", "-12"};
    struct Values {
        std::string a = "?", b = "??";
        int i = -7;
        float f = -7;
        double d = -7;
        long long l = -7;
        float g = -7;
        int extra = -7;
        std::string error;
        bool ok = false;
        bool operator==(const Values& o) const {
            return a == o.a && b == o.b && i == o.i && std::memcmp(&f, &o.f, sizeof f) == 0 &&
                   std::memcmp(&d, &o.d, sizeof d) == 0 && l == o.l && std::memcmp(&g, &o.g, sizeof g) == 0 &&
                   extra == o.extra && error == o.error && ok == o.ok;
        }
    };
    // All the fields, or one more than the format has.
    auto read = [](const std::string& line, const std::string& format, bool one_more) {
        Values v;
        v.ok = one_more ? LTCX_Format::Read_Formatted(line, format, v.error, v.a, v.b, v.i, v.f, v.d, v.l, v.g, v.extra)
                        : LTCX_Format::Read_Formatted(line, format, v.error, v.a, v.b, v.i, v.f, v.d, v.l, v.g);
        return v;
    };
    int fast = 0, resumed = 0;
    for (int trial = 0; trial < 6000; ++trial) {
        std::string line = words[rng() % std::size(words)] + std::string(1 + rng() % 3, ' ') +
                           words[rng() % std::size(words)];
        for (int k = int(rng() % 7); k > 0; --k) line += std::string(1 + rng() % 3, ' ') + numbers[rng() % std::size(numbers)];
        std::string fmt;
        if (Find(line, "6aiffif", fmt) != 0) continue;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                ASSERT_EQ(Find(line, "6aiffif", fmt), 0);
            }
            for (bool one_more : {false, true}) {
                const Values checked = read(line, fmt, one_more), general = read(line, " " + fmt, one_more);
                ASSERT_TRUE(checked == general)
                    << "'" << line << "' " << fmt << ": " << checked.error << " / " << general.error;
                EXPECT_EQ(checked.ok, !one_more && general.error.empty());
                (checked.ok ? fast : resumed) += 1;
            }
        }
    }
    EXPECT_GT(fast, 500);
    EXPECT_GT(resumed, 500);
}

TEST(FindFMT, IntegersAtTheEdgesOfTheirTypesReadAsFromChars) {
    // An integer the checked line holds is taken from its digits: into int
    // and long long it must read as std::from_chars reads it, and one
    // beyond the type must be refused, by itself and after other fields.
    const char* texts[] = {"7",          "-7",          "42",          "-42",         "999999999",
                           "-999999999", "1000000000",  "-1000000000", "2147483647",  "-2147483648",
                           "2147483648", "-2147483649", "9999999999",  "9223372036854775807",
                           "-9223372036854775808",      "9223372036854775808",        "-9223372036854775809"};
    // The text read into v (alone, or after a real) as from_chars reads it.
    const auto check = [](const char* t, const std::string& before, auto v) {
        decltype(v) expect = 0;
        const std::string_view s(t);
        const bool ok = std::from_chars(s.data(), s.data() + s.size(), expect).ec == std::errc();
        std::string line = before + t, fmt, err;
        float x = 0;
        ASSERT_EQ(Find(line, before.empty() ? "i" : "fi", fmt), 0) << line;
        EXPECT_EQ(before.empty() ? LTCX_Format::Read_Formatted(line, fmt, err, v)
                                 : LTCX_Format::Read_Formatted(line, fmt, err, x, v),
                  ok)
            << line;
        if (ok) {
            EXPECT_EQ(v, expect) << line;
        }
    };
    for (const char* t : texts)
        for (const std::string& before : {std::string(), std::string("1.5 ")}) {
            check(t, before, int(-7));
            check(t, before, -7LL);
        }
}

TEST(FindFMT, NumberLinesReadAsByTheGeneralReader) {
    // Lines of numbers alone, as data files hold them, read one after the
    // other: FindFMT's code and format text must be the field by field
    // check's, and Read_Formatted on the checked line (which takes its
    // numbers from the record, and may compile the format only for a field
    // it cannot take) must give what the general reader gives for the same
    // text, bit for bit, with the same error. Numbers of every form the
    // checks take or leave: exponents of E, e, D and d with one to five
    // digits, signs, points first and last, digits beyond a float's and a
    // double's exact ones; blanks and tabs between them, lines past 64
    // columns, fewer numbers than the model has.
    std::mt19937 rng(31);
    const std::string numbers[] = {"0",       "7",         "-3",        "+2",          "1.5",       "-0.25",
                                   "1e3",     "2.d-1",     "1.5E+03",   "-2.5e-4",     "3.E5",      "16777217",
                                   "3000000000", "9007199254740993", "0.1234567890123", "5.", "-0", ".5", "-.5",
                                   "123456789012345678901", "1.2345E+400", "1.0E00001", "12.5D3", "7-3", "1.5x",
                                   "4.50-0.10", "-", ".", "+16777217", "+9007199254740993", "+.5", "+1.5E+03",
                                   "+0.1234567890123", "+-3", "+", "+e3"};
    const std::string gaps[] = {" ", "  ", "\t", " \t", "\t ", "      "};
    struct Values {
        int i = -7, j = -7;
        float f = -7, g = -7;
        double d = -7, e = -7;
        std::string error;
        bool ok = false;
        bool operator==(const Values& o) const {
            return i == o.i && j == o.j && std::memcmp(&f, &o.f, sizeof f) == 0 &&
                   std::memcmp(&g, &o.g, sizeof g) == 0 && std::memcmp(&d, &o.d, sizeof d) == 0 &&
                   std::memcmp(&e, &o.e, sizeof e) == 0 && error == o.error && ok == o.ok;
        }
    };
    const auto read = [](const std::string& model, const std::string& line, const std::string& format, bool more) {
        Values v;
        if (model == "iifdf")
            v.ok = more ? LTCX_Format::Read_Formatted(line, format, v.error, v.i, v.j, v.f, v.d, v.g, v.e)
                        : LTCX_Format::Read_Formatted(line, format, v.error, v.i, v.j, v.f, v.d, v.g);
        else
            v.ok = more ? LTCX_Format::Read_Formatted(line, format, v.error, v.d, v.f, v.e, v.g, v.i)
                        : LTCX_Format::Read_Formatted(line, format, v.error, v.d, v.f, v.e, v.g);
        return v;
    };
    int accepted = 0, taken = 0;
    for (int trial = 0; trial < 8000; ++trial) {
        const std::string model = trial % 2 ? "iifdf" : "fffff";
        const std::string model_code = trial % 2 ? "iifff" : "ffff";
        std::string line(rng() % 3, ' ');
        const int n = 1 + int(rng() % 7);
        for (int k = 0; k < n; ++k) {
            if (k > 0) line += gaps[rng() % std::size(gaps)];
            line += numbers[rng() % 12 == 0 ? rng() % std::size(numbers) : rng() % 20];
        }
        if (rng() % 5 == 0) line += std::string(40, ' ') + "1";  // past 64 columns
        std::string fmt, kept = line;
        const int code = FindFMT(nullptr, line, model_code, fmt);
        int general_code = 0;
        const std::string general_format = Field_By_Field(kept, model_code.c_str(), general_code);
        ASSERT_EQ(code, general_code) << "'" << kept << "' " << model_code;
        if (code != 0) continue;
        ASSERT_EQ(fmt, general_format) << "'" << kept << "'";
        ++accepted;
        for (bool more : {false, true}) {
            const Values checked = read(model, line, fmt, more), general = read(model, line, " " + fmt, more);
            ASSERT_TRUE(checked == general) << "'" << line << "' " << fmt << ": " << checked.error << " / "
                                            << general.error;
            taken += checked.ok;
        }
    }
    EXPECT_GT(accepted, 3000);
    EXPECT_GT(taken, 2000);
}

TEST(FindFMT, ALineAfterOthersGivesWhatItGivesAlone) {
    // Each line checked right after the ones before it must give the code,
    // format text, report and checked fields it gives on a thread that has
    // seen no line yet: layouts that repeat, grow, shrink, change in the
    // middle, fail half way, and overflow the format text; runs of blanks
    // and of digits longer than eight, numbers of more digits than a
    // checked number keeps.
    std::mt19937 rng(23);
    const std::string pieces[] = {"0",   "7",  "-1.5", " ",  "  ",           "\t",         "x",
                                  "12345", "Fe1", "1.e",  "+2", "99",           "          ", "-123456789012",
                                  "0.00001234567890", "12345678.9", "123456789012345678901"};
    const char* models[] = {"iff", "6afff", "ffiif", "3if", "fffff", "5ii"};
    const std::string many(120, 'f');
    std::vector<std::pair<std::string, std::string>> lines;  // line, model
    std::string last = "1 2";
    for (int trial = 0; trial < 3000; ++trial) {
        std::string line;
        switch (rng() % 5) {
            case 0: line = last; break;  // the same line again
            case 1: line = last.substr(0, rng() % (last.size() + 1)); break;  // shorter
            case 2: line = last + pieces[rng() % std::size(pieces)]; break;  // longer
            default:
                for (int k = 1 + int(rng() % 8); k > 0; --k) line += pieces[rng() % std::size(pieces)];
        }
        last = line;
        lines.push_back({line, models[rng() % std::size(models)]});
        if (trial % 300 == 0) {
            // Past the room of the format text, and just within it.
            std::string wide;
            for (int k = 0; k < 120; ++k) wide += "1.5 ";
            lines.push_back({wide, many});
            lines.push_back({wide.substr(0, 160), many});
            lines.push_back({wide, many});
        }
    }
    struct Outcome {
        int code;
        std::string format, line;
        std::vector<std::string> report;
        std::string read;
        bool operator==(const Outcome&) const = default;
    };
    auto check = [](std::string line, const std::string& model) {
        Init_FindFMT();
        Outcome o;
        o.code = FindFMT(nullptr, line, model, o.format);
        o.line = line;
        for (int i = 0; i < FindFMT_State.report_count; ++i) o.report.push_back(Report_Line(i));
        const auto& c = LTCX_Format::Last_Checked_Record();
        if (o.code == 0) {
            EXPECT_TRUE(c.valid && c.format_text == o.format && c.record == line);
            o.read = Read_All(LTCX_Format::Formatted_Reader(line, Handed_Format(c), c.fields.data()), model, true);
        }
        return o;
    };
    int accepted = 0, refused = 0;
    for (const auto& entry : lines) {
        // Names, not a structured binding: the lambda below captures them.
        const std::string& line = entry.first;
        const std::string& model = entry.second;
        const Outcome warm = check(line, model);
        Outcome cold;
        std::thread([&, &line = line, &model = model] { cold = check(line, model); }).join();
        ASSERT_TRUE(warm == cold) << "'" << line << "' " << model << ": " << warm.format << " / " << cold.format;
        (warm.code == 0 ? accepted : refused) += 1;
    }
    EXPECT_GT(accepted, 500);
    EXPECT_GT(refused, 500);
}

TEST(FindFMT, LinesReadOnEightThreadsAtOnceReadAsOnOne) {
    // The compiled formats (more of them than the cache holds) and the
    // checked line are kept per thread: eight threads reading at once read
    // what one thread reads.
    struct Job { std::string line, format; };
    std::vector<Job> jobs;
    Init_FindFMT();
    for (int i = 0; i < 300; ++i) {
        std::string line = "A" + std::to_string(i % 1000) + std::string(std::size_t(1 + i % 11), ' ') +
                           std::to_string(-0.5 * i) + " " + std::to_string(i * 7) + " " + std::to_string(1.0 / (i + 3));
        std::string fmt;
        ASSERT_EQ(FindFMT(nullptr, line, "5fif", fmt), 0) << line;
        jobs.push_back({line, fmt});
    }
    auto read = [](const Job& j) {
        std::string err, label;
        float x, z;
        int k;
        if (!LTCX_Format::Read_Formatted(j.line, j.format, err, label, x, k, z)) return err;
        return label + " " + std::to_string(x) + " " + std::to_string(k) + " " + std::to_string(z);
    };
    std::vector<std::string> serial;
    for (const Job& j : jobs) serial.push_back(read(j));
    std::vector<std::vector<std::string>> got(8, std::vector<std::string>(jobs.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int pass = 0; pass < 20; ++pass)
                for (std::size_t k = 0; k < jobs.size(); ++k) {
                    const std::size_t i = (k * 7 + std::size_t(t) * 37) % jobs.size();
                    got[std::size_t(t)][i] = read(jobs[i]);
                }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(got[std::size_t(t)], serial) << "thread " << t;
}

TEST(FindFMT, LinesOfPlainFieldsOfVaryingWidths) {
    // Lines of plain numbers and words whose widths change from line to
    // line, read one after the other on one thread: each must give the
    // code and format text of the field by field check, the values of the
    // general reader (bit for bit) and what a thread that has seen no line
    // yet gives. Numbers of 1 to 20 digits (groups of 8 and 16 read at
    // once), points first and last, runs of blanks across blocks of 64
    // columns and past the TR of a hundred, words longer than their field,
    // lines ending on a block's last column, fewer fields than the model.
    std::mt19937 rng(195);
    const char* models[] = {"iff", "ifffff", "5iff", "fff3", "iiii", "2ffi", "ffffffffffff"};
    auto digits = [&](int n) {
        std::string d;
        for (int k = 0; k < n; ++k) d += char('0' + rng() % 10);
        return d;
    };
    auto number = [&] {
        std::string t = rng() % 2 ? "-" : "";
        const int n = 1 + int(rng() % (rng() % 4 == 0 ? 20 : 9));
        switch (rng() % 5) {
            case 0: return t + digits(n);
            case 1: return t + "." + digits(n);
            case 2: return t + digits(n) + ".";
            default: {
                const int whole = int(rng() % std::uint32_t(n + 1));
                return t + digits(whole) + "." + digits(n - whole);
            }
        }
    };
    auto gap = [&] {
        constexpr std::size_t wide[] = {63, 64, 65, 99, 100, 101};
        return std::string(rng() % 20 == 0 ? wide[rng() % std::size(wide)] : 1 + rng() % 3, ' ');
    };
    struct Outcome {
        int code;
        std::string format, read;
        bool operator==(const Outcome&) const = default;
    };
    auto check = [](std::string line, const char* model) {
        Init_FindFMT();
        Outcome o;
        o.code = FindFMT(nullptr, line, model, o.format);
        const auto& c = LTCX_Format::Last_Checked_Record();
        if (o.code == 0) o.read = Read_All(LTCX_Format::Formatted_Reader(line, Handed_Format(c), c.fields.data()), model, true);
        return o;
    };
    int accepted = 0, refused = 0;
    std::string line;
    const char* model = models[0];
    for (int trial = 0; trial < 4000; ++trial) {
        // Mostly a new line, sometimes the last one again or with one
        // field's width changed, sometimes another model.
        if (trial % 50 == 0) model = models[rng() % std::size(models)];
        const unsigned kind = rng() % 10;
        if (kind == 0 && !line.empty()) {
            // The same line again.
        } else if (kind == 1 && !line.empty()) {
            line.insert(rng() % line.size(), " ");
        } else if (kind == 2 && trial % 5 == 0) {
            line = rng() % 2 ? "" : gap();  // no field at all
        } else {
            line = rng() % 4 == 0 ? gap() : "";
            const int n = int(std::strlen(model)) - int(rng() % 3 == 0 ? rng() % 3 : 0);
            for (int k = 0; k < n; ++k) {
                if (k > 0) line += gap();
                const char m = model[k];
                line += m == 'i' ? (rng() % 2 ? "-" : "") + digits(1 + int(rng() % 12))
                        : m == 'f' ? number()
                                   : std::string("abcdefghij").substr(0, 1 + rng() % 7);
            }
            if (rng() % 8 == 0 && line.size() < 128) line.resize(line.size() < 64 ? 64 : 128, 'x');
        }
        int general_code = 0;
        const std::string general = Field_By_Field(line, model, general_code);
        const Outcome warm = check(line, model);
        ASSERT_EQ(warm.code, general_code) << "'" << line << "' " << model;
        if (warm.code == 0) {
            ASSERT_EQ(warm.format, general) << "'" << line << "' " << model;
            LTCX_Format::Read_Format compiled;
            std::string err;
            ASSERT_TRUE(compiled.Compile(warm.format, err)) << warm.format;
            ASSERT_EQ(warm.read, Read_All(LTCX_Format::Formatted_Reader(line, compiled), model, true))
                << "'" << line << "' " << warm.format;
        }
        Outcome cold;
        std::thread([&] { cold = check(line, model); }).join();
        ASSERT_TRUE(warm == cold) << "'" << line << "' " << model << ": " << warm.format << " / " << cold.format;
        (warm.code == 0 ? accepted : refused) += 1;
    }
    EXPECT_GT(accepted, 2000);
    EXPECT_GT(refused, 200);
}

// Reals written with an exponent (E or D, either case, signed or not) read
// through the format FindFMT builds as std::from_chars reads the same text
// with an E, bit for bit, in float and in double: from mantissas and powers
// that one exact division or multiplication takes, and from those beyond.
TEST(FindFMT, RealsWithAnExponentReadAsFromChars) {
    std::mt19937 rng(211);
    const char* const letters[] = {"E", "e", "D", "d"};
    int compared = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const int digits = 1 + int(rng() % 12), decimals = int(rng() % unsigned(digits + 1));
        std::string mantissa;
        for (int k = 0; k < digits; ++k) mantissa += char('0' + rng() % 10);
        mantissa.insert(std::size_t(digits - decimals), ".");
        const int power = int(rng() % 41) - 20;  // within the range of float
        const std::string sign = rng() % 3 == 0 ? "-" : "";
        const std::string power_text = (power < 0 ? "-" : rng() % 2 ? "+" : "") + std::to_string(std::abs(power));
        const std::string e_text = sign + mantissa + "E" + power_text;
        const std::string text = sign + mantissa + letters[rng() % 4] + power_text;
        // A line of three fields: the number between two others.
        const std::string line = "  12.5  " + text + "  -3.25";
        std::string fmt, err;
        ASSERT_EQ(Find(line, "fff", fmt), 0) << line;
        float f[3] = {};
        double d[3] = {};
        ASSERT_TRUE(LTCX_Format::Read_Formatted(line, fmt, err, f[0], f[1], f[2])) << line << " " << err;
        ASSERT_EQ(Find(line, "fff", fmt), 0) << line;
        ASSERT_TRUE(LTCX_Format::Read_Formatted(line, fmt, err, d[0], d[1], d[2])) << line << " " << err;
        float fe = 0;
        double de = 0;
        std::from_chars(e_text.data(), e_text.data() + e_text.size(), fe);
        std::from_chars(e_text.data(), e_text.data() + e_text.size(), de);
        EXPECT_EQ(std::memcmp(&f[1], &fe, sizeof fe), 0) << line << ": " << f[1] << " " << fe;
        EXPECT_EQ(std::memcmp(&d[1], &de, sizeof de), 0) << line << ": " << d[1] << " " << de;
        EXPECT_EQ(f[2], -3.25f);
        ++compared;
    }
    EXPECT_EQ(compared, 4000);
    // Beyond the range of float: refused by the reader, read in double.
    std::string fmt, err;
    ASSERT_EQ(Find("1.5E+300", "f", fmt), 0);
    float f = 0;
    EXPECT_FALSE(LTCX_Format::Read_Formatted("1.5E+300", fmt, err, f));
    double d = 0;
    EXPECT_TRUE(LTCX_Format::Read_Formatted("1.5E+300", fmt, err, d));
    EXPECT_EQ(d, 1.5e300);
}

TEST(FindFMT, AFirstNumberAfterWiderOnesKeepsItsOwnWidth) {
    // The first number's width is changed in place in the format text when
    // it has as many digits there: after lines whose first number takes a
    // hundred columns or more (three digits), a narrower one must not keep
    // the third digit ("(f155.0)" for a number of 15 read a number of 155
    // columns, the blank and the next field with it).
    // Lines past 64 columns, as the check of a line like the last takes
    // them.
    const std::string wide = std::string(124, '0') + "7", tail = " " + std::string(70, '0') + "1";
    const std::vector<std::vector<std::string>> files = {
        {wide, wide, std::string(15, '0') + tail},
        {wide + tail, wide + tail, "12" + tail, "5" + tail},
        {std::string(99, '0') + "8" + tail, std::string(99, '0') + "8" + tail, "10" + tail,
         std::string(99, '0') + "8" + tail},
    };
    for (const auto& lines : files) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        for (const char* model : {"F", "FF"}) {
            std::istringstream in(text);
            Init_FindFMT();
            for (const auto& l : lines) {
                std::string line, fmt;
                ASSERT_EQ(FindFMT(&in, line, model, fmt), 0) << l;
                int code = 0;
                EXPECT_EQ(fmt, Field_By_Field(l, model, code)) << l << " " << model;
                double x = -1, y = -1;
                std::string err;
                ASSERT_TRUE(std::string(model) == "F" ? LTCX_Format::Read_Formatted(line, fmt, err, x)
                                                      : LTCX_Format::Read_Formatted(line, fmt, err, x, y))
                    << err;
                double want = 0;
                const std::size_t blank = l.find(' ');
                std::from_chars(l.data(), l.data() + (blank == std::string::npos ? l.size() : blank), want);
                EXPECT_EQ(x, want) << l << " " << fmt;
            }
        }
    }
}

TEST(FindFMT, FirstNumbersOfOtherWidthsAndTabsInAFileReadAsEachAlone) {
    // A file read line after line, as the readers read it: the leading
    // blanks are not the line's, so the first number's width changes with
    // its digits while the rest repeats (a random order of h k l); tabs
    // between the fields; reals with exponents, CR LF line ends. Each line
    // must give the code, line, format text and values (Read_Formatted,
    // bit for bit) that the same line gives read alone on a thread that has
    // seen no line yet.
    const std::vector<std::string> lines = {
        "   5  12   0    4.51    0.42   2", "  -5  12   0    4.51    0.42   2", "  15  12   0    4.51    0.42   2",
        " -15  12   0    4.51    0.42   2", "   9  -3   4   12.00    1.10   1", "  10  -3   4   12.00    1.10   1",
        " 123  -3   4   12.00    1.10   1", "   7  -3   4   12.00    1.10   1", "   7  -3   4  123.00    1.10   1",
        "5\t12\t0\t4.51\t0.42\t2",          "-15\t12\t0\t4.51\t0.42\t2",        "5 \t12 0 4.51 0.42 2",
        "5\t 12 0 4.51 0.42 2",             "   1   2   3  1.2345E+03  2.5000E-01   1",
        "  -1   2   3  1.2345E+03  2.5000E-01   1", "  11   2   3 -1.2345e+03  2.5000d-01   1",
        "   1   2   3  1.2345E+400  2.5E-01   1", "   1   2   3  1.2345E  2.5E-01   1", "   8   2   3    4.50    0.10   1\r",
        "  88   2   3    4.50    0.10   1\r", "1.5 2 3 4.5 0.1 1", "  -8   2   3   4.50-0.10   1",
        "   8   2   3    4.50    0.10",
        // Single blanks and tabs, one later field wider or narrower than
        // the last line's: the fields before it keep their part of its
        // format.
        "5 12 0 4.51 0.42 2", "5 12 0 14.51 0.42 2", "5 12 0 4.51 10.42 2", "5 12 10 4.51 0.42 2",
        "5 12 0 4.51 0.42 12", "5\t12\t0\t14.51\t0.42\t2", "5\t12\t0\t4.51\t0.42\t12", "5 12 0 1.5E+01 0.42 2",
        // Tabs after lines of tabs: refused at a later field (the tabs past
        // it stay tabs in the line reported), more words than fields (the
        // tabs from the last field on stay), fewer (the rest read as zero),
        // signs that move every later field.
        "5\t12\t0\t4.5.1\t0.42\t2", "5\t12\t0.5\t4.51\t0.42\t2", "5\t12\t-\t4.51\t0.42\t2",
        "5\t12\t0\t4.51\t0.42\t2\t7\t8", "5\t12\t0\t4.51", "-5\t-12\t0\t-4.51\t0.42\t2",
        "-5 -12 0 -4.51 0.42 2", "5 12 0 4.51 0.42 2   ",
        // Lines of tabs of 9 to 33 characters, shorter and longer than the
        // reader's moves of 16: with a tab after the last word (left a
        // tab), refused after the tabs were made blanks, of exactly 16, 32
        // and 33 characters.
        "5\t1\t0\t4.5\t0.4\t2", "5\t1\t0\t4.5", "5\t1\t0\t4.5\t", "5\t12\t0\t4.51\t0.42\t2\t", "5\t1\t0.5\t4.5",
        "15\t1\t0\t4.5\t0.4\t2", "15\t12\t10\t1234567.51\t1234560.42\t2", "15\t12\t10\t1234567.51\t1234560.42\t12",
        // Signs come and gone in the same columns: a blank or a digit made
        // a minus and back, before and after a point; a sign alone or with
        // a point alone (refused); a word of sixteen characters made
        // seventeen by its sign.
        "   5  12   0   -4.51    0.42   2", "   5  12   0    -.51    0.42   2", "   5  12   0    4.51    -.42   2",
        "   5  12   -    4.51    0.42   2", "   5  12   0      4.    0.42   2", "   5  12   0      -.    0.42   2",
        "   5  12   0     -4.   -0.42   2", "   5  12   0  1234567890.12345    0.42   2",
        "   5  12   0 -1234567890.12345    0.42   2", "   5  12   0  -234567890.12345    0.42   2",
        // Mantissas beyond a float's exact ones: read the general way, at
        // the columns of the format's steps.
        "   5  12   0 16777217.5 0.42   2", "  15  12   0 16777217.5 0.42   2", " -15  12   0 16777217.5 0.42   2",
        // First numbers of a hundred characters and more, whose widths have
        // three digits in the format: a line after them whose first number
        // is narrower keeps no digit of theirs.
        std::string(100, '0') + "7   2   3    4.50    0.10   1", std::string(98, '0') + "15   2   3    4.50    0.10   1",
        std::string(120, '0') + "7 12 0 4.51 0.42 2"};
    struct Outcome {
        int code;
        std::string line, format, values;
        bool operator==(const Outcome&) const = default;
    };
    const auto values = [](const std::string& line, const std::string& format) {
        int h = 0, k = 0, l = 0, c = 0;
        float f = 0.0f, s = 0.0f;
        std::string err;
        if (!LTCX_Format::Read_Formatted(line, format, err, h, k, l, f, s, c)) return "error: " + err;
        char b[160];
        std::snprintf(b, sizeof b, "%d %d %d %a %a %d", h, k, l, double(f), double(s), c);
        return std::string(b);
    };
    const auto read_alone = [&](const std::string& text) {
        Outcome o;
        std::thread([&] {
            std::istringstream in(text + "\n");
            Init_FindFMT();
            o.code = FindFMT(&in, o.line, "IIIFFI", o.format);
            if (o.code == 0) o.values = values(o.line, o.format);
        }).join();
        return o;
    };
    std::mt19937 rng(243);
    std::string file;
    std::vector<std::string> order;
    for (int k = 0; k < 600; ++k) order.push_back(lines[rng() % lines.size()]);
    for (const auto& l : order) file += l + "\n";
    std::istringstream in(file);
    Init_FindFMT();
    int accepted = 0;
    for (const auto& l : order) {
        Outcome o;
        o.code = FindFMT(&in, o.line, "IIIFFI", o.format);
        if (o.code == 0) o.values = values(o.line, o.format);
        const Outcome alone = read_alone(l);
        ASSERT_TRUE(o == alone) << "'" << l << "': " << o.format << " " << o.values << " / " << alone.format << " "
                                << alone.values;
        // The compiled format handed to the reader is the format text's.
        if (o.code == 0) {
            const auto& c = LTCX_Format::Last_Checked_Record();
            LTCX_Format::Read_Format compiled;
            std::string err;
            ASSERT_TRUE(compiled.Compile(o.format, err)) << o.format;
            const LTCX_Format::Read_Format& handed = Handed_Format(c);
            ASSERT_EQ(handed.items.size(), compiled.items.size()) << o.format;
            for (std::size_t k = 0; k < compiled.items.size(); ++k)
                EXPECT_TRUE(handed.items[k].code == compiled.items[k].code &&
                            handed.items[k].width == compiled.items[k].width)
                    << o.format << " item " << k;
            ASSERT_EQ(handed.steps.size(), compiled.steps.size()) << o.format;
            for (std::size_t k = 0; k < compiled.steps.size(); ++k)
                EXPECT_TRUE(handed.steps[k].item == compiled.steps[k].item &&
                            handed.steps[k].column == compiled.steps[k].column)
                    << o.format << " step " << k;
        }
        accepted += o.code == 0;
        // A refused line leaves the reader's line count on it; the file goes on.
    }
    EXPECT_GT(accepted, 400);
}

// Real files of numbers (cctbx's thpp.hkl, fityk's samples) in the layouts
// users bring them: every value read by FindFMT and Read_Formatted is the
// one from_chars gives for its word, to the last bit, and every line reads.
TEST(FindFMT, RealFilesReadAsFromCharsInEveryLayout) {
    const bool in_ci = std::getenv("CI") != nullptr;
    for (const auto& f : LTCX_Testing::Real_Number_Files) {
        const auto lines = LTCX_Testing::Real_File_Lines(f.path);
        if (lines.empty()) {
            // In CI the packages are installed: their absence is a failure there.
            EXPECT_FALSE(in_ci) << f.path << " (Debian package " << f.package << ")";
            continue;
        }
        for (int layout = 0; layout < (f.pattern ? 5 : 4); ++layout) {
            SCOPED_TRACE(std::string(f.name) + ", " + LTCX_Testing::Real_Layouts[layout]);
            const std::string model = std::string(f.model) + (layout == 4 ? "F" : "");
            const std::string text = LTCX_Testing::Real_Layout_Text(lines, layout, lines.size());
            std::istringstream in(text);
            std::string line, fmt, err;
            std::size_t n = 0, differ = 0, at = 0, other_formats = 0;
            Init_FindFMT();
            int code;
            while ((code = FindFMT(&in, line, model, fmt)) == 0) {
                // The format handed back (one string over the whole file,
                // as readers keep it) is the line's, built field by field.
                int general_code = 0;
                other_formats += fmt != Field_By_Field(line, model.c_str(), general_code);
                int h[3] = {};
                float x[3] = {};
                bool read;
                if (model[0] == 'I')
                    read = LTCX_Format::Read_Formatted(line, fmt, err, h[0], h[1], h[2], x[0], x[1]);
                else if (model.size() == 3)
                    read = LTCX_Format::Read_Formatted(line, fmt, err, x[0], x[1], x[2]);
                else
                    read = LTCX_Format::Read_Formatted(line, fmt, err, x[0], x[1]);
                ASSERT_TRUE(read) << line << " " << fmt << " " << err;
                ASSERT_LT(n, lines.size());
                // The same line's words, by from_chars.
                std::string_view expected_line;
                ASSERT_TRUE(LTCX_Lines::Next_Line(text, at, expected_line));
                const auto words = LTCX_Testing::Line_Words(expected_line);
                const std::size_t ints = model[0] == 'I' ? 3 : 0;
                ASSERT_GE(words.size(), model.size()) << expected_line;
                for (std::size_t k = 0; k < ints; ++k) {
                    int v = 0;
                    std::from_chars(words[k].data(), words[k].data() + words[k].size(), v);
                    differ += v != h[k];
                }
                for (std::size_t k = ints; k < model.size(); ++k) {
                    float v = 0;
                    std::from_chars(words[k].data(), words[k].data() + words[k].size(), v);
                    differ += std::memcmp(&v, &x[k - ints], sizeof v) != 0;
                }
                ++n;
            }
            EXPECT_EQ(code, -1);
            EXPECT_EQ(n, lines.size());
            EXPECT_EQ(differ, 0u);
            EXPECT_EQ(other_formats, 0u);
        }
    }
}

