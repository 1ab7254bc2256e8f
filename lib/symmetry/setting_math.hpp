// Real 3x3 arithmetic of the setting changes (non-conventional settings and
// similar transformations): products and determinants accumulated in double,
// translations reduced into the cell, and the 0.0002 comparison of
// translations. Internal to those two modules.
#pragma once

#include <cmath>

#include <array>

#include "math/matrix.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry::Setting_Math {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Crystallographic_Symmetry::Max_Lattice_Vectors;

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

// The centring translations of a new cell, Mi taking old coordinates to new
// ones: the images of the old centring vectors and cell edges and, for a cell
// |det| times larger, of its integer points, each reduced to the cell; the
// points of that last set are taken once. False when more vectors are needed
// than L holds (L then holds as many as fit).
inline bool New_Cell_Centring(const Space_Group_Type& spg, const Mat3<float>& Mi, double det,
                              std::array<Vec3<float>, Max_Lattice_Vectors>& L, int& nl) {
    nl = 0;
    bool room = true;
    auto append = [&](const Vec3<float>& v) {
        if (nl >= Max_Lattice_Vectors) return room = false;
        L[nl++] = v;
        return true;
    };
    for (int k = 2; k <= spg.Num_Lattice && k <= static_cast<int>(spg.Latt_trans.size()); ++k) {
        const Vec3<float> v = Mod1(Mul(Mi, spg.Latt_trans[k - 1]));
        if (!Null(v)) append(v);
    }
    for (int c = 0; c < 3; ++c) {
        const Vec3<float> v = Mod1({Mi[0][c], Mi[1][c], Mi[2][c]});
        if (!Null(v)) append(v);
    }
    // The nearest integer of |det|: 1.9999 is a doubled cell, as is -2.
    const int n = static_cast<int>(std::lround(std::fabs(det)));
    if (n > 1) {
        const int target = nl + n - 1;
        if (target > Max_Lattice_Vectors) room = false;
        for (int i = 0; i < n && nl < target && nl < Max_Lattice_Vectors; ++i)
            for (int j = 0; j < n && nl < target && nl < Max_Lattice_Vectors; ++j)
                for (int k = 0; k < n && nl < target && nl < Max_Lattice_Vectors; ++k) {
                    if (i == 0 && j == 0 && k == 0) continue;
                    const Vec3<float> v = Mod1(Mul(Mi, Vec3<float>{float(i), float(j), float(k)}));
                    if (Null(v)) continue;
                    bool fresh = true;
                    for (int q = 0; q < nl && fresh; ++q) fresh = !Same(L[q], v);
                    if (fresh) append(v);
                }
    }
    return room;
}

}  // namespace LTCX_Crystallographic_Symmetry::Setting_Math
