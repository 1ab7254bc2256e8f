// Reflection lists and the readers of diffraction data files.
#pragma once

#include <array>
#include <optional>

namespace Korvel {

struct Job_State;

void READ_PATTERN_DATA(Job_State& job, int pattern);
void READ_REFLECTIONS(Job_State& job, int pattern, int max_reflections, int phase);
void GENERATE_HKL_LAUE(Job_State& job, int pattern, int max_reflections, int phase);
void GENERATE_HKL_DRANGE(Job_State& job, int max_reflections, int phase,
                         const std::optional<std::array<std::array<float, 3>, 3>>& hkl_to_reciprocal = std::nullopt);
void CYLINDER_ABSORPTION(Job_State& job, float muR);

}  // namespace Korvel
