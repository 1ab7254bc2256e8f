#include "state/free_numbers.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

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

bool Parse(std::string_view item, float& v) {
    std::string s(item);
    for (char& c : s)
        if (c == 'd' || c == 'D') c = 'e';
    char* end = nullptr;
    errno = 0;
    v = std::strtof(s.c_str(), &end);
    // "nan" and "inf" read as numbers but are no value of any input file.
    return end == s.c_str() + s.size() && !s.empty() && errno == 0 && std::isfinite(v);
}

bool Parse(std::string_view item, int& v) {
    if (!item.empty() && item[0] == '+') item.remove_prefix(1);
    const auto r = std::from_chars(item.data(), item.data() + item.size(), v);
    return r.ec == std::errc{} && r.ptr == item.data() + item.size();
}

template <class T>
bool Read_List(std::string_view text, std::span<T> values) {
    std::size_t pos = 0;
    for (T& v : values) {
        const std::string_view item = Next_Item(text, pos);
        if (item.empty() || !Parse(item, v)) return false;
    }
    return true;
}

}  // namespace

bool Read_Free(std::string_view text, std::span<float> values) { return Read_List(text, values); }
bool Read_Free(std::string_view text, std::span<int> values) { return Read_List(text, values); }

}  // namespace Korvel
