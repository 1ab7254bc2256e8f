// Drawing a program's own toolbar pictures: a square of 16 or 32 pixels
// drawn with dots, lines, boxes, discs, arrows and the letters of a small
// 3 x 5 font, then handed over as the 16 x 16 picture of a toolbar button
// (frame.hpp) or the 32 x 32 picture of a launcher's button
// (launcher_frame.hpp). Programs draw each button's picture so that it
// says what the button does, without picture files.
//
//     LTCX_UI::Picture_Canvas c(16);
//     c.Colour('b', 0x00A04000).Arrow(13, 8, 2, 8, 'b');   // a blue arrow to the left
//     bar.buttons.push_back({2002, c.Icon(), "Move the patterns to the left"});
//
// A picture can also be drawn over another one, the kit's own for one:
//
//     LTCX_UI::Picture_Canvas c(LTCX_UI::Standard_Toolbar_Icon(Standard_Picture::Save));
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/frame.hpp"
#include "ui/launcher_frame.hpp"

namespace LTCX_UI {

// Colours by the character that stands for them in a picture's rows
// (red + 256 green + 65536 blue).
using Picture_Palette = std::vector<std::pair<char, long>>;

class Picture_Canvas {
  public:
    // Every dot the background, '.'; no colour yet.
    explicit Picture_Canvas(int size = 16);
    // A picture to draw over: its dots (rows cut or filled with the
    // background to its size) and its palette.
    explicit Picture_Canvas(const Toolbar_Icon& icon);
    explicit Picture_Canvas(const Large_Toolbar_Icon& icon);

    // A colour of the palette, named by a character other than '.'; a
    // character named again takes the new colour.
    Picture_Canvas& Colour(char key, long rgb);
    Picture_Canvas& Colours(const Picture_Palette& palette);
    // Coordinates from the top left corner (x to the right, y downwards);
    // corners in either order; points off the square are left out.
    Picture_Canvas& Dot(int x, int y, char c);
    Picture_Canvas& Line(int x0, int y0, int x1, int y1, char c);
    Picture_Canvas& Box(int x0, int y0, int x1, int y1, char c);   // the outline
    Picture_Canvas& Fill(int x0, int y0, int x1, int y1, char c);  // the whole rectangle
    // The dots whose centres lie within r of (cx, cy), and the outline of
    // that disc (the disc's dots with a neighbour outside it).
    Picture_Canvas& Disc(int cx, int cy, int r, char c);
    Picture_Canvas& Ring(int cx, int cy, int r, char c);
    // A line with a head of `head` pixels at (x1, y1); horizontal, vertical
    // and diagonal arrows.
    Picture_Canvas& Arrow(int x0, int y0, int x1, int y1, char c, int head = 3);
    // Letters, digits, the blank and + - < > _ . , / = * ? ! : ( ) # of a
    // 3 x 5 font (letters in either case draw the capital; another
    // character is a blank), each `scale` pixels a dot, one dot between
    // letters; the text's top left at (x, y).
    Picture_Canvas& Text(int x, int y, std::string_view text, char c, int scale = 1);
    // Two common pictures of a 16 x 16 button, in colours of the palette:
    // a short name (up to 3 letters) on a framed tile, and a page with a
    // short name and two text lines on it.
    Picture_Canvas& Tile(std::string_view text, char fill, char frame, char ink);
    Picture_Canvas& Page(std::string_view text, char ink, char paper, char frame, char lines);
    // The drawn dots of another picture put over this one at the same
    // places, with the colours of its palette that this one lacks.
    Picture_Canvas& Overlay(const Picture_Canvas& other);
    // The width in pixels of Text's drawing.
    static int Text_Width(std::string_view text, int scale = 1);

    int Size() const { return size_; }
    char At(int x, int y) const;
    const Picture_Palette& Palette() const { return palette_; }
    Toolbar_Icon Icon() const;              // for a 16 x 16 canvas
    Large_Toolbar_Icon Large_Icon() const;  // for a 32 x 32 canvas

  private:
    int size_;
    std::vector<std::string> rows_;
    Picture_Palette palette_;
};

// The dots of a picture drawn in a colour of its palette (the others show
// the button's background).
int Drawn_Dots(const Toolbar_Icon& icon);
int Drawn_Dots(const Large_Toolbar_Icon& icon);

// What keeps the buttons of a toolbar from being told apart, one line a
// fault: a button (not a separator) whose picture (the kit's own, for a
// button that names one) has fewer than `min_drawn` drawn dots or a colour
// missing from its palette, or two buttons that look the same as the kit
// draws them (dot by dot in the same colours). Empty when every button
// shows a picture of its own.
std::vector<std::string> Picture_Faults(const Toolbar& bar, int min_drawn = 12);
std::vector<std::string> Picture_Faults(const Large_Toolbar& bar, int min_drawn = 40);

}  // namespace LTCX_UI
