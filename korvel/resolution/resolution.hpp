// The instrument resolution file of a pattern.
#pragma once

namespace Korvel {

struct Job_State;

// Reads the resolution file named for pattern `pattern` into IRF_DATA; a
// failure sets the run's file-error flag and text.
void READ_IRF(Job_State& job, int pattern);

}  // namespace Korvel
