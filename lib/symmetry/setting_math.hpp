// Real 3x3 arithmetic of the setting changes (non-conventional settings and
// similar transformations): products and determinants accumulated in double,
// translations reduced into the cell, and the 0.0002 comparison of
// translations. Internal to those two modules.
#pragma once

#include <cmath>

#include "math/matrix.hpp"

namespace LTCX_Crystallographic_Symmetry::Setting_Math {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

inline Mat3<float> Mul(const Mat3<float>& a, const Mat3<float>& b) {
    Mat3<float> c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += double(a[i][k]) * b[k][j];
            c[i][j] = static_cast<float>(s);
        }
    return c;
}

inline Vec3<float> Mul(const Mat3<float>& a, const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i) r[i] = static_cast<float>(double(a[i][0]) * v[0] + double(a[i][1]) * v[1] + double(a[i][2]) * v[2]);
    return r;
}

inline double Det(const Mat3<float>& a) {
    return double(a[0][0]) * (double(a[1][1]) * a[2][2] - double(a[1][2]) * a[2][1]) -
           double(a[0][1]) * (double(a[1][0]) * a[2][2] - double(a[1][2]) * a[2][0]) +
           double(a[0][2]) * (double(a[1][0]) * a[2][1] - double(a[1][1]) * a[2][0]);
}

inline bool Inverse(const Mat3<float>& a, Mat3<float>& b) {
    const double d = Det(a);
    if (std::fabs(d) < 1.0e-6) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            b[i][j] = static_cast<float>((double(a[r1][c1]) * a[r2][c2] - double(a[r1][c2]) * a[r2][c1]) / d);
        }
    return true;
}

// Reduced to [0,1), with values a hair below 1 taken as 0.
inline Vec3<float> Mod1(const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i) {
        float x = v[i] - std::floor(v[i]);
        if (x > 1.0f - 1.0e-5f) x = 0.0f;
        r[i] = x;
    }
    return r;
}

inline bool Null(const Vec3<float>& v) { return v[0] + v[1] + v[2] < 0.0002f; }

inline bool Same(const Vec3<float>& a, const Vec3<float>& b) {
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < 0.0002f;
}

}  // namespace LTCX_Crystallographic_Symmetry::Setting_Math
