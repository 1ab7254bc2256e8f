// The instrument resolution file (.irf) read keyword by keyword into the
// record the fit dialogs take their start values from. The lines, their
// keywords and their numbers come from the suite's reader of these files;
// this reader takes the lines in any order and sorts the lines of bare
// numbers by how many they hold.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

#include "math/data_lines.hpp"
#include "math/narrowing.hpp"
#include "math/string_numbers.hpp"
#include "patterns/resolution_file.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/string_utilities.hpp"
#include "math/ascii.hpp"

namespace Spectrel2006 {

namespace {

namespace RF = LTCX_Resolution_File;
using RF::Keyword;

enum Given { JOBT, PROF, GEOM, THRG, SIX, WAVE, CTHM, RKK, ASYM, TOFRG, SIGMA, D2TOT, ALFBE, ALFBT, TWOTH, D2TOF, GAMMA };

constexpr std::size_t Line_Length = 150;

std::string Upper(std::string t) {
    LTCX_Ascii::To_Upper(t);
    return t;
}

// The numbers of the line from column `from` (1-based) on.
bool Values(std::string_view line, std::size_t from, std::span<float> out) {
    return RF::Numbers(from - 1 < line.size() ? line.substr(from - 1) : std::string_view(), out);
}

std::string First_Word(std::string_view text) {
    const std::string rest = Trim(text);
    return Upper(rest.substr(0, rest.find(' ')));
}

// A line of which some words read as numbers and some do not (a text
// line reads none).
bool Mixed_Words(std::string_view text) {
    bool number = false, word = false;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && LTCX_Lines::Is_List_Separator(text[i])) ++i;
        const std::size_t b = i;
        while (i < text.size() && !LTCX_Lines::Is_List_Separator(text[i])) ++i;
        if (i == b) break;
        float v = 0;
        (LTCX_Lines::List_Value(text.substr(b, i - b), v) ? number : word) = true;
    }
    return number && word;
}

}  // namespace

