// Small text helpers of Sievra's readers.
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/data_lines.hpp"
#include "math/narrowing.hpp"

namespace Sievra {

inline std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }
inline std::string Left(std::string_view s) {
    const auto a = s.find_first_not_of(' ');
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}

// The words of a free-format line (blanks, tabs and commas between).
inline std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    auto sep = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
    while (at < line.size()) {
        while (at < line.size() && sep(line[at])) ++at;
        std::size_t end = at;
        while (end < line.size() && !sep(line[end])) ++end;
        if (end > at) out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// A real of the program's files and fields: every one is kept in single
// precision, so a value beyond it is no value of them.
inline bool Real_Of(std::string_view w, double& v) {
    return LTCX_Lines::List_Value(w, v) && LTCX_Narrow::Fits<float>(v);
}
// A real that is a whole number of an int (a reflection index).
inline bool Whole_Of(std::string_view w, double& v) {
    return Real_Of(w, v) && v == std::floor(v) && LTCX_Narrow::Fits<int>(v);
}
inline bool Integer_Of(std::string_view w, int& v) { return LTCX_Number_Words::Read_Integer(w, v); }

// The first n words of a line as reals; false when there are fewer or one
// does not read.
inline bool Leading_Reals(std::string_view line, std::size_t n, std::vector<double>& v) {
    const auto w = Words(line);
    if (w.size() < n) return false;
    v.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        if (!Real_Of(w[k], v[k])) return false;
    return true;
}

}  // namespace Sievra
