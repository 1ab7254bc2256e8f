/*
 * Checks LU decomposition, back substitution, determinants, matrix inversion and two small helpers
 * against hand-worked results and against products that must give the identity. Small matrices are
 * typed in row by row, while larger ones come from fixed pseudo-random sequences, so each run sees
 * the same numbers. Results are judged by multiplying back with the untouched input, or by
 * comparison with a plain step-by-step elimination kept here as a reference. Size errors go
 * through a shared error flag, which the tests reset around the calls that raise it so that one
 * failure does not leak into the next.
 */
#include "math/lu.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace LTCX_Math_General;
using LTCX_Math::Matrix;

namespace {

// The values are listed row by row whatever the storage order of Matrix, and n must divide their
// number, since the column count is the quotient. With n = 2 and four values, the third (k = 2)
// lands in row 2 / 2 = 1, column 2 % 2 = 0.
template <class Real> Matrix<Real> from_rows(std::size_t n, std::initializer_list<Real> rows) {
    Matrix<Real> m(n, rows.size() / n);
    std::size_t k = 0;
    for (Real v : rows) {
        m(k / m.cols(), k % m.cols()) = v;
        ++k;
    }
    return m;
}

// A well-conditioned test matrix: diagonally dominant with pseudo-random
// off-diagonal entries from a fixed linear congruential sequence.
template <class Real> Matrix<Real> test_matrix(std::size_t n) {
    Matrix<Real> m(n, n);
    unsigned state = 12345u;
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i) {
            // Unsigned arithmetic wraps by definition, so the sequence is the same wherever
            // unsigned has the same width. The shift below drops the low bits, which repeat after
            // short periods in such a generator.
            state = state * 1103515245u + 12345u;
            // The remainder runs from 0 to 2000, so entries lie between -1 and 1 in steps of
            // 0.001. The loop after this adds n / 4 to the diagonal, which is 10 for n = 40.
            m(i, j) = Real((state >> 8) % 2001) / Real(1000) - Real(1);
        }
    for (std::size_t i = 0; i < n; ++i) m(i, i) += Real(n) / Real(4);
    return m;
}

// Returns the largest absolute deviation of a * b from the identity. Both matrices must be square
// and of the same order, because only a.rows() sets the loop limits.
template <class Real> Real identity_error(const Matrix<Real>& a, const Matrix<Real>& b) {
    const std::size_t n = a.rows();
    Real worst = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            Real s = 0;
            for (std::size_t k = 0; k < n; ++k) s += a(i, k) * b(k, j);
            worst = std::max(worst, std::abs(s - (i == j ? Real(1) : Real(0))));
        }
    return worst;
}

}  // namespace

TEST(LUDecomp, ZeroRowStopsAtOnceWithTheMatrixUnchanged) {
    auto a = from_rows<float>(3, {1, 2, 3, 0, 0, 0, 4, 5, 7});
    const auto copy = a;
    // The odd start values -7, and parity 0 below, show that the call itself writes 1, 2, 3 and 1
    // even when it stops early.
    std::vector<int> piv(3, -7);
    float parity = 0;
    bool singular = false;
    LU_Decomp(a, parity, singular, piv);
    EXPECT_TRUE(singular);
    EXPECT_EQ(a, copy);
    EXPECT_EQ(parity, 1.0f);
    EXPECT_EQ(piv, (std::vector<int>{1, 2, 3}));

    Matrix<float> inv;
    std::vector<int> piv2(3, -7);
    // The inversion passes the early stop on: the output holds the unchanged input, so callers
    // must look at the flag before using it.
    Invert_Matrix(copy, inv, singular, piv2);
    EXPECT_TRUE(singular);
    EXPECT_EQ(inv, copy);
    EXPECT_EQ(piv2, (std::vector<int>{1, 2, 3}));
}