int Read_IRF_File(Kit& kit, S_State& s, std::string_view file_name) {
    Resolution_Record& r = s.fit.Fit_IRF;
    r = Resolution_Record{};
    const std::string name = Trim(file_name);
    const std::string path = LTCX_String_Utilities::File_Extension(name).empty() ? name + ".irf" : name;
    std::ifstream in(LTCX_Files::To_Path(path));
    if (!in) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Error when openning the IRF File: " + name + ".irf");
        return 1;
    }
    // A folder reads as no line, a device as one that never ends and a
    // UTF-16 file as lines of no keyword: each is named as what it is.
    if (const std::string why = LTCX_Text_Files::Refusal(path, true); !why.empty()) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, why);
        return 1;
    }
    RF::Position at;
    RF::Lines lines(in, at, Line_Length);
    std::string line;
    if (!lines.Next(line)) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Error reading IRF File: " + name + ".irf");
        return 1;
    }
    r.title = line;
    if (const std::size_t where = line.find("ireso"); where != std::string::npos) {
        std::array<float, 30> v{};
        std::array<int, 30> iv{};
        int n = 0;
        LTCX_String_Utilities::GetNum(line.substr(where + 5), v, iv, n);
        // The resolution kind is a whole number: 2.5 is no kind 2.
        if (n == 1 && !(std::fabs(v[0]) < 2.0e9f && v[0] == float(iv[0]))) {
            LTCX_Message_Windows::Show_Error_Message(
                kit, s.messages, "The ireso of " + path + ", line 1 is no whole number: " + line);
            r = Resolution_Record{};
            return 1;
        }
        if (n == 1) r.ireso = iv[0];
    }
    RF::Keyword_Line l;
    // Rows of a table whose count a line of one number gave before them
    // hold as many numbers as the table's kind (its first row's); any
    // other line of bare numbers is a row of three or six (a resolution
    // line U V W X Y Z).
    int table_rows = 0, last_row = 0;  // last_row: the numbers of the last row of bare numbers
    int table_width = 0;               // the numbers of the current table's first row
    // A line whose numbers do not all read is refused at its place: read
    // in part it would give start values of 0 (a range 10 0 0, no
    // wavelength, a resolution row lost).
    auto refuse = [&](const std::string& what) {
        LTCX_Message_Windows::Show_Error_Message(
            kit, s.messages, what + " (" + path + ", line " + std::to_string(l.number) + "): " + l.text);
        r = Resolution_Record{};
        return 1;
    };
    auto read = [&](std::span<float> v) {
        return l.Values(v) || refuse("The numbers of the " + std::string(RF::Name(l.key)) + " line do not read") == 0;
    };
    while (RF::Next_Keyword_Line(lines, RF::Match::First_Word, l)) {
        if (LTCX_Lines::Holds_No_Text(l.text)) return refuse("The line holds bytes that are no text");
        const std::string_view rest = l.Rest();
        switch (l.key) {
            case Keyword::JOBT: {
                static const char* const jobs[6] = {"XR", "XRC", "NEUT", "NEUC", "TOF", "TOFC"};
                const std::string w = First_Word(rest).substr(0, 4);
                for (int k = 0; k < 6; ++k)
                    if (w == jobs[k]) r.job = k + 1;
                r.given[JOBT] = r.job != 0;
                break;
            }
            case Keyword::PROF: {
                std::array<float, 4> v{};
                if (!read(v)) return 1;
                {
                    // A profile is numbered: 5E29 or 2.5 names none (and has no int).
                    if (!LTCX_Narrow::Fits<int>(v[0]) || v[0] != std::trunc(v[0])) {
                        LTCX_Message_Windows::Show_Error_Message(
                            kit, s.messages, "The profile of " + path + ", line " + std::to_string(l.number) +
                                                 " is no whole number");
                        return 1;
                    }
                    r.prof_kind = int(v[0]);
                    std::copy_n(v.begin() + 1, 3, r.prof_par.begin());
                    r.given[PROF] = true;
                }
                break;
            }
            case Keyword::THRG:
                if (!(r.given[THRG] = read(r.range))) return 1;
                break;
            case Keyword::WAVE:
                if (!(r.given[WAVE] = read(r.wave))) return 1;
                break;
            case Keyword::GEOM: {
                const std::string w = First_Word(rest);
                if (w.empty()) break;
                if (w == "BRAG") r.geom = 1;
                else if (w == "DEBY") r.geom = 2;
                else if (w == "SYNC") r.geom = 3;
                else if (w.rfind("DSP", 0) == 0) r.geom = 4;
                else if (w == "TRMB") r.geom = 5;
                else if (w == "TRMF") r.geom = 6;
                if (r.geom == 3 || r.geom == 5) Values(l.text, 11, std::span<float>(&r.geom_par, 1));
                if (r.geom == 4) Values(l.text, 10, std::span<float>(&r.geom_par, 1));
                r.given[GEOM] = true;
                break;
            }
            case Keyword::CTHM:
                if (!(r.given[CTHM] = read(std::span<float>(&r.cthm, 1)))) return 1;
                break;
            case Keyword::RKK:
                if (!(r.given[RKK] = read(std::span<float>(&r.rkk, 1)))) return 1;
                break;
            case Keyword::ASYM:
                if (!(r.given[ASYM] = read(r.asym))) return 1;
                break;
            case Keyword::D2TOF:
                if (!(r.given[D2TOF] = read(std::span<float>(r.d2tof).first(r.ireso == 6 ? 2 : 1)))) return 1;
                break;
            case Keyword::TWOTH:
                if (!(r.given[TWOTH] = read(std::span<float>(&r.twoth, 1)))) return 1;
                break;
            case Keyword::TOFRG:
                if (!(r.given[TOFRG] = read(r.range))) return 1;
                break;
            case Keyword::D2TOT:
                if (!(r.given[D2TOT] = read(r.d2tot))) return 1;
                break;
            case Keyword::SIGMA:
                if (!(r.given[SIGMA] = read(r.sigma))) return 1;
                break;
            case Keyword::GAMMA:
                if (!(r.given[GAMMA] = read(r.gamma))) return 1;
                break;
            case Keyword::ALFBE:
                if (!(r.given[ALFBE] = read(r.alfbe))) return 1;
                break;
            case Keyword::ALFBT:
                if (!(r.given[ALFBT] = read(r.alfbt))) return 1;
                break;
            default: {
                // Any other line: sorted by how many numbers it holds, read
                // as the keyword lines are (blanks, tabs or commas between
                // them: 0.004,-0.002 is two numbers).
                std::array<float, 30> v{};
                int n = 0;
                LTCX_Lines::Text_List list(l.text);
                while (n < int(v.size()) && list.Next(v[std::size_t(n)])) ++n;
                const std::string where = " (" + path + ", line " + std::to_string(l.number) + ")";
                // Numbers beside a word that is none: a damaged row.
                if (Mixed_Words(l.text)) return refuse("A line of numbers holds a word that is no number");
                if (n == int(v.size()) && !list.At_End()) return refuse("A line of numbers holds more than 30 of them");
                if (LTCX_Lines::Decimal_Comma(l.text)) return refuse("A line of numbers is written with decimal commas");
                // A count of rows is a whole number.
                if (n == 1 && !(LTCX_Narrow::Fits<int>(v[0]) && v[0] == std::trunc(v[0])))
                    return refuse("A line of one number (a count of rows) is no whole number");
                // A file cut inside its last row: a count with nothing after
                // it, or fewer numbers than the row before (a table's, or a
                // row of six read as one of three).
                if (in.eof() && n > 0 && (n == 1 || (n < last_row && (table_rows > 0 || last_row == 6))))
                    return refuse("The file ends inside this line of numbers (a line cut short)");
                // A row of a table with fewer or more numbers than its first
                // row: a value cut or left out, the row lost unseen.
                if (n > 1 && table_rows > 0 && table_width > 0 && n != table_width)
                    return refuse("A row of the table holds " + std::to_string(n) + " numbers where its first row holds " +
                                  std::to_string(table_width));
                if (n > 1) last_row = n;
                if (n > 1 && table_rows > 0 && table_width == 0) table_width = n;
                if (n >= 1 && table_rows > 0) --table_rows;
                else if (n != 1 && n != 3 && n != 6 && n > 0)
                    // A resolution line cut, or a value of it left out: its
                    // widths would stay 0, said with the line.
                    LTCX_Message_Windows::Show_Warning_Message(
                        kit, s.messages,
                        "A line of " + std::to_string(n) +
                            " numbers is no row of three or six numbers and is not read" + where + ": " + l.text);
                if (n == 1) {
                    r.single_value = int(v[0]);
                    table_rows = std::clamp(r.single_value, 0, 1000);
                    table_width = 0;
                } else if (n == 3) {
                    // The tables hold 60 rows of three and 2 of six numbers.
                    if (r.n_three_rows >= 60) {
                        LTCX_Message_Windows::Show_Error_Message(kit, s.messages,
                                                                 "More than 60 lines of three numbers" + where);
                        return 1;
                    }
                    std::copy_n(v.begin(), 3, r.three_rows[std::size_t(r.n_three_rows++)].begin());
                } else if (n == 6) {
                    if (r.n_six_rows >= 2) {
                        LTCX_Message_Windows::Show_Error_Message(kit, s.messages,
                                                                 "More than 2 lines of six numbers" + where);
                        return 1;
                    }
                    std::copy_n(v.begin(), 6, r.six_rows[std::size_t(r.n_six_rows++)].begin());
                    r.given[SIX] = true;
                }
                break;
            }
        }
    }
    return 0;
}

}  // namespace Spectrel2006
