// Eight single-precision lanes for the hand-vectorised kernels (the GCC and
// Clang vector extension), their unaligned load and their sum. The helpers
// are always inlined into their callers, which are built for AVX2 beside
// the baseline: no vector crosses a call, whatever the ABI note says.
#pragma once

#include <cstring>

namespace LTCX_Lanes {

using Lanes8 = float __attribute__((vector_size(32)));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline Lanes8 Load8(const float* p) {
    Lanes8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sum of the lanes in one fixed order, ((a0 + a4) + (a2 + a6)) + ((a1 +
// a5) + (a3 + a7)), on vectors: the same bits whatever the vector width.
[[gnu::always_inline]] inline float Fold8(const Lanes8& a) {
    using Lanes4 = float __attribute__((vector_size(16)));
    using Lanes4_Index = int __attribute__((vector_size(16)));
    const Lanes4 lo = {a[0], a[1], a[2], a[3]}, hi = {a[4], a[5], a[6], a[7]};
    const Lanes4 h = lo + hi;
#if defined(__clang__)
    const Lanes4 q = h + __builtin_shufflevector(h, h, 2, 3, 0, 1);
#else
    const Lanes4 q = h + __builtin_shuffle(h, Lanes4_Index{2, 3, 0, 1});
#endif
    return q[0] + q[1];
}
#pragma GCC diagnostic pop

}  // namespace LTCX_Lanes
