// The agreement factors of every phase after a cycle: "observed" integrated
// intensities from the shares of the observed counts under each peak, the
// Bragg and RF factors, and the squared structure factors of profile-matching
// phases for the next cycle.
#pragma once

namespace Korvel {

struct Job_State;

// Fills job.cycle.phase_r for every refined pattern; with to_listing the
// lines go to the listing as well. `extra` is handed to RFACT_INTINT.
void PHASE_R_FACTORS(Job_State& job, bool to_listing, int extra);

}  // namespace Korvel
