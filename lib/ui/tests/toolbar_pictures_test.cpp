// The pictures drawn for toolbar buttons, and the check that tells a bar
// whose buttons cannot be told apart.
#include "ui/toolbar_pictures.hpp"

#include <gtest/gtest.h>

namespace {

using LTCX_UI::Picture_Canvas;

int Drawn(const Picture_Canvas& c) {
    int n = 0;
    for (int y = 0; y < c.Size(); ++y)
        for (int x = 0; x < c.Size(); ++x) n += c.At(x, y) != '.';
    return n;
}

TEST(ToolbarPictures, StrokesAndLettersLandWhereTheyAreDrawn) {
    Picture_Canvas c(16);
    c.Colour('k', 0).Line(0, 0, 15, 15, 'k');
    EXPECT_EQ(Drawn(c), 16);  // a diagonal: one dot a row, both ends
    for (int k = 0; k < 16; ++k) EXPECT_EQ(c.At(k, k), 'k');
    Picture_Canvas b(16);
    b.Box(2, 3, 9, 7, 'k');
    EXPECT_EQ(Drawn(b), 2 * 8 + 2 * 3);  // the outline of an 8 x 5 rectangle
    Picture_Canvas t(16);
    t.Text(0, 0, "H1", 'k');
    // H: 3 + 3 + 3 + 3 + 3 dots less the 4 holes = 11; 1: 1 + 2 + 1 + 1 + 3 = 8.
    EXPECT_EQ(Drawn(t), 19);
    EXPECT_EQ(Picture_Canvas::Text_Width("H1"), 7);
    EXPECT_EQ(t.At(4, 0), '.');  // the blank between the letters
    Picture_Canvas big(32);
    big.Text(0, 0, "H", 'k', 2);
    EXPECT_EQ(Drawn(big), 4 * 11);  // each dot a 2 x 2 square
    // Off the square nothing is drawn, nothing breaks.
    Picture_Canvas off(16);
    off.Line(-5, 8, 40, 8, 'k').Text(14, 14, "W", 'k');
    EXPECT_EQ(off.At(0, 8), 'k');
    EXPECT_EQ(off.Icon().rows[8], std::string(16, 'k'));
}

TEST(ToolbarPictures, FaultsOfABarAreNamed) {
    const auto picture = [](const char* text) {
        Picture_Canvas c(16);
        c.Colour('k', 0).Colour('w', 0xFFFFFF).Tile(text, 'k', 'k', 'w');
        return c.Icon();
    };
    LTCX_UI::Toolbar bar;
    bar.buttons = {{1, picture("AB"), "one"},
                   {},
                   {2, picture("CD"), "two"},
                   {3, {}, "kit", LTCX_UI::Standard_Picture::Open}};
    EXPECT_TRUE(LTCX_UI::Picture_Faults(bar).empty());
    bar.buttons.push_back({4, picture("AB"), "same as one"});
    bar.buttons.push_back({5, {}, "blank"});
    Picture_Canvas stray(16);
    stray.Fill(0, 0, 15, 15, 'q');  // a colour the palette lacks
    bar.buttons.push_back({6, stray.Icon(), "no palette"});
    const std::vector<std::string> faults = LTCX_UI::Picture_Faults(bar);
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0], "button 4 looks like button 1");
    EXPECT_NE(faults[1].find("button 5: "), std::string::npos) << faults[1];
    EXPECT_NE(faults[2].find("button 6: the colour 'q'"), std::string::npos) << faults[2];
}

}  // namespace
