// Our own toolbar pictures drawn in code: shapes and short texts painted
// with a palette character into the rows of a Toolbar_Icon (16 x 16) or of
// a Large_Toolbar_Icon (32 x 32), so that a program's buttons can each show
// what they do without picture files. Pixels outside the picture are
// dropped; '.' is the button's own background.
//
//     Toolbar_Icon icon = Blank_Icon({{'k', 0}, {'r', Icon_RGB(220, 0, 0)}});
//     Icon_Painter(icon).Frame(1, 1, 14, 14, 'k').Text(3, 6, "CIF", 'r');
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/frame.hpp"
#include "ui/launcher_frame.hpp"

namespace LTCX_UI {

using Icon_Palette = std::vector<std::pair<char, long>>;

// The palette number of a colour: red + 256 green + 65536 blue.
constexpr long Icon_RGB(int red, int green, int blue) { return red + 256L * green + 65536L * blue; }

// Pictures with every pixel background and the palette given.
Toolbar_Icon Blank_Icon(Icon_Palette palette);
Large_Toolbar_Icon Blank_Large_Icon(Icon_Palette palette);

class Icon_Painter {
  public:
    explicit Icon_Painter(Toolbar_Icon& icon) : rows_(icon.rows) {}
    explicit Icon_Painter(Large_Toolbar_Icon& icon) : rows_(icon.rows) {}

    // Corners included, in either order; x to the right, y downwards.
    Icon_Painter& Pixel(int x, int y, char c);
    Icon_Painter& Box(int x1, int y1, int x2, int y2, char c);    // filled
    Icon_Painter& Frame(int x1, int y1, int x2, int y2, char c);  // its outline
    Icon_Painter& Line(int x1, int y1, int x2, int y2, char c);   // one pixel wide
    // The pixels whose centres lie within r of (cx, cy), and the outline of
    // that disc (the disc's pixels with a neighbour outside it).
    Icon_Painter& Disc(int cx, int cy, int r, char c);
    Icon_Painter& Ring(int cx, int cy, int r, char c);
    // A text in capitals 3 pixels wide and 5 high, one blank column between
    // them, its top-left corner at (x, y): letters (either case), digits,
    // the blank and . , - + / ? ! < > = : ( ) #. Other characters are left blank.
    Icon_Painter& Text(int x, int y, std::string_view text, char c);
    // The drawn pixels of a picture of the same size painted over this one.
    Icon_Painter& Overlay(std::span<const std::string> rows);

    int Size() const { return int(rows_.size()); }

  private:
    std::span<std::string> rows_;
};

// Width in pixels of a text written by Icon_Painter::Text.
int Icon_Text_Width(std::string_view text);
// The pixels of a picture drawn in a colour of its palette (for tests: a
// button whose picture has none shows nothing).
int Icon_Drawn_Pixels(const Toolbar_Icon& icon);

}  // namespace LTCX_UI
