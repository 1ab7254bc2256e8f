// The widths of a run of pairs, the scalar formulas in vector lanes: each
// lane takes the same operations in the same order, so the results are
// those of the scalar loop, bit for bit. Built without errno from the
// square roots and without trapping assumed, so that the loop's selects
// become blends (pairwell/CMakeLists.txt).
#include "pairwell/pair_widths.hpp"

#include <cmath>

namespace Pairwell {

__attribute__((target_clones("avx2", "default")))
void Pair_Widths(const double* r2, const double* s2, int n, const Width_Terms& c, double* r_out, double* W_out) {
    const double qb2 = c.qb2, d1 = c.d1, d2 = c.d2, rcut = c.rcut, sratio = c.sratio;
#pragma omp simd
    for (int m = 0; m < n; ++m) {
        const double q = r2[m], r = std::sqrt(q);
        const double inv_r2 = 1.0 / q, inv_r = r * inv_r2;
        const double f = q * qb2 + 1.0 - d1 * inv_r - d2 * inv_r2;
        const double x = s2[m] < 0.0 || f < 0.0 ? -1.0 : s2[m] * f;
        r_out[m] = r;
        W_out[m] = x < 0.0 ? -1.0 : 2.35482 * std::sqrt(x) * (r < rcut ? sratio : 1.0);
    }
}

}  // namespace Pairwell
