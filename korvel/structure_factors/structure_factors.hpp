// Structure factors and scattering tables of the phases.
#pragma once

namespace Korvel {

struct Job_State;

void SET_SCATT_FACTORS(Job_State& job, int pattern, int phase, int n_atoms, int n_scat, int anomalous_index,
                       int jtyp);
void GET_XRAY_COEFF(Job_State& job, int pattern, int species);

}  // namespace Korvel
