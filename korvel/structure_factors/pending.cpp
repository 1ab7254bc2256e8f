// Bodies of the structure-factor routines not built yet (see state/pending.hpp).
#include "state/pending.hpp"
#include "structure_factors/stfac_kernels.hpp"

namespace Korvel {

void STFAC_MODES(Job_State& job, const Stfac_Args&, float&) { Note_Pending(job, "STFAC_MODES"); }
void MOD_STFAC(Job_State& job, const Stfac_Args&, float&) { Note_Pending(job, "MOD_STFAC"); }
void STFAC_MAG_BASIS(Job_State& job, const Stfac_Args&, float&, const Mag_Kernel_Options&) {
    Note_Pending(job, "STFAC_MAG_BASIS");
}
void STFAC_MAG_HELIX(Job_State& job, const Stfac_Args&, float&, const Mag_Kernel_Options&) {
    Note_Pending(job, "STFAC_MAG_HELIX");
}
void STFAC_CONICAL(Job_State& job, const Stfac_Args&, const std::array<int, 3>&, float&) {
    Note_Pending(job, "STFAC_CONICAL");
}
void STFAC_CRYSTAL_MAG(Job_State& job, const Stfac_Args&, float&, float&) { Note_Pending(job, "STFAC_CRYSTAL_MAG"); }
void STFAC_NUC_MAG_MODES(Job_State& job, const Stfac_Args&, float&, float&) {
    Note_Pending(job, "STFAC_NUC_MAG_MODES");
}

}  // namespace Korvel
