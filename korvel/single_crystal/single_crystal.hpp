// Single-crystal data: integrated intensities, flipping ratios, Laue data.
#pragma once

#include <span>

namespace Korvel {

struct Job_State;

void READ_INT_FILE(Job_State& job, int pattern, int phase);
void READ_LAUE_INTENS(Job_State& job, int pattern, int phase);
void SET_LAUE_WAVELENGTHS(Job_State& job);
void CALC_INTINT_PATT(Job_State& job, int pattern, std::span<float> ratios);

}  // namespace Korvel
