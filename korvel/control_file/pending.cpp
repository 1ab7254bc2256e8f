// Bodies of the control-file routines not built yet (see run/pending.hpp).
#include "control_file/control_file.hpp"
#include "run/pending.hpp"

namespace Korvel {

void READ_KVC(Job_State& job, std::optional<int>) { Note_Pending(job, "READ_KVC"); }
void WRITE_KVC(Job_State& job) { Note_Pending(job, "WRITE_KVC"); }

}  // namespace Korvel
