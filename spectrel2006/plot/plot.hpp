// The 2D profile plot and the reflection marks near the cursor.
#pragma once

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// Character width and height, fractions of the graphics area, of a text
// size in thousandths.
double Get_Font_Width(int size);
double Get_Font_Height(int size);
// Colour number 1 to 19 of the reflection colour table (beyond: the ends).
LTCX_UI::Colour Reflection_Colour(int number);
// The y limits (and the profile-file layout) from the points inside the
// present x limits; nothing changes when no point is inside.
void Get_YRange_Visible(S_State& s);
// The calculated, difference and background curves and the reflection
// rows of the profile-file profile in slot k, in the plot frame.
void Draw_Prf_Block(Kit& kit, S_State& s, int k, double xmin, double xmax, double ymin, double ymax);

}  // namespace Spectrel2006
