// Eigenvalues and eigenvectors of real symmetric and complex Hermitian
// matrices, in single precision: Householder reduction to tridiagonal form
// (Tred1 without, Tred2 with the transformation) and the QL algorithm with
// implicit shifts (Tqli1 values only, Tqli2 also the vectors). Negligibility
// tests compare with the double tolerance Epss_dp. Diagonalize_SYMM goes
// through the blocked solver of eigen_dc.hpp instead (divide and conquer).
//
// Only the lower triangle of a symmetric matrix is read by the reduction.
#pragma once

#include <complex>
#include <span>

#include "math/math_general.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_General {

// Tridiagonal form of the leading n x n block: diagonal d(1..n), subdiagonal
// e(2..n) with e(1) = 0. Tred1 destroys a; Tred2 returns the orthogonal
// transformation in it.
void Tred1(LTCX_Math::Matrix<float>& a, int n, std::span<float> d, std::span<float> e);
void Tred2(LTCX_Math::Matrix<float>& a, int n, std::span<float> d, std::span<float> e);

// Eigenvalues (unsorted) of the tridiagonal matrix into d; e is destroyed.
// Tqli2 also rotates z (the Tred2 transformation, or the identity) into the
// normalised eigenvectors, column k for d(k). Both clear the error state on
// entry and set it when an eigenvalue needs more than 200 iterations.
void Tqli1(std::span<float> d, std::span<float> e, int n);
void Tqli2(std::span<float> d, std::span<float> e, int n, LTCX_Math::Matrix<float>& z);

// Selection sort of d(1..n), descending; with option 1 the columns of v move
// with their values. Of equal values the last moves forward.
void Eigsrt(std::span<float> d, LTCX_Math::Matrix<float>& v, int n, int option);

// Eigenvalues of the leading n x n block of a (descending, equal values as
// Eigsrt orders them), and the eigenvectors in the columns of *eigenvectors
// when it is given (a smaller matrix is resized to n x n). With no_sort,
// the values with vectors come block by block of the tridiagonal form that
// no coupling joins (a diagonal matrix gives its diagonal in order), each
// block ascending; values alone in the order of the QL iteration. Clear the
// error state on entry; a matrix smaller than n x n sets it and gives zero
// eigenvalues; an iteration that does not converge, or an element that is
// not finite, sets it with the QL routines' message.
void Diagonalize_SYMM(const LTCX_Math::Matrix<float>& a, int n, std::span<float> eigenvalues,
                      LTCX_Math::Matrix<float>* eigenvectors = nullptr, bool no_sort = false);

// The Hermitian problem through the real symmetric matrix of order 2n whose
// spectrum is that of a, every value twice. Each eigenvalue of a is returned
// once (with its multiplicity), descending or, with no_sort, in the order of
// the QL iteration; eigenvectors are orthonormal in the complex sense, also
// within a degenerate eigenvalue.
void Diagonalize_HERM(const LTCX_Math::Matrix<std::complex<float>>& a, int n, std::span<float> eigenvalues,
                      LTCX_Math::Matrix<std::complex<float>>* eigenvectors = nullptr, bool no_sort = false);

}  // namespace LTCX_Math_General
