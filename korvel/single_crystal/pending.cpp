// Bodies of the single-crystal routines not built yet (see state/pending.hpp).
#include "single_crystal/intint.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/pending.hpp"

namespace Korvel {

void FLIPR(Job_State& job, const Stfac_Args&, float&) {
#pragma omp critical(korvel_sx_pending)
    Note_Pending(job, "FLIPR");
}
float FORMF_MODEL(Job_State& job, int, int, float, float, float& second) {
    Note_Pending(job, "FORMF_MODEL");
    return second = 0.0f;
}
float MAG_FORMF(Job_State& job, int, int, int, float, float& second) {
    Note_Pending(job, "MAG_FORMF");
    return second = 0.0f;
}

}  // namespace Korvel
