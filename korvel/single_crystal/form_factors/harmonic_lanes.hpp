// The real harmonics of even order of the orbital models for one vector of
// directions at a time, inlined into the callers' vector clones.
#pragma once

#include <array>

#include "single_crystal/form_factors/form_factors.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

// Norms of the real harmonics: sqrt((2L+1)/(4 pi)) for M = 0,
// sqrt((2L+1)/(2 pi) (L-M)!/(L+M)!) otherwise, at L * L + L + M; the
// recurrence factors (2L-1)/(L-m) and (L+m-1)/(L-m) at 7 L + m, and
// (-1)^m (2m-1)!!.
struct Harmonic_Tables {
    std::array<float, 49> norm{}, a{}, b{};
    std::array<float, 7> qmm{};
};
const Harmonic_Tables& Harmonic_Table();

// Eight floats in one vector register (two in the portable clone); the
// arithmetic is element by element, so both clones give the same bits. The
// helpers are always inlined into their callers' clones: no vector crosses
// a call, whatever the ABI note says (the compiler gives it at the end of
// the unit, so it is silenced for the unit that includes this).
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes8 = float __attribute__((vector_size(32)));
using Lanes8i = int __attribute__((vector_size(32)));
static_assert(LANE_PAD == 8);
[[gnu::always_inline]] inline Lanes8 Load8(const float* p) {
    Lanes8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void Store8(float* p, const Lanes8& v) { __builtin_memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline Lanes8 Splat8(float x) { return Lanes8{} + x; }
// Inv_Sqrt_Lane of each element.
[[gnu::always_inline]] inline Lanes8 Inv_Sqrt8(const Lanes8& s) {
    Lanes8 y = (Lanes8)(0x5f3759df - ((Lanes8i)s >> 1));
    const Lanes8 h = 0.5f * s;
    y *= 1.5f - h * y * y;
    y *= 1.5f - h * y * y;
    y *= 1.5f - h * y * y;
    return y;
}

// The harmonics y_i (index L(L-1)/2 + L + M, even L <= Lmax) of eight
// directions (vx, vy, vz), need not be unit, into y[i]; a null direction has
// none (all 0).
[[gnu::always_inline]] inline void Harmonic_Block(const Harmonic_Tables& tab, int Lmax, const Lanes8& vx, const Lanes8& vy,
                                                  const Lanes8& vz, Lanes8* y) {
    const int terms = Orbital_Terms(Lmax <= 2 ? 1 : Lmax <= 4 ? 2 : 3);
    const Lanes8 s = vx * vx + vy * vy + vz * vz;
    const Lanes8i live = s > 1e-10f;
    const Lanes8 r = Inv_Sqrt8(live ? s : Splat8(1.0f));
    const Lanes8 x = vx * r, yy = vy * r, z = vz * r;
    // (x + i y)^m = sin^m(theta) exp(i m phi), 0 for a null direction.
    Lanes8 C[7], S[7];
    C[0] = live ? Splat8(1.0f) : Splat8(0.0f);
    S[0] = Splat8(0.0f);
    for (int m = 1; m <= Lmax; ++m) {
        C[m] = C[m - 1] * x - S[m - 1] * yy;
        S[m] = C[m - 1] * yy + S[m - 1] * x;
    }
    // Q(L, m) = P(L, m)(z) / sin^m(theta), Condon-Shortley phase, by recurrence in L.
    for (int m = 0; m <= Lmax; ++m) {
        Lanes8 q1 = Splat8(tab.qmm[std::size_t(m)]), q2 = Splat8(0.0f);
        for (int L = m; L <= Lmax; ++L) {
            if (L == m + 1) {
                const Lanes8 q = z * float(2 * m + 1) * q1;
                q2 = q1, q1 = q;
            } else if (L > m + 1) {
                const Lanes8 q = tab.a[std::size_t(7 * L + m)] * z * q1 - tab.b[std::size_t(7 * L + m)] * q2;
                q2 = q1, q1 = q;
            }
            if (L % 2) continue;
            const int base = L * (L - 1) / 2 + L;
            if (base + m >= terms) continue;
            const Lanes8 nq = tab.norm[std::size_t(L * L + L + m)] * q1;
            y[base + m] = nq * C[m];
            if (m > 0) y[base - m] = nq * S[m];
        }
    }
}

}  // namespace Korvel
