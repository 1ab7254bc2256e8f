// Blank-padded, fixed-length texts.
//
// Most texts of the suite are ordinary std::string. Where a routine's
// behaviour depends on a declared length (a label cut to 6 characters, a
// message of 150, a symbol key of 12), the cut is made explicit with
// Fixed_Text, and trimmed comparisons go through Len_Trim / Trimmed.
// Only the blank (code 32) counts as blank; a tab is an ordinary character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace LTCX_Text {

// The text padded with blanks, or cut, to exactly n characters.
inline std::string Fixed_Text(std::string_view s, std::size_t n) {
    std::string out(n, ' ');
    s.copy(out.data(), s.size() < n ? s.size() : n);
    return out;
}

// Stores s into t, padded or cut to the current length of t.
inline void Store_Text(std::string& t, std::string_view s) {
    const std::size_t n = t.size();
    const std::size_t k = s.size() < n ? s.size() : n;
    s.copy(t.data(), k);
    t.replace(k, n - k, n - k, ' ');
}

// The whole text, padded with blanks to at least n characters: the field
// of a message, a file name or a report line, which must never lose its end.
inline std::string Padded_Text(std::string_view s, std::size_t n) {
    std::string out(s);
    if (out.size() < n) out.append(n - out.size(), ' ');
    return out;
}

// Stores the whole of s into t, padded with blanks to the current length of
// t when shorter: for texts that must never lose their end (messages, paths).
inline void Store_Whole_Text(std::string& t, std::string_view s) {
    const std::size_t n = t.size();
    t.assign(s);
    if (t.size() < n) t.append(n - t.size(), ' ');
}

// Position (from 1) of the last non-blank character; 0 for an all-blank text.
inline std::size_t Len_Trim(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

// The text without its trailing blanks.
inline std::string_view Trimmed(std::string_view s) { return s.substr(0, Len_Trim(s)); }

// The text without its leading and trailing blanks.
inline std::string_view Stripped(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return Trimmed(s.substr(i));
}

// Shifts the text left over its leading blanks, keeping its length.
inline void Adjust_Left(std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == 0) return;
    s.erase(0, i);
    s.append(i, ' ');
}

// Trimmed texts compared: trailing blanks carry no meaning.
inline bool Equal_Trimmed(std::string_view a, std::string_view b) { return Trimmed(a) == Trimmed(b); }

}  // namespace LTCX_Text
