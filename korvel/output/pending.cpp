// Bodies of the output routines not built yet (see state/pending.hpp).
#include "output/pending_writers.hpp"
#include "state/pending.hpp"

namespace Korvel {

// Each routine writes nothing itself: it hands the job and its own name, spelled out as text, to
// Note_Pending and returns. The name is a literal typed beside the function, so renaming a routine
// means changing both, or the note will carry the old name. The integer parameters stay unnamed
// because no body reads them, and whatever pattern, phase or reflection the caller passes does not
// reach the note.
void WRITE_SPR(Job_State& job, int) { Note_Pending(job, "WRITE_SPR"); }
void WRITE_TOF_IRF_HEAD(Job_State& job) { Note_Pending(job, "WRITE_TOF_IRF_HEAD"); }
void WRITE_TOF_IRF_BANK(Job_State& job, int) { Note_Pending(job, "WRITE_TOF_IRF_BANK"); }
void WRITE_VESTA_FILE(Job_State& job, int) { Note_Pending(job, "WRITE_VESTA_FILE"); }
void WRITE_OUTSIDE_PROGRAM_INPUTS(Job_State& job, int) { Note_Pending(job, "WRITE_OUTSIDE_PROGRAM_INPUTS"); }
void WRITE_SAV_HEAD(Job_State& job, int) { Note_Pending(job, "WRITE_SAV_HEAD"); }
void WRITE_SAV_END(Job_State& job, int) { Note_Pending(job, "WRITE_SAV_END"); }
void WRITE_HKL_PHASE_HEAD(Job_State& job, int, int) { Note_Pending(job, "WRITE_HKL_PHASE_HEAD"); }
void WRITE_HKL_REFLECTION(Job_State& job, int, int, int) { Note_Pending(job, "WRITE_HKL_REFLECTION"); }
void WRITE_TOF_IRF_REFLECTION(Job_State& job, int, int) { Note_Pending(job, "WRITE_TOF_IRF_REFLECTION"); }
void WRITE_TOF_IRF_END(Job_State& job, int) { Note_Pending(job, "WRITE_TOF_IRF_END"); }
void WRITE_EXTRACTED_INT(Job_State& job, int, int) { Note_Pending(job, "WRITE_EXTRACTED_INT"); }
void WRITE_ATM_FILE(Job_State& job, int) { Note_Pending(job, "WRITE_ATM_FILE"); }
void WRITE_SEQUENTIAL_SUMMARY(Job_State& job) { Note_Pending(job, "WRITE_SEQUENTIAL_SUMMARY"); }

}  // namespace Korvel
