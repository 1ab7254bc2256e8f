// KORVEL_INIT: the default state of every table a control file fills.
//
// READ_KVC calls INIT_ALL_VALUES once per job, after the work arrays have
// been allocated and before the first line is read, so a value no line sets
// keeps its default and a second job in the process starts exactly like the
// first. Everything a job's control file can set is reset, including the
// VARY/FIX lines, the resolution-file data, the symmetry-mode tables and the
// special-reflection table; the dimensions and the allocation of the work
// arrays are not touched, nor WGHT and Aux_Arr.
#pragma once

namespace Korvel {

struct Job_State;

void INIT_ALL_VALUES(Job_State& job);

// The parts of the reset, in the order INIT_ALL_VALUES calls them.
void INIT_VAL_FLAGS(Job_State& job);    // per-pattern flags, range, instrument line, IRF constants
void INIT_VAL3(Job_State& job);         // per-phase flags, symmetry modes, domains, scattering tables, agreement sums
void INIT_VAL4(Job_State& job);         // per-phase-and-pattern values, corrections, slack constraints
void INIT_VAL_ARRAYS(Job_State& job);   // atoms, globals, phase parameters, texts, work arrays
void INIT_VAL_GLOBALS(Job_State& job);  // code numbering, calculation modes

}  // namespace Korvel
