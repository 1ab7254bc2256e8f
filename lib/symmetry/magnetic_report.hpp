// Reports of magnetic symmetry: a whole magnetic space group (numbers and
// symbols in the BNS and OG settings, parent group, transformations,
// lattice and anti-translations, operators with their Shubnikov texts and
// geometric symbols), and one operator with its tabulated symbols.
#pragma once

#include <iostream>
#include <ostream>

#include "symmetry/magnetic_group_records.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// With full, all Multip operators are listed, otherwise the reduced set.
// Counts beyond the arrays the record holds list only what is there.
void Write_Magnetic_Space_Group(const LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type& mspg,
                                std::ostream& lun = std::cout, bool full = false);

// One line "indx :: element :: Kovalev :: x,y,z :: {R|t}" in the family of
// Hex_Axes, with mag a second line with the action on a moment and the
// phase. A rotation that is not in the family's table sets ERR_Symm and
// prints "?" for the tabulated texts.
void Write_Sym(std::ostream& lun, int indx, const Mat3<int>& sim, const Vec3<float>& tr, float phas,
               bool mag);

}  // namespace LTCX_Crystallographic_Symmetry
