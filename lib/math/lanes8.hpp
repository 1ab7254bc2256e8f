// Eight single-precision lanes for the hand-vectorised kernels (the GCC and
// Clang vector extension) and their unaligned load. The helpers are always
// inlined into their callers, which are built for AVX2 beside the baseline:
// no vector crosses a call, whatever the ABI note says.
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
#pragma GCC diagnostic pop

}  // namespace LTCX_Lanes
