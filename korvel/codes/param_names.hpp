// Symbolic names of the refinable parameters and their parser.
//
// A name says what a parameter is and where it belongs: a stem, the owner
// (atom label, vector or domain number), "_ph" and the phase and, for phase
// and global parameters, "_pat" and the pattern (X_Fe1_ph2, Kx_1_ph2,
// Cell_A_ph1_pat2, Zero_pat1). Numbers take exactly their digits. Names are
// returned without trailing blanks and never longer than the length the
// caller gives (20 in NAMPAR); a longer text ends in the mark " ..?".
//
// This module reads the job's tables only and does not depend on the set-up
// driver, so the control-file editor links it on its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "state/job_state.hpp"
#include "state/run_dimensions.hpp"

namespace Korvel {

inline constexpr std::size_t Param_Name_Length = 20;       // NAMPAR
inline constexpr std::size_t Param_Name_List_Length = 30;  // PARAM_NAME_LIST

// NPHASE and NPATT of the job, kept inside its tables.
int Job_Phase_Count(const Job_State& job);
inline int Job_Pattern_Count(const Job_State& job) { return std::clamp(job.dims.NumPATT, 0, job.npatt); }

// A composed name fitted to `length`: unchanged when it fits, else the part
// that fits before " ..?" followed by the mark.
std::string Fit_Param_Name(std::string_view text, std::size_t length = Param_Name_Length);

// Slot 1 to 64 of atom `atom` (index in ATOM_TABLES) of phase `phase`.
std::string ATOM_PARAM_NAME(const Job_State& job, int atom, int slot, int phase,
                            std::size_t length = Param_Name_Length);
// Component 1 to 3 of propagation vector `vector` of a phase.
std::string KVEC_PARAM_NAME(int phase, int vector, int component, std::size_t length = Param_Name_Length);
// Population (kind 1) or chirality population (kind 2) of domain `domain`.
std::string MAGDOM_PARAM_NAME(int phase, int kind, int domain, std::size_t length = Param_Name_Length);
// "(a,iW1,a,iW2)" chosen by the digits of the two indices; `format` is left
// as it was when `first` is 0 or less.
void TWO_INDEX_FORMAT(int first, int second, std::string& format);
// Slot of PHASE_PARAMS of a phase in a pattern.
std::string PHASE_PARAM_NAME(const Job_State& job, int phase, int slot, int pattern,
                             std::size_t length = Param_Name_Length);
// Slot of PATTERN_GLOBALS of a pattern.
std::string GLOBAL_PARAM_NAME(const Job_State& job, int slot, int pattern,
                              std::size_t length = Param_Name_Length);

// The symmetry-mode amplitudes (or TLS parameters) of a phase, slots 98 on,
// and the name of amplitude j (1 to the count), from the phase's label tables.
int Amplitude_Count(const Job_State& job, int phase);
std::string Amplitude_Name(const Job_State& job, int phase, int j);

// Names NAMPAR(1) to NAMPAR(n): every refined parameter takes the name of
// the first quantity refined under its number, in the order atoms,
// propagation vectors, domains, then per pattern the phase and the global
// slots. Numbers no quantity uses keep their text.
void PARAM_NAME(Job_State& job, int n);

// The parameter number a quantity is refined under, from its number entry
// once the codes are split, else from its code; 0 when not refined.
int Refined_Number(const Job_State& job, float code, float number);

// Every slot that could be refined, refined or not, in 30-character names
// (no caller in the program; kept for the tools that list a job's names).
void ALL_PARAM_NAMES(const Job_State& job, int& count, std::vector<std::string>& PARAM_NAME_LIST);

// What a name stands for. kind: 1 global, 2 atom, 3 phase, 4 propagation
// vector, 0 not recognised.
struct Param_Name_Key {
    int kind = 0, slot = 0, atom = 0, vector = 0, phase = 0, pattern = 0;
    bool operator==(const Param_Name_Key&) const = default;
};

// The inverse of the naming routines for atom, propagation-vector, phase and
// (not Laue) global names. status: 0 when the last number was read, else
// non-zero; 1 and an all-zero key when the name is not recognised. A stem
// must match the whole stem part of the name (the longest one wins), so
// Scale2 is never read as Scale, nor X_RGB_ as X_.
void PARSE_PARAM_NAME(const Job_State& job, std::string_view name, Param_Name_Key& key, int& status);

// The name of a run that is not a profile refinement: a "_ph1" that ends the
// phase part is cut with what follows, and the first eight characters are
// right-adjusted within themselves. Other names are returned unchanged.
std::string Shorten_Param_Name(std::string_view name);

}  // namespace Korvel
