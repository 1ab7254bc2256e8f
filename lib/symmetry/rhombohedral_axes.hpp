// The axes of an R-centred group whose symbol does not name them: "R -3 c"
// stands for hexagonal and for rhombohedral axes alike, and only the cell
// tells which the file's coordinates refer to. Every reader that takes such
// a symbol beside a cell decides it here.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace LTCX_Crystallographic_Symmetry {

// True for an H-M symbol of an R-centred group that leaves its axes open:
// it starts with R and carries no choice (":R", ":H", a final R or H as in
// "R 3 R" or "R -3 c H"). Hall symbols, numbers and other lattices: false.
bool R_Axes_Open(std::string_view symbol);

enum class R_Axes { Hexagonal, Rhombohedral, Neither };

// The axes a cell fits: a = b = c and alpha = beta = gamma not 90
// (rhombohedral), a = b, alpha = beta = 90 and gamma = 120 (hexagonal);
// lengths compared to 5e-4 of their size, angles to 0.02 degree.
R_Axes R_Axes_Of_Cell(std::span<const float, 3> lengths, std::span<const float, 3> angles);

// The symbol to build the group from: for an open R symbol on a
// rhombohedral cell the symbol with ":R", on a hexagonal one the symbol as
// it stands; any other symbol unchanged. False, with Why set to the reason
// (the symbol and the cell named), for an open R symbol on a cell that fits
// neither.
bool Symbol_For_Cell(std::string_view symbol, std::span<const float, 3> lengths, std::span<const float, 3> angles,
                     std::string& out, std::string& why);

}  // namespace LTCX_Crystallographic_Symmetry
