// Bodies of the set-up routines not built yet (see run/pending.hpp).
#include "run/pending.hpp"
#include "setup/setup.hpp"

namespace Korvel {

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
void WRITE_PHASE_SECTIONS(Job_State& job, int) { Note_Pending(job, "WRITE_PHASE_SECTIONS"); }
void WRITE_LIMITS_AND_SEARCH(Job_State& job) { Note_Pending(job, "WRITE_LIMITS_AND_SEARCH"); }

}  // namespace Korvel
