// Words that stand where a file holds a number but are no number any writer
// of the suite's files gives: what strtod, strtof, from_chars or a stream's
// >> would take as a value, or cut to its leading digits. Every reader of a
// number refuses each at its file and line (or reads it as its format
// writes numbers): never a silent value. One table for the readers' tests.
#pragma once

#include <string_view>

namespace LTCX_Testing {

struct Damaged_Number_Word {
    const char* name;  // for the test's message
    std::string_view word;
};

inline constexpr Damaged_Number_Word Damaged_Number_Words[] = {
    {"hexadecimal", "0x10"},
    {"hexadecimal float", "0x1p4"},
    {"inf", "inf"},
    {"nan", "nan"},
    {"infinity", "infinity"},
    {"digit separator", "1_000"},
    {"Arabic-Indic digits", "\xD9\xA1\xD9\xA2"},
    {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92"},
    {"point alone", "."},
    {"minus alone", "-"},
    {"plus alone", "+"},
    {"exponent alone", "e5"},
    {"exponent without digits", "1e"},
    {"decimal comma", "1,5"},
    {"non-breaking space", "1\xC2\xA0" "5"},
};

}  // namespace LTCX_Testing
