// The distances and widths of one pair of atoms at every lattice
// translation, in vector lanes (pair_widths.cpp).
#pragma once

namespace Pairwell {

// What the widths of one pair of atoms need, besides its translations.
struct Pair_Width_Terms {
    double bx, by, bz;   // the atoms' displacement without a translation
    bool iso;            // both isotropic: sigma^2 = s2iso
    double s2iso, Q[6];  // else the pair's tensor xx, yy, zz, 2xy, 2xz, 2yz
    double lo2, hi2;     // the squared range of distances
    double qb2, d1, d2;  // the broadening and correlated-motion terms
    double rcut, sratio;
};

// The distance r[l] and width W[l] of the pair at every translation l (W
// -1 when the pair is dropped: out of range, sigma^2 < 0 or f < 0), the
// translations' Cartesian components in tx, ty, tz.
void Pair_Widths(const double* tx, const double* ty, const double* tz, int nT, const Pair_Width_Terms& c,
                 double* r, double* W);

// How many translations l bring the pair's distance into the range
// (lo2 <= r^2 <= hi2), by the very sums Pair_Widths makes: every pair it
// keeps, and those it then drops for their width.
long Translations_In_Range(const double* tx, const double* ty, const double* tz, int nT, double bx, double by,
                           double bz, double lo2, double hi2);

}  // namespace Pairwell
