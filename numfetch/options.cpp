// The dash options of one run and the help text.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "math/data_lines.hpp"
#include "math/directory_time.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/math_3d.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"
#include "numfetch/numfetch.hpp"

namespace Numfetch {

using LTCX_Messages_Console::Print_Error;
namespace fs = std::filesystem;

namespace {

// Works on a copy because Adjust_Left changes its string in place, and returns a new string, so
// the result refers neither to the local nor to the caller's text.
std::string Left(std::string_view s) {
    std::string t(s);
    LTCX_Text::Adjust_Left(t);
    return std::string(LTCX_Text::Trimmed(t));
}

// A file name as written, without a double quote at its start and one at its
// end: quoted, it may hold dashes, which otherwise start options.
std::string Unquoted(std::string_view text) {
    // The opening quote is looked for at position 0 only, so the text must come without leading
    // blanks, as Parse_Numfetch_Options passes it. Trailing blanks are cut before the test for the
    // closing quote, which they would otherwise hide. A text of one lone quote becomes empty at
    // the first step, hence the second empty test before back().
    std::string f(text);
    if (!f.empty() && f.front() == '"') f.erase(0, 1);
    f = std::string(LTCX_Text::Trimmed(f));
    if (!f.empty() && f.back() == '"') f.pop_back();
    return Left(f);
}

// The numbers at the start of a text (GetNum stops at the first word that
// is not one); at most 100.
struct Numbers {
    // The same words in two forms: v as single precision, i as int. Callers compare v with
    // float(i) to refuse a fraction such as 2.5, which no int equals.
    std::array<float, 100> v{};
    std::array<int, 100> i{};
    int n = 0;
    bool bad = false;  // a word that is no number (or beyond single precision) stopped the reading
    explicit Numbers(std::string_view text) {
        LTCX_String_Utilities::GetNum(text, v, i, n);
        // ERR_String belongs to the library, not to this object, so it is copied straight after
        // the call, before another GetNum can change it.
        bad = LTCX_String_Utilities::ERR_String;
    }
};

// Options whose text is numbers only: a word among them that does not read
// would be dropped with the numbers after it.
bool Numeric_Option(const std::string& key) {
    // Option refuses these keys as soon as a word of their text fails to read. -add is left out
    // because its text starts with the letter T or N; it tests `bad` itself on what follows the
    // letter.
    for (const char* k : {"-num", "-zer", "-fmt", "-yc", "-dex", "-cex", "-nor", "-tor", "-xmin", "-xmax", "-per", "-det"})
        if (key == k) return true;
    return false;
}

// An angle of the output (zero shift, 2theta limits), degrees.
bool Angle(float v) { return v >= -180.0f && v <= 180.0f; }

// The error_code form does not throw: a name that cannot be examined counts as no file, and so
// does a folder.
bool Exists_File(const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(LTCX_Files::To_Path(name), ec);
}

// Clears field by field because one Numfetch_Options serves all the runs of an instruction file:
// assigning a fresh object would also lose the zero shift, limits, UB matrix and exclusions that
// later runs inherit. A new field meant for a single run has to be added here, or its value passes
// into the next run.
void Reset(Numfetch_Options& o) {
    // Only Powder is copied from this default object; the other values are written out below, so a
    // default changed in the struct must be changed here too.
    const Numfetch_Options fresh;
    o.Instrument.clear();
    o.Powder = fresh.Powder;
    o.Info_Only = o.Verbose = false;
    o.Num_Blocks = 0;
    o.Block_Start = o.Block_End = {};
    o.Numor_Step = 1;
    o.Skip_Mode = false;
    o.Skip_Period = 0;
    o.Data_Dir.clear();
    o.Cal_File.clear();
    o.Code_Name.clear();
    o.Add_Mode = false;
    o.Temp_Range = 0;
    o.Label_Temp = o.Format_Given = false;
    o.Out_Format = 1;
    o.Detector = 0;
    o.Year = o.Cycle = 0;
    o.Year_Cycle_Given = false;
    o.Norm_Value = -1;
}

// Positions of the dashes outside double quotes; the sign of a number's
// exponent (1e-45) starts no option.
std::vector<std::size_t> Dash_Positions(std::string_view text) {
    // For `-num 10 20 -3 -dir "a-b"` the result is 0, 11 and 14: the dash of -3 counts like that
    // of an option, and the one between the quotes is passed over. The positions rise, which the
    // cutting into segments relies on.
    std::vector<std::size_t> pos;
    bool quoted = false;
    // Looks back two characters, hence k >= 2: in 1e-45 the dash follows an e that follows a
    // digit, and in 2.e-3 an e that follows a point.
    const auto exponent_sign = [&](std::size_t k) {
        return k >= 2 && (text[k - 1] == 'e' || text[k - 1] == 'E') &&
               ((text[k - 2] >= '0' && text[k - 2] <= '9') || text[k - 2] == '.');
    };
    for (std::size_t k = 0; k < text.size(); ++k) {
        // A quote without a partner leaves `quoted` set to the end of the text, so no later dash
        // starts an option. The quotes themselves stay in the text and are removed by the option
        // that reads it.
        if (text[k] == '"') quoted = !quoted;
        else if (text[k] == '-' && !quoted && !exponent_sign(k)) pos.push_back(k);
    }
    return pos;
}

// The matrix and wavelength of a UB file, as the file writes them: three
// rows of three values, then the wavelength (optional) on the next line
// that is not blank. False, the message printed naming the file and its
// line, when a row or the wavelength does not read, when the wavelength
// is not above 0 or when the matrix has no inverse.
bool Read_UB_File(Numfetch_Options& o, std::string_view text) {
    o.UB_File = Unquoted(text);
    if (o.UB_File.empty()) o.UB_File = "ubfrom.raf";
    if (!Exists_File(o.UB_File)) {
        // A missing file is reported but is no failure: true lets the parse go on with the next
        // option.
        Print_Error("  The UB-matrix file does not exist!, Numor UB-matrix will be used ... (" + o.UB_File + ")");
        return true;
    }
    std::ifstream in(LTCX_Files::To_Path(o.UB_File));
    // Returns false so that a caller can write `return fail(...)`. Both flags are cleared, so a
    // matrix or wavelength left by an earlier run, or by the first part of this file, is not taken
    // as read.
    const auto fail = [&](std::string_view why, int line) {
        Print_Error("  Error reading the UB-matrix: " + std::string(why) + " (" + o.UB_File + ", line " +
                    std::to_string(line) + ")");
        o.UB_Read = o.Wavelength_Read = false;
        return false;
    };
    LTCX_Lines::Data_Lines lines(in, o.UB_File);
    // The rows go into a local matrix first: a file that breaks off at row 2 must not leave o.UB
    // half new and half old.
    Instrm::Matrix3 ub{};
    for (int r = 0; r < 3; ++r) {
        std::string line;
        if (!lines.Get(line)) return fail("the file ends before row " + std::to_string(r + 1), lines.Line_Number());
        if (!LTCX_Lines::Text_List(line).Read(ub[r][0], ub[r][1], ub[r][2]))
            return fail("row " + std::to_string(r + 1) + " is not three finite numbers", lines.Line_Number());
    }
    if (!Invertible_UB(ub)) return fail("the matrix has no inverse", 3);
    o.UB = ub;
    o.UB_Read = true;
    // Cleared before the search, because the file may hold no wavelength and one from an earlier
    // file does not belong to this matrix.
    o.Wavelength_Read = false;
    // Blank lines are passed over and the first other line decides. Reaching the end of the file
    // without one is accepted: the matrix counts as read and Wavelength_Read stays false.
    for (std::string line; lines.Get(line);) {
        LTCX_Lines::Text_List list(line);
        if (list.At_End()) continue;
        float w = 0;
        // Written as !(w > 0) and not as w <= 0, so that a NaN would be refused as well.
        if (!list.Next(w) || !(w > 0.0f))
            return fail("the wavelength is no number above 0", lines.Line_Number());
        o.UB_Wavelength = w;
        o.Wavelength_Read = true;
        break;
    }
    return true;
}

// The whole numbers of an option's text, each one whole number as written
// (3 and 3.0; never 2.5, 1e-45, nan or a number beyond an int); the first
// word that is not one in `bad`.
bool Whole_Numbers(std::string_view text, std::vector<int>& values, std::string& bad) {
    // Cleared first, so the caller's vector holds only this text's numbers. For `10 2.5 30` it
    // ends with 10 alone, `bad` is 2.5 and the result is false; an empty text gives no values and
    // true.
    values.clear();
    for (std::size_t at = 0; at < text.size();) {
        if (LTCX_Lines::Is_List_Separator(text[at])) {
            ++at;
            continue;
        }
        // text[at] is no separator here, so the word has at least one character and `at = end`
        // below moves forward in each pass; the loop cannot stall.
        std::size_t end = at;
        while (end < text.size() && !LTCX_Lines::Is_List_Separator(text[end])) ++end;
        int v = 0;
        if (!LTCX_Lines::List_Value(text.substr(at, end - at), v)) {
            bad = std::string(text.substr(at, end - at));
            return false;
        }
        values.push_back(v);
        at = end;
    }
    return true;
}

}  // namespace

// The determinant of a 3x3 matrix grows with the cube of its elements, so it is compared with 1e-6
// times the cube of the largest one, which makes the test independent of the unit. With 0.1, 0.1,
// 0.1 on the diagonal, 1e-3 is above the limit 1e-9 and passes; with 0.1, 0.1, 1e-8, 1e-10 is
// below it and fails.
bool Invertible_UB(const Instrm::Matrix3& ub) {
    float biggest = 0;
    for (const auto& row : ub)
        for (float x : row) {
            // Tested for each element, since a NaN could slip through std::max without changing
            // `biggest`.
            if (!std::isfinite(x)) return false;
            biggest = std::max(biggest, std::fabs(x));
        }
    const double det = double(LTCX_Math_3D::Determ_A_R(ub));
    // The product starts in double, so the cube of a large float does not overflow. A matrix of
    // zeros fails on biggest > 0.
    return biggest > 0 && std::isfinite(det) && std::fabs(det) > 1e-6 * double(biggest) * biggest * biggest;
}

namespace {

// One option: false on failure (the message printed).
bool Option(Numfetch_Options& o, const std::string& key, const std::string& text, std::string_view next_segment) {
    // The text is read as numbers for whichever key comes, even for names and paths; the result
    // has a meaning only in the branches that use it, so `bad` is tested here for the numeric keys
    // alone.
    const Numbers num(text);
    if (num.bad && Numeric_Option(key)) return false;
    // Demands exactly one number and leaves v untouched otherwise, so an option with none or with
    // two is refused without changing the stored value.
    auto one = [&](float& v) {
        if (num.n != 1) return false;
        v = num.v[0];
        return true;
    };
    if (key == "-inf") {
        o.Info_Only = true;
    } else if (key == "-ins") {
        if (text.empty()) return false;
        // Cut to four characters first and trimmed after: `VR6 x` gives `VR6 ` and then VR6, which
        // the comparison below needs. The comparison is in upper case, but Instrument keeps the
        // case it was written in.
        o.Instrument = text.substr(0, 4);
        o.Instrument = std::string(LTCX_Text::Trimmed(o.Instrument));
        const std::string u = LTCX_String_Utilities::U_Case(o.Instrument);
        if (u == "VR6" || u == "VR7" || u == "VR9") o.Powder = false;
        else o.Powder = true;
    } else if (key == "-num") {
        // The count of numbers selects the meaning: one numor, a range, a range with a step, or
        // two to five pairs.
        const int n = num.n;
        if (n == 0) return false;
        // Numors are whole numbers as written: 2.5 is no numor 2, 1e-45 no numor 0.
        std::vector<int> whole;
        std::string bad;
        if (!Whole_Numbers(text, whole, bad)) {
            Print_Error("Numor " + bad + " is no whole number!");
            return false;
        }
        // Ten numbers fill the five blocks, so no more are examined. The comparison in single
        // precision is exact here, as a float holds each whole number up to 16777216.
        for (int k = 0; k < n && k < 10; ++k)
            if (num.i[std::size_t(k)] > Max_Numor || num.v[std::size_t(k)] > float(Max_Numor)) {
                Print_Error("Numor " + std::to_string(num.i[std::size_t(k)]) + " is above 999999!");
                return false;
            }
        // Puts the two ends in order, so `-num 20 10` and `-num 10 20` both give a block from 10
        // to 20, and later code can count on start <= end.
        auto block = [&](int b, int a, int c) {
            o.Block_Start[std::size_t(b)] = std::min(a, c);
            o.Block_End[std::size_t(b)] = std::max(a, c);
        };
        if (n == 1) {
            block(0, num.i[0], num.i[0]);
            o.Num_Blocks = 1;
        } else if (n == 2) {
            block(0, num.i[0], num.i[1]);
            o.Num_Blocks = 1;
            // A negative third number arrives as the next segment, because its dash splits the
            // text. In `-num 100 200 -5 -add` the text is `100 200` and the next segment is `-5`,
            // which gives a period of 5 with Skip_Mode set. With `-add` next, no number is found
            // and the range stays plain.
            const std::string_view word = next_segment.substr(0, next_segment.find(' '));
            const Numbers p(word);
            if (!next_segment.empty() && p.n == 1) {
                std::vector<int> period_word;
                std::string bad;
                if (!Whole_Numbers(word, period_word, bad)) {
                    Print_Error("The period of skipped numors must be from 1 to 999999: " + std::string(word));
                    return false;
                }
                // The number saturates at the int range: its size is taken in long long so that
                // the smallest int is not negated, and a period beyond any numor is refused too.
                const long long period = std::llabs(static_cast<long long>(p.i[0]));
                if (period < 1 || period > Max_Numor) {
                    Print_Error("The period of skipped numors must be from 1 to 999999: " + std::string(word));
                    return false;
                }
                o.Skip_Period = int(period);
                o.Skip_Mode = true;
            }
        } else if (n == 3) {
            block(0, num.i[0], num.i[1]);
            o.Num_Blocks = 1;
            // `-num 100 200 5` takes steps of 5. The test below is there for 0, since a step
            // written with a minus does not reach this branch.
            o.Numor_Step = num.i[2];
            if (o.Numor_Step < 1) {
                Print_Error("The step between numors must be at least 1!");
                return false;
            }
        } else if (n <= 10 && n % 2 == 0) {
            // The numbers are taken in pairs: `1 5 10 12` gives the blocks 1 to 5 and 10 to 12,
            // the values at 2b and 2b+1 belonging to block b.
            o.Num_Blocks = n / 2;
            for (int b = 0; b < o.Num_Blocks; ++b) block(b, num.i[std::size_t(2 * b)], num.i[std::size_t(2 * b + 1)]);
        } else if (n <= 10) {
            Print_Error("The number of blocks for Numors are wrong!");
            return false;
        }
        // Done once after all the branches, so each way of writing the blocks is covered: `-num 0
        // 5` passes the upper limit above and is refused here for its start of 0.
        for (int b = 0; b < o.Num_Blocks; ++b)
            if (o.Block_Start[std::size_t(b)] < 1 || o.Block_End[std::size_t(b)] < 1) {
                Print_Error("Numors numbers are not valid!");
                return false;
            }
    } else if (key == "-dir") {
        std::string d = Left(text);
        if (!d.empty() && d.front() == '"') {
            d.erase(0, 1);
            if (!d.empty() && d.back() == '"') d.pop_back();
        }
        d = Left(d);
        // Ends the folder with exactly one added backslash when it has none, so `c:\data` is
        // stored as `c:\data\`. The empty test must come first, as back() needs a character.
        if (d.empty() || d.back() != '\\') d += '\\';
        if (!::Directory_Exists(LTCX_Files::To_Path(d).string())) {
            Print_Error("  The Directory " + d + "  doesn't exist!");
            return false;
        }
        o.Data_Dir = d;
        // Passes the folder on to the instrument library as well, an effect outside `o` that
        // neither Reset nor the refusal of a later option in the same run takes back.
        Instrm::Set_Instrm_Directory(LTCX_Files::To_Path(d).string());
    } else if (key == "-mat") {
        if (!Read_UB_File(o, text)) return false;
    } else if (key == "-ver") {
        o.Verbose = true;
    } else if (key == "-add") {
        // Set before the text is looked at: `-add` alone adds without further grouping, while T
        // and N also store a range or a count.
        o.Add_Mode = true;
        if (!text.empty()) {
            std::string rest = text;
            std::string word;
            int l1 = 0;
            // Takes the first word off `rest`, so for `T 5` the word is T and the 5 is left for
            // Numbers. Only the first letter of the word counts, in either case.
            LTCX_String_Utilities::Cutst(rest, l1, word);
            const char c = word.empty() ? ' ' : word[0];
            const Numbers v(rest);
            if (c == 't' || c == 'T') {
                if (v.n != 1) {
                    Print_Error("The correct format for 'add' is: -add T dT ");
                    return false;
                }
                if (v.bad) return false;
                // A range of 0 is raised to 0.01, which keeps it apart from the 0 that Reset
                // leaves when no range was given.
                o.Temp_Range = std::max(v.v[0], 0.01f);
            } else if (c == 'n' || c == 'N') {
                if (v.n != 1) {
                    Print_Error("The correct format for 'add' is: -add N n ");
                    return false;
                }
                // A block holds at most every numor there can be (a count of
                // 2147483648 was taken as one of 2147483647).
                if (v.bad || v.v[0] != float(v.i[0]) || v.v[0] > float(Max_Numor)) {
                    Print_Error("The numors of a block of -add N must be a whole number up to 999999");
                    return false;
                }
                // A count of 0 becomes 1, so a block holds at least one numor. Reset does not
                // touch this field: it stays in force for the following runs.
                o.Numors_Per_File = std::max(v.i[0], 1);
            } else {
                Print_Error("The correct format for 'add' is: -add T dT  or -add N n");
                return false;
            }
        }
    } else if (key == "-cal") {
        // Only the presence of the file is tested at this point; its content is not read during
        // the parse.
        const std::string f = Unquoted(text);
        o.Cal_File = f;
        if (!Exists_File(f)) {
            Print_Error("  The calibration file is not found in " + f);
            return false;
        }
    } else if (key == "-zer") {
        // The order matters: one() stores the number that Angle then tests. The shift stays in
        // force for later runs that do not give -zer.
        if (!one(o.Zero_Shift) || !Angle(o.Zero_Shift)) return false;
    } else if (key == "-ang") {
        o.Use_Angles = true;
    } else if (key == "-prm") {
        o.Permute_Alphas = true;
    } else if (key == "-fmt") {
        // Recorded separately because Out_Format cannot tell `-fmt 1` from no option at all: 1 is
        // also its default.
        o.Format_Given = true;
        // Only the three formats of the writers: any other code would
        // announce files and write none.
        if (num.n != 1 || num.i[0] < 0 || num.i[0] > 2 || num.v[0] != float(num.i[0])) {
            Print_Error("Code not valid for Output Format!");
            return false;
        }
        o.Out_Format = num.i[0];
    } else if (key == "-yc") {
        std::vector<int> whole;
        std::string bad;
        if (num.n != 2 || !Whole_Numbers(text, whole, bad)) return false;
        o.Year = num.i[0];
        o.Cycle = num.i[1];
        // A year or cycle outside these limits does not fail the parse: `2005 7` is stored, but
        // the flag stays false.
        o.Year_Cycle_Given = o.Year >= 1973 && o.Cycle >= 1 && o.Cycle <= 6;
    } else if (key == "-dex" || key == "-cex") {
        const bool det = key == "-dex";
        if (num.n < (det ? 2 : 1)) return false;
        const int top = det ? Max_Detectors : Max_Cells;
        // The whole list is checked before the loop below marks anything, so a refused list
        // excludes nothing. The numbers are used directly as indexes from 1, which is why the
        // arrays have one element more than `top`.
        for (int k = 0; k < num.n; ++k) {
            const int c = num.i[std::size_t(k)];
            if (c < 1 || c > top || num.v[std::size_t(k)] != float(c)) {
                Print_Error(std::string(det ? "Detector" : "Cell") + " number out of range 1 to " +
                            std::to_string(top) + ": " + std::to_string(c));
                return false;
            }
        }
        for (int k = 0; k < num.n; ++k) {
            const auto c = std::size_t(num.i[std::size_t(k)]);
            (det ? o.Excluded_Detectors[c] : o.Excluded_Cells[c]) = true;
        }
        (det ? o.Num_Excluded_Detectors : o.Num_Excluded_Cells) = num.n;
    } else if (key == "-cod") {
        if (text.empty()) {
            Print_Error("The Codefile is empty!");
            return false;
        }
        // The quotes are replaced by blanks, which Left then removes: `"Feoxal"` gives Feoxal. A
        // text of just two quotes passes the empty test above but ends as an empty name, for which
        // Parse_Numfetch_Options puts the instrument's name.
        std::string c(text);
        if (!c.empty() && c.front() == '"') c.front() = ' ';
        const std::size_t last = LTCX_Text::Len_Trim(c);
        if (last > 0 && c[last - 1] == '"') c[last - 1] = ' ';
        o.Code_Name = Left(c);
    } else if (key == "-nor" || key == "-tor") {
        float v;
        if (!one(v)) {
            Print_Error(key == "-nor" ? "A value for Monitor normalization should be given!"
                                      : "A value for Time normalization should be given!");
            return false;
        }
        // Refuses 0 and negative values, so the sign is free to tell the two options apart below.
        if (!(v > 0.0f)) return false;
        o.Norm_Value = v;
        // Positive for the monitor, negative for time: `-tor 60` stores 60 in Norm_Value and -60
        // here. Norm_Value returns to -1 at the next parse, whereas this one is kept. When both
        // options are given, the later one overwrites the earlier.
        o.Norm_Signed = key == "-nor" ? v : -v;
    } else if (key == "-xmin" || key == "-xmax") {
        const bool lo = key == "-xmin";
        float v;
        if (!one(v)) {
            Print_Error(lo ? "A value for minimum two-theta should be given!"
                           : "A value for maximum two-theta should be given!");
            return false;
        }
        // Only the single limit is tested here. The two options may come in either order, and one
        // may stem from an earlier run, so Parse_Numfetch_Options compares them after its loop.
        if (!Angle(v)) return false;
        (lo ? o.X_Min : o.X_Max) = v;
        (lo ? o.X_Min_Given : o.X_Max_Given) = true;
        LTCX_Messages_Console::Print_Text(std::string(lo ? " => Minimum Twotheta output: " : " => Maximum Twotheta output: ") +
                                          LTCX_Format::Fmt_F(v, 8, 3) + " degrees");
    } else if (key == "-per") {
        if (!one(o.Cell_Percent)) {
            Print_Error("The instruction -per needs a value for percentage of contributing vertical cells for VR3!");
            return false;
        }
        // The negated form refuses a NaN too. 0 is excluded, as no cell would contribute, and 100
        // is allowed.
        if (!(o.Cell_Percent > 0.0f && o.Cell_Percent <= 100.0f)) return false;
    } else if (key == "-lab") {
        if (text != "T" && text != "t") {
            Print_Error("At the moment the only option is -label T");
            return false;
        }
        o.Label_Temp = true;
    } else if (key == "-det") {
        float v;
        if (!one(v)) {
            Print_Error("Need the number of detector!");
            return false;
        }
        // The lower limit of 1 keeps a given detector apart from the 0 that Reset stores for none;
        // the comparison with v refuses a fraction such as 3.5.
        if (num.i[0] < 1 || num.i[0] > Max_Detectors || v != float(num.i[0])) return false;
        o.Detector = num.i[0];
    } else {
        return false;
    }
    return true;
}

// Must list the same keys as the branches of Option: a key missing here is refused before Option
// sees it, and one listed without a branch is reported as a refused value. The match is exact, on
// the lower-case key. -fil is not listed, so it is not accepted inside a run text.
bool Known(const std::string& key) {
    for (const char* k : {"-inf", "-ins", "-num", "-dir", "-mat", "-ver", "-add", "-cal", "-zer", "-ang", "-prm",
                          "-fmt", "-yc", "-dex", "-cex", "-cod", "-nor", "-tor", "-xmin", "-xmax", "-per", "-lab",
                          "-det"})
        if (key == k) return true;
    return false;
}

}  // namespace

// Resets the options of a single run, cuts the text at its dashes and hands each piece to Option,
// then makes the checks that need the whole run. It stops at the first error, and st.Options then
// holds whatever was set so far, so a caller must not use it after true.
bool Parse_Numfetch_Options(Numfetch_State& st, std::string_view run_text) {
    auto& o = st.Options;
    Reset(o);
    st.Value_Refused = false;
    const std::vector<std::size_t> pos = Dash_Positions(run_text);
    if (pos.empty()) {
        Print_Error("Not valid arguments on the command line");
        return true;
    }
    // A segment runs from its dash up to the next one, or to the end of the text. It is a view
    // into run_text, so its positions can be added to pos[k] to locate an error.
    auto segment = [&](std::size_t k) {
        const std::size_t end = k + 1 < pos.size() ? pos[k + 1] : run_text.size();
        return run_text.substr(pos[k], end - pos[k]);
    };
    // Where a refusal stands: the command line, or the instruction file's
    // line of the text at `offset` of the run text (the run's lines for
    // what concerns the whole run, npos).
    auto place = [&](std::size_t offset) {
        if (!st.File_Mode) return std::string(" (the command line)");
        if (offset == std::string_view::npos || (st.Run_Line_Starts.empty() && st.Run_First_Line != st.Run_Last_Line))
            return st.Run_First_Line == st.Run_Last_Line
                       ? " (" + st.Instruction_File + ", line " + std::to_string(st.Run_Last_Line) + ")"
                       : " (" + st.Instruction_File + ", lines " + std::to_string(st.Run_First_Line) + "-" +
                             std::to_string(st.Run_Last_Line) + ")";
        int line = st.Run_Last_Line;
        for (const auto& [start, number] : st.Run_Line_Starts)
            if (start <= offset) line = number;
        return " (" + st.Instruction_File + ", line " + std::to_string(line) + ")";
    };
    for (std::size_t k = 0; k < pos.size(); ++k) {
        const std::string seg = Left(segment(k));
        // Such a segment has no key of its own. The period after a -num range is not lost by this,
        // since Option received the segment as `next` one pass earlier.
        if (Numbers(seg).n > 0) continue;  // a negative number of the option before
        std::string rest = seg, word;
        int l1 = 0;
        LTCX_String_Utilities::Cutst(rest, l1, word);
        std::string key = word.substr(0, 10);
        LTCX_String_Utilities::LCase(key);
        if (!Known(key)) {
            // Value_Refused stays false for an unknown key, unlike for a known option with a wrong
            // value, so the caller can tell the two apart.
            Print_Error(" Command line: " + std::string(LTCX_Text::Trimmed(segment(k))) +
                        (st.File_Mode ? place(pos[k]) : std::string()));
            return true;
        }
        const std::string next = k + 1 < pos.size() ? Left(segment(k + 1)) : std::string();
        if (!Option(o, key, Left(rest), next)) {
            // The option and its text, with the lines of the instruction
            // file that hold them: never the help alone.
            const std::string value = Left(rest);
            // The line the value stands on (the option's, without one),
            // when the run's text spans lines joined by "&".
            const std::string_view seg = segment(k);
            // The search starts behind the key, or a short value could be found inside it: in
            // `-det t` the first t is at 3, within the key, and the value is at 5. This uses the
            // uncut segment, so the position fits the run text.
            const std::size_t at_value = value.empty() ? 0 : seg.find(value, word.size());
            const std::size_t offset = pos[k] + (at_value == std::string_view::npos ? 0 : at_value);
            Print_Error(" => The option " + key + (value.empty() ? " lacks its value" : " cannot take: " + value) +
                        place(offset));
            st.Value_Refused = true;
            return true;
        }
    }
    // The checks from here on concern the run as a whole, so they name all its lines; on the
    // command line the text is empty.
    const std::string run = st.File_Mode ? place(std::string_view::npos) : std::string();
    // A range that ends below its start holds no point: the file would be
    // an empty pattern.
    if (o.X_Min_Given && o.X_Max_Given && o.X_Max < o.X_Min) {
        // Equal limits pass, as only -xmax below -xmin is refused: 40 and 20 fail, 20 and 20 do
        // not.
        const auto value = [](float v) { return std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_F(v, 8, 3))); };
        Print_Error(" => The range of -xmin " + value(o.X_Min) + " and -xmax " + value(o.X_Max) +
                    " holds no point: -xmax must not lie below -xmin" +
                    (st.File_Mode ? run : std::string(" (the command line)")));
        st.Value_Refused = true;
        return true;
    }
    if (LTCX_Text::Trimmed(o.Instrument).empty()) {
        Print_Error("Instrument name was not provided!" + run);
        return true;
    }
    // Reset leaves 0 blocks, so this catches a run without -num. Blocks are not inherited from the
    // run before; each run must name its instrument, numors and folder.
    if (o.Num_Blocks < 1) {
        Print_Error("No numors were written!" + run);
        return true;
    }
    if (o.Data_Dir.empty()) {
        Print_Error("Directory Data for Numors for Windows System have to be written!" + run);
        return true;
    }
    // Must follow the check of the instrument above, which ensures that the name put here is not
    // blank.
    if (o.Code_Name.empty()) o.Code_Name = std::string(LTCX_Text::Trimmed(o.Instrument));
    return false;
}

