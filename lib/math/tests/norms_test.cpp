/*
 * Checks lengths and scalar products under a metric matrix, plain Euclidean lengths, traces,
 * triangular parts and lattice reduction against values worked by hand. A size error shows twice,
 * in the returned value and in the shared ERR_MathGen flag, so the tests that look at the flag
 * call Init_Err_MathGen before and after. Metrics come from diag3 or are filled in place.
 */
#include "math/norms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace LTCX_Math_General;
using LTCX_Math::Matrix;

namespace {
// Sets the diagonal alone; the expected values need the other six elements to start at zero.
Matrix<float> diag3(float a, float b, float c) {
    Matrix<float> g(3, 3);
    g(0, 0) = a;
    g(1, 1) = b;
    g(2, 2) = c;
    return g;
}
}  // namespace

TEST(Norm, LengthInAMetric) {
    const std::vector<float> x{1, 0, 0}, y{1, 1, 0};
    const auto g = diag3(25, 36, 49);
    EXPECT_EQ(Norm_R(x, g), 5.0f);
    // y G y = 25 + 36 = 61, with no cross term because g is diagonal.
    EXPECT_FLOAT_EQ(Norm(y, g), std::sqrt(61.0f));
    // Hexagonal metric a = b = 2: |a + b| = 2 (the angle between a and b is 120 degrees).
    Matrix<float> hex(3, 3);
    hex(0, 0) = hex(1, 1) = 4;
    hex(0, 1) = hex(1, 0) = -2;
    hex(2, 2) = 9;
    // The four terms are 4 - 2 - 2 + 4 = 4, whose root is 2.
    EXPECT_FLOAT_EQ(Norm(std::vector<int>{1, 1, 0}, hex), 2.0f);
}

TEST(Norm, SizeMismatchIsReported) {
    Init_Err_MathGen();
    const std::vector<float> x{1, 0, 0};
    EXPECT_EQ(Norm_R(x, Matrix<float>(2, 2)), Norm_Size_Mismatch);
    EXPECT_TRUE(ERR_MathGen);
    // The flag is reset before each call, or the next check would pass on the error left by the
    // previous one.
    Init_Err_MathGen();
    EXPECT_EQ(Scalar_R(x, std::vector<float>{1, 0}, diag3(1, 1, 1)), Norm_Size_Mismatch);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
    // The two vectors agree with each other here; it is the 3 by 3 metric that does not match.
    EXPECT_EQ(Scalar_I(std::vector<int>{1, 0}, std::vector<int>{1, 0}, diag3(1, 1, 1)), Norm_Size_Mismatch);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

TEST(EuclideanNorm, DoublePrecisionScalesTheOuterGroups) {
    // Squares of 3e200 overflow and of 3e-200 underflow in double.
    EXPECT_DOUBLE_EQ(Euclidean_Norm(2, std::vector<double>{3e200, 4e200}), 5e200);
    EXPECT_DOUBLE_EQ(Euclidean_Norm(2, std::vector<double>{3e-200, 4e-200}), 5e-200);
    EXPECT_DOUBLE_EQ(Euclidean_Norm_dp(3, std::vector<double>{1e-30, 3.0, 4.0}), 5.0);
    EXPECT_EQ(Euclidean_Norm_dp(-1, std::vector<double>{1.0}), 0.0);
}

TEST(Scalar, IsXDotGY) {
    const std::vector<int> x{1, 0, 0}, y{0, 1, 0};
    // An asymmetric matrix shows the order of the factors: x G y picks row 0, column 1, so 3
    // counts at g(0, 1) and not at g(1, 0).
    auto g = diag3(1, 1, 1);
    g(0, 1) = 3;
    EXPECT_EQ(Scalar_I(x, y, g), 3.0f);
    g(0, 1) = 0;
    g(1, 0) = 3;
    EXPECT_EQ(Scalar(x, y, g), 0.0f);
}

TEST(EuclideanNorm, NoOverflowNorUnderflow) {
    // In single precision the square of 3e20 (9e40) is beyond FLT_MAX, and that of 3e-25 (9e-50)
    // is below the smallest subnormal.
    EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3e20f, 4e20f}), 5e20f);
    EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3e-25f, 4e-25f}), 5e-25f);
    EXPECT_FLOAT_EQ(Euclidean_Norm(3, std::vector<float>{3e20f, 4e20f, 1.0f}), 5e20f);
    EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3.0f, 4.0f}), 5.0f);
    EXPECT_FLOAT_EQ(Euclidean_Norm(3, std::vector<float>{1e-21f, 3.0f, 4.0f}), 5.0f);
    EXPECT_EQ(Euclidean_Norm(0, std::vector<float>{}), 0.0f);
    Init_Err_MathGen();
    // A count above the vector's length gives 0 and raises the flag, so the flag is what tells it
    // from a true zero length.
    EXPECT_EQ(Euclidean_Norm(3, std::vector<float>{1.0f}), 0.0f);
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

TEST(Trace, SumsTheDiagonalOfAnyShape) {
    // The fill of 1 would show in the sum if an off-diagonal element were taken: only 2 + 5
    // counts.
    Matrix<float> a(2, 3, 1.0f);
    a(0, 0) = 2;
    a(1, 1) = 5;
    EXPECT_EQ(Trace_R(a), 7.0f);
    EXPECT_EQ(Trace(Matrix<int>()), 0);
    Matrix<std::complex<float>> c(2, 2);
    c(0, 0) = {1, 2};
    c(1, 1) = {3, -1};
    EXPECT_EQ(Trace(c), std::complex<float>(4, 1));
}

TEST(Triangles, LowerAndUpperOfASmallerMatrix) {
    Matrix<int> a(2, 2);
    a(0, 0) = 1;
    a(0, 1) = 2;
    a(1, 0) = 3;
    a(1, 1) = 4;
    // The order asked for is larger than a, so row and column 2 have no source and must be zero.
    const auto l = Lower_Triangular_I(a, 3);
    ASSERT_EQ(l.rows(), 3u);
    EXPECT_EQ(l(0, 0), 1);
    EXPECT_EQ(l(0, 1), 0);
    EXPECT_EQ(l(1, 0), 3);
    EXPECT_EQ(l(1, 1), 4);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(l(2, k) + l(k, 2), 0);
    const auto u = Upper_Triangular(a, 2);
    EXPECT_EQ(u(0, 1), 2);
    EXPECT_EQ(u(1, 0), 0);
    Matrix<float> r(3, 3, 1.0f);
    EXPECT_EQ(Lower_Triangular_R(r, 2)(1, 0), 1.0f);
    EXPECT_EQ(Upper_Triangular_R(r, 2)(1, 0), 0.0f);
}

TEST(ModuloLat, FractionalPartsInTheCell) {
    const std::vector<float> u{1.25f, -0.25f, 3.0f, -10.5f, 1.0e-7f};
    const auto v = Modulo_Lat(u);
    // These values are those of fmod(x + 10, 1) in float: -0.25 gives 9.75 and so 0.75, -10.5
    // gives -0.5 and keeps its sign, and 1e-7 is lost when added to 10.
    EXPECT_EQ(v, (std::vector<float>{0.25f, 0.75f, 0.0f, -0.5f, 0.0f}));
    const auto w = Modulo_Lat(LTCX_Math::Vec3<float>{0.5f, 2.5f, -1.5f});
    EXPECT_EQ(w, (LTCX_Math::Vec3<float>{0.5f, 0.5f, 0.5f}));
}
