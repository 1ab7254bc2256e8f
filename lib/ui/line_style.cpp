/*
 * Turns line styles, hatches and marker shapes into plain Draw_Line and Fill_Box calls on a
 * raster, handing the clip box on to them. Wide lines become parallel copies, patterned lines
 * become short pieces, and hatches and markers are built row by row. Two text helpers beside them
 * sort typeface names into kinds and turn Latin letters into Greek ones. Nothing is kept between
 * calls, so a dash pattern starts afresh with each segment.
 */
#include "ui/styled_line.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace LTCX_UI {

void Draw_Styled_Line(Raster& r, Pixel_Box clip, Pixel_Segment s, Pixel_Pen pen, const Line_Style& style,
                      bool skip_first) {
    const int width = std::max(style.width, 1);
    if (width == 1 && style.pattern == Line_Pattern::Solid) {
        Draw_Line(r, clip, s, pen, skip_first);
        return;
    }
    const auto [x0, y0, x1, y1] = s;
    // Offsets across the line: along y for a flat line, along x for a steep one.
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    // Draws one stretch as `width` parallel lines centred on the true one: offsets -1, 0, 1 for
    // width 3, and -0.5, 0.5 for width 2. Shifting along one axis only leaves no gaps between the
    // copies.
    auto piece = [&](double a0, double b0, double a1, double b1, bool skip) {
        for (int k = 0; k < width; ++k) {
            const double o = double(k) - 0.5 * double(width - 1);
            if (steep)
                Draw_Line(r, clip, {a0 + o, b0, a1 + o, b1}, pen, skip);
            else
                Draw_Line(r, clip, {a0, b0 + o, a1, b1 + o}, pen, skip);
        }
    };
    if (style.pattern == Line_Pattern::Solid) {
        piece(x0, y0, x1, y1, skip_first);
        return;
    }
    const double length = std::hypot(x1 - x0, y1 - y0);
    // A segment without length has no direction to divide by, and an infinite one would keep the
    // dash loop running for ever. The negated test catches a NaN as well.
    if (!(length > 0) || !std::isfinite(length)) return;
    // Dashes of 6 pixels with gaps of 4; dots of 2 with gaps of 3.
    const bool dotted = style.pattern == Line_Pattern::Dotted;
    const double dash = dotted ? 2 : 6, gap = dotted ? 3 : 4;
    const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
    for (double t = 0; t < length; t += dash + gap) {
        // The end lies one pixel short of the dash's length, so a dash of 6 runs from t to t + 5.
        // For length 12 the dashes are 0 to 5 and 10 to 11.
        const double e = std::min(t + dash, length) - 1;
        // What is left at the end is under one pixel, as for length 10.5 at t = 10, where e would
        // be 9.5.
        if (e < t) break;
        piece(x0 + ux * t, y0 + uy * t, x0 + ux * e, y0 + uy * e, false);
    }
}

// Fills the pixels where x + y is a multiple of spacing. As this counts from the raster's origin
// and not from the box, hatches of adjoining boxes meet. With spacing 5, x0 = 3 and y = 4 the row
// starts at x = 6. The repeated remainder keeps the start inside the box when x0 + y is negative.
// Each pixel is filled once, which exclusive-or drawing needs.
void Fill_Hatched_Box(Raster& r, Pixel_Box clip, Pixel_Box box, int spacing, std::uint32_t value, bool exclusive_or) {
    if (spacing < 1) spacing = 1;
    for (int y = box.y0; y < box.y1; ++y) {
        // The first x of the row on a hatch line, then every spacing-th.
        const int first = box.x0 + ((spacing - (box.x0 + y) % spacing) % spacing + spacing) % spacing;
        for (int x = first; x < box.x1; x += spacing) Fill_Box(r, clip, {x, y, x + 1, y + 1}, value, exclusive_or);
    }
}

