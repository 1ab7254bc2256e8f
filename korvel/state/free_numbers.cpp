#include "state/free_numbers.hpp"

#include "math/data_lines.hpp"
#include "math/number_words.hpp"

namespace Korvel {

namespace {

// The next item of a free-format list, or empty at its end ('/' ends it too).
std::string_view Next_Item(std::string_view text, std::size_t& pos) {
    auto sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    while (pos < text.size() && sep(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] == '/') return {};
    const std::size_t start = pos;
    while (pos < text.size() && !sep(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

// A number as the program's files write it (a D exponent too); "nan",
// "inf", hexadecimal and a value beyond single precision are none.
bool Parse(std::string_view item, float& v) { return LTCX_Number_Words::Read_Real(item, v); }
bool Parse(std::string_view item, int& v) { return LTCX_Number_Words::Read_Integer(item, v); }

template <class T>
bool Read_List(std::string_view text, std::span<T> values) {
    std::size_t pos = 0;
    for (T& v : values) {
        const std::string_view item = Next_Item(text, pos);
        if (item.empty() || !Parse(item, v)) return false;
    }
    // A decimal comma ("40.000 1,5") would have split one value in two.
    return !LTCX_Lines::Decimal_Comma_Before(text, pos);
}

}  // namespace

bool Read_Free(std::string_view text, std::span<float> values) { return Read_List(text, values); }
bool Read_Free(std::string_view text, std::span<int> values) { return Read_List(text, values); }

}  // namespace Korvel
