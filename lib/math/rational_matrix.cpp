#include "math/rational_matrix.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "math/integer_smith.hpp"
#include "math/lu.hpp"

namespace LTCX_Rational {

namespace D = Rational_Detail;
using D::Int128;

namespace {

constexpr Rational Zero{0, 1};
constexpr Rational One{1, 1};

bool Report(const std::string& text) { return LTCX_Error::Set_Error(ERR_Rational, ERR_Rational_Mess, text); }

bool Report_Overflow(const char* routine) {
    return Report(std::string("Error in ") + routine + ": the 64-bit integer range is exceeded");
}

bool Is_Zero(Rational q) { return q.Numerator == 0; }

// s = sum of u[i su] v[i sv], i < n; false on overflow.
bool Dot(const Rational* u, std::size_t su, const Rational* v, std::size_t sv, std::size_t n, Rational& s) {
    s = Zero;
    // Integer entries (the rotation parts of operators): one wide sum, no gcd.
    Int128 sum = 0;
    std::size_t i = 0;
    for (; i < n && u[i * su].Denominator == 1 && v[i * sv].Denominator == 1; ++i)
        if (__builtin_add_overflow(sum, Int128(u[i * su].Numerator) * v[i * sv].Numerator, &sum)) break;
    if (i == n) {
        if (!D::Fits(sum)) return false;
        s = {std::int64_t(sum), 1};
        return true;
    }
    // Small fractions: one unreduced wide sum and a single reduction; the
    // canonical result is the same whatever the order of the reductions.
    Int128 sn = 0, sd = 1;
    for (i = 0; i < n; ++i) {
        const Rational a = u[i * su], b = v[i * sv];
        const Int128 pn = Int128(a.Numerator) * b.Numerator, pd = Int128(a.Denominator) * b.Denominator;
        if (pd == sd) {
            if (__builtin_add_overflow(sn, pn, &sn)) break;
        } else {
            Int128 x, y;
            if (__builtin_mul_overflow(sn, pd, &x) || __builtin_mul_overflow(pn, sd, &y) ||
                __builtin_add_overflow(x, y, &sn) || __builtin_mul_overflow(sd, pd, &sd))
                break;
        }
    }
    if (i == n && sd != 0) return D::Make(sn, sd, s);
    // Step by step, each partial sum reduced, for the large ones.
    s = Zero;
    for (i = 0; i < n; ++i) {
        Rational p;
        if (!D::Mul(u[i * su], v[i * sv], p) || !D::Add(s, p, s)) return false;
    }
    return true;
}

bool Has_Zero_Denominator(const Rational_Matrix& M) {
    return std::any_of(M.data(), M.data() + M.size(), [](Rational q) { return q.Denominator == 0; });
}

// ---------------------------------------------------------------------------
// Exact determinant and inverse for matrices whose elimination overflows the
// 64-bit fractions although the result fits: the rows are scaled to integers
// and eliminated fraction-free (Bareiss, Gauss-Jordan form), so every entry
// held is a minor of the scaled matrix. The products of two minors are
// formed in 256 bits and divided exactly by the previous pivot.

using D::UInt128;

struct Wide_Product {
    UInt128 hi, lo;  // two's complement
};

Wide_Product Unsigned_Product(UInt128 a, UInt128 b) {
    const UInt128 m = ~std::uint64_t(0);
    const UInt128 a0 = a & m, a1 = a >> 64, b0 = b & m, b1 = b >> 64;
    const UInt128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const UInt128 mid = (p00 >> 64) + (p01 & m) + (p10 & m);
    return {p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64), (mid << 64) | (p00 & m)};
}

Wide_Product Signed_Product(Int128 a, Int128 b) {
    Wide_Product r = Unsigned_Product(D::Magnitude(a), D::Magnitude(b));
    if ((a < 0) != (b < 0)) {
        r.hi = ~r.hi + (r.lo == 0 ? 1 : 0);
        r.lo = ~r.lo + 1;
    }
    return r;
}

// (a b - c d) / p for an exact quotient that fits: the quotient is known
// modulo 2^128 from the low bits once the powers of 2 of p are shifted out.
Int128 Exact_Quotient(Int128 a, Int128 b, Int128 c, Int128 d, Int128 p) {
    const Wide_Product x = Signed_Product(a, b), y = Signed_Product(c, d);
    UInt128 lo = x.lo - y.lo;
    const UInt128 hi = x.hi - y.hi - (x.lo < y.lo ? 1 : 0);
    const int s = D::Trailing_Zeros(D::Magnitude(p));
    if (s > 0) lo = (lo >> s) | (hi << (128 - s));
    const UInt128 odd = UInt128(p >> s);
    UInt128 inv = odd;  // Newton: each step doubles the correct low bits (3 to start)
    for (int k = 0; k < 6; ++k) inv *= 2 - odd * inv;
    return Int128(lo * inv);
}

// The rows of A (n x n block) scaled to integers: W = S A, S = diag(scale).
// False when a scale or an entry does not fit, or the minors could leave
// the range the quotients are formed in.
bool Scaled_Rows(const Rational_Matrix& A, std::size_t n, std::size_t extra, LTCX_Math::Matrix<Int128>& W,
                 std::vector<Int128>& scale) {
    W.resize(n, n + extra);
    scale.assign(n, 1);
    long double log2_bound = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Int128 l = 1;
        for (std::size_t j = 0; j < n; ++j) {
            const Int128 d = D::Magnitude(A(i, j).Denominator);
            const Int128 g = Int128(D::Gcd_Magnitude<UInt128>(UInt128(l), UInt128(d)));
            if (__builtin_mul_overflow(l / g, d, &l)) return false;
        }
        scale[i] = l;
        long double norm2 = extra > 0 ? 1 : 0;
        for (std::size_t j = 0; j < n; ++j) {
            const Rational q = A(i, j);
            Int128 v;
            if (__builtin_mul_overflow(Int128(q.Numerator), l / Int128(q.Denominator), &v)) return false;
            W(i, j) = v;
            norm2 += static_cast<long double>(v) * static_cast<long double>(v);
        }
        for (std::size_t j = 0; j < extra; ++j) W(i, n + j) = Int128(i == j);
        log2_bound += 0.5L * std::log2(std::max(norm2, 1.0L));
    }
    // Hadamard: every minor of W is at most the product of the row norms.
    return log2_bound < 124;
}

