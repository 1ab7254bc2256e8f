// Electrostatic energy of point charges on the sites of a cell, in eV per
// site, by the Ewald method with fixed convergence parameters: splitting
// 0.4 / A, real-space pairs up to 12 A, reciprocal vectors (with the factor
// 2 pi) up to 4 / A, and the self-energy correction. No neutralising
// background is added, so a charged set gives the plain sum of the three
// terms.
//
// The formal-charge search scores many charge sets on one set of sites:
// Set_Ewald_Geometry does the lattice sums once and Ewald_Energy then costs
// one pass over the pair matrix and the reciprocal vectors per charge set.
#pragma once

#include <span>
#include <vector>

#include "crystal/cell_atom_tables.hpp"
#include "math/matrix.hpp"

namespace LTCX_BVS_Energy_Calc {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

namespace Ewald {
inline constexpr double Alpha = 0.4;            // 1 / A
inline constexpr double Real_Limit_Sq = 144.0;  // A^2
inline constexpr double Recip_Limit_Sq = 16.0;  // 1 / A^2
inline constexpr double Four_Alpha_Sq = 0.64;
inline constexpr double Half_K = 7.199819885;  // k / 2, k = 14.39963977 eV A
inline constexpr double Alpha_K = 5.759855908;
inline constexpr double Sqrt_Pi = 1.7724538509055159;
inline constexpr double Two_Pi_K = 90.47560503154284;
inline constexpr double Two_Pi = 6.283185307179586;
}  // namespace Ewald

// The charge-independent part of the sum for one set of sites.
struct Ewald_Geometry {
    int N_Sites = 0;
    double Volume = 0.0;
    std::vector<double> Pair;    // N x N: sum over images of erfc(alpha d) / d
    std::vector<double> Weight;  // per kept G of one half-space: 2 exp(-G^2 / 4 alpha^2) / G^2
    std::vector<float> Cos_GR;   // per kept G, per site (site fastest)
    std::vector<float> Sin_GR;
};

// Orth: the fractional-to-Cartesian matrix (columns a, b, c), Volume in A^3,
// X the fractional positions (any cell: they are brought into [0, 1) first,
// which leaves the energy unchanged and keeps every image within the
// summation ranges). Returns false, with an empty geometry, when the volume
// is not a positive number.
bool Set_Ewald_Geometry(const Mat3<float>& Orth, float Volume, std::span<const Vec3<float>> X,
                        Ewald_Geometry& Geometry);

// Energy in eV per site of charges q (one per site, elementary charges);
// 0 for no site.
double Ewald_Energy(const Ewald_Geometry& Geometry, std::span<const float> q);

// One charge set on the N_Atoms sites of Sites (positions X, charges Charge).
// Energy 0 for no site or an impossible volume (then false).
bool Calc_Ewald_Energy(const Mat3<float>& Orth, float Volume, const LTCX_Atom_Lists::Cell_Atoms_Type& Sites,
                       double& Energy);

}  // namespace LTCX_BVS_Energy_Calc
