// The typed UB matrix of the 2D window and the year box of its panel.
#include <cstddef>

#include "math/data_lines.hpp"
#include "spectrel2006/detector/detector2d.hpp"

namespace Spectrel2006 {

namespace {

// The three reals of a row, separated by blanks, tabs or commas: a fourth
// is refused, not passed over (decimal commas, "0,1 0 0", make four).
bool Read_Row(std::string_view row, std::array<float, 3>& out) {
    std::array<float, 3> v{};
    std::size_t k = 0, pos = 0;
    auto sep = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
    while (k < 3) {
        while (pos < row.size() && sep(row[pos])) ++pos;
        if (pos >= row.size()) return false;
        std::size_t end = pos;
        while (end < row.size() && !sep(row[end])) ++end;
        if (!LTCX_Lines::List_Value(row.substr(pos, end - pos), v[k])) return false;
        ++k;
        pos = end;
    }
    while (pos < row.size() && sep(row[pos])) ++pos;
    if (pos < row.size()) return false;
    out = v;
    return true;
}

}  // namespace

bool Read_UB_Text(std::string_view text, Detector2D_State& d) {
    // CR LF and LF both end a line: the CR is a separator of the row
    const std::size_t i1 = text.find('\n'), i2 = text.rfind('\n');
    if (i1 == std::string_view::npos || i1 == i2) return false;
    const std::string_view rows[3] = {text.substr(0, i1), text.substr(i1 + 1, i2 - i1 - 1), text.substr(i2 + 1)};
    std::array<std::array<float, 3>, 3> ub{};
    for (int i = 0; i < 3; ++i)
        if (!Read_Row(rows[i], ub[std::size_t(i)])) return false;
    d.UB_User = ub;
    d.UB_From_User = true;
    d.UB_Text = std::string(text.substr(0, 256));
    return true;
}

std::vector<std::string> Year_List_2D(int current_year) {
    std::vector<std::string> years{"----"};
    for (int y = 1973; y <= current_year; ++y) years.push_back(std::to_string(y));
    return years;
}

}  // namespace Spectrel2006
