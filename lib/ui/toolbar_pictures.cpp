#include "ui/toolbar_pictures.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace LTCX_UI {

namespace {

// The 3 x 5 font: five rows of three dots each, 'X' drawn.
struct Glyph {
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
    {' ', {"...", "...", "...", "...", "..."}},
};

const Glyph* Find_Glyph(char c) {
    const char key = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : Font)
        if (g.key == key) return &g;
    return nullptr;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

Picture_Canvas::Picture_Canvas(int size)
    : size_(size), rows_(std::size_t(size), std::string(std::size_t(size), '.')) {}

Picture_Canvas& Picture_Canvas::Colour(char key, long rgb) {
    for (auto& [k, v] : palette_)
        if (k == key) return v = rgb, *this;
    palette_.push_back({key, rgb});
    return *this;
}

Picture_Canvas& Picture_Canvas::Dot(int x, int y, char c) {
    if (x >= 0 && y >= 0 && x < size_ && y < size_) rows_[std::size_t(y)][std::size_t(x)] = c;
    return *this;
}

Picture_Canvas& Picture_Canvas::Line(int x0, int y0, int x1, int y1, char c) {
    // Bresenham: every dot of the segment, both ends included.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = Sign(x1 - x0), sy = Sign(y1 - y0);
    for (int err = dx + dy;;) {
        Dot(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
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
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        Line(std::min(x0, x1), y, std::max(x0, x1), y, c);
    return *this;
}

Picture_Canvas& Picture_Canvas::Arrow(int x0, int y0, int x1, int y1, char c, int head) {
    Line(x0, y0, x1, y1, c);
    const int ux = Sign(x0 - x1), uy = Sign(y0 - y1);  // back along the shaft
    for (int k = 1; k <= head; ++k) {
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
        x += 4 * scale;
    }
    return *this;
}

Picture_Canvas& Picture_Canvas::Tile(std::string_view text, char fill, char frame, char ink) {
    Fill(1, 3, 14, 12, fill).Box(1, 3, 14, 12, frame);
    return Text(8 - Text_Width(text) / 2, 5, text, ink);
}

Picture_Canvas& Picture_Canvas::Page(std::string_view text, char ink, char paper, char frame, char lines) {
    Fill(2, 1, 13, 14, paper).Box(2, 1, 13, 14, frame).Line(10, 1, 13, 4, frame);
    Text(8 - Text_Width(text) / 2, 4, text, ink);
    return Line(4, 11, 11, 11, lines).Line(4, 13, 9, 13, lines);
}

int Picture_Canvas::Text_Width(std::string_view text, int scale) {
    return text.empty() ? 0 : int(text.size()) * 4 * scale - scale;
}

char Picture_Canvas::At(int x, int y) const {
    return x >= 0 && y >= 0 && x < size_ && y < size_ ? rows_[std::size_t(y)][std::size_t(x)] : '.';
}

Toolbar_Icon Picture_Canvas::Icon() const {
    Toolbar_Icon icon;
    for (std::size_t r = 0; r < icon.rows.size(); ++r)
        icon.rows[r] = r < rows_.size() ? rows_[r].substr(0, 16) : std::string();
    for (auto& row : icon.rows) row.resize(16, '.');
    icon.palette = palette_;
    return icon;
}

Large_Toolbar_Icon Picture_Canvas::Large_Icon() const {
    Large_Toolbar_Icon icon;
    for (std::size_t r = 0; r < icon.rows.size(); ++r)
        icon.rows[r] = r < rows_.size() ? rows_[r].substr(0, 32) : std::string();
    for (auto& row : icon.rows) row.resize(32, '.');
    icon.palette = palette_;
    return icon;
}

namespace {

template <class Picture>
std::string Picture_Fault(const Picture& icon, int min_drawn, std::string& look) {
    int drawn = 0;
    for (const std::string& row : icon.rows) {
        if (row.size() != icon.rows.size()) return "a row of " + std::to_string(row.size()) + " dots";
        for (const char c : row) {
            if (c == '.') continue;
            ++drawn;
            if (std::none_of(icon.palette.begin(), icon.palette.end(),
                             [c](const auto& e) { return e.first == c; }))
                return std::string("the colour '") + c + "' is not in its palette";
        }
        look += row;
    }
    for (const auto& [key, rgb] : icon.palette) look += key + std::to_string(rgb);
    if (drawn < min_drawn) return std::to_string(drawn) + " dots drawn";
    return {};
}

template <class Bar>
std::vector<std::string> Faults_Of(const Bar& bar, int min_drawn, auto&& standard) {
    std::vector<std::string> faults;
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& b : bar.buttons) {
        if (b.id == 0) continue;
        std::string look = standard(b);
        if (look.empty()) {
            const std::string fault = Picture_Fault(b.icon, min_drawn, look);
            if (!fault.empty()) {
                faults.push_back("button " + std::to_string(b.id) + ": " + fault);
                continue;  // a faulty picture is not compared with the others
            }
        }
        for (const auto& [other, id] : seen)
            if (other == look)
                faults.push_back("button " + std::to_string(b.id) + " looks like button " +
                                 std::to_string(id));
        seen.push_back({look, b.id});
    }
    return faults;
}

}  // namespace

std::vector<std::string> Picture_Faults(const Toolbar& bar, int min_drawn) {
    return Faults_Of(bar, min_drawn, [](const Toolbar_Button& b) {
        return b.picture == Standard_Picture::None ? std::string()
                                                   : "kit picture " + std::to_string(int(b.picture));
    });
}

std::vector<std::string> Picture_Faults(const Large_Toolbar& bar, int min_drawn) {
    return Faults_Of(bar, min_drawn, [](const Large_Toolbar_Button&) { return std::string(); });
}

}  // namespace LTCX_UI
