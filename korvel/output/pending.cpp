// Bodies of the output routines not built yet (see run/pending.hpp).
#include "output/output.hpp"
#include "run/pending.hpp"

namespace Korvel {

void EXPUT(Job_State& job, int) { Note_Pending(job, "EXPUT"); }

}  // namespace Korvel
