/*
 * Implements the predicates as a few templates in an unnamed namespace, with typed public
 * functions that mostly choose an element type and forward to them; the three proportionality
 * tests are written out in full. Control runs the same way in the routines that take an order: an
 * order of zero or less succeeds, an order beyond the data fails, and only then does a loop index
 * the elements. Loops leave at the first element that decides the answer. Comparisons against a
 * tolerance are mostly phrased as "not within", so that a NaN difference counts as a mismatch.
 */
#include "math/tolerance_predicates.hpp"

#include <limits>

namespace LTCX_Math_General {

using LTCX_Math::Mat3;
using LTCX_Math::Matrix;

namespace {

// Size of a span as an order: large spans do not wrap to a negative int.
inline bool Holds(std::size_t size, int n) { return std::size_t(n) <= size; }

// Stops at the first element that fails the test. With no elements nothing can fail, so an empty
// vector counts as null and also as integral.
template <class T, class Test>
bool All_Of(std::span<const T> v, Test test) {
    for (const T& x : v)
        if (!test(x)) return false;
    return true;
}

template <class T, class Test>
bool All_Of(const Mat3<T>& a, Test test) {
    for (const auto& row : a)
        for (const T& x : row)
            if (!test(x)) return false;
    return true;
}

// Compares the first n elements, integers exactly and reals within Epss. Elements after the first
// n have no influence: (1, 2, 9) and (1, 2, 5) are equal for n = 2 and differ for n = 3.
template <class T>
bool Equal_Leading(std::span<const T> a, std::span<const T> b, int n) {
    // This test has to precede Holds, which converts n to an unsigned size: -1 would become larger
    // than any real size and give false instead of true.
    if (n <= 0) return true;
    if (!Holds(a.size(), n) || !Holds(b.size(), n)) return false;
    for (int i = 0; i < n; ++i) {
        if constexpr (std::is_integral_v<T>) {
            if (a[i] != b[i]) return false;
        } else {
            // Written as a negated <= because a NaN difference makes every comparison false; with
            // a plain > it would pass as equal.
            if (!(std::abs(a[i] - b[i]) <= Epss)) return false;
        }
    }
    return true;
}

// Two infinities of the same sign do not match here: their difference is NaN, which is not <=
// Epss.
template <class T>
inline bool Same_Element(T x, T y) {
    if constexpr (std::is_integral_v<T>)
        return x == y;
    else
        return std::abs(x - y) <= Epss;
}

// Checks no sizes itself: both matrices must hold rows x cols elements, which the callers below
// establish first. With zero rows or columns the result is true.
template <class T>
bool Equal_Block(const Matrix<T>& a, const Matrix<T>& b, std::size_t rows, std::size_t cols) {
    for (std::size_t j = 0; j < cols; ++j)
        for (std::size_t i = 0; i < rows; ++i)
            if (!Same_Element(a(i, j), b(i, j))) return false;
    return true;
}

template <class T>
bool Equal_Block(const Mat3<T>& a, const Mat3<T>& b, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i)
            if (!Same_Element(a[i][j], b[i][j])) return false;
    return true;
}

template <class T>
bool Equal_Matrix_N(const Matrix<T>& a, const Matrix<T>& b, int n) {
    if (n <= 0) return true;
    const std::size_t k = std::size_t(n);
    // Both dimensions of both matrices must reach n, so the matrices may be rectangular and of
    // different shapes as long as each contains the leading block.
    if (k > a.rows() || k > a.cols() || k > b.rows() || k > b.cols()) return false;
    return Equal_Block(a, b, k, k);
}

// The order of the arguments matters. A 2 x 2 matrix matches a 3 x 3 one whose leading block
// agrees with it, but with the two swapped the answer is false, since the second is then the
// smaller.
template <class T>
bool Equal_Matrix_Full(const Matrix<T>& a, const Matrix<T>& b) {
    if (b.rows() < a.rows() || b.cols() < a.cols()) return false;
    return Equal_Block(a, b, a.rows(), a.cols());
}

template <class T>
bool Equal_Mat3_N(const Mat3<T>& a, const Mat3<T>& b, int n) {
    if (n <= 0) return true;
    if (n > 3) return false;
    return Equal_Block(a, b, std::size_t(n));
}

// Looks at i != j over the full shape: in a 2 x 3 matrix the whole third column is off the
// diagonal and must be small. A matrix with no off-diagonal elements passes, and a NaN on the
// diagonal goes unnoticed.
template <class T, class Small>
bool Diagonal(const Matrix<T>& a, Small small) {
    for (std::size_t j = 0; j < a.cols(); ++j)
        for (std::size_t i = 0; i < a.rows(); ++i)
            if (i != j && !small(a(i, j))) return false;
    return true;
}

template <class T, class Small>
bool Diagonal(const Mat3<T>& a, Small small) {
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 3; ++i)
            if (i != j && !small(a[i][j])) return false;
    return true;
}

constexpr float Null_Tol_sp = 1.0e-5f;
constexpr double Null_Tol_dp = 1.0e-8;

