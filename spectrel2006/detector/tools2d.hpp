// The tools of the 2D-detector window: its toolbar, the mouse over the
// image (zoom, cross-section lines, 3D regions, the read-out), the redraw
// for the current choices, and the 3D surface of a region of the image.
#pragma once

#include "spectrel2006/detector/detector2d.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace LTCX_UI {
struct Surface_Model;
}

namespace Spectrel2006 {

// The commands of toolbar 30107.
inline constexpr int Cmd_Contour_2D = 40189, Cmd_Omega_Scan_2D = 40190, Cmd_Cross_Section_2D = 40181,
                     Cmd_Plot_3D_2D = 40182, Cmd_Linear_2D = 40183, Cmd_Root_2D = 40184, Cmd_Log_2D = 40185,
                     Cmd_Rectangle_2D = 40186, Cmd_Line_2D = 40187;

// Toolbar 30107: the display kind, the extra views, the intensity scale
// and the selection tool, in three groups.
LTCX_UI::Toolbar Detector_Toolbar_2D();
// The toolbar shown in the image pane with the marks of a reading:
// Contour Plot, the linear scale and rectangle selection on.
void Show_Toolbar_2D(Kit& kit, const Detector2D_State& d);
// The four read-out fields of the image pane's status bar.
void Show_Status_Bar_2D(Kit& kit, const Detector2D_State& d);

// What the panel beside the image must show after a toolbar command (the
// panel's own routines do it): after Contour Plot the frame and numor
// information with the frame field and the maximum button enabled; after
// Omega Scan frame 1 in the frame field, which is disabled with the frame
// buttons.
enum class Panel_Update_2D { None, Contour_Shown, Omega_Scan_Shown };
Panel_Update_2D Toolbar_Command_2D(Kit& kit, S_State& s, Detector2D_State& d, int command);

// The window for the current choices: the contour or the omega scan, then
// the open cross-section or 3D view; zone 1 is current afterwards.
void Redraw_2D(Kit& kit, S_State& s, Detector2D_State& d);
// The image and title of the current mode (a frame, all frames, a map
// section or projection) drawn within the data limits.
void Plot_Contour_2D(Kit& kit, S_State& s, Detector2D_State& d);
// Zone n (1 the image, 2 the omega scan, 3 the cross section) made current
// in the image pane: plot area and plot units, over the pane's graphics
// units.
void Restore_Zone_2D(Kit& kit, const S_State& s, const Detector2D_State& d, int zone);

// An extra view (the cross-section or 3D window) closed, the image pane
// selected again; nothing for one not open (-1).
void Close_View_2D(Kit& kit, Detector2D_State& d, int& window);
// The cross section computed and drawn in its window when that is open,
// then zone 1 of the image pane current again.
void Draw_Cross_Section_2D(Kit& kit, S_State& s, Detector2D_State& d);

// A press, release or move of the mouse in the window or its extra views.
void Mouse_Event_2D(Kit& kit, S_State& s, Detector2D_State& d, const LTCX_UI::Message& m);

// The region Plot_Limits of the image as a surface in the 3D window, with
// its own loop until that window is closed. A region of fewer than four
// pixels either way shows a message and returns.
void Plot_Region_3D(Kit& kit, S_State& s, Detector2D_State& d);
// The surface of the region within the limits: a vertex (i, j, value) a
// pixel or grid point, row by row, and a blue quadrilateral a cell. False
// (the model empty) for a region of fewer than four points either way.
bool Build_Region_Model(const Detector2D_State& d, const Limits& l, LTCX_UI::Surface_Model& m);
// Eye distances of the 3D region: the wheel's step and its bounds.
inline constexpr double Region_Eye_Step = 5, Region_Eye_Min = 10, Region_Eye_Max = 500;

}  // namespace Spectrel2006
