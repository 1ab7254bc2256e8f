/*
 * Builds the moment text character by character: x, y and z are replaced, blanks dropped, signs,
 * digits and commas kept.
 */
#include "magnetic/magnetic_records.hpp"

#include "math/fixed_text.hpp"

namespace LTCX_Magnetic_Symmetry {

std::string Get_Moment_Symb(std::string_view text, bool mx, std::size_t width) {
    std::string out;
    for (char c : LTCX_Text::Trimmed(text)) {
        switch (c) {
            case 'x': out += mx ? "mx" : "u"; break;
            case 'y': out += mx ? "my" : "v"; break;
            case 'z': out += mx ? "mz" : "w"; break;
            case ' ': break;
            default: out.push_back(c);
        }
    }
    // Cut after the replacement, since mx is longer than x.
    if (out.size() > width) out.resize(width);
    return out;
}

}  // namespace LTCX_Magnetic_Symmetry
