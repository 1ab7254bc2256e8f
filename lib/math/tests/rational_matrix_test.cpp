/*
 * Exercises the exact fraction routines for vectors and matrices with GoogleTest: products,
 * determinants, echelon and Smith forms, inverses, extremes and predicates. Small helpers build
 * the inputs and store each fraction as written. Results are compared either as stored pairs
 * (EXPECT_SAME, Expect_Identical) or by value (Rational_Matrix_EQ). Errors arrive through the
 * shared globals ERR_Rational and ERR_Rational_Mess, which can outlive a later success, so the
 * tests call Init_Err_Rational before they rely on them. The last test compares determinants and
 * inverses of pseudo-random matrices with a separate 128-bit cofactor calculation.
 */
#include "math/rational_matrix.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace LTCX_Rational;

namespace LTCX_Rational {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// Rational; failures then show n/d.
inline void PrintTo(const Rational& q, std::ostream* os) { *os << q.Numerator << "/" << q.Denominator; }
}  // namespace LTCX_Rational

namespace {

// Keeps the pair as given: R(2, 4) and R(1, 2) have the same value but are not Identical.
Rational R(std::int64_t n, std::int64_t d = 1) { return {n, d}; }

// The predicate form prints both fractions when they differ.
#define EXPECT_SAME(a, b) EXPECT_PRED2(Identical, a, b)

// The first row fixes the column count. Each further row needs at least that many entries, because
// rows[i][j] is not range checked. An empty list gives a 0 x 0 matrix.
Rational_Matrix From_Rows(const std::vector<std::vector<Rational>>& rows) {
    Rational_Matrix m(rows.size(), rows.empty() ? 0 : rows[0].size());
    for (std::size_t i = 0; i < m.rows(); ++i)
        for (std::size_t j = 0; j < m.cols(); ++j) m(i, j) = rows[i][j];
    return m;
}

// With i and j from 0 the entry is 1/(i + j + 1), so Hilbert(2) is 1, 1/2 over 1/2, 1/3. These
// matrices are invertible, yet their determinants shrink very fast, which strains 64-bit
// denominators.
Rational_Matrix Hilbert(std::size_t n) {
    Rational_Matrix h(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) h(i, j) = R(1, std::int64_t(i + j + 1));
    return h;
}

// Every entry equal as stored (reduced form checked too).
void Expect_Identical(const Rational_Matrix& a, const Rational_Matrix& b) {
    // A failed ASSERT leaves this helper before the loop could index outside the smaller matrix;
    // the calling test itself goes on.
    ASSERT_EQ(a.rows(), b.rows());
    ASSERT_EQ(a.cols(), b.cols());
    for (std::size_t i = 0; i < a.rows(); ++i)
        for (std::size_t j = 0; j < a.cols(); ++j)
            EXPECT_SAME(a(i, j), b(i, j)) << "(" << i + 1 << "," << j + 1 << ")";
}

}  // namespace

TEST(RationalMatrixArithmetic, ProductsSumsAndTraces) {
    Init_Err_Rational();
    // Entry (1,1) is 1/2 * 2 + 1/3 * 3 = 2. The third column of a, 5 and 7, has no matching row in
    // b and drops out.
    const auto a = From_Rows({{R(1, 2), R(1, 3), R(5)}, {R(-1), R(2, 3), R(7)}});
    const auto b = From_Rows({{R(2), R(1, 4)}, {R(3), R(0)}});
    // inner extents 3 and 2: only two terms per entry
    Expect_Identical(Rational_MatMul(a, b), From_Rows({{R(2), R(1, 8)}, {R(0), R(-1, 4)}}));
    // Lengths 0 and 1 share no terms, so the sum is 0/1 and no error is raised.
    EXPECT_SAME(Rational_Dot_Product({}, std::vector{R(1)}), R(0, 1));
    const std::vector<Rational> u{R(1, 2), R(1, 3), R(1, 6)};
    EXPECT_SAME(Rational_Dot_Product(u, std::vector{R(2), R(3), R(6)}), R(3));
    // wide intermediates: partial products of 126 bits, exact results
    const std::int64_t m = std::numeric_limits<std::int64_t>::max(), p62 = std::int64_t(1) << 62;
    // Each term is a fraction times its own reciprocal, hence 1 + 1 = 2, although numerators and
    // denominators nearly fill 64 bits.
    EXPECT_SAME(Rational_Dot_Product(std::vector{R(m, m - 1), R(m - 2, m - 3)},
                                     std::vector{R(m - 1, m), R(m - 3, m - 2)}),
                R(2));
    // The terms are 2^61 and -2^60, which leaves 2^60, that is p62 / 4.
    EXPECT_SAME(Rational_Dot_Product(std::vector{R(p62, 3), R(p62, 5)}, std::vector{R(3, 2), R(-5, 4)}),
                R(p62 / 4, 1));
    EXPECT_SAME(Rational_Sum(u), R(1));
    EXPECT_SAME(Rational_Sum({}), R(0));
    // 1 + 1/3 + 1/5 = 23/15.
    EXPECT_SAME(Trace(Hilbert(3)), R(23, 15));
    EXPECT_FALSE(ERR_Rational);
}

