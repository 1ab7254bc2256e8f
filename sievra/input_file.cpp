// Sievra's keyword input file: one keyword a line in columns 1 to 4.
#include <fstream>

#include "crystal/cell.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/line_ends.hpp"
#include "sievra/sievra.hpp"
#include "sievra/text.hpp"
#include "math/ascii.hpp"

namespace Sievra {

void Read_Sievra_Input(LTCX_UI::Kit& kit, Sievra_State& s) {
    Sievra_Settings& st = s.settings;
    namespace MW = LTCX_Message_Windows;
    const std::string name = Trim(st.input_file);
    std::ifstream in(name);
    if (!in) {
        MW::Show_Error_Message(kit, s.messages, "Error opening the file: " + LTCX_Files::Whole_Path(name));
        st.error_flag = 1;
        return;
    }
    // A folder read as a file of no CELL line, a device as one that never
    // ends: each, and UTF-16 or a hole after the text, named as what it is.
    if (const std::string why = LTCX_Text_Files::Refusal(name, true); !why.empty()) {
        MW::Show_Error_Message(kit, s.messages, why);
        st.error_flag = 1;
        return;
    }
    int number = 0, system_line = 0;
    // Messages name the file by its whole path.
    const std::string shown = LTCX_Files::Whole_Path(name);
    st.cell_missing = "no CELL line in " + shown;
    // A value that does not read is refused at its line: no value of the
    // file is put in its place.
    auto bad = [&](const std::string& key) {
        MW::Show_Error_Message(kit, s.messages, "Bad value of " + key + " in " + shown + ", line " + std::to_string(number));
        st.error_flag = 1;
    };
    // A value out of its range is told as one that does not read: the
    // dialog could show it only as asterisks, and the run would take it.
    auto one_real = [&](const std::string& line, const std::string& key, float& target, double lo, double hi) {
        std::vector<double> v;
        if (Leading_Reals(line.size() > 4 ? std::string_view(line).substr(4) : std::string_view(), 1, v) &&
            v[0] >= lo && v[0] <= hi)
            target = float(v[0]);
        else
            bad(key);
    };
    for (std::string line; !st.error_flag && LTCX_Lines::Get_Line(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines of no keyword are passed over; bytes that no text holds are damage.
        if (LTCX_Lines::Holds_No_Text(line)) {
            MW::Show_Error_Message(kit, s.messages,
                                   "The file holds bytes that are no text: " + shown + ", line " + std::to_string(number));
            st.error_flag = 1;
            return;
        }
        if (line.size() < 4) continue;
        std::string key = line.substr(0, 4);
        LTCX_Ascii::To_Upper(key);
        const std::string from5 = line.size() > 4 ? Left(line.substr(4)) : std::string();
        const std::string from6 = line.size() > 5 ? Left(line.substr(5)) : std::string();
        if (key == "TITL") {
            st.title = LTCX_Text::Fixed_Text(Trim(from6), 80);
        } else if (key == "FILE") {
            st.reflection_file = Trim(from6);
            st.reflection_file_place = shown + ", line " + std::to_string(number);
        } else if (key == "SYST") {
            st.crystal_system = from5.empty() ? ' ' : from5[0];
            system_line = number;
        } else if (key == "CENT") {
            st.centring = from5.empty() ? ' ' : from5[0];
        } else if (key == "THRE") {
            one_real(line, key, st.threshold, 0.0, 100.0);  // per cent of the strongest
        } else if (key == "NSIG") {
            // The dialog shows n in four columns (f4.2): 9.99 at most.
            one_real(line, key, st.n_sigma, 0.0, 9.99);
        } else if (key == "HKL_") {
            const auto w = Words(from6);
            int v = 0;
            // 0 SHELX, 1 free, 2 CIF; any higher code goes with a powder
            // list (POWD), and the dialog shows its format item. A negative
            // code names no layout.
            if (!w.empty() && Integer_Of(w[0], v) && v >= 0)
                st.format_code = v;
            else
                bad(key);
        } else if (key == "LAMB" || key == "WAVE") {
            one_real(line, key, st.wavelength, 1.0e-5, 99.0);
        } else if (key == "CELL") {
            std::vector<double> v;
            const auto crystal = [&] {
                for (int k = 0; k < 3; ++k)
                    if (!LTCX_Crystal_Metrics::Cell_Length_Of_A_Crystal(float(v[std::size_t(k)])) ||
                        !(v[std::size_t(k + 3)] > 0.0 && v[std::size_t(k + 3)] < 180.0))
                        return false;
                return true;
            };
            if (Leading_Reals(from5, 6, v) && crystal()) {
                for (int k = 0; k < 3; ++k) st.lengths[std::size_t(k)] = float(v[std::size_t(k)]);
                for (int k = 0; k < 3; ++k) st.angles[std::size_t(k)] = float(v[std::size_t(k + 3)]);
                st.cell_missing.clear();
            } else {
                bad(key);
            }
        } else if (key == "POWD") {
            st.powder = true;
        } else if (key == "ANGM") {
            one_real(line, key, st.max_angle, 0.0, 180.0);
        } else if (key == "DFWH") {
            one_real(line, key, st.fwhm_factor, 0.0, 99.0);
        }
    }
    if (st.error_flag) return;
    if (st.crystal_system == ' ') {
        MW::Ask_Yes_No_Stop(kit, s.messages, "Crystallographic system was undefined! (" + shown + ", line " +
                                                 std::to_string(system_line) + ")");
        st.error_flag = 1;
        return;
    }
    st.crystal_system = LTCX_Ascii::Upper(st.crystal_system);
    if (std::string_view("MOTRHC").find(st.crystal_system) == std::string_view::npos) {
        MW::Ask_Yes_No_Stop(kit, s.messages, std::string("Illegal crystal system: ") + st.crystal_system + " (" + shown +
                                                 ", line " + std::to_string(system_line) + ")");
        st.error_flag = 1;
        return;
    }
    if (st.centring == ' ') st.centring = 'Y';
    st.centring = LTCX_Ascii::Upper(st.centring);
    if (st.centring == 'N') st.centred_allowed = false;
    if (st.centring != 'Y' && st.centring != 'N') st.centring = 'Y';
    if (const auto p = st.reflection_file.find_last_of(s.sep); p != std::string::npos)
        st.reflection_file = Trim(st.reflection_file.substr(p + 1));
    st.reflection_file_named = st.reflection_file;
}

}  // namespace Sievra
