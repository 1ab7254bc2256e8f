// The report of the magnetic Fourier coefficients of a phase with
// spherical moments, and the phase's moment list that it fills.
#pragma once

#include "state/job_state.hpp"

namespace Korvel {

// Lists the Fourier coefficients of phase `phase` (atoms ioff + 1 ..) as
// components along the cell axes in the listing of the run, and enters the
// real parts of its magnetic atoms with their standard deviations (from
// SVALX) in MAG_MOMENT_LIST and MAG_MOMENT_SIGMA. Every atom is listed; past
// the list's room the rest are left out of it, with one warning.
void WRITE_MAG_FOURIER(Job_State& job, int pattern, int phase, int ioff);

}  // namespace Korvel
