// The correction factors of integrated intensities: the Becker-Coppens
// coefficients of the extinction and the absorption and Lorentz-polarisation
// factor of a powder reflection.
#pragma once

#include <ostream>

#include "state/int_data.hpp"

namespace Korvel {

struct Job_State;

// Becker-Coppens coefficients of x = cos(2theta), Gaussian and Lorentzian mosaic.
inline float Becker_Coppens_A_Gauss(float x) { return 0.58f + 0.48f * x + 0.24f * x * x; }
inline float Becker_Coppens_B_Gauss(float x) { return 0.02f - 0.025f * x; }
inline float Becker_Coppens_A_Lorentz(float x) { return 0.025f + 0.285f * x; }
inline float Becker_Coppens_B_Lorentz(float x) { return x > 0.0f ? 0.15f - 0.2f * (0.75f - x) * (0.75f - x) : -0.45f * x; }

// SumF, SumFmain and SumFsat of phase `phase` from its stored reflections
// (counts `before` + 1 .. `count` from the top slot).
void Int_Sum_F(Job_State& job, int pattern, int phase, int before, int count);
// The reader's report of a phase's statistics and weighting scheme.
void Int_Read_Report(std::ostream& out, const Int_Phase_Data& d, float rmub, int iwg);

// Absorption and Lorentz-polarisation factor of a constant-wavelength
// powder reflection; `polarised` for X-rays (Jtyp 0 or 2).
float LP_ABS(float sin2_theta, float muR, bool polarised, float pol_const, float cthm);

}  // namespace Korvel
