// Global searches of starting configurations (their cost: search/cost.hpp).
#pragma once

namespace Korvel {

struct Job_State;

void SIMULATED_ANNEALING(Job_State& job, int pattern, int nre);
void MONTECARLO_SEARCH(Job_State& job, int pattern);

}  // namespace Korvel
