// The hole test, a check of the refinement codes that the set-up's final
// checks run and the control-file editor runs on the files it saves.
#pragma once

#include <array>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Job_State;

// The hole test: the parameter numbers 1..n_params that no refinement code
// uses, in ascending order, and per phase the refined atom parameters (a
// number counts for the atom where the search meets it first). One marking
// pass over the tables.
struct Hole_Result {
    std::vector<int> missing;
    std::array<int, NPHT> atom_params{};
};
Hole_Result Find_Holes(const Job_State& job, int n_params);

}  // namespace Korvel
