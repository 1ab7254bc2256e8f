/*
 * Draws small square pictures as rows of characters, in which '.' is the background and another
 * character stands for a palette colour. The shapes, letters and ready-made pictures all come down
 * to Dot, which does the clipping, and each returns the canvas so that calls can be chained; later
 * dots replace earlier ones. Characters are not checked against the palette while drawing, so
 * colours may be named before or after the shapes that use them. Finished canvases are copied into
 * the fixed-size button pictures. The fault search works on those, turning characters into colours
 * before it compares buttons.
 */
#include "ui/toolbar_pictures.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ui/window_place.hpp"

namespace LTCX_UI {

namespace {

// The 3 x 5 font: five rows of three dots each, 'X' drawn.
struct Glyph {
    // Letters are stored as capitals, since Find_Glyph raises a character before it compares; a
    // lower-case key would never match.
    char key;
    const char* rows[5];
};
constexpr Glyph Font[] = {
    {'A', {".X.", "X.X", "XXX", "X.X", "X.X"}}, {'B', {"XX.", "X.X", "XX.", "X.X", "XX."}},
    {'C', {".XX", "X..", "X..", "X..", ".XX"}}, {'D', {"XX.", "X.X", "X.X", "X.X", "XX."}},
    {'E', {"XXX", "X..", "XX.", "X..", "XXX"}}, {'F', {"XXX", "X..", "XX.", "X..", "X.."}},
    {'G', {".XX", "X..", "X.X", "X.X", ".XX"}}, {'H', {"X.X", "X.X", "XXX", "X.X", "X.X"}},
    {'I', {"XXX", ".X.", ".X.", ".X.", "XXX"}}, {'J', {"..X", "..X", "..X", "X.X", ".X."}},
    {'K', {"X.X", "X.X", "XX.", "X.X", "X.X"}}, {'L', {"X..", "X..", "X..", "X..", "XXX"}},
    {'M', {"X.X", "XXX", "XXX", "X.X", "X.X"}}, {'N', {"XX.", "X.X", "X.X", "X.X", "X.X"}},
    {'O', {".X.", "X.X", "X.X", "X.X", ".X."}}, {'P', {"XX.", "X.X", "XX.", "X..", "X.."}},
    {'Q', {".X.", "X.X", "X.X", "XX.", ".XX"}}, {'R', {"XX.", "X.X", "XX.", "X.X", "X.X"}},
    {'S', {".XX", "X..", ".X.", "..X", "XX."}}, {'T', {"XXX", ".X.", ".X.", ".X.", ".X."}},
    {'U', {"X.X", "X.X", "X.X", "X.X", "XXX"}}, {'V', {"X.X", "X.X", "X.X", "X.X", ".X."}},
    {'W', {"X.X", "X.X", "XXX", "XXX", "X.X"}}, {'X', {"X.X", "X.X", ".X.", "X.X", "X.X"}},
    {'Y', {"X.X", "X.X", ".X.", ".X.", ".X."}}, {'Z', {"XXX", "..X", ".X.", "X..", "XXX"}},
    {'0', {"XXX", "X.X", "X.X", "X.X", "XXX"}}, {'1', {".X.", "XX.", ".X.", ".X.", "XXX"}},
    {'2', {"XX.", "..X", ".X.", "X..", "XXX"}}, {'3', {"XX.", "..X", ".X.", "..X", "XX."}},
    {'4', {"X.X", "X.X", "XXX", "..X", "..X"}}, {'5', {"XXX", "X..", "XX.", "..X", "XX."}},
    {'6', {".XX", "X..", "XXX", "X.X", "XXX"}}, {'7', {"XXX", "..X", ".X.", ".X.", ".X."}},
    {'8', {"XXX", "X.X", "XXX", "X.X", "XXX"}}, {'9', {"XXX", "X.X", "XXX", "..X", "XX."}},
    {'+', {"...", ".X.", "XXX", ".X.", "..."}}, {'-', {"...", "...", "XXX", "...", "..."}},
    {'<', {"..X", ".X.", "X..", ".X.", "..X"}}, {'>', {"X..", ".X.", "..X", ".X.", "X.."}},
    {'_', {"...", "...", "...", "...", "XXX"}}, {'.', {"...", "...", "...", "...", ".X."}},
    {'/', {"..X", "..X", ".X.", "X..", "X.."}}, {'=', {"...", "XXX", "...", "XXX", "..."}},
    {'*', {"X.X", ".X.", "XXX", ".X.", "X.X"}}, {'?', {"XX.", "..X", ".X.", "...", ".X."}},
    {',', {"...", "...", "...", ".X.", "X.."}}, {'!', {".X.", ".X.", ".X.", "...", ".X."}},
    {':', {"...", ".X.", "...", ".X.", "..."}}, {'(', {"..X", ".X.", ".X.", ".X.", "..X"}},
    {')', {"X..", ".X.", ".X.", ".X.", "X.."}}, {'#', {"X.X", "XXX", "X.X", "XXX", "X.X"}},
    {' ', {"...", "...", "...", "...", "..."}},
};

// The cast matters because toupper is undefined for negative values, which a plain char above 127
// can have. Null means that the font lacks the character, and Text then leaves a gap.
const Glyph* Find_Glyph(char c) {
    const char key = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : Font)
        if (g.key == key) return &g;
    return nullptr;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// Gives size_ rows of size_ characters each; Dot and At check against size_ alone and rely on this
// shape.
Picture_Canvas::Picture_Canvas(int size)
    : size_(size), rows_(std::size_t(size), std::string(std::size_t(size), '.')) {}

namespace {

// The loop runs over the canvas's rows, so the icon must have at least as many. A row of 20
// characters is cut to 16 on a small canvas, and one of 10 gains six background dots.
template <class Picture>
void Take_Picture(const Picture& icon, std::vector<std::string>& rows, Picture_Canvas& canvas) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r] = icon.rows[r].substr(0, rows.size());
        rows[r].resize(rows.size(), '.');
    }
    // Going through Colours leaves one entry for a key the icon lists twice, with the last colour,
    // which is also the one Dot_Colour picks.
    canvas.Colours(icon.palette);
}

}  // namespace

