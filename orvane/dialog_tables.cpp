// The forms of the visualiser's dialogs, one table of controls each.
#include "orvane/dialog_tables.hpp"

#include <string>

namespace Orvane {

namespace {

using LTCX_UI::Add_Form_Control;
using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Template;
using LTCX_UI::Grid_Column;
using LTCX_UI::Grid_Column_Kind;

// Builds the form of each dialog from literal rows of control ids, kinds, texts, places and sizes,
// and returns it by value for the caller to load. Dialog_Template picks the dialog by its number;
// Form turns a list of rows into controls in the order written, and Columns then attaches the
// column descriptions to the grids among them. The ids and the order of the columns are the
// contract with the dialog code, which reads and writes the controls by these numbers. Nothing
// here keeps state between calls.
struct Field {
    int id;
    Form_Control_Kind kind;
    const char* text;
    int x, y, width, height;
};

// The braced rows set the order in which the controls are added. Id 0 marks a label that is not
// addressed again, so it may recur within a form; a control that is read, written or reports a
// message needs an id of its own there. Ids count within one form: 1043 is a grid in dialog 112
// and a text field in dialog 111.
Form_Template Form(int id, const char* caption, int width, int height, std::initializer_list<Field> fields) {
    Form_Template t;
    t.id = id, t.caption = caption, t.width = width, t.height = height;
    for (const Field& f : fields) Add_Form_Control(t, f.id, f.kind, f.text, f.x, f.y, f.width, f.height);
    return t;
}

constexpr Form_Control_Kind Label = Form_Control_Kind::Label, Edit = Form_Control_Kind::Edit_Field,
                            Check = Form_Control_Kind::Check_Box, Button = Form_Control_Kind::Push_Button,
                            Grid = Form_Control_Kind::Grid, Slider = Form_Control_Kind::Trackbar,
                            Spin = Form_Control_Kind::Integer_Spin;

// Runs after Form, since it searches the controls already added. An id that matches none changes
// nothing and gives no message, so it must agree with the grid's row in the table.
void Columns(Form_Template& t, int grid, std::initializer_list<Grid_Column> columns) {
    for (auto& c : t.controls)
        if (c.id == grid) c.columns = columns;
}

// The grid holds ten circles in two halves of five rows: columns 1 to 5 serve circles 1 to 5,
// columns 6 to 10 circles 6 to 10. Circle 8 is thus row 3, with its tick in column 7, d in 8,
// colour in 9 and chooser in 10.
Form_Template Circles() {
    Form_Template t = Form(103, "Resolution Circles Plot", 400, 170,
                           {{0, Label, "D_Min:", 8, 8, 40, 10},
                            {1005, Edit, "", 50, 6, 50, 12},
                            {1009, Grid, "", 8, 24, 384, 110},
                            {1, Button, "OK", 280, 145, 50, 14},
                            {2, Button, "Cancel", 340, 145, 50, 14}});
    // The colour column holds no text, the dialog paints its cells; the chooser is a check box
    // that the dialog unticks after a click, so that it works like a button.
    const Grid_Column number{"#", Grid_Column_Kind::Text, "", 16, {}}, on{"On", Grid_Column_Kind::Check_Box, "", 20, {}},
        d{"d(A)", Grid_Column_Kind::Real, "(f8.4)", 44, {}}, colour{"Colour", Grid_Column_Kind::Text, "", 40, {}},
        choose{"...", Grid_Column_Kind::Check_Box, "", 20, {}};
    Columns(t, 1009, {number, on, d, colour, choose, number, on, d, colour, choose});
    return t;
}

// In the two upper grids cell b has its tick in column b + 1 of row 1. The lower grid has a column
// per axis, and its rows are made when the dialog opens, two for each cell.
Form_Template Cells_Settings() {
    Form_Template t = Form(106, "Reciprocal Cells Settings", 260, 200,
                           {{1035, Grid, "Plotting Units Cells", 8, 8, 240, 30},
                            {1036, Grid, "Movement Selection", 8, 44, 240, 30},
                            {1046, Grid, "", 8, 80, 240, 90},
                            {1037, Button, "Exit", 200, 178, 50, 14}});
    const Grid_Column cell{"Cell", Grid_Column_Kind::Check_Box, "", 40, {}};
    Columns(t, 1035, {cell, cell, cell});
    Columns(t, 1036, {cell, cell, cell});
    Columns(t, 1046, {{"X", Grid_Column_Kind::Integer, "", 40, {}},
                      {"Y", Grid_Column_Kind::Integer, "", 40, {}},
                      {"Z", Grid_Column_Kind::Integer, "", 40, {}}});
    return t;
}

// The dialog code finds these columns by position: it fills 1 to 4 and reads back 3, the tick, and
// 4, the angle. A column inserted before them would shift those numbers in Dialog_ED_Angles,
// Apply_ED_Angles and Check_Plane_Column.
Form_Template ED_Angles() {
    Form_Template t = Form(112, "Angles between ED reciprocal planes", 460, 220,
                           {{1043, Grid, "", 8, 8, 444, 150},
                            {1047, Check, "Check All", 8, 166, 80, 12},
                            {1048, Check, "UnCheck all except plane #", 96, 166, 130, 12},
                            {1049, Spin, "", 230, 164, 40, 14},
                            {1066, Button, "Calculate Cell", 290, 196, 80, 14},
                            {1037, Button, "Exit", 400, 196, 50, 14}});
    Columns(t, 1043, {{"Plane", Grid_Column_Kind::Text, "", 60, {}},
                      {"|U1|  |U2|  angle", Grid_Column_Kind::Text, "", 90, {}},
                      {"Select", Grid_Column_Kind::Check_Box, "", 30, {}},
                      {"Angle", Grid_Column_Kind::Real, "(f8.2)", 40, {}},
                      {"U1, U2", Grid_Column_Kind::Text, "", 120, {}},
                      {"Zone axis", Grid_Column_Kind::Text, "", 60, {}}});
    return t;
}

Form_Template Dynamic_Cell() {
    Form_Template t = Form(115, "Dynamic Change of Unit Cell", 420, 200,
                           {{0, Label, "Space group:", 8, 8, 60, 10}, {1050, Edit, "", 70, 6, 100, 12},
                            {2, Button, "Close", 360, 180, 50, 14}});
    static constexpr const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int q = 0; q < 6; ++q) {
        // The ids come from the table the handlers use too, so the form and the code behind it
        // cannot disagree about them.
        const Dynamic_Cell_Row& r = Dynamic_Cell_Rows[q];
        // Rows are 24 units apart: a stands at y = 26 and gamma at 26 + 24 * 5 = 146, clear of the
        // button at 180.
        const int y = 26 + 24 * q;
        Add_Form_Control(t, 0, Label, names[q], 8, y, 30, 10);
        Add_Form_Control(t, r.value, Edit, "", 40, y - 2, 60, 12);
        Add_Form_Control(t, r.left_label, Label, "", 106, y, 30, 10);
        Add_Form_Control(t, r.slider, Slider, "", 140, y - 2, 180, 14);
        Add_Form_Control(t, r.right_label, Label, "", 324, y, 30, 10);
        Add_Form_Control(t, r.fine, Check, "Fine", 360, y, 40, 10);
    }
    return t;
}

}  // namespace

