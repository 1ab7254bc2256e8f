// Small 3x3 products of the geometry routines (m[i][j], row i, column j).
#pragma once

#include <cmath>

#include "math/matrix.hpp"

namespace LTCX_Diffractometer_Geometry::Detail {

using V3 = LTCX_Math::Vec3<float>;
using M3 = LTCX_Math::Mat3<float>;

// Each component is a row of m times v, so a matrix whose columns are images of the axes carries v
// into the new frame.
inline V3 MV(const M3& m, const V3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}
// m^T v
inline V3 MtV(const M3& m, const V3& v) {
    // The first index of m runs here, so the columns meet v. For a rotation this undoes MV without
    // forming the transpose.
    return {m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2], m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2],
            m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2]};
}
// b acts first: MV(MM(a, b), v) equals MV(a, MV(b, v)) up to rounding.
inline M3 MM(const M3& a, const M3& b) {
    M3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return c;
}
inline M3 Tr(const M3& a) {
    M3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
    return t;
}
inline float Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// {3, 4, 0} gives 5, and a zero vector gives 0, which a caller must rule out before dividing by
// it.
inline float Norm(const V3& a) { return std::sqrt(Dot(a, a)); }
inline M3 Identity() { return M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// R = Omega(omega) X(chi) Phi(phi): z4 = R z1.
M3 Goniometer(float omega, float chi, float phi);

}  // namespace LTCX_Diffractometer_Geometry::Detail
