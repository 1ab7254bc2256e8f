// 3 x 3 single-precision services: inversion that reports a singular matrix
// (Invert_Sp returns zeros silently), and the eigenvalues and eigenvectors
// of a symmetric matrix by cyclic Jacobi rotations.
#pragma once

#include "math/math_3d.hpp"

namespace LTCX_Math_3D {

// b = the inverse of a, ierr = 0; for |det| below 1.0e-20 b is the adjugate
// (not divided), ierr = 1 and the error state says the matrix is singular.
void Matrix_Inverse(const Mat3<float>& a, Mat3<float>& b, int& ierr);

// Eigenvalues v (in the order the rotations leave them, not sorted) and
// eigenvectors, column j of c belonging to v(j), of the symmetric matrix
// whose upper triangle is that of a (the lower triangle is never read).
void Matrix_DiagEigen(const Mat3<float>& a, Vec3<float>& v, Mat3<float>& c);

}  // namespace LTCX_Math_3D
