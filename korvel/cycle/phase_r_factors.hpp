// The agreement factors of every phase after a cycle: "observed" integrated
// intensities from the shares of the observed counts under each peak, the
// Bragg and RF factors, and the squared structure factors of profile-matching
// phases for the next cycle.
#pragma once

namespace Korvel {

struct Job_State;

// How the squared structure factors of profile-matching phases take on the
// shares PHASE_R_FACTORS finds: a cycle's step (half the ratio's step where
// it turns, and of the pattern's share-out no more than keeps its Chi2 from
// rising), not at all (the end of a run, whose written values are those it
// held), or whole, without the lines (the first share-out of intensities
// the run did not read from its file).
enum class Matching_Carry { Step, None, Whole };

// Fills job.cycle.phase_r for every refined pattern; with to_listing the
// lines go to the listing as well. `extra` is handed to RFACT_INTINT.
void PHASE_R_FACTORS(Job_State& job, bool to_listing, int extra, Matching_Carry carry = Matching_Carry::Step);

}  // namespace Korvel
