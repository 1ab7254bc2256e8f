// Small transposes between lines of complex values and the batches the FFT
// kernels run over, in whole vectors: the copies around the butterflies
// otherwise move one float at a time. Internal to the FFT sources; written
// with the compiler's generic vectors, so each build (wide or not) gets
// the shuffles it has.
#pragma once

#include <complex>
#include <cstddef>
#include <cstring>

#include "math/lanes8.hpp"

// The vectors live only inside always-inlined helpers, so no call passes
// one whatever the build (the warning would come at the end of the source).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace LTCX_FFT::Transpose {

using F8 = float __attribute__((vector_size(32)));   // four complex values
using D4 = double __attribute__((vector_size(32)));  // the same, as four 64-bit units

// Unaligned, through memcpy: Clang keeps a vector type's own alignment for
// the access whatever a typedef says, and complex lines start anywhere.
[[gnu::always_inline]] inline F8 Load(const float* p) {
    F8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void Store(float* p, F8 v) { std::memcpy(p, &v, sizeof v); }

// 4 x 4 complex values: the rows a, b, c, d (each four complex values)
// become the columns.
[[gnu::always_inline]] inline void Complex_4x4(F8& a, F8& b, F8& c, F8& d) {
    using LTCX_Lanes::Shuffle;
    const D4 t0 = Shuffle<0, 4, 2, 6>(D4(a), D4(b)), t1 = Shuffle<1, 5, 3, 7>(D4(a), D4(b));
    const D4 t2 = Shuffle<0, 4, 2, 6>(D4(c), D4(d)), t3 = Shuffle<1, 5, 3, 7>(D4(c), D4(d));
    a = F8(Shuffle<0, 1, 4, 5>(t0, t2));
    b = F8(Shuffle<0, 1, 4, 5>(t1, t3));
    c = F8(Shuffle<2, 3, 6, 7>(t0, t2));
    d = F8(Shuffle<2, 3, 6, 7>(t1, t3));
}

// 8 x 8 floats: the rows r0 .. r7 become the columns.
[[gnu::always_inline]] inline void Float_8x8(F8& r0, F8& r1, F8& r2, F8& r3, F8& r4, F8& r5, F8& r6, F8& r7) {
    using LTCX_Lanes::Shuffle;
    // Lanes k and k + 4 of pairs of rows interleaved (lo: 0, 1, 4, 5; hi: 2, 3, 6, 7).
    const F8 t0 = Shuffle<0, 8, 1, 9, 4, 12, 5, 13>(r0, r1), t1 = Shuffle<2, 10, 3, 11, 6, 14, 7, 15>(r0, r1);
    const F8 t2 = Shuffle<0, 8, 1, 9, 4, 12, 5, 13>(r2, r3), t3 = Shuffle<2, 10, 3, 11, 6, 14, 7, 15>(r2, r3);
    const F8 t4 = Shuffle<0, 8, 1, 9, 4, 12, 5, 13>(r4, r5), t5 = Shuffle<2, 10, 3, 11, 6, 14, 7, 15>(r4, r5);
    const F8 t6 = Shuffle<0, 8, 1, 9, 4, 12, 5, 13>(r6, r7), t7 = Shuffle<2, 10, 3, 11, 6, 14, 7, 15>(r6, r7);
    // Columns k and k + 4 of rows 0-3 in u0 .. u3, of rows 4-7 in u4 .. u7.
    const F8 u0 = Shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t0, t2), u1 = Shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t0, t2);
    const F8 u2 = Shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t1, t3), u3 = Shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t1, t3);
    const F8 u4 = Shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t4, t6), u5 = Shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t4, t6);
    const F8 u6 = Shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t5, t7), u7 = Shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t5, t7);
    // The low halves of u_k and u_k+4 make row k, the high halves row k + 4.
    r0 = Shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u0, u4), r4 = Shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u0, u4);
    r1 = Shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u1, u5), r5 = Shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u1, u5);
    r2 = Shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u2, u6), r6 = Shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u2, u6);
    r3 = Shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u3, u7), r7 = Shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u3, u7);
}

// Lines of n complex values into a batch and back: element j of line b
// (at line[b] + j) is element b of row j of the batch (rows `row` complex
// values apart, the lines of a batch side by side in a row). Four lines
// and four elements at a time, the rest one by one; values times scale on
// the way in.
[[gnu::always_inline]] inline void Lines_To_Rows(const std::complex<float>* first, std::ptrdiff_t line_step,
                                                 int lines, int n, std::complex<float>* rows,
                                                 std::ptrdiff_t row, float scale) {
    const int l4 = lines / 4 * 4, n4 = n / 4 * 4;
    const F8 s = {scale, scale, scale, scale, scale, scale, scale, scale};
    for (int b = 0; b < l4; b += 4) {
        const float* src[4];
        for (int i = 0; i < 4; ++i) src[i] = reinterpret_cast<const float*>(first + (b + i) * line_step);
        for (int j = 0; j < n4; j += 4) {
            F8 r0 = Load(src[0] + 2 * j), r1 = Load(src[1] + 2 * j), r2 = Load(src[2] + 2 * j),
               r3 = Load(src[3] + 2 * j);
            Complex_4x4(r0, r1, r2, r3);
            Store(reinterpret_cast<float*>(rows + j * row + b), r0 * s);
            Store(reinterpret_cast<float*>(rows + (j + 1) * row + b), r1 * s);
            Store(reinterpret_cast<float*>(rows + (j + 2) * row + b), r2 * s);
            Store(reinterpret_cast<float*>(rows + (j + 3) * row + b), r3 * s);
        }
        for (int j = n4; j < n; ++j)
            for (int i = 0; i < 4; ++i) rows[j * row + b + i] = first[(b + i) * line_step + j] * scale;
    }
    for (int b = l4; b < lines; ++b)
        for (int j = 0; j < n; ++j) rows[j * row + b] = first[b * line_step + j] * scale;
}

[[gnu::always_inline]] inline void Rows_To_Lines(const std::complex<float>* rows, std::ptrdiff_t row, int lines, int n,
                          std::complex<float>* first, std::ptrdiff_t line_step) {
    const int l4 = lines / 4 * 4, n4 = n / 4 * 4;
    for (int b = 0; b < l4; b += 4) {
        float* dst[4];
        for (int i = 0; i < 4; ++i) dst[i] = reinterpret_cast<float*>(first + (b + i) * line_step);
        for (int j = 0; j < n4; j += 4) {
            const auto at = [&](int k) { return reinterpret_cast<const float*>(rows + (j + k) * row + b); };
            F8 r0 = Load(at(0)), r1 = Load(at(1)), r2 = Load(at(2)), r3 = Load(at(3));
            Complex_4x4(r0, r1, r2, r3);
            Store(dst[0] + 2 * j, r0);
            Store(dst[1] + 2 * j, r1);
            Store(dst[2] + 2 * j, r2);
            Store(dst[3] + 2 * j, r3);
        }
        for (int j = n4; j < n; ++j)
            for (int i = 0; i < 4; ++i) first[(b + i) * line_step + j] = rows[j * row + b + i];
    }
    for (int b = l4; b < lines; ++b)
        for (int j = 0; j < n; ++j) first[b * line_step + j] = rows[j * row + b];
}

}  // namespace LTCX_FFT::Transpose
