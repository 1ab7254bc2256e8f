// The real symmetric eigenproblem in single precision by blocks, for
// Diagonalize_SYMM: the Householder reduction to tridiagonal form in panels
// (their rank-2k updates as products of packed blocks), the tridiagonal
// problem by divide and conquer (eigenvalues by the secular equation in
// double precision, eigenvectors by products of blocks), and the
// reflections applied to the eigenvectors in blocks. Without eigenvectors
// the tridiagonal matrix goes to the QL iteration in double precision.
#pragma once

#include <cstddef>

namespace LTCX_Math_General {

// Eigenvalues of the symmetric matrix whose lower triangle is the leading n
// x n block of a (column by column, leading dimension lda) into w(0..n-1).
// With z, the orthonormal eigenvectors in the columns of z (n x n, leading
// dimension ldz), column k for w(k), and the values ascending within each
// block of the tridiagonal form that no coupling joins to the next, the
// blocks in order; without, the values in the order of the QL iteration.
// False, with the module error state set, when an iteration did not
// converge.
bool Symmetric_Eigen(const float* a, std::size_t lda, int n, float* w, float* z, std::size_t ldz);

}  // namespace LTCX_Math_General
