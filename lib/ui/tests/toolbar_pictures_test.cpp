// The pictures drawn for toolbar buttons, and the check that tells a bar
// whose buttons cannot be told apart.
#include "ui/toolbar_pictures.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/ui.hpp"
#include "ui/window_place.hpp"

namespace {

using LTCX_UI::Picture_Canvas;

int Drawn(const Picture_Canvas& c) {
    int n = 0;
    for (int y = 0; y < c.Size(); ++y)
        for (int x = 0; x < c.Size(); ++x) n += c.At(x, y) != '.';
    return n;
}

// Shapes against counts known without the code: a diagonal has one dot a
// row, the outline of a w x h rectangle 2 w + 2 (h - 2) dots, a disc of
// radius r as many as the lattice points inside the circle (Gauss: 1, 5,
// 13, 29, 49, 81), and what falls off the square is dropped.
TEST(ToolbarPictures, ShapesCoverTheRightDots) {
    Picture_Canvas c(16);
    c.Colour('k', 0).Line(0, 0, 15, 15, 'k');
    EXPECT_EQ(Drawn(c), 16);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(c.At(k, k), 'k');
    Picture_Canvas b(16);
    b.Box(2, 3, 9, 7, 'k');
    EXPECT_EQ(Drawn(b), 2 * 8 + 2 * 3);  // the outline of an 8 x 5 rectangle
    Picture_Canvas f(16);
    f.Box(12, 9, 3, 2, 'k');  // corners in either order
    EXPECT_EQ(Drawn(f), 2 * 10 + 2 * 6);
    EXPECT_EQ(f.Icon().rows[2].substr(3, 10), std::string(10, 'k'));
    EXPECT_EQ(f.At(4, 5), '.');
    Picture_Canvas g(16);
    g.Fill(9, 7, 2, 3, 'k');
    EXPECT_EQ(Drawn(g), 8 * 5);
    const int gauss[] = {1, 5, 13, 29, 49, 81};
    for (int r = 0; r <= 5; ++r) {
        Picture_Canvas d(32);
        d.Disc(16, 16, r, 'k');
        EXPECT_EQ(Drawn(d), gauss[r]) << "radius " << r;
    }
    // A ring is the disc's edge: inside it the background stays.
    Picture_Canvas ring(16);
    ring.Ring(7, 7, 5, 'k');
    EXPECT_EQ(ring.At(7, 7), '.');
    EXPECT_EQ(ring.At(2, 7), 'k');
    EXPECT_EQ(ring.At(7, 2), 'k');
    EXPECT_LT(Drawn(ring), 81);
    // Off the square nothing is drawn, nothing breaks.
    Picture_Canvas off(16);
    off.Line(-5, 8, 40, 8, 'k').Text(14, 14, "W", 'k');
    EXPECT_EQ(off.At(0, 8), 'k');
    EXPECT_EQ(off.Icon().rows[8], std::string(16, 'k'));
    Picture_Canvas edge(16);
    edge.Fill(-5, 14, 40, 30, 'k').Line(-3, -3, -1, 20, 'k').Disc(-20, -20, 3, 'k');
    EXPECT_EQ(Drawn(edge), 32);
    for (const std::string& row : edge.Icon().rows) EXPECT_EQ(row.size(), 16u);
}

// Every character of the font looks different from every other one, keeps
// to its 3 x 5 cell, and a text advances four dots a character (scale
// times that when enlarged); case does not matter and an unknown character
// is a blank.
TEST(ToolbarPictures, LettersAreDistinctAndPlaced) {
    const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-<>_./=*?,!:()#";
    std::set<std::string> seen;
    for (const char ch : chars) {
        Picture_Canvas c(16);
        c.Text(4, 3, std::string(1, ch), 'k');
        std::string picture;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (x >= 4 && x < 7 && y >= 3 && y < 8) {
                    picture += c.At(x, y);
                } else {
                    EXPECT_EQ(c.At(x, y), '.') << ch;
                }
            }
        EXPECT_NE(picture.find('k'), std::string::npos) << ch;
        EXPECT_TRUE(seen.insert(picture).second) << "the letter '" << ch << "' repeats another";
    }
    Picture_Canvas t(16);
    t.Text(0, 0, "H1", 'k');
    // H: 3 + 3 + 3 + 3 + 3 dots less the 4 holes = 11; 1: 1 + 2 + 1 + 1 + 3 = 8.
    EXPECT_EQ(Drawn(t), 19);
    EXPECT_EQ(t.At(4, 0), '.');  // the blank between the letters
    Picture_Canvas big(32);
    big.Text(0, 0, "H", 'k', 2);
    EXPECT_EQ(Drawn(big), 4 * 11);  // each dot a 2 x 2 square
    Picture_Canvas upper(16), lower(16);
    upper.Text(1, 1, "KV C", 'k');
    lower.Text(1, 1,
               "kv\x01"
               "c",
               'k');
    EXPECT_EQ(upper.Icon().rows, lower.Icon().rows);
    EXPECT_EQ(upper.Icon().rows[1].substr(9, 4), "....");  // the blank
    EXPECT_EQ(Picture_Canvas::Text_Width("H1"), 7);
    EXPECT_EQ(Picture_Canvas::Text_Width("KV C"), 15);
    EXPECT_EQ(Picture_Canvas::Text_Width("H", 2), 6);
    EXPECT_EQ(Picture_Canvas::Text_Width(""), 0);
}

