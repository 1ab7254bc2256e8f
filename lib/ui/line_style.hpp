// Line widths and patterns, and text styles, of the plots: the style a kit draws its lines,
// segments and line data sets with (the raster routine that draws one line
// in it is in styled_line.hpp).
#pragma once

#include <string>
#include <string_view>

namespace LTCX_UI {

enum class Line_Pattern { Solid, Dashed, Dotted };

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

// The font of the texts beside their style: a typeface by name ("Times New
// Roman", "Courier", "Symbol"), matched by family among the system's fonts,
// a face the system lacks falling back to one of its kind (Face_Kind_Of);
// empty, the style's family number counts. Bold, italic and the angle are
// the style's.
struct Text_Font {
    std::string face;
    int point_size = 0;  // a point is 4/3 pixel; 0: the kit's text size
    bool underline = false, strike_out = false;
    // The box behind the text filled with this RGB number (red in the
    // lowest byte); -1 leaves it transparent.
    long background = -1;
    bool operator==(const Text_Font&) const = default;
};

// The kind of a typeface by its name, for the fallback of a face the
// system lacks: serif (Times, Roman, Georgia, Garamond, Book, Serif),
// fixed-pitch (Courier, Mono, Console, Fixed, Typewriter), the Greek of the
// Symbol font, else sans-serif.
enum class Face_Kind { Sans, Serif, Mono, Symbol };
Face_Kind Face_Kind_Of(std::string_view face);

// The Greek letters a text in the Symbol font encodes, as UTF-8: Latin
// letters become the Greek letters of the font's layout (q theta, l lambda,
// m mu, ...); every other character stays.
std::string Symbol_To_Greek(std::string_view text);

}  // namespace LTCX_UI
