// The term names of the shift, quartic-strain and size models by Laue class,
// taken from the lines the control file writes for them, so the dialogs and
// the file can never name a term differently.

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;

namespace {

// The names of the coefficients a line writes, as its rows give them.
std::vector<std::string> Names_Of(std::span<const Korvel::Param_Line> rows) {
    std::vector<std::string> names;
    for (const Korvel::Param_Line& line : rows)
        for (const Korvel::Kvc_Field& f : line.line.rows.first(std::size_t(line.Names())))
            names.emplace_back(f.name);
    return names;
}

}  // namespace

std::vector<std::string> Shift_Labels(int code) { return Names_Of(Korvel::Shift_Row(code)); }

std::vector<std::string> Strain_Labels(int code) {
    return code == 0 || code == -1 ? std::vector<std::string>{} : Names_Of(Korvel::Strain_Row(1, code));
}

std::vector<std::string> Size_Labels(int code) {
    return code >= 15 && code <= 22 ? Names_Of(Korvel::Size_Row(code)) : std::vector<std::string>{};
}

Form_Control Term_Grid(int id, const std::vector<std::string>& names, int x, int y, int width) {
    std::vector<std::string> labels = names;
    while (labels.size() < 4) labels.push_back(" ");  // a grid shows four pairs at least
    return Code_Grid(id, labels, "(f12.6)", x, y, width);
}

void Set_Term_Blanks(Kit& kit, int grid, const std::vector<std::string>& names) {
    for (int k = int(names.size()) + 1; k <= 4; ++k)
        for (int column : {2 * k - 1, 2 * k}) kit.Grid_Cell_State(grid, column, 1, Field_State::Read_Only);
}

}  // namespace Tabrell
