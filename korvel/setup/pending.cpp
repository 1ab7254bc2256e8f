// Bodies of the set-up routines not built yet (see run/pending.hpp).
#include "run/pending.hpp"
#include "setup/setup.hpp"

namespace Korvel {

void CALC_R_FACTORS(Job_State& job, int) { Note_Pending(job, "CALC_R_FACTORS"); }
void WRITE_R_FACTORS(Job_State& job, int) { Note_Pending(job, "WRITE_R_FACTORS"); }

void WRITE_PHASE_SECTIONS(Job_State& job, int) { Note_Pending(job, "WRITE_PHASE_SECTIONS"); }
void SETUP_PHASE_PATTERN(Job_State& job, int, int) { Note_Pending(job, "SETUP_PHASE_PATTERN"); }
void WRITE_REFINED_PARAMETERS(Job_State& job) { Note_Pending(job, "WRITE_REFINED_PARAMETERS"); }
void FINAL_SETUP_CHECKS(Job_State& job) { Note_Pending(job, "FINAL_SETUP_CHECKS"); }
void SET_CALC_MODE(Job_State& job) { Note_Pending(job, "SET_CALC_MODE"); }

}  // namespace Korvel
