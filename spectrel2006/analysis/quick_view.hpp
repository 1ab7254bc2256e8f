// The quick-view window of the profile files of a folder (command 40030).
#pragma once

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// Opens the child window with its toolbar and status bar, empty.
void Open_QuickView(Kit& kit, S_State& s);
// The window's messages (s.Msg).
void Ihand_WinQVPrf(Kit& kit, S_State& s);
// The file shown, within the given limits, through the window's image.
void Plot_QuickView(Kit& kit, S_State& s, double xmin, double xmax, double ymin, double ymax);
void Plot_QuickView_Empty(Kit& kit, S_State& s);
// The window's image shown again (a repaint of the main window).
void QuickView_Refresh(Kit& kit, S_State& s);

}  // namespace Spectrel2006
