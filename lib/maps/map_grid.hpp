// Grid helpers shared by the map routines (internal to lib/maps).
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "math/matrix.hpp"

namespace LTCX_Maps_Calculations::Detail {

// Number of grid points, 0 when a count is not positive.
inline std::size_t Grid_Size(const LTCX_Math::Vec3<int>& n) {
    if (n[0] <= 0 || n[1] <= 0 || n[2] <= 0) return 0;
    return std::size_t(n[0]) * std::size_t(n[1]) * std::size_t(n[2]);
}

// Positive counts and at least as many values as they imply.
template <class T>
bool Map_Fits(std::span<const T> rho, const LTCX_Math::Vec3<int>& n) {
    const std::size_t size = Grid_Size(n);
    return size > 0 && rho.size() >= size;
}

// Grid index from 1 wrapped periodically into 1..n.
inline int Wrap(int index, int n) {
    int r = (index - 1) % n;
    if (r < 0) r += n;
    return r + 1;
}

// Storage offset of grid index (i, j, k), each in 1..n.
inline std::size_t Offset(int i, int j, int k, const LTCX_Math::Vec3<int>& n) {
    return std::size_t(i - 1) + std::size_t(n[0]) * (std::size_t(j - 1) + std::size_t(n[1]) * std::size_t(k - 1));
}

// Finite bounds no further than a thousand cells out: beyond that no grid
// index fits an int, and no caller means it.
template <class Bounds>
bool Usable_Bounds(const Bounds& b) {
    for (const auto& pair : b)
        for (float v : pair)
            if (!std::isfinite(v) || std::fabs(v) > 1000.0f) return false;
    return true;
}

// Nearest integer, halves away from zero.
inline int Nearest(float v) { return int(std::lround(v)); }

}  // namespace LTCX_Maps_Calculations::Detail
