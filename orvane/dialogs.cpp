// The dialogs of the visualiser: those that shape the plot (circles, zone
// axis, cells of the 3D view, plane angles, limits, intensity window) and
// those that change the crystal (space group, resolution, cells typed or
// changed live with sliders, tolerances), with the handler of the field
// changes of the three that stay open while their changes act at once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "crystal/cell_reduction.hpp"
#include "math/fixed_text.hpp"
#include "orvane/dialog_tables.hpp"
#include "orvane/visualiser.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Orvane {

using LTCX_UI::Field_State;
using LTCX_UI::Form_Message_Kind;

namespace {

// Runs each dialog through the kit: load its form, fill it from the Visualiser, wait, read it
// back, unload it. A dialog that waits here takes its messages from Next_Form_Message, which also
// serves the live dialogs 106, 112 and 115 standing open beside it. The live ones return as soon
// as they are shown; their messages reach Live_Dialog_Message, which passes field changes to
// Field_Changed, and that updates the state and redraws. The kit acts on one selected form, so
// code that may have let another form in selects its own again before it touches a control.
LTCX_UI::Kit& Kit(Visualiser& v) { return v.kit; }

std::string Trimmed(const std::string& s) { return std::string(LTCX_Text::Trimmed(s)); }

// Selects the form as well, since the Form_ and Grid_ calls that follow carry no form number. When
// either step fails the callers return with the Visualiser's settings as they were.
bool Load(Visualiser& v, int id) { return Kit(v).Form_Load(Dialog_Template(id)) && Kit(v).Form_Select(id); }

// The next message of a form shown semi-modeless: those of the dialogs left
// open beside it are served on the way, the form reselected after them.
LTCX_UI::Form_Message Next_Form_Message(Visualiser& v) {
    // Remembered before the wait, because serving a live dialog selects that dialog's form.
    const int form = Kit(v).Form_Selected();
    for (;;) {
        const LTCX_UI::Form_Message m = Kit(v).Wait_Form_Message();
        // A message of a live dialog is handed on unless it is the very form waited for; one from
        // a form that is not live goes back to the caller.
        if (m.form == form || !Is_Live_Dialog(m.form)) return m;
        Live_Dialog_Message(v, m);
        Kit(v).Form_Select(form);
    }
}

// A read of the selected form that failed is refused in a box naming the
// field (false); true when every read since the last look held a number.
bool Numbers_Read(Visualiser& v) {
    // The failure gathers over many reads and is cleared by looking at it. Code that wants a
    // verdict on its own reads therefore calls Form_Read_Failed once beforehand and discards the
    // answer.
    if (!Kit(v).Form_Read_Failed()) return true;
    Show_Error(v, Kit(v).Form_Read_Failure());
    return false;
}

// A form shown semi-modeless and served until OK (true), Cancel or a close.
// An OK whose `readable` refuses what the form holds (it has said why)
// leaves the form open, nothing taken.
bool Wait_For_OK(Visualiser& v, const std::function<bool()>& readable = {}) {
    Kit(v).Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    for (;;) {
        const LTCX_UI::Form_Message m = Next_Form_Message(v);
        if (m.kind == Form_Message_Kind::Push_Button && m.value1 == 1 && readable) {
            const int form = Kit(v).Form_Selected();
            // Drops a failure left by earlier reads, which would otherwise refuse a form that is
            // now in order.
            Kit(v).Form_Read_Failed();
            const bool ok = readable();
            // The check may have put up an error box, so the form is selected again before the
            // wait goes on or the caller reads the values.
            Kit(v).Form_Select(form);
            if (!ok) continue;
        }
        if (m.kind == Form_Message_Kind::Push_Button && (m.value1 == 1 || m.value1 == 2)) return m.value1 == 1;
        if (m.kind == Form_Message_Kind::Close_Request) return false;
    }
}

// The old value is the fallback for a read that fails, so the quantity stays as it was instead of
// becoming 0.
float Get_Real(Visualiser& v, int id, float old) {
    double x = 0;
    return Kit(v).Form_Get_Real(id, x) ? float(x) : old;
}


// The form's field changes as the two field numbers of the handler: a
// grid's cells count as the grid.
void Dispatch_Field_Change(Visualiser& v, const LTCX_UI::Form_Message& m) {
    // Field_Changed acts only on two equal numbers, so a grid's id is passed twice. With control 0
    // the two values go through as they came, and a differing pair is dropped there.
    if (m.control != 0)
        Field_Changed(v, m.control, m.control);
    else
        Field_Changed(v, m.value1, m.value2);
}

// The dialogs that act while open (106, 112, 115) stand beside the main
// window, which stays live; their messages come through the main loop
// (Live_Dialog_Message).
bool& Live_Shown(Visualiser& v, int form) {
    // A number other than 106 and 112 lands on the third flag, so it must have passed
    // Is_Live_Dialog, or be known to be 115, before this is asked.
    return v.view.Live_Shown[form == 106 ? 0 : form == 112 ? 1 : 2];
}

// The form must be loaded, filled and still selected, as its number is taken from the selection.
// The flag has to be up for the dialog to work: Live_Dialog_Message and Close_Live_Dialog ignore a
// form whose flag is down.
void Open_Live_Dialog(Visualiser& v) {
    Live_Shown(v, Kit(v).Form_Selected()) = true;
    Kit(v).Form_Report_Changes(true, false);
    Kit(v).Modeless_Form_Show(-1, -1);
}

}  // namespace