// Fraction-free Gauss-Jordan on W (n rows): W ends as [p I | p W^-1] with p
// the last pivot; sign records the row exchanges. False for a singular W.
bool Fraction_Free(LTCX_Math::Matrix<Int128>& W, std::size_t n, Int128& p, int& sign) {
    const std::size_t m = W.cols();
    Int128 prev = 1;
    sign = 1;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t r = k;
        while (r < n && W(r, k) == 0) ++r;
        if (r == n) return false;
        if (r != k) {
            for (std::size_t j = 0; j < m; ++j) std::swap(W(k, j), W(r, j));
            sign = -sign;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i == k) continue;
            for (std::size_t j = 0; j < m; ++j)
                if (j != k) W(i, j) = Exact_Quotient(W(k, k), W(i, j), W(i, k), W(k, j), prev);
            W(i, k) = 0;
        }
        prev = W(k, k);
    }
    p = prev;
    return true;
}

// n / d reduced into a Rational after cancelling d's factors from the two
// factors of n = a b separately (so the product is formed only when the
// reduced value can fit).
bool Reduced_Product(Int128 a, Int128 b, Int128 d, Rational& out) {
    if (d < 0) {
        if (__builtin_sub_overflow(Int128(0), d, &d) || __builtin_sub_overflow(Int128(0), a, &a))
            return false;
    }
    const Int128 g1 = Int128(D::Gcd_Magnitude<UInt128>(D::Magnitude(a), UInt128(d)));
    if (g1 > 1) a /= g1, d /= g1;
    const Int128 g2 = Int128(D::Gcd_Magnitude<UInt128>(D::Magnitude(b), UInt128(d)));
    if (g2 > 1) b /= g2, d /= g2;
    Int128 n;
    if (__builtin_mul_overflow(a, b, &n)) return false;
    return D::Make(n, d, out);
}

