// Bodies of the code routines not built yet (see run/pending.hpp).
#include "codes/codes.hpp"
#include "run/pending.hpp"

namespace Korvel {

void SET_PARAMETER_CODES(Job_State& job) { Note_Pending(job, "SET_PARAMETER_CODES"); }
void RESTORE_CODES(Job_State& job) { Note_Pending(job, "RESTORE_CODES"); }
void SYMMETRY_CONSTRAINTS(Job_State& job, int&) { Note_Pending(job, "SYMMETRY_CONSTRAINTS"); }
void CELL_CONSTRAINTS(Job_State& job, int, int, int*) { Note_Pending(job, "CELL_CONSTRAINTS"); }
void MARK_FIXED_STRUCTURES(Job_State& job) { Note_Pending(job, "MARK_FIXED_STRUCTURES"); }

}  // namespace Korvel
