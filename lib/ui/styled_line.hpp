// Lines in a line style and the filled markers, on a raster (line_style.hpp, raster.hpp).
#pragma once

#include <cstdint>

#include "ui/line_style.hpp"
#include "ui/raster.hpp"

namespace LTCX_UI {

// One line from (x0, y0) to (x1, y1) in pixel positions: `width` parallel
// one-pixel lines about the centre line (across the line's steeper
// direction), dashes of 6 pixels with gaps of 4 along it.
void Draw_Styled_Line(Raster& r, Pixel_Box clip, Pixel_Segment s, Pixel_Pen pen, const Line_Style& style,
                      bool skip_first = false);

// A filled marker of the shapes after Cross in the pixel box: each pixel
// whose centre lies inside the shape, once (exclusive-or twice restores).
void Fill_Marker(Raster& r, Pixel_Box clip, Pixel_Box box, Marker_Shape shape, std::uint32_t value,
                 bool exclusive_or);

// The pixels of the box on every `spacing`-th diagonal (x + y), once each.
void Fill_Hatched_Box(Raster& r, Pixel_Box clip, Pixel_Box box, int spacing, std::uint32_t value, bool exclusive_or);

}  // namespace LTCX_UI
