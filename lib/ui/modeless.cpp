/*
 * Copies the text in one pass: a CR writes one '\n' and skips an LF right behind it; other bytes
 * pass unchanged.
 */
#include "ui/modeless.hpp"

namespace LTCX_UI {

std::string Text_Box_Text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\r') {
            out += text[k];
        } else {
            out += '\n';
            if (k + 1 < text.size() && text[k + 1] == '\n') ++k;
        }
    }
    return out;
}

}  // namespace LTCX_UI
