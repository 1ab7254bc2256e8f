/*
 * Paints small pictures as rows of characters, one character a pixel, to be coloured later through
 * the icon's palette. An icon starts as a square of '.', and an Icon_Painter then writes into that
 * icon's own rows, so the icon must outlive the painter. All shapes, texts and overlays end in
 * Pixel, which does the clipping, so callers may pass coordinates outside the picture. Each
 * painting call returns the painter for chaining, and a later call covers what an earlier one
 * drew.
 */
#include "ui/icon_pictures.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace LTCX_UI {

namespace {

// Glyphs of the 3 x 5 font: five rows of three pixels, '#' drawn.
struct Glyph {
    char key;
    std::array<const char*, 5> rows;
};

// Letter keys stand in capitals because Glyph_Of searches for the upper-case form. Text reads
// exactly three characters of each row, so a shorter row would be read past its end.
constexpr Glyph Glyphs[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}}, {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "##."}},
    {'.', {"...", "...", "...", "...", ".#."}}, {',', {"...", "...", "...", ".#.", "#.."}},
    {'-', {"...", "...", "###", "...", "..."}}, {'+', {"...", ".#.", "###", ".#.", "..."}},
    {'/', {"..#", "..#", ".#.", "#..", "#.."}}, {'?', {"##.", "..#", ".#.", "...", ".#."}},
    {'!', {".#.", ".#.", ".#.", "...", ".#."}}, {'<', {"..#", ".#.", "#..", ".#.", "..#"}},
    {'>', {"#..", ".#.", "..#", ".#.", "#.."}}, {'=', {"...", "###", "...", "###", "..."}},
    {':', {"...", ".#.", "...", ".#.", "..."}}, {'(', {"..#", ".#.", ".#.", ".#.", "..#"}},
    {')', {"#..", ".#.", ".#.", ".#.", "#.."}}, {'#', {"#.#", "###", "#.#", "###", "#.#"}},
};

// Null for a character without a glyph, the blank among them; Text then paints nothing in that
// cell. The cast keeps bytes above 127 from reaching toupper as negative numbers, which it does
// not allow.
const Glyph* Glyph_Of(char c) {
    const char key = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : Glyphs)
        if (g.key == key) return &g;
    return nullptr;
}

template <class Icon>
Icon Blank_Of(Icon_Palette palette) {
    Icon icon;
    // The number of rows serves as the width too, so the pictures are square.
    for (std::string& r : icon.rows) r.assign(icon.rows.size(), '.');
    icon.palette = std::move(palette);
    return icon;
}

}  // namespace

Toolbar_Icon Blank_Icon(Icon_Palette palette) { return Blank_Of<Toolbar_Icon>(std::move(palette)); }
Large_Toolbar_Icon Blank_Large_Icon(Icon_Palette palette) { return Blank_Of<Large_Toolbar_Icon>(std::move(palette)); }

Icon_Painter& Icon_Painter::Pixel(int x, int y, char c) {
    const int n = Size();
    if (x < 0 || y < 0 || x >= n || y >= n) return *this;
    std::string& row = rows_[std::size_t(y)];
    // A caller may have filled the icon with short or empty rows; such a row is filled up with
    // background before the write, so the index is in range.
    if (int(row.size()) < n) row.resize(std::size_t(n), '.');
    row[std::size_t(x)] = c;
    return *this;
}

Icon_Painter& Icon_Painter::Box(int x1, int y1, int x2, int y2, char c) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The loops are cut to the picture beforehand, so a box reaching far outside costs no more
    // than its visible part: x from -5 to 2 visits only 0, 1 and 2.
    for (int y = std::max(y1, 0); y <= std::min(y2, Size() - 1); ++y)
        for (int x = std::max(x1, 0); x <= std::min(x2, Size() - 1); ++x) Pixel(x, y, c);
    return *this;
}

Icon_Painter& Icon_Painter::Frame(int x1, int y1, int x2, int y2, char c) {
    Line(x1, y1, x2, y1, c).Line(x1, y2, x2, y2, c);
    return Line(x1, y1, x1, y2, c).Line(x2, y1, x2, y2, c);
}

// Bresenham's line in whole numbers, both ends drawn, for any direction. From (0,0) to (3,1), dx =
// 3, dy = -1 and err starts at 2, which gives (0,0), (1,0), (2,1), (3,1). Equal ends draw one
// pixel, since the end test comes before the step.
Icon_Painter& Icon_Painter::Line(int x1, int y1, int x2, int y2, char c) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    for (int err = dx + dy;;) {
        Pixel(x1, y1, c);
        if (x1 == x2 && y1 == y2) break;
        // Taken once for both tests: the y test must see the error from before the x step, or
        // diagonal steps go wrong.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
    return *this;
}

Icon_Painter& Icon_Painter::Disc(int cx, int cy, int r, char c) {
    // Squared distances avoid a root. A radius of 0 gives one pixel, 1 a plus of five, and a
    // negative radius nothing.
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Pixel(x, y, c);
    return *this;
}

Icon_Painter& Icon_Painter::Ring(int cx, int cy, int r, char c) {
    // Only the four side neighbours count, not the diagonal ones, so the outline stays thin and
    // may join at corners. With r = 1 the centre is left out and four pixels remain; with r = 2
    // eight of the disc's thirteen are drawn.
    auto inside = [&](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (inside(x, y) && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
                Pixel(x, y, c);
    return *this;
}

Icon_Painter& Icon_Painter::Text(int x, int y, std::string_view text, char c) {
    for (char ch : text) {
        if (const Glyph* g = Glyph_Of(ch))
            for (int r = 0; r < 5; ++r)
                for (int k = 0; k < 3; ++k)
                    if (g->rows[std::size_t(r)][k] == '#') Pixel(x + k, y + r, c);
        // The step of 3 pixels and a gap is taken for unknown characters too, which keeps the text
        // as wide as Icon_Text_Width says.
        x += 4;
    }
    return *this;
}

Icon_Painter& Icon_Painter::Overlay(std::span<const std::string> rows) {
    // Characters are copied unchanged, so they take their colours from this picture's palette and
    // not from the one they came with. A blank counts as undrawn here, like '.'.
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[std::size_t(y)].size()); ++x)
            if (const char c = rows[std::size_t(y)][std::size_t(x)]; c != '.' && c != ' ') Pixel(x, y, c);
    return *this;
}

// The last character has no gap after it: three characters take 4 * 3 - 1 = 11 pixels. Without the
// empty case the result would be -1.
int Icon_Text_Width(std::string_view text) { return text.empty() ? 0 : 4 * int(text.size()) - 1; }

int Icon_Drawn_Pixels(const Toolbar_Icon& icon) {
    int n = 0;
    for (const std::string& row : icon.rows)
        for (char c : row)
            n += std::any_of(icon.palette.begin(), icon.palette.end(), [c](const auto& p) { return p.first == c; });
    return n;
}

}  // namespace LTCX_UI
