// The matrix half of the rational module: exact arithmetic on vectors and
// matrices of `Rational` entries, row echelon form, rank, Smith normal form,
// the two inverses, and the extreme values and predicates of rational arrays.
//
// Vectors are spans, matrices `Rational_Matrix` (column by column, a(i, j)
// from 0). Every entry an operation computes is in lowest terms; an entry it
// only copies or selects keeps its stored form. Failures (a non-square
// matrix, a singular pivot, an overflow of the 64-bit parts) set
// ERR_Rational with a message and are never silent.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "math/matrix.hpp"
#include "math/rational.hpp"

namespace LTCX_Rational {

using Rational_Matrix = LTCX_Math::Matrix<Rational>;

// ---------------------------------------------------------------------------
// Arithmetic

// Sum of u(i) v(i) over the shorter length; 0/1 for an empty vector.
Rational Rational_Dot_Product(std::span<const Rational> u, std::span<const Rational> v);
// Rows of A by columns of B; when the inner extents differ, each entry sums
// over the smaller one.
Rational_Matrix Rational_MatMul(const Rational_Matrix& A, const Rational_Matrix& B);
Rational Rational_Sum(std::span<const Rational> v);
// The rational member of the Trace family. A non-square matrix is reported
// ("Error in Trace: matrix is not a square matrix!") and gives 0/1.
Rational Trace(const Rational_Matrix& A);
// Exact determinant of the leading n x n block, n the number of rows; a 1 x 1
// matrix gives its entry as stored, 0 x 0 gives 0/1. Fewer columns than rows
// are reported and give 0/1.
Rational Rational_Determinant(const Rational_Matrix& A);
// M becomes the n x n identity; nothing is written for n <= 0.
void Rational_Identity_Matrix(int n, Rational_Matrix& M);
// Equal lengths (extents) and every pair equal as numbers (2/4 equals 1/2).
bool Rational_Vector_EQ(std::span<const Rational> u, std::span<const Rational> v);
bool Rational_Matrix_EQ(const Rational_Matrix& A, const Rational_Matrix& B);
// "n" or "n/d" of the reduced value (a zero denominator is shown as given),
// blank-padded to 81 characters: 6/4 -> "3/2", 3/-6 -> "-1/2", 5/0 -> "5/0".
std::string Rational_To_String(Rational r);
// M v over c = min(columns of M, length of v) terms; the result has the
// length of v and its entries beyond c are 0/1.
std::vector<Rational> Rational_MatVec(const Rational_Matrix& M, std::span<const Rational> v);

// ---------------------------------------------------------------------------
// Row echelon form, rank and Smith normal form

// M in row echelon form by exact row operations: positive pivots in strictly
// increasing columns, zeros below them, zero rows last; entries above the
// pivots are kept and the pivots are not scaled.
void Rational_RowEchelonForm(Rational_Matrix& M);
// The same, every row operation also applied to T (n x n, n the rows of M;
// another shape is reported and nothing changed): T M(entry) = M(exit) when T
// is the identity on entry.
void Rational_RowEchelonForm_T(Rational_Matrix& M, Rational_Matrix& T);
void Rational_Rank(const Rational_Matrix& M, int& rank);
// D = P M Q over the integers: P (n x n) and Q (m x m) are integer matrices of
// determinant +-1, D (n x m) is diagonal with d1 | d2 | ... (d(i+1)/d(i) an
// integer), non-negative, zeros last. For an integer M this is its Smith
// normal form; a fractional M is scaled by the common denominator L of its
// entries first, so D = Smith form of (L M) / L. A zero denominator, an
// overflow or a failure to diagonalise is reported; D, P and Q are then
// undefined.
void Rational_SmithNormalForm(const Rational_Matrix& M, Rational_Matrix& D, Rational_Matrix& P,
                              Rational_Matrix& Q);

// ---------------------------------------------------------------------------
// Inverses

// Exact inverse by Gauss-Jordan elimination with full pivoting. A
// non-square A is reported and B left untouched; a singular A is reported
// ("Error in Rational_Inverse_Matrix: singular matrix") and B is not an
// inverse.
void Rational_Inverse_Matrix(const Rational_Matrix& A, Rational_Matrix& B);

// Inverse through a double-precision copy, each entry turned back into a
// fraction with a denominator up to Max_Denominator. Clears ERR_Rational
// first when A is square. Reported, with B left untouched: a non-square A
// ("Error: the provided matrix is not square!"), a singular one ("Singular
// Matrix!"), and an inverse that the bounded fractions cannot hold exactly
// (checked by A B = I), such as that of (2000).
void Rational_Inverse_Via_Real(const Rational_Matrix& A, Rational_Matrix& B);

// ---------------------------------------------------------------------------
// Extreme values and predicates

// First largest / smallest entry in storage order (vector: by index; matrix:
// column by column) as stored; -(2^63 - 1)/1 and (2^63 - 1)/1 when there is
// none.
Rational Rational_MaxVal(std::span<const Rational> v);
Rational Rational_MaxVal(const Rational_Matrix& A);
Rational Rational_MinVal(std::span<const Rational> v);
Rational Rational_MinVal(const Rational_Matrix& A);
// Index (from 1) of the first largest / smallest entry, 0 if none.
int Rational_MaxLoc(std::span<const Rational> v);
int Rational_MinLoc(std::span<const Rational> v);
// (row, column) from 1 of the first largest / smallest entry; (0, 0) if none.
std::array<std::int64_t, 2> Rational_MaxLoc(const Rational_Matrix& A);
std::array<std::int64_t, 2> Rational_MinLoc(const Rational_Matrix& A);
// Every denominator exactly 1 as stored (4/2 does not count).
bool Rational_Is_Integer(std::span<const Rational> v);
bool Rational_Is_Integer(const Rational_Matrix& A);
// Every entry off the main diagonal zero (non-square matrices allowed).
bool Rational_Is_DiagonalMatrix(const Rational_Matrix& A);
bool Rational_Is_NullVector(std::span<const Rational> v);
// True when the first n entries of u are a rational multiple of those of v
// with the first nonzero entry at the same place; a null vector is co-linear
// only with a null vector. An n beyond either vector is reported (false).
bool Rational_Co_Linear(std::span<const Rational> u, std::span<const Rational> v, int n);

}  // namespace LTCX_Rational
