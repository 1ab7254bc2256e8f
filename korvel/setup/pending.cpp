// Bodies of the set-up routines not built yet (see run/pending.hpp).
#include "run/pending.hpp"
#include "setup/setup.hpp"

namespace Korvel {

void WRITE_SIZE_MODEL(Job_State& job, int) { Note_Pending(job, "WRITE_SIZE_MODEL"); }
void WRITE_STRAIN_MODEL(Job_State& job, int) { Note_Pending(job, "WRITE_STRAIN_MODEL"); }
void WRITE_SIZE_HARMONICS(Job_State& job, int, int) { Note_Pending(job, "WRITE_SIZE_HARMONICS"); }

}  // namespace Korvel
