// The element record and the phase unit of the little-group calculation.
//
// A Seitz record is a 4x4 integer matrix stored column by column: the
// rotation in the upper left 3x3 block, the translation in the fourth column
// in 24ths of a cell edge, the fourth row (0, 0, 0, 1). Products are plain
// integer products; translations are never reduced modulo a lattice vector,
// so they grow with every product and are multiplied with overflow checks.
//
// Phases are in 24ths of a full turn (the angle is phase * pi/12); a complex
// value is held as a (modulus, phase) pair; all of it in single precision.
#pragma once

#include <array>
#include <cmath>

#include "math/matrix.hpp"

namespace Irvenna {

inline constexpr float Pi_12 = 0.2617994f;  // pi/12, the angle of one phase unit
inline constexpr int Phase_Turn = 24;       // phase units in a full turn

struct Seitz {
    std::array<int, 16> m{};  // column by column: m[4 * column + row]

    int& operator()(int row, int col) { return m[4 * (col - 1) + (row - 1)]; }  // from 1
    int operator()(int row, int col) const { return m[4 * (col - 1) + (row - 1)]; }
    int T(int j) const { return m[12 + (j - 1)]; }  // translation component j, 24ths

    friend bool operator==(const Seitz&, const Seitz&) = default;
};

inline Seitz Seitz_Identity() {
    Seitz s;
    s(1, 1) = s(2, 2) = s(3, 3) = s(4, 4) = 1;
    return s;
}

// The record of an operator: rotation as given, T = nearest integer of 24 t
// (halves away from zero).
inline Seitz Seitz_Of(const LTCX_Math::Mat3<int>& rot, const LTCX_Math::Vec3<float>& t) {
    Seitz s;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) s(i, j) = rot[i - 1][j - 1];
        s(i, 4) = static_cast<int>(std::lround(24.0f * t[i - 1]));
    }
    s(4, 4) = 1;
    return s;
}

inline LTCX_Math::Mat3<int> Rotation_Of(const Seitz& s) {
    LTCX_Math::Mat3<int> r{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r[i - 1][j - 1] = s(i, j);
    return r;
}

// The translation in cell fractions (fourth column / 24, not reduced).
inline LTCX_Math::Vec3<float> Translation_Of(const Seitz& s) {
    return {s.T(1) / 24.0f, s.T(2) / 24.0f, s.T(3) / 24.0f};
}

// Determinant of the rotation.
inline int Seitz_Det(const Seitz& s) {
    return s(1, 1) * (s(2, 2) * s(3, 3) - s(2, 3) * s(3, 2)) - s(1, 2) * (s(2, 1) * s(3, 3) - s(2, 3) * s(3, 1)) +
           s(1, 3) * (s(2, 1) * s(3, 2) - s(2, 2) * s(3, 1));
}

// c = a b. False (c unchanged) when an entry would overflow an int.
inline bool Seitz_Product(const Seitz& a, const Seitz& b, Seitz& c) {
    Seitz r;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            int sum = 0;
            for (int l = 1; l <= 4; ++l) {
                int p = 0;
                if (__builtin_mul_overflow(a(i, l), b(l, j), &p) || __builtin_add_overflow(sum, p, &sum))
                    return false;
            }
            r(i, j) = sum;
        }
    c = r;
    return true;
}

// True when the leading n x n blocks are equal (n = 3: the rotations); n <= 0 true.
inline bool Seitz_Rot_Equal(int n, const Seitz& a, const Seitz& b) {
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
            if (a(i, j) != b(i, j)) return false;
    return true;
}

// A complex number as modulus and phase (24ths of a turn).
struct Mod_Phase {
    float mod = 0.0f;
    float phase = 0.0f;
};

}  // namespace Irvenna