// The determinant of the leading n x n block; false when it does not fit.
bool Wide_Determinant(const Rational_Matrix& A, Rational& det) {
    const std::size_t n = A.rows();
    LTCX_Math::Matrix<Int128> W;
    std::vector<Int128> scale;
    if (!Scaled_Rows(A, n, 0, W, scale)) return false;
    Int128 p;
    int sign;
    if (!Fraction_Free(W, n, p, sign)) {
        det = Zero;
        return true;
    }
    if (sign < 0) p = -p;
    // det A = p / (scale_1 ... scale_n), each scale cancelled against p first.
    Int128 num = p, den = 1;
    for (const Int128 l : scale) {
        const Int128 g = Int128(D::Gcd_Magnitude<UInt128>(D::Magnitude(num), UInt128(l)));
        num /= g;
        if (__builtin_mul_overflow(den, l / g, &den)) return false;
    }
    return D::Make(num, den, det);
}

// The exact inverse of a square A; false when it is singular or does not fit.
bool Wide_Inverse(const Rational_Matrix& A, Rational_Matrix& B, bool& singular) {
    const std::size_t n = A.rows();
    singular = false;
    LTCX_Math::Matrix<Int128> W;
    std::vector<Int128> scale;
    if (!Scaled_Rows(A, n, n, W, scale)) return false;
    Int128 p;
    int sign;
    if (!Fraction_Free(W, n, p, sign)) {
        singular = true;
        return false;
    }
    // W = S A, so A^-1 = W^-1 S: entry (i, j) = X(i, j) scale_j / p.
    Rational_Matrix R(n, n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i)
            if (!Reduced_Product(W(i, n + j), scale[j], p, R(i, j))) return false;
    B = std::move(R);
    return true;
}

// Row echelon form by the exact row operations, also applied to T when given.
bool Row_Echelon(Rational_Matrix& M, Rational_Matrix* T, const char* routine) {
    const std::size_t n = M.rows(), m = M.cols();
    if (n < 1 || m < 1) return true;
    if (T && T->rows() != n)
        return Report(std::string("Error in ") + routine +
                      ": the transformation matrix has another number of rows");
    // A zero denominator cannot be eliminated: the column would never clear.
    if (Has_Zero_Denominator(M))
        return Report(std::string("Error in ") + routine + ": an entry has a zero denominator");
    const std::size_t tc = T ? T->cols() : 0;
    auto swap_rows = [&](std::size_t i, std::size_t k) {
        if (i == k) return;
        for (std::size_t j = 0; j < m; ++j) std::swap(M(i, j), M(k, j));
        for (std::size_t j = 0; j < tc; ++j) std::swap((*T)(i, j), (*T)(k, j));
    };
    auto negate_row = [&](std::size_t i) {
        for (std::size_t j = 0; j < m; ++j)
            if (!D::Negate(M(i, j), M(i, j))) return false;
        for (std::size_t j = 0; j < tc; ++j)
            if (!D::Negate((*T)(i, j), (*T)(i, j))) return false;
        return true;
    };
    // row g = row g - q row a
    auto subtract_row = [&](std::size_t g, Rational q, std::size_t a) {
        Rational p;
        for (std::size_t k = 0; k < m; ++k)
            if (!D::Mul(q, M(a, k), p) || !D::Sub(M(g, k), p, M(g, k))) return false;
        for (std::size_t k = 0; k < tc; ++k)
            if (!D::Mul(q, (*T)(a, k), p) || !D::Sub((*T)(g, k), p, (*T)(g, k))) return false;
        return true;
    };

    std::size_t a = 0, c = 0;
    while (a < n && c < m) {
        std::size_t b = a;
        while (b < n && Is_Zero(M(b, c))) ++b;
        if (b == n) {
            ++c;
            continue;
        }
        swap_rows(a, b);
        // Smallest nonzero magnitude as pivot; among equals the first stays.
        for (std::size_t g = b + 1; g < n; ++g)
            if (!Is_Zero(M(g, c)) && D::Abs_Less(M(g, c), M(a, c))) swap_rows(a, g);
        if (D::Compare(M(a, c), Zero) < 0 && !negate_row(a)) return Report_Overflow(routine);
        for (std::size_t g = a + 1; g < n; ++g) {
            Rational q;
            if (!D::Div(M(g, c), M(a, c), q)) return Report_Overflow(routine);
            if (!Is_Zero(q) && !subtract_row(g, q, a)) return Report_Overflow(routine);
        }
        // Exact arithmetic clears the column at once.
        ++a, ++c;
    }
    return true;
}

// Extreme value search: best as stored, position in storage order.
template <class Better>
std::size_t Extreme(const Rational* x, std::size_t n, Rational& best, Better better) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (better(D::Compare(x[i], best))) best = x[i], at = i + 1;
    return at;
}

