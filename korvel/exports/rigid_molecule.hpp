// The molecule record of a Z-matrix group: allocation, its conversions
// (Z-matrix to body-frame Cartesian, body frame to fractional), its listing,
// and the placement of a phase's Z-matrix group atoms from it.
#pragma once

#include <ostream>

#include "crystal/cell.hpp"
#include "state/job_state.hpp"
#include "state/rigid_bodies.hpp"

namespace Korvel {

// Sizes the per-atom parts for n atoms (blanks and zeros); n <= 0 leaves
// the record without them and its count unchanged.
void RB_ALLOC_MOLECULE(RB_Molecule& m, int n);
// Clears every field, then allocates n atoms.
void RB_INIT_MOLECULE(RB_Molecule& m, int n);
// Z-matrix (distance, bond angle, torsion in degrees; connectivity N1 N2 N3)
// to body-frame Cartesian, in place; an atom with a zero reference keeps its
// three values.
void RB_ZMATRIX_TO_CART(RB_Molecule& m);
// Body frame to fractional: centre + C (E x).
void RB_MOLECULE_TO_FRAC(RB_Molecule& m, const LTCX_Crystal_Metrics::Cell_Type& cell);
void RB_WRITE_MOLECULE(const RB_Molecule& m, std::ostream& out);
// Places the atoms of the Z-matrix groups of `phase` (full: listed in the
// first cycle).
void RB_GENERATE_ATOMS(Job_State& job, int phase, bool full = true);

}  // namespace Korvel