inline bool Small_I(int x) { return x == 0; }
inline bool Small_R(float x) { return std::abs(x) <= Null_Tol_sp; }
inline bool Small_D(double x) { return std::abs(x) <= Null_Tol_dp; }

template <class T>
bool In_Limits_T(int n, const Matrix<T>& limits, std::span<const T> x) {
    if (n <= 0) return true;
    const std::size_t k = std::size_t(n);
    // The table may have more rows or columns than needed; the surplus is ignored. Bounds are
    // inclusive, and a column whose lower bound exceeds its upper one admits no value.
    if (limits.rows() < 2 || limits.cols() < k || x.size() < k) return false;
    for (std::size_t i = 0; i < k; ++i)
        if (!(limits(0, i) <= x[i] && x[i] <= limits(1, i))) return false;  // a NaN fails both
    return true;
}

// Scans once, keeping the best value so far and its position counted from 1. For the maximum of
// (3, 7, 7), 3 beats the start value, 7 beats 3, and the second 7 beats nothing, so the result is
// 2.
template <class T, bool Max>
int Extreme(std::span<const T> v) {
    T best;
    // Reals start from an infinity so that every finite value can win: for the maximum of
    // (-infinity, lowest()) the answer is 2, which a start at lowest() would miss.
    if constexpr (std::numeric_limits<T>::has_infinity)
        best = Max ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    else
        best = Max ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
    int at = 1;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The strict comparison keeps the first of several equal extremes. It is also false for a
        // NaN, which is therefore passed over: (NaN, 2, 5) has its maximum at 3.
        const bool better = Max ? v[i] > best : v[i] < best;
        if (better) {
            best = v[i];
            at = int(i + 1);
        }
    }
    return at;
}

// Modulus in double precision, as the complex predicates compare it.
inline double Abs_dp(Complex_sp z) { return std::sqrt(double(z.real()) * z.real() + double(z.imag()) * z.imag()); }

}  // namespace

// ---- Zbelong ------------------------------------------------------------------

bool Zbelongv(std::span<const float> v) { return All_Of(v, [](float x) { return Zbelongn(x); }); }
bool Zbelongv_dp(std::span<const double> v) { return All_Of(v, [](double x) { return Zbelongn_dp(x); }); }
// The test treats each element alone, so the matrix can be passed as one flat run of its storage.
bool Zbelongm(const Matrix<float>& a) { return Zbelongv(std::span<const float>(a.data(), a.size())); }
bool Zbelongm_dp(const Matrix<double>& a) { return Zbelongv_dp(std::span<const double>(a.data(), a.size())); }
bool Zbelongm(const Mat3<float>& a) { return All_Of(a, [](float x) { return Zbelongn(x); }); }
bool Zbelongm_dp(const Mat3<double>& a) { return All_Of(a, [](double x) { return Zbelongn_dp(x); }); }

// ---- Co_Linear --------------------------------------------------------------

bool Co_Linear_R(std::span<const float> a, std::span<const float> b, int n) {
    if (n <= 0) return true;
    if (!Holds(a.size(), n) || !Holds(b.size(), n)) return false;
    // One copy of the tolerance serves both the search for the leading components and the final
    // comparison.
    const float eps = Epss;
    int ia = -1, ib = -1;
    for (int i = 0; i < n && ia < 0; ++i)
        if (std::abs(a[i]) > eps) ia = i;
    for (int i = 0; i < n && ib < 0; ++i)
        if (std::abs(b[i]) > eps) ib = i;
    // Also rejects the case where just one vector is negligible: (0, 0) against (1, 0) gives ia =
    // -1 and ib = 0.
    if (ia != ib) return false;
    if (ia < 0) return true;  // both negligible
    // The divisor was found by the search to exceed eps in size, so it is not zero. For a = (0, 2,
    // 4) and b = (0, 1, 2) both searches stop at index 1, c is 2, and each difference a - c b is
    // 0.
    const float c = a[ia] / b[ia];
    // The tolerance applies on the scale of a, because b is multiplied by c first. Swapping two
    // vectors of very different length can therefore change the answer in borderline cases.
    for (int k = 0; k < n; ++k)
        if (!(std::abs(a[k] - c * b[k]) <= eps)) return false;
    return true;
}

bool Co_Linear_C(std::span<const Complex_sp> a, std::span<const Complex_sp> b, int n) {
    if (n <= 0) return true;
    if (!Holds(a.size(), n) || !Holds(b.size(), n)) return false;
    const double eps = Epss;
    int ia = -1, ib = -1;
    for (int i = 0; i < n && ia < 0; ++i)
        if (Abs_dp(a[i]) > eps) ia = i;
    for (int i = 0; i < n && ib < 0; ++i)
        if (Abs_dp(b[i]) > eps) ib = i;
    if (ia != ib) return false;
    if (ia < 0) return true;
    // The ratio is complex, so vectors that differ by a common phase are proportional too: (i, 2i)
    // against (1, 2) gives c = i.
    const Complex_sp c = a[ia] / b[ia];
    for (int k = 0; k < n; ++k)
        if (!(Abs_dp(a[k] - c * b[k]) <= eps)) return false;
    return true;
}

