// Bodies of the data-file routines not built yet (see state/pending.hpp).
#include "data/data.hpp"
#include "state/pending.hpp"

namespace Korvel {

void GENERATE_HKL_DRANGE(Job_State& job, int, int, const std::optional<std::array<std::array<float, 3>, 3>>&) {
    Note_Pending(job, "GENERATE_HKL_DRANGE");
}

}  // namespace Korvel
