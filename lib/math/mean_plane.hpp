// Weighted mean plane through three or more points with standard
// deviations, and Monte Carlo standard deviations of its coefficients from
// 200 refits to randomly perturbed copies of the points.
#pragma once

#include <array>
#include <string_view>

#include "math/math_3d.hpp"

namespace LTCX_Math_3D {

// State of the plane fit's own random generator: three values below 1.0e8,
// carried from call to call, so that two identical calls give the same
// plane and, in general, different standard deviations. Restoring the state
// (or Reset_Plane_Rand) repeats a run exactly.
inline std::array<float, 3> Plane_Rand_State{32007780.0f, 23717810.0f, 52636368.0f};
inline void Reset_Plane_Rand() { Plane_Rand_State = {32007780.0f, 23717810.0f, 52636368.0f}; }

// Fits a x + b y + c z + d = 0, (a, b, c) a unit vector, through the first n
// rows of x (n x 3, one point per row) with standard deviations xs (same
// layout). sigma, when given, receives the standard deviations of a, b, c, d.
// ctype starting (after blanks) with 'F' or 'f' marks fractional coordinates,
// turned Cartesian by m (such as the cell's fractional-to-Cartesian matrix).
// On error plane and sigma are zero.
void Get_Plane_From_Points(int n, const LTCX_Math::Matrix<float>& x, const LTCX_Math::Matrix<float>& xs,
                           std::array<float, 4>& plane, std::array<float, 4>* sigma = nullptr,
                           std::string_view ctype = {}, const Mat3<float>* m = nullptr);

}  // namespace LTCX_Math_3D
