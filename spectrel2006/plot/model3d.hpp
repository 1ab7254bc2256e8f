// The 3D model of the intensity grid and its window: the surface of the
// grid with two axis rods, tick rings and labels, the low-pass filter of
// the grid, and the window that turns, lights, scales, colours, animates,
// saves and prints it.
#pragma once

#include <filesystem>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// The largest grid the model takes node for node (the window is 800 x 600).
inline constexpr int Max_Model_Columns = 160, Max_Model_Rows = 100;

// The model of s.grid into s.model3d.Model: vertices, (nx - 1)(ny - 1) facets,
// the axis rods with their rings, the labels and titles and six materials,
// in a store made for 3N vertices, 9N facets and 30 materials. A grid of
// one intensity lies flat on the base.
void Build_Surface_Model(S_State& s);
// Smooth_SG5 along every pattern, then across the patterns at every x.
void LowPass_Grid(S_State& s);
void Set_View_Position(S_State& s);
void Set_Light_Position(S_State& s);
// One animation tick and one drag step of the observer's rotation.
void Animation_Step(S_State& s);
void Drag_Rotation(S_State& s, LTCX_UI::Point from, LTCX_UI::Point to);
// The model window, run to its close.
void Model3D_Main(Kit& kit, S_State& s);
// The render method of menu item 40050 .. 40055.
LTCX_UI::Render_Method Kit_Render_Method(int method);
void Redraw_Model3D(Kit& kit, S_State& s);
// The observer's or the light's position written into dialog 123 or 130
// and drawn as its diagram: seen from above and from the side, its picture
// handed over through a file in `folder` (none when it is empty).
void Draw_View_Diagram(Kit& kit, S_State& s, const std::filesystem::path& folder);
void Draw_Light_Diagram(Kit& kit, S_State& s, const std::filesystem::path& folder);
// Menu 30002 with the check mark on render method `method` (0 .. 5); the
// window disables the hidden-line and per-pixel items.
LTCX_UI::Menu Model3D_Menu(int method);

}  // namespace Spectrel2006
