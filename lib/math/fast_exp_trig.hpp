// Branch-free single-precision exp and cos/sin for the structure-factor sums:
// written so that the compiler vectorises a loop that calls them (no table,
// no branch, no library call). The structure-factor list routines of the
// library and the refinement program's crystal kernel both use them.
#pragma once

#include <bit>

namespace LTCX_Math_General {

// Nearest integer (ties to even) without a branch: adding 1.5 * 2^23 leaves
// no fraction bits. Valid for |x| < 2^22.
inline float Nearest_Fast(float x) {
    constexpr float magic = 12582912.0f;
    return (x + magic) - magic;
}

// exp(x), relative error near 2e-7 for -87 < x < 88: 2^n by the exponent
// bits, 2^f by its series. |x| is limited to 88 first, so any x is safe (no
// integer overflow): below about -87.3 the result is 0, above 88 exp(88).
inline float Exp_Fast(float x) {
    // |x| limited to 88 on the bits (integer selects stay in vector lanes).
    const int bits = std::bit_cast<int>(x);
    int mag = bits & 0x7fffffff;
    mag = mag > 0x42b00000 ? 0x42b00000 : mag;  // 88.0f
    x = std::bit_cast<float>((bits & int(0x80000000u)) | mag);
    const float t = x * 1.44269504f;
    const float n = Nearest_Fast(t);
    const float f = (t - n) * 0.69314718f;  // |f| <= ln 2 / 2
    const float p = 1.0f + f * (1.0f + f * (0.5f + f * (0.16666667f + f * (0.041666668f + f * (0.0083333338f +
                    f * (0.0013888889f + f * 0.00019841270f))))));
    // 2^n from its exponent bits; below the normal range the factor is 0.
    int e = int(n) + 127;
    e = e < 0 ? 0 : e;
    e = e > 254 ? 254 : e;
    return p * std::bit_cast<float>(e << 23);
}

// cos and sin of 2 pi r, r in cycles, |r| < 2^22 (absolute error near 1e-7):
// the nearest quarter turn, then the series on [-pi/4, pi/4].
struct Cos_Sin {
    float c, s;
};
inline Cos_Sin Cos_Sin_Cycles(float r) {
    r -= float(int(r));  // (-1, 1)
    const float q = Nearest_Fast(4.0f * r);
    const float y = (r - 0.25f * q) * 6.28318531f;
    const float y2 = y * y;
    const float sy = y * (1.0f + y2 * (-0.16666667f + y2 * (0.0083333333f + y2 * (-0.00019841270f + y2 * 2.7557319e-6f))));
    const float cy = 1.0f + y2 * (-0.5f + y2 * (0.041666667f + y2 * (-0.0013888889f + y2 * (2.4801587e-5f -
                     y2 * 2.7557319e-7f))));
    const int k = int(q) & 3;  // quarter turns: (c, s) = (cy, sy), (-sy, cy), (-cy, -sy), (sy, -cy)
    const float swap = float(k & 1);
    const float a = cy + swap * (sy - cy), b = sy + swap * (cy - sy);
    return {(1.0f - 2.0f * float(((k + 1) >> 1) & 1)) * a, (1.0f - 2.0f * float((k >> 1) & 1)) * b};
}

}  // namespace LTCX_Math_General
