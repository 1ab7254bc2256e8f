// Global searches of starting configurations (their cost: search/cost.hpp,
// the places of their parameters: search/places.hpp).
#pragma once

#include <span>

namespace Korvel {

struct Job_State;

void SIMULATED_ANNEALING(Job_State& job, int pattern, int nre);
void MONTECARLO_SEARCH(Job_State& job, int pattern);

// The rank (from 1) a configuration of cost rf2 takes in the kept list: the
// first whose cost is strictly greater; -1 when none is.
int Kept_Rank(std::span<const float> list, float rf2);

// The control-file code of number n with multiplier m, sign(m)(10 n + |m|);
// false when |m| >= 10 would read back as another number.
bool Config_Code(int n, float m, float& code);

// The kept configurations (at most 9) as control-file phase blocks in
// job.so1 (the best) to job.so9.
void WRITE_CONFIGS(Job_State& job, int pattern);

}  // namespace Korvel