bool Is_Live_Dialog(int form) { return form == 106 || form == 112 || form == 115; }

void Close_Live_Dialog(Visualiser& v, int id) {
    if (!Is_Live_Dialog(id) || !Live_Shown(v, id)) return;
    // With the flag down a second call for this dialog returns at the test above, so the form is
    // not unloaded twice.
    Live_Shown(v, id) = false;
    Kit(v).Form_Select(id);
    Kit(v).Form_Unload();
    View_State& s = v.view;
    if (id == 112) s.ED_Dialog_Open = false;
    if (id == 106) {
        Kit(v).Set_Menu_Check(Cmd::Plot_Cell, false);
        s.Cell_Dialog_Open = s.Show_Cell = false;
        // The ticks of the movement grid last as long as the dialog: once it closes, every cell in
        // use moves again.
        for (int c = 0; c < v.crystal.Num_Cells && c < Max_Cells; ++c) s.Cell_Move_Flags[c] = true;
    }
}

// True means that the message belonged to an open live dialog, even if nothing was done with it;
// false leaves it to the caller. A late message of a dialog already closed fails the flag test and
// so does not select an unloaded form.
bool Live_Dialog_Message(Visualiser& v, const LTCX_UI::Form_Message& m) {
    if (!Is_Live_Dialog(m.form) || !Live_Shown(v, m.form)) return false;
    Kit(v).Form_Select(m.form);
    if (m.kind == Form_Message_Kind::Field_Changed) {
        Dispatch_Field_Change(v, m);
    } else if (m.kind == Form_Message_Kind::Push_Button && m.value1 == 1066) {
        Calculate_Cell_Button(v);
    } else if ((m.kind == Form_Message_Kind::Push_Button && (m.value1 == 1 || m.value1 == 2 || m.value1 == 1037)) ||
               m.kind == Form_Message_Kind::Close_Request) {
        Close_Live_Dialog(v, m.form);
    }
    return true;
}

namespace {

// Dialog_Unit_Cell puts this text into a field that is read back as six numbers, so the blanks
// between the columns matter. A length up to 9999.99999 takes 10 of its 11 places and keeps one
// blank before it; a longer one would run into its neighbour.
std::string Cell_Text(const Cell_Type& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%11.5f%11.5f%11.5f%10.3f%10.3f%10.3f", c.lengths[0], c.lengths[1], c.lengths[2],
                  c.angles[0], c.angles[1], c.angles[2]);
    return buf;
}

// A typed field of `count` numbers (Typed_Reals): empty when it holds them
// (in `vet`), else its refusal naming the field.
std::string Typed_Numbers(Visualiser& v, int id, std::size_t count, std::array<float, 20>& vet) {
    return LTCX_UI::Typed_Reals(Kit(v), id, std::span<float>(vet.data(), count));
}

// The first six places of x are a, b, c, alpha, beta, gamma; the others are not used. The library
// reports through a global flag, cleared first so that an old error cannot refuse a good cell. On
// failure the message is shown, the cell is overwritten with the fallback and false is returned.
bool Set_Cell(Visualiser& v, const std::array<float, 20>& x, Cell_Type& cell, const Cell_Type& fallback) {
    LTCX_Crystal_Metrics::Init_Err_Crys();
    LTCX_Crystal_Metrics::Set_Crystal_Cell({x[0], x[1], x[2]}, {x[3], x[4], x[5]}, cell);
    if (!LTCX_Crystal_Metrics::ERR_Crys) return true;
    Show_Error(v, Trimmed(LTCX_Crystal_Metrics::ERR_Crys_Mess));
    cell = fallback;
    return false;
}

// Dialog 115: the row of a crystal system, none for another text.
const Crystal_System_Row* System_Row(const std::string& system) {
    // The names must match exactly, so callers trim the text first. With no row found, nothing is
    // fixed and no parameter counts as free.
    for (const Crystal_System_Row& row : Crystal_System_Rows)
        if (system == row.name) return &row;
    return nullptr;
}

// For Hexagonal, {5, 6, 8, 80, 80, 80} becomes {5, 5, 8, 90, 90, 120}. One pass is enough to copy
// a, since no row of the table changes a itself.
void Fix_Values(const std::string& system, std::array<float, 6>& e) {
    const Crystal_System_Row* row = System_Row(system);
    if (!row) return;
    for (int q = 0; q < 6; ++q)
        if (row->fixed[q] == Same_As_A)
            e[q] = e[0];
        else if (row->fixed[q] != Keep)
            e[q] = row->fixed[q];
}

// State and field are set together because Apply_Dynamic_Cell reads the fields back into
// Cell_Edit: a value put into the state alone would be overwritten there.
void Put_Parameter(Visualiser& v, int q, float value) {
    v.dynamic.Cell_Edit[q] = value;
    Kit(v).Form_Put_Real(Dynamic_Cell_Rows[q].value, value, q < 3 ? "(f12.4)" : "(f10.3)");
}

