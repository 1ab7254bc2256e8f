// The distances and widths of a run of pairs, in vector lanes
// (pair_widths.cpp).
#pragma once

namespace Pairwell {

// What the widths of every pair of a phase and pattern share: the
// broadening, the correlated-motion terms and the ratio below RCUT.
struct Width_Terms {
    double qb2 = 0.0, d1 = 0.0, d2 = 0.0, rcut = 0.0, sratio = 1.0;
};

// The distance r[m] = sqrt(r2[m]) and FWHM W[m] of n pairs of squared
// distances r2 and displacement variances s2 along them, W -1 for a pair
// that is dropped (s2 < 0 or its broadening factor f < 0).
void Pair_Widths(const double* r2, const double* s2, int n, const Width_Terms& c, double* r, double* W);

}  // namespace Pairwell
