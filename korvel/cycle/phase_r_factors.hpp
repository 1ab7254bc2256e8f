// The agreement factors of every phase after a cycle: "observed" integrated
// intensities from the shares of the observed counts under each peak, the
// Bragg and RF factors, and the squared structure factors of profile-matching
// phases for the next cycle.
#pragma once

namespace Korvel {

struct Job_State;

// Fills job.cycle.phase_r for every refined pattern; with to_listing the
// lines go to the listing as well. `extra` is handed to RFACT_INTINT. With
// `carry` the squared structure factors of profile-matching phases take the
// shares found (a cycle's step); without, the intensities stay as the run
// holds them (the end of a run, whose written values are those it held).
void PHASE_R_FACTORS(Job_State& job, bool to_listing, int extra, bool carry = true);

}  // namespace Korvel
