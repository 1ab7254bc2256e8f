// Refinement codes: numbering, restoring, symmetry and cell constraints.
#pragma once

namespace Korvel {

struct Job_State;

void SET_PARAMETER_CODES(Job_State& job);
void RESTORE_CODES(Job_State& job);
void SYMMETRY_CONSTRAINTS(Job_State& job, int& work);
void CELL_CONSTRAINTS(Job_State& job, int phase, int pattern, int* code_counter = nullptr);
void MARK_FIXED_STRUCTURES(Job_State& job);

}  // namespace Korvel
