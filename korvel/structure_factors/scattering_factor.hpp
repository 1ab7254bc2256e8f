// The scattering factor of a species in a pattern: the one rule every
// structure-factor kernel evaluates, inline, for each atom and reflection.
#pragma once

#include <cmath>

#include "state/formf_tables.hpp"
#include "structure_factors/scattering_formulas.hpp"

namespace Korvel {

// The library's Mott-Bethe constant: fe(s) = MOTT_BETHE (Z - fx(s)) / s^2.
using LTCX_Structure_Factors::MOTT_BETHE;

// Linear interpolation in a species' table; x in units of 2000 sin(theta)/lambda.
// Below the first abscissa the first value, above the last the last value;
// with abscissae that are not ascending `f` keeps what the caller put in it
// (the set-up refuses such tables, so a run never meets one).
inline void Interp_Formf(const Species_Entry& s, float x, float& f) {
    const int n = s.NFF;
    if (n < 1) return;
    if (x <= s.SFF[0]) {
        f = s.FFV[0];
        return;
    }
    if (x >= s.SFF[std::size_t(n - 1)]) {
        f = s.FFV[std::size_t(n - 1)];
        return;
    }
    for (int i = 0; i + 1 < n; ++i) {
        const float x0 = s.SFF[std::size_t(i)], x1 = s.SFF[std::size_t(i + 1)];
        if (x0 <= x && x < x1) {
            const float y0 = s.FFV[std::size_t(i)], y1 = s.FFV[std::size_t(i + 1)];
            f = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
            return;
        }
    }
}

struct Species_Factor {
    float f = 1.0f;     // real scattering factor (electrons, 1e-12 cm or angstrom)
    float fpp = 0.0f;   // imaginary anomalous term
};

// Species k (0 or negative: none or a special form factor) of pattern p at
// ss = (sin(theta)/lambda)^2. `nsc` is the pattern's signed number of user
// species, `electrons` true when |JOB_PH| is 4.
inline Species_Factor Scattering_Factor(const Formf_Tables& t, int p, int k, int nsc, bool electrons, float ss,
                                        bool no_fpp) {
    Species_Factor r;
    if (k < 1) return r;
    const Species_Entry& s = t.Species(k, p);
    if (nsc < 0 && k <= -nsc && s.NFF >= 1) {
        float f = 1.0f;
        Interp_Formf(s, 2000.0f * std::sqrt(ss), f);
        r.f = f + s.Dfp;
    } else {
        const auto& c = s.FFV;  // a1, b1, ..., a4, b4, c
        const float a[4] = {c[0], c[2], c[4], c[6]}, b[4] = {c[1], c[3], c[5], c[7]};
        float f = LTCX_Structure_Factors::Coef_Form_Factor_S2(ss, a, b, c[8]) + s.Dfp;
        if (electrons) f = MOTT_BETHE * (c[10] - f) / ss;
        r.f = f;
    }
    r.fpp = no_fpp ? 0.0f : s.Dfpp;
    return r;
}

}  // namespace Korvel
