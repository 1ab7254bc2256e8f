// Torsion angle of four atoms given in cell fractions, with its standard
// deviation from the standard deviations of the four positions.
#pragma once

#include "crystal/geometry_primitives.hpp"

namespace LTCX_Distances_Angles {

// Torsion of the chain 1-2-3-4 about bond 2-3 in degrees, in (-180, 180]:
// positive for a clockwise turn of bond 1-2 onto bond 3-4 seen along 2->3
// (as Dihedral_Angle). sigma from the isotropic equivalents of s1..s4 (cell
// fractions, taken to angstroms through the absolute orthogonalisation
// matrix). Clears ERR_Geometry; two coinciding consecutive atoms or three
// in a line set it and give 0, 0 (false).
bool Torsion_and_Sigma(const Cell_Type& cell, const Vec3<float>& x1, const Vec3<float>& x2,
                       const Vec3<float>& x3, const Vec3<float>& x4, const Vec3<float>& s1,
                       const Vec3<float>& s2, const Vec3<float>& s3, const Vec3<float>& s4, float& tau,
                       float& sigma);

}  // namespace LTCX_Distances_Angles
