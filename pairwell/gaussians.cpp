// Gaussians on the r grid: each pair's unit-area Gaussian by recurrences
// of exp(-a x^2), a wide one in vector lanes.
#include "pairwell/gaussians.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pairwell {

namespace {

// exp(-a x^2) on L = 8V points at once: the ratio of points L apart is
// itself a geometric sequence, so a wide Gaussian costs two products per
// point in single-precision vector lanes held in registers (GCC vector
// types); the lanes start from double-precision values.
#define PAIRWELL_CLONES __attribute__((target_clones("avx2", "default")))
[[gnu::always_inline]] inline double Squared(double x, int times) {
    while (times-- > 0) x *= x;
    return x;
}
// Inlined into each clone of the caller, so it is compiled for its target.
template <int V>
[[gnu::always_inline]] inline void Gaussian_Lanes(float* out, long n, double x0, double Dr, double a, double amp) {
    constexpr int L = 8 * V, D = 2 * V, LogL = V == 2 ? 4 : 5;
    using V4 = double __attribute__((vector_size(32)));
    using V8 = float __attribute__((vector_size(32)));
    // e1 = exp(-2 a x0 Dr), e2 = exp(-a Dr^2): every ratio is a product of
    // their powers; the first lanes come by vector products, four at a time.
    const double e1 = std::exp(-2.0 * a * x0 * Dr), e2 = std::exp(-a * Dr * Dr);
    const double qq = e2 * e2, q1 = e1 * e2, q2 = q1 * qq, q3 = q2 * qq;
    const double g0 = amp * std::exp(-a * x0 * x0), g1 = g0 * q1, g2 = g1 * q2;
    V4 gd[D], rd[D];
    gd[0] = V4{g0, g1, g2, g2 * q3};
    // Four points ahead: exp(-a (8 x Dr + 16 Dr^2)), changing by e2^8 per lane and e2^32 per step.
    const double s8 = Squared(e2, 3), s4 = Squared(e1, 2) * Squared(e2, 4);
    V4 r4 = V4{s4, s4 * s8, s4 * s8 * s8, s4 * s8 * s8 * s8};
    const double s32 = Squared(e2, 5);
    for (int v = 1; v < D; ++v) {
        gd[v] = gd[v - 1] * r4;
        r4 *= s32;
    }
    // L points ahead: exp(-a (2 L x Dr + L^2 Dr^2)), changing by e2^(2L) per
    // lane and by e2^(2L^2) per step.
    const double lane = Squared(e2, LogL + 1), step = Squared(e2, 2 * LogL + 1);
    const double l0 = Squared(e1, LogL) * Squared(e2, 2 * LogL), lane4 = Squared(lane, 2);
    rd[0] = V4{l0, l0 * lane, l0 * lane * lane, l0 * lane * lane * lane};
    for (int v = 1; v < D; ++v) rd[v] = rd[v - 1] * lane4;
    float gf[L], rf[L];
    for (int v = 0; v < D; ++v)
        for (int m = 0; m < 4; ++m) gf[4 * v + m] = float(gd[v][m]), rf[4 * v + m] = float(rd[v][m]);
    V8 gv[V], rv[V], ov[V];
    for (int v = 0; v < V; ++v) std::memcpy(&gv[v], gf + 8 * v, 32), std::memcpy(&rv[v], rf + 8 * v, 32);
    const float stepf = float(step);
    long k = 0;
    for (; k + L <= n; k += L) {
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v) {
            std::memcpy(&ov[v], out + k + 8 * v, 32);
            ov[v] += gv[v];
            std::memcpy(out + k + 8 * v, &ov[v], 32);
            gv[v] *= rv[v];
            rv[v] *= stepf;
        }
    }
    for (int v = 0; v < V; ++v) std::memcpy(gf + 8 * v, &gv[v], 32);
    for (int m = 0; k + m < n; ++m) out[k + m] += gf[m];
}
PAIRWELL_CLONES
void Add_Gaussian_Lanes(float* out, long n, double x0, double Dr, double a, double amp) {
    // 32 lanes from 64 points on, 16 from 32: the ratios stay far inside the range of floats.
    if (n >= 64) Gaussian_Lanes<4>(out, n, x0, Dr, a, amp);
    else Gaussian_Lanes<2>(out, n, x0, Dr, a, amp);
}

}  // namespace

void Add_Pair_Gaussian(const Gaussian_Grid& grid, double r, double W, double w, Touched& touched) {
    float* const out = grid.out;
    const int npts = grid.npts;
    const double Rmin = grid.Rmin, Dr = grid.Dr, inv_Dr = grid.inv_Dr;
    if (W < 1.0e-3 * Dr) {
        // Too narrow to sample: its unit area goes into the nearest point.
        const double u = (r - Rmin) * inv_Dr;
        const long k = u < 0.0 ? (u > -0.5 ? 0 : -1) : long(u + 0.5);
        if (k >= 0 && k < npts) out[k] += float(w / Dr), touched.Add(k, k);
        return;
    }
    // Far beyond either end of the grid the one point left would be below
    // 1e-17 of the peak (3.75 W out): nothing a float G can show.
    const double Rmax = Rmin + double(npts - 1) * Dr;
    if (r - 3.75 * W > Rmax + Dr || r + 3.75 * W < Rmin - Dr) return;
    // nint halves away from zero; below 0 the window is clamped anyway.
    const double u1 = (r - 2.15 * W - Rmin) * inv_Dr, u2 = (r + 2.15 * W - Rmin) * inv_Dr;
    const long last = npts - 1;
    const long i1 = u1 < 0.0 ? 0 : std::min(last, long(std::min(u1 + 0.5, 4.0e18)));
    const long i2 = u2 < 0.0 ? 0 : std::min(last, long(std::min(u2 + 0.5, 4.0e18)));
    const double inv_W = 1.0 / W, a = 2.7725887 * inv_W * inv_W, amp = w * 0.93943727 * inv_W;
    const double x0 = Rmin + double(i1) * Dr - r;
    const long n = i2 - i1 + 1;
    touched.Add(i1, i2);
    if (n == 1) {
        // A point below 1e-17 of the peak adds nothing a float G can show.
        if (a * x0 * x0 < 39.0) out[i1] += float(amp * std::exp(-a * x0 * x0));
        return;
    }
    if (n >= 32) {
        Add_Gaussian_Lanes(out + i1, n, x0, Dr, a, amp);
        return;
    }
    double g = amp * std::exp(-a * x0 * x0);
    double q = std::exp(-a * (2.0 * x0 * Dr + Dr * Dr));
    const double qq = std::exp(-2.0 * a * Dr * Dr);
    for (long k = i1; k <= i2; ++k) {
        out[k] += float(g);
        g *= q;
        q *= qq;
    }
}

}  // namespace Pairwell