// The delegated constructor has already built the 16 rows when the body runs, so Take_Picture can
// fill them and call the canvas.
Picture_Canvas::Picture_Canvas(const Toolbar_Icon& icon) : Picture_Canvas(16) {
    Take_Picture(icon, rows_, *this);
}

Picture_Canvas::Picture_Canvas(const Large_Toolbar_Icon& icon) : Picture_Canvas(32) {
    Take_Picture(icon, rows_, *this);
}

Picture_Canvas& Picture_Canvas::Colour(char key, long rgb) {
    // A known key is changed in place, which keeps keys unique and recolours the dots already
    // drawn with it.
    for (auto& [k, v] : palette_)
        if (k == key) return v = rgb, *this;
    palette_.push_back({key, rgb});
    return *this;
}

Picture_Canvas& Picture_Canvas::Colours(const Picture_Palette& palette) {
    for (const auto& [key, rgb] : palette) Colour(key, rgb);
    return *this;
}

Picture_Canvas& Picture_Canvas::Dot(int x, int y, char c) {
    // The signed test has to come before the casts, as a negative coordinate would turn into a
    // huge index. Drawing with '.' wipes a dot.
    if (x >= 0 && y >= 0 && x < size_ && y < size_) rows_[std::size_t(y)][std::size_t(x)] = c;
    return *this;
}

