// The reader of the profile-points file (.spr) of a simulated-annealing job.
#pragma once

#include "state/spr_file.hpp"

namespace Korvel {

struct Job_State;

// Reads the profile-points file of `pattern` (its name, with ".spr" added
// when the file name has no extension) into job.spr. `Num_Ref`, the count
// of reflections of the annealing lines, becomes the file's Neff when it is
// 0; a point with a reflection beyond it ends the table. Result: the error
// record of the control-file reader (code 0 on success, else 100 with the
// message and a line naming the file and its line).
void READ_SPR(Job_State& job, int pattern, int& Num_Ref);

}  // namespace Korvel