// A picture drawn over another (the kit's own, or a canvas): its dots and
// palette kept, rows of another length cut or filled; an overlay brings its
// drawn dots and the colours missing here; drawn dots are those of a colour
// of the palette.
TEST(ToolbarPictures, PicturesDrawnOverOthers) {
    const LTCX_UI::Toolbar_Icon save = LTCX_UI::Standard_Toolbar_Icon(LTCX_UI::Standard_Picture::Save);
    Picture_Canvas over(save);
    EXPECT_EQ(over.Icon().rows, save.rows);
    EXPECT_EQ(over.Palette(), save.palette);
    over.Colour('k', 7).Text(7, 10, "AS", 'y');
    EXPECT_EQ(over.Palette().size(), save.palette.size());  // 'k' named again takes its new colour
    EXPECT_EQ(over.Palette()[0], (std::pair<char, long>{'k', 7}));
    EXPECT_EQ(over.At(1, 1), 'k');

    LTCX_UI::Toolbar_Icon ragged;  // rows of no length and too long
    ragged.rows[0] = "k";
    ragged.rows[1] = std::string(20, 'k');
    ragged.palette = {{'k', 0}};
    const Picture_Canvas r(ragged);
    EXPECT_EQ(r.Icon().rows[0], "k...............");
    EXPECT_EQ(r.Icon().rows[1], std::string(16, 'k'));
    EXPECT_EQ(r.Icon().rows[2], std::string(16, '.'));

    Picture_Canvas base(16), badge(16);
    base.Colour('k', 0).Fill(0, 0, 3, 3, 'k');
    badge.Colour('k', 99).Colour('r', LTCX_UI::RGB_Number({220, 0, 0})).Fill(2, 2, 5, 5, 'r');
    base.Overlay(badge);
    const LTCX_UI::Toolbar_Icon icon = base.Icon();
    EXPECT_EQ(LTCX_UI::Drawn_Dots(icon), 28);  // 16 - 4 black, 16 red
    EXPECT_EQ(base.At(2, 2), 'r');
    EXPECT_EQ(base.Palette(), (LTCX_UI::Picture_Palette{{'k', 0}, {'r', 220}}));
    base.Dot(15, 15, 'z');  // no colour of its palette
    EXPECT_EQ(LTCX_UI::Drawn_Dots(base.Icon()), 28);
    Picture_Canvas large(32);
    large.Colour('k', 0).Fill(0, 0, 31, 31, 'k');
    EXPECT_EQ(LTCX_UI::Drawn_Dots(large.Large_Icon()), 32 * 32);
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
    // The same look in other characters, and the kit's own picture drawn
    // again: alike as the kit shows them.
    Picture_Canvas renamed(16);
    renamed.Colour('a', 0).Colour('b', 0xFFFFFF).Tile("CD", 'a', 'a', 'b');
    bar.buttons.push_back({7, renamed.Icon(), "two again"});
    bar.buttons.push_back({8, LTCX_UI::Standard_Toolbar_Icon(LTCX_UI::Standard_Picture::Open), "open again"});
    const std::vector<std::string> faults = LTCX_UI::Picture_Faults(bar);
    ASSERT_EQ(faults.size(), 5u);
    EXPECT_EQ(faults[0], "button 4 looks like button 1");
    EXPECT_NE(faults[1].find("button 5: "), std::string::npos) << faults[1];
    EXPECT_NE(faults[2].find("button 6: the colour 'q'"), std::string::npos) << faults[2];
    EXPECT_EQ(faults[3], "button 7 looks like button 2");
    EXPECT_EQ(faults[4], "button 8 looks like button 3");
    // A higher demand on the drawn dots: a tile's 3-letter name and frame
    // are well over 24, a lone stroke is not.
    LTCX_UI::Toolbar thin;
    Picture_Canvas stroke(16);
    stroke.Colour('k', 0).Line(0, 0, 15, 0, 'k');
    thin.buttons = {{1, picture("ABC"), "tile"}, {2, stroke.Icon(), "stroke"}};
    EXPECT_EQ(LTCX_UI::Picture_Faults(thin, 24), std::vector<std::string>{"button 2: 16 dots drawn"});
}

}  // namespace