TEST(RationalMatrixArithmetic, TraceOfANonSquareMatrixIsReported) {
    Init_Err_Rational();
    // The error result is a plain 0/1, so only the flag tells it from a true zero trace.
    EXPECT_SAME(Trace(Rational_Matrix(2, 3)), R(0, 1));
    EXPECT_TRUE(ERR_Rational);
    // The message is padded with blanks to a fixed width, hence the trimming before the
    // comparison.
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Rational_Mess), "Error in Trace: matrix is not a square matrix!");
    Trace(Hilbert(2));
    EXPECT_TRUE(ERR_Rational);  // a later success does not clear it
    Init_Err_Rational();
}

TEST(RationalMatrixArithmetic, Determinants) {
    Init_Err_Rational();
    // A 1 x 1 determinant hands back the entry as stored, not reduced to 1/2.
    EXPECT_SAME(Rational_Determinant(From_Rows({{R(2, 4)}})), R(2, 4));
    // 1/2 * 1/5 - 1/3 * 1/4 = 1/10 - 1/12 = 1/60.
    EXPECT_SAME(Rational_Determinant(From_Rows({{R(1, 2), R(1, 3)}, {R(1, 4), R(1, 5)}})), R(1, 60));
    // The empty matrix gives 0/1 rather than the usual empty product 1, and the flag stays clear.
    EXPECT_SAME(Rational_Determinant(Rational_Matrix()), R(0, 1));
    // Hilbert matrices: det H3 = 1/2160, det H4 = 1/6048000, det H6 = 1/186313420339200000
    EXPECT_SAME(Rational_Determinant(Hilbert(3)), R(1, 2160));
    EXPECT_SAME(Rational_Determinant(Hilbert(4)), R(1, 6048000));
    EXPECT_SAME(Rational_Determinant(Hilbert(6)), R(1, 186313420339200000LL));
    // a zero leading entry needs a row exchange
    EXPECT_SAME(
        Rational_Determinant(From_Rows({{R(0), R(1), R(2)}, {R(1), R(0), R(3)}, {R(4), R(-3), R(8)}})),
        R(-2));
    // Row 2 is twice row 1: a singular matrix is an ordinary zero here, not an error.
    EXPECT_SAME(Rational_Determinant(From_Rows({{R(1), R(2)}, {R(2), R(4)}})), R(0));
    // only the leading square block counts
    EXPECT_SAME(Rational_Determinant(From_Rows({{R(1), R(2), R(9)}, {R(3), R(4), R(9)}})), R(-2));
    // Covers everything above, including the 2 x 3 input; more columns than rows is accepted.
    EXPECT_FALSE(ERR_Rational);
    // With more rows than columns there is no leading block of full height, so the zero comes with
    // a report.
    EXPECT_SAME(Rational_Determinant(Rational_Matrix(3, 2)), R(0));
    EXPECT_TRUE(ERR_Rational);
    Init_Err_Rational();
}

TEST(RationalMatrixArithmetic, OverflowIsReported) {
    // 2^62 itself fits, but 2^62 * 2 is already 2^63, one more than the largest 64-bit integer.
    const std::int64_t big = std::int64_t(1) << 62;
    const auto a = From_Rows({{R(big), R(big)}});
    const auto b = From_Rows({{R(2)}, {R(2)}});
    Init_Err_Rational();
    Rational_MatMul(a, b);
    EXPECT_TRUE(ERR_Rational);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Rational_Mess),
              "Error in Rational_MatMul: the 64-bit integer range is exceeded");
    Init_Err_Rational();
    // The determinant is 2^124 + 1, an integer that no reduction can shorten.
    Rational_Determinant(From_Rows({{R(big), R(1)}, {R(-1), R(big)}}));
    EXPECT_TRUE(ERR_Rational);
    Init_Err_Rational();
}

