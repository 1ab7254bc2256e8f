// The principal axes of one atom's displacement ellipsoid, listed on the
// final cycle.
#pragma once

#include <array>
#include <ostream>

#include "crystal/cell.hpp"
#include "state/job_state.hpp"

namespace Korvel {

// Eigenvalues and eigenvectors of U = O (beta / 2 pi^2) O^T (betas x 10^4,
// order 11 22 33 12 13 23; O the cell's Cr_Orth_cel), Uequiv, Bequiv, the
// R.M.S. displacements and the axis angles with a, b, c, or the line of a
// tensor that is not positive definite, written to `out`.
void Write_Thermal_Ellipsoid(std::ostream& out, const LTCX_Crystal_Metrics::Cell_Type& cell,
                             const std::array<float, 6>& betas);
// The same for an atom of `phase`, to the listing.
void THERMAL_ELLIPSOID(Job_State& job, int phase, const std::array<float, 6>& betas);

}  // namespace Korvel
