// Bodies of the control-file routines not built yet (see run/pending.hpp).
#include "control_file/control_file.hpp"
#include "run/pending.hpp"

namespace Korvel {

void READ_KVC_LAUE(Job_State& job, Kvc_Lines&, int) { Note_Pending(job, "READ_KVC_LAUE"); }
void WRITE_KVC_LAUE(Job_State& job, std::ostream&, int) { Note_Pending(job, "WRITE_KVC_LAUE"); }

}  // namespace Korvel