// Writes the new value into its field first, then lets Apply_Dynamic_Cell read all six fields
// back, build the cell and turn the axes. The redraw follows in Field_Changed.
void Slider_Moved(Visualiser& v, int field) {
    Kit(v).Form_Select(115);
    // The sliders are numbered 1057 to 1062 in the order of the rows, so the difference is the
    // parameter's index.
    const int q = field - 1057;
    int s = 0;
    Kit(v).Form_Get_Integer(field, s);
    Dynamic_Cell_Data& d = v.dynamic;
    // The slider gives a relative change from the reference, not from the current value: with a
    // reference of 8 and s = 25, a scale of 100 gives 10 and a scale of 1000 gives 8.2. Moving
    // back to 0 therefore restores the reference.
    auto value = [&](int p) { return (float(s) / d.Slider_Scale[p] + 1.0f) * d.Cell_Reference[p]; };
    // A free parameter follows its slider; the lengths tied to a follow
    // a's, sliders and all.
    const Crystal_System_Row* row = System_Row(Trimmed(d.Crystal_System_Text));
    if (row && row->free[q]) {
        Put_Parameter(v, q, value(q));
        if (q == 0)
            for (int p = 1; p < 3; ++p)
                if (row->fixed[p] == Same_As_A) {
                    // A tied length takes the value of a itself, not its own reference scaled, so
                    // the two stay equal. Cubic moves b and c here, Tetragonal b alone.
                    Kit(v).Form_Put_Integer(Dynamic_Cell_Rows[p].slider, s);
                    Put_Parameter(v, p, d.Cell_Edit[0]);
                }
    }
    int status = 0;
    std::string message;
    Apply_Dynamic_Cell(v, status, message);
}

void Fine_Box_Changed(Visualiser& v, int field) {
    Kit(v).Form_Select(115);
    int p = 0;
    while (p < 6 && Dynamic_Cell_Rows[p].fine != field) ++p;
    // The ids of the Fine boxes do not follow the order of the rows (1510 belongs to c, 1509 to
    // alpha), hence the search; a field that is none of them is ignored.
    if (p == 6) return;
    const Dynamic_Cell_Row& row = Dynamic_Cell_Rows[p];
    Dynamic_Cell_Data& d = v.dynamic;
    // The value reached becomes the reference before the slider returns to 0, so a change of scale
    // leaves the parameter where it is. If a was moved from 10 to 12, position 25 at a scale of
    // 1000 then gives 12.3, not 10.25. Unticking the box does the same.
    d.Cell_Reference[p] = d.Cell_Edit[p];
    Kit(v).Form_Put_Integer(row.slider, 0);
    std::string t = "100%";
    d.Slider_Scale[p] = 100;
    if (Kit(v).Form_Get_Check(field)) d.Slider_Scale[p] = row.fine_divisor, t = row.fine_text;
    Kit(v).Form_Put_Text(row.left_label, "-" + t);
    Kit(v).Form_Put_Text(row.right_label, "+" + t);
}

// The end of a modal dialog: unloaded; true (cancelled) unless OK.
bool Close_Form(Visualiser& v, int id, bool ok) {
    // The form is selected by its number, whatever was selected last, so that the right one is
    // unloaded.
    Kit(v).Form_Select(id);
    Kit(v).Form_Unload();
    // Inverted for the callers, which return true for a cancelled dialog and also for one that
    // could not be loaded.
    return !ok;
}

// A dialog of real fields only: shown with the values, read back after OK.
struct Real_Field {
    int id;
    // Points at the setting itself, which is shown on opening, written after OK, and serves as the
    // fallback of its own read.
    float* value;
    const char* format;
};
bool Real_Fields_Dialog(Visualiser& v, int id, std::initializer_list<Real_Field> fields) {
    if (!Load(v, id)) return true;
    for (const Real_Field& f : fields) Kit(v).Form_Put_Real(f.id, *f.value, f.format);
    // This check reads every field just to raise the failure flag and stores nothing. The settings
    // are written after the wait, so one bad field keeps all of them from being taken.
    const bool ok = Wait_For_OK(v, [&] {
        double x = 0;
        for (const Real_Field& f : fields) Kit(v).Form_Get_Real(f.id, x);
        return Numbers_Read(v);
    });
    if (ok)
        for (const Real_Field& f : fields) *f.value = Get_Real(v, f.id, *f.value);
    return Close_Form(v, id, ok);
}

// Column 3 is the Select column; the form of dialog 112 must be selected.
void Check_Plane_Column(Visualiser& v, int row, bool on) { Kit(v).Grid_Put_Check(1043, 3, row, on); }

}  // namespace

// ---------------------------------------------------------------- plot dialogs

