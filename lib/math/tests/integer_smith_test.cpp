#include "math/integer_smith.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace LTCX_Math_General;
using LTCX_Math::Matrix;

namespace {

using Rows = std::vector<std::vector<std::int64_t>>;

template <class Int = int>
Matrix<Int> From_Rows(const Rows& rows) {
    Matrix<Int> m(rows.size(), rows.empty() ? 0 : rows[0].size());
    for (std::size_t i = 0; i < m.rows(); ++i)
        for (std::size_t j = 0; j < m.cols(); ++j) m(i, j) = static_cast<Int>(rows[i][j]);
    return m;
}

template <class A, class B>
Matrix<std::int64_t> Product(const Matrix<A>& a, const Matrix<B>& b) {
    Matrix<std::int64_t> c(a.rows(), b.cols());
    for (std::size_t i = 0; i < a.rows(); ++i)
        for (std::size_t j = 0; j < b.cols(); ++j)
            for (std::size_t k = 0; k < a.cols(); ++k) c(i, j) += std::int64_t(a(i, k)) * b(k, j);
    return c;
}

using Wide = __int128;

// Determinant by cofactors of the rows `rows` and the columns `cols`, in 128
// bits: the cofactors of 64-bit transforms do not fit in 64.
template <class Int>
Wide Wide_Minor(const Matrix<Int>& a, std::vector<std::size_t> rows, std::vector<std::size_t> cols) {
    if (rows.size() == 1) return a(rows[0], cols[0]);
    Wide det = 0, sign = 1;
    const std::size_t r = rows[0];
    rows.erase(rows.begin());
    for (std::size_t k = 0; k < cols.size(); ++k, sign = -sign) {
        auto rest = cols;
        rest.erase(rest.begin() + k);
        det += sign * Wide(a(r, cols[k])) * Wide_Minor(a, rows, rest);
    }
    return det;
}

template <class Int>
std::int64_t Minor(const Matrix<Int>& a, std::vector<std::size_t> rows, std::vector<std::size_t> cols) {
    const Wide det = Wide_Minor(a, std::move(rows), std::move(cols));
    EXPECT_TRUE(det >= Wide(INT64_MIN) && det <= Wide(INT64_MAX)) << "a minor beyond 64 bits";
    return std::int64_t(det);
}

template <class Int>
std::int64_t Determinant(const Matrix<Int>& a) {
    std::vector<std::size_t> idx(a.rows());
    std::iota(idx.begin(), idx.end(), 0);
    return Minor(a, idx, idx);
}

// gcd of all k x k minors: the k-th determinantal divisor, d1 d2 ... dk.
std::int64_t Determinantal_Divisor(const Matrix<int>& a, std::size_t k) {
    std::int64_t g = 0;
    const auto subsets = [](std::size_t n, std::size_t k) {
        std::vector<std::vector<std::size_t>> out;
        for (unsigned mask = 0; mask < (1u << n); ++mask) {
            if (std::size_t(__builtin_popcount(mask)) != k) continue;
            std::vector<std::size_t> s;
            for (std::size_t i = 0; i < n; ++i)
                if (mask & (1u << i)) s.push_back(i);
            out.push_back(s);
        }
        return out;
    };
    for (const auto& rows : subsets(a.rows(), k))
        for (const auto& cols : subsets(a.cols(), k)) g = std::gcd(g, Minor(a, rows, cols));
    return g;
}

}  // namespace