TEST(LUDecomp, TinyRowsAreSingularInSinglePrecisionOnly) {
    auto a = Matrix<float>::identity(3);
    // The same value 1e-8 must be flagged in float and accepted in double, which pins down that
    // the singularity limit depends on the precision.
    for (std::size_t i = 0; i < 3; ++i) a(i, i) = 1.0e-8f;
    float parity;
    bool singular;
    LU_Decomp(a, parity, singular);
    EXPECT_TRUE(singular);
    auto d = Matrix<double>::identity(3);
    for (std::size_t i = 0; i < 3; ++i) d(i, i) = 1.0e-8;
    double pd;
    LU_Decomp_dp(d, pd, singular);
    EXPECT_FALSE(singular);
}

TEST(LUDecomp, EqualScaledCandidatesKeepTheLowerRow) {
    // Both rows have largest element 1, so the scaled candidates in column 0 tie at 1. Without an
    // exchange l21 = 1 / 1 and u22 = 1 - 1 * 0 = 1; an exchange would give parity -1 and u22 = -1.
    auto a = from_rows<double>(2, {1, 0, 1, 1});
    std::vector<int> piv(2);
    double parity;
    bool singular;
    LU_Decomp(a, parity, singular, piv);
    EXPECT_FALSE(singular);
    EXPECT_EQ(parity, 1.0);
    EXPECT_EQ(piv, (std::vector<int>{1, 2}));
    EXPECT_EQ(a(1, 0), 1.0);  // l21
    EXPECT_EQ(a(1, 1), 1.0);  // u22
}

TEST(LUBacksub, SolvesWithLeadingZerosInTheRightHandSide) {
    const auto a = from_rows<double>(3, {2, 1, 1, 4, -6, 0, -2, 7, 2});
    // The decomposition overwrites its argument, so the original stays in a for the residual
    // below.
    auto lu = a;
    std::vector<int> piv(3);
    double parity;
    bool singular;
    LU_Decomp(lu, parity, singular, piv);
    ASSERT_FALSE(singular);
    std::vector<double> b{0, 0, 5};
    // The solution replaces the right-hand side. Here it is (-1.875, -1.25, 5), and the last row
    // gives 3.75 - 8.75 + 10 = 5.
    LU_Backsub(lu, piv, std::span<double>(b));
    for (std::size_t i = 0; i < 3; ++i) {
        double s = 0;
        for (std::size_t k = 0; k < 3; ++k) s += a(i, k) * b[k];
        EXPECT_NEAR(s, i == 2 ? 5.0 : 0.0, 1e-12);
    }
}

TEST(Determinant, SignAndLogSumAndSingular) {
    float det = 1;
    Determinant_R(from_rows<float>(2, {-2, 0, 0, 3}), 2, det);
    EXPECT_FLOAT_EQ(det, -6.0f);
    Determinant_R(from_rows<float>(2, {1, 2, 2, 4}), 2, det);
    EXPECT_EQ(det, 0.0f);
    double dd = 0;
    // Leading block of a larger matrix; the third row and column are ignored.
    Determinant_R_dp(from_rows<double>(3, {2, 1, 9, 1, 3, 9, 9, 9, 9}), 2, dd);
    EXPECT_NEAR(dd, 5.0, 1e-13);
    // A determinant beyond the range of the type: the log sum stays finite,
    // only the final exponential overflows.
    Matrix<double> big(3, 3);
    // The product is 1e600, far above the largest double of about 1.8e308.
    for (int i = 0; i < 3; ++i) big(i, i) = 1.0e200;
    Determinant_R_dp(big, 3, dd);
    EXPECT_TRUE(std::isinf(dd));
    Init_Err_MathGen();
    // Order 4 exceeds the 3 x 3 matrix: the call must raise the flag and set the result to 0,
    // replacing the infinity left from before.
    Determinant_R_dp(big, 4, dd);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(dd, 0.0);
    Init_Err_MathGen();
}

