// Bodies of the data-file routines not built yet (see run/pending.hpp).
#include "data/data.hpp"
#include "run/pending.hpp"

namespace Korvel {

void GENERATE_HKL_DRANGE(Job_State& job, int, int, const std::optional<std::array<std::array<float, 3>, 3>>&) {
    Note_Pending(job, "GENERATE_HKL_DRANGE");
}
// Built with the least-squares cycle; it replaces this stand-in.
void SORT_REFLECTIONS(Job_State& job, int, int, int) { Note_Pending(job, "SORT_REFLECTIONS"); }
// Built with the resolution files; they replace these stand-ins.
void IRF_INTERPOLATE(Job_State& job, int, int, int, float, float, float, float) { Note_Pending(job, "IRF_INTERPOLATE"); }
void IRF_SHIFT_INTERPOLATE(Job_State& job, int, int, float) { Note_Pending(job, "IRF_SHIFT_INTERPOLATE"); }

}  // namespace Korvel
