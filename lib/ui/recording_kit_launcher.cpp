// The recording kit's launcher frame: the large toolbar, the status layout
// with styles, the stay-on-top switch.
#include <string>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {

void Recording_Kit::Show_Large_Toolbar(const Large_Toolbar& bar) {
    std::string ids;
    for (const Large_Toolbar_Button& b : bar.buttons) ids += b.id == 0 ? std::string(" |") : " " + std::to_string(b.id);
    Record("Show_Large_Toolbar(" + std::to_string(bar.id) + ":" + ids + ")");
    large_bar_ = bar;
    // The top place gets the id with an empty button list; the buttons themselves are kept only in
    // large_bar_.
    top_bar_ = Toolbar{bar.id, {}};  // so Toolbar_Shown(Top) names it
}

// Each part starts as Plain and takes a style only where one is given, so styles may be shorter
// than widths, and surplus styles are ignored. Widths 50 and 80 with the single style Sunken are
// recorded as "50 sunken, 80 plain". As in Set_Status_Parts, the old texts are dropped with the
// old layout.
void Recording_Kit::Set_Status_Layout(std::span<const int> widths, std::span<const Status_Style> styles) {
    std::string w;
    status_styles_.assign(widths.size(), Status_Style::Plain);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        if (k < styles.size()) status_styles_[k] = styles[k];
        w += (w.empty() ? "" : ", ") + std::to_string(widths[k]) +
             (status_styles_[k] == Status_Style::Sunken ? " sunken" : " plain");
    }
    Record("Set_Status_Layout(" + w + ")");
    status_widths_.assign(widths.begin(), widths.end());
    status_.clear();
}

void Recording_Kit::Set_Stay_On_Top(bool on) {
    Record(std::string("Set_Stay_On_Top(") + (on ? "on" : "off") + ")");
    on_top_ = on;
}

void Recording_Kit::Shrink_To_Frame() { Record("Shrink_To_Frame()"); }

}  // namespace LTCX_UI