constexpr Rational Max_Start{-std::numeric_limits<std::int64_t>::max(), 1};
constexpr Rational Min_Start{std::numeric_limits<std::int64_t>::max(), 1};
constexpr auto Greater = [](int c) { return c > 0; };
constexpr auto Less = [](int c) { return c < 0; };

std::array<std::int64_t, 2> Matrix_Location(const Rational_Matrix& A, std::size_t at) {
    if (at == 0 || A.rows() == 0) return {0, 0};
    const std::size_t k = at - 1;
    return {std::int64_t(k % A.rows()) + 1, std::int64_t(k / A.rows()) + 1};
}

}  // namespace

// ---------------------------------------------------------------------------
// Arithmetic

Rational Rational_Dot_Product(std::span<const Rational> u, std::span<const Rational> v) {
    Rational s;
    if (!Dot(u.data(), 1, v.data(), 1, std::min(u.size(), v.size()), s))
        Report_Overflow("Rational_Dot_Product");
    return s;
}

Rational_Matrix Rational_MatMul(const Rational_Matrix& A, const Rational_Matrix& B) {
    Rational_Matrix C(A.rows(), B.cols(), Zero);
    const std::size_t inner = std::min(A.cols(), B.rows());
    bool ok = true;
    for (std::size_t j = 0; j < C.cols(); ++j)
        for (std::size_t i = 0; i < C.rows(); ++i)
            ok = Dot(A.data() + i, A.rows(), B.data() + j * B.rows(), 1, inner, C(i, j)) && ok;
    if (!ok) Report_Overflow("Rational_MatMul");
    return C;
}

Rational Rational_Sum(std::span<const Rational> v) {
    Rational s = Zero;
    for (const Rational& x : v)
        if (!D::Add(s, x, s)) {
            Report_Overflow("Rational_Sum");
            return Zero;
        }
    return s;
}

Rational Trace(const Rational_Matrix& A) {
    if (A.rows() != A.cols()) {
        Report("Error in Trace: matrix is not a square matrix!");
        return Zero;
    }
    Rational s = Zero;
    for (std::size_t i = 0; i < A.rows(); ++i)
        if (!D::Add(s, A(i, i), s)) {
            Report_Overflow("Trace");
            return Zero;
        }
    return s;
}

Rational Rational_Determinant(const Rational_Matrix& A) {
    const std::size_t n = A.rows();
    if (n == 0) return Zero;
    if (A.cols() < n) {
        Report("Error in Rational_Determinant: the matrix has fewer columns than rows");
        return Zero;
    }
    if (n == 1) return A(0, 0);
    if (Has_Zero_Denominator(A)) {
        Report("Error in Rational_Determinant: an entry has a zero denominator");
        return Zero;
    }
    // Exact elimination: the same value as the cofactor expansion in n^3
    // operations instead of n!.
    Rational_Matrix W(n, n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i) W(i, j) = A(i, j);
    Rational det = One;
    bool negative = false;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        while (p < n && Is_Zero(W(p, c))) ++p;
        if (p == n) return Zero;
        if (p != c) {
            for (std::size_t k = c; k < n; ++k) std::swap(W(c, k), W(p, k));
            negative = !negative;
        }
        bool ok = D::Mul(det, W(c, c), det);
        for (std::size_t r = c + 1; r < n && ok; ++r) {
            if (Is_Zero(W(r, c))) continue;
            Rational f, t;
            ok = D::Div(W(r, c), W(c, c), f);
            for (std::size_t k = c + 1; k < n && ok; ++k)
                ok = D::Mul(f, W(c, k), t) && D::Sub(W(r, k), t, W(r, k));
        }
        if (!ok) {
            if (Wide_Determinant(A, det)) return det;
            Report_Overflow("Rational_Determinant");
            return Zero;
        }
    }
    if (negative && !D::Negate(det, det)) Report_Overflow("Rational_Determinant");
    return det;
}

void Rational_Identity_Matrix(int n, Rational_Matrix& M) {
    if (n <= 0) return;
    M = Rational_Matrix::identity(std::size_t(n));
}