bool Dialog_Resolution_Circles(Visualiser& v) {
    Plot_Settings& p = v.plot;
    std::array<long, 10> work{};
    // Colours are chosen on this working copy and reach Circle_List on OK, so Cancel drops them.
    for (int k = 0; k < 10; ++k) work[k] = p.Circle_List[k].Colour;
    if (!Load(v, 103)) return true;
    LTCX_UI::Kit& kit = Kit(v);
    kit.Form_Put_Real(1005, v.crystal.D_Min, "(f8.4)");
    kit.Grid_Rows(1009, 5);
    for (int r = 1; r <= 5; ++r) {
        char a[8], b[8];
        std::snprintf(a, sizeof a, "%2d", r), std::snprintf(b, sizeof b, "%2d", r + 5);
        kit.Grid_Put_Text(1009, 1, r, a), kit.Grid_Put_Text(1009, 6, r, b);
        // ---- the circles' numbers, shown, not typed
        kit.Grid_Cell_State(1009, 1, r, LTCX_UI::Field_State::Read_Only);
        kit.Grid_Cell_State(1009, 6, r, LTCX_UI::Field_State::Read_Only);
    }
    for (int i = 0; i < std::clamp(p.Circle_Count, 0, 10); ++i) {
        // Circle i = 7 falls in row 3 with an offset of 5: its tick goes to column 7, its d to 8
        // and its colour to 9.
        const int row = i % 5 + 1, col = i < 5 ? 0 : 5;
        kit.Grid_Put_Check(1009, col + 2, row, true);
        kit.Grid_Put_Real(1009, col + 3, row, p.Circle_List[i].D, "(f8.4)");
        kit.Grid_Cell_Colour(1009, col + 4, row, LTCX_UI::Colour_From_RGB(p.Circle_List[i].Colour));
    }
    kit.Form_Report_Changes(true, false);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    bool ok = false;
    for (;;) {
        const LTCX_UI::Form_Message m = Next_Form_Message(v);
        if (m.kind == Form_Message_Kind::Push_Button && m.value1 == 1) {
            // Every circle ticked has its d, and the resolution a number.
            kit.Form_Read_Failed();
            double d = 0;
            kit.Form_Get_Real(1005, d);
            for (int col : {0, 5})
                for (int row = 1; row <= 5; ++row)
                    if (kit.Grid_Get_Check(1009, col + 2, row)) kit.Grid_Get_Real(1009, col + 3, row, d);
            if (!Numbers_Read(v)) continue;
        }
        if (m.kind == Form_Message_Kind::Push_Button && (m.value1 == 1 || m.value1 == 2)) {
            ok = m.value1 == 1;
            break;
        }
        if (m.kind == Form_Message_Kind::Close_Request) break;
        // From here on a single changed cell of the grid is handled; value1 holds its column and
        // row packed together. Changes of other fields need no action before OK.
        if (m.kind != Form_Message_Kind::Field_Changed || m.control != 1009 || m.value1 != m.value2) continue;
        const int col = LTCX_UI::Cell_Column(m.value1), row = LTCX_UI::Cell_Row(m.value1);
        if (row < 1 || row > 5) continue;
        // The inverse of the placing above: column 7 and row 3 give slot 5 + 3 - 1 = 7.
        const int group = col >= 6 ? 5 : 0, slot = group + row - 1;
        if (col == 2 || col == 7) {
            const bool on = kit.Grid_Get_Check(1009, col, row);
            // An unticked circle shows black, but its colour stays in the working copy and returns
            // when it is ticked again.
            kit.Grid_Cell_Colour(1009, col + 2, row,
                                 on ? LTCX_UI::Colour_From_RGB(work[slot]) : LTCX_UI::Colour{0, 0, 0});
        } else if (col == 5 || col == 10) {
            // Unticked at once, so that the next click on the cell is a change again.
            kit.Grid_Put_Check(1009, col, row, false);
            const LTCX_UI::Colour_Choice c = kit.Choose_Colour(LTCX_UI::Colour_From_RGB(work[slot]));
            if (c.confirmed) {
                work[slot] = LTCX_UI::RGB_Number(c.colour);
                kit.Grid_Cell_Colour(1009, col - 1, row, c.colour);
            }
        }
    }
    if (ok) {
        v.crystal.D_Min = Get_Real(v, 1005, v.crystal.D_Min);
        // The list is rebuilt from the ticked rows and its gaps close up: ticks in slots 0, 2 and
        // 7 become entries 0, 1 and 2, each with its own colour, and stand in the first three rows
        // when the dialog is next opened.
        p.Circle_Count = 0;
        for (int group = 0; group < 2; ++group)
            for (int row = 1; row <= 5; ++row) {
                const int col = group * 5;
                double d = 0;
                if (!kit.Grid_Get_Check(1009, col + 2, row) || !kit.Grid_Get_Real(1009, col + 3, row, d)) continue;
                p.Circle_List[p.Circle_Count++] = {work[group * 5 + row - 1], float(d)};
            }
    }
    return Close_Form(v, 103, ok);
}

// Returns -1 when the form could not be loaded, was cancelled or was left blank, 1 when the
// indices were read but no basis was found, and 0 when the view was set to the zone.
int Dialog_Zone_Axis(Visualiser& v) {
    if (!Load(v, 105)) return -1;
    int result = -1;
    // Three indices, or nothing: another text is refused naming the field.
    const auto readable = [&v] {
        std::array<float, 20> x{};
        if (Trimmed(Kit(v).Form_Get_Text(1034)).empty()) return true;
        const std::string refused = Typed_Numbers(v, 1034, 3, x);
        if (refused.empty()) return true;
        Show_Error(v, refused + " (three indices u v w)");
        return false;
    };
    if (Wait_For_OK(v, readable)) {
        std::array<float, 20> x{};
        // The check kept its numbers to itself, so the field is read again. A blank field passes
        // that check too and is sorted out here, leaving the result at -1.
        if (!Trimmed(Kit(v).Form_Get_Text(1034)).empty() && Typed_Numbers(v, 1034, 3, x).empty()) {
            const Vec3<int> uvw{Nint(x[0]), Nint(x[1]), Nint(x[2])};
            LTCX_Crystal_Metrics::Zone_Basis_Type zone;
            bool found = false;
            // The basis is sought with D_Min and the first cell. The zone's indices and vectors
            // are stored for the plot whether or not one is found; the view direction and its
            // plane change only when it is.
            LTCX_Crystal_Metrics::Get_Basis_From_Uvw(v.crystal.D_Min, uvw, v.crystal.Cells[0], zone, found);
            v.plot.Zone_UVW = zone.uvw;
            v.plot.Zone_Vector_1 = zone.first_vector, v.plot.Zone_Vector_2 = zone.second_vector;
            result = 1;
            if (found) {
                v.view.View_Direction = 4;
                v.view.Plane_Basis = {Vec3f{float(zone.first_vector[0]), float(zone.first_vector[1]),
                                            float(zone.first_vector[2])},
                                      Vec3f{float(zone.second_vector[0]), float(zone.second_vector[1]),
                                            float(zone.second_vector[2])}};
                result = 0;
            }
        }
    }
    Kit(v).Form_Select(105);
    Kit(v).Form_Unload();
    return result;
}

