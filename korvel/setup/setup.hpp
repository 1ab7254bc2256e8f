// The run set-up and listing.
#pragma once

namespace Korvel {

struct Job_State;

// Sets the run up after the control file is read and writes the input listing.
void WRITE_OUT(Job_State& job);
// Agreement indices of a pattern, and their listing after a cycle.
void CALC_R_FACTORS(Job_State& job, int pattern);
void WRITE_R_FACTORS(Job_State& job, int pattern);

}  // namespace Korvel
