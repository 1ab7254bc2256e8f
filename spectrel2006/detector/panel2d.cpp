// The numor panel of the 2D-detector window as a table, its place in the
// window's first pane, the dispatch of its messages, the toolbar of the
// image pane and the saved coordinate zones.
#include "spectrel2006/detector/panel2d.hpp"

namespace Spectrel2006 {

namespace {

using K = LTCX_UI::Form_Control_Kind;
using LTCX_UI::Field_State;
using LTCX_UI::Form_Message_Kind;

// The control comes back by reference so that a caller can fill its items in the same statement,
// as the combo boxes below do. Captions and the group box pass id 0 because nothing here addresses
// them later.
LTCX_UI::Form_Control& Add(LTCX_UI::Form_Template& t, int id, K kind, std::string text, int x, int y, int w,
                           int h) {
    return LTCX_UI::Add_Form_Control(t, id, kind, std::move(text), x, y, w, h);
}

// A label and a wide field after it.
void Info_Row(LTCX_UI::Form_Template& t, const char* label, int id, int y) {
    Add(t, 0, K::Label, label, 4, y + 1, 42, 9);
    Add(t, id, K::Edit_Field, "", 46, y, 148, 11);
}

// Ids are given in the order of the faces, not in numeric order: with {2023, 2017, 2019, 2021} the
// "<<" button is 2023 and ">>" is 2021. The buttons start at x = 112, 132, 152 and 172, each 18
// wide with a gap of 2.
void Four_Buttons(LTCX_UI::Form_Template& t, const int (&ids)[4], int y) {
    const char* faces[4] = {"<<", "<", ">", ">>"};
    for (int k = 0; k < 4; ++k) Add(t, ids[k], K::Push_Button, faces[k], 112 + 20 * k, y, 18, 11);
}

}  // namespace

LTCX_UI::Form_Template Panel_Template_2D() {
    LTCX_UI::Form_Template t;
    t.id = Panel_Dialog_2D;
    t.width = 200, t.height = 300;
    // y is the top of the current row and is moved down after each row, so a changed step shifts
    // everything below it.
    int y = 3;
    Add(t, 0, K::Label, "Instrument:", 4, y + 1, 42, 9);
    // Entries are chosen by position counted from 1, so the prompt is entry 1 and "VR3" entry 2.
    // Instrument_Entry_2D takes the same numbers 1 to 8, so a reordered or inserted name must be
    // matched there.
    Add(t, 1577, K::Combo_Box, "", 46, y, 148, 12).items = {
        "*** Select Instrument ***", "VR3", "VR6", "VR6new", "VR7", "VR9", "LARINO", "2D_MATRIX"};
    y += 13;
    Add(t, 1656, K::Check_Box, "Load instrument settings", 4, y, 150, 10);
    y += 11;
    Add(t, 1657, K::Edit_Field, "", 4, y, 170, 11);
    Add(t, 1658, K::Push_Button, "...", 176, y, 18, 11);
    y += 14;
    // The frame is 40 high and encloses the two rows at y + 10 and y + 24; the step of 43 after
    // them leaves 3 units below it.
    Add(t, 0, K::Group_Box, "Searching by Numor (Vintor)", 2, y, 196, 40);
    Add(t, 0, K::Label, "Numor:", 6, y + 11, 28, 9);
    Add(t, 1620, K::Integer_Spin, "1", 34, y + 10, 56, 11);
    Add(t, 1628, K::Push_Button, "Search", 140, y + 10, 52, 11);
    Add(t, 0, K::Label, "Year:", 6, y + 25, 22, 9);
    // These entries only hold the place until Start_Panel_2D puts Year_List into the box.
    Add(t, 1626, K::Combo_Box, "", 28, y + 24, 62, 12).items = {"- - - -", "1973"};
    Add(t, 0, K::Label, "Cycle:", 96, y + 25, 24, 9);
    Add(t, 1627, K::Combo_Box, "", 120, y + 24, 40, 12).items = {"1", "2", "3", "4", "5", "6", "7", "---"};
    y += 43;
    Add(t, 0, K::Label, "Data directory:", 4, y, 80, 9);
    y += 10;
    Add(t, 1579, K::Edit_Field, "", 4, y, 170, 11);
    Add(t, 1578, K::Push_Button, "...", 176, y, 18, 11);
    y += 14;
    Add(t, 0, K::Label, "Numor initial:", 4, y + 1, 48, 9);
    Add(t, 1580, K::Integer_Spin, "0", 52, y, 44, 11);
    Add(t, 0, K::Label, "Numor final:", 102, y + 1, 44, 9);
    Add(t, 1581, K::Integer_Spin, "0", 146, y, 48, 11);
    y += 14;
    Add(t, 0, K::Label, "Read Numors from:", 4, y + 1, 64, 9);
    Add(t, 1582, K::Integer_Spin, "0", 68, y, 50, 11);
    Add(t, 0, K::Label, "to:", 122, y + 1, 12, 9);
    Add(t, 1583, K::Integer_Spin, "0", 134, y, 50, 11);
    y += 13;
    Add(t, 1584, K::Push_Button, "Read", 68, y, 50, 11);
    Add(t, 1592, K::Label, "", 134, y + 1, 10, 9);
    y += 15;
    Add(t, 0, K::Label, "Display Numor", 4, y + 1, 52, 9);
    Add(t, 1585, K::Integer_Spin, "0", 56, y, 52, 11);
    Four_Buttons(t, {2023, 2017, 2019, 2021}, y);
    y += 13;
    Add(t, 0, K::Label, "Display Frames", 4, y + 1, 52, 9);
    Add(t, 1586, K::Integer_Spin, "1", 56, y, 52, 11);
    Four_Buttons(t, {2022, 2016, 2018, 2020}, y);
    y += 12;
    Add(t, 2024, K::Push_Button, "^", 172, y, 18, 11);
    y += 13;
    Info_Row(t, "Header:", 1587, y);
    // The later rows advance y inside the call, before it is used, so y still stands on the
    // "Angles:" row afterwards and needs one more step.
    Info_Row(t, "Title:", 1588, y += 12);
    Info_Row(t, "Reflection:", 1641, y += 12);
    Info_Row(t, "Angles:", 1589, y += 12);
    y += 12;
    Add(t, 0, K::Label, "N. Frames:", 4, y + 1, 42, 9);
    Add(t, 1596, K::Edit_Field, "", 46, y, 40, 11);
    Add(t, 0, K::Label, "Scan Type:", 92, y + 1, 40, 9);
    Add(t, 1590, K::Edit_Field, "", 132, y, 62, 11);
    y += 12;
    Add(t, 0, K::Label, "Wavelength:", 4, y + 1, 42, 9);
    Add(t, 1591, K::Edit_Field, "", 46, y, 40, 11);
    y += 15;
    Add(t, 1648, K::Combo_Box, "", 4, y, 92, 12).items = {"Detector Space", "Reciprocal Space"};
    Add(t, 1654, K::Push_Button, "Read UB-matrix", 102, y, 92, 11);
    y += 14;
    Add(t, 1649, K::Radio_Button, "H-View", 4, y, 40, 10);
    Add(t, 1650, K::Radio_Button, "K-View", 48, y, 40, 10);
    Add(t, 1651, K::Radio_Button, "L-View", 92, y, 40, 10);
    y += 13;
    Add(t, 1652, K::Push_Button, "Accept View", 4, y, 60, 11);
    Add(t, 1653, K::Push_Button, "Projection", 68, y, 60, 11);
    Add(t, 1597, K::Push_Button, "Preferences", 132, y, 62, 11);
    // Replaces the provisional 300 by the height really used: the steps above end at y = 290,
    // which gives 306.
    t.height = y + 16;
    return t;
}

void Start_Panel_2D(Kit& kit, Detector2D_State& d, LTCX_UI::Window_Id pane) {
    // A panel still loaded is taken out first, so that a repeated start does not leave two copies
    // of the dialog.
    if (d.Panel_Loaded) End_Panel_2D(kit, d);
    // On a failed load Panel_Loaded stays false, and a later End_Panel_2D then does nothing.
    if (!kit.Form_Load(Panel_Template_2D())) return;
    d.Panel_Loaded = true;
    kit.Form_Put_Options(1626, d.Year_List, 1);
    // Entry 8 of the cycle list is "---", so no cycle is preselected; it must follow if the list
    // changes length.
    kit.Form_Put_Option(1627, 8);
    kit.Form_Put_Option(1577, 1);
    kit.Form_Put_Option(1648, 1);
    kit.Form_Put_Radio(1651);
    kit.Form_Put_Check(1656, false);
    // The upper limit is the largest signed 32-bit integer.
    kit.Form_Integer_Range(1620, 0, 2147483647);
    kit.Form_Integer_Range(1580, 0, 2147483647);
    kit.Form_Integer_Range(1581, 0, 2147483647);
    kit.Form_Integer_Range(1583, 0, 2147483647);
    kit.Form_Field_Colour(1592, LTCX_UI::Colour{255, 0, 0});
    // The instrument box 1577 and the check box 1656 are not in this list, which leaves the choice
    // of an instrument as the way to begin.
    for (int id : {1657, 1658, 1620, 1626, 1627, 1628, 1579, 1578, 1582, 1583, 1584, 1648, 1649, 1650, 1651,
                   1652, 1653, 1654})
        kit.Form_Field_State(id, Field_State::Disabled);
    // Scan_Numor_Directory writes the range found into these two, so they are shown but not typed
    // into.
    for (int id : {1580, 1581}) kit.Form_Field_State(id, Field_State::Read_Only);
    Enable_Numor_Fields_2D(kit, false);
    kit.Form_Show_In_Pane(pane);
    // Reporting is set last, once the starting values and field states are in place.
    kit.Form_Report_Changes(true, false);
}

void End_Panel_2D(Kit& kit, Detector2D_State& d) {
    if (!d.Panel_Loaded) return;
    // Form_Unload names no dialog, so the panel is selected first; if that fails the unload is
    // skipped rather than applied to another dialog. The flag is cleared in both cases.
    if (kit.Form_Select(Panel_Dialog_2D)) kit.Form_Unload();
    d.Panel_Loaded = false;
}

void Panel_Message_2D(Kit& kit, S_State& s, Detector2D_State& d, const LTCX_UI::Form_Message& m) {
    if (m.form != Panel_Dialog_2D) return;
    if (m.kind == Form_Message_Kind::Field_Changed) {
        // Moving from field 1585 to 1586 carries two different numbers and is ignored; only a
        // change within one field passes.
        if (m.value1 == m.value2) Field_Changed_2D(kit, s, d, m.value1);
    } else if (m.kind == Form_Message_Kind::Push_Button) {
        // Every push button of the panel goes this way, not just "Read"; value1 is the number of
        // the control pressed.
        Load_Numors_2D(kit, s, d, m.value1);
    }
}

// ---------------------------------------------------------------- zones

namespace {

// Turns the zone number into an index, zone 3 being element 2, and gives null for 0, negative
// numbers or those past the end.
Zone_2D* Zone_At(Detector2D_State& d, int zone) {
    return zone >= 1 && zone <= int(d.Zones_2D.size()) ? &d.Zones_2D[std::size_t(zone - 1)] : nullptr;
}

}  // namespace

// Parts left empty keep their stored values, and an unknown zone changes nothing. The corners are
// stored as given, without checking that the first lies below the second.
void Set_Zone_2D(Detector2D_State& d, int zone, const Zone_Parts_2D& p) {
    Zone_2D* z = Zone_At(d, zone);
    if (!z) return;
    if (p.graphics_area) {
        const auto& a = *p.graphics_area;
        z->graphics_x1 = a[0], z->graphics_y1 = a[1], z->graphics_x2 = a[2], z->graphics_y2 = a[3];
    }
    if (p.graphics_units) {
        const auto& a = *p.graphics_units;
        z->units_x1 = a[0], z->units_y1 = a[1], z->units_x2 = a[2], z->units_y2 = a[3];
    }
    if (p.spare) z->spare_1 = (*p.spare)[0], z->spare_2 = (*p.spare)[1];
    if (p.plot_area) {
        const auto& a = *p.plot_area;
        z->area_x1 = a[0], z->area_y1 = a[1], z->area_x2 = a[2], z->area_y2 = a[3];
    }
    if (p.plot_units) {
        const auto& a = *p.plot_units;
        z->x1 = a[0], z->y1 = a[1], z->x2 = a[2], z->y2 = a[3];
    }
    if (p.z) z->z1 = (*p.z)[0], z->z2 = (*p.z)[1];
}

// A valid zone returns with all six parts set, so handing the result to Set_Zone_2D restores it
// whole. An unknown zone returns all parts empty, which Set_Zone_2D would store as no change.
Zone_Parts_2D Get_Zone_2D(const Detector2D_State& d, int zone) {
    Zone_Parts_2D p;
    if (zone < 1 || zone > int(d.Zones_2D.size())) return p;
    const Zone_2D& z = d.Zones_2D[std::size_t(zone - 1)];
    p.graphics_area = {z.graphics_x1, z.graphics_y1, z.graphics_x2, z.graphics_y2};
    p.graphics_units = {z.units_x1, z.units_y1, z.units_x2, z.units_y2};
    p.spare = {z.spare_1, z.spare_2};
    p.plot_area = {z.area_x1, z.area_y1, z.area_x2, z.area_y2};
    p.plot_units = {z.x1, z.y1, z.x2, z.y2};
    p.z = {z.z1, z.z2};
    return p;
}

void Apply_Zone_2D(Kit& kit, const Detector2D_State& d, int zone) {
    if (zone < 1 || zone > int(d.Zones_2D.size())) return;
    const Zone_2D& z = d.Zones_2D[std::size_t(zone - 1)];
    // The kit takes both x limits and then both y limits, unlike the corner order (x1, y1, x2, y2)
    // of Zone_Parts_2D. Plot_Profile_2D keeps its omega scan in element 1 and its cross section in
    // element 2, reached here as zones 2 and 3.
    kit.Set_Plot_Area(z.area_x1, z.area_x2, z.area_y1, z.area_y2);
    kit.Set_Plot_Units(z.x1, z.x2, z.y1, z.y2);
}

}  // namespace Spectrel2006