TEST(RationalMatrixArithmetic, IdentityEqualityTextAndMatVec) {
    Rational_Matrix m(1, 1, R(7));
    // Size 0 leaves the matrix as it was, here 1 x 1, whereas size 2 below gives it a new shape.
    Rational_Identity_Matrix(0, m);
    EXPECT_EQ(m.rows(), 1u);
    Rational_Identity_Matrix(2, m);
    Expect_Identical(m, From_Rows({{R(1), R(0)}, {R(0), R(1)}}));

    // Equality goes by value, unlike Expect_Identical, so 1/2 and 2/4 agree.
    EXPECT_TRUE(Rational_Matrix_EQ(From_Rows({{R(1, 2)}}), From_Rows({{R(2, 4)}})));
    // Both hold six zeros; the shape alone makes them differ.
    EXPECT_FALSE(Rational_Matrix_EQ(Rational_Matrix(2, 3), Rational_Matrix(3, 2)));
    EXPECT_FALSE(Rational_Matrix_EQ(From_Rows({{R(1, 2), R(1)}}), From_Rows({{R(1, 2), R(2)}})));
    EXPECT_TRUE(Rational_Vector_EQ({}, {}));
    // The extra zero counts: vectors of different length are unequal.
    EXPECT_FALSE(Rational_Vector_EQ(std::vector{R(1)}, std::vector{R(1), R(0)}));

    struct Case {
        Rational r;
        const char* text;
    };
    // The text is in lowest terms with the sign in front, and a denominator of 1 is dropped. A
    // zero denominator is printed as it stands, so 5/0 stays 5/0.
    for (auto c : {Case{R(7, 1), "7"}, Case{R(-10, 4), "-5/2"}, Case{R(6, 4), "3/2"}, Case{R(0, 5), "0"},
                   Case{R(3, -6), "-1/2"}, Case{R(5, 0), "5/0"},
                   Case{R(-9223372036854775807LL, 2), "-9223372036854775807/2"}}) {
        const std::string s = Rational_To_String(c.r);
        // The text has a fixed width of 81 characters, filled up with blanks.
        EXPECT_EQ(s.size(), 81u);
        EXPECT_EQ(LTCX_Text::Trimmed(s), c.text);
    }

    // The vector is longer than the matrix is wide. Its third entry, 9, meets no column, and the
    // result still has the length of the vector, with 0/1 in the place that has no row. The other
    // two are 1 + 2 * 1/2 = 2 and 1/2 - 1/2 = 0.
    const auto v =
        Rational_MatVec(From_Rows({{R(1), R(2)}, {R(1, 2), R(-1)}}), std::vector{R(1), R(1, 2), R(9)});
    ASSERT_EQ(v.size(), 3u);
    EXPECT_SAME(v[0], R(2));
    EXPECT_SAME(v[1], R(0));
    EXPECT_SAME(v[2], R(0, 1));
}

TEST(RationalRowEchelonForm, WorkedValues) {
    struct Case {
        std::vector<std::vector<Rational>> in, out;
    };
    // The pivots are made positive but not scaled to 1, and entries above them stay. In the first
    // case row 2 less 3/2 of row 1 is 0, -1, which is negated to 0, 1, while the 4 above remains.
    const Case cases[] = {
        {{{R(2), R(4)}, {R(3), R(5)}}, {{R(2), R(4)}, {R(0), R(1)}}},
        {{{R(0), R(0), R(1)}, {R(0), R(2), R(0)}}, {{R(0), R(2), R(0)}, {R(0), R(0), R(1)}}},
        // smallest magnitude of the column -3, 1, 2 becomes the pivot
        {{{R(-3), R(1)}, {R(1), R(0)}, {R(2), R(5)}}, {{R(1), R(0)}, {R(0), R(1)}, {R(0), R(0)}}},
        {{{R(-1, 2), R(1, 3)}}, {{R(1, 2), R(-1, 3)}}},
        {{{R(0), R(0)}, {R(0), R(0)}}, {{R(0), R(0)}, {R(0), R(0)}}},
    };
    Init_Err_Rational();
    for (const auto& c : cases) {
        auto m = From_Rows(c.in);
        Rational_RowEchelonForm(m);
        Expect_Identical(m, From_Rows(c.out));
    }
    EXPECT_FALSE(ERR_Rational);
}

