// The crystal of the Laue tests: three atoms in P 21/c.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel::Testing {

inline const std::array<double, 6> Laue_Cell{5.1, 7.3, 9.2, 90, 103.5, 90};
inline const std::vector<Test_Atom> Laue_Atoms{{"Fe", "FE", 0.1, 0.2, 0.3, 0.4}, {"O1", "O", 0.3, 0.1, 0.7, 0.6},
                                               {"O2", "O", 0.7, 0.4, 0.1, 0.8}};

// The cell of the crystal, as the phase reader sets it.
inline bool Set_Laue_Cell(Job_State& job) {
    return LTCX_Crystal_Metrics::Set_Crystal_Cell({5.1f, 7.3f, 9.2f}, {90.0f, 103.5f, 90.0f}, job.crystal.phase[0].Cell);
}

// The spectrum of the simulated Laue data at lambda: exp of minus the
// Chebyshev series of c (three terms) over the band 0.8..2.0, normalised at 1.2.
inline double Chebyshev_Flux(const double* c, double lambda) {
    const double x = std::clamp((2 * lambda - 2.8) / 1.2, -1.0, 1.0), x0 = (2 * 1.2 - 2.8) / 1.2;
    double s = 0;
    for (int i = 0; i < 3; ++i) s += c[i] * (std::cos((i + 1) * std::acos(x)) - std::cos((i + 1) * std::acos(x0)));
    return std::exp(-s);
}

}  // namespace Korvel::Testing
