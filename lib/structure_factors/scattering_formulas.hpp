// The scattering-factor formulas shared by the library's structure factors
// and the refinement program's kernels: the four-gaussian form factor and
// the Mott-Bethe electron factor. Light on purpose (kernels include it).
#pragma once

#include <cmath>

#include "formats/element_tables.hpp"

namespace LTCX_Structure_Factors {

// c + a1 exp(-b1 s^2) + ... + a4 exp(-b4 s^2), the formula of the X-ray
// form-factor table itself.
using LTCX_Element_Tables::Coef_Form_Factor;
using LTCX_Element_Tables::Coef_Form_Factor_S2;

// Mott-Bethe constant m e^2 / (8 pi^2 h^2 eps0) = 1/(8 pi^2 a0) in angstrom:
// the electron factor is fe(s) = MOTT_BETHE (Z - fx(s)) / s^2.
inline constexpr float MOTT_BETHE = 0.023934f;

// The electron factor of a neutral atom from its X-ray coefficients, with
// its limit MOTT_BETHE (a1 b1 + ... + a4 b4) at s2 = 0 (the limit assumes
// Z = c + a1 + ... + a4, which holds for a neutral atom; an ion has no
// finite limit and its callers refuse s2 = 0).
// Z - f0(s) is formed as (Z - c - a1 - ... - a4) + a1 (1 - exp(-b1 s2)) + ...,
// which keeps its digits at small s, where f0 is nearly Z.
template <class A, class B>
inline float Electron_Form_Factor_S2(float s2, const A& a, const B& b, float c, float z) {
    if (s2 <= 0.0f) {
        float ab = 0.0f;
        for (int k = 0; k < 4; ++k) ab += float(a[k]) * float(b[k]);
        return MOTT_BETHE * ab;
    }
    float d = z - c;
    for (int k = 0; k < 4; ++k) d -= float(a[k]);
    for (int k = 0; k < 4; ++k) d -= float(a[k]) * std::expm1(-float(b[k]) * s2);
    return MOTT_BETHE * d / s2;
}

}  // namespace LTCX_Structure_Factors