TEST(RationalRowEchelonForm, RecordsTheOperationsAndGivesTheRank) {
    const auto m0 = Hilbert(3);
    auto m = m0;
    // The transform has to start as the identity: each row operation is applied to it as well, so
    // that at the end T * M0 equals the echelon form.
    auto t = Rational_Matrix::identity(3);
    Rational_RowEchelonForm_T(m, t);
    EXPECT_TRUE(Rational_Matrix_EQ(Rational_MatMul(t, m0), m));
    // Only the numerators are tested, since a zero may be stored with different denominators.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < i; ++j) EXPECT_EQ(m(i, j).Numerator, 0);

    struct Case {
        Rational_Matrix m;
        int rank;
    };
    const Case cases[] = {{Rational_Matrix(3, 3), 0},
                          {From_Rows({{R(1), R(2), R(3)}, {R(2), R(4), R(6)}}), 1},
                          {Rational_Matrix(0, 3), 0},
                          {Hilbert(5), 5},
                          {From_Rows({{R(1), R(2), R(3)}, {R(4), R(5), R(6)}, {R(7), R(8), R(9)}}), 2}};
    for (const auto& c : cases) {
        // A value no rank can have, so a call that failed to write its result would be noticed.
        int rank = -1;
        Rational_Rank(c.m, rank);
        EXPECT_EQ(rank, c.rank);
    }
    // an entry n/0 can never be eliminated: reported instead of repeating forever
    Init_Err_Rational();
    auto infinite = From_Rows({{R(1), R(1)}, {R(1, 0), R(2)}});
    Rational_RowEchelonForm(infinite);
    EXPECT_TRUE(ERR_Rational);
    Init_Err_Rational();
    // The transform needs as many rows as m, which is 3 x 3; a 2 x 2 one is reported.
    Rational_Matrix wrong(2, 2);
    Rational_RowEchelonForm_T(m, wrong);
    EXPECT_TRUE(ERR_Rational);
    Init_Err_Rational();
}

TEST(RationalSmithNormalForm, IntegerUnimodularTransformsAndDivisibleDiagonal) {
    struct Case {
        std::vector<std::vector<Rational>> m;
        std::vector<Rational> diagonal;
    };
    // Each diagonal entry divides the next and none is negative. For 2, 1 over 0, 3 the gcd of all
    // entries is 1 and the determinant is 6, hence 1, 6. In the fraction case, scaling by 6 gives
    // diag(3, 2), whose form is 1, 6; dividing by 6 again gives 1/6, 1.
    const Case cases[] = {
        {{{R(0), R(1)}}, {R(1)}},
        {{{R(2), R(1)}, {R(0), R(3)}}, {R(1), R(6)}},
        {{{R(2), R(0)}, {R(0), R(3)}}, {R(1), R(6)}},  // diagonal but not divisible
        {{{R(-2), R(0)}, {R(0), R(4)}}, {R(2), R(4)}},
        {{{R(2), R(4), R(4)}, {R(-6), R(6), R(12)}, {R(10), R(-4), R(-16)}}, {R(2), R(6), R(12)}},
        {{{R(1), R(2), R(3)}, {R(4), R(5), R(6)}, {R(7), R(8), R(9)}}, {R(1), R(3), R(0)}},
        {{{R(1, 2), R(0)}, {R(0), R(1, 3)}}, {R(1, 6), R(1)}},  // scaled by the common denominator 6
        {{{R(1, 2), R(1, 2)}, {R(-1, 2), R(1, 2)}}, {R(1, 2), R(1)}},
        {{{R(0), R(0)}, {R(0), R(0)}, {R(0), R(0)}}, {R(0), R(0)}},
    };
    for (const auto& c : cases) {
        const auto m = From_Rows(c.m);
        Rational_Matrix d, p, q;
        Init_Err_Rational();
        Rational_SmithNormalForm(m, d, p, q);
        // Stops at the first reported case, as d, p and q would mean nothing after it.
        ASSERT_FALSE(ERR_Rational) << ERR_Rational_Mess;
        // Adds the input matrix to each failure message from the rest of this pass.
        SCOPED_TRACE(testing::PrintToString(c.m));
        // Compared by value, because the products need not be stored as the same pairs as D.
        EXPECT_TRUE(Rational_Matrix_EQ(Rational_MatMul(Rational_MatMul(p, m), q), d));
        // Rational_Is_Integer looks at the stored denominator, so the entries must also be in
        // reduced form. Integer entries together with a determinant of 1 or -1 mean that the
        // inverses of P and Q are integer too.
        EXPECT_TRUE(Rational_Is_Integer(p) && Rational_Is_Integer(q));
        EXPECT_SAME(Rational_Abs(Rational_Determinant(p)), R(1));
        EXPECT_SAME(Rational_Abs(Rational_Determinant(q)), R(1));
        EXPECT_TRUE(Rational_Is_DiagonalMatrix(d));
        // The list has min(rows, columns) entries, so d(i, i) stays inside matrices that are not
        // square.
        for (std::size_t i = 0; i < c.diagonal.size(); ++i) EXPECT_SAME(d(i, i), c.diagonal[i]) << i + 1;
    }
}

