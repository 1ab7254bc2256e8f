// Bodies of the set-up routines not built yet (see run/pending.hpp).
#include "run/pending.hpp"
#include "setup/setup.hpp"

namespace Korvel {

void WRITE_PHASE_SECTIONS(Job_State& job, int) { Note_Pending(job, "WRITE_PHASE_SECTIONS"); }
void WRITE_REFINED_PARAMETERS(Job_State& job) { Note_Pending(job, "WRITE_REFINED_PARAMETERS"); }

}  // namespace Korvel
