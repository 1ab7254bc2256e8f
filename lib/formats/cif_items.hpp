// The data names of the CIF items that the suite's readers and writers
// share, one table each, so a name is written the same everywhere it is
// read or written (the structure reader and writer, the magnetic ones,
// kv2k's CIF reports).
#pragma once

#include <array>
#include <string_view>

namespace LTCX_CIF {

// a, b, c, alpha, beta, gamma, in that order.
inline constexpr std::array<std::string_view, 6> Cell_Item_Names = {
    "_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};

}  // namespace LTCX_CIF
