// Internal helpers of the neighbour searches: the whole-cell translations
// that can bring an image within a cutoff of an origin, and the duplicate
// test of the accepted images of one partner.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>

#include "crystal/cell.hpp"

namespace LTCX_Distances_Angles::Detail {

using LTCX_Math::Vec3;

// Plane spacings 1/a*, 1/b*, 1/c* of the cell (0 for a degenerate axis).
inline Vec3<float> Plane_Spacings(const LTCX_Crystal_Metrics::Cell_Type& cell) {
    Vec3<float> d{};
    for (int m = 0; m < 3; ++m) d[m] = cell.rlengths[m] > 0.0f ? 1.0f / cell.rlengths[m] : 0.0f;
    return d;
}

// floor and ceil of values within +-1e6 without a library call: the window
// is computed for every operator image of every partner of every atom.
inline int Floor_Int(float v) {
    const int i = int(v);
    return i - (v < float(i));
}
inline int Ceil_Int(float v) {
    const int i = int(v);
    return i + (v > float(i));
}

// Half-widths dist_max * a*_m of the reach along each axis in cell
// fractions (negative for a degenerate axis: nothing is in reach).
inline Vec3<float> Reach(const Vec3<float>& spacing, float dist_max) {
    Vec3<float> r{};
    // A hair of margin: the plane test itself decides at the border.
    for (int m = 0; m < 3; ++m) r[m] = spacing[m] > 0.0f ? dist_max / spacing[m] + 1.0e-5f : -1.0f;
    return r;
}

// The translations t along each axis with |y + t - x0| <= reach: exactly
// those that can pass the plane test, whatever the obliquity of the cell
// and wherever y lies (images are not reduced into the cell). False when
// no translation can.
inline bool Translation_Window(const Vec3<float>& x0, const Vec3<float>& y, const Vec3<float>& reach,
                               Vec3<int>& lo, Vec3<int>& hi) {
    // All three axes without early exits: one well-predicted branch instead
    // of three random ones (this runs for every image of every partner).
    bool open = reach[0] >= 0.0f && reach[1] >= 0.0f && reach[2] >= 0.0f;
    for (int m = 0; m < 3; ++m) {
        const float c = x0[m] - y[m];
        lo[m] = Ceil_Int(std::max(c - reach[m], -1.0e6f));
        hi[m] = Floor_Int(std::min(c + reach[m], 1.0e6f));
    }
    return (int(open) & int(lo[0] <= hi[0]) & int(lo[1] <= hi[1]) & int(lo[2] <= hi[2])) != 0;
}

// True when x is within 0.001 (sum of the coordinate differences) of an
// image already accepted.
inline bool Already_Seen(std::span<const Vec3<float>> accepted, const Vec3<float>& x) {
    for (const auto& u : accepted)
        if (std::fabs(x[0] - u[0]) + std::fabs(x[1] - u[1]) + std::fabs(x[2] - u[2]) <= 0.001f) return true;
    return false;
}

inline bool Beyond_Planes(const Vec3<float>& dx, const Vec3<float>& spacing, float dist_max) {
    return std::fabs(dx[0]) * spacing[0] > dist_max || std::fabs(dx[1]) * spacing[1] > dist_max ||
           std::fabs(dx[2]) * spacing[2] > dist_max;
}

inline float Cart_Length(const LTCX_Math::Mat3<float>& m, const Vec3<float>& v) {
    const float x = m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2];
    const float y = m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2];
    const float z = m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2];
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace LTCX_Distances_Angles::Detail
