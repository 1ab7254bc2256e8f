// Bodies of the set-up routines not built yet (see run/pending.hpp).
#include "run/pending.hpp"
#include "setup/setup.hpp"

namespace Korvel {

void CALC_R_FACTORS(Job_State& job, int) { Note_Pending(job, "CALC_R_FACTORS"); }
void WRITE_R_FACTORS(Job_State& job, int) { Note_Pending(job, "WRITE_R_FACTORS"); }

void WRITE_MONTECARLO_LINE(Job_State& job) { Note_Pending(job, "WRITE_MONTECARLO_LINE"); }
void WRITE_LINEAR_RESTRAINTS(Job_State& job) { Note_Pending(job, "WRITE_LINEAR_RESTRAINTS"); }
void WRITE_ANNEALING_LINE(Job_State& job) { Note_Pending(job, "WRITE_ANNEALING_LINE"); }
void WRITE_IO_OPTIONS_HEADER(Job_State& job) { Note_Pending(job, "WRITE_IO_OPTIONS_HEADER"); }
void WRITE_OUTPUT_OPTIONS(Job_State& job, int) { Note_Pending(job, "WRITE_OUTPUT_OPTIONS"); }
void WRITE_DATA_FORMAT(Job_State& job, int) { Note_Pending(job, "WRITE_DATA_FORMAT"); }
void WRITE_CYCLES(Job_State& job) { Note_Pending(job, "WRITE_CYCLES"); }
void WRITE_LOW_ANGLE_SCALE(Job_State& job, int) { Note_Pending(job, "WRITE_LOW_ANGLE_SCALE"); }
void WRITE_BACKGROUND_POINTS(Job_State& job, int) { Note_Pending(job, "WRITE_BACKGROUND_POINTS"); }
void WRITE_SCATTERING_DATA(Job_State& job, int) { Note_Pending(job, "WRITE_SCATTERING_DATA"); }
void WRITE_PARAMETER_COUNT(Job_State& job) { Note_Pending(job, "WRITE_PARAMETER_COUNT"); }
void WRITE_PATTERN_GLOBALS(Job_State& job, int) { Note_Pending(job, "WRITE_PATTERN_GLOBALS"); }
void WRITE_LAUE_CONDITIONS(Job_State& job, int) { Note_Pending(job, "WRITE_LAUE_CONDITIONS"); }
void WRITE_PHASE_SYMMETRY_REPORT(Job_State& job, int, std::ostream&) { Note_Pending(job, "WRITE_PHASE_SYMMETRY_REPORT"); }
void WRITE_PHASE_PROFILE(Job_State& job, int, int) { Note_Pending(job, "WRITE_PHASE_PROFILE"); }
void WRITE_PHASE_CONSTRAINTS(Job_State& job, int) { Note_Pending(job, "WRITE_PHASE_CONSTRAINTS"); }
void SETUP_PHASE_PATTERN(Job_State& job, int, int) { Note_Pending(job, "SETUP_PHASE_PATTERN"); }
void WRITE_LIMITS_AND_SEARCH(Job_State& job) { Note_Pending(job, "WRITE_LIMITS_AND_SEARCH"); }
void WRITE_REFINED_PARAMETERS(Job_State& job) { Note_Pending(job, "WRITE_REFINED_PARAMETERS"); }
void FINAL_SETUP_CHECKS(Job_State& job) { Note_Pending(job, "FINAL_SETUP_CHECKS"); }
void SET_CALC_MODE(Job_State& job) { Note_Pending(job, "SET_CALC_MODE"); }

}  // namespace Korvel
