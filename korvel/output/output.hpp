// The final calculations and the output files of a run.
#pragma once

namespace Korvel {

struct Job_State;

// `nphases`: the number of phase slots (NPHT).
void EXPUT(Job_State& job, int nphases);

}  // namespace Korvel
