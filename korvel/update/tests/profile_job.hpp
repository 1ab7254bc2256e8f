// The cell of a phase in a pattern as the profile slots hold it: the
// reciprocal-form coefficients A..F in slots 6 to 11 and the direct cell
// stored beside them, for the update tests.
#pragma once

#include <array>

#include "crystal/cell.hpp"
#include "state/job_state.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"

namespace Korvel::Testing {

// The coefficients A, B, C, D (kl), E (hl), F (hk) of 1/d^2.
inline std::array<double, 6> Metric_Of(const std::array<float, 6>& c) {
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
    const auto& g = cell.GR;
    return {g[0][0], g[1][1], g[2][2], 2.0 * g[1][2], 2.0 * g[0][2], 2.0 * g[0][1]};
}

inline void Give_Cell(Job_State& job, int p, int n, const std::array<float, 6>& c) {
    const auto g = Metric_Of(c);
    for (int i = 0; i < 6; ++i)
        job.phase_params.value[Phase_Params::Index(p, Phase_Slot::Cell_A + i, n)] = float(g[std::size_t(i)]);
    job.profile.In_Pattern(p, n).Cell = c;
}

}  // namespace Korvel::Testing
