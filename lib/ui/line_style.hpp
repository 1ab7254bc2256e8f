// Line widths and patterns, and text styles, of the plots: the style a kit draws its lines,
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

// How texts are written: a family (0 the kit's own, 1 "Courier", 2
// "Helvetica/Arial", 3 "Times Roman", 4 "Symbol"), bold and italic, the
// place of the given point (the left end, the centre or the right end of
// the text's base line) and a rotation in degrees, anticlockwise.
enum class Text_Justify { Left, Centre, Right };

struct Text_Style {
    int family = 0;
    bool bold = false, italic = false;
    Text_Justify justify = Text_Justify::Left;
    double angle = 0;
    bool operator==(const Text_Style&) const = default;
};

}  // namespace LTCX_UI