bool Co_Linear_I(std::span<const int> a, std::span<const int> b, int n) {
    if (n <= 0) return true;
    if (!Holds(a.size(), n) || !Holds(b.size(), n)) return false;
    const float eps = Epss;
    int ia = -1, ib = -1;
    for (int i = 0; i < n && ia < 0; ++i)
        if (a[i] != 0) ia = i;
    for (int i = 0; i < n && ib < 0; ++i)
        if (b[i] != 0) ib = i;
    if (ia != ib) return false;
    if (ia < 0) return true;
    // Dividing as floats keeps fractional ratios: (2, 4) against (3, 6) needs c = 2/3, where an
    // integer quotient would be 0 and leave a difference of 2.
    const float c = float(a[ia]) / float(b[ia]);
    for (int k = 0; k < n; ++k)
        if (!(std::abs(float(a[k]) - c * float(b[k])) <= eps)) return false;
    return true;
}

// ---- equality ---------------------------------------------------------------

bool Equal_Vector_I(std::span<const int> a, std::span<const int> b, int n) { return Equal_Leading(a, b, n); }
bool Equal_Vector_R(std::span<const float> a, std::span<const float> b, int n) { return Equal_Leading(a, b, n); }

bool Equal_Vector_I_Full(std::span<const int> a, std::span<const int> b) {
    // Sizes are compared here because Equal_Leading asks only that both vectors hold n elements,
    // not that they end there.
    return a.size() == b.size() && (a.empty() || Equal_Leading(a, b, int(a.size())));
}
bool Equal_Vector_R_Full(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= Epss)) return false;
    return true;
}

bool Equal_Matrix_I(const Matrix<int>& a, const Matrix<int>& b, int n) { return Equal_Matrix_N(a, b, n); }
bool Equal_Matrix_R(const Matrix<float>& a, const Matrix<float>& b, int n) { return Equal_Matrix_N(a, b, n); }
bool Equal_Matrix_I(const Mat3<int>& a, const Mat3<int>& b, int n) { return Equal_Mat3_N(a, b, n); }
bool Equal_Matrix_R(const Mat3<float>& a, const Mat3<float>& b, int n) { return Equal_Mat3_N(a, b, n); }
bool Equal_Matrix_I_Full(const Matrix<int>& a, const Matrix<int>& b) { return Equal_Matrix_Full(a, b); }
bool Equal_Matrix_R_Full(const Matrix<float>& a, const Matrix<float>& b) { return Equal_Matrix_Full(a, b); }
// A Mat3 is 3 x 3 by type, so the block comparison needs no size check before it.
bool Equal_Matrix_I_Full(const Mat3<int>& a, const Mat3<int>& b) { return Equal_Block(a, b, 3); }
bool Equal_Matrix_R_Full(const Mat3<float>& a, const Mat3<float>& b) { return Equal_Block(a, b, 3); }

// ---- null vectors, diagonal matrices -------------------------------------------

bool Is_Null_Vector_I(std::span<const int> v) { return All_Of(v, Small_I); }
bool Is_Null_Vector_R(std::span<const float> v) { return All_Of(v, Small_R); }
bool Is_Null_Vector_D(std::span<const double> v) { return All_Of(v, Small_D); }

bool Is_Diagonal_Matrix_I(const Matrix<int>& a) { return Diagonal(a, Small_I); }
bool Is_Diagonal_Matrix_R(const Matrix<float>& a) { return Diagonal(a, Small_R); }
bool Is_Diagonal_Matrix_D(const Matrix<double>& a) { return Diagonal(a, Small_D); }
bool Is_Diagonal_Matrix(const Mat3<int>& a) { return Diagonal(a, Small_I); }
bool Is_Diagonal_Matrix(const Mat3<float>& a) { return Diagonal(a, Small_R); }
bool Is_Diagonal_Matrix(const Mat3<double>& a) { return Diagonal(a, Small_D); }

// ---- limits and extremes ----------------------------------------------------

bool In_Limits_Int(int n, const Matrix<int>& limits, std::span<const int> x) { return In_Limits_T(n, limits, x); }
bool In_Limits_sp(int n, const Matrix<float>& limits, std::span<const float> x) { return In_Limits_T(n, limits, x); }
bool In_Limits_dp(int n, const Matrix<double>& limits, std::span<const double> x) { return In_Limits_T(n, limits, x); }

// The second template argument selects the search: true for the largest element, false for the
// smallest.
int Imaxloc_I(std::span<const int> v) { return Extreme<int, true>(v); }
int Imaxloc_R(std::span<const float> v) { return Extreme<float, true>(v); }
int Imaxloc_D(std::span<const double> v) { return Extreme<double, true>(v); }
int Iminloc_I(std::span<const int> v) { return Extreme<int, false>(v); }
int Iminloc_R(std::span<const float> v) { return Extreme<float, false>(v); }
int Iminloc_D(std::span<const double> v) { return Extreme<double, false>(v); }

}  // namespace LTCX_Math_General