void Dialog_Cells_Settings(Visualiser& v) {
    if (Live_Shown(v, 106)) {  // open already: shown again in front
        Kit(v).Form_Select(106);
        Kit(v).Modeless_Form_Show(-1, -1);
        return;
    }
    if (!Load(v, 106)) return;
    LTCX_UI::Kit& kit = Kit(v);
    for (int b = 0; b < v.crystal.Num_Cells && b < Max_Cells; ++b) {
        kit.Grid_Put_Check(1035, b + 1, 1, v.view.Cell_Plot_Flags[b]);
        kit.Grid_Put_Check(1036, b + 1, 1, v.view.Cell_Move_Flags[b]);
    }
    kit.Grid_Rows(1046, 6);
    // Each cell has two rows, one for either end of its ranges: cell c has rows 2 * c + 1 and 2 *
    // c + 2, so the upper end for cell 1 is in row 4.
    for (int c = 0; c < Max_Cells; ++c)
        for (int axis = 0; axis < 3; ++axis)
            for (int m = 0; m < 2; ++m) kit.Grid_Put_Integer(1046, axis + 1, 2 * c + m + 1, v.plot.Cell_Ranges[c][axis][m]);
    v.view.Cell_Dialog_Open = true;
    Open_Live_Dialog(v);
}

void Read_Cell_Ranges(Visualiser& v) {
    // Read whole first: a cell that holds no whole number is refused
    // naming it, and the ranges stay as they were.
    auto ranges = v.plot.Cell_Ranges;
    Kit(v).Form_Read_Failed();
    // Rows beyond the cells in use are not read, so their contents cannot cause a refusal. The row
    // is turned back into its place: row 4 gives cell (4 - 1) / 2 = 1 and end (4 - 1) % 2 = 1.
    for (int axis = 0; axis < 3; ++axis)
        for (int row = 1; row <= 2 * std::min(v.crystal.Num_Cells, Max_Cells); ++row)
            Kit(v).Grid_Get_Integer(1046, axis + 1, row, ranges[(row - 1) / 2][axis][(row - 1) % 2]);
    if (Numbers_Read(v)) v.plot.Cell_Ranges = ranges;
}

void Dialog_ED_Angles(Visualiser& v) {
    if (Live_Shown(v, 112)) {  // open already: shown again in front
        Kit(v).Form_Select(112);
        Kit(v).Modeless_Form_Show(-1, -1);
        return;
    }
    if (!Load(v, 112)) return;
    LTCX_UI::Kit& kit = Kit(v);
    const int n = std::min(v.ed.Num_Planes, Max_Planes);
    // The grid keeps one row even when there are no planes; the loop below then leaves it
    // unfilled.
    kit.Grid_Rows(1043, std::max(n, 1));
    for (int i = 0; i < n; ++i) {
        const ED_Plane& p = v.ed.Planes[i];
        char buf[40];
        std::snprintf(buf, sizeof buf, "%8.4f%8.4f%8.2f", p.U1_Module, p.U2_Module, p.U1_U2_Angle);
        kit.Grid_Put_Text(1043, 1, i + 1, Trimmed(v.ed.Plane_Labels[i]));
        kit.Grid_Put_Text(1043, 2, i + 1, buf);
        kit.Grid_Put_Check(1043, 3, i + 1, p.Selected);
        kit.Grid_Put_Real(1043, 4, i + 1, p.Ref_Angle, "(f8.2)");
    }
    v.view.ED_Dialog_Open = true;
    Open_Live_Dialog(v);
}

void Apply_ED_Angles(Visualiser& v) {
    // The angle of a plane ticked that holds no number is refused naming
    // its cell, and the planes stay as they were.
    auto planes = v.ed.Planes;
    Kit(v).Form_Read_Failed();
    for (int i = 0; i < std::min(v.ed.Num_Planes, Max_Planes); ++i) {
        ED_Plane& p = planes[i];
        p.Selected = Kit(v).Grid_Get_Check(1043, 3, i + 1);
        double angle = 0;
        // The cell of an unticked plane is not read: the plane keeps its former angle, and text
        // that is no number there refuses nothing.
        if (p.Selected && Kit(v).Grid_Get_Real(1043, 4, i + 1, angle)) p.Ref_Angle = float(angle);
    }
    if (!Numbers_Read(v)) return;
    v.ed.Planes = planes;
    // Comes before the spots, because Generate_ED_Spots is handed the rotation held in the view.
    Set_Spot_Rotation(v);
    Generate_ED_Spots(v, &v.view.Spot_Rotation);
}

