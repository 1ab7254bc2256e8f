// The numor panel of the 2D-detector window (dialog 165, beside the image
// pane): instrument, data folder, the numor range read, stepping through
// numors and frames, the header of the numor shown, the typed UB matrix;
// and the saved coordinate zones of the window's plots.
#pragma once

#include <array>
#include <optional>

#include "spectrel2006/detector/detector2d.hpp"
#include "spectrel2006/detector/tools2d.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

inline constexpr int Panel_Dialog_2D = 165, UB_Dialog_2D = 181, Progress_Dialog_2D = 166;

// The table of dialog 165 (controls by number, texts of the resource).
LTCX_UI::Form_Template Panel_Template_2D();
// Loads the panel into `pane`: the year box filled from Year_List, every
// field of the search, the folder, the range and the display disabled.
void Start_Panel_2D(Kit& kit, Detector2D_State& d, LTCX_UI::Window_Id pane);
// Takes the panel out (before its window closes).
void End_Panel_2D(Kit& kit, Detector2D_State& d);
// A message of the panel: field changes and push buttons.
void Panel_Message_2D(Kit& kit, S_State& s, Detector2D_State& d, const LTCX_UI::Form_Message& m);

// Parts of a zone: graphics area and units and the spare pair as (x1, y1,
// x2, y2) or (low, high), plot area, plot units (xmin, ymin, xmax, ymax),
// the value range (min, max). Set_Zone_2D stores the parts given only;
// zones are numbered from 1 (1 image, 2 omega scan, 3 cross section).
struct Zone_Parts_2D {
    std::optional<std::array<double, 4>> graphics_area, graphics_units;
    std::optional<std::array<double, 2>> spare;
    std::optional<std::array<double, 4>> plot_area, plot_units;
    std::optional<std::array<double, 2>> z;
};
void Set_Zone_2D(Detector2D_State& d, int zone, const Zone_Parts_2D& parts);
Zone_Parts_2D Get_Zone_2D(const Detector2D_State& d, int zone);
// The plot area and plot units of a zone applied to the kit, so that mouse
// positions convert in that plot's units.
void Apply_Zone_2D(Kit& kit, const Detector2D_State& d, int zone);

// The field changes of the panel (message of dialog 165 whose field left
// and field entered are the same).
void Field_Changed_2D(Kit& kit, S_State& s, Detector2D_State& d, int field);
// The detector image of the instrument chosen: zeros of Det_NX x Det_NY
// with the pixel numbers as axes (nothing for no pixels).
void Init_Detector_Image(Detector2D_State& d);
// Lists the files of the data folder (the instrument data's folder, kept in
// Data_Dir) and puts the numor range into fields 1580, 1581; with keep
// false the spins 1582, 1583 get the first number and the one of the middle
// entry of the listing.
void Scan_Numor_Directory(Kit& kit, Detector2D_State& d, bool keep);

// The push buttons of the panel.
void Load_Numors_2D(Kit& kit, S_State& s, Detector2D_State& d, int control);
// The index (from 1) of the numor among those read, 0 when not read; when
// found, the frame range of field 1586 and the frames of that numor.
void Locate_Numor_2D(Kit& kit, Detector2D_State& d, int numor, int& index);
void Enable_Numor_Fields_2D(Kit& kit, bool on);
void Show_Frame_Info_2D(Kit& kit, Detector2D_State& d);
void Show_Numor_Info_2D(Kit& kit, Detector2D_State& d);
// The panel's share of a toolbar command: after Contour Plot the frame and
// numor information with the frame field and the maximum button enabled;
// after Omega Scan frame 1, the frame field and frame buttons disabled.
void Panel_After_Toolbar_2D(Kit& kit, Detector2D_State& d, Panel_Update_2D update);
// The frame holding the largest count (the first strictly greater in frame
// then pixel order); 1 for a numor of no frames or pixels.
int Maximum_Frame_2D(const SXTAL_Numor& r);

// The detector of an instrument name (trailing blanks ignored).
struct Detector_Geometry_2D {
    float distance, pixel_width, pixel_height;
    int columns, rows, layout;
};
Detector_Geometry_2D Detector_Geometry_Of(std::string_view instrument);
// The instrument of entry n (1..8) of the instrument list: name, pixels
// and whether the numor display sets the instrument; false for another n.
bool Instrument_Entry_2D(int n, std::string& name, int& nx, int& ny, bool& settings);

// Dialog 181: a UB matrix typed or pasted; stored only when all nine
// numbers read (" Error reading the UB-Matrix" otherwise).
void Enter_UB_Matrix_2D(Kit& kit, S_State& s, Detector2D_State& d);

}  // namespace Spectrel2006
