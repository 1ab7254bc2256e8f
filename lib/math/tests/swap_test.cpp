/*
 * Checks that the swap routines exchange scalars, vectors and matrices in place, element by
 * element, and that the masked ones do so only where the mask is true. Arguments of unequal shape
 * must be left as they were and reported through ERR_MathGen, which the tests reset around such
 * calls.
 */
#include "math/swap.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace LTCX_Math_General;
using LTCX_Math::Matrix;

TEST(Swap, ScalarsAreExchangedBitForBit) {
    double a = 0.1, b = 1.0e300;
    Swap(a, b);
    EXPECT_EQ(a, 1.0e300);
    EXPECT_EQ(b, 0.1);
    float x = -0.0f, y = 3.0f;
    Swap_R(x, y);
    EXPECT_EQ(x, 3.0f);
    // Negative zero compares equal to zero, so only the sign bit shows that it was kept.
    EXPECT_TRUE(std::signbit(y));  // negative zero moved as it is
    std::complex<float> c1(1, 2), c2(3, 4);
    Swap_C(c1, c2);
    EXPECT_EQ(c1, std::complex<float>(3, 4));
    EXPECT_EQ(c2, std::complex<float>(1, 2));
}

TEST(Swap, VectorsAndMatricesElementByElement) {
    std::vector<std::complex<float>> a = {{1, 2}, {3, 4}}, b = {{5, 6}, {7, 8}};
    Swap_CV(a, b);
    EXPECT_EQ(a, (std::vector<std::complex<float>>{{5, 6}, {7, 8}}));
    EXPECT_EQ(b, (std::vector<std::complex<float>>{{1, 2}, {3, 4}}));
    std::vector<int> e1, e2;
    Swap_IV(e1, e2);  // zero-sized: nothing to do
    EXPECT_TRUE(e1.empty());
    Matrix<double> m(2, 3, 1.5), n(2, 3, -2.5);
    // One element differs from the rest, which shows that values keep their row and column.
    n(1, 2) = 9.0;
    Swap_DM(m, n);
    EXPECT_EQ(m(1, 2), 9.0);
    EXPECT_EQ(m(0, 0), -2.5);
    EXPECT_EQ(n(1, 2), 1.5);
}

TEST(Swap, DifferentShapesAreReportedAndNothingIsWritten) {
    Init_Err_MathGen();
    std::vector<float> a = {1, 2, 3}, b = {4, 5};
    Swap_RV(a, b);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(a, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(b, (std::vector<float>{4, 5}));
    Init_Err_MathGen();
    // The row counts agree and only the columns differ, so comparing rows alone would miss this.
    Matrix<int> m(2, 2, 1), n(2, 3, 2);
    Swap_IM(m, n);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(m(1, 1), 1);
    Init_Err_MathGen();
}

TEST(MaskedSwap, OnlyWhereTheMaskIsTrue) {
    std::vector<float> a = {1, 2, 3}, b = {4, 5, 6};
    const bool mask[] = {true, false, true};
    Masked_Swap_RV(a, b, mask);
    EXPECT_EQ(a, (std::vector<float>{4, 2, 6}));
    EXPECT_EQ(b, (std::vector<float>{1, 5, 3}));
    float x = 1, y = 2;
    Masked_Swap(x, y, false);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    Masked_Swap(x, y, true);
    EXPECT_EQ(x, 2);
    Matrix<float> m(2, 2, 1.0f), n(2, 2, 2.0f);
    // The mask matrix holds unsigned char, with nonzero for true; only element (0, 1) is set, so
    // (1, 0) must stay.
    Matrix<unsigned char> mm(2, 2);
    mm(0, 1) = 1;
    Masked_Swap_RM(m, n, mm);
    EXPECT_EQ(m(0, 1), 2.0f);
    EXPECT_EQ(n(0, 1), 1.0f);
    EXPECT_EQ(m(1, 0), 1.0f);
    Init_Err_MathGen();
    // One mask value for three elements is refused as a whole: a still holds 4, 2, 6 from the
    // first swap, and not even its first element moves.
    const bool short_mask[] = {true};
    Masked_Swap_RV(a, b, short_mask);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(a, (std::vector<float>{4, 2, 6}));
    Init_Err_MathGen();
}
