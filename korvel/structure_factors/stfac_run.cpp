// One entry for callers that run the kernel of a route: the magnetic
// kernels and the Shubnikov kernel by their route entry.
#include "structure_factors/stfac_kernels.hpp"

namespace Korvel {

bool Run_Magnetic_Kernel(Job_State& job, Stfac_Kernel kernel, const Stfac_Args& a, const std::array<int, 3>& ihkl,
                         Stfac_Parts& result, const Mag_Kernel_Options& o) {
    result = {};
    switch (kernel) {
        case Stfac_Kernel::Mag: STFAC_MAG(job, a, result.magnetic, o); return true;
        case Stfac_Kernel::Mag_Basis: STFAC_MAG_BASIS(job, a, result.magnetic, o); return true;
        case Stfac_Kernel::Mag_Helix: STFAC_MAG_HELIX(job, a, result.magnetic, o); return true;
        case Stfac_Kernel::Conical: STFAC_CONICAL(job, a, ihkl, result.magnetic, o.kvec); return true;
        case Stfac_Kernel::Crystal_Mag: STFAC_CRYSTAL_MAG(job, a, result.nuclear, result.magnetic, o); return true;
        case Stfac_Kernel::Nuc_Mag_Modes: STFAC_NUC_MAG_MODES(job, a, result.nuclear, result.magnetic, o); return true;
        default: return false;
    }
}

}  // namespace Korvel
