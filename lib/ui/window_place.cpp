// The four-fraction place of the main window and the kit's own toolbar
// pictures (drawn the same by every backend).
#include "ui/window_place.hpp"

#include <algorithm>
#include <cmath>

#include "ui/ui.hpp"

namespace LTCX_UI {

namespace {
double Unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }
}  // namespace

void Place_Main_Window(Main_Window_Spec& spec, const Pixel_Size& screen, const Screen_Place& place) {
    spec.x = int(std::lround(screen.width * Unit(place.left)));
    spec.y = int(std::lround(screen.height * Unit(place.top)));
    const int w = int(std::lround(screen.width * Unit(place.width)));
    const int h = int(std::lround(screen.height * Unit(place.height)));
    if (w > 0 && h > 0) {
        spec.width = w;
        spec.height = h;
    }
}

const char* Standard_Picture_Name(Standard_Picture picture) {
    switch (picture) {
        case Standard_Picture::Open: return "open";
        case Standard_Picture::Save: return "save";
        case Standard_Picture::Delete: return "delete";
        case Standard_Picture::Print: return "print";
        case Standard_Picture::Preview: return "preview";
        case Standard_Picture::Find: return "find";
        case Standard_Picture::None: break;
    }
    return "none";
}

Toolbar_Icon Standard_Toolbar_Icon(Standard_Picture picture) {
    // k black outline, y folder yellow, b blue, w white, r red, g grey.
    const std::vector<std::pair<char, long>> palette = {
        {'k', 0}, {'y', 255 + 256L * 210 + 65536L * 80}, {'b', 65536L * 200 + 256L * 60},
        {'w', 255 + 256L * 255 + 65536L * 255}, {'r', 220}, {'g', 160 + 256L * 160 + 65536L * 160}};
    Toolbar_Icon icon;
    icon.palette = palette;
    switch (picture) {
        case Standard_Picture::Open:
            icon.rows = {"................", "................", ".kkkk...........", "kyyyyk..........",
                         "kyyyyykkkkkkk...", "kyyyyyyyyyyyk...", "kyykkkkkkkkkkkk.", "kyykyyyyyyyyyyk.",
                         "kykyyyyyyyyyyk..", "kykyyyyyyyyyyk..", "kkyyyyyyyyyyk...", "kkyyyyyyyyyyk...",
                         "kkkkkkkkkkkk....", "................", "................", "................"};
            break;
        case Standard_Picture::Save:
            icon.rows = {"................", ".kkkkkkkkkkkkkk.", ".kbbwwwwwwwwbbk.", ".kbbwwwwwwwwbbk.",
                         ".kbbwwwwwwwwbbk.", ".kbbwwwwwwwwbbk.", ".kbbbbbbbbbbbbk.", ".kbbbbbbbbbbbbk.",
                         ".kbbggggggggbbk.", ".kbbggkkggggbbk.", ".kbbggkkggggbbk.", ".kbbggkkggggbbk.",
                         ".kbbggggggggbbk.", ".kkkkkkkkkkkkkk.", "................", "................"};
            break;
        case Standard_Picture::Delete:
            icon.rows = {"................", "..rr........rr..", "..rrr......rrr..", "...rrr....rrr...",
                         "....rrr..rrr....", ".....rrrrrr.....", "......rrrr......", "......rrrr......",
                         ".....rrrrrr.....", "....rrr..rrr....", "...rrr....rrr...", "..rrr......rrr..",
                         "..rr........rr..", "................", "................", "................"};
            break;
        case Standard_Picture::Print:
            icon.rows = {"................", "....kkkkkkkk....", "....kwwwwwwk....", "....kwkkkkwk....",
                         "....kwwwwwwk....", "..kkkkkkkkkkkk..", ".kggggggggggggk.", ".kggggggggggrgk.",
                         ".kggggggggggggk.", ".kkkkkkkkkkkkkk.", "..kwwwwwwwwwwk..", "..kwkkkkkkkkwk..",
                         "..kwwwwwwwwwwk..", "..kkkkkkkkkkkk..", "................", "................"};
            break;
        case Standard_Picture::Preview:
            icon.rows = {"................", ".kkkkkkkkk......", ".kwwwwwwwkk.....", ".kwkkkkwwkwk....",
                         ".kwwwwwwwkkkk...", ".kwkkkkkkwwwk...", ".kwwwwkkkkwwk...", ".kwkkkbbbbkwk...",
                         ".kwwwkbwwbkwk...", ".kwkkkbwwbkwk...", ".kwwwwkbbkkkk...", ".kkkkkkkkkkkkk..",
                         "...........kkk..", "............kkk.", ".............kk.", "................"};
            break;
        case Standard_Picture::Find:
            icon.rows = {"................", "....kkkkk.......", "...kbbbbbk......", "..kbwwwwwbk.....",
                         "..kbwwwwwbk.....", "..kbwwwwwbk.....", "..kbwwwwwbk.....", "...kbbbbbk......",
                         "....kkkkkkk.....", "..........kk....", "...........kk...", "............kk..",
                         ".............kk.", "................", "................", "................"};
            break;
        case Standard_Picture::None:
            icon.palette.clear();
            for (auto& r : icon.rows) r = std::string(16, '.');
            break;
    }
    return icon;
}

}  // namespace LTCX_UI
