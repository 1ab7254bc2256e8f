// Adding, removing and copying pattern slots, and copying a phase.
//
// The refinement program, the control-file editor (whose delete-a-pattern
// calls DECREASE_PATTERNS) and the converter link these. None of them
// changes NumPATT or Nph: the caller raises or lowers the count after a
// success, and only then.
//
// Every operation prepares everything it needs before it changes anything,
// so a failure (a refusal or memory that cannot be had) leaves every array
// and table as it was. The per-pattern work arrays are the 30 of the
// reflection and point sets with the pattern last, and WGHT and Mhv, which
// go with their patterns too; Code_ph (fixed slots) and Aux_Arr (no pattern)
// are left alone. ARRAY_MEMORY stays the counted bytes held, so after a
// success it equals what ALLOCATE_WORK_ARRAYS gives for the new count.
#pragma once

namespace Korvel {

struct Job_State;

enum class Slot_Status {
    done,
    refused,     // at the limit, or nothing to remove; the message says which
    no_memory,   // an array could not be allocated (or ARRAY_MEMORY_LIMIT reached)
};

// One pattern slot more in every per-pattern work array (slots 1 to NumPATT
// kept, the new one cleared, its WGHT the initial record). Y and VAR keep at
// least two columns.
Slot_Status INCREASE_PATTERNS(Job_State& job);
// Removes pattern n's slot (1 <= n <= NumPATT) from every per-pattern work
// array; the patterns behind it move down by one.
Slot_Status DECREASE_PATTERNS(Job_State& job, int n);
// Copies pattern n into slot NumPATT + 1 of every per-pattern table of the
// control file and of every per-pattern work array.
Slot_Status COPY_PATTERN(Job_State& job, int n);
// Copies phase n into slot Nph + 1 of every per-phase table and its atoms
// after the last atom of the job, codes and parameter numbers unchanged.
// Not copied: the domain set, scattering tables, basis functions, symmetry
// modes and the COMMANDS switches MAG_MERGE, MAG_ONLY, SAVE_MAG_STRF,
// FILE_HKL and that of the stored magnetic-group lines.
Slot_Status COPY_PHASE(Job_State& job, int n);

// Removes pattern n (1 <= n <= NumPATT, NumPATT at least 2) from every
// per-pattern table of the registry (slot_tables.hpp) and every work array:
// patterns n + 1 to NumPATT move down by one, slot NumPATT keeps the former
// last pattern. Refused (nothing changed) for a number out of range or the
// only pattern.
Slot_Status DELETE_PATTERN(Job_State& job, int n);
// Removes phase p (1 <= p <= Nph) from every per-phase table of the
// registry; the atoms of the later phases move down over its Nat atoms.
// Refused (nothing changed) without phases or for a number out of range.
Slot_Status DELETE_PHASE(Job_State& job, int p);
// Gives phase p (1 <= p <= Nph) n atoms: the atoms of the later phases move
// with every per-atom record of the registry; new atoms are blank, the
// slots freed at the end cleared. Refused (nothing changed) for a phase out
// of range, a negative count or more than NATS atoms in all.
Slot_Status RESIZE_PHASE_ATOMS(Job_State& job, int p, int n);

}  // namespace Korvel