bool Dialog_XYZ_Limits(Visualiser& v) {
    if (!Load(v, 116)) return true;
    LTCX_UI::Kit& kit = Kit(v);
    auto& lim = v.crystal.XYZ_Limits;
    kit.Grid_Rows(1063, 3);
    for (int axis = 0; axis < 3; ++axis)
        for (int m = 0; m < 2; ++m) kit.Grid_Put_Real(1063, m + 1, axis + 1, lim[2 * axis + m], "(f10.4)");
    const bool ok = Wait_For_OK(v, [&] {
        // With the default limits in force the typed cells are not used and need not hold numbers.
        // Without a positive D_Min the box has no effect, and the typed limits are checked and
        // taken.
        if (kit.Form_Get_Check(1064) && v.crystal.D_Min > 0) return true;
        double x = 0;
        for (int axis = 0; axis < 3; ++axis)
            for (int m = 0; m < 2; ++m) kit.Grid_Get_Real(1063, m + 1, axis + 1, x);
        return Numbers_Read(v);
    });
    if (ok) {
        if (kit.Form_Get_Check(1064) && v.crystal.D_Min > 0) {
            // A D_Min of 0.8 gives limits of -1.25 and 1.25 on each axis. The test above has
            // already ruled out a division by zero.
            for (int axis = 0; axis < 3; ++axis)
                lim[2 * axis] = -1.0f / v.crystal.D_Min, lim[2 * axis + 1] = 1.0f / v.crystal.D_Min;
        } else {
            for (int axis = 0; axis < 3; ++axis)
                for (int m = 0; m < 2; ++m) {
                    double x = 0;
                    if (kit.Grid_Get_Real(1063, m + 1, axis + 1, x)) lim[2 * axis + m] = float(x);
                }
        }
    }
    return Close_Form(v, 116, ok);
}

bool Dialog_Intensity_Levels(Visualiser& v) {
    return Real_Fields_Dialog(v, 118, {{1067, &v.crystal.Int_Min, "(g12.4)"}, {1068, &v.crystal.Int_Max, "(g12.4)"}});
}

// ---------------------------------------------------------------- crystal dialogs

bool Dialog_Space_Group(Visualiser& v) {
    if (!Load(v, 109)) return true;
    Kit(v).Form_Put_Text(1039, v.crystal.SpG.HM_Symbol);
    // Set_SpaceGroup is given the group in use to write into, so the old one is kept to be put
    // back if the symbol is refused.
    const Space_Group_Type copy = v.crystal.SpG;
    const bool ok = Wait_For_OK(v);
    if (ok) {
        // At most the first 30 characters count, and a blank field leaves the group as it is.
        const std::string text = Trimmed(Kit(v).Form_Get_Text(1039).substr(0, 30));
        if (!text.empty()) {
            LTCX_Crystallographic_Symmetry::Set_SpaceGroup(text, v.crystal.SpG);
            if (LTCX_Crystallographic_Symmetry::ERR_Symm) {
                Show_Error(v, Trimmed(LTCX_Crystallographic_Symmetry::ERR_Symm_Mess));
                v.crystal.SpG = copy;
            }
        }
    }
    // Runs after Cancel and after a refusal as well, and shows whichever group is then in force.
    Show_Space_Group_Status(v, v.crystal.SpG);
    return Close_Form(v, 109, ok);
}

bool Dialog_Resolution(Visualiser& v) {
    Crystal_Data& c = v.crystal;
    // Taken first because the dialog writes D_Min in place. Going from 1.0 to 0.8 sets the limits
    // to -1.25 and 1.25 on each axis; going from 1.0 to 1.5 leaves them alone.
    const float old = c.D_Min;
    const bool cancelled = Real_Fields_Dialog(
        v, 110, {{1040, &c.D_Min, "(f8.4)"}, {1065, &c.D_Max, "(f8.4)"}, {1041, &c.Wavelength, "(f8.5)"}});
    // A finer resolution widens the limits to the new sphere.
    if (!cancelled && c.D_Min < old && c.D_Min > 0)
        for (int axis = 0; axis < 3; ++axis)
            c.XYZ_Limits[2 * axis] = -1.0f / c.D_Min, c.XYZ_Limits[2 * axis + 1] = 1.0f / c.D_Min;
    return cancelled;
}

