/*
 * Checks numerical predicates on scalars, vectors and matrices, together with searches for the
 * position of an extreme, by passing small literal inputs and comparing the answers. Many inputs
 * sit just inside or just outside a tolerance, so a changed tolerance or a strict comparison in
 * place of an inclusive one shows up here. Set_Epsg changes a tolerance that outlives the call, so
 * a test that sets it holds a Default_Epss, whose destructor puts the default back for the tests
 * that follow.
 */
#include "math/tolerance_predicates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace LTCX_Math_General;
using LTCX_Math::Mat3;
using LTCX_Math::Matrix;

namespace {
// Restores the default tolerance even when a test fails half way.
struct Default_Epss {
    ~Default_Epss() { Set_Epsg_Default(); }
};
}  // namespace

TEST(Negligible, AbsoluteToleranceInclusiveAtItsEdge) {
    Default_Epss restore;
    struct Case { float x; bool expect; };
    for (auto c : {Case{1.0e-5f, true}, Case{-1.0e-5f, true}, Case{1.1e-5f, false}, Case{0.0f, true},
                   Case{std::nanf(""), false}})
        EXPECT_EQ(NegligibleR(c.x), c.expect) << c.x;
    EXPECT_FALSE(Negligible(5.0e-4f));
    Set_Epsg(1.0e-3f);
    EXPECT_TRUE(Negligible(5.0e-4f));  // read at each call
    // Needed before the complex cases: under 1e-3 the pair expected to fail below would pass.
    Set_Epsg_Default();
    // Modulus: (6e-6, 8e-6) has modulus exactly 1e-5 within rounding.
    EXPECT_TRUE(NegligibleC({6.0e-6f, 8.0e-6f}));
    // Each part alone is below 1e-5, but the modulus is sqrt(36 + 81) * 1e-6, about 1.08e-5, so a
    // check part by part would wrongly accept it.
    EXPECT_FALSE(NegligibleC({6.0e-6f, 9.0e-6f}));
    // A negative tolerance makes nothing negligible, not even zero.
    Set_Epsg(-1.0f);
    EXPECT_FALSE(NegligibleR(0.0f));
}

TEST(CoLinear, ProportionalVectorsAndTheirFirstSignificantPlace) {
    struct Case { std::vector<float> a, b; int n; bool expect; };
    const std::vector<Case> cases = {
        {{0, 2, 4}, {0, 1, 2}, 3, true},
        {{0, 2, 4}, {1, 1, 2}, 3, false},  // first significant places differ
        {{0, 0, 0}, {0, 1, 0}, 3, false},  // only one has a significant component
        {{1, 2, 3}, {2, 4, 7}, 2, true},   // only the first n components count
        {{1, 2, 3}, {2, 4, 7}, 3, false},
        {{1, 2}, {5, 6}, 0, true},
        {{-1, 2}, {0.5f, -1}, 2, true},
        {{0, 0, 0}, {0, 0, 0}, 3, true},   // both null: trivially proportional
        {{1, 2}, {1, 2}, 3, false},        // n beyond the vectors: no answer read past their end
    };
    // The failure message reads a[0], so each row needs a non-empty a, even the one with n = 0.
    for (const auto& c : cases) EXPECT_EQ(Co_Linear(c.a, c.b, c.n), c.expect) << c.a[0] << " n=" << c.n;

    EXPECT_TRUE(Co_Linear_I(std::vector<int>{2, 4, 6}, std::vector<int>{1, 2, 3}, 3));
    // Integer division would give 1/2 = 0 and 3/5 = 0, a false common ratio; the cross products
    // 1*5 and 3*2 differ.
    EXPECT_FALSE(Co_Linear_I(std::vector<int>{1, 3}, std::vector<int>{2, 5}, 2));
    const std::vector<Complex_sp> za = {{0, 0}, {1, 1}, {2, 0}}, zb = {{0, 0}, {0, 1}, {1, -1}};
    // za has its first significant place where zb has it, but no common ratio.
    std::vector<Complex_sp> zc(3);
    for (int i = 0; i < 3; ++i) zc[i] = Complex_sp(1, -1) * zb[i];
    EXPECT_TRUE(Co_Linear_C(zc, zb, 3));
    // The ratios are 1-i at the second place and 1+i at the third: equal in modulus, so only the
    // phase tells them apart.
    EXPECT_FALSE(Co_Linear_C(za, zb, 3));
}

