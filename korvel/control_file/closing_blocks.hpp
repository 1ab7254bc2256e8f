// The readers and writers of the closing blocks of the control file.
#pragma once

#include <ostream>

#include "state/closing_blocks.hpp"

namespace Korvel {

struct Job_State;
class Kvc_Lines;

// Soft distance, angle and moment constraints of a phase, after its profile blocks.
void READ_KVC_SOFT_CONSTRAINTS(Job_State& job, Kvc_Lines& in, int phase);
void WRITE_KVC_SOFT_CONSTRAINTS(const Job_State& job, std::ostream& out, int phase);
// Limits, the Cry 2/3/4 block and the linear restraints after the last phase.
void READ_KVC_CLOSING(Job_State& job, Kvc_Lines& in);
void WRITE_KVC_CLOSING(Job_State& job, std::ostream& out);
// The user's direct-cell limits of parameter `number`, when the set-up's
// conversion (CELL_LIMITS_TO_METRIC) replaced them, for the limits block.
bool COPY_CELL_LIMITS(const Job_State& job, int number, float& low, float& high);

}  // namespace Korvel