bool Dialog_Unit_Cell(Visualiser& v) {
    if (!Load(v, 111)) return true;
    Crystal_Data& c = v.crystal;
    static constexpr int fields[3] = {1042, 1043, 1045};
    // The first field is filled even when no cell is counted yet, since OK demands six numbers
    // there.
    for (int i = 0; i < std::max(1, std::min(c.Num_Cells, Max_Cells)); ++i) Kit(v).Form_Put_Text(fields[i], Cell_Text(c.Cells[i]));
    const Cell_Type saved = c.Cells[0];
    // The first cell, and each further one given when several are, six
    // numbers: else refused naming the field, the form staying.
    const auto readable = [&] {
        const bool several = Kit(v).Form_Get_Check(1044);
        for (int i = 0; i < (several ? 3 : 1); ++i) {
            std::array<float, 20> x{};
            // A blank second or third field counts as not given. The first has no such way out and
            // must hold six numbers whichever cell is being changed.
            if (i > 0 && Trimmed(Kit(v).Form_Get_Text(fields[i])).empty()) continue;
            if (const std::string refused = Typed_Numbers(v, fields[i], 6, x); !refused.empty()) {
                Show_Error(v, "6 real numbers should be given for the cell parameters\n" + refused);
                return false;
            }
        }
        return true;
    };
    const bool ok = Wait_For_OK(v, readable);
    if (ok) {
        const bool several = Kit(v).Form_Get_Check(1044);
        std::array<float, 20> x{};
        if (Typed_Numbers(v, 1042, 6, x).empty()) Set_Cell(v, x, c.Cells[0], saved);
        if (several)
            for (int i = 1; i < 3; ++i) {
                if (!Typed_Numbers(v, fields[i], 6, x).empty()) continue;  // none given
                Set_Cell(v, x, c.Cells[i], saved);
                // The count can grow here but not shrink: a blank field or an unticked box removes
                // no cell.
                c.Num_Cells = std::max(c.Num_Cells, i + 1);
            }
    }
    // Done whichever way the form was closed; after Cancel the axes and the status come from the
    // unchanged cells.
    Set_Cell_Axes(v);
    Show_Cell_Status(v, c.Cells[0]);
    return Close_Form(v, 111, ok);
}

bool Dialog_Tolerances(Visualiser& v) {
    Crystal_Data& c = v.crystal;
    return Real_Fields_Dialog(v, 119, {{1070, &c.Ang_Tol, "(f8.3)"}, {1073, &c.D_Tol, "(f8.4)"}, {1072, &c.Rec_Tol, "(f8.5)"}});
}

// Locks every slider and Fine box first and then frees those the crystal system allows, so nothing
// stays enabled from the system before; for an unknown one they all stay locked. Writing the
// symbol from SpG also replaces a refused text with the group in force.
void Set_Cell_Field_States(Visualiser& v) {
    LTCX_UI::Kit& kit = Kit(v);
    kit.Form_Select(115);
    kit.Form_Put_Text(1050, v.crystal.SpG.HM_Symbol);
    Dynamic_Cell_Data& d = v.dynamic;
    d.Crystal_System_Text = v.crystal.SpG.Crystal_System;
    for (const Dynamic_Cell_Row& row : Dynamic_Cell_Rows) {
        kit.Form_Field_State(row.slider, Field_State::Disabled);
        kit.Form_Field_State(row.fine, Field_State::Read_Only);
    }
    const std::string system = Trimmed(d.Crystal_System_Text);
    const Crystal_System_Row* known = System_Row(system);
    if (!known) return;
    // Done before the loop, which shows Cell_Edit in the fields: after a change to Cubic, b and c
    // appear with the value of a and the angles as 90.
    Fix_Values(system, d.Cell_Edit);
    for (int q = 0; q < 6; ++q) {
        const Dynamic_Cell_Row& row = Dynamic_Cell_Rows[q];
        const bool free = known->free[q];
        kit.Form_Field_State(row.value, free ? Field_State::Enabled : Field_State::Read_Only);
        if (free) kit.Form_Field_State(row.slider, Field_State::Enabled), kit.Form_Field_State(row.fine, Field_State::Enabled);
        Put_Parameter(v, q, d.Cell_Edit[q]);
    }
}

void Dialog_Dynamic_Cell(Visualiser& v) {
    if (Live_Shown(v, 115)) {  // open already: shown again in front
        Kit(v).Form_Select(115);
        Kit(v).Modeless_Form_Show(-1, -1);
        return;
    }
    if (!Load(v, 115)) return;
    LTCX_UI::Kit& kit = Kit(v);
    Dynamic_Cell_Data& d = v.dynamic;
    d.Range_Text_Lengths = d.Range_Text_Angles = "100%";
    for (int q = 0; q < 6; ++q) {
        const Dynamic_Cell_Row& row = Dynamic_Cell_Rows[q];
        const std::string& t = q < 3 ? d.Range_Text_Lengths : d.Range_Text_Angles;
        kit.Form_Put_Text(row.left_label, "-" + Trimmed(t));
        kit.Form_Put_Text(row.right_label, "+" + Trimmed(t));
        kit.Form_Put_Check(row.fine, false);
        // At the opening scale of 100 the ends stand for 0.5 and 1.5 times the reference.
        kit.Form_Integer_Range(row.slider, -50, 50);
        kit.Form_Put_Integer(row.slider, 0);
        d.Slider_Scale[q] = 100;
        const Cell_Type& c = v.crystal.Cells[0];
        // The reference and the edited value start equal, which is what a slider at 0 means.
        d.Cell_Edit[q] = d.Cell_Reference[q] = q < 3 ? c.lengths[q] : c.angles[q - 3];
        kit.Form_Put_Real(row.value, d.Cell_Edit[q], q < 3 ? "(f12.4)" : "(f10.3)");
    }
    // Needs the Cell_Edit values filled in the loop, which it corrects and shows. The dialog goes
    // live last, when the form is complete.
    Set_Cell_Field_States(v);
    Open_Live_Dialog(v);
}

