// Bodies of the search routines not built yet (see state/pending.hpp).
#include "search/search.hpp"
#include "state/pending.hpp"

namespace Korvel {

void SIMULATED_ANNEALING(Job_State& job, int, int) { Note_Pending(job, "SIMULATED_ANNEALING"); }
void MONTECARLO_SEARCH(Job_State& job, int) { Note_Pending(job, "MONTECARLO_SEARCH"); }

}  // namespace Korvel
