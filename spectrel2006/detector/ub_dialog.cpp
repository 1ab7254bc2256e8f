// Dialog 181 of the 2D-detector window: a UB matrix typed or pasted, which
// from then on stands for the matrices stored in the numors.
#include <cstdio>

#include "spectrel2006/detector/panel2d.hpp"

namespace Spectrel2006 {

namespace {

// Blanks separate the numbers because Read_Row splits on them, so an unedited row can be read
// back.
std::string Row_Text(float a, float b, float c) {
    char t[80];
    std::snprintf(t, sizeof t, " %.7g %.7g %.7g", double(a), double(b), double(c));
    return t;
}

// Enter_UB_Matrix_2D relies on two of these numbers: 1655 to fill and read the text box, and 1 to
// recognise OK.
LTCX_UI::Dialog_Template UB_Template() {
    using K = LTCX_UI::Control_Kind;
    LTCX_UI::Dialog_Template t;
    t.id = UB_Dialog_2D;
    t.caption = "Reading UB-Matrix";
    t.width = 300, t.height = 120;
    // the two texts numbered apart from the fields and buttons
    t.controls = {
        {3, K::Label, "Busing-Levy UB-matrix (you may paste the matrix from an editor)", 10, 4, 280, 10},
        {4, K::Label,
         "The components of a*, b* and c* with respect to Cartesian axes are the columns of the matrix", 10,
         14, 280, 10},
        {1655, K::Text_Box, "", 10, 28, 280, 60},
        {1, K::Default_Push_Button, "OK", 90, 96, 50, 14},
        {2, K::Push_Button, "Cancel", 160, 96, 50, 14}};
    return t;
}

}  // namespace

void Enter_UB_Matrix_2D(Kit& kit, S_State& s, Detector2D_State& d) {
    // Either form can be read back, since Read_Row treats the CR as a separator.
    const std::string line_break = s.config.OS_Tag.rfind("WIND", 0) == 0 ? "\r\n" : "\n";
    if (!kit.Dialog_Load(UB_Template())) return;
    const SXTAL_Numor* r = d.Numor_Index >= 1 && d.Numor_Index <= int(d.Numors2D.size())
                               ? &d.Numors2D[std::size_t(d.Numor_Index - 1)]
                               : nullptr;
    // A matrix entered by the user takes precedence over the numor's; with neither, the box starts
    // empty.
    if (d.UB_From_User || (d.Numors_Read && r)) {
        std::string text;
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0) text += line_break;
            // UB_User is held by rows but the numor's UB by columns, hence the stride of 3: the
            // second row (i = 1) takes elements 1, 4 and 7.
            text += d.UB_From_User ? Row_Text(d.UB_User[i][0], d.UB_User[i][1], d.UB_User[i][2])
                                   : Row_Text(r->UB[i], r->UB[3 + i], r->UB[6 + i]);
        }
        d.UB_Text = text;
        kit.Dialog_Put_String(1655, text);
    }
    kit.Dialog_Show();
    const int pressed = kit.Dialog_Wait();
    if (pressed == 1) {
        // The text is cut to 256 characters before it is parsed. Read_UB_Text stores the matrix
        // only once all three rows are read, so after an error the previous matrix stays in force
        // while UB_Text keeps the rejected text.
        d.UB_Text = kit.Dialog_Get_String(1655).substr(0, 256);
        if (!Read_UB_Text(d.UB_Text, d))
            LTCX_Message_Windows::Show_Info_Message(kit, s.messages, " Error reading the UB-Matrix");
    }
    // Reached after OK, Cancel or an error alike, so the dialog is released and the panel selected
    // again each time.
    kit.Dialog_Unload();
    kit.Form_Select(Panel_Dialog_2D);
}

}  // namespace Spectrel2006
