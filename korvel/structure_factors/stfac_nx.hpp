// The fixed structure-factor kernel of the X-ray and neutron calculation
// modes (1 and 5): crystal phases of plain atoms only, on the crystal
// kernel's operator sum and derivatives.
#pragma once

#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

// F2 = M2 (A'^2 + A''^2 + B'^2 + B''^2) of one reflection. With Irf 3 or -4
// the structure factor given with the list is added (A' and B'), else the
// complex sum is stored in ASFA, BSFA; FHASEN only when the pattern asks for
// Fourier output. Derivatives into a.DERIV under the kernels' gate.
void STFAC_NX(Job_State& job, const Stfac_Args& a, float& F2);

}  // namespace Korvel
