#include "math/integer_smith.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace LTCX_Math_General {

using LTCX_Math::Matrix;

namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

template <class Int>
UInt128 Magnitude(Int x) {
    return x < 0 ? 0 - static_cast<UInt128>(static_cast<Int128>(x)) : static_cast<UInt128>(x);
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

template <class Int>
Smith_Status Echelon_Kernel(Matrix<Int>& A, Matrix<Int>* T) {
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
Smith_Status Smith_Kernel(const Matrix<Int>& M, Matrix<Int>& D, Matrix<Int>& P, Matrix<Int>& Q) {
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
        const Smith_Status status = pass % 2 == 0 ? Echelon_Kernel(D, &P) : Echelon_Kernel(W, &Qt);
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

// The Smith form by elimination from the smallest entry of the remaining
// block, rows and columns together, with remainders of least magnitude:
// the entries of D, P and Q stay near the size of the invariant factors,
// where alternating echelon passes let P and Q grow like the products of
// the quotients. Used when those passes overflow; checked throughout.
template <class Int>
Smith_Status Smallest_Pivot_Kernel(const Matrix<Int>& M, Matrix<Int>& D, Matrix<Int>& P, Matrix<Int>& Q) {
    const std::size_t r = M.rows(), c = M.cols(), k = std::min(r, c);
    P = Matrix<Int>::identity(r);
    Q = Matrix<Int>::identity(c);
    D = M;
    // row i -= f row j (D and P); column i -= f column j (D and Q)
    auto row_op = [&](std::size_t i, Int f, std::size_t j) {
        for (std::size_t x = 0; x < c; ++x)
            if (!Sub_Multiple(D(i, x), f, D(j, x))) return false;
        for (std::size_t x = 0; x < r; ++x)
            if (!Sub_Multiple(P(i, x), f, P(j, x))) return false;
        return true;
    };
    auto col_op = [&](std::size_t i, Int f, std::size_t j) {
        for (std::size_t x = 0; x < r; ++x)
            if (!Sub_Multiple(D(x, i), f, D(x, j))) return false;
        for (std::size_t x = 0; x < c; ++x)
            if (!Sub_Multiple(Q(x, i), f, Q(x, j))) return false;
        return true;
    };
    // The quotient of least remainder, a = q b + rem with |rem| <= |b|/2.
    auto quotient = [](Int a, Int b) {
        Int q = a / b;
        const Int rem = a - q * b;
        if (Magnitude(rem) * 2 > Magnitude(b)) q += (rem < 0) == (b < 0) ? 1 : -1;
        return q;
    };
    for (std::size_t t = 0; t < k; ++t) {
        for (;;) {
            std::size_t pi = r, pj = c;
            for (std::size_t j = t; j < c; ++j)
                for (std::size_t i = t; i < r; ++i)
                    if (D(i, j) != 0 && (pi == r || Magnitude(D(i, j)) < Magnitude(D(pi, pj))))
                        pi = i, pj = j;
            if (pi == r) return Smith_Status::Done;  // the rest is zero
            if (pi != t) {
                for (std::size_t x = 0; x < c; ++x) std::swap(D(t, x), D(pi, x));
                for (std::size_t x = 0; x < r; ++x) std::swap(P(t, x), P(pi, x));
            }
            if (pj != t) {
                for (std::size_t x = 0; x < r; ++x) std::swap(D(x, t), D(x, pj));
                for (std::size_t x = 0; x < c; ++x) std::swap(Q(x, t), Q(x, pj));
            }
            const Int pivot = D(t, t);
            bool clear = true;
            for (std::size_t i = t + 1; i < r; ++i) {
                if (D(i, t) != 0 && !row_op(i, quotient(D(i, t), pivot), t)) return Smith_Status::Overflow;
                clear = clear && D(i, t) == 0;
            }
            for (std::size_t j = t + 1; j < c; ++j) {
                if (D(t, j) != 0 && !col_op(j, quotient(D(t, j), pivot), t)) return Smith_Status::Overflow;
                clear = clear && D(t, j) == 0;
            }
            if (!clear) continue;
            // The pivot must divide the whole remaining block; a row that it
            // does not divide is added to the pivot row, and the search repeats.
            std::size_t bad = r;
            for (std::size_t j = t + 1; j < c && bad == r; ++j)
                for (std::size_t i = t + 1; i < r && bad == r; ++i)
                    if (D(i, j) % pivot != 0) bad = i;
            if (bad == r) break;
            if (!row_op(t, Int(-1), bad)) return Smith_Status::Overflow;
        }
        if (D(t, t) < 0) {
            for (std::size_t x = 0; x < c; ++x)
                if (__builtin_sub_overflow(Int(0), D(t, x), &D(t, x))) return Smith_Status::Overflow;
            for (std::size_t x = 0; x < r; ++x)
                if (__builtin_sub_overflow(Int(0), P(t, x), &P(t, x))) return Smith_Status::Overflow;
        }
    }
    return Smith_Status::Done;
}

// Shrinks P and Q of D = P M Q without changing D. For i < j (d_i | d_j)
// two pairs of operations keep D: row i of P plus f times row j with column
// j of Q minus f d_j/d_i times column i, and column i of Q plus f times
// column j with row j of P minus f d_j/d_i times row i. Each pair is taken,
// with the nearest-integer f of a projection, when it lowers the squared
// norms it touches.
template <class Int>
void Size_Reduce(const Matrix<Int>& D, Matrix<Int>& P, Matrix<Int>& Q) {
    const std::size_t r = P.rows(), c = Q.rows(), k = std::min(r, c);
    using Real = long double;
    auto prow = [&](std::size_t i, std::size_t j) {  // <P_i, P_j>
        Real s = 0;
        for (std::size_t x = 0; x < r; ++x) s += Real(P(i, x)) * Real(P(j, x));
        return s;
    };
    auto qcol = [&](std::size_t i, std::size_t j) {  // <Q_i, Q_j>
        Real s = 0;
        for (std::size_t x = 0; x < c; ++x) s += Real(Q(x, i)) * Real(Q(x, j));
        return s;
    };
    // |a + f b|^2 for a, b given by their products.
    auto grown = [](Real aa, Real ab, Real bb, Real f) { return aa + 2 * f * ab + f * f * bb; };
    for (int pass = 0; pass < 40; ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i < k; ++i)
            for (std::size_t j = i + 1; j < k; ++j) {
                if (D(i, i) == 0) continue;
                const Int ratio = D(j, j) / D(i, i);
                for (int kind = 0; kind < 2; ++kind) {
                    // kind 0: P_i += f P_j, Q_j -= f ratio Q_i; kind 1: Q_i += f Q_j, P_j -= f ratio P_i.
                    const Real aa = kind == 0 ? prow(i, i) : qcol(i, i),
                               ab = kind == 0 ? prow(i, j) : qcol(i, j),
                               bb = kind == 0 ? prow(j, j) : qcol(j, j);
                    const Real cc = kind == 0 ? qcol(j, j) : prow(j, j),
                               cd = kind == 0 ? qcol(j, i) : prow(j, i),
                               dd = kind == 0 ? qcol(i, i) : prow(i, i);
                    // f from either projection: a + f b shortest, or c - f ratio d.
                    Real f = 0, best = aa + cc;
                    for (const Real t :
                         {bb == 0 ? Real(0) : std::round(-ab / bb),
                          dd == 0 || ratio == 0 ? Real(0) : std::round(cd / (Real(ratio) * dd))}) {
                        if (t == 0 || std::fabs(t) > 1.0e15L) continue;
                        const Real v = grown(aa, ab, bb, t) + grown(cc, cd, dd, -t * Real(ratio));
                        if (v < best) best = v, f = t;
                    }
                    if (f == 0) continue;
                    const Int fi = Int(f);
                    Int fr;
                    if (__builtin_mul_overflow(fi, ratio, &fr)) continue;
                    Matrix<Int> p0 = P, q0 = Q;
                    bool ok = true;
                    if (kind == 0) {
                        for (std::size_t x = 0; x < r && ok; ++x)
                            ok = Sub_Multiple(P(i, x), Int(-fi), P(j, x));
                        for (std::size_t x = 0; x < c && ok; ++x) ok = Sub_Multiple(Q(x, j), fr, Q(x, i));
                    } else {
                        for (std::size_t x = 0; x < c && ok; ++x)
                            ok = Sub_Multiple(Q(x, i), Int(-fi), Q(x, j));
                        for (std::size_t x = 0; x < r && ok; ++x) ok = Sub_Multiple(P(j, x), fr, P(i, x));
                    }
                    if (!ok) {
                        P = std::move(p0);
                        Q = std::move(q0);
                        continue;
                    }
                    changed = true;
                }
            }
        if (!changed) break;
    }
}

template <class To, class From>
Matrix<To> Converted(const Matrix<From>& a) {
    Matrix<To> b(a.rows(), a.cols());
    for (std::size_t k = 0; k < a.size(); ++k) b.data()[k] = static_cast<To>(a.data()[k]);
    return b;
}

// Every entry representable in Int.
template <class Int>
bool Fits(const Matrix<Int128>& a) {
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a.data()[k] < std::numeric_limits<Int>::min() || a.data()[k] > std::numeric_limits<Int>::max())
            return false;
    return true;
}

}  // namespace

