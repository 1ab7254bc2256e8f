// The update blocks whose own issues have not built them yet: each records
// its name, so a run that reaches one ends with " => Not yet built".
#include "state/job_state.hpp"
#include "state/pending.hpp"
#include "update/update.hpp"

namespace Korvel {

void UPDATE_FURTHER_PARAMETERS(Job_State& job, Update_Cycle&, const Profile_Slots&, int) {
    Note_Pending(job, "UPDATE_FURTHER_PARAMETERS");
}
void UPDATE_MICROSTRUCTURE(Job_State& job, Update_Cycle&, const Profile_Slots&, int, int) {
    Note_Pending(job, "UPDATE_MICROSTRUCTURE");
}

void UPDATE_ANISOTROPIC(Job_State& job, Update_Cycle&, const Update_Phase&) {
    Note_Pending(job, "UPDATE_ANISOTROPIC");
}
void UPDATE_FORM_FACTORS(Job_State& job, Update_Cycle&, const Update_Phase&) {
    Note_Pending(job, "UPDATE_FORM_FACTORS");
}
void LIST_RESTRAINTS(Job_State& job, Update_Cycle&, const Update_Phase&) { Note_Pending(job, "LIST_RESTRAINTS"); }
void MAG_WRITE(Job_State& job, Update_Cycle&, const Update_Phase&) { Note_Pending(job, "MAG_WRITE"); }
void UPDATE_LINEAR_RESTRAINTS(Job_State& job, Update_Cycle&) { Note_Pending(job, "UPDATE_LINEAR_RESTRAINTS"); }
void UPDATE_LAUE_GLOBALS(Job_State& job, Update_Cycle&, int, const Global_Changes&) {
    Note_Pending(job, "UPDATE_LAUE_GLOBALS");
}

}  // namespace Korvel