void Fill_Marker(Raster& r, Pixel_Box clip, Pixel_Box box, Marker_Shape shape, std::uint32_t value,
                 bool exclusive_or) {
    const double cx = 0.5 * (box.x0 + box.x1), cy = 0.5 * (box.y0 + box.y1);
    const double hx = 0.5 * (box.x1 - box.x0), hy = 0.5 * (box.y1 - box.y0);
    // An empty or reversed box draws nothing; this also keeps hy from being a zero divisor below.
    if (!(hx > 0 && hy > 0)) return;
    for (int y = box.y0; y < box.y1; ++y) {
        const double v = (y + 0.5 - cy) / hy;  // -1 top .. 1 bottom
        // Half width of the shape's row, as a fraction of hx.
        double w = 0;
        switch (shape) {
            case Marker_Shape::Filled_Circle:
                w = std::sqrt(std::max(0.0, 1 - v * v));
                break;
            case Marker_Shape::Filled_Triangle_Up:
                w = 0.5 * (v + 1);
                break;
            case Marker_Shape::Filled_Triangle_Down:
                w = 0.5 * (1 - v);
                break;
            case Marker_Shape::Filled_Diamond:
                w = 1 - std::fabs(v);
                break;
            case Marker_Shape::Filled_Hexagon:
                // Full width over the middle half of the height, then narrowing to half width at
                // top and bottom; both formulas give 1 at 0.5, so the sides have no step.
                w = std::fabs(v) < 0.5 ? 1 : 1.5 - std::fabs(v);
                break;
            case Marker_Shape::Filled_Octagon:
                // 0.4142 is the square root of 2 less 1, which makes the eight sides of a regular
                // octagon in a square box.
                w = std::fabs(v) < 0.4142 ? 1 : 1.4142 - std::fabs(v);
                break;
            default:
                // Any other shape fills its whole box.
                w = 1;
                break;
        }
        // A pixel belongs to the row when its centre lies within the width. A diamond in a box 5
        // wide and high has w = 0.2 in its top row, which leaves only the middle pixel, x = 2; its
        // middle row takes all five.
        const int xa = int(std::ceil(cx - w * hx - 0.5)), xb = int(std::floor(cx + w * hx - 0.5)) + 1;
        if (xb > xa) Fill_Box(r, clip, {xa, y, xb, y + 1}, value, exclusive_or);
    }
}

// Looks for parts of words in any case, and the order decides: a name with both "mono" and
// "century" is Mono. The "sans" test keeps names such as "Sans Serif" from counting as serif. An
// empty name gives Sans.
Face_Kind Face_Kind_Of(std::string_view face) {
    std::string f;
    for (char c : face) f += char(std::tolower(static_cast<unsigned char>(c)));
    auto has = [&f](const char* w) { return f.find(w) != std::string::npos; };
    if (has("symbol")) return Face_Kind::Symbol;
    for (const char* w : {"courier", "mono", "console", "fixed", "typewriter", "terminal"})
        if (has(w)) return Face_Kind::Mono;
    for (const char* w : {"times", "roman", "georgia", "garamond", "book", "serif", "palatino", "century"})
        if (has(w) && !has("sans")) return Face_Kind::Serif;
    return Face_Kind::Sans;
}

std::string Symbol_To_Greek(std::string_view text) {
    // Code points of the Greek letters at the Symbol font's Latin places, a to z.
    static constexpr std::array<char32_t, 26> lower = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                                       0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                                       0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
    static constexpr std::array<char32_t, 26> upper = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                                       0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                                       0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        char32_t g = 0;
        if (c >= 'a' && c <= 'z') g = lower[std::size_t(c - 'a')];
        if (c >= 'A' && c <= 'Z') g = upper[std::size_t(c - 'A')];
        // Digits, signs and bytes above 127 pass through unchanged, so UTF-8 already in the text
        // stays whole.
        if (g == 0) {
            out += c;
            continue;
        }
        // The letter q gives 0x3B8, written as the bytes 0xCE 0xB8.
        out += char(0xC0 | (g >> 6));  // all below U+0800: two bytes
        out += char(0x80 | (g & 0x3F));
    }
    return out;
}

}  // namespace LTCX_UI