// Buttons 1 and 2 are the numbers Wait_For_OK takes for OK and Cancel, and 1037 is the Exit that
// Live_Dialog_Message closes on. A button given another number would not end its dialog.
Form_Template Dialog_Template(int id) {
    switch (id) {
        case 103: return Circles();
        case 105:
            return Form(105, "Zone Axis Direction", 200, 60,
                        {{0, Label, "Direction [uvw]:", 8, 10, 70, 10}, {1034, Edit, "", 80, 8, 110, 12},
                         {1, Button, "OK", 80, 40, 50, 14}, {2, Button, "Cancel", 140, 40, 50, 14}});
        case 106: return Cells_Settings();
        case 109:
            return Form(109, "Space Group", 220, 60,
                        {{0, Label, "Space Group Symbol or number", 8, 10, 110, 10}, {1039, Edit, "", 120, 8, 90, 12},
                         {1, Button, "OK", 100, 40, 50, 14}, {2, Button, "Cancel", 160, 40, 50, 14}});
        case 110:
            return Form(110, "Resolution and Wavelength", 200, 100,
                        {{0, Label, "D_Min (Angstroms)", 8, 10, 90, 10}, {1040, Edit, "", 100, 8, 90, 12},
                         {0, Label, "D_Max (Angstroms)", 8, 28, 90, 10}, {1065, Edit, "", 100, 26, 90, 12},
                         {0, Label, "Wavelength", 8, 46, 90, 10}, {1041, Edit, "", 100, 44, 90, 12},
                         {1, Button, "OK", 80, 80, 50, 14}, {2, Button, "Cancel", 140, 80, 50, 14}});
        case 111:
            // The check box takes 1044, so the three cell fields are 1042, 1043 and 1045;
            // Dialog_Unit_Cell lists the same three in this order.
            return Form(111, "Unit Cell Parameters", 380, 120,
                        {{0, Label, "Cell Parameters (1)", 8, 10, 80, 10}, {1042, Edit, "", 90, 8, 280, 12},
                         {0, Label, "(2)", 8, 28, 80, 10}, {1043, Edit, "", 90, 26, 280, 12},
                         {0, Label, "(3)", 8, 46, 80, 10}, {1045, Edit, "", 90, 44, 280, 12},
                         {1044, Check,
                          "Use multiple unit cells for 3d representations. If not checked only the first cell "
                          "parameters are read.",
                          8, 64, 360, 20},
                         {1, Button, "OK", 260, 100, 50, 14}, {2, Button, "Cancel", 320, 100, 50, 14}});
        case 112: return ED_Angles();
        case 115: return Dynamic_Cell();
        case 116: {
            Form_Template t = Form(116, "XYZ Limits", 200, 110,
                                   {{1063, Grid, "", 8, 8, 184, 60}, {1064, Check, "Default Values", 8, 74, 90, 12},
                                    {1, Button, "OK", 80, 90, 50, 14}, {2, Button, "Cancel", 140, 90, 50, 14}});
            // Minimum and maximum are the columns, the three axes the rows. XYZ_Limits stores them
            // flat as 2 * axis + m, so the maximum of the second axis (row 2, column 2) is element
            // 3.
            Columns(t, 1063, {{"Minimum", Grid_Column_Kind::Real, "(f10.4)", 60, {}},
                              {"Maximum", Grid_Column_Kind::Real, "(f10.4)", 60, {}}});
            return t;
        }
        case 118:
            return Form(118, "Intensity Levels to Plot", 200, 80,
                        {{0, Label, "Int_Min (%)", 8, 10, 80, 10}, {1067, Edit, "", 90, 8, 100, 12},
                         {0, Label, "Int_Max (%)", 8, 28, 80, 10}, {1068, Edit, "", 90, 26, 100, 12},
                         {1, Button, "OK", 80, 60, 50, 14}, {2, Button, "Cancel", 140, 60, 50, 14}});
        case 119:
            return Form(119, "Tolerances for Indexing", 200, 100,
                        {{0, Label, "Ang_Tol(degrees)", 8, 10, 80, 10}, {1070, Edit, "", 90, 8, 100, 12},
                         {0, Label, "D_Tol (Angstroms)", 8, 28, 80, 10}, {1073, Edit, "", 90, 26, 100, 12},
                         {0, Label, "Rec_Tol (r.l.u)", 8, 46, 80, 10}, {1072, Edit, "", 90, 44, 100, 12},
                         {1, Button, "OK", 80, 80, 50, 14}, {2, Button, "Cancel", 140, 80, 50, 14}});
        default: return Form(id, "", 100, 40, {});
    }
}

}  // namespace Orvane
