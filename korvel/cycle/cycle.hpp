// The profile and the least-squares cycles.
#pragma once

namespace Korvel {

struct Job_State;

// The cycle loop; `abort` becomes 1 when the cycles end abnormally.
void ITER(Job_State& job, int& abort, int nref);
// Background intensity of pattern n at point i.
float POINT_INDEX(Job_State& job, int i, int n);

}  // namespace Korvel
