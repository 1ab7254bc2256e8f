// The recording kit's line styles: each change is one line of the record.
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

void Recording_Kit::Set_Line_Style(const Line_Style& style) {
    Record("Set_Line_Style(" + std::to_string(style.width) + ", " +
           (style.pattern == Line_Pattern::Dashed ? "dashed" : "solid") + ")");
    Kit::Set_Line_Style(style);
}

}  // namespace LTCX_UI
