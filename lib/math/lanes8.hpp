// Eight single-precision lanes for the hand-vectorised kernels (the GCC and
// Clang vector extension), their unaligned load, their sum and the shuffle
// by constant indices in the form each compiler takes. The helpers
// are always inlined into their callers, which are built for AVX2 beside
// the baseline: no vector crosses a call, whatever the ABI note says.
#pragma once

#include <cstring>

namespace LTCX_Lanes {

using Lanes8 = float __attribute__((vector_size(32)));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// The lanes of (a, b) picked by constant indices, b's lanes numbered after
// a's: Shuffle<0, 4, 1, 5>(a, b) of two four-lane vectors is {a0, b0, a1,
// b1}. Any vector type of the extension, as many indices as it has lanes.
template <int... I, class V>
[[gnu::always_inline]] inline V Shuffle(const V& a, const V& b) {
    static_assert(sizeof...(I) * sizeof(a[0]) == sizeof(V), "one index a lane");
#if defined(__clang__)
    return __builtin_shufflevector(a, b, I...);
#else
    using Index = decltype(a < b);  // the integer vector of the same lanes
    return __builtin_shuffle(a, b, Index{I...});
#endif
}
template <int... I, class V>
[[gnu::always_inline]] inline V Shuffle(const V& a) {
    return Shuffle<I...>(a, a);
}

[[gnu::always_inline]] inline Lanes8 Load8(const float* p) {
    Lanes8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sum of the lanes in one fixed order, ((a0 + a4) + (a2 + a6)) + ((a1 +
// a5) + (a3 + a7)), on vectors: the same bits whatever the vector width.
[[gnu::always_inline]] inline float Fold8(const Lanes8& a) {
    using Lanes4 = float __attribute__((vector_size(16)));
    const Lanes4 lo = {a[0], a[1], a[2], a[3]}, hi = {a[4], a[5], a[6], a[7]};
    const Lanes4 h = lo + hi;
    const Lanes4 q = h + Shuffle<2, 3, 0, 1>(h);
    return q[0] + q[1];
}
#pragma GCC diagnostic pop

}  // namespace LTCX_Lanes
