// Unimodular reduction of integer matrices: the row echelon form by integer
// row operations only (exchanges, negations, subtraction of integer
// multiples of one row from another), and the Smith normal form
// D = P M Q with unimodular P and Q and d1 | d2 | ... on the diagonal, from
// which callers read lattice invariants (d1 is the gcd of the entries, the
// product of the d's is |det M| for a square M).
//
// Every entry is checked against overflow of the integer type; an overflow
// sets ERR_MathGen (the matrices then hold the partial result). The 64-bit
// forms serve the rational Smith normal form.
#pragma once

#include <cstdint>

#include "math/math_general.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_General {

// A is brought to row echelon form in place: positive pivots in strictly
// increasing columns, zeros below them, zero rows last. Entries above the
// pivots are not reduced.
void RowEchelonForm(LTCX_Math::Matrix<int>& A);
void RowEchelonForm(LTCX_Math::Matrix<std::int64_t>& A);

// The same, with every row operation also applied to T (as many rows as A,
// any number of columns): with T the identity on entry, T A(entry) = A(exit).
// A T with another number of rows is reported and nothing is changed.
void RowEchelonForm_T(LTCX_Math::Matrix<int>& A, LTCX_Math::Matrix<int>& T);
void RowEchelonForm_T(LTCX_Math::Matrix<std::int64_t>& A, LTCX_Math::Matrix<std::int64_t>& T);

// D = P M Q, D diagonal (the shape of M) with non-negative d1 | d2 | ...
// (zeros last), P (r x r) and Q (c x c) of determinant +-1.
void SmithNormalForm(const LTCX_Math::Matrix<int>& M, LTCX_Math::Matrix<int>& D, LTCX_Math::Matrix<int>& P,
                     LTCX_Math::Matrix<int>& Q);
void SmithNormalForm(const LTCX_Math::Matrix<std::int64_t>& M, LTCX_Math::Matrix<std::int64_t>& D,
                     LTCX_Math::Matrix<std::int64_t>& P, LTCX_Math::Matrix<std::int64_t>& Q);

// The kernels behind the routines above; they touch no error state, so other
// modules can report in their own.
enum class Smith_Status { Done, Overflow, Bad_Shape, No_Convergence };

template <class Int>
Smith_Status RowEchelonForm_Checked(LTCX_Math::Matrix<Int>& A, LTCX_Math::Matrix<Int>* T);

template <class Int>
Smith_Status SmithNormalForm_Checked(const LTCX_Math::Matrix<Int>& M, LTCX_Math::Matrix<Int>& D,
                                     LTCX_Math::Matrix<Int>& P, LTCX_Math::Matrix<Int>& Q);

extern template Smith_Status RowEchelonForm_Checked<int>(LTCX_Math::Matrix<int>&, LTCX_Math::Matrix<int>*);
extern template Smith_Status RowEchelonForm_Checked<std::int64_t>(LTCX_Math::Matrix<std::int64_t>&,
                                                                  LTCX_Math::Matrix<std::int64_t>*);
extern template Smith_Status SmithNormalForm_Checked<int>(const LTCX_Math::Matrix<int>&,
                                                          LTCX_Math::Matrix<int>&, LTCX_Math::Matrix<int>&,
                                                          LTCX_Math::Matrix<int>&);
extern template Smith_Status SmithNormalForm_Checked<std::int64_t>(const LTCX_Math::Matrix<std::int64_t>&,
                                                                   LTCX_Math::Matrix<std::int64_t>&,
                                                                   LTCX_Math::Matrix<std::int64_t>&,
                                                                   LTCX_Math::Matrix<std::int64_t>&);

}  // namespace LTCX_Math_General
