// The term names of the shift, quartic-strain and size models by Laue class,
// taken from the lines the control file writes for them, so the dialogs and
// the file can never name a term differently.
#include <cctype>
#include <sstream>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;

namespace {

// The names of a header line, without the leading "!" and the trailing
// "(Laue: ...)" or "(Strain)" note; a harmonic is its letter, two digits and
// its sign (the file line may carry a stray character after it).
std::vector<std::string> Header_Names(const Korvel::Param_Line& line) {
    std::vector<std::string> names;
    std::istringstream in(std::string(line.header).substr(1));
    std::string w;
    while (in >> w && int(names.size()) < line.names) {
        if (w[0] == '(') break;
        if ((w[0] == 'Y' || w[0] == 'K') && w.size() > 3)
            w = w.substr(0, (w[3] == '+' || w[3] == '-') ? 4 : 3);
        names.push_back(w);
    }
    return names;
}

std::vector<std::string> Names_Of(std::span<const Korvel::Param_Line> rows) {
    std::vector<std::string> names;
    for (const Korvel::Param_Line& line : rows)
        for (std::string& n : Header_Names(line)) names.push_back(std::move(n));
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