TEST(RationalSmithNormalForm, WorkedTransforms) {
    Rational_Matrix d, p, q;
    // For a 1 x 2 input D is 1 x 2 as well, while P is 1 x 1 and Q is 2 x 2.
    Rational_SmithNormalForm(From_Rows({{R(0), R(1)}}), d, p, q);
    Expect_Identical(d, From_Rows({{R(1), R(0)}}));
    Expect_Identical(p, From_Rows({{R(1)}}));
    Expect_Identical(q, From_Rows({{R(0), R(1)}, {R(1), R(0)}}));  // the two columns exchanged
    // a negative diagonal entry: its row negated in D and in P
    Rational_SmithNormalForm(From_Rows({{R(1), R(0)}, {R(0), R(-2)}}), d, p, q);
    Expect_Identical(d, From_Rows({{R(1), R(0)}, {R(0), R(2)}}));
    Expect_Identical(p, From_Rows({{R(1), R(0)}, {R(0), R(-1)}}));
    Expect_Identical(q, Rational_Matrix::identity(2));
}

TEST(RationalSmithNormalForm, ZeroDenominatorIsReported) {
    Init_Err_Rational();
    Rational_Matrix d, p, q;
    // 1/0 has no common denominator by which the matrix could be scaled to integers.
    Rational_SmithNormalForm(From_Rows({{R(1, 0)}}), d, p, q);
    EXPECT_TRUE(ERR_Rational);
    Init_Err_Rational();
}

TEST(RationalInverse, ExactByGaussJordan) {
    Init_Err_Rational();
    Rational_Matrix b;
    // The determinant is -2, so the inverse is 4, -2 over -3, 1 divided by -2.
    Rational_Inverse_Matrix(From_Rows({{R(1), R(2)}, {R(3), R(4)}}), b);
    Expect_Identical(b, From_Rows({{R(-2), R(1)}, {R(3, 2), R(-1, 2)}}));

    // The inverse of a single entry swaps its two parts and leaves the minus sign in the
    // denominator, 3/-2. The text form moves it to the front.
    Rational_Inverse_Matrix(From_Rows({{R(-2, 3)}}), b);
    EXPECT_SAME(b(0, 0), R(3, -2));
    EXPECT_EQ(LTCX_Text::Trimmed(Rational_To_String(b(0, 0))), "-3/2");

    // the inverse of H4 has the integer entries of the textbook
    Rational_Inverse_Matrix(Hilbert(4), b);
    EXPECT_TRUE(Rational_Matrix_EQ(b, From_Rows({{R(16), R(-120), R(240), R(-140)},
                                                 {R(-120), R(1200), R(-2700), R(1680)},
                                                 {R(240), R(-2700), R(6480), R(-4200)},
                                                 {R(-140), R(1680), R(-4200), R(2800)}})));
    // The zero in the corner makes a row exchange necessary. Both products are checked, so an
    // exchange applied to the wrong side would show.
    const auto a = From_Rows({{R(0), R(1, 2), R(3)}, {R(2), R(-1), R(0)}, {R(1, 3), R(0), R(5, 7)}});
    Rational_Inverse_Matrix(a, b);
    EXPECT_TRUE(Rational_Matrix_EQ(Rational_MatMul(a, b), Rational_Matrix::identity(3)));
    EXPECT_TRUE(Rational_Matrix_EQ(Rational_MatMul(b, a), Rational_Matrix::identity(3)));
    EXPECT_FALSE(ERR_Rational);
}

TEST(RationalInverse, SingularAndNonSquareAreReported) {
    Init_Err_Rational();
    Rational_Matrix b;
    // The zero matrix has no pivot even in the first column.
    Rational_Inverse_Matrix(Rational_Matrix(2, 2), b);
    EXPECT_TRUE(ERR_Rational);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Rational_Mess), "Error in Rational_Inverse_Matrix: singular matrix");
    Init_Err_Rational();
    // Here the first two pivots exist and the third is missing, since row 3 is twice row 2 less
    // row 1.
    Rational_Inverse_Matrix(From_Rows({{R(1), R(2), R(3)}, {R(4), R(5), R(6)}, {R(7), R(8), R(9)}}), b);
    EXPECT_TRUE(ERR_Rational);
    Init_Err_Rational();
    // A known value in b shows that a non-square input leaves the result alone.
    b = Rational_Matrix(1, 1, R(5));
    Rational_Inverse_Matrix(Rational_Matrix(2, 3), b);
    EXPECT_TRUE(ERR_Rational);
    EXPECT_SAME(b(0, 0), R(5));
    Init_Err_Rational();
}

