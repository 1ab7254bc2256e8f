// What a loaded dialog shows, taken before it is built again (with other
// grid columns) and put back after: the typed cells, boxes and pages stay.
#include <algorithm>

#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;

namespace {

// Finds a control's template by form id and control id, since the same control id can stand on
// several forms. The pointer refers into `forms`, and null means that the rebuilt dialog has no
// such control.
const Form_Control* Find_Control(const std::vector<Form_Template>& forms, int form, int id) {
    for (const Form_Template& t : forms)
        if (t.id == form)
            for (const Form_Control& c : t.controls)
                if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

Form_Snapshot Take_Snapshot(Kit& kit, const std::vector<Form_Template>& forms) {
    Form_Snapshot s;
    for (const Form_Template& t : forms) {
        // The reads below name a control but not its form, so the form has to be selected first.
        kit.Form_Select(t.id);
        for (const Form_Control& c : t.controls) {
            if (c.kind == Form_Control_Kind::Check_Box) s.fields.push_back({t.id, c.id, kit.Form_Get_Check(c.id) ? 1 : 0});
            if (c.kind == Form_Control_Kind::Combo_Box) s.fields.push_back({t.id, c.id, kit.Form_Get_Option(c.id)});
            if (c.kind == Form_Control_Kind::Tab_Control) s.fields.push_back({t.id, c.id, kit.Form_Tab_Current(c.id)});
            if (c.kind != Form_Control_Kind::Grid) continue;
            const int rows = kit.Grid_Row_Count(c.id);
            for (int r = 1; r <= rows; ++r)
                for (std::size_t k = 0; k < c.columns.size(); ++k) {
                    // The kit counts grid columns from 1 and the template's vector from 0.
                    const int column = int(k) + 1;
                    const bool check = c.columns[k].kind == Grid_Column_Kind::Check_Box;
                    s.cells.push_back({t.id, c.id, column, r, check,
                                       check ? (kit.Grid_Get_Check(c.id, column, r) ? "1" : "0")
                                             : kit.Grid_Get_Text(c.id, column, r)});
                }
        }
    }
    return s;
}

// Cells are matched by column number, not by title: a snapshot of six columns put into a grid of
// four loses columns 5 and 6. Combo boxes listed in `keep_options_of` keep the choice the rebuilt
// dialog gave them, and a stored choice or tab page of 0 or less is not put back.
void Put_Snapshot(Kit& kit, const Form_Snapshot& s, const std::vector<Form_Template>& forms,
                  const std::vector<int>& keep_options_of) {
    for (const Form_Snapshot::Cell& c : s.cells) {
        const Form_Control* g = Find_Control(forms, c.form, c.grid);
        if (!g || c.column > int(g->columns.size())) continue;  // a column the new grid lacks
        kit.Form_Select(c.form);
        if (c.row > kit.Grid_Row_Count(c.grid)) continue;
        if (c.check) {
            kit.Grid_Put_Check(c.grid, c.column, c.row, c.text == "1");
            // In a grid from Code_Grid the value stands just before its box, so a tick in column 2
            // turns the value in column 1 blue and a cleared box turns it black.
            kit.Grid_Cell_Colour(c.grid, c.column - 1, c.row, c.text == "1" ? Colour{0, 0, 255} : Colour{0, 0, 0});
        } else {
            kit.Grid_Put_Text(c.grid, c.column, c.row, c.text);
        }
    }
    for (const Form_Snapshot::Field& f : s.fields) {
        const Form_Control* c = Find_Control(forms, f.form, f.id);
        if (!c) continue;
        kit.Form_Select(f.form);
        if (c->kind == Form_Control_Kind::Check_Box) kit.Form_Put_Check(f.id, f.value != 0);
        if (c->kind == Form_Control_Kind::Combo_Box &&
            std::find(keep_options_of.begin(), keep_options_of.end(), f.id) == keep_options_of.end() && f.value > 0)
            kit.Form_Put_Option(f.id, f.value);
        if (c->kind == Form_Control_Kind::Tab_Control && f.value > 0) kit.Form_Tab_Page(f.id, f.value);
    }
}

}  // namespace Tabrell
