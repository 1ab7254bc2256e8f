// Singular value decomposition A = U diag(w) V^T of a real m x n matrix
// (Golub-Reinsch: Householder bidiagonalisation, accumulation of both
// transformations, implicit-shift QR sweeps).
//
// On return a holds U (m x n), w the n singular values (>= 0, unsorted, in
// the order the sweeps leave them) and v the matrix V itself. Clears the
// module error state on entry; sets it when v is not n x n or w has not n
// elements (nothing touched) or when a singular value does not converge in
// 500 splitting tests (then w and v are no valid decomposition).
#pragma once

#include <span>

#include "math/math_general.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_General {

void SVDcmp_sp(LTCX_Math::Matrix<float>& a, std::span<float> w, LTCX_Math::Matrix<float>& v);
void SVDcmp_dp(LTCX_Math::Matrix<double>& a, std::span<double> w, LTCX_Math::Matrix<double>& v);
inline void SVDcmp(LTCX_Math::Matrix<float>& a, std::span<float> w, LTCX_Math::Matrix<float>& v) { SVDcmp_sp(a, w, v); }
inline void SVDcmp(LTCX_Math::Matrix<double>& a, std::span<double> w, LTCX_Math::Matrix<double>& v) {
    SVDcmp_dp(a, w, v);
}

}  // namespace LTCX_Math_General
