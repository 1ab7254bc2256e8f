// The mouse on the main plot: the cursor read-out, the zoom and the
// reflections near the cursor.
#pragma once

#include <array>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// The default mouse mode, for the message in s.Msg.
void MouseMovement_Cursor(Kit& kit, S_State& s);
// The 2theta at which a reflection seen at x with lambda1 is seen with lambda2.
float Bragg_Shift_2Theta(float x, float lambda1, float lambda2);
// Reflections of the profile-file profile (or of the HKL generation) near
// (x, y) in plot units: at most 28, from 1, in list order; draw and erase
// compare with the list of the search before.
void Search_PRF_Refl(Kit& kit, S_State& s, double x, double y, bool& draw, bool& erase, int& n,
                     std::array<int, 28>& list);
void Search_HKLGen_Refl(S_State& s, double x, double y, bool& draw, bool& erase, int& n, std::array<int, 28>& list);
// The picked reflections on top of the clipboard window's text.
void List_Refl_Clipboard(Kit& kit, S_State& s, int n, const std::array<int, 28>& list);
// The slot whose observed point under x lies closest to y; k unchanged
// (the caller sets 0) when no profile covers x.
void Find_Pointed_Pattern(const S_State& s, double x, double y, int& k);

// Dragging the plot (half the cursor's move), the excluded-region band
// (exclusive-or, added on release) and the turn of the 3D drawings.
void MouseMovement_DragPlot(Kit& kit, S_State& s);
void MouseMovement_SelExclReg(Kit& kit, S_State& s);
void MouseMovement_Graph3D(Kit& kit, S_State& s);
// Read-out (x and pattern) and the zoom band of the contour plot; the grid
// and the drawing come with the multi-profile plots.
void MouseMovement_graph2dcontour(Kit& kit, S_State& s);

}  // namespace Spectrel2006
