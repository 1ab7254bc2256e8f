// The cell, the first wavelength and the space group taken from the comment
// lines a refinement control file carries.
#include <fstream>

#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Spectrel {

namespace {

constexpr std::string_view Cell_Marker = "!     a          b         c        alpha      beta       gamma";

// Free-format numbers from the lines that follow, up to `count`; how many read.
int Read_Numbers(std::istream& in, double* out, int count) {
    int got = 0;
    std::string line;
    while (got < count && LTCX_Lines::Get_Line(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t i = 0;
        while (got < count) {
            i = line.find_first_not_of(" \t,", i);
            if (i == std::string::npos) break;
            const std::size_t j = line.find_first_of(" \t,", i);
            double v = 0;
            if (!First_Number(line.substr(i, j == std::string::npos ? std::string::npos : j - i), v)) return got;
            out[got++] = v;
            if (j == std::string::npos) break;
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
    // The refinement program writes "! Lambda1": markers are found without case.
    const auto find = [&](std::string_view marker) {
        while (LTCX_Lines::Get_Line(in, line))
            if (l_case(line).find(l_case(marker)) != std::string::npos) return true;
        return false;
    };
    if (item == "CELL") {
        if (find(Cell_Marker)) {
            double v[6];
            const int got = Read_Numbers(in, v, 6);
            for (int k = 0; k < got; ++k) st.cell[k] = v[k];
        }
        copy_cell();
    } else if (item == "WAVE") {
        if (!find("! lambda1")) return;
        double v = 0;
        if (Read_Numbers(in, &v, 1) == 1) h.wavelength = float(v);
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
