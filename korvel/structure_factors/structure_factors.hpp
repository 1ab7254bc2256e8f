// Scattering data of the chemical species: set-up of the species of every
// atom in every pattern, with the listing of their data.
#pragma once

#include <string>

namespace Korvel {

struct Job_State;

// Species of the atoms of one phase in one pattern (n_scat = |Nsc|, the
// user species; anomalous_index 1..5 the tabulated wavelength; jtyp =
// |JOB_PH|). Stops the run when a species is not in the built-in tables or
// a pattern would need more than N_SPE species; with `missing`, an atom
// whose species has no scattering data gets none (ISPC 0) and the first
// such type is kept there instead.
void SET_SCATT_FACTORS(Job_State& job, int pattern, int phase, int n_atoms, int n_scat, int anomalous_index,
                       int jtyp, std::string* missing = nullptr);
// The species of the atoms of a profile-matching phase: as
// SET_SCATT_FACTORS, but an atom type without scattering data leaves the
// phase's start to the pattern, with a message when `report`.
void MATCHING_SCATT_FACTORS(Job_State& job, int pattern, int phase, int n_scat, int anomalous_index, int jtyp,
                            bool report);
// Whether every atom of `phase` has its scattering species in `pattern`.
bool Atoms_Scatter(const Job_State& job, int pattern, int phase);
// User species `species` of `pattern` from the built-in X-ray table.
void GET_XRAY_COEFF(Job_State& job, int pattern, int species);
// Interpolated value of a tabulated species at x = 2000 sin(theta)/lambda;
// f keeps its value when the species has no usable table.
void INTERP_FORMF(const Job_State& job, int pattern, float x, int species, float& f);
// The user species of a pattern from its control-file block into
// FORMF_TABLES; refuses a table whose abscissae do not ascend.
void LOAD_USER_SPECIES(Job_State& job, int pattern);
// The user species of a pattern with the built-in coefficients of those
// that ask for them (type 2): what every later step of the run uses.
void LOAD_PATTERN_SPECIES(Job_State& job, int pattern);
// The whole scattering set-up of a run: user species, their built-in
// coefficients, the species of every phase in every pattern, and the check
// that every pattern's callers serve its phases' structure types. The
// anomalous terms of a phase in a pattern are those of the tabulated
// wavelength `anomalous_index` gives (the set-up's rule: a phase read from
// an intensity file takes its file's wavelength, not the pattern's).
void SETUP_SCATTERING_DATA(Job_State& job, int (*anomalous_index)(const Job_State& job, int phase, int pattern));

}  // namespace Korvel