TEST(EqualVectorMatrix, ToleranceOrderAndFullForms) {
    Default_Epss restore;
    const std::vector<float> a = {1.0f, 2.0f, 3.0f};
    // Floats near 2 are about 2.4e-7 apart, so the offset of 8e-6 survives rounding and stays
    // under 1e-5.
    std::vector<float> b = {1.0f, 2.0f + 8.0e-6f, 3.5f};
    EXPECT_TRUE(Equal_Vector(a, b, 2));  // within Epss, third ignored
    EXPECT_FALSE(Equal_Vector(a, b, 3));
    EXPECT_FALSE(Equal_Vector(a, std::vector<float>{1.0f, 2.0f + 2.0e-5f}, 2));
    EXPECT_TRUE(Equal_Vector(a, b, 0));
    EXPECT_FALSE(Equal_Vector(a, b, 4));  // order beyond the arrays
    // With no order given the lengths must agree; with order 3, as in the next check, the extra
    // element is ignored.
    EXPECT_FALSE(Equal_Vector(std::vector<int>{1, 2, 3}, std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(Equal_Vector(std::vector<int>{1, 2, 3}, std::vector<int>{1, 2, 3, 4}, 3));
    EXPECT_TRUE(Equal_Vector(std::vector<int>{}, std::vector<int>{}));

    Matrix<float> m(3, 3), p(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) = p(i, j) = float(3 * i + j);
    // Both changes lie outside the leading 2x2 block, so order 2 still finds the matrices equal
    // and order 3 does not.
    p(2, 0) = 99.0f;  // third row
    p(0, 2) = -99.0f; // third column
    EXPECT_TRUE(Equal_Matrix_R(m, p, 2));
    EXPECT_FALSE(Equal_Matrix_R(m, p, 3));
    EXPECT_FALSE(Equal_Matrix_R_Full(m, p));
    EXPECT_FALSE(Equal_Matrix_R(m, p, 4));
    // b smaller than a: no comparison past b's end.
    EXPECT_FALSE(Equal_Matrix_R_Full(m, Matrix<float>(2, 2)));
    Matrix<int> big(3, 4, 7), small(2, 2, 7);
    // The smaller matrix goes first: the first argument sets the range compared, so swapping the
    // two is not equivalent.
    EXPECT_TRUE(Equal_Matrix_I_Full(small, big));  // shapes are not compared
    const Mat3<int> r1 = {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
    Mat3<int> r2 = r1;
    EXPECT_TRUE(Equal_Matrix(r1, r2));
    r2[2][2] = -1;
    EXPECT_FALSE(Equal_Matrix(r1, r2));
    EXPECT_TRUE(Equal_Matrix(r1, r2, 2));
}

TEST(NullDiagonal, FixedTolerancesAtTheirEdges) {
    Default_Epss restore;
    // If Epss were followed, 2e-5 would count as null below and that check would fail.
    Set_Epsg(1.0f);  // these do not follow Epss
    EXPECT_TRUE(Is_Null_Vector(std::vector<float>{0.0f, 1.0e-5f, -1.0e-5f}));
    EXPECT_FALSE(Is_Null_Vector(std::vector<float>{0.0f, 2.0e-5f}));
    // Doubles have a tighter limit than floats: 1e-9 passes and 1e-7 fails, though 1e-7 is far
    // below the 1e-5 accepted for floats.
    EXPECT_TRUE(Is_Null_Vector(std::vector<double>{1.0e-9}));
    EXPECT_FALSE(Is_Null_Vector(std::vector<double>{1.0e-7}));
    EXPECT_TRUE(Is_Null_Vector(std::vector<int>{}));
    EXPECT_FALSE(Is_Null_Vector(std::vector<int>{0, 0, 1}));

    Matrix<double> d(2, 3);
    d(0, 0) = 5;
    d(1, 1) = 7;
    EXPECT_TRUE(Is_Diagonal_Matrix_D(d));
    // Column 2 lies beyond the square part of this 2x3 matrix, and its entries still count as
    // off-diagonal.
    d(1, 2) = 1.0e-9;
    EXPECT_TRUE(Is_Diagonal_Matrix_D(d));
    d(1, 2) = 1.0e-7;
    EXPECT_FALSE(Is_Diagonal_Matrix_D(d));
    Matrix<int> di(3, 2);
    di(2, 0) = 1;  // below the diagonal of a rectangular matrix
    EXPECT_FALSE(Is_Diagonal_Matrix(di));
    EXPECT_TRUE(Is_Diagonal_Matrix(Mat3<float>{{{2, 0, 0}, {0, 3, 1.0e-6f}, {0, 0, 1}}}));
}

TEST(Zbelong, IntegralWithinTheTolerance) {
    struct Case { float x; bool expect; };
    // The distance to the nearest integer decides: 4e-6 passes for 2.000004, 2e-5 fails for
    // -2.99998.
    for (auto c : {Case{2.000004f, true}, Case{2.5f, false}, Case{-3.0f, true}, Case{-2.99998f, false},
                   Case{-0.5f, false}, Case{std::nanf(""), false}, Case{std::numeric_limits<float>::infinity(), false},
                   Case{3.0e12f, true}})  // far beyond 32 bits: still an integer
        EXPECT_EQ(Zbelong(c.x), c.expect) << c.x;
    EXPECT_TRUE(Zbelong(2.0000000000005));
    // An error of 1e-9 would pass the float tolerance; doubles are held to a tighter one.
    EXPECT_FALSE(Zbelong(2.000000001));
    EXPECT_TRUE(Zbelong(std::vector<float>{}));
    EXPECT_TRUE(Zbelong(std::vector<double>{1.0, -2.0, 1.0e-13}));
    EXPECT_FALSE(Zbelong(std::vector<double>{1.0, 0.5}));
    Matrix<float> m(2, 2, 1.0f);
    EXPECT_TRUE(Zbelong(m));
    m(1, 0) = 0.5f;
    EXPECT_FALSE(Zbelong(m));
    EXPECT_FALSE(Zbelongm(Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 0.25f}}}));
}