TEST(Determinant, ComplexReturnsTheDeterminantNotItsSquaredModulus) {
    using C = std::complex<float>;
    std::complex<float> det;
    // The squared modulus of 3 + 4i would be 25, so a single element is enough to tell the two
    // results apart.
    Matrix<C> one(1, 1, C(3, 4));
    Determinant_C(one, 1, det);
    EXPECT_NEAR(det.real(), 3.0f, 1e-5f);
    EXPECT_NEAR(det.imag(), 4.0f, 1e-5f);
    Matrix<C> two(2, 2);
    two(0, 0) = C(1, 0);
    two(0, 1) = C(0, 2);
    two(1, 0) = C(3, 0);
    two(1, 1) = C(4, 0);
    Determinant_C(two, 2, det);  // 1*4 - 2i*3
    EXPECT_NEAR(det.real(), 4.0f, 1e-5f);
    EXPECT_NEAR(det.imag(), -6.0f, 1e-5f);
    two(1, 1) = C(0, 6);  // second row 3 times... (3, 6i) = 3 * (1, 2i)
    Determinant_C(two, 2, det);
    EXPECT_EQ(det, C(0, 0));
}

TEST(InvertMatrix, ProductWithTheInverseIsTheIdentity) {
    for (std::size_t n : {1u, 2u, 7u, 9u, 40u}) {
        const auto a = test_matrix<double>(n);
        Matrix<double> b;
        // Starting from true makes the assertion fail if the call never writes the flag.
        bool singular = true;
        std::vector<int> piv(n);
        Invert_Matrix_dp(a, b, singular, piv);
        ASSERT_FALSE(singular) << n;
        EXPECT_LT(identity_error(a, b), 1e-13) << n;
        const auto af = test_matrix<float>(n);
        Matrix<float> bf;
        Invert_Matrix(af, bf, singular);
        ASSERT_FALSE(singular) << n;
        EXPECT_LT(identity_error(af, bf), 2e-5f) << n;
    }
}

TEST(InvertMatrix, InputAndOutputMayBeTheSameMatrix) {
    auto a = from_rows<double>(2, {4, 7, 2, 6});
    bool singular;
    // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is (6, -7; -2, 4) / 10. Writing the
    // output before the input has been read completely would spoil it.
    Invert_Matrix_dp(a, a, singular);
    ASSERT_FALSE(singular);
    EXPECT_NEAR(a(0, 0), 0.6, 1e-15);
    EXPECT_NEAR(a(0, 1), -0.7, 1e-15);
    EXPECT_NEAR(a(1, 0), -0.2, 1e-15);
    EXPECT_NEAR(a(1, 1), 0.4, 1e-15);
}

TEST(InvertMatrix, SingularCasesAreFlaggedAndGiveTheFactorsNotAnInverse) {
    bool singular = false;
    Matrix<double> b;
    // Rank 1: a negligible pivot during the decomposition.
    const auto r1 = from_rows<double>(2, {1, 2, 2, 4});
    Invert_Matrix_dp(r1, b, singular);
    EXPECT_TRUE(singular);
    EXPECT_EQ(b(1, 0), 2.0);  // tied scaled candidates: no exchange, l21 = 2
    // Regular but with a determinant below 1.0e-36.
    auto small = Matrix<double>::identity(3);
    // The determinant is 1e-39. A diagonal matrix is its own set of factors, hence the comparison
    // of b with the input.
    for (int i = 0; i < 3; ++i) small(i, i) = 1.0e-13;
    Invert_Matrix_dp(small, b, singular);
    EXPECT_TRUE(singular);
    EXPECT_EQ(b, small);
    // Undefined entries: never handed back as an inverse.
    auto bad = Matrix<double>::identity(2);
    bad(0, 1) = std::numeric_limits<double>::quiet_NaN();
    Invert_Matrix_dp(bad, b, singular);
    EXPECT_TRUE(singular);
    auto inf = Matrix<float>::identity(2);
    inf(1, 1) = std::numeric_limits<float>::infinity();
    Matrix<float> bf;
    Invert_Matrix(inf, bf, singular);
    EXPECT_TRUE(singular);
}

