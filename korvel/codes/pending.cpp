// Bodies of the code routines not built yet (see run/pending.hpp).
#include "codes/codes.hpp"
#include "run/pending.hpp"

namespace Korvel {

void SYMMETRY_CONSTRAINTS(Job_State& job, int&) { Note_Pending(job, "SYMMETRY_CONSTRAINTS"); }

}  // namespace Korvel
