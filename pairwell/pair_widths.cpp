// The widths of a pair of atoms at every translation, the scalar formulas
// in vector lanes: each lane takes the same operations in the same order,
// so the results are those of the scalar loop, bit for bit. Built without
// errno from the square roots and without trapping assumed, so that the
// loop's selects become blends (pairwell/CMakeLists.txt).
#include "pairwell/pair_widths.hpp"

#include <cmath>

namespace Pairwell {

namespace {

template <bool Iso>
[[gnu::always_inline]] inline void Widths(const double* tx, const double* ty, const double* tz, int nT,
                                          const Pair_Width_Terms& c, double* r_out, double* W_out) {
    const double bx = c.bx, by = c.by, bz = c.bz, s2iso = c.s2iso, lo2 = c.lo2, hi2 = c.hi2;
    const double q0 = c.Q[0], q1 = c.Q[1], q2 = c.Q[2], q3 = c.Q[3], q4 = c.Q[4], q5 = c.Q[5];
    const double qb2 = c.qb2, d1 = c.d1, d2 = c.d2, rcut = c.rcut, sratio = c.sratio;
#pragma omp simd
    for (int l = 0; l < nT; ++l) {
        const double dx = bx + tx[l], dy = by + ty[l], dz = bz + tz[l];
        const double r2 = dx * dx + dy * dy + dz * dz;
        const double r = std::sqrt(r2);
        const double inv_r2 = 1.0 / r2, inv_r = r * inv_r2;
        double s2;
        if constexpr (Iso)
            s2 = s2iso;
        else
            s2 = (q0 * dx * dx + q1 * dy * dy + q2 * dz * dz + q3 * dx * dy + q4 * dx * dz + q5 * dy * dz) * inv_r2;
        const double f = r2 * qb2 + 1.0 - d1 * inv_r - d2 * inv_r2;
        const double x = r2 < lo2 || r2 > hi2 || s2 < 0.0 || f < 0.0 ? -1.0 : s2 * f;
        r_out[l] = r;
        W_out[l] = x < 0.0 ? -1.0 : 2.35482 * std::sqrt(x) * (r < rcut ? sratio : 1.0);
    }
}

}  // namespace

__attribute__((target_clones("avx2", "default")))
void Pair_Widths(const double* tx, const double* ty, const double* tz, int nT, const Pair_Width_Terms& c,
                 double* r, double* W) {
    if (c.iso) Widths<true>(tx, ty, tz, nT, c, r, W);
    else Widths<false>(tx, ty, tz, nT, c, r, W);
}

__attribute__((target_clones("avx2", "default")))
long Translations_In_Range(const double* tx, const double* ty, const double* tz, int nT, double bx, double by,
                           double bz, double lo2, double hi2) {
    long n = 0;
#pragma omp simd reduction(+ : n)
    for (int l = 0; l < nT; ++l) {
        const double dx = bx + tx[l], dy = by + ty[l], dz = bz + tz[l];
        const double r2 = dx * dx + dy * dy + dz * dz;
        n += r2 < lo2 || r2 > hi2 ? 0 : 1;
    }
    return n;
}

}  // namespace Pairwell
