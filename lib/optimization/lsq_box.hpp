// The box rule shared by Box_Constraints and the restore rule of the
// Marquardt fits (internal to the least-squares module).
#pragma once

#include <cmath>
#include <cstddef>

#include "optimization/lsq.hpp"

namespace LTCX_Optimization_LSQ::Box_Rule {

// Whether value moved away from previous by more than bound (a fraction)
// of |previous|. The magnitude of the previous value is the divisor, so
// negative values are bounded like positive ones; values of magnitude at
// most 1.0e-7 are never bounded.
inline bool Beyond(float previous, float value, float bound) {
    return std::abs(previous) > 1.0e-7f && std::abs(value - previous) / std::abs(previous) > bound;
}

// Free parameter j (from 0), state-vector index i, goes back to previous:
// "-*" after its free name (once per restore), new value previous, change 0.
void Mark_Restored(LSQ_Module_State& st, std::size_t j, std::size_t i, float previous);

}  // namespace LTCX_Optimization_LSQ::Box_Rule
