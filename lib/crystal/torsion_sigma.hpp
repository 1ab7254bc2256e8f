// Torsion angle of four atoms given in cell fractions, with its standard
// deviation from the standard deviations of the four positions.
#pragma once

#include "crystal/geometry_primitives.hpp"

namespace LTCX_Distances_Angles {

// Torsion of the chain p1-p2-p3-p4 about bond 2-3 in degrees, in (-180,
// 180]: positive for a clockwise turn of bond 1-2 onto bond 3-4 seen along
// 2->3 (as Dihedral_Angle). sigma from the isotropic equivalents of the
// positions' sigmas (cell fractions, taken to angstroms through the absolute
// orthogonalisation matrix). Clears ERR_Geometry; two coinciding consecutive atoms or three
// in a line set it and give 0, 0 (false).
bool Torsion_and_Sigma(const Cell_Type& cell, const Position_Sigma& p1, const Position_Sigma& p2,
                       const Position_Sigma& p3, const Position_Sigma& p4, float& tau, float& sigma);

}  // namespace LTCX_Distances_Angles
