// The update blocks whose own issues have not built them yet: each records
// its name, so a run that reaches one ends with " => Not yet built".
#include "state/job_state.hpp"
#include "state/pending.hpp"
#include "update/update.hpp"

namespace Korvel {

void MAG_WRITE(Job_State& job, Update_Cycle&, const Update_Phase&) { Note_Pending(job, "MAG_WRITE"); }

}  // namespace Korvel
