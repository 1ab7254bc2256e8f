// The atom file of a phase: the atoms of the cell, with moments in a
// magnetic phase (WRITE_ATM_FILE, declared with the other end-of-run writers).
#pragma once

#include "math/matrix.hpp"

namespace Korvel {

// The same position modulo whole cell translations, within 0.0002 in each
// coordinate.
bool Same_Image(const LTCX_Math::Vec3<float>& a, const LTCX_Math::Vec3<float>& b);

}  // namespace Korvel
