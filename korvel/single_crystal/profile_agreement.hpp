// The agreement sums of a step-scanned pattern, formed once per cycle, and
// the correlated-residual factor Scor of the standard deviations.
#pragma once

#include "state/profile_agreement.hpp"

namespace Korvel {

struct Job_State;

// Pattern n's agreement sums of this cycle; in cycle NCY and in the final
// pass (final_mark 123) also Scor, reported on the summary and the listing.
void CALC_SCOR(Job_State& job, int pattern, int cycle, int final_mark);

// The points CALC_SCOR walks, taken from the pattern's points as read or
// generated (their count, first abscissa, step); the readers and the
// generator of points call it once they are complete.
void Record_Pattern_Points(Job_State& job, int pattern);

}  // namespace Korvel