TEST(InLimits, BoundsInclusiveAndNaNFails) {
    // Row 0 holds the lower bounds and row 1 the upper, with one column per component.
    Matrix<float> lim(2, 2);
    lim(0, 0) = 0;
    lim(1, 0) = 1;
    lim(0, 1) = 0;
    lim(1, 1) = 1;
    EXPECT_TRUE(In_Limits(2, lim, std::vector<float>{0.5f, 1.0f}));
    EXPECT_FALSE(In_Limits(2, lim, std::vector<float>{0.5f, 1.0001f}));
    // Comparisons with NaN are false, so a check that only looks for values below or above the
    // bounds would let it through.
    EXPECT_FALSE(In_Limits(2, lim, std::vector<float>{std::nanf(""), 0.5f}));
    // Only the first component is checked, so 7 may exceed its upper bound of 1.
    EXPECT_TRUE(In_Limits(1, lim, std::vector<float>{0.0f, 7.0f}));
    EXPECT_TRUE(In_Limits(0, lim, std::vector<float>{}));
    EXPECT_FALSE(In_Limits(3, lim, std::vector<float>{0, 0, 0}));  // more than the table holds
    Matrix<int> li(2, 1);
    li(0, 0) = -2;
    li(1, 0) = 2;
    EXPECT_TRUE(In_Limits(1, li, std::vector<int>{-2}));
    EXPECT_FALSE(In_Limits(1, li, std::vector<int>{3}));
}

TEST(ExtremePositions, FirstOfTiesFromOneAndEmptyGivesOne) {
    EXPECT_EQ(Imaxloc(std::vector<int>{3, 7, 7, 1}), 2);
    EXPECT_EQ(Iminloc(std::vector<int>{3, 7, 7, 1}), 4);
    EXPECT_EQ(Iminloc(std::vector<float>{3, 1, 1}), 2);
    // Position 1 here points at no element, so a caller must rule out an empty vector before
    // indexing with the result.
    EXPECT_EQ(Imaxloc(std::vector<float>{}), 1);
    EXPECT_EQ(Imaxloc(std::vector<double>{std::nan(""), std::nan("")}), 1);
    // A search that starts from the first element and keeps it until something compares greater
    // would stay on the NaN and give 1.
    EXPECT_EQ(Imaxloc(std::vector<double>{std::nan(""), -5.0, 2.0}), 3);
    EXPECT_EQ(Iminloc(std::vector<double>{-std::numeric_limits<double>::infinity(), -1.0}), 1);
}
