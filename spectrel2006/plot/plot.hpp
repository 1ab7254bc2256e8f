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

// Picked reflections of the profile-file profile over their own marks (red)
// and generated reflections from the bottom to their intensity (magenta);
// indices from 1. Nothing for a count below 1.
void Mark_PRF_Refl(Kit& kit, S_State& s, int count, std::span<const int> indices);
void Mark_HKLGen_Refl(Kit& kit, S_State& s, int count, std::span<const int> indices);
// The labels in a box beside the cursor (x, y in plot units); the box in
// window units, moved back inside at the right and top edges.
struct Label_Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
Label_Box Label_Refl_Cursor(Kit& kit, S_State& s, double x, double y, int count, int width,
                            std::span<const std::string> labels);

// The texts and markers of the plots by their preference settings: the
// kit's marker of marker types 2 to 8, the text style of a font setting, a
// text placed left (2), centred (3) or right (4) of [left, right] at y, and
// the y label in its nine placements (positions 2 to 10) along [bottom, top].
LTCX_UI::Marker_Shape Shape_Of(int type);
LTCX_UI::Text_Style Style_Of(const Font_Setting& f, LTCX_UI::Text_Justify justify, double angle = 0);
void Placed_Text(Kit& kit, const Font_Setting& f, double left, double right, double y, std::string_view text);
void Y_Label(Kit& kit, const Font_Setting& f, double x, double bottom, double top, std::string_view text);

// The picture of the current plot mode with the program's footer into
// `path` by the name's extension: a vector page (".pdf", ".svg", ".ps") or
// the plot's image (".png", ".bmp"); false with the message shown when the
// file cannot be written.
bool Hard_Copy_To(Kit& kit, S_State& s, const std::string& path);

}  // namespace Spectrel2006