TEST(RationalInverseViaReal, ConvertsTheRealInverseBack) {
    Rational_Matrix b;
    Init_Err_Rational();
    ERR_Rational = true;  // cleared on a square input
    Rational_Inverse_Via_Real(From_Rows({{R(1, 2), R(0)}, {R(0), R(3)}}), b);
    EXPECT_FALSE(ERR_Rational);
    Expect_Identical(b, From_Rows({{R(2), R(0)}, {R(0), R(1, 3)}}));
    // hexagonal to rhombohedral axes and back: thirds throughout
    const auto a =
        From_Rows({{R(2, 3), R(-1, 3), R(-1, 3)}, {R(1, 3), R(1, 3), R(-2, 3)}, {R(1, 3), R(1, 3), R(1, 3)}});
    // Thirds have no exact double, so the real inverse may carry rounding noise; the conversion
    // back still has to land on exact integers.
    Rational_Inverse_Via_Real(a, b);
    EXPECT_FALSE(ERR_Rational);
    Expect_Identical(b, From_Rows({{R(1), R(0), R(1)}, {R(-1), R(1), R(1)}, {R(0), R(-1), R(1)}}));
}

TEST(RationalInverseViaReal, FailuresAreReportedAndLeaveTheResultUntouched) {
    struct Case {
        Rational_Matrix a;
        const char* message;
    };
    const Case cases[] = {
        {Rational_Matrix(2, 3, R(1)), "Error: the provided matrix is not square!"},
        {From_Rows({{R(1), R(1)}, {R(1), R(1)}}), "Singular Matrix!"},
        // 1/2000 has no fraction with a denominator up to 999: not 0/1 in silence
        {From_Rows({{R(2000)}}),
         "Error in Rational_Inverse_Via_Real: the inverse needs denominators above Max_Denominator"},
    };
    for (const auto& c : cases) {
        // 7 is a marker: shape and value must both survive the failed call.
        Rational_Matrix b(1, 1, R(7));
        Init_Err_Rational();
        Rational_Inverse_Via_Real(c.a, b);
        EXPECT_TRUE(ERR_Rational);
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_Rational_Mess), c.message);
        Expect_Identical(b, From_Rows({{R(7)}}));
    }
    Init_Err_Rational();
}

