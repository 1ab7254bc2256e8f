/*
 * Shortens texts for record fields, cutting before trimming so that blanks exposed at the cut go
 * too.
 */
#include "symmetry/symmetry_records.hpp"

#include "math/fixed_text.hpp"

namespace LTCX_Crystallographic_Symmetry {

std::string Field_Text(std::string_view text, std::size_t width) {
    return std::string(LTCX_Text::Trimmed(text.substr(0, width)));
}

}  // namespace LTCX_Crystallographic_Symmetry