bool Rational_Vector_EQ(std::span<const Rational> u, std::span<const Rational> v) {
    if (u.size() != v.size()) return false;
    for (std::size_t i = 0; i < u.size(); ++i)
        if (!D::Cross_Equal(u[i], v[i])) return false;
    return true;
}

bool Rational_Matrix_EQ(const Rational_Matrix& A, const Rational_Matrix& B) {
    if (A.rows() != B.rows() || A.cols() != B.cols()) return false;
    return Rational_Vector_EQ({A.data(), A.size()}, {B.data(), B.size()});
}

std::string Rational_To_String(Rational r) {
    Rational shown = r;
    if (r.Denominator != 0 && !D::Reduce(r.Numerator, r.Denominator, shown)) shown = r;
    std::string text = std::to_string(shown.Numerator);
    if (shown.Denominator != 1) text += "/" + std::to_string(shown.Denominator);
    return LTCX_Text::Fixed_Text(text, 81);
}

std::vector<Rational> Rational_MatVec(const Rational_Matrix& M, std::span<const Rational> v) {
    std::vector<Rational> result(v.size(), Zero);
    const std::size_t c = std::min(M.cols(), v.size());
    if (M.rows() < c) Report("Error in Rational_MatVec: the matrix has fewer rows than the product needs");
    bool ok = true;
    for (std::size_t i = 0; i < std::min(c, M.rows()); ++i)
        ok = Dot(M.data() + i, M.rows(), v.data(), 1, c, result[i]) && ok;
    if (!ok) Report_Overflow("Rational_MatVec");
    return result;
}

// ---------------------------------------------------------------------------
// Row echelon form, rank and Smith normal form

void Rational_RowEchelonForm(Rational_Matrix& M) { Row_Echelon(M, nullptr, "Rational_RowEchelonForm"); }

void Rational_RowEchelonForm_T(Rational_Matrix& M, Rational_Matrix& T) {
    Row_Echelon(M, &T, "Rational_RowEchelonForm_T");
}

void Rational_Rank(const Rational_Matrix& M, int& rank) {
    Rational_Matrix W = M;
    Row_Echelon(W, nullptr, "Rational_Rank");
    int zero_rows = 0;
    for (std::size_t i = 0; i < W.rows(); ++i) {
        bool zero = true;
        for (std::size_t j = 0; j < W.cols() && zero; ++j) zero = Is_Zero(W(i, j));
        zero_rows += zero;
    }
    rank = int(W.rows()) - zero_rows;
}

void Rational_SmithNormalForm(const Rational_Matrix& M, Rational_Matrix& Dm, Rational_Matrix& P,
                              Rational_Matrix& Q) {
    using LTCX_Math_General::Smith_Status;
    const std::size_t n = M.rows(), m = M.cols();
    Dm = M;
    P = Rational_Matrix::identity(n);
    Q = Rational_Matrix::identity(m);
    if (Has_Zero_Denominator(M)) {
        Report("Error in Rational_SmithNormalForm: an entry has a zero denominator");
        return;
    }
    // Common denominator L, then the integer matrix L M.
    std::int64_t L = 1;
    for (std::size_t k = 0; k < M.size(); ++k) {
        Rational q;
        const std::int64_t d =
            D::Reduce(M.data()[k].Numerator, M.data()[k].Denominator, q) ? q.Denominator : 0;
        const std::int64_t g = d ? std::int64_t(D::Gcd_Magnitude<std::uint64_t>(L, d)) : 1;
        if (d == 0 || __builtin_mul_overflow(L / g, d, &L)) {
            Report_Overflow("Rational_SmithNormalForm");
            return;
        }
    }
    LTCX_Math::Matrix<std::int64_t> N(n, m), Dn, Pn, Qn;
    for (std::size_t j = 0; j < m; ++j)
        for (std::size_t i = 0; i < n; ++i) {
            Rational q;
            D::Reduce(M(i, j).Numerator, M(i, j).Denominator, q);
            if (__builtin_mul_overflow(q.Numerator, L / q.Denominator, &N(i, j))) {
                Report_Overflow("Rational_SmithNormalForm");
                return;
            }
        }
    switch (LTCX_Math_General::SmithNormalForm_Checked(N, Dn, Pn, Qn)) {
        case Smith_Status::Done:
            break;
        case Smith_Status::No_Convergence:
            Report("Error in Rational_SmithNormalForm. Unable to diagonalize matrix.");
            return;
        default:
            Report_Overflow("Rational_SmithNormalForm");
            return;
    }
    for (std::size_t j = 0; j < m; ++j)
        for (std::size_t i = 0; i < n; ++i) D::Reduce(Dn(i, j), L, Dm(i, j));
    for (std::size_t k = 0; k < P.size(); ++k) P.data()[k] = {Pn.data()[k], 1};
    for (std::size_t k = 0; k < Q.size(); ++k) Q.data()[k] = {Qn.data()[k], 1};
}

