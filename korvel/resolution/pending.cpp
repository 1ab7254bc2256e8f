// Bodies of the resolution-file routines not built yet (see run/pending.hpp).
#include "resolution/resolution.hpp"
#include "run/pending.hpp"

namespace Korvel {

void READ_IRF(Job_State& job, int) { Note_Pending(job, "READ_IRF"); }

}  // namespace Korvel
