// The instrument resolution file (.irf) read keyword by keyword into the
// record the fit dialogs take their start values from.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "math/string_numbers.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"

namespace Spectrel2006 {

namespace {

enum Given { JOBT, PROF, GEOM, THRG, SIX, WAVE, CTHM, RKK, ASYM, TOFRG, SIGMA, D2TOT, ALFBE, ALFBT, TWOTH, D2TOF, GAMMA };

std::string Upper(std::string t) {
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// The numbers of the text from column `from` (1-based) on; n of them wanted.
bool Values(const std::string& line, std::size_t from, std::span<float> out) {
    const std::string rest = from - 1 < line.size() ? line.substr(from - 1) : std::string();
    std::array<float, 30> v{};
    std::array<int, 30> iv{};
    int n = 0;
    LTCX_String_Utilities::GetNum(rest, v, iv, n);
    if (n < int(out.size())) return false;
    std::copy_n(v.begin(), out.size(), out.begin());
    return true;
}

std::string First_Word(const std::string& line, std::size_t from) {
    std::string rest = from - 1 < line.size() ? line.substr(from - 1) : std::string();
    rest = Trim(rest);
    return Upper(rest.substr(0, rest.find(' ')));
}

}  // namespace

int Read_IRF_File(Kit& kit, S_State& s, std::string_view file_name) {
    Resolution_Record& r = s.fit.Fit_IRF;
    r = Resolution_Record{};
    const std::string name = Trim(file_name);
    const std::string path = name.find('.') != std::string::npos ? name : name + ".irf";
    std::ifstream in(path);
    if (!in) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Error when openning the IRF File: " + name + ".irf");
        return 1;
    }
    std::string line;
    if (!std::getline(in, line)) {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Error reading IRF File: " + name + ".irf");
        return 1;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.title = Trim(line).substr(0, 150);
    if (const std::size_t at = line.find("ireso"); at != std::string::npos) {
        std::array<float, 30> v{};
        std::array<int, 30> iv{};
        int n = 0;
        LTCX_String_Utilities::GetNum(line.substr(at + 5), v, iv, n);
        if (n == 1) r.ireso = iv[0];
    }
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = Trim(line).substr(0, std::min<std::size_t>(150, Trim(line).size()));
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        const std::string key = Upper(line.substr(0, std::min<std::size_t>(5, line.find(' '))));
        if (key == "JOBT") {
            static const char* const jobs[6] = {"XR", "XRC", "NEUT", "NEUC", "TOF", "TOFC"};
            const std::string w = First_Word(line, 5).substr(0, 4);
            for (int k = 0; k < 6; ++k)
                if (w == jobs[k]) r.job = k + 1;
            r.given[JOBT] = r.job != 0;
        } else if (key == "PROF") {
            std::array<float, 4> v{};
            if (Values(line, 5, v)) {
                r.prof_kind = int(v[0]);
                std::copy_n(v.begin() + 1, 3, r.prof_par.begin());
                r.given[PROF] = true;
            }
        } else if (key == "THRG") {
            r.given[THRG] = Values(line, 5, r.range);
        } else if (key == "WAVE") {
            r.given[WAVE] = Values(line, 5, r.wave);
        } else if (key == "GEOM") {
            const std::string w = First_Word(line, 5);
            if (!w.empty()) {
                if (w == "BRAG") r.geom = 1;
                else if (w == "DEBY") r.geom = 2;
                else if (w == "SYNC") r.geom = 3;
                else if (w.rfind("DSP", 0) == 0) r.geom = 4;
                else if (w == "TRMB") r.geom = 5;
                else if (w == "TRMF") r.geom = 6;
                if (r.geom == 3 || r.geom == 5) Values(line, 11, std::span<float>(&r.geom_par, 1));
                if (r.geom == 4) Values(line, 10, std::span<float>(&r.geom_par, 1));
                r.given[GEOM] = true;
            }
        } else if (key == "CTHM") {
            r.given[CTHM] = Values(line, 5, std::span<float>(&r.cthm, 1));
        } else if (key == "RKK") {
            r.given[RKK] = Values(line, 4, std::span<float>(&r.rkk, 1));
        } else if (key == "ASYM") {
            r.given[ASYM] = Values(line, 5, r.asym);
        } else if (key == "D2TOF") {
            r.given[D2TOF] = Values(line, 6, std::span<float>(r.d2tof).first(r.ireso == 6 ? 2 : 1));
        } else if (key == "TWOTH") {
            r.given[TWOTH] = Values(line, 6, std::span<float>(&r.twoth, 1));
        } else if (key == "TOFRG") {
            r.given[TOFRG] = Values(line, 6, r.range);
        } else if (key == "D2TOT") {
            r.given[D2TOT] = Values(line, 6, r.d2tot);
        } else if (key == "SIGMA") {
            r.given[SIGMA] = Values(line, 6, r.sigma);
        } else if (key == "GAMMA") {
            r.given[GAMMA] = Values(line, 6, r.gamma);
        } else if (key == "ALFBE") {
            r.given[ALFBE] = Values(line, 6, r.alfbe);
        } else if (key == "ALFBT") {
            r.given[ALFBT] = Values(line, 6, r.alfbt);
        } else {
            std::array<float, 30> v{};
            std::array<int, 30> iv{};
            int n = 0;
            LTCX_String_Utilities::GetNum(line, v, iv, n);
            const std::string where = " (" + path + ", line " + std::to_string(number) + ")";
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
        }
    }
    return 0;
}

}  // namespace Spectrel2006
