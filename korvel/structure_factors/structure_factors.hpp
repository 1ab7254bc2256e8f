// Scattering data of the chemical species: set-up of the species of every
// atom in every pattern, with the listing of their data.
#pragma once

namespace Korvel {

struct Job_State;

// Species of the atoms of one phase in one pattern (n_scat = |Nsc|, the
// user species; anomalous_index 1..5 the tabulated wavelength; jtyp =
// |JOB_PH|). Stops the run when a species is not in the built-in tables or
// a pattern would need more than N_SPE species.
void SET_SCATT_FACTORS(Job_State& job, int pattern, int phase, int n_atoms, int n_scat, int anomalous_index,
                       int jtyp);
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
// that every pattern's callers serve its phases' structure types.
void SETUP_SCATTERING_DATA(Job_State& job);

}  // namespace Korvel
