// Bodies of the cycle routines not built yet (see run/pending.hpp).
#include "cycle/cycle.hpp"
#include "run/pending.hpp"

namespace Korvel {

void ITER(Job_State& job, int&, int) { Note_Pending(job, "ITER"); }
float POINT_INDEX(Job_State& job, int, int) {
    Note_Pending(job, "POINT_INDEX");
    return 0.0f;
}

}  // namespace Korvel
