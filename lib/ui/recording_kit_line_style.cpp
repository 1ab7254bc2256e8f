// The recording kit's line and text styles: each change is one line of the record.
#include "ui/recording_kit.hpp"

namespace LTCX_UI {


// Writes the line, then passes the style to the base class, which the explicit Kit:: makes sure
// of; an unqualified call would come back here. Patterns other than Dashed and Dotted are written
// as solid.
void Recording_Kit::Set_Line_Style(const Line_Style& style) {
    Record("Set_Line_Style(" + std::to_string(style.width) + ", " +
           (style.pattern == Line_Pattern::Dashed   ? "dashed"
            : style.pattern == Line_Pattern::Dotted ? "dotted"
                                                    : "solid") +
           ")");
    Kit::Set_Line_Style(style);
}

void Recording_Kit::Set_Text_Style(const Text_Style& style) {
    // Indexed by the numeric value of style.justify, so the order must match the enumerators, and
    // a new enumerator needs its word here.
    static const char* const justify[] = {"left", "centre", "right"};
    Record("Set_Text_Style(family " + std::to_string(style.family) + (style.bold ? ", bold" : "") +
           (style.italic ? ", italic" : "") + ", " + justify[int(style.justify)] + ", " +
           Record_Number(style.angle) + ")");
    Kit::Set_Text_Style(style);
}

void Recording_Kit::Set_Fill_Hatch(int spacing) {
    Record("Set_Fill_Hatch(" + std::to_string(spacing) + ")");
    Kit::Set_Fill_Hatch(spacing);
}

}  // namespace LTCX_UI