// ---------------------------------------------------------------------------
// Inverses

void Rational_Inverse_Matrix(const Rational_Matrix& A, Rational_Matrix& B) {
    if (A.rows() != A.cols()) {
        Report("Error in Rational_Inverse_Matrix: the provided matrix is not square!");
        return;
    }
    B = A;
    const std::size_t n = A.rows();
    if (n < 1) return;
    if (Has_Zero_Denominator(A)) {
        Report("Error in Rational_Inverse_Matrix: an entry has a zero denominator");
        return;
    }
    std::vector<std::size_t> pr(n), pc(n);
    // The 64-bit elimination's partial sums can overflow where the inverse
    // fits: then the fraction-free one decides.
    auto overflow = [&] {
        bool singular = false;
        if (Wide_Inverse(A, B, singular)) return;
        if (singular)
            Report("Error in Rational_Inverse_Matrix: singular matrix");
        else
            Report_Overflow("Rational_Inverse_Matrix");
    };
    // Exchange of rows (columns) i and k, negating the one that leaves i.
    auto exchange_rows = [&](std::size_t i, std::size_t k) {
        for (std::size_t x = 0; x < n; ++x) {
            const Rational t = B(i, x);
            B(i, x) = B(k, x);
            if (!D::Negate(t, B(k, x))) return false;
        }
        return true;
    };
    auto exchange_cols = [&](std::size_t i, std::size_t k) {
        for (std::size_t x = 0; x < n; ++x) {
            const Rational t = B(x, i);
            B(x, i) = B(x, k);
            if (!D::Negate(t, B(x, k))) return false;
        }
        return true;
    };
    for (std::size_t u = 0; u < n; ++u) {
        // Full pivoting; ties go to the later entry, rows outermost.
        Rational max = Zero;
        for (std::size_t j = u; j < n; ++j)
            for (std::size_t i = u; i < n; ++i)
                if (!D::Abs_Less(B(j, i), max)) max = B(j, i), pr[u] = j, pc[u] = i;
        if (Is_Zero(max)) {
            Report("Error in Rational_Inverse_Matrix: singular matrix");
            return;
        }
        if ((pr[u] != u && !exchange_rows(u, pr[u])) || (pc[u] != u && !exchange_cols(u, pc[u])))
            return overflow();
        const Rational r{max.Denominator, max.Numerator};  // the reciprocal as it stands
        for (std::size_t l = 0; l < n; ++l)
            if (l != u && (!D::Mul(B(l, u), r, B(l, u)) || !D::Negate(B(l, u), B(l, u)))) return overflow();
        for (std::size_t i = 0; i < n; ++i) {
            if (i == u) continue;
            for (std::size_t k = 0; k < n; ++k) {
                if (k == u) continue;
                Rational p;
                if (!D::Mul(B(k, u), B(u, i), p) || !D::Add(B(k, i), p, B(k, i))) return overflow();
            }
        }
        for (std::size_t l = 0; l < n; ++l)
            if (l != u && !D::Mul(B(u, l), r, B(u, l))) return overflow();
        B(u, u) = r;
    }
    for (std::size_t l = n; l-- > 0;) {
        if (pr[l] > l && !exchange_cols(pr[l], l)) return overflow();
        if (pc[l] > l && !exchange_rows(pc[l], l)) return overflow();
    }
}

