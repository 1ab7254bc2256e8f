// Line widths and patterns of the plots: the style a kit draws its lines,
// segments and line data sets with (the raster routine that draws one line
// in it is in styled_line.hpp).
#pragma once

namespace LTCX_UI {

enum class Line_Pattern { Solid, Dashed };

struct Line_Style {
    int width = 1;  // pixels; below 1 counts as 1
    Line_Pattern pattern = Line_Pattern::Solid;
    bool operator==(const Line_Style&) const = default;
};

}  // namespace LTCX_UI
