// The refined codes a run would leave fixed, for the editor's save.
#pragma once

#include "state/job_state.hpp"

namespace Korvel {

// After SPLIT_CODES: the refined slots without a parameter number (a code
// of 1 in a file numbered by hand, which a run leaves fixed).
int COUNT_UNNUMBERED_CODES(Job_State& job);

}  // namespace Korvel
