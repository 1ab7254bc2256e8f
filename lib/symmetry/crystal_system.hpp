// Crystal system from the rotations of a group.
#pragma once

#include <span>
#include <string>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// 1, 2, 3, 4, 6 for a proper rotation of that order, -1, -2, -3, -4, -6 for
// an improper one, 0 for a matrix that is neither.
int Axes_Rotation(const Mat3<int>& r);

// Crystal-system code (1 triclinic ... 7 cubic) and crystal-family letter
// (a m o t h h c) of the first ng rotations. Rotations are counted once for
// each pair {R, -R}, so a reduced set, a full set with its inverted half and
// a list with centring copies all give the system of their group. A matrix
// of code 0 sets " Axes rotation wrong" and leaves the outputs alone. The
// error state is not cleared on entry.
void Get_Crystal_System_R_OP(int ng, std::span<const Mat3<int>> ss, int& isystm, char& letter);
void Get_Crystal_System_R_OP(int ng, std::span<const Symmetry_Operator_Type> ops, int& isystm, char& letter);
// The same for rotations known to be distinct, none the negative of another
// (a reduced set as the Hall reader makes it): no search for repeats.
void Get_Crystal_System_Reduced(int ng, std::span<const Mat3<int>> ss, int& isystm, char& letter);

// The same from operator texts; a text that does not read stops the
// classification with the reader's message.
void Get_Crystal_System_R_ST(int ng, std::span<const std::string> texts, int& isystm, char& letter);

}  // namespace LTCX_Crystallographic_Symmetry
