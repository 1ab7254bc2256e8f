// Dialog 122: the user-given scattering sets of a pattern, analytical sets
// (label, two values, 7 or 9 coefficients) in grid 1193 and tabulated form
// factors (label, two values, then sin(theta)/lambda and value per row) in
// grid 1194.
#include <algorithm>
#include <cmath>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

constexpr int Dialog = 122, Analytical = 1193, Tabulated = 1194;
// Both the fixed height of the tabulated grid and the bound that stops the fill of points, so the
// two have to change together.
constexpr int Max_Table_Rows = 600;
constexpr std::size_t Label_Length = 4;
const char* const F = "(f12.5)";
using K = Form_Control_Kind;

// The sign of the job is ignored, so -3 counts the same as 3. For these jobs a Type 0 set is a
// label and one value, not nine coefficients.
bool Neutron(int job) { return std::abs(job) == 1 || std::abs(job) == 3; }
std::string Cell_Text(Kit& kit, int grid, int column, int row) {
    return std::string(LTCX_Text::Stripped(kit.Grid_Get_Text(grid, column, row)));
}

}  // namespace

Form_Template Scattering_Sets_Form(int pattern) {
    Form_Template t;
    t.id = Dialog;
    t.caption = "User given Scattering Sets: Pattern" + LTCX_Format::Fmt_I(pattern, 3);
    t.width = 560;
    t.height = 330;
    Form_Control a = Form_Item(Analytical, K::Grid, "", 6, 40, 548, 110);
    Form_Control b = Form_Item(Tabulated, K::Grid, "", 6, 186, 300, 110);
    auto column = [](const std::string& title, Grid_Column_Kind kind) {
        Grid_Column c;
        c.title = title, c.kind = kind, c.width = kind == Grid_Column_Kind::Text ? 30 : 44;
        if (kind == Grid_Column_Kind::Real) c.format = F;
        return c;
    };
    a.columns = {column("Label", Grid_Column_Kind::Text), column("Df'", Grid_Column_Kind::Real),
                 column("Df''", Grid_Column_Kind::Real)};
    // The coefficients take columns 4 to 12, so a full row has 12 filled cells. The OK handler
    // tells the set types apart by that number, so a column added or removed here changes its
    // cases too.
    for (int i = 1; i <= 9; ++i) a.columns.push_back(column("C" + std::to_string(i), Grid_Column_Kind::Real));
    b.columns = {column("Label", Grid_Column_Kind::Text), column("Df'", Grid_Column_Kind::Real),
                 column("Df''", Grid_Column_Kind::Real), column("sinT/L", Grid_Column_Kind::Real),
                 column("Value", Grid_Column_Kind::Real)};
    // The grids are copied into the list, so their columns must be complete by now. The buttons
    // are added afterwards, because this assignment replaces whatever the list held.
    t.controls = {Form_Item(1187, K::Label, "Total Number of Scattering Sets:", 6, 8, 140, 10),
                  Form_Item(1188, K::Edit_Field, "", 150, 6, 30, 14),
                  Form_Item(1189, K::Check_Box, "Analytical Function / Df',Df'' + internal exponential expansion coefficients",
                            6, 24, 330, 12),
                  Form_Item(1186, K::Integer_Spin, "", 340, 22, 40, 14),
                  a,
                  Form_Item(1192, K::Check_Box, "Tabulated Form Factors", 6, 170, 150, 12),
                  Form_Item(1297, K::Integer_Spin, "", 160, 168, 40, 14),
                  b};
    Add_Ok_Cancel(t, t.height - 22);
    return t;
}