// Works from what the fields of dialog 115 hold, so that form must be loaded and a new value
// already written to its field. The space group comes first because its crystal system decides
// which of the six values are fixed; the cell is built from the corrected values, and the axes
// from the cell.
void Apply_Dynamic_Cell(Visualiser& v, int& status, std::string& message) {
    status = -1;
    message.clear();
    LTCX_UI::Kit& kit = Kit(v);
    kit.Form_Select(115);
    Crystal_Data& c = v.crystal;
    const std::string text = Trimmed(kit.Form_Get_Text(1050).substr(0, 80));
    const Space_Group_Type copy = c.SpG;
    // An unchanged symbol is not built again, which matters because each slider step comes through
    // here.
    if (!text.empty() && text != Trimmed(c.SpG.HM_Symbol)) {
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(text, c.SpG);
        if (LTCX_Crystallographic_Symmetry::ERR_Symm) {
            Show_Error(v, Trimmed(LTCX_Crystallographic_Symmetry::ERR_Symm_Mess));
            c.SpG = copy;
        }
    }
    Dynamic_Cell_Data& d = v.dynamic;
    d.Crystal_System_Text = c.SpG.Crystal_System;
    // A field that holds no number leaves the last value of its parameter in use.
    for (int q = 0; q < 6; ++q) d.Cell_Edit[q] = Get_Real(v, Dynamic_Cell_Rows[q].value, d.Cell_Edit[q]);
    Fix_Values(Trimmed(d.Crystal_System_Text), d.Cell_Edit);
    // A refused cell is reported and the previous one kept, the fields
    // showing it again.
    const Cell_Type previous = c.Cells[0];
    std::array<float, 20> x{};
    std::copy(d.Cell_Edit.begin(), d.Cell_Edit.end(), x.begin());
    if (!Set_Cell(v, x, c.Cells[0], previous)) {
        for (int q = 0; q < 6; ++q) Put_Parameter(v, q, q < 3 ? previous.lengths[q] : previous.angles[q - 3]);
        message = Trimmed(LTCX_Crystal_Metrics::ERR_Crys_Mess);
    }
    Set_Cell_Axes(v);
    // The 3D orientation stays: the new axes turned as the old ones were.
    auto& rec = v.axes.Cell_Axes_View[0];
    // Elements 3 to 11 are the three axis vectors, three numbers each; the first three elements
    // are not turned. This must follow Set_Cell_Axes and run once per rebuild, or the view
    // rotation would be applied twice. Spot_Axes then takes the turned set.
    for (int k = 0; k < 3; ++k) {
        const Vec3f turned =
            Times(v.view.View_Rotation, Vec3f{rec[3 + 3 * k], rec[4 + 3 * k], rec[5 + 3 * k]});
        rec[3 + 3 * k] = turned[0], rec[4 + 3 * k] = turned[1], rec[5 + 3 * k] = turned[2];
    }
    v.axes.Spot_Axes = rec;
    Show_Cell_Status(v, c.Cells[0]);
    status = 0;
}

// ---------------------------------------------------------------- field changes

void Field_Changed(Visualiser& v, int field1, int field2) {
    if (field1 != field2) return;
    LTCX_UI::Kit& kit = Kit(v);
    const int field = field1;
    // The field number alone tells which dialog changed, and each branch that reads a form selects
    // that form or calls a helper that does.
    if (field == 1035 || field == 1036) {
        kit.Form_Select(106);
        for (int i = 0; i < v.crystal.Num_Cells && i < Max_Cells; ++i)
            (field == 1035 ? v.view.Cell_Plot_Flags : v.view.Cell_Move_Flags)[i] = kit.Grid_Get_Check(field, i + 1, 1);
    } else if (field == 1046) {
        kit.Form_Select(106);
        Read_Cell_Ranges(v);
    } else if (field == 1043) {
        kit.Form_Select(112);
        Apply_ED_Angles(v);
    } else if (field == 1047 || field == 1048) {
        kit.Form_Select(112);
        const int n = std::min(v.ed.Num_Planes, Max_Planes);
        // Ticking either box clears the other. Unticking one alters no plane's tick, yet the
        // angles are still applied below.
        if (field == 1047 && kit.Form_Get_Check(1047)) {
            kit.Form_Put_Check(1048, false);
            for (int r = 1; r <= n; ++r) Check_Plane_Column(v, r, true);
        } else if (field == 1048 && kit.Form_Get_Check(1048)) {
            kit.Form_Put_Check(1047, false);
            for (int r = 1; r <= n; ++r) Check_Plane_Column(v, r, false);
            int plane = 0;
            // With four planes and 3 in the spin field, rows 1, 2 and 4 end up clear and row 3
            // ticked. A number outside 1 to n leaves every row clear.
            if (kit.Form_Get_Integer(1049, plane) && plane >= 1 && plane <= n) Check_Plane_Column(v, plane, true);
        }
        Apply_ED_Angles(v);
    } else if (field == 1050) {
        int status = 0;
        std::string message;
        Apply_Dynamic_Cell(v, status, message);
        // Follows the apply step, since a new space group may bring another crystal system and
        // with it other free parameters.
        Set_Cell_Field_States(v);
    } else if (field >= 1057 && field <= 1062) {
        Slider_Moved(v, field);
    } else if (field >= 1507 && field <= 1512) {
        Fine_Box_Changed(v, field);
    }
    // Reached by every change whose two numbers agree, including that of a field with no branch
    // above.
    Draw_Lattice_3D(v);
}

}  // namespace Orvane
