// Bodies of the structure-factor routines not built yet (see state/pending.hpp).
#include "state/pending.hpp"
#include "structure_factors/stfac_kernels.hpp"

namespace Korvel {

void MOD_STFAC(Job_State& job, const Stfac_Args&, float&) { Note_Pending(job, "MOD_STFAC"); }

}  // namespace Korvel
