// Letter case of ASCII texts, for names and keywords compared without case
// (CIF data names, SHELX instructions, LCF keywords).
#pragma once

#include <string_view>

#include "math/ascii.hpp"

namespace LTCX_Formats_Text {

using LTCX_Ascii::Equal_No_Case;
using LTCX_Ascii::Lower;
using LTCX_Ascii::Upper;

inline bool Starts_No_Case(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Equal_No_Case(s.substr(0, prefix.size()), prefix);
}

}  // namespace LTCX_Formats_Text
