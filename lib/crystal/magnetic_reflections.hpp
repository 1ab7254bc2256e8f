// The reflection list of a magnetic structure given by a magnetic space
// group: one representative per set of equivalent reflections up to a
// sin(theta)/lambda limit, in ascending sin(theta)/lambda, each with the
// kinds of scattering it has.
#pragma once

#include <vector>

#include "crystal/reflections.hpp"

namespace LTCX_Reflections_Utilities {

// Reflections with 0 < sin(theta)/lambda <= stlmax, absent for at least one
// of nuclear and magnetic scattering excluded. Contrib: 2 both allowed,
// 1 nuclear absent (magnetic only), 0 magnetic absent (nuclear only).
// Equivalents are h R and -(h R) for the reduced operators; every centring
// vector of the magnetic lattice removes the triples it extinguishes. The
// representative of a set has the most positive indices (the first in
// sin(theta)/lambda order on equal counts), negated when its k is negative.
// reflex is replaced by num_ref records. An index box too large to hold, or
// a group whose operator arrays are shorter than its counts, sets ERR_Refl
// and gives no reflections.
void Hkl_Gen_Shub(const Cell_Type& cell, const Magnetic_Space_Group_Type& msg, float stlmax, int& num_ref,
                  std::vector<Reflect_Type>& reflex);

}  // namespace LTCX_Reflections_Utilities