void Rational_Inverse_Via_Real(const Rational_Matrix& A, Rational_Matrix& B) {
    if (A.rows() != A.cols()) {
        Report("Error: the provided matrix is not square!");
        return;
    }
    ERR_Rational = false;
    const std::size_t n = A.rows();
    if (n == 0) {
        B = A;
        return;
    }
    LTCX_Math::Matrix<double> real(n, n), inverse;
    for (std::size_t k = 0; k < A.size(); ++k) real.data()[k] = Rational_To_Real_DP(A.data()[k]);
    bool singular = false;
    LTCX_Math_General::Invert_Matrix_dp(real, inverse, singular);
    if (singular) {
        Report("Singular Matrix!");
        return;
    }
    Rational_Matrix candidate(n, n);
    for (std::size_t k = 0; k < candidate.size(); ++k) {
        candidate.data()[k] = Rational_Assign_Real_DP(inverse.data()[k]);
        if (ERR_Rational) return;  // not a finite number, or beyond the 64-bit range
    }
    // The bounded fractions may miss the true inverse: accept only an exact one.
    const Rational_Matrix product = Rational_MatMul(A, candidate);
    if (ERR_Rational) return;
    if (!Rational_Matrix_EQ(product, Rational_Matrix::identity(n))) {
        Report("Error in Rational_Inverse_Via_Real: the inverse needs denominators above Max_Denominator");
        return;
    }
    B = std::move(candidate);
}

// ---------------------------------------------------------------------------
// Extreme values and predicates

Rational Rational_MaxVal(std::span<const Rational> v) {
    Rational best = Max_Start;
    Extreme(v.data(), v.size(), best, Greater);
    return best;
}
Rational Rational_MaxVal(const Rational_Matrix& A) { return Rational_MaxVal(std::span(A.data(), A.size())); }
Rational Rational_MinVal(std::span<const Rational> v) {
    Rational best = Min_Start;
    Extreme(v.data(), v.size(), best, Less);
    return best;
}
Rational Rational_MinVal(const Rational_Matrix& A) { return Rational_MinVal(std::span(A.data(), A.size())); }

int Rational_MaxLoc(std::span<const Rational> v) {
    Rational best = Max_Start;
    return int(Extreme(v.data(), v.size(), best, Greater));
}
int Rational_MinLoc(std::span<const Rational> v) {
    Rational best = Min_Start;
    return int(Extreme(v.data(), v.size(), best, Less));
}
std::array<std::int64_t, 2> Rational_MaxLoc(const Rational_Matrix& A) {
    Rational best = Max_Start;
    return Matrix_Location(A, Extreme(A.data(), A.size(), best, Greater));
}
std::array<std::int64_t, 2> Rational_MinLoc(const Rational_Matrix& A) {
    Rational best = Min_Start;
    return Matrix_Location(A, Extreme(A.data(), A.size(), best, Less));
}

bool Rational_Is_Integer(std::span<const Rational> v) {
    return std::all_of(v.begin(), v.end(), [](Rational q) { return q.Denominator == 1; });
}
bool Rational_Is_Integer(const Rational_Matrix& A) {
    return Rational_Is_Integer(std::span(A.data(), A.size()));
}

bool Rational_Is_DiagonalMatrix(const Rational_Matrix& A) {
    for (std::size_t i = 0; i < A.rows(); ++i)
        for (std::size_t j = 0; j < A.cols(); ++j)
            if (i != j && !Is_Zero(A(i, j))) return false;
    return true;
}

bool Rational_Is_NullVector(std::span<const Rational> v) { return std::all_of(v.begin(), v.end(), Is_Zero); }

bool Rational_Co_Linear(std::span<const Rational> u, std::span<const Rational> v, int n) {
    if (n < 1) return true;
    const std::size_t len = std::size_t(n);
    if (len > u.size() || len > v.size()) {
        Report("Error in Rational_Co_Linear: the length exceeds a vector");
        return false;
    }
    const auto first_nonzero = [len](std::span<const Rational> x) {
        std::size_t k = 0;
        while (k < len && Is_Zero(x[k])) ++k;
        return k;
    };
    const std::size_t k = first_nonzero(u);
    if (k != first_nonzero(v)) return false;
    if (k == len) return true;
    Rational r;
    if (!D::Make(Int128(u[k].Numerator) * v[k].Denominator, Int128(u[k].Denominator) * v[k].Numerator, r)) {
        Report_Overflow("Rational_Co_Linear");
        return false;
    }
    for (std::size_t i = 0; i < len; ++i) {
        Rational t, d;
        if (!D::Mul(r, v[i], t) || !D::Sub(u[i], t, d)) {
            Report_Overflow("Rational_Co_Linear");
            return false;
        }
        if (!Is_Zero(d)) return false;
    }
    return true;
}

}  // namespace LTCX_Rational
