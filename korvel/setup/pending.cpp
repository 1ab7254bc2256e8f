// Bodies of the set-up routines not built yet (see run/pending.hpp).
#include "run/pending.hpp"
#include "setup/setup.hpp"

namespace Korvel {

void WRITE_PHASE_PROFILE(Job_State& job, int, int) { Note_Pending(job, "WRITE_PHASE_PROFILE"); }

}  // namespace Korvel
