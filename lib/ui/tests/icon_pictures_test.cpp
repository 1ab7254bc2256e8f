#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "ui/icon_pictures.hpp"

using namespace LTCX_UI;

namespace {

int Count(const Toolbar_Icon& icon, char c) {
    int n = 0;
    for (const std::string& row : icon.rows)
        for (char x : row) n += x == c;
    return n;
}

}  // namespace

// Shapes against counts known without the code: a diagonal has one pixel a
// row, a frame of side s has 4 (s - 1) pixels, a disc of radius r as many
// as the lattice points inside the circle (Gauss: 5, 13, 29, 49, 81), and
// what falls outside the picture is dropped.
TEST(Icon_Pictures, ShapesCoverTheRightPixels) {
    {
        Toolbar_Icon icon = Blank_Icon({{'k', 0}});
        Icon_Painter(icon).Line(0, 0, 15, 15, 'k');
        EXPECT_EQ(Count(icon, 'k'), 16);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(icon.rows[std::size_t(k)][std::size_t(k)], 'k');
    }
    {
        Toolbar_Icon icon = Blank_Icon({{'k', 0}});
        Icon_Painter(icon).Frame(12, 9, 3, 2, 'k');  // corners in any order
        EXPECT_EQ(Count(icon, 'k'), 2 * 10 + 2 * 6);
        EXPECT_EQ(icon.rows[2].substr(3, 10), std::string(10, 'k'));
        EXPECT_EQ(icon.rows[5][4], '.');
    }
    const int gauss[] = {1, 5, 13, 29, 49, 81};
    for (int r = 0; r <= 5; ++r) {
        Large_Toolbar_Icon icon = Blank_Large_Icon({{'k', 0}});
        Icon_Painter(icon).Disc(16, 16, r, 'k');
        int n = 0;
        for (const std::string& row : icon.rows) n += int(std::count(row.begin(), row.end(), 'k'));
        EXPECT_EQ(n, gauss[r]) << "radius " << r;
    }
    {
        Toolbar_Icon icon = Blank_Icon({{'k', 0}});
        Icon_Painter(icon).Box(-5, 14, 40, 30, 'k').Line(-3, -3, -1, 20, 'k');
        EXPECT_EQ(Count(icon, 'k'), 32);
        for (const std::string& row : icon.rows) EXPECT_EQ(row.size(), 16u);
    }
    {
        // A ring is the disc's edge: inside it the background stays.
        Toolbar_Icon icon = Blank_Icon({{'k', 0}});
        Icon_Painter(icon).Ring(7, 7, 5, 'k');
        EXPECT_EQ(icon.rows[7][7], '.');
        EXPECT_EQ(icon.rows[7][2], 'k');
        EXPECT_EQ(icon.rows[2][7], 'k');
        EXPECT_LT(Count(icon, 'k'), 81);
    }
}

// Every character of the font looks different from every other one, keeps
// to its 3 x 5 cell, and a text advances four pixels a character; case does
// not matter and an unknown character is a blank.
TEST(Icon_Pictures, TextGlyphsAreDistinctAndPlaced) {
    const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,-+/?!<>=:()#";
    std::set<std::string> seen;
    for (char c : chars) {
        Toolbar_Icon icon = Blank_Icon({{'k', 0}});
        Icon_Painter(icon).Text(4, 3, std::string(1, c), 'k');
        std::string picture;
        for (std::size_t y = 0; y < 16; ++y)
            for (std::size_t x = 0; x < 16; ++x) {
                const bool in_cell = x >= 4 && x < 7 && y >= 3 && y < 8;
                if (in_cell) {
                    picture += icon.rows[y][x];
                } else {
                    EXPECT_EQ(icon.rows[y][x], '.') << c;
                }
            }
        EXPECT_NE(picture.find('k'), std::string::npos) << c;
        EXPECT_TRUE(seen.insert(picture).second) << "glyph of '" << c << "' repeats another";
    }
    Toolbar_Icon upper = Blank_Icon({{'k', 0}}), lower = Blank_Icon({{'k', 0}});
    Icon_Painter(upper).Text(1, 1, "KV C", 'k');
    Icon_Painter(lower).Text(1, 1, "kv\x01" "c", 'k');
    EXPECT_EQ(upper.rows, lower.rows);
    EXPECT_EQ(upper.rows[1].substr(9, 4), "....");  // the blank
    EXPECT_EQ(Icon_Text_Width("KV C"), 15);
    EXPECT_EQ(Icon_Text_Width(""), 0);
}

// Overlay puts the drawn pixels of one picture on another; the count of
// drawn pixels sees only characters of the palette.
TEST(Icon_Pictures, OverlayAndDrawnPixels) {
    Toolbar_Icon base = Blank_Icon({{'k', 0}, {'r', Icon_RGB(220, 0, 0)}});
    Icon_Painter(base).Box(0, 0, 3, 3, 'k');
    Toolbar_Icon badge = Blank_Icon({});
    Icon_Painter(badge).Box(2, 2, 5, 5, 'r');
    Icon_Painter(base).Overlay(badge.rows);
    EXPECT_EQ(Count(base, 'k'), 16 - 4);
    EXPECT_EQ(Count(base, 'r'), 16);
    EXPECT_EQ(Icon_Drawn_Pixels(base), 28);
    Icon_Painter(base).Pixel(15, 15, 'z');  // no colour of its palette
    EXPECT_EQ(Icon_Drawn_Pixels(base), 28);
    EXPECT_EQ(Icon_RGB(1, 2, 3), 1 + 2 * 256 + 3 * 65536);
    Toolbar_Icon empty;  // rows of no length grow as they are painted
    Icon_Painter(empty).Pixel(3, 0, 'k');
    EXPECT_EQ(empty.rows[0], "...k............");
}