// The reductions take the same steps whatever the width of the integers, so
// a reduction that overflows is done again in 128 bits: the partial pivots
// and the recorded operations can outgrow the type even where the result
// fits, and then the result is exactly the one the narrow kernel would give
// had it had the room.
template <class Int>
Smith_Status RowEchelonForm_Checked(Matrix<Int>& A, Matrix<Int>* T) {
    Matrix<Int128> wa = Converted<Int128>(A), wt;
    if (T) wt = Converted<Int128>(*T);
    const Smith_Status status = Echelon_Kernel(A, T);
    if (status != Smith_Status::Overflow) return status;
    // On a second overflow A and T keep the partial result of the first.
    const Smith_Status wide = Echelon_Kernel(wa, T ? &wt : nullptr);
    if (wide != Smith_Status::Done) return wide;
    if (!Fits<Int>(wa) || (T && !Fits<Int>(wt))) return Smith_Status::Overflow;
    A = Converted<Int>(wa);
    if (T) *T = Converted<Int>(wt);
    return Smith_Status::Done;
}

template <class Int>
Smith_Status SmithNormalForm_Checked(const Matrix<Int>& M, Matrix<Int>& D, Matrix<Int>& P, Matrix<Int>& Q) {
    const Smith_Status status = Smith_Kernel(M, D, P, Q);
    if (status != Smith_Status::Overflow) return status;
    // Both eliminations, on M and on its transpose (D^T = Q^T M^T P^T), grow
    // P and Q differently; the first result that fits is kept.
    const Matrix<Int128> wm = Converted<Int128>(M);
    Matrix<Int128> wmt, wd, wp, wq, t;
    Transpose(wm, wmt);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const bool transposed = attempt >= 2;
        const Matrix<Int128>& a = transposed ? wmt : wm;
        const Smith_Status wide =
            attempt % 2 == 0 ? Smith_Kernel(a, wd, wp, wq) : Smallest_Pivot_Kernel(a, wd, wp, wq);
        if (wide != Smith_Status::Done) continue;
        Size_Reduce(wd, wp, wq);
        if (transposed) {
            Transpose(wd, t), wd = t;
            Transpose(wp, t), Transpose(wq, wp), wq = t;
        }
        if (Fits<Int>(wd) && Fits<Int>(wp) && Fits<Int>(wq)) {
            D = Converted<Int>(wd);
            P = Converted<Int>(wp);
            Q = Converted<Int>(wq);
            return Smith_Status::Done;
        }
    }
    return Smith_Status::Overflow;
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