// Fills the form from the pattern, then lets the handlers below work on the form alone. The
// pattern is written only at the end of a successful OK.
void Scattering_Sets_Dialog(Editor& e, int pattern) {
    Kit& kit = e.kit;
    Korvel::Pattern_Entry* const in_use = Pattern_In_Use(e, pattern);
    if (!in_use) return;
    Korvel::Pattern_Entry& p = *in_use;
    if (!kit.Form_Load(Scattering_Sets_Form(pattern))) return;
    Shown_Fields fields(kit);
    auto on = [&](int id, bool b) { kit.Form_Field_State(id, b ? Field_State::Enabled : Field_State::Disabled); };
    for (int id : {1186, 1297}) {
        kit.Form_Field_Colour(id, Count_Spin_Colour);
        kit.Form_Integer_Range(id, 0, Korvel::N_SPE);
    }
    // The stored count may exceed the entries held, so the smallest of the three limits keeps the
    // loops below inside Scatt.
    const int sets = std::min({std::abs(p.Nsc), int(p.Scatt.size()), Korvel::N_SPE});
    kit.Form_Put_Text(1188, std::to_string(std::abs(p.Nsc)));
    // ---- shown, not read: the total is what the two counts make
    kit.Form_Field_State(1188, Field_State::Read_Only);
    // The rows of each grid first, then the cells.
    int m = 0, n = 0;
    for (int k = 0; k < sets; ++k) {
        const Korvel::Scatt_Factor& s = p.Scatt[std::size_t(k)];
        // A set is tabulated only if the count is negative, its Type is 0 and the job is not
        // neutron. With Nsc = -3 and Types 0, 0, 2 on another job, n becomes 2 and m becomes 1.
        // The fill loop repeats this test and must agree with it.
        if (p.Nsc < 0 && s.Type == 0 && !Neutron(p.Job)) ++n;
        else ++m;
    }
    kit.Grid_Rows(Analytical, m);
    // The table grid keeps its rows: sets are told apart by their labels.
    kit.Grid_Rows(Tabulated, Max_Table_Rows);
    int a = 0, t = 0;
    for (int k = 0; k < sets; ++k) {
        const Korvel::Scatt_Factor& s = p.Scatt[std::size_t(k)];
        const std::string& label = p.Scatt_Names[std::size_t(k)];
        if (p.Nsc < 0 && s.Type == 0 && !Neutron(p.Job)) {
            // The first point shares the row of the label. A first set with 3 points fills rows 1
            // to 3 and leaves t at 4; the next set steps to 5, so row 4 stays empty.
            ++t;
            kit.Grid_Put_Text(Tabulated, 1, t, label);
            fields.Put_Cell(Tabulated, 2, t, s.Value1, F);
            fields.Put_Cell(Tabulated, 3, t, s.Value2, F);
            for (int i = 0; i < s.N_Pairs && t <= Max_Table_Rows; ++i, ++t) {
                fields.Put_Cell(Tabulated, 4, t, s.X[std::size_t(i)], F);
                fields.Put_Cell(Tabulated, 5, t, s.Y[std::size_t(i)], F);
            }
            // Without points t still stands on the label row, so it is moved on by hand to keep
            // the empty row.
            if (s.N_Pairs < 1) ++t;
            continue;  // the empty row after each table
        }
        ++a;
        kit.Grid_Put_Text(Analytical, 1, a, label);
        fields.Put_Cell(Analytical, 2, a, s.Value1, F);
        // The remaining cells stay empty on purpose: two filled cells are what the OK handler
        // reads back as this kind of set.
        if (s.Type == 0 && Neutron(p.Job)) continue;
        fields.Put_Cell(Analytical, 3, a, s.Value2, F);
        // With the label and two values this makes 10, 12 or 3 filled cells, matching the cases in
        // the OK handler.
        const int coeffs = s.Type == 1 ? 7 : s.Type == 0 ? 9 : 0;
        for (int i = 0; i < coeffs; ++i) fields.Put_Cell(Analytical, 4 + i, a, s.Coeff[std::size_t(i)], F);
    }
    kit.Form_Put_Integer(1186, m);
    kit.Form_Put_Integer(1297, n);
    kit.Form_Put_Check(1189, m > 0);
    kit.Form_Put_Check(1192, n > 0);
    on(1186, m > 0), on(Analytical, m > 0);
    on(1297, n > 0), on(Tabulated, n > 0);
    // An unreadable count is taken as 0, and the result is held within 0 to N_SPE whatever was
    // typed.
    auto count = [&](int id) {
        int v = 0;
        if (!kit.Form_Get_Integer(id, v)) v = 0;
        kit.Form_Read_Failed();
        return std::clamp(v, 0, Korvel::N_SPE);
    };
    Frame_Handlers h;
    // The handlers capture locals of this function by reference, so they must not be called after
    // it returns.
    h.field = [&](const Form_Message& msg) {
        const int id = msg.value2;
        if (id == 1186 || id == 1297) {
            const int grid = id == 1186 ? Analytical : Tabulated;
            const int c = count(id);
            on(grid, c > 0);
            // A count of 0 only disables the grid and leaves its rows alone. The tabulated grid is
            // never resized here.
            if (id == 1186 && c > 0 && c != kit.Grid_Row_Count(Analytical)) kit.Grid_Rows(Analytical, c);
        } else if (msg.value1 == msg.value2 && (id == 1189 || id == 1192)) {
            const bool b = kit.Form_Get_Check(id);
            const int spin = id == 1189 ? 1186 : 1297, grid = id == 1189 ? Analytical : Tabulated;
            on(spin, b);
            // Ticking the box with a count of 0 frees the spin but not the grid, which waits for a
            // positive count.
            on(grid, b && count(spin) > 0);
        }
    };
    h.ok = [&] {
        kit.Form_Read_Failed();
        // An unticked box counts as no sets, whatever its spin still shows.
        const int rows = kit.Form_Get_Check(1189) ? count(1186) : 0;
        const int tables = kit.Form_Get_Check(1192) ? count(1297) : 0;
        // Each count may reach N_SPE by itself, so the sum needs its own check.
        if (rows + tables > Korvel::N_SPE) {
            MW::Show_Error_Message(kit, e.boxes, "Input values are incorrect");
            return false;
        }
        std::vector<Korvel::Scatt_Factor> out;
        std::vector<std::string> names;
        bool ok = true;
        auto value = [&](int grid, int column, int row, float model, float& v) {
            // The read stands before the && so that every cell is still read after one has failed.
            ok = fields.Get_Cell(grid, column, row, model, v) && ok;
        };
        // Old values are matched by position in the new list, not by label; past the end a default
        // set stands in.
        const auto old = [&](std::size_t k) { return k < p.Scatt.size() ? p.Scatt[k] : Korvel::Scatt_Factor{}; };
        bool coefficients = false;
        for (int r = 1; r <= rows; ++r) {
            // Counts filled cells from the left up to the first gap. A blank row gives 0 and a
            // label with two values and five coefficients gives 8; both are refused below.
            int filled = 0;
            while (filled < 12 && !Cell_Text(kit, Analytical, filled + 1, r).empty()) ++filled;
            Korvel::Scatt_Factor s;
            const Korvel::Scatt_Factor was = old(out.size());
            switch (filled) {
                case 2: s.Type = 0; break;
                case 3: s.Type = 2; break;
                case 10: s.Type = 1, coefficients = true; break;
                case 12: s.Type = 0, coefficients = true; break;
                default:
                    MW::Show_Error_Message(kit, e.boxes, "Format is incompatible");
                    return false;
            }
            std::string label = Cell_Text(kit, Analytical, 1, r).substr(0, Label_Length);
            value(Analytical, 2, r, was.Value1, s.Value1);
            if (filled >= 3) value(Analytical, 3, r, was.Value2, s.Value2);
            // With 10 filled cells i runs from 0 to 6, with 12 from 0 to 8, and with 2 or 3 the
            // loop does not run.
            for (int i = 0; i + 3 < filled; ++i) value(Analytical, 4 + i, r, was.Coeff[std::size_t(i)], s.Coeff[std::size_t(i)]);
            out.push_back(s);
            names.push_back(label);
        }
        // Tabulated sets: a label opens each; its points run to the next label.
        const int table_rows_now = kit.Grid_Row_Count(Tabulated);
        int found = 0;
        for (int r = 1; r <= table_rows_now && tables > 0; ++r) {
            if (Cell_Text(kit, Tabulated, 1, r).empty()) continue;
            // Labels beyond the count are ignored; found then ends at tables + 1, which still
            // passes the check below.
            if (++found > tables) break;
            Korvel::Scatt_Factor s;
            const Korvel::Scatt_Factor was = old(out.size());
            names.push_back(Cell_Text(kit, Tabulated, 1, r).substr(0, Label_Length));
            value(Tabulated, 2, r, was.Value1, s.Value1);
            value(Tabulated, 3, r, was.Value2, s.Value2);
            // The q == r test admits the label row itself, which holds the first point. Rows
            // without a sinT/L cell are skipped and do not end the table.
            for (int q = r; q <= table_rows_now && (q == r || Cell_Text(kit, Tabulated, 1, q).empty()); ++q) {
                if (Cell_Text(kit, Tabulated, 4, q).empty()) continue;
                if (s.N_Pairs >= Korvel::N_SCATT_PAIRS) {
                    ok = false;
                    break;
                }
                const std::size_t i = std::size_t(s.N_Pairs++);
                value(Tabulated, 4, q, i < was.X.size() ? was.X[i] : 0.0f, s.X[i]);
                value(Tabulated, 5, q, i < was.Y.size() ? was.Y[i] : 0.0f, s.Y[i]);
            }
            out.push_back(s);
        }
        // The file holds either coefficients or tables for all sets of a pattern.
        if (found < tables || (tables > 0 && coefficients)) {
            MW::Show_Error_Message(kit, e.boxes, "Input values are incorrect");
            return false;
        }
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some cells are undefined"));
            return false;
        }
        p.Scatt = std::move(out);
        for (std::size_t k = 0; k < p.Scatt_Names.size(); ++k) p.Scatt_Names[k] = k < names.size() ? names[k] : p.Scatt_Names[k];
        // The sign marks tables: 1 row and 2 tables give -3, 3 rows alone give 3. Names beyond the
        // new count keep their old text.
        p.Nsc = tables > 0 ? -(rows + tables) : rows;
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Dialog, "dialog_patscatterform.htm", h);
}

}  // namespace Tabrell
