// Bodies of the output routines not built yet (see state/pending.hpp).
#include "output/pending_writers.hpp"
#include "state/pending.hpp"

namespace Korvel {

void WRITE_MODE_STRUCTURES(Job_State& job, int) { Note_Pending(job, "WRITE_MODE_STRUCTURES"); }
void GEN_DOMAIN_KVW_FILES(Job_State& job, int) { Note_Pending(job, "GEN_DOMAIN_KVW_FILES"); }
void GEN_KVW_MAGNETIC_BLOCK(Job_State& job, int, int, std::ostream&, int) { Note_Pending(job, "GEN_KVW_MAGNETIC_BLOCK"); }
void GENERATE_P1_MCIF(Job_State& job, int, const int*) { Note_Pending(job, "GENERATE_P1_MCIF"); }
void WRITE_LCF_DISTANCES(Job_State& job, int) { Note_Pending(job, "WRITE_LCF_DISTANCES"); }
void WRITE_MSTF(Job_State& job, int, int) { Note_Pending(job, "WRITE_MSTF"); }

}  // namespace Korvel
