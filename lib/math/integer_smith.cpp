#include "math/integer_smith.hpp"

#include <algorithm>
#include <utility>

namespace LTCX_Math_General {

using LTCX_Math::Matrix;

namespace {

template <class Int>
std::uint64_t Magnitude(Int x) {
    return x < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(x))
                 : static_cast<std::uint64_t>(x);
}

// a - q b, false on overflow.
template <class Int>
bool Sub_Multiple(Int& a, Int q, Int b) {
    Int p;
    return !__builtin_mul_overflow(q, b, &p) && !__builtin_sub_overflow(a, p, &a);
}

template <class Int>
bool Is_Diagonal(const Matrix<Int>& D) {
    for (std::size_t j = 0; j < D.cols(); ++j)
        for (std::size_t i = 0; i < D.rows(); ++i)
            if (i != j && D(i, j) != 0) return false;
    return true;
}

template <class Int>
void Transpose(const Matrix<Int>& a, Matrix<Int>& t) {
    t.resize(a.cols(), a.rows());
    for (std::size_t j = 0; j < a.cols(); ++j)
        for (std::size_t i = 0; i < a.rows(); ++i) t(j, i) = a(i, j);
}

// g = s a + t b for a, b >= 0, not both zero; |s| <= b/g, |t| <= a/g.
template <class Int>
void Extended_Gcd(Int a, Int b, Int& g, Int& s, Int& t) {
    Int r0 = a, r1 = b, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
    while (r1 != 0) {
        const Int q = r0 / r1;
        r0 = std::exchange(r1, r0 - q * r1);
        s0 = std::exchange(s1, s0 - q * s1);
        t0 = std::exchange(t1, t0 - q * t1);
    }
    g = r0, s = s0, t = t0;
}

// Makes each diagonal entry divide the next by unimodular operations on two
// diagonal entries at a time: diag(a, b) becomes diag(g, ab/g), g = gcd(a, b).
// A zero entry before a nonzero one counts as not dividing it, so zeros move
// to the end.
template <class Int>
bool Enforce_Divisibility(Matrix<Int>& D, Matrix<Int>& P, Matrix<Int>& Q) {
    const std::size_t k = std::min(D.rows(), D.cols());
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = i + 1; j < k; ++j) {
            const Int a = D(i, i), b = D(j, j);
            if (a == 0 ? b == 0 : b % a == 0) continue;
            Int g, s, t;
            Extended_Gcd(a, b, g, s, t);
            const Int a1 = a / g, b1 = b / g;
            // rows i, j of P by ((s, t), (-b/g, a/g)), determinant 1
            for (std::size_t x = 0; x < P.cols(); ++x) {
                const Int pi = P(i, x), pj = P(j, x);
                Int u, v, w, z;
                if (__builtin_mul_overflow(s, pi, &u) || __builtin_mul_overflow(t, pj, &v) ||
                    __builtin_add_overflow(u, v, &P(i, x)) || __builtin_mul_overflow(b1, pi, &w) ||
                    __builtin_mul_overflow(a1, pj, &z) || __builtin_sub_overflow(z, w, &P(j, x)))
                    return false;
            }
            // columns i, j of Q by ((1, -t b/g), (1, s a/g)), determinant 1
            Int tb, sa;
            if (__builtin_mul_overflow(t, b1, &tb) || __builtin_mul_overflow(s, a1, &sa)) return false;
            for (std::size_t x = 0; x < Q.rows(); ++x) {
                const Int qi = Q(x, i), qj = Q(x, j);
                Int u, v;
                if (__builtin_add_overflow(qi, qj, &Q(x, i)) || __builtin_mul_overflow(tb, qi, &u) ||
                    __builtin_mul_overflow(sa, qj, &v) || __builtin_sub_overflow(v, u, &Q(x, j)))
                    return false;
            }
            D(i, i) = g;
            if (__builtin_mul_overflow(a1, b, &D(j, j))) return false;
        }
    }
    return true;
}

}  // namespace

template <class Int>
Smith_Status RowEchelonForm_Checked(Matrix<Int>& A, Matrix<Int>* T) {
    const std::size_t r = A.rows(), c = A.cols();
    if (T && T->rows() != r) return Smith_Status::Bad_Shape;
    const std::size_t tc = T ? T->cols() : 0;
    auto swap_rows = [&](std::size_t i, std::size_t k) {
        if (i == k) return;
        for (std::size_t j = 0; j < c; ++j) std::swap(A(i, j), A(k, j));
        for (std::size_t j = 0; j < tc; ++j) std::swap((*T)(i, j), (*T)(k, j));
    };
    auto negate_row = [&](std::size_t i) {
        for (std::size_t j = 0; j < c; ++j)
            if (__builtin_sub_overflow(Int(0), A(i, j), &A(i, j))) return false;
        for (std::size_t j = 0; j < tc; ++j)
            if (__builtin_sub_overflow(Int(0), (*T)(i, j), &(*T)(i, j))) return false;
        return true;
    };
    auto subtract_row = [&](std::size_t k, Int q, std::size_t i) {
        for (std::size_t j = 0; j < c; ++j)
            if (!Sub_Multiple(A(k, j), q, A(i, j))) return false;
        for (std::size_t j = 0; j < tc; ++j)
            if (!Sub_Multiple((*T)(k, j), q, (*T)(i, j))) return false;
        return true;
    };

    std::size_t i = 0, j = 0;
    while (i < r && j < c) {
        std::size_t t = i;
        while (t < r && A(t, j) == 0) ++t;
        if (t == r) {
            ++j;
            continue;
        }
        swap_rows(i, t);
        // The pivot: the first entry of smallest nonzero magnitude at or below row i.
        for (std::size_t k = t + 1; k < r; ++k)
            if (A(k, j) != 0 && Magnitude(A(k, j)) < Magnitude(A(i, j))) swap_rows(i, k);
        if (A(i, j) < 0 && !negate_row(i)) return Smith_Status::Overflow;
        bool cleared = true;
        for (std::size_t k = i + 1; k < r; ++k) {
            const Int q = A(k, j) / A(i, j);
            if (q != 0 && !subtract_row(k, q, i)) return Smith_Status::Overflow;
            if (A(k, j) != 0) cleared = false;
        }
        // Remainders smaller than the pivot stay below it: repeat with the
        // same pivot position, whose magnitude shrinks each time.
        if (cleared) ++i, ++j;
    }
    return Smith_Status::Done;
}

