// The instrument resolution file (.irf) read keyword by keyword into the
// record the fit dialogs take their start values from. The lines, their
// keywords and their numbers come from the suite's reader of these files;
// this reader takes the lines in any order and sorts the lines of bare
// numbers by how many they hold.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

#include "math/narrowing.hpp"
#include "math/string_numbers.hpp"
#include "patterns/resolution_file.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "math/files.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel2006 {

namespace {

namespace RF = LTCX_Resolution_File;
using RF::Keyword;

enum Given { JOBT, PROF, GEOM, THRG, SIX, WAVE, CTHM, RKK, ASYM, TOFRG, SIGMA, D2TOT, ALFBE, ALFBT, TWOTH, D2TOF, GAMMA };

constexpr std::size_t Line_Length = 150;

std::string Upper(std::string t) {
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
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
        if (n == 1) r.ireso = iv[0];
    }
    RF::Keyword_Line l;
    while (RF::Next_Keyword_Line(lines, RF::Match::First_Word, l)) {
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
                if (l.Values(v)) {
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
            case Keyword::THRG: r.given[THRG] = l.Values(r.range); break;
            case Keyword::WAVE: r.given[WAVE] = l.Values(r.wave); break;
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
            case Keyword::CTHM: r.given[CTHM] = l.Values(std::span<float>(&r.cthm, 1)); break;
            case Keyword::RKK: r.given[RKK] = l.Values(std::span<float>(&r.rkk, 1)); break;
            case Keyword::ASYM: r.given[ASYM] = l.Values(r.asym); break;
            case Keyword::D2TOF:
                r.given[D2TOF] = l.Values(std::span<float>(r.d2tof).first(r.ireso == 6 ? 2 : 1));
                break;
            case Keyword::TWOTH: r.given[TWOTH] = l.Values(std::span<float>(&r.twoth, 1)); break;
            case Keyword::TOFRG: r.given[TOFRG] = l.Values(r.range); break;
            case Keyword::D2TOT: r.given[D2TOT] = l.Values(r.d2tot); break;
            case Keyword::SIGMA: r.given[SIGMA] = l.Values(r.sigma); break;
            case Keyword::GAMMA: r.given[GAMMA] = l.Values(r.gamma); break;
            case Keyword::ALFBE: r.given[ALFBE] = l.Values(r.alfbe); break;
            case Keyword::ALFBT: r.given[ALFBT] = l.Values(r.alfbt); break;
            default: {
                // Any other line: sorted by how many numbers it holds.
                std::array<float, 30> v{};
                std::array<int, 30> iv{};
                int n = 0;
                LTCX_String_Utilities::GetNum(l.text, v, iv, n);
                const std::string where = " (" + path + ", line " + std::to_string(l.number) + ")";
                if (n == 1) {
                    r.single_value = iv[0];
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
