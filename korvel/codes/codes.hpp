// Refinement codes (KORVEL_CODES): the split of every code into a parameter
// number and a multiplier, the numbering of bare codes, the restoration of
// packed codes, and the symmetry and cell constraints of the control file.
//
// The slot groups, walked in this order by the split: per phase its atoms
// (64 slots each), propagation vectors (3 per vector) and domain
// populations (2 per domain); then per pattern the PHASE_PARAMS of every
// phase (MPAR each) and the PATTERN_GLOBALS (NGL).
#pragma once

namespace Korvel {

struct Job_State;

// The refinement codes of every table split into parameter numbers and
// multipliers; under automatic numbering (Aut 1, or a pattern that uses no
// code) the codes without a number are numbered after the largest. Sets
// the count of refined parameters (0 for a calculation).
void SET_PARAMETER_CODES(Job_State& job);
// The codes packed again from their numbers and multipliers, as the
// control file writes them.
void RESTORE_CODES(Job_State& job);
// Per phase, the codes its propagation vectors and, under automatic
// numbering, its cell and its atoms take from its symmetry (the Laue
// class's cell relations, the constraints of each site); `work` ends as
// the largest code number.
void SYMMETRY_CONSTRAINTS(Job_State& job, int& work);
// The cell relations of the phase's Laue class, only where the group's
// rotations hold them on its own axes (a Hall symbol's change of basis may
// move them, then those of three axial twofolds or none).
void CELL_CONSTRAINTS(Job_State& job, int phase, int pattern, int* code_counter = nullptr);
// The Laue class (1 to 14) that CELL_CONSTRAINTS takes for the phase: the
// phase's own for operators given in the file (their axes need not be the
// standard ones), else the class of its group.
int Phase_Laue_Class(const Job_State& job, int phase);
void MARK_FIXED_STRUCTURES(Job_State& job);

// Pieces of SET_PARAMETER_CODES. SPLIT_CODES sets Phase_Excluded and splits
// every group, returning the highest number in max_n (false, with the error
// record set, on a code beyond MaxPARAM). SPLIT_ATOM_CODES splits the atoms
// of one phase (atom_offset atoms precede them), clearing the codes first
// when asked. NUMBER_BARE_CODES numbers the bare codes and closes the holes
// below max_n, and sets npar.
bool SPLIT_CODES(Job_State& job, int& max_n);
bool SPLIT_ATOM_CODES(Job_State& job, int phase, int n_atoms, int atom_offset, int& max_n, bool clear);
void NUMBER_BARE_CODES(Job_State& job, int max_n);

// The highest parameter number that any packed code names.
void GET_CODE_MAX(Job_State& job, int& max_n);   // reads only

}  // namespace Korvel
