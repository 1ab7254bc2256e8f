// Bodies of the set-up routines not built yet (see run/pending.hpp).
#include "run/pending.hpp"
#include "setup/setup.hpp"

namespace Korvel {

void WRITE_SIZE_STRAIN_LINES(Job_State& job, int, int) { Note_Pending(job, "WRITE_SIZE_STRAIN_LINES"); }
void WRITE_SHIFT_AXIS(Job_State& job, int) { Note_Pending(job, "WRITE_SHIFT_AXIS"); }

}  // namespace Korvel