template <class Int>
Smith_Status SmithNormalForm_Checked(const Matrix<Int>& M, Matrix<Int>& D, Matrix<Int>& P, Matrix<Int>& Q) {
    const std::size_t r = M.rows(), c = M.cols();
    P = Matrix<Int>::identity(r);
    Q = Matrix<Int>::identity(c);
    D = M;
    Matrix<Int> W, Qt = Matrix<Int>::identity(c);
    // Each pass that leaves D undiagonal at least halves a leading pivot, so
    // a 64-bit matrix needs fewer than 65 passes per diagonal position.
    const std::size_t max_passes = 101 + 70 * std::min(r, c);
    for (std::size_t pass = 0;; ++pass) {
        // Odd passes reduce the transpose: their row operations are column
        // operations on D, recorded transposed.
        const Smith_Status status =
            pass % 2 == 0 ? RowEchelonForm_Checked(D, &P) : RowEchelonForm_Checked(W, &Qt);
        if (status != Smith_Status::Done) return status;
        if (pass % 2 == 0)
            Transpose(D, W);
        else
            Transpose(W, D);
        if (Is_Diagonal(D)) break;
        if (pass + 1 > max_passes) {
            Q = Qt;
            return Smith_Status::No_Convergence;
        }
    }
    Transpose(Qt, Q);
    return Enforce_Divisibility(D, P, Q) ? Smith_Status::Done : Smith_Status::Overflow;
}

template Smith_Status RowEchelonForm_Checked<int>(Matrix<int>&, Matrix<int>*);
template Smith_Status RowEchelonForm_Checked<std::int64_t>(Matrix<std::int64_t>&, Matrix<std::int64_t>*);
template Smith_Status SmithNormalForm_Checked<int>(const Matrix<int>&, Matrix<int>&, Matrix<int>&,
                                                   Matrix<int>&);
template Smith_Status SmithNormalForm_Checked<std::int64_t>(const Matrix<std::int64_t>&,
                                                            Matrix<std::int64_t>&, Matrix<std::int64_t>&,
                                                            Matrix<std::int64_t>&);

namespace {

void Report(Smith_Status status, const char* routine) {
    using LTCX_Error::Set_Error;
    const std::string name(routine);
    switch (status) {
        case Smith_Status::Done:
            break;
        case Smith_Status::Overflow:
            Set_Error(ERR_MathGen, ERR_MathGen_Mess, name + ": integer overflow in the reduction");
            break;
        case Smith_Status::Bad_Shape:
            Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                      name + ": the matrix of the row operations has another number of rows");
            break;
        case Smith_Status::No_Convergence:
            Set_Error(ERR_MathGen, ERR_MathGen_Mess, name + ": unable to diagonalize matrix");
            break;
    }
}

}  // namespace

void RowEchelonForm(Matrix<int>& A) { Report(RowEchelonForm_Checked<int>(A, nullptr), "RowEchelonForm"); }
void RowEchelonForm(Matrix<std::int64_t>& A) {
    Report(RowEchelonForm_Checked<std::int64_t>(A, nullptr), "RowEchelonForm");
}
void RowEchelonForm_T(Matrix<int>& A, Matrix<int>& T) {
    Report(RowEchelonForm_Checked(A, &T), "RowEchelonForm_T");
}
void RowEchelonForm_T(Matrix<std::int64_t>& A, Matrix<std::int64_t>& T) {
    Report(RowEchelonForm_Checked(A, &T), "RowEchelonForm_T");
}
void SmithNormalForm(const Matrix<int>& M, Matrix<int>& D, Matrix<int>& P, Matrix<int>& Q) {
    Report(SmithNormalForm_Checked(M, D, P, Q), "SmithNormalForm");
}
void SmithNormalForm(const Matrix<std::int64_t>& M, Matrix<std::int64_t>& D, Matrix<std::int64_t>& P,
                     Matrix<std::int64_t>& Q) {
    Report(SmithNormalForm_Checked(M, D, P, Q), "SmithNormalForm");
}

}  // namespace LTCX_Math_General
