// Records of a launcher's main window: a toolbar of 32 x 32 buttons given
// as data, and status-bar parts laid out in proportion with a style each.
// The Kit calls that use them stand in one block of ui.hpp.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace LTCX_UI {

// A 32 x 32 button picture, rows from the top, one character a pixel:
// '.' is the button's own background, any other character a colour of
// the palette (red + 256 green + 65536 blue).
struct Large_Toolbar_Icon {
    std::array<std::string, 32> rows;
    std::vector<std::pair<char, long>> palette;
};

// id 0 is a gap between groups of buttons.
struct Large_Toolbar_Button {
    int id = 0;
    Large_Toolbar_Icon icon;
    std::string tooltip;
};

struct Large_Toolbar {
    int id = 0;
    std::vector<Large_Toolbar_Button> buttons;
};

// Plain parts hold a caption, sunken parts a value.
enum class Status_Style { Plain, Sunken };

}  // namespace LTCX_UI
