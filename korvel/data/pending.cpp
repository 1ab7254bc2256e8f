// Bodies of the data-file routines not built yet (see run/pending.hpp).
#include "data/data.hpp"
#include "run/pending.hpp"

namespace Korvel {

void READ_PATTERN_DATA(Job_State& job, int) { Note_Pending(job, "READ_PATTERN_DATA"); }
void READ_REFLECTIONS(Job_State& job, int, int, int) { Note_Pending(job, "READ_REFLECTIONS"); }
void GENERATE_HKL_LAUE(Job_State& job, int, int, int) { Note_Pending(job, "GENERATE_HKL_LAUE"); }
void GENERATE_HKL_DRANGE(Job_State& job, int, int, const std::optional<std::array<std::array<float, 3>, 3>>&) {
    Note_Pending(job, "GENERATE_HKL_DRANGE");
}
void CYLINDER_ABSORPTION(Job_State& job, float) { Note_Pending(job, "CYLINDER_ABSORPTION"); }

}  // namespace Korvel
