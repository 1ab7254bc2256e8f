// Numerical rank of a real matrix and the linear-dependence test of a vector
// against the rows or the columns of a matrix, through the singular value
// decomposition (double precision, except Rank_sp).
#pragma once

#include <complex>
#include <span>

#include "math/math_general.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_General {

// Number of singular values strictly above the absolute tolerance; 0 for a
// matrix without columns or when the decomposition fails (error state set).
void Rank_sp(const LTCX_Math::Matrix<float>& a, float tol, int& rank);
void Rank_dp(const LTCX_Math::Matrix<double>& a, double tol, int& rank);
inline void Rank(const LTCX_Math::Matrix<float>& a, float tol, int& rank) { Rank_sp(a, tol, rank); }
inline void Rank(const LTCX_Math::Matrix<double>& a, double tol, int& rank) { Rank_dp(a, tol, rank); }

// Is a(1..na) dependent on the rows (na = nc) or the columns (na = nr) of
// the block b(1..nr, 1..nc)? Clears the error state first; dimension errors
// and a failed decomposition set it and answer true.
void Linear_DependentC(std::span<const std::complex<float>> a, int na, const LTCX_Math::Matrix<std::complex<float>>& b,
                       int nr, int nc, bool& dependent);
void Linear_DependentI(std::span<const int> a, int na, const LTCX_Math::Matrix<int>& b, int nr, int nc,
                       bool& dependent);
void Linear_DependentR(std::span<const float> a, int na, const LTCX_Math::Matrix<float>& b, int nr, int nc,
                       bool& dependent);
inline void Linear_Dependent(std::span<const std::complex<float>> a, int na,
                             const LTCX_Math::Matrix<std::complex<float>>& b, int nr, int nc, bool& dependent) {
    Linear_DependentC(a, na, b, nr, nc, dependent);
}
inline void Linear_Dependent(std::span<const int> a, int na, const LTCX_Math::Matrix<int>& b, int nr, int nc,
                             bool& dependent) {
    Linear_DependentI(a, na, b, nr, nc, dependent);
}
inline void Linear_Dependent(std::span<const float> a, int na, const LTCX_Math::Matrix<float>& b, int nr, int nc,
                             bool& dependent) {
    Linear_DependentR(a, na, b, nr, nc, dependent);
}

}  // namespace LTCX_Math_General
