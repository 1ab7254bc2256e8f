// LU decomposition with implicit row scaling and partial pivoting, the back
// substitution that goes with it, determinants, inversion through the LU
// factors, the in-place Gauss-Jordan inversion, the overflow-safe hypotenuse
// and the outer product of two vectors.
//
// Matrices are LTCX_Math::Matrix (column by column). The LU routines report
// a singular matrix through their `singular` flag; they touch the module
// error state only for arguments of the wrong size (and `Matinv`, which has
// no flag, for a zero pivot).
#pragma once

#include <complex>
#include <span>

#include "math/math_general.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_General {

using LTCX_Math::Matrix;

// Factors the n x n matrix in place (n = rows): unit lower factor below the
// diagonal, upper factor on and above it, rows in the order of the exchanges.
// `parity` is +1 or -1; `pivot` (when given, at least n long) receives for
// every step j the row exchanged with row j (numbered from 1). A negligible
// row scale stops at once with the matrix unchanged; a negligible pivot is
// replaced by the tiny pivot and the decomposition goes on; both set
// `singular`.
void LU_Decomp(Matrix<float>& a, float& parity, bool& singular, std::span<int> pivot = {});
void LU_Decomp_dp(Matrix<double>& a, double& parity, bool& singular, std::span<int> pivot = {});
inline void LU_Decomp(Matrix<double>& a, double& parity, bool& singular, std::span<int> pivot = {}) {
    LU_Decomp_dp(a, parity, singular, pivot);
}

// Solves with the factors of LU_Decomp and its pivot vector; b becomes the
// solution. Sizes that do not match leave b untouched and set the error state.
void LU_Backsub(const Matrix<float>& a, std::span<const int> pivot, std::span<float> b);
void LU_Backsub_dp(const Matrix<double>& a, std::span<const int> pivot, std::span<double> b);
inline void LU_Backsub(const Matrix<double>& a, std::span<const int> pivot, std::span<double> b) {
    LU_Backsub_dp(a, pivot, b);
}

// Determinant of the leading n x n block, through the signs and the sum of
// the logarithms of the pivots (never the plain product); 0 when singular.
void Determinant_R(const Matrix<float>& a, int n, float& det);
void Determinant_R_dp(const Matrix<double>& a, int n, double& det);
inline void Determinant_R(const Matrix<double>& a, int n, double& det) { Determinant_R_dp(a, n, det); }

// Complex determinant of the leading n x n block (single precision), by
// complex LU with partial pivoting; 0 when singular.
void Determinant_C(const Matrix<std::complex<float>>& a, int n, std::complex<float>& det);

// Inverse through the LU factors (n = rows of a; a and b may be the same
// object). Singular (negligible pivot, or |determinant| <= 1.0e-36, or a
// determinant that is not a finite number): `singular` is true and b holds
// the LU factors (an unchanged copy of a when a negligible row stopped the
// decomposition), which the least-squares callers inspect; never an inverse.
void Invert_Matrix(const Matrix<float>& a, Matrix<float>& b, bool& singular, std::span<int> pivot = {});
void Invert_Matrix_dp(const Matrix<double>& a, Matrix<double>& b, bool& singular, std::span<int> pivot = {});
inline void Invert_Matrix(const Matrix<double>& a, Matrix<double>& b, bool& singular, std::span<int> pivot = {}) {
    Invert_Matrix_dp(a, b, singular, pivot);
}

// Gauss-Jordan inversion with full pivoting of the leading n x n block, in
// place. Returns false, sets the error state and leaves the matrix as it was
// when a pivot is zero (or not a finite number), instead of handing back
// infinities.
bool Matinv(Matrix<float>& a, int n);

// sqrt(a^2 + b^2) without overflow; 0 when the larger argument is below the
// smallest normal number of the type.
float Pythag_sp(float a, float b);
double Pythag_dp(double a, double b);
inline float Pythag(float a, float b) { return Pythag_sp(a, b); }
inline double Pythag(double a, double b) { return Pythag_dp(a, b); }

// m x k matrix with element (i, j) = a(i) * b(j).
Matrix<float> Outerprod_sp(std::span<const float> a, std::span<const float> b);
Matrix<double> Outerprod_dp(std::span<const double> a, std::span<const double> b);

}  // namespace LTCX_Math_General
