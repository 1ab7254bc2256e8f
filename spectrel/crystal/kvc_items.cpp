// The cell, the first wavelength and the space group taken from the comment
// lines a refinement control file carries.
#include <algorithm>
#include <fstream>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/line_ends.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Spectrel {

namespace {

constexpr std::string_view Cell_Marker = "!     a          b         c        alpha      beta       gamma";

// Numbers from the lines that follow, separated by blanks, up to `count`;
// how many read. A word that is no number ("4,7828" written with a decimal
// comma) ends the reading with `refused` naming it and its line.
int Read_Numbers(std::istream& in, double* out, int count, int& line_number, std::string& refused) {
    int got = 0;
    std::string line;
    while (got < count && LTCX_Lines::Get_Line(in, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t i = 0;
        while (got < count) {
            i = line.find_first_not_of(" \t", i);
            if (i == std::string::npos) break;
            const std::size_t j = std::min(line.find_first_of(" \t", i), line.size());
            const std::string word = line.substr(i, j - i);
            double v = 0;
            if (!LTCX_Format::Read_Real_Field(word, 0, v) || !LTCX_Narrow::Fits<float>(v)) {
                refused = "line " + std::to_string(line_number) + ": \"" + word + "\" is not a number";
                return got;
            }
            out[got++] = v;
            i = j;
        }
    }
    return got;
}

}  // namespace

void read_kvc_file(Session& s, const std::string& file_name, std::string_view item) {
    Spectrel_Params& st = s.st;
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    std::ifstream in(file_name);
    const auto copy_cell = [&] {
        for (int k = 0; k < 3; ++k)
            h.cell_lengths[std::size_t(k)] = float(st.cell[k]), h.cell_angles[std::size_t(k)] = float(st.cell[k + 3]);
    };
    if (!in) return;
    std::string line;
    int line_number = 0;
    // The refinement program writes "! Lambda1": markers are found without case.
    const auto find = [&](std::string_view marker) {
        while (LTCX_Lines::Get_Line(in, line)) {
            ++line_number;
            if (l_case(line).find(l_case(marker)) != std::string::npos) return true;
        }
        return false;
    };
    // All the values or none: what does not read is told with its file and line.
    const auto numbers = [&](double* v, int count, const char* what) {
        std::string refused;
        if (Read_Numbers(in, v, count, line_number, refused) == count) return true;
        if (refused.empty()) refused = "the file ends before its " + std::to_string(count) + " values";
        Box(s, "! The " + std::string(what) + " of " + file_name + " is not read, " + refused + " !",
            "Spectrel message: ", true);
        return false;
    };
    if (item == "CELL") {
        double v[6];
        if (find(Cell_Marker) && numbers(v, 6, "cell"))
            for (int k = 0; k < 6; ++k) st.cell[k] = v[k];
        copy_cell();
    } else if (item == "WAVE") {
        if (!find("! lambda1")) return;
        double v = 0;
        if (numbers(&v, 1, "wavelength")) h.wavelength = float(v);
    } else if (item == "SPACE_GROUP") {
        if (!find("<--Space group symbol")) return;
        const std::string symbol(
            LTCX_Text::Stripped(line.substr(0, std::min<std::size_t>(l_case(line).find("<--space group symbol"), 20))));
        if (symbol.empty()) return;
        h.spg_symbol = symbol;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(h.spg_symbol, h.space_group);
        h.spg_number = h.space_group.IT_Number;
    }
}

}  // namespace Spectrel
