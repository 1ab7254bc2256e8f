// The International Tables reflection conditions a space group obeys:
// integral conditions of centred lattices, zonal conditions of glide planes
// and serial conditions of screw axes. Each is found by testing the group's
// own absences on a block of indices (every free index from -6 to 6), not by
// reading its symbol.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "crystal/reflections.hpp"

namespace LTCX_Reflections_Utilities {

// The 58 condition texts, 80 characters each, blank-padded; filled by
// Init_Ref_Cond (the searches call it on first use).
inline std::array<std::string, 58> Ref_Cond_Texts;
inline bool Ref_Cond_Ready = false;

void Init_Ref_Cond();

// The three reports, in the order integral, glide planes, screw axes.
void Search_Extinctions_Iunit(const Space_Group_Type& spg, std::ostream& out);
// The same lines, trailing blanks removed and cut to line_length, into lines
// (the rest blanked); n_lines is the number stored. Built in memory, so any
// number of calls may run side by side. More lines than the array holds:
// those that fit are kept and ERR_Refl is set.
void Search_Extinctions_File(const Space_Group_Type& spg, int& n_lines, std::span<std::string> lines,
                             std::size_t line_length = 132);

// Each tests its conditions (1-6, 7-39, 40-58) whether or not out is given,
// writes its report when it is, and returns the numbers of the conditions
// that hold, in the order written.
std::vector<int> Integral_Conditions(const Space_Group_Type& spg, std::ostream* out = nullptr);
std::vector<int> Glide_Planes_Conditions(const Space_Group_Type& spg, std::ostream* out = nullptr);
std::vector<int> Screw_Axis_Conditions(const Space_Group_Type& spg, std::ostream* out = nullptr);

}  // namespace LTCX_Reflections_Utilities
