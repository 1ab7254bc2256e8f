// Letter case of ASCII texts, for names and keywords compared without case
// (CIF data names, SHELX instructions, LCF keywords).
#pragma once

#include <string_view>

namespace LTCX_Formats_Text {

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
inline char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

inline bool Equal_No_Case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

inline bool Starts_No_Case(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Equal_No_Case(s.substr(0, prefix.size()), prefix);
}

}  // namespace LTCX_Formats_Text
