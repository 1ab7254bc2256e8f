// Small transposes between lines of complex values and the batches the FFT
// kernels run over, in whole vectors: the copies around the butterflies
// otherwise move one float at a time. Internal to the FFT sources; written
// with the compiler's generic vectors, so each build (wide or not) gets
// the shuffles it has.
#pragma once

#include <complex>
#include <cstddef>

// The vectors live only inside always-inlined helpers, so no call passes
// one whatever the build (the warning would come at the end of the source).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace LTCX_FFT::Transpose {

using F8 = float __attribute__((vector_size(32)));   // four complex values
using D4 = double __attribute__((vector_size(32)));  // the same, as four 64-bit units
using I8 = int __attribute__((vector_size(32)));
using L4 = long long __attribute__((vector_size(32)));
using F8_Unaligned = float __attribute__((vector_size(32), aligned(4)));

[[gnu::always_inline]] inline F8 Load(const float* p) { return *reinterpret_cast<const F8_Unaligned*>(p); }
[[gnu::always_inline]] inline void Store(float* p, F8 v) { *reinterpret_cast<F8_Unaligned*>(p) = v; }

// 4 x 4 complex values: the rows a, b, c, d (each four complex values)
// become the columns.
[[gnu::always_inline]] inline void Complex_4x4(F8& a, F8& b, F8& c, F8& d) {
    const D4 t0 = __builtin_shuffle(D4(a), D4(b), L4{0, 4, 2, 6}), t1 = __builtin_shuffle(D4(a), D4(b), L4{1, 5, 3, 7});
    const D4 t2 = __builtin_shuffle(D4(c), D4(d), L4{0, 4, 2, 6}), t3 = __builtin_shuffle(D4(c), D4(d), L4{1, 5, 3, 7});
    a = F8(__builtin_shuffle(t0, t2, L4{0, 1, 4, 5}));
    b = F8(__builtin_shuffle(t1, t3, L4{0, 1, 4, 5}));
    c = F8(__builtin_shuffle(t0, t2, L4{2, 3, 6, 7}));
    d = F8(__builtin_shuffle(t1, t3, L4{2, 3, 6, 7}));
}

// 8 x 8 floats: the rows r0 .. r7 become the columns.
[[gnu::always_inline]] inline void Float_8x8(F8& r0, F8& r1, F8& r2, F8& r3, F8& r4, F8& r5, F8& r6, F8& r7) {
    constexpr I8 lo{0, 8, 1, 9, 4, 12, 5, 13}, hi{2, 10, 3, 11, 6, 14, 7, 15};
    constexpr I8 even{0, 1, 8, 9, 4, 5, 12, 13}, odd{2, 3, 10, 11, 6, 7, 14, 15};
    constexpr I8 low{0, 1, 2, 3, 8, 9, 10, 11}, high{4, 5, 6, 7, 12, 13, 14, 15};
    const F8 t0 = __builtin_shuffle(r0, r1, lo), t1 = __builtin_shuffle(r0, r1, hi);
    const F8 t2 = __builtin_shuffle(r2, r3, lo), t3 = __builtin_shuffle(r2, r3, hi);
    const F8 t4 = __builtin_shuffle(r4, r5, lo), t5 = __builtin_shuffle(r4, r5, hi);
    const F8 t6 = __builtin_shuffle(r6, r7, lo), t7 = __builtin_shuffle(r6, r7, hi);
    // Columns k and k + 4 of rows 0-3 in u0 .. u3, of rows 4-7 in u4 .. u7.
    const F8 u0 = __builtin_shuffle(t0, t2, even), u1 = __builtin_shuffle(t0, t2, odd);
    const F8 u2 = __builtin_shuffle(t1, t3, even), u3 = __builtin_shuffle(t1, t3, odd);
    const F8 u4 = __builtin_shuffle(t4, t6, even), u5 = __builtin_shuffle(t4, t6, odd);
    const F8 u6 = __builtin_shuffle(t5, t7, even), u7 = __builtin_shuffle(t5, t7, odd);
    r0 = __builtin_shuffle(u0, u4, low), r4 = __builtin_shuffle(u0, u4, high);
    r1 = __builtin_shuffle(u1, u5, low), r5 = __builtin_shuffle(u1, u5, high);
    r2 = __builtin_shuffle(u2, u6, low), r6 = __builtin_shuffle(u2, u6, high);
    r3 = __builtin_shuffle(u3, u7, low), r7 = __builtin_shuffle(u3, u7, high);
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
