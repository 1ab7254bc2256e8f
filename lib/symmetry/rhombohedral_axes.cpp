/*
 * Settles which axes an R symbol refers to by matching it against the cell. The symbol is trimmed
 * and tested first, and the cell is classified only if the symbol leaves the choice open. The
 * caller gets back the trimmed symbol, with ":R" added for a rhombohedral cell, or false with a
 * reason quoting the cell.
 */
#include "symmetry/rhombohedral_axes.hpp"
#include "math/ascii.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace LTCX_Crystallographic_Symmetry {

namespace {

std::string_view Stripped(std::string_view s) {
    while (!s.empty() && LTCX_Ascii::Is_Space(s.front())) s.remove_prefix(1);
    while (!s.empty() && LTCX_Ascii::Is_Space(s.back())) s.remove_suffix(1);
    return s;
}

// The tolerance scales with the larger length: 100 and 100.04 match (0.04 against 0.05), 100 and
// 100.06 do not.
bool Same_Length(float a, float b) { return std::fabs(a - b) <= 5.0e-4f * std::max(std::fabs(a), std::fabs(b)); }
bool Same_Angle(float a, float b) { return std::fabs(a - b) <= 0.02f; }

std::string Cell_Text(std::span<const float, 3> l, std::span<const float, 3> a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "a b c %.4f %.4f %.4f, alpha beta gamma %.3f %.3f %.3f", double(l[0]),
                  double(l[1]), double(l[2]), double(a[0]), double(a[1]), double(a[2]));
    return buf;
}

}  // namespace

bool R_Axes_Open(std::string_view symbol) {
    symbol = Stripped(symbol);
    // The size test keeps symbol[1] valid; a lone "R" counts as not open.
    if (symbol.size() < 2 || LTCX_Ascii::Upper(symbol[0]) != 'R') return false;
    const char second = symbol[1];
    if (!(second == ' ' || second == '-' || LTCX_Ascii::Is_Digit(second))) return false;
    if (symbol.find(':') != std::string_view::npos) return false;
    const char last = LTCX_Ascii::Upper(symbol.back());
    return last != 'R' && last != 'H';
}

R_Axes R_Axes_Of_Cell(std::span<const float, 3> l, std::span<const float, 3> a) {
    // Closeness within a tolerance does not carry over, so the outer pair is tested too: 100,
    // 100.04, 100.08 pass as neighbours but fail end to end.
    if (Same_Length(l[0], l[1]) && Same_Length(l[1], l[2]) && Same_Length(l[0], l[2]) && Same_Angle(a[0], a[1]) &&
        Same_Angle(a[1], a[2]) && Same_Angle(a[0], a[2]) && !Same_Angle(a[0], 90.0f))
        return R_Axes::Rhombohedral;
    if (Same_Length(l[0], l[1]) && Same_Angle(a[0], 90.0f) && Same_Angle(a[1], 90.0f) && Same_Angle(a[2], 120.0f))
        return R_Axes::Hexagonal;
    return R_Axes::Neither;
}

bool Symbol_For_Cell(std::string_view symbol, std::span<const float, 3> lengths, std::span<const float, 3> angles,
                     std::string& out, std::string& why) {
    // Cleared before symbol is read, so symbol must not view why.
    why.clear();
    const bool open = R_Axes_Open(symbol);
    out = std::string(Stripped(symbol));  // symbol may view out
    if (!open) return true;
    switch (R_Axes_Of_Cell(lengths, angles)) {
        case R_Axes::Hexagonal:
            return true;
        case R_Axes::Rhombohedral:
            out += ":R";
            return true;
        case R_Axes::Neither:
            break;
    }
    // On failure out still holds the trimmed symbol.
    why = " The symbol " + out + " leaves the axes of its R lattice open, and the cell (" +
          Cell_Text(lengths, angles) +
          ") fits neither rhombohedral axes (a = b = c, alpha = beta = gamma not 90) nor hexagonal axes (a = b, "
          "alpha = beta = 90, gamma = 120)";
    return false;
}

}  // namespace LTCX_Crystallographic_Symmetry
