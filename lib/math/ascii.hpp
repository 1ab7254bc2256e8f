// Letter case and character classes of ASCII, the same under every locale.
//
// The keywords, symbols, labels and numbers of the suite's files are ASCII.
// The C library's toupper, isalpha, isspace ... follow the locale of the
// process, which a window program's toolkit takes from the user's: under
// tr_TR.UTF-8 toupper('i') is 'i', under tr_TR.ISO-8859-9 it is 0xDD, so a
// keyword with an i would never be found. Text of a file is classified and
// cased here, never there; a byte beyond ASCII is no letter and keeps its
// case.
#pragma once

#include <string>
#include <string_view>

namespace LTCX_Ascii {

constexpr bool Is_Upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool Is_Lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool Is_Letter(char c) { return Is_Upper(c) || Is_Lower(c); }
constexpr bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool Is_Letter_Or_Digit(char c) { return Is_Letter(c) || Is_Digit(c); }
// Blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool Is_Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr char Upper(char c) { return Is_Lower(c) ? char(c - 'a' + 'A') : c; }
constexpr char Lower(char c) { return Is_Upper(c) ? char(c - 'A' + 'a') : c; }

inline void To_Upper(std::string& s) {
    for (char& c : s) c = Upper(c);
}
inline void To_Lower(std::string& s) {
    for (char& c : s) c = Lower(c);
}
inline std::string Upper_Text(std::string_view s) {
    std::string t(s);
    To_Upper(t);
    return t;
}
inline std::string Lower_Text(std::string_view s) {
    std::string t(s);
    To_Lower(t);
    return t;
}

constexpr bool Equal_No_Case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace LTCX_Ascii
