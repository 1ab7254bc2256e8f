// The records of magnetic symmetry (lib/symmetry/magnetic_group_records.hpp)
// with the magnetic library's error state and the moment form of operator
// texts.
#pragma once

#include <string>
#include <string_view>

#include "math/error_state.hpp"
#include "symmetry/magnetic_group_records.hpp"

namespace LTCX_Magnetic_Symmetry {

LTCX_MODULE_ERR_STATE(ERR_MagSym, ERR_MagSym_Mess, Init_Err_MagSym)

// The moment form of an x,y,z operator text: x, y, z become mx, my, mz
// (u, v, w when mx is false); blanks are dropped; the result is cut at
// `width` characters (the width of the operator texts).
std::string Get_Moment_Symb(std::string_view text, bool mx, std::size_t width = 40);

}  // namespace LTCX_Magnetic_Symmetry
