// Listings of the annealing conditions and of the state vectors, written to
// the caller's open listing. Nothing is changed.
#pragma once

#include <ostream>
#include <string_view>

#include "annealing/simulated_annealing.hpp"

namespace LTCX_Simulated_Annealing {

void Write_SimAnn_Conditions(std::ostream& ipr, const SimAnn_Conditions_Type& c);
void Write_SimAnn_State(std::ostream& ipr, const State_Vector_Type& vs, std::string_view text);
// with_costs: a last block with the cost of every configuration. A vector
// without configurations lists the parameters without value and step columns.
void Write_SimAnn_MState(std::ostream& ipr, const MultiState_Vector_Type& vm, std::string_view text,
                         bool with_costs = false);

}  // namespace LTCX_Simulated_Annealing
