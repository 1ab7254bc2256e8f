// Drawing a program's own toolbar pictures: a square of 16 or 32 pixels
// drawn with dots, lines, boxes, arrows and the letters of a small 3 x 5
// font, then handed over as the 16 x 16 picture of a toolbar button
// (frame.hpp) or the 32 x 32 picture of a launcher's button
// (launcher_frame.hpp). Programs draw each button's picture so that it
// says what the button does.
//
//     LTCX_UI::Picture_Canvas c(16);
//     c.Colour('b', 0x00A04000).Arrow(13, 8, 2, 8, 'b');   // a blue arrow to the left
//     bar.buttons.push_back({2002, c.Icon(), "Move the patterns to the left"});
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/frame.hpp"
#include "ui/launcher_frame.hpp"

namespace LTCX_UI {

class Picture_Canvas {
  public:
    explicit Picture_Canvas(int size = 16);

    // A colour of the palette, named by a character other than '.'.
    Picture_Canvas& Colour(char key, long rgb);
    // Coordinates from the top left corner; points off the square are left out.
    Picture_Canvas& Dot(int x, int y, char c);
    Picture_Canvas& Line(int x0, int y0, int x1, int y1, char c);
    Picture_Canvas& Box(int x0, int y0, int x1, int y1, char c);   // the outline
    Picture_Canvas& Fill(int x0, int y0, int x1, int y1, char c);  // the whole rectangle
    // A line with a head of `head` pixels at (x1, y1); horizontal, vertical
    // and diagonal arrows.
    Picture_Canvas& Arrow(int x0, int y0, int x1, int y1, char c, int head = 3);
    // Letters, digits and + - < > _ . / = * ? of a 3 x 5 font (letters in
    // either case draw the capital), each `scale` pixels a dot, one dot
    // between letters; the text's top left at (x, y).
    Picture_Canvas& Text(int x, int y, std::string_view text, char c, int scale = 1);
    // Two common pictures of a 16 x 16 button, in colours of the palette:
    // a short name (up to 3 letters) on a framed tile, and a page with a
    // short name and two text lines on it.
    Picture_Canvas& Tile(std::string_view text, char fill, char frame, char ink);
    Picture_Canvas& Page(std::string_view text, char ink, char paper, char frame, char lines);
    // The width in pixels of Text's drawing.
    static int Text_Width(std::string_view text, int scale = 1);

    int Size() const { return size_; }
    char At(int x, int y) const;
    Toolbar_Icon Icon() const;              // for a 16 x 16 canvas
    Large_Toolbar_Icon Large_Icon() const;  // for a 32 x 32 canvas

  private:
    int size_;
    std::vector<std::string> rows_;
    std::vector<std::pair<char, long>> palette_;
};

// What keeps the buttons of a toolbar from being told apart, one line a
// fault: a button (not a separator) without a kit picture whose own picture
// has fewer than `min_drawn` drawn dots or a colour missing from its
// palette, or two buttons that look the same. Empty when every button
// shows a picture of its own.
std::vector<std::string> Picture_Faults(const Toolbar& bar, int min_drawn = 12);
std::vector<std::string> Picture_Faults(const Large_Toolbar& bar, int min_drawn = 40);

}  // namespace LTCX_UI
