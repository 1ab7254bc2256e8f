// The text report of a space group (summary, centring vectors, operators
// with their geometric symbols) and of its special Wyckoff positions, as the
// programs print them in their listings.
#pragma once

#include <iostream>
#include <ostream>
#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Without full: the summary and the reduced set (centring vectors only for
// a lattice of type Z); with full: the centring vectors, every operator
// with its symbol and the Wyckoff positions.
void Write_SpaceGroup(const Space_Group_Type& g, std::ostream& unit = std::cout, bool full = false);

// The Wyckoff positions under " => Special Wyckoff Positions for <symbol>",
// letters from the last position written ("a") upwards; with sorted, ordered
// by their number of orbit points.
void Write_Wyckoff(const Wyckoff_Type& wyc, std::string_view symbol_text, std::ostream& unit = std::cout,
                   bool sorted = false);

}  // namespace LTCX_Crystallographic_Symmetry
