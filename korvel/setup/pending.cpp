// Bodies of the set-up routines not built yet (see run/pending.hpp).
#include "run/pending.hpp"
#include "setup/setup.hpp"

namespace Korvel {

void WRITE_OUT(Job_State& job) { Note_Pending(job, "WRITE_OUT"); }
void CALC_R_FACTORS(Job_State& job, int) { Note_Pending(job, "CALC_R_FACTORS"); }
void WRITE_R_FACTORS(Job_State& job, int) { Note_Pending(job, "WRITE_R_FACTORS"); }

}  // namespace Korvel