// Positions count from 1. Among equal values the first one wins and is returned as stored, so 1/2
// is reported and not 2/4.
TEST(RationalExtremes, FirstInStorageOrderAsStored) {
    const std::vector<Rational> v{R(1, 2), R(2, 4), R(1, 3)};
    EXPECT_SAME(Rational_MaxVal(v), R(1, 2));
    EXPECT_EQ(Rational_MaxLoc(v), 1);
    EXPECT_SAME(Rational_MinVal(v), R(1, 3));
    EXPECT_EQ(Rational_MinLoc(v), 3);
    // An empty range gives the neutral starting values, the largest integer for the minimum and
    // its negative for the maximum, and position 0.
    EXPECT_SAME(Rational_MinVal(std::vector<Rational>{}), R(std::numeric_limits<std::int64_t>::max()));
    EXPECT_SAME(Rational_MaxVal(std::vector<Rational>{}), R(-std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(Rational_MinLoc(std::vector<Rational>{}), 0);
    const auto m = From_Rows({{R(1), R(5)}, {R(5), R(2)}});
    // Storage runs down the columns: the 5 at (2,1) comes before the 5 at (1,2).
    EXPECT_EQ(Rational_MaxLoc(m), (std::array<std::int64_t, 2>{2, 1}));
    EXPECT_EQ(Rational_MinLoc(m), (std::array<std::int64_t, 2>{1, 1}));
    EXPECT_SAME(Rational_MaxVal(m), R(5));
    // The order respects a negative denominator: 1/-2 is below -1/3.
    EXPECT_SAME(Rational_MinVal(From_Rows({{R(1, -2), R(-1, 3)}})), R(1, -2));
    EXPECT_EQ(Rational_MaxLoc(Rational_Matrix()), (std::array<std::int64_t, 2>{0, 0}));
    // exact beyond 64-bit cross products
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(Rational_MaxLoc(std::vector{R(big - 1, big), R(big, big - 1)}), 2);
}

TEST(RationalPredicates, IntegerDiagonalNullAndCoLinear) {
    // 4/2 has the value 2 but is stored with denominator 2, and that makes it fail.
    EXPECT_FALSE(Rational_Is_Integer(std::vector{R(2, 1), R(4, 2)}));
    EXPECT_TRUE(Rational_Is_Integer(std::vector<Rational>{}));
    EXPECT_TRUE(Rational_Is_Integer(Rational_Matrix(2, 3, R(3))));
    auto d = From_Rows({{R(1), R(0), R(0)}, {R(0), R(5), R(0)}});
    EXPECT_TRUE(Rational_Is_DiagonalMatrix(d));
    // An entry right of the square part counts as off-diagonal too.
    d(0, 2) = R(7);
    EXPECT_FALSE(Rational_Is_DiagonalMatrix(d));
    // Zero over any of these denominators is null; the stored form does not matter.
    EXPECT_TRUE(Rational_Is_NullVector(std::vector{R(0, 3), R(0, -1)}));
    EXPECT_FALSE(Rational_Is_NullVector(std::vector{R(0), R(1, 9)}));

    using V = std::vector<Rational>;
    struct Case {
        V u, v;
        int n;
        bool co;
    };
    // n is the number of leading components compared. The vectors 1, 2, 3 and -2, -4, -5 part only
    // at the third, so they are collinear for n = 2 and not for n = 3. A null vector matches
    // another null vector but not 0, 1, and n = 0 holds trivially.
    const Case cases[] = {
        {{R(0), R(1, 2), R(1)}, {R(0), R(1), R(2)}, 3, true},
        {{R(0), R(1), R(2)}, {R(1), R(2), R(4)}, 3, false},
        {{R(0), R(0)}, {R(0), R(0)}, 2, true},
        {{R(0), R(0)}, {R(0), R(1)}, 2, false},
        {{R(1), R(2), R(3)}, {R(-2), R(-4), R(-6)}, 3, true},
        {{R(1), R(2), R(3)}, {R(-2), R(-4), R(-5)}, 3, false},
        {{R(1), R(2), R(3)}, {R(-2), R(-4), R(-5)}, 2, true},
        {{R(1)}, {R(2)}, 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(Rational_Co_Linear(c.u, c.v, c.n), c.co);
    Init_Err_Rational();
    // n = 2 reaches past vectors of length 1, so the answer is false together with a report.
    EXPECT_FALSE(Rational_Co_Linear(V{R(1)}, V{R(1)}, 2));
    EXPECT_TRUE(ERR_Rational);
    Init_Err_Rational();
}

namespace {

using Wide = __int128;

// Determinant by cofactors of the rows and columns given, in 128 bits.
Wide Cofactor_Det(const std::vector<std::vector<Wide>>& a, std::vector<std::size_t> rows,
                  const std::vector<std::size_t>& cols) {
    // Ends the recursion, so the caller must pass at least one row and as many columns as rows.
    if (rows.size() == 1) return a[rows[0]][cols[0]];
    const std::size_t r = rows[0];
    // rows is a copy owned by this call, so removing its head leaves the caller's list intact.
    rows.erase(rows.begin());
    Wide det = 0;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        if (a[r][cols[k]] == 0) continue;
        auto rest = cols;
        // The sign below follows k, the place among the columns still left, not the column's
        // number in the full matrix.
        rest.erase(rest.begin() + long(k));
        const Wide t = a[r][cols[k]] * Cofactor_Det(a, rows, rest);
        det += k % 2 ? -t : t;
    }
    return det;
}

// Euclid's algorithm on magnitudes, so the result is never negative. For 12 and 18 the pair runs
// (18, 12), (12, 6), (6, 0) and gives 6; a zero argument returns the magnitude of the other.
Wide Gcd(Wide a, Wide b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) a = std::exchange(b, a % b);
    return a;
}

// C++ remainders take the sign of the dividend, so a negative one is lifted into 0 to p - 1: -7
// modulo 5 is -2 + 5 = 3.
std::int64_t Mod(Wide x, std::int64_t p) {
    const Wide r = x % p;
    return std::int64_t(r < 0 ? r + p : r);
}

}  // namespace

// The 64-bit elimination's partial sums once overflowed on 5 x 5 and 6 x 6
// matrices with small fractions whose determinant or inverse fits. Every
// result that fits must now come out exact; one that does not is reported.
// The references: the rows scaled to integers (W = S A) and cofactors in 128
// bits, det A = det W / det S and A^-1 = adj(W) S / det W.
TEST(RationalMatrixArithmetic, DeterminantAndInverseExactWheneverTheyFit) {
    std::mt19937 rng(1618);
    // These ranges keep the reference inside 128 bits. A row scale is at most lcm(1..12) = 27720,
    // an integer entry at most 9 * 27720 = 249480, and 720 products of six such entries stay below
    // 2 * 10^35. Wider ranges or a larger n need this bound worked out again.
    std::uniform_int_distribution<int> num(-9, 9), den(1, 12);
    const std::int64_t p1 = 2305843009213693951, p2 = 4611686018427387847;  // primes below 2^62
    int fitted_det = 0, fitted_inv = 0;
    for (std::size_t n : {5u, 6u})
        for (int trial = 0; trial < 20; ++trial) {
            Rational_Matrix a(n, n);
            std::vector<std::vector<Wide>> w(n, std::vector<Wide>(n));
            std::vector<Wide> scale(n, 1);
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = 0; j < n; ++j) {
                    const auto top = num(rng);  // drawn in this order on every compiler
                    a(i, j) = Rational_Reduce(R(top, den(rng)));
                    // Running least common multiple of the row's denominators: from 4 and a new 6
                    // it becomes 4 / 2 * 6 = 12.
                    scale[i] = scale[i] / Gcd(scale[i], a(i, j).Denominator) * a(i, j).Denominator;
                }
                // Needs the finished scale of the row, hence a second loop. With scale 12 the
                // entry 3/4 becomes 3 * (12 / 4) = 9.
                for (std::size_t j = 0; j < n; ++j)
                    w[i][j] = a(i, j).Numerator * (scale[i] / a(i, j).Denominator);
            }
            std::vector<std::size_t> all(n);
            std::iota(all.begin(), all.end(), 0);
            const Wide det_w = Cofactor_Det(w, all, all);
            // Builds det W / det S in lowest terms by cancelling one scale at a time. With det W =
            // 12 and scales 4 and 6, dn goes 12, 3, 1 and dd ends at 2. The scales are positive,
            // so the sign stays in dn.
            Wide dn = det_w, dd = 1;
            for (Wide s : scale) {
                const Wide g = Gcd(dn, s);
                dn /= g;
                dd *= s / g;
            }
            const std::string what = std::to_string(n) + " " + std::to_string(trial);
            Init_Err_Rational();
            const Rational det = Rational_Determinant(a);
            const bool fits = dn >= INT64_MIN && dn <= INT64_MAX && dd <= INT64_MAX;
            // Checks both directions: no report when the reduced result fits, and a report when it
            // does not.
            EXPECT_EQ(ERR_Rational, !fits) << what;
            if (fits) {
                ++fitted_det;
                EXPECT_TRUE(Wide(det.Numerator) == dn && Wide(det.Denominator) == dd) << what;
            }
            // A singular matrix has no inverse to compare.
            if (det_w == 0) continue;
            Init_Err_Rational();
            Rational_Matrix b;
            Rational_Inverse_Matrix(a, b);
            // After a report the entries of b are not read, but the loop still runs to find out
            // whether some true entry really is too large.
            const bool reported = ERR_Rational;
            bool all_fit = true;
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j) {
                    // b(i, j) = C(j, i) scale_j / det W, C the cofactor of W.
                    std::vector<std::size_t> rows, cols;
                    // Leaves out row j and column i, not row i and column j: the adjugate is the
                    // transposed cofactor matrix.
                    for (std::size_t k = 0; k < n; ++k) {
                        if (k != j) rows.push_back(k);
                        if (k != i) cols.push_back(k);
                    }
                    const Wide c = ((i + j) % 2 ? -1 : 1) * Cofactor_Det(w, rows, cols);
                    Wide en = c * scale[j], ed = det_w;
                    const Wide g = Gcd(en, ed);
                    en /= g, ed /= g;
                    // With the sign in the numerator, ed needs only the upper limit in the test
                    // below.
                    if (ed < 0) en = -en, ed = -ed;
                    all_fit = all_fit && en >= INT64_MIN && en <= INT64_MAX && ed <= INT64_MAX;
                    if (reported) continue;
                    const Rational q = b(i, j);
                    EXPECT_EQ(std::gcd(q.Numerator, q.Denominator), 1) << what;
                    // Tests q = C * scale / det W by cross-multiplication. The full products could
                    // pass 128 bits, so both sides are compared modulo two primes; residues below
                    // 2^62 have products below 2^124.
                    for (std::int64_t p : {p1, p2})
                        EXPECT_EQ(Mod(Wide(Mod(q.Numerator, p)) * Mod(det_w, p), p),
                                  Mod(Wide(Mod(c, p)) * Mod(scale[j] % p * Mod(q.Denominator, p), p), p))
                            << what << " (" << i << "," << j << ")";
                }
            // Depends on the entries of the inverse alone, even where the determinant itself does
            // not fit.
            EXPECT_EQ(reported, !all_fit) << what;
            fitted_inv += all_fit;
        }
    // Most of these fit, so the loop exercises the exact paths.
    EXPECT_GE(fitted_det, 30);
    // Out of 40 matrices, with singular ones never counted.
    EXPECT_GE(fitted_inv, 20);
    Init_Err_Rational();
}
