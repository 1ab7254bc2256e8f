// The weight of a profile point in the normal equations and its Chi2, by
// the pattern's weighting scheme (Iwg).
#pragma once

#include <cmath>

#include "state/pattern_flags.hpp"

namespace Korvel {

// The weight of a point, false when its denominator is not positive.
// (Always inlined: it sits in the point pass, once per point.)
[[gnu::always_inline]] inline bool Point_Weight(const Pattern_Entry& pf, float varfac, float yo, float yt, float& var, int iww, float& w) {
    float den = var;
    switch (pf.Iwg) {
        case 1:
            if (iww == 0) return false;
            var = std::fabs(yt / float(iww)) * varfac;
            den = var;
            break;
        // Iwg 2, unit weights: the set-up made every variance that of one
        // count, so 1/VAR is the unit weight. The Chi2 that scales the
        // deviations and judges convergence weighs with 1/VAR; a weight of
        // its own here (the integrated intensities' modified weight of
        // (0.2 (2 yt + yo) / 3)^2 + VAR) made the deviations hundreds of
        // times too large and every first step look converged.
        case 3: {
            const auto& c = pf.Wght;
            const float t = c[5] * yo + (1.0f - c[5]) * yt;
            den = (c[0] * t) * (c[0] * t) + var + c[1] * t + c[3];
            break;
        }
        default: break;
    }
    if (!(den > 0.0f) || !std::isfinite(den)) return false;
    w = 1.0f / den;
    return true;
}

}  // namespace Korvel