Picture_Canvas& Picture_Canvas::Line(int x0, int y0, int x1, int y1, char c) {
    // Bresenham: every dot of the segment, both ends included.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = Sign(x1 - x0), sy = Sign(y1 - y0);
    // From (0, 0) to (3, 1), dx is 3, dy is -1 and err starts at 2; the dots are (0, 0), (1, 0),
    // (2, 1) and (3, 1). The end is tested after the dot, so a line of no length still draws one.
    for (int err = dx + dy;;) {
        Dot(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Both tests below need the error from before either step; when both hold, the line moves
        // diagonally.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
    return *this;
}

Picture_Canvas& Picture_Canvas::Box(int x0, int y0, int x1, int y1, char c) {
    return Line(x0, y0, x1, y0, c).Line(x1, y0, x1, y1, c).Line(x1, y1, x0, y1, c).Line(x0, y1, x0, y0, c);
}

Picture_Canvas& Picture_Canvas::Fill(int x0, int y0, int x1, int y1, char c) {
    // Line includes both its ends, so equal corners fill a single dot.
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        Line(std::min(x0, x1), y, std::max(x0, x1), y, c);
    return *this;
}

// Compares squared distances, so no root or rounding comes in. Radius 0 gives one dot, radius 1
// the centre and its four neighbours, and a negative radius nothing.
Picture_Canvas& Picture_Canvas::Disc(int cx, int cy, int r, char c) {
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Dot(x, y, c);
    return *this;
}

// Neighbours are judged by the circle's formula and not by what the canvas holds, so earlier
// drawing and the canvas edge do not change the outline. With radius 1 the centre drops out and
// four dots remain.
Picture_Canvas& Picture_Canvas::Ring(int cx, int cy, int r, char c) {
    const auto inside = [&](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (inside(x, y) &&
                (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
                Dot(x, y, c);
    return *this;
}

// For Arrow(13, 8, 2, 8) ux is 1, and the head is three upright bars at x = 3, 4 and 5, reaching
// 1, 2 and 3 dots either side of the shaft.
Picture_Canvas& Picture_Canvas::Arrow(int x0, int y0, int x1, int y1, char c, int head) {
    Line(x0, y0, x1, y1, c);
    const int ux = Sign(x0 - x1), uy = Sign(y0 - y1);  // back along the shaft
    for (int k = 1; k <= head; ++k) {
        // A slanted arrow gets two arms along the axes, meeting at the tip. Only the signs of the
        // direction count, so a slope other than 45 degrees has the same head.
        if (ux != 0 && uy != 0) {
            Dot(x1 + ux * k, y1, c), Dot(x1, y1 + uy * k, c);
        } else if (ux != 0) {
            Line(x1 + ux * k, y1 - k, x1 + ux * k, y1 + k, c);
        } else {
            Line(x1 - k, y1 + uy * k, x1 + k, y1 + uy * k, c);
        }
    }
    return *this;
}

Picture_Canvas& Picture_Canvas::Text(int x, int y, std::string_view text, char c, int scale) {
    for (const char ch : text) {
        if (const Glyph* g = Find_Glyph(ch))
            for (int r = 0; r < 5; ++r)
                for (int k = 0; k < 3; ++k)
                    if (g->rows[r][k] == 'X')
                        Fill(x + k * scale, y + r * scale, x + k * scale + scale - 1,
                             y + r * scale + scale - 1, c);
        // Three dots of glyph and one of gap. The step is also taken for a character without a
        // glyph, which keeps the drawing in line with Text_Width.
        x += 4 * scale;
    }
    return *this;
}

// The order matters: the frame goes over the fill's edge and the text over both. Three letters are
// 11 wide and start at 8 - 5 = 3, ending at 13, just inside the frame column 14.
Picture_Canvas& Picture_Canvas::Tile(std::string_view text, char fill, char frame, char ink) {
    Fill(1, 3, 14, 12, fill).Box(1, 3, 14, 12, frame);
    return Text(8 - Text_Width(text) / 2, 5, text, ink);
}

Picture_Canvas& Picture_Canvas::Page(std::string_view text, char ink, char paper, char frame, char lines) {
    // The short slanted line marks a folded top right corner; the paper outside it stays filled.
    Fill(2, 1, 13, 14, paper).Box(2, 1, 13, 14, frame).Line(10, 1, 13, 4, frame);
    Text(8 - Text_Width(text) / 2, 4, text, ink);
    return Line(4, 11, 11, 11, lines).Line(4, 13, 9, 13, lines);
}

// Background dots of the other picture let this one show through, and a larger picture is clipped
// by Dot. Where both palettes have a key, this canvas's colour wins, so overlaid dots may change
// colour.
Picture_Canvas& Picture_Canvas::Overlay(const Picture_Canvas& other) {
    for (int y = 0; y < other.size_; ++y)
        for (int x = 0; x < other.size_; ++x)
            if (const char c = other.At(x, y); c != '.') Dot(x, y, c);
    for (const auto& [key, rgb] : other.palette_)
        if (std::none_of(palette_.begin(), palette_.end(),
                         [key = key](const auto& e) { return e.first == key; }))
            palette_.push_back({key, rgb});
    return *this;
}

// The gap after the last letter is taken off: three letters give 12 - 1 = 11, or 22 at scale 2.
// Empty text needs its own case, or the width would be negative.
int Picture_Canvas::Text_Width(std::string_view text, int scale) {
    return text.empty() ? 0 : int(text.size()) * 4 * scale - scale;
}

char Picture_Canvas::At(int x, int y) const {
    return x >= 0 && y >= 0 && x < size_ && y < size_ ? rows_[std::size_t(y)][std::size_t(x)] : '.';
}

namespace {

// The size comes from the target type and not from the canvas: a 32-dot canvas asked for a small
// icon yields its top left quarter, and a 16-dot one fills out a large icon with background.
template <class Picture>
Picture Picture_Of(const std::vector<std::string>& rows, const Picture_Palette& palette) {
    Picture icon;
    const std::size_t n = icon.rows.size();
    for (std::size_t r = 0; r < n; ++r) {
        icon.rows[r] = r < rows.size() ? rows[r].substr(0, n) : std::string();
        icon.rows[r].resize(n, '.');
    }
    icon.palette = palette;
    return icon;
}

// The colour the kit draws a dot in: the last palette entry of its
// character; -1 for none (the button's background shows).
long Dot_Colour(const Picture_Palette& palette, char c) {
    long colour = -1;
    for (const auto& [key, rgb] : palette)
        if (key == c) colour = rgb;
    return colour;
}

template <class Picture>
int Drawn_Dots_Of(const Picture& icon) {
    int n = 0;
    // A character missing from the palette has colour -1 and is not counted, nor is '.', even if a
    // palette should list it.
    for (const std::string& row : icon.rows)
        for (const char c : row) n += c != '.' && Dot_Colour(icon.palette, c) >= 0;
    return n;
}

// The fault of one picture, empty for none; `look` gets the colour of
// every dot as the kit draws it.
template <class Picture>
std::string Picture_Fault(const Picture& icon, int min_drawn, std::vector<long>& look) {
    // Stops at the first fault, leaving `look` partly filled, so it is of use only when the result
    // is empty. Background dots go in as -1 to keep the positions comparable.
    int drawn = 0;
    for (const std::string& row : icon.rows) {
        if (row.size() != icon.rows.size()) return "a row of " + std::to_string(row.size()) + " dots";
        for (const char c : row) {
            const long colour = c == '.' ? -1 : Dot_Colour(icon.palette, c);
            if (c != '.' && colour < 0) return std::string("the colour '") + c + "' is not in its palette";
            drawn += colour >= 0;
            look.push_back(colour);
        }
    }
    if (drawn < min_drawn) return std::to_string(drawn) + " dots drawn";
    return {};
}

template <class Bar>
std::vector<std::string> Faults_Of(const Bar& bar, int min_drawn, auto&& shown) {
    std::vector<std::string> faults;
    std::vector<std::pair<std::vector<long>, int>> seen;
    for (const auto& b : bar.buttons) {
        if (b.id == 0) continue;
        std::vector<long> look;
        const std::string fault = Picture_Fault(shown(b), min_drawn, look);
        if (!fault.empty()) {
            faults.push_back("button " + std::to_string(b.id) + ": " + fault);
            continue;  // a faulty picture is not compared with the others
        }
        // Colours are compared, not characters, so the same drawing made with other palette
        // letters still counts as a double. Doubles are kept in `seen` too: three equal buttons
        // give three lines, one for each pair.
        for (const auto& [other, id] : seen)
            if (other == look)
                faults.push_back("button " + std::to_string(b.id) + " looks like button " +
                                 std::to_string(id));
        seen.push_back({std::move(look), b.id});
    }
    return faults;
}

}  // namespace

Toolbar_Icon Picture_Canvas::Icon() const { return Picture_Of<Toolbar_Icon>(rows_, palette_); }

Large_Toolbar_Icon Picture_Canvas::Large_Icon() const {
    return Picture_Of<Large_Toolbar_Icon>(rows_, palette_);
}

int Drawn_Dots(const Toolbar_Icon& icon) { return Drawn_Dots_Of(icon); }

int Drawn_Dots(const Large_Toolbar_Icon& icon) { return Drawn_Dots_Of(icon); }

std::vector<std::string> Picture_Faults(const Toolbar& bar, int min_drawn) {
    // A button naming a kit picture shows it in place of its own.
    return Faults_Of(bar, min_drawn, [](const Toolbar_Button& b) {
        return b.picture == Standard_Picture::None ? b.icon : Standard_Toolbar_Icon(b.picture);
    });
}

std::vector<std::string> Picture_Faults(const Large_Toolbar& bar, int min_drawn) {
    // The spelled-out reference return avoids copying each picture; it points into `bar`, which
    // outlives the call.
    return Faults_Of(bar, min_drawn,
                     [](const Large_Toolbar_Button& b) -> const Large_Toolbar_Icon& { return b.icon; });
}

}  // namespace LTCX_UI
