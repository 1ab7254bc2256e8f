// Reading the control file into the job's tables and writing it back.
#pragma once

#include <optional>

namespace Korvel {

struct Job_State;

// Reads the control file open on channel 1. `flag` 1 switches the live plot
// on for pattern 1 when the file selects it for no pattern.
void READ_KVC(Job_State& job, std::optional<int> flag = std::nullopt);
// Writes the control file back with the refined values.
void WRITE_KVC(Job_State& job);

}  // namespace Korvel
