/*
 * Checks the numerical rank of small matrices and the test whether a vector depends linearly on
 * the rows or columns of a matrix, for real, integer and complex elements. The vector is compared
 * with rows when its length matches the column count, and with columns when it matches the row
 * count. Dimension errors raise a shared flag and message, which the test provoking them clears at
 * its end.
 */
#include "math/rank.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace LTCX_Math_General;
using LTCX_Math::Matrix;

namespace {
// Fills the matrix row by row: with three columns the fifth value, k = 4, goes to (1, 1). The list
// may not hold more than r * c values, and c may not be zero unless the list is empty.
template <class T> Matrix<T> rows_of(std::size_t r, std::size_t c, std::initializer_list<T> v) {
    Matrix<T> m(r, c);
    std::size_t k = 0;
    for (T x : v) {
        m(k / c, k % c) = x;
        ++k;
    }
    return m;
}
}  // namespace

TEST(Rank, ToleranceIsStrict) {
    int r = -1;
    const auto id = Matrix<double>::identity(2);
    Rank_dp(id, 0.5, r);
    EXPECT_EQ(r, 2);
    // The pivots equal the tolerance exactly and do not count, since a pivot has to exceed it.
    Rank(id, 1.0, r);
    EXPECT_EQ(r, 0);
    Rank_sp(Matrix<float>(3, 0), 0.1f, r);
    EXPECT_EQ(r, 0);
    // The second row is twice the first, which leaves two independent rows.
    const auto a = rows_of<float>(3, 3, {1, 2, 3, 2, 4, 6, 1, 0, 1});
    const auto a0 = a;
    Rank_sp(a, 1.0e-4f, r);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(a, a0);  // left unchanged
}

TEST(LinearDependent, RowTest) {
    const auto b = rows_of<float>(1, 3, {1, 0, 0});
    bool dep = false;
    Linear_DependentR(std::vector<float>{2, 0, 0}, 3, b, 1, 3, dep);
    EXPECT_TRUE(dep);
    Linear_DependentR(std::vector<float>{0, 1, 0}, 3, b, 1, 3, dep);
    EXPECT_FALSE(dep);
    EXPECT_FALSE(ERR_MathGen);
    // Rows of b already dependent among themselves.
    Linear_DependentR(std::vector<float>{0, 1, 0}, 3, rows_of<float>(2, 3, {1, 0, 0, 2, 0, 0}), 2, 3, dep);
    EXPECT_TRUE(dep);
}

TEST(LinearDependent, ColumnTestAndSquareBlock) {
    const auto b = rows_of<float>(3, 2, {1, 0, 0, 1, 0, 0});
    bool dep = true;
    Linear_DependentR(std::vector<float>{0, 0, 1}, 3, b, 3, 2, dep);
    EXPECT_FALSE(dep);
    Linear_DependentR(std::vector<float>{1, 1, 0}, 3, b, 3, 2, dep);
    EXPECT_TRUE(dep);
    dep = false;
    // Two independent rows already span the plane, so any vector of length 2 is dependent.
    Linear_DependentR(std::vector<float>{5, -7}, 2, Matrix<float>::identity(2), 2, 2, dep);
    EXPECT_TRUE(dep);
    EXPECT_FALSE(ERR_MathGen);
}

TEST(LinearDependent, DimensionErrors) {
    bool dep = false;
    // Length 4 fits neither the two rows nor the three columns. The answer is then true, together
    // with the error flag.
    Linear_DependentR(std::vector<float>{1, 2, 3, 4}, 4, Matrix<float>(2, 3), 2, 3, dep);
    EXPECT_TRUE(dep);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_MathGen_Mess), " Linear_DependentR: input dimension of vector incompatible with matrix");
    dep = false;
    // Four rows are claimed for a matrix that has two.
    Linear_DependentI(std::vector<int>{1, 2, 3}, 3, Matrix<int>(2, 3), 4, 3, dep);
    EXPECT_TRUE(dep);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_MathGen_Mess), " Linear_DependentI: Error in dimension of input matrix or vector");
    Linear_DependentC(std::vector<std::complex<float>>{}, 2, Matrix<std::complex<float>>(1, 2), 1, 2, dep);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_MathGen_Mess), " Linear_DependentC: Error in dimension of input matrix or vector");
    Init_Err_MathGen();
}

TEST(LinearDependent, ComplexMultiplesAreDependent) {
    using C = std::complex<float>;
    Matrix<C> b(1, 2);
    // b(0, 1) is not assigned, so the test relies on the matrix starting with zeros.
    b(0, 0) = C(1, 0);
    bool dep = false;
    Linear_DependentC(std::vector<C>{C(0, 1), C(0, 0)}, 2, b, 1, 2, dep);  // i times the row
    EXPECT_TRUE(dep);
    Linear_DependentC(std::vector<C>{C(0, 0), C(1, 0)}, 2, b, 1, 2, dep);
    EXPECT_FALSE(dep);
    // Column test: columns (1, i, 0) and the vector (i, -1, 0) = i (1, i, 0).
    Matrix<C> c(3, 1);
    c(0, 0) = C(1, 0);
    c(1, 0) = C(0, 1);
    Linear_DependentC(std::vector<C>{C(0, 1), C(-1, 0), C(0, 0)}, 3, c, 3, 1, dep);
    EXPECT_TRUE(dep);
    // (i, 1, 0) is i (1, -i, 0), which is no multiple of the column.
    Linear_DependentC(std::vector<C>{C(0, 1), C(1, 0), C(0, 0)}, 3, c, 3, 1, dep);
    EXPECT_FALSE(dep);
}

TEST(LinearDependent, IntegerAndRealAgree) {
    const std::vector<std::vector<int>> vectors{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}, {3, 6, 10}, {-1, 0, 0}};
    const auto bi = rows_of<int>(2, 3, {1, 2, 3, 0, 0, 1});
    const auto br = rows_of<float>(2, 3, {1, 2, 3, 0, 0, 1});
    for (const auto& v : vectors) {
        bool di, dr;
        Linear_DependentI(v, 3, bi, 2, 3, di);
        const std::vector<float> vf(v.begin(), v.end());
        Linear_DependentR(vf, 3, br, 2, 3, dr);
        // Agreement alone would also hold if both versions were wrong in the same way, so two
        // answers are fixed below.
        EXPECT_EQ(di, dr);
    }
    bool d;
    Linear_DependentI(std::vector<int>{3, 6, 10}, 3, bi, 2, 3, d);
    EXPECT_TRUE(d);  // 3 (1, 2, 3) + (0, 0, 1)
    Linear_DependentI(std::vector<int>{-1, 0, 0}, 3, bi, 2, 3, d);
    EXPECT_FALSE(d);
}
