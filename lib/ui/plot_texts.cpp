// Texts of the plots measured and continued: the kit's own forms, which
// each backend refines with its fonts.
#include <cmath>

#include "ui/ui.hpp"

namespace LTCX_UI {

Point Kit::Text_Extent(std::string_view text) {
    return {Text_Width(text), std::fabs(state_.text_height * (state_.units_y2 - state_.units_y1))};
}

void Kit::Text_Continued(std::string_view text) { Text(text_next_.x, text_next_.y, text); }

}  // namespace LTCX_UI