TEST(InvertMatrix, WrongSizesAreReported) {
    Init_Err_MathGen();
    Matrix<double> b;
    bool singular = false;
    Invert_Matrix_dp(Matrix<double>(2, 3), b, singular);
    EXPECT_TRUE(singular);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
    // One pivot entry is too few for order 2 and must be reported like a matrix that is not
    // square.
    std::vector<int> piv(1);
    Invert_Matrix_dp(Matrix<double>::identity(2), b, singular, piv);
    EXPECT_TRUE(singular);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

TEST(Matinv, FullPivotingExample) {
    // Both diagonal elements are zero, so elimination without exchanges would divide by zero at
    // once. The inverse contains only 0, 1 and 0.5, which float holds exactly, so exact comparison
    // is justified.
    auto a = from_rows<float>(2, {0, 2, 1, 0});
    EXPECT_TRUE(Matinv(a, 2));
    EXPECT_EQ(a(0, 0), 0.0f);
    EXPECT_EQ(a(0, 1), 1.0f);
    EXPECT_EQ(a(1, 0), 0.5f);
    EXPECT_EQ(a(1, 1), 0.0f);
    auto m = test_matrix<float>(12);
    auto inv = m;
    ASSERT_TRUE(Matinv(inv, 12));
    EXPECT_LT(identity_error(m, inv), 2e-5f);
}

TEST(Matinv, ZeroPivotIsReportedAndTheMatrixKept) {
    Init_Err_MathGen();
    auto a = from_rows<float>(3, {1, 2, 3, 2, 4, 6, 1, 0, 1});  // rows 1 and 2 dependent
    const auto copy = a;
    // Matinv works in place, yet on failure the caller must get the original back, not a
    // half-eliminated matrix.
    EXPECT_FALSE(Matinv(a, 3));
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(a, copy);
    Init_Err_MathGen();
    Matrix<float> zero(2, 2);
    EXPECT_FALSE(Matinv(zero, 2));
    EXPECT_EQ(zero, Matrix<float>(2, 2));
    Init_Err_MathGen();
}

TEST(Pythag, ValuesAndUnderflow) {
    EXPECT_EQ(Pythag_sp(0, 0), 0.0f);
    EXPECT_EQ(Pythag_sp(3, 4), 5.0f);
    // Inputs below the smallest normal float give 0, not a tiny length. The double case after it
    // would overflow if 3e200 were squared directly.
    EXPECT_EQ(Pythag_sp(1.0e-39f, 1.0e-39f), 0.0f);
    EXPECT_NEAR(Pythag_dp(3e200, 4e200), 5e200, 1e186);
    EXPECT_EQ(Pythag_dp(-5, 12), 13.0);
}

TEST(Outerprod, ElementIsProductOfTheFactors) {
    const std::vector<double> a{1, 2, 3}, b{4, 5};
    const auto m = Outerprod_dp(a, b);
    ASSERT_EQ(m.rows(), 3u);
    ASSERT_EQ(m.cols(), 2u);
    EXPECT_EQ(m(2, 1), 15.0);
    EXPECT_EQ(m(1, 0), 8.0);
}

namespace {

// The elimination step by step, with whole-row exchanges, as a reference
// for the panel arrangement of LU_Decomp.
void reference_lu(Matrix<double>& a, std::vector<int>& piv, double& parity) {
    const std::size_t n = a.rows();
    std::vector<double> s(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k) s[i] = std::max(s[i], std::abs(a(i, k)));
    // From here on s holds reciprocals of the row maxima, so a row of zeros is not allowed.
    for (auto& v : s) v = 1.0 / v;
    parity = 1;
    for (std::size_t j = 0; j < n; ++j) {
        std::size_t p = j;
        // Starting at -1 accepts the first candidate even if it is 0, and the strict comparison
        // keeps the lower row index on ties, as LU_Decomp must.
        double best = -1;
        for (std::size_t i = j; i < n; ++i)
            if (s[i] * std::abs(a(i, j)) > best) best = s[i] * std::abs(a(i, j)), p = i;
        if (p != j) {
            // The exchange covers all columns, including the multipliers left of j, so that they
            // stay with their rows.
            for (std::size_t k = 0; k < n; ++k) std::swap(a(p, k), a(j, k));
            parity = -parity;
            // Only s[p] needs a new value, because row j is finished and its scale is not read
            // again.
            s[p] = s[j];
        }
        // Records the 1-based row exchanged at step j, not a finished permutation.
        piv[j] = int(p + 1);
        for (std::size_t i = j + 1; i < n; ++i) a(i, j) /= a(j, j);
        for (std::size_t i = j + 1; i < n; ++i)
            for (std::size_t k = j + 1; k < n; ++k) a(i, k) -= a(i, j) * a(j, k);
    }
}

// Entries lie between -1 and 1 in steps of 0.0001. The diagonal is not raised as in test_matrix,
// so pivoting has real work to do.
Matrix<double> general_matrix(std::size_t n, unsigned seed) {
    Matrix<double> m(n, n);
    unsigned state = seed;
    for (std::size_t k = 0; k < m.size(); ++k) {
        state = state * 1103515245u + 12345u;
        m.data()[k] = double((state >> 8) % 20001) / 10000.0 - 1.0;
    }
    return m;
}

}  // namespace

TEST(LUDecomp, PanelsGiveExactlyTheStepByStepFactors) {
    // Sizes 31, 32 and 33 lie on both sides of a power of two, and the larger ones need more than
    // one panel if panels are about that wide.
    for (std::size_t n : {5u, 31u, 32u, 33u, 70u, 130u}) {
        const auto a = general_matrix(n, unsigned(n));
        auto mine = a, ref = a;
        std::vector<int> p1(n), p2(n);
        double par1, par2;
        bool singular;
        LU_Decomp_dp(mine, par1, singular, p1);
        ASSERT_FALSE(singular);
        reference_lu(ref, p2, par2);
        EXPECT_EQ(p1, p2) << n;
        EXPECT_EQ(par1, par2) << n;
        // Exact equality also fixes the rounding: dividing by the pivot and multiplying by its
        // reciprocal, for example, can differ in the last bit.
        EXPECT_TRUE(mine == ref) << n;
    }
}

TEST(InvertMatrix, GeneralMatricesWithRowExchanges) {
    for (std::size_t n : {3u, 33u, 77u, 150u}) {
        const auto a = general_matrix(n, 99u + unsigned(n));
        Matrix<double> b;
        bool singular;
        std::vector<int> piv(n);
        Invert_Matrix_dp(a, b, singular, piv);
        ASSERT_FALSE(singular) << n;
        int exchanges = 0;
        // A pivot entry equal to its own 1-based position means no exchange at that step. Order 3
        // may need none, so it is left out of the check.
        for (std::size_t i = 0; i < n; ++i) exchanges += piv[i] != int(i + 1);
        if (n > 3) {
            EXPECT_GT(exchanges, 0);
        }
        EXPECT_LT(identity_error(a, b), 1e-9) << n;
        // The column solve of the inverse and LU_Backsub agree.
        auto lu = a;
        double parity;
        LU_Decomp_dp(lu, parity, singular, piv);
        std::vector<double> e(n, 0.0);
        // Solving for unit vector n / 2 gives that column of the inverse. The tolerance below
        // grows with the element, since large solutions carry larger absolute errors.
        e[n / 2] = 1.0;
        LU_Backsub_dp(lu, piv, std::span<double>(e));
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(e[i], b(i, n / 2), 1e-10 * (1 + std::abs(e[i])));
    }
}