// Goes to the stream of st.Out(), not through Print_Error. The table is plain text tied to nothing
// in the code, so an option added to Known and Option has to be described here by hand.
void Write_Numfetch_Help(Numfetch_State& st) {
    static constexpr const char* help[] = {
        "  ",
        "  NUMFETCH PROGRAM",
        "  ================",
        "  The program NUMFETCH can be used for retrieving information on the Vintor DataBase or for",
        "  creating corrected files from powder diffraction instruments (VR1, VR2, VR3,...)",
        "  ",
        "  The invocation of the program without arguments produces this information.",
        "  The minimal information for running the program is to provide as arguments the name of",
        "  the instrument and the numors.",
        "  ",
        "  List of possible arguments",
        "  If '-fil myfile' is provided as argument, the arguments containing the instructions",
        "  are written in myfile. In such a case the list of arguments can be extended over",
        "  several lines if each line ends with an ampersand '&', which is considered as a",
        "  continuation character. The arguments then finish with the first line without &.",
        "  ",
        "  Mandatory arguments",
        "  ",
        "  -ins   instrument_name     : Instrument name (VR2, VR1,...)",
        "  -num   num1  [num2 [step]] : Numors from num1 to num2 every step numors. ",
        "                               If step < 0 the multiples of |nstep| are skipped",
        "         n1 n2 ... [n9 n10]  : Up to 5 blocks of range in Numors (2 blocks is the minimum)",
        "  ",
        "  -dir   pathdir             : The program search the data in directory 'pathdir' ",
        "  ",
        "  (Optionals):",
        "  -add                       : Adds all Numors",
        "  -add   [N n ]              : Adds blocks of n Numors between num1 and num2",
        "  -add   [T dT]              : Adds Numors with temperatures within a range of +/- dT ",
        "  -cal   filename            : File name of calibration data for the instrument (including path)",
        "  -zer   zero_shift          : Zero-shift to be applied before writing the data",
        "  -xmin  value               : Minimum 2theta angle for output",
        "  -xmax  value               : Maximum 2theta angle for output",
        "  -ang                       : Angular positions of calibration file are used for a banana detector",
        "  -prm                       : Permutation of alphas according to angular positions is used for a banana detector",
        "  -cod   Codefiles           : Prepends the content of 'codefiles' to the name of the files ",
        "                             : If not given, the instrument name is used for naming the files",
        "  -det   n                   : Create a file with the scan measured by detector n",
        "  -fil   file_instructions   : File containing the directives for run numfetch program",
        "  -fmt   0|1|2               : 0 Convert the Numors to INSTR=0 ",
        "                             : 1 Convert the Numors to XYSigma Format (this is the default value)",
        "                             : 2 Convert the Numors to INSTR=5 Format (appropriate for VR2/VR0)",
        "  -inf                       : The program reads only the headers and produces a file called ",
        "                             : 'info_data_inst.inf', listing relevant info on the given numors",
        "  -lab   T                   : Appends the Temperature(in 0.01K) to the name of the files ",
        "  -nor   value               : Normalization value for Monitor normalization",
        "  -tor   value               : Normalization value for Time normalization",
        "  -dex   n_1  n_2 ...nexcl   : Identification numbers of detectors to be excluded ",
        "  -cex   n_1  n_2 ...nexcel  : Identification numbers of cells to be excluded (banana detector)",
        "  -per   value               : Percentage of vertical cells to add for integration (VR3)",
        "                             : (if not given, Value=100, then all the 128 cells contribute)",
        "                             : Example: -per 31.25 means 128*0.3125=40 central cells contribute",
        "  -yc    year cycle          : Year (4 digits) and cycle(1-4) integer numbers (needs Vintor DataBase)",
        "  -mat  file_name            : The UB matrix (SXtals) is read from file file_name instead of using",
        "                             : that of the NUMOR. If file_name is not given, 'ubfrom.raf' is assumed",
        "  ",
        "  ",
        "  Examples of use of this program:",
        "  ",
        "  numfetch  -ins vr2 -dir c:\\bd_vintor\\data\\vr2  -num 12341 12387 -cod ymn2 -add -fmt 0",
        "  ",
        "  numfetch  -ins vr3 -dir \\\\fileserver\\vintordata\\111\\vr3  -num 85544 85553 -cod test -add -fmt 1",
        "  ",
        "  numfetch  -fil run_vr0",
        "  ",
        "  The content of the file 'run_vr0' in the last example is formed by the four lines below:",
        " -ins VR0 -dir \"c:\\bd_vintor\\data\\VR0\" -num 897965 897972 -add  &                                 ",
        " -fmt 1 -cod \"Feoxal\" -tor 60.0 -zer 2.53  &                                                       ",
        " -cal \"c:\\bd_vintor\\data\\VR0\\calib_vr0.cal\"  &                                                   ",
        " -cex 867 868 869 870 871 872 2543 2544 2545 2546 2547 2548 2549 2550 2551 2552                   ",
        "  ",
        "  The log file numfetch.log is written as the run goes: a run stopped part way (killed, or",
        "  the machine down) leaves it cut where the run stopped. The data files, the buffers and",
        "  the information file are written whole when each is complete, or not at all.",
        "  ",
    };
    for (const char* line : help) st.Out() << line << '\n';
}

}  // namespace Numfetch
