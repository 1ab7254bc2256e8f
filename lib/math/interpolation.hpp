// Linear and cubic-spline interpolation of tabulated curves, derivatives of
// such curves, the smoothing filter of patterns and evenly spaced points on
// a line of the plane. Single precision; tables have strictly increasing x.
//
// Tables too short for a routine (or arrays shorter than n) set the error
// state and leave the outputs as documented below, never read past an end.
#pragma once

#include <array>
#include <span>

#include "math/math_general.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_General {

// Linear interpolation of the table x(1..n), y(1..n), n = size(x). Below
// x(1) the first interval is extrapolated, above x(n) the last one; a table
// of one point gives its value. yval = 0 for an empty table or a y shorter
// than x (error state set).
void Linear_Interpolation(std::span<const float> x, std::span<const float> y, float xval, float& yval);

// Second derivatives y2(1..n) of the cubic spline through the table; an end
// slope above 1.0e30 selects the natural end (second derivative 0).
void Spline(std::span<const float> x, std::span<const float> y, int n, float yp1, float ypn, std::span<float> y2);

// Spline second derivatives with the end slopes of the first and last
// intervals.
void Second_Derivative(std::span<const float> x, std::span<const float> y, int n, std::span<float> d2y);

// Value at x of the spline given by its second derivatives; beyond the
// table the end cubics are extrapolated.
void Splint(std::span<const float> xa, std::span<const float> ya, std::span<const float> y2a, int n, float x,
            float& y);

// First derivative at every knot by a central difference of the spline over
// half a step on each side.
void First_Derivative(std::span<const float> x, std::span<const float> y, int n, std::span<const float> d2y,
                      std::span<float> d1y);

// niter passes of the smoothing filter (weights 10, 5, 1 at distances 1, 2, 3;
// the point itself has none) on y(1..n) in place; n >= 6.
void SmoothingVec(std::span<float> y, int n, int niter);
// The same into ys, y unchanged.
void SmoothingVec(std::span<const float> y, int n, int niter, std::span<float> ys);

// n points evenly spaced from x1 to x2 in the columns of xp (2 x n; a smaller
// xp is resized). All zero for n <= 1 or coincident end points.
void Points_In_Line2D(const std::array<float, 2>& x1, const std::array<float, 2>& x2, int n,
                      LTCX_Math::Matrix<float>& xp);

}  // namespace LTCX_Math_General
