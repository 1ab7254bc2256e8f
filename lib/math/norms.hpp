// Lengths and scalar products in a metric tensor, the overflow-safe
// Euclidean norm, traces, lower and upper triangles and the reduction of
// fractional coordinates into the unit cell.
#pragma once

#include <cmath>
#include <complex>
#include <span>
#include <vector>

#include "math/math_general.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_General {

using LTCX_Math::Matrix;
using LTCX_Math::Vec3;

// The value that Norm and Scalar return for arguments of mismatched size,
// besides setting the error state.
inline constexpr float Norm_Size_Mismatch = 1.1754944e-38f;

// sqrt(x . (G x)) in single precision; G has size(x)^2 elements. An
// indefinite G gives NaN.
float Norm_I(std::span<const int> x, const Matrix<float>& g);
float Norm_R(std::span<const float> x, const Matrix<float>& g);
inline float Norm(std::span<const int> x, const Matrix<float>& g) { return Norm_I(x, g); }
inline float Norm(std::span<const float> x, const Matrix<float>& g) { return Norm_R(x, g); }

// x . (G y).
float Scalar_I(std::span<const int> x, std::span<const int> y, const Matrix<float>& g);
float Scalar_R(std::span<const float> x, std::span<const float> y, const Matrix<float>& g);
inline float Scalar(std::span<const int> x, std::span<const int> y, const Matrix<float>& g) { return Scalar_I(x, y, g); }
inline float Scalar(std::span<const float> x, std::span<const float> y, const Matrix<float>& g) {
    return Scalar_R(x, y, g);
}

// Euclidean norm of x(1..n) without intermediate overflow or underflow.
float Euclidean_Norm(int n, std::span<const float> x);
double Euclidean_Norm_dp(int n, std::span<const double> x);
inline double Euclidean_Norm(int n, std::span<const double> x) { return Euclidean_Norm_dp(n, x); }

// Sum of the diagonal over min(rows, columns); 0 for an empty matrix.
std::complex<float> Trace_C(const Matrix<std::complex<float>>& a);
int Trace_I(const Matrix<int>& a);
float Trace_R(const Matrix<float>& a);
inline std::complex<float> Trace(const Matrix<std::complex<float>>& a) { return Trace_C(a); }
inline int Trace(const Matrix<int>& a) { return Trace_I(a); }
inline float Trace(const Matrix<float>& a) { return Trace_R(a); }

// n x n matrices holding the diagonal and the part below (Lower) or above
// (Upper) it from the leading block of a; the rest is zero.
Matrix<int> Lower_Triangular_I(const Matrix<int>& a, int n);
Matrix<float> Lower_Triangular_R(const Matrix<float>& a, int n);
Matrix<int> Upper_Triangular_I(const Matrix<int>& a, int n);
Matrix<float> Upper_Triangular_R(const Matrix<float>& a, int n);
inline Matrix<int> Lower_Triangular(const Matrix<int>& a, int n) { return Lower_Triangular_I(a, n); }
inline Matrix<float> Lower_Triangular(const Matrix<float>& a, int n) { return Lower_Triangular_R(a, n); }
inline Matrix<int> Upper_Triangular(const Matrix<int>& a, int n) { return Upper_Triangular_I(a, n); }
inline Matrix<float> Upper_Triangular(const Matrix<float>& a, int n) { return Upper_Triangular_R(a, n); }

// Every component reduced to [0, 1) through t = u + 10, t - trunc(t), in
// single precision (components below -10 give (-1, 0]).
inline float Modulo_Lat(float u) {
    const float t = u + 10.0f;
    return t - std::trunc(t);
}
std::vector<float> Modulo_Lat(std::span<const float> u);
inline Vec3<float> Modulo_Lat(const Vec3<float>& u) { return {Modulo_Lat(u[0]), Modulo_Lat(u[1]), Modulo_Lat(u[2])}; }
// The same reduction to [0, 1) without the rounding of u + 10, which keeps
// only the bits of 10.x (0.0812012 comes back as 0.08120155): a value
// already in the cell is kept bit for bit, one beyond it loses no more
// than the subtraction of its whole part.
inline float Modulo_Lat_Exact(float u) {
    if ((u >= 0.0f && u < 1.0f) || !std::isfinite(u)) return u;
    const float r = u - std::floor(u);
    return r < 1.0f ? r : 0.0f;
}
inline Vec3<float> Modulo_Lat_Exact(const Vec3<float>& u) {
    return {Modulo_Lat_Exact(u[0]), Modulo_Lat_Exact(u[1]), Modulo_Lat_Exact(u[2])};
}

}  // namespace LTCX_Math_General
