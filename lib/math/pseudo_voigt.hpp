// The pseudo-Voigt of the stacking-fault and powder programs: the fifth-power
// combination of a Gaussian and a Lorentzian full width at half maximum into
// the total width and the Lorentzian fraction (Thompson, Cox and Hastings),
// and the unit-area profile at a distance from its centre. Single precision;
// no state, so both may be called from parallel loops.
#pragma once

#include <span>

namespace LTCX_Pseudo_Voigt {

// H and eta of the Gaussian width hg >= 0 and the Lorentzian width hl >= 0
// (not both 0); eta is at least 1e-6.
void TCH_Width(float hg, float hl, float& h, float& eta);

// (1 - eta) G(x) + eta L(x), both of unit area and full width par[0] at half
// maximum; par[1] is eta. A density in the unit of x.
float Pseudovoigt_Function(float x, std::span<const float> par);

}  // namespace LTCX_Pseudo_Voigt