TEST(IntegerRowEchelonForm, WorkedValues) {
    struct Case {
        Rows in, out;
    };
    const Case cases[] = {
        {{{2, 4}, {3, 5}}, {{1, 1}, {0, 2}}}, {{{0, 0, 1}, {0, 2, 4}}, {{0, 2, 4}, {0, 0, 1}}},
        {{{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}}, {{{-3}}, {{3}}},
        {{{6}, {4}, {-10}}, {{2}, {0}, {0}}},
    };
    Init_Err_MathGen();
    for (const auto& c : cases) {
        auto a = From_Rows(c.in);
        RowEchelonForm(a);
        EXPECT_EQ(a, From_Rows(c.out));
    }
    EXPECT_FALSE(ERR_MathGen);
}

TEST(IntegerRowEchelonForm, RecordsTheRowOperations) {
    const auto a0 = From_Rows({{2, 4}, {3, 5}});
    auto a = a0;
    auto t = Matrix<int>::identity(2);
    RowEchelonForm_T(a, t);
    EXPECT_EQ(t, From_Rows({{-1, 1}, {3, -2}}));
    EXPECT_EQ(Product(t, a0), From_Rows<std::int64_t>({{1, 1}, {0, 2}}));
}

TEST(IntegerRowEchelonForm, MismatchedRecordAndOverflowAreReported) {
    Init_Err_MathGen();
    auto a = From_Rows({{2, 4}, {3, 5}});
    Matrix<int> t(3, 3);
    RowEchelonForm_T(a, t);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(a, From_Rows({{2, 4}, {3, 5}}));
    Init_Err_MathGen();
    auto big = From_Rows({{1, INT_MAX}, {-2, INT_MAX}});  // row 2 + 2 row 1 leaves the range
    RowEchelonForm(big);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
    auto edge = From_Rows({{INT_MIN}});  // its negation does not fit
    RowEchelonForm(edge);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

TEST(IntegerSmithNormalForm, WorkedValues) {
    Matrix<int> d, p, q;
    SmithNormalForm(From_Rows({{2, 4}, {6, 8}}), d, p, q);
    EXPECT_EQ(d, From_Rows({{2, 0}, {0, 4}}));
    EXPECT_EQ(p, From_Rows({{1, 0}, {3, -1}}));
    EXPECT_EQ(q, From_Rows({{1, -2}, {0, 1}}));

    SmithNormalForm(From_Rows({{1, 0, 0}, {0, 2, 0}, {0, 0, 6}}), d, p, q);
    EXPECT_EQ(d, From_Rows({{1, 0, 0}, {0, 2, 0}, {0, 0, 6}}));
    EXPECT_EQ(p, Matrix<int>::identity(3));
    EXPECT_EQ(q, Matrix<int>::identity(3));

    SmithNormalForm(From_Rows({{1, 2, 3}, {4, 5, 6}}), d, p, q);
    EXPECT_EQ(d, From_Rows({{1, 0, 0}, {0, 3, 0}}));
    EXPECT_EQ(p, From_Rows({{1, 0}, {4, -1}}));
}

TEST(IntegerSmithNormalForm, DiagonalEntriesDivideEachOther) {
    // diag(2, 3) is diagonal but not in Smith form: gcd 1, product 6.
    Matrix<int> d, p, q;
    SmithNormalForm(From_Rows({{2, 0}, {0, 3}}), d, p, q);
    EXPECT_EQ(d, From_Rows({{1, 0}, {0, 6}}));
    SmithNormalForm(From_Rows({{-3, 0}, {0, 5}}), d, p, q);
    EXPECT_EQ(d, From_Rows({{1, 0}, {0, 15}}));
    SmithNormalForm(From_Rows({{0, 0}, {0, 4}}), d, p, q);
    EXPECT_EQ(d, From_Rows({{4, 0}, {0, 0}}));
}

TEST(IntegerSmithNormalForm, InvariantsOnATableOfMatrices) {
    const Rows table[] = {
        {{2, 4}, {6, 8}},
        {{2, 0}, {0, 3}},
        {{4, 0}, {0, 6}},
        {{0, 0}, {0, 0}},
        {{0, 1}, {0, 0}},
        {{2, 1}, {0, 3}},
        {{1, 2, 3}, {4, 5, 6}},
        {{1, 2}, {3, 4}, {5, 6}},
        {{2, 4, 4}, {-6, 6, 12}, {10, -4, -16}},  // Smith form diag(2, 6, 12)
        {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},        // rank 2
        {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, -1, 1}, {1, -1, 0}, {-1, 0, 1}},  // a centring change, det 0
        {{1, 1, 0}, {-1, 1, 0}, {0, 0, 2}},
        {{6, 10, 15}, {10, 15, 6}, {15, 6, 10}},
        {{12, 18, 30, 42}, {18, 6, 24, 60}, {30, 24, 0, 6}, {42, 60, 6, 90}},
        {{9, 0}, {0, 6}, {0, 0}},
    };
    Init_Err_MathGen();
    for (const auto& rows : table) {
        const auto m = From_Rows(rows);
        Matrix<int> d, p, q;
        SmithNormalForm(m, d, p, q);
        ASSERT_FALSE(ERR_MathGen);
        SCOPED_TRACE(testing::PrintToString(rows));
        EXPECT_EQ(Product(Product(p, m), q), Product(d, Matrix<int>::identity(d.cols())));
        EXPECT_EQ(std::abs(Determinant(p)), 1);
        EXPECT_EQ(std::abs(Determinant(q)), 1);
        const std::size_t k = std::min(m.rows(), m.cols());
        std::int64_t product = 1;
        for (std::size_t i = 0; i < d.rows(); ++i)
            for (std::size_t j = 0; j < d.cols(); ++j)
                if (i != j) {
                    EXPECT_EQ(d(i, j), 0);
                }
        for (std::size_t i = 0; i < k; ++i) {
            EXPECT_GE(d(i, i), 0);
            if (i + 1 < k) {
                EXPECT_EQ(d(i, i) == 0 ? d(i + 1, i + 1) : d(i + 1, i + 1) % d(i, i), 0);
            }
            product *= d(i, i);
            // d1 ... di is the gcd of the i x i minors (d1: the gcd of the entries)
            EXPECT_EQ(product, Determinantal_Divisor(m, i + 1)) << "order " << i + 1;
        }
        if (m.rows() == m.cols()) {
            EXPECT_EQ(product, std::abs(Determinant(m)));
        }
    }
}

TEST(IntegerSmithNormalForm, SixtyFourBitEntries) {
    const std::int64_t big = std::int64_t(1) << 40;
    const auto m = From_Rows<std::int64_t>({{2 * big, 0}, {0, 3 * big}});
    Matrix<std::int64_t> d, p, q;
    Init_Err_MathGen();
    SmithNormalForm(m, d, p, q);
    EXPECT_FALSE(ERR_MathGen);
    EXPECT_EQ(d, From_Rows<std::int64_t>({{big, 0}, {0, 6 * big}}));
    EXPECT_EQ(Product(Product(p, m), q), d);
    // 2^62 * 3 does not fit: reported
    const auto huge = From_Rows<std::int64_t>({{std::int64_t(1) << 62, 0}, {0, 3}});
    SmithNormalForm(huge, d, p, q);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

namespace {

template <class Int>
Matrix<Wide> Wide_Product(const Matrix<Int>& a, const Matrix<Int>& b) {
    Matrix<Wide> c(a.rows(), b.cols());
    for (std::size_t i = 0; i < a.rows(); ++i)
        for (std::size_t j = 0; j < b.cols(); ++j)
            for (std::size_t k = 0; k < a.cols(); ++k) c(i, j) += Wide(a(i, k)) * Wide(b(k, j));
    return c;
}

// Checks D = P M Q, |det P| = |det Q| = 1 and d1 ... dk = the gcd of the
// k x k minors of M (the determinantal divisors), all independently of the
// reduction.
template <class Int>
void Expect_Smith_Form(const Matrix<Int>& m, const Matrix<Int>& d, const Matrix<Int>& p, const Matrix<Int>& q,
                       const std::string& what) {
    const auto pm = Wide_Product(p, m);
    Matrix<Wide> pmq(m.rows(), m.cols());
    for (std::size_t i = 0; i < m.rows(); ++i)
        for (std::size_t j = 0; j < m.cols(); ++j)
            for (std::size_t k = 0; k < m.cols(); ++k) pmq(i, j) += pm(i, k) * Wide(q(k, j));
    for (std::size_t i = 0; i < m.rows(); ++i)
        for (std::size_t j = 0; j < m.cols(); ++j) ASSERT_TRUE(pmq(i, j) == Wide(d(i, j))) << what;
    EXPECT_EQ(std::abs(Determinant(p)), 1) << what;
    EXPECT_EQ(std::abs(Determinant(q)), 1) << what;
    Matrix<int> small(m.rows(), m.cols());
    for (std::size_t k = 0; k < m.size(); ++k) small.data()[k] = int(m.data()[k]);
    std::int64_t previous = 1;
    for (std::size_t k = 1; k <= std::min(m.rows(), m.cols()); ++k) {
        const std::int64_t delta = Determinantal_Divisor(small, k);
        EXPECT_EQ(std::int64_t(d(k - 1, k - 1)), previous == 0 ? 0 : delta / previous) << what << " d" << k;
        previous = delta;
    }
}

}  // namespace

// The reduction's intermediate entries can outgrow the integer type where the
// normal form itself fits: the 32-bit form failed on this matrix (|det|
// 38400, invariant factors 1, 1, 1, 2, 19200), and on about a fifth of
// random 5 x 5 matrices with entries up to 9; the 64-bit one on about a
// quarter of those with entries up to 60. A reduction that overflows is now
// done again in 128 bits (also by a smallest-pivot elimination, and on the
// transpose), P and Q are size-reduced, and the first result whose D, P and
// Q fit is kept. What can still fail is a matrix whose P or Q (not D) stays
// beyond the type: here 1 of the 200 with entries up to 60.
TEST(IntegerSmithNormalForm, NormalFormsThatFitAreFound) {
    {
        const auto m = From_Rows({{5, 4, -8, -9, -9},
                                  {-3, -3, 5, 3, -2},
                                  {-9, -7, -5, -9, -2},
                                  {-4, 2, 7, 0, 2},
                                  {6, 7, 6, 0, 9}});
        Matrix<int> d, p, q;
        Init_Err_MathGen();
        SmithNormalForm(m, d, p, q);
        ASSERT_FALSE(ERR_MathGen) << ERR_MathGen_Mess;
        EXPECT_EQ(std::abs(Determinant(m)), 38400);
        Expect_Smith_Form(m, d, p, q, "issue matrix");
        EXPECT_EQ(d(3, 3), 2);
        EXPECT_EQ(d(4, 4), 19200);
    }
    std::mt19937 rng(31415);
    for (int range : {9, 60}) {
        std::uniform_int_distribution<int> entry(-range, range);
        int failed = 0;
        for (int trial = 0; trial < 200; ++trial) {
            Matrix<int> m(5, 5);
            for (std::size_t k = 0; k < m.size(); ++k) m.data()[k] = entry(rng);
            const std::string what = std::to_string(range) + " " + std::to_string(trial);
            Init_Err_MathGen();
            if (range == 9) {
                Matrix<int> d, p, q;
                SmithNormalForm(m, d, p, q);
                if (ERR_MathGen)
                    ++failed;
                else
                    Expect_Smith_Form(m, d, p, q, what);
            } else {
                Matrix<std::int64_t> m64(5, 5), d, p, q;
                for (std::size_t k = 0; k < m.size(); ++k) m64.data()[k] = m.data()[k];
                SmithNormalForm(m64, d, p, q);
                if (ERR_MathGen)
                    ++failed;
                else
                    Expect_Smith_Form(m64, d, p, q, what);
            }
        }
        EXPECT_LE(failed, range == 9 ? 0 : 2) << range;
    }
    Init_Err_MathGen();
}
