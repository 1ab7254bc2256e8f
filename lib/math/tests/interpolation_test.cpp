/*
 * Checks table interpolation, cubic splines, smoothing and evenly spaced points on a line against
 * values worked out by hand. Results come back through output arguments, and bad input shows in
 * the shared flag ERR_MathGen, which the tests clear with Init_Err_MathGen around the failing
 * calls. Spline fills the second derivatives y2 that Splint and First_Derivative take as input, so
 * it has to run before them.
 */
#include "math/interpolation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace LTCX_Math_General;

TEST(LinearInterpolation, InsideAndBelowTheTable) {
    const std::vector<float> x{0, 1, 2}, y{0, 10, 40};
    float v = -1;
    struct Case { float x, y; };
    // Below the table the first interval is extended: x = -1 gives 0 - 1 * 10 = -10. Inside it,
    // 1.5 lies halfway between 10 and 40 and gives 25.
    for (auto c : {Case{1.5f, 25}, Case{-1, -10}, Case{0, 0}, Case{1, 10}, Case{0.25f, 2.5f}}) {
        Linear_Interpolation(x, y, c.x, v);
        EXPECT_FLOAT_EQ(v, c.y) << c.x;
    }
}

TEST(LinearInterpolation, AtAndPastTheLastPointStaysInTheTable) {
    // x(n) itself gives y(n); beyond it the last interval is extrapolated
    // instead of reading a point after the end.
    const std::vector<float> x{0, 1, 2}, y{0, 10, 40};
    float v = -1;
    Linear_Interpolation(x, y, 2.0f, v);
    EXPECT_EQ(v, 40.0f);
    Linear_Interpolation(x, y, 3.0f, v);
    EXPECT_FLOAT_EQ(v, 70.0f);
    // A single point has no interval to extend, so its y comes back even for x = 9.
    Linear_Interpolation(std::vector<float>{5}, std::vector<float>{7}, 9.0f, v);
    EXPECT_EQ(v, 7.0f);
    Init_Err_MathGen();
    // Three x against two y: v must be set to 0 as well as the flag, so the 7 of the call before
    // does not survive.
    Linear_Interpolation(x, std::vector<float>{1, 2}, 0.5f, v);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(v, 0.0f);
    Init_Err_MathGen();
}

TEST(Spline, NaturalEndsAndStraightLines) {
    const std::vector<float> x{0, 1, 2.5f, 3, 4.5f}, sq{0, 1, 6.25f, 9, 20.25f};
    std::vector<float> y2(5, -1);
    // An end slope of 2.0e30 asks for a natural end, where the second derivative is 0. The -1 fill
    // proves that both ends are written.
    Spline(x, sq, 5, 2.0e30f, 2.0e30f, y2);
    EXPECT_EQ(y2.front(), 0.0f);
    EXPECT_EQ(y2.back(), 0.0f);
    std::vector<float> line(5);
    for (int i = 0; i < 5; ++i) line[i] = 2 * x[i] + 1;
    Spline(x, line, 5, 2.0f, 2.0f, y2);
    for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-5f);
    Second_Derivative(x, line, 5, y2);
    for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-5f);
    // A parabola with its exact end slopes: the clamped spline is the
    // parabola itself, so every second derivative is 2.
    Spline(x, sq, 5, 0.0f, 9.0f, y2);
    for (float v : y2) EXPECT_NEAR(v, 2.0f, 1e-4f);
}

TEST(Splint, ReproducesKnotsAndInterpolatesACubicExactly) {
    const std::vector<float> x{0, 1, 2, 3}, y{0, 1, 4, 9};
    std::vector<float> y2(4);
    Spline(x, y, 4, 0.0f, 6.0f, y2);
    float v;
    for (int i = 0; i < 4; ++i) {
        Splint(x, y, y2, 4, x[i], v);
        EXPECT_NEAR(v, y[i], 1e-5f);
    }
    // With y2 = 2 at both knots the chord gives 2.5 and the cubic term takes off 0.25, which
    // leaves 1.5 squared.
    Splint(x, y, y2, 4, 1.5f, v);
    EXPECT_NEAR(v, 2.25f, 1e-5f);
    Splint(std::vector<float>{0, 2}, std::vector<float>{1, 5}, std::vector<float>{0, 0}, 2, 0.5f, v);
    EXPECT_FLOAT_EQ(v, 2.0f);
    std::vector<float> d1(4);
    First_Derivative(x, y, 4, y2, d1);
    EXPECT_NEAR(d1[1], 2.0f, 1e-5f);
    EXPECT_NEAR(d1[2], 4.0f, 1e-5f);
}

TEST(Splint, TooShortTablesAreReported) {
    Init_Err_MathGen();
    float v = 3;
    Splint(std::vector<float>{1}, std::vector<float>{1}, std::vector<float>{0}, 1, 0.5f, v);
    EXPECT_TRUE(ERR_MathGen);
    // Cleared here so that the next check cannot pass on the flag left by the call above.
    Init_Err_MathGen();
    std::vector<float> y2(2);
    Spline(std::vector<float>{0, 1, 2}, std::vector<float>{0, 1, 2}, 3, 0, 0, y2);  // y2 too short
    EXPECT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
}

TEST(SmoothingVec, FilterWeightsAndPasses) {
    std::vector<float> c(9, 3.5f);
    SmoothingVec(c, 9, 3);
    for (float v : c) EXPECT_FLOAT_EQ(v, 3.5f);
    std::vector<float> spike{0, 0, 0, 1, 0, 0, 0};
    SmoothingVec(spike, 7, 1);
    // These values fit the weights 1 5 10 0 10 5 1, divided by the sum of those that fall inside
    // the array: 32 in the middle, but 31, 26 and 16 towards an end. The centre weight is 0, so
    // the spike itself vanishes.
    const std::vector<float> want{1.0f / 16, 5.0f / 26, 10.0f / 31, 0, 10.0f / 31, 5.0f / 26, 1.0f / 16};
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(spike[i], want[i]) << i;
    const std::vector<float> y{1, 4, 2, 8, 5, 7, 1, 3};
    std::vector<float> in_place = y, ys(8);
    SmoothingVec(in_place, 8, 2);
    SmoothingVec(std::span<const float>(y), 8, 2, ys);
    EXPECT_EQ(ys, in_place);
    Init_Err_MathGen();
    std::vector<float> shortv{1, 2, 3};
    SmoothingVec(shortv, 3, 1);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(shortv, (std::vector<float>{1, 2, 3}));
    Init_Err_MathGen();
}

TEST(PointsInLine2D, EvenSpacing) {
    LTCX_Math::Matrix<float> xp;
    // The length is 5 and six points make five steps, so each step is 1 long: 0.6 in x and 0.8 in
    // y. Row 0 of xp holds x, row 1 holds y, with one column per point.
    Points_In_Line2D({0, 0}, {3, 4}, 6, xp);
    ASSERT_EQ(xp.cols(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(xp(0, k), 0.6f * k, 1e-5f) << k;
        EXPECT_NEAR(xp(1, k), 0.8f * k, 1e-5f) << k;
    }
    Points_In_Line2D({2, 1}, {-2, 1}, 3, xp);
    EXPECT_EQ(xp(0, 1), 0.0f);
    EXPECT_EQ(xp(1, 1), 1.0f);
    EXPECT_EQ(xp(0, 2), -2.0f);
    Points_In_Line2D({1, 1}, {1, 3}, 5, xp);  // vertical
    EXPECT_FLOAT_EQ(xp(1, 2), 2.0f);
    EXPECT_EQ(xp(0, 2), 1.0f);
    Points_In_Line2D({3, 4}, {0, 0}, 6, xp);  // leftwards takes the other root
    EXPECT_NEAR(xp(0, 1), 2.4f, 1e-5f);
    EXPECT_NEAR(xp(1, 1), 3.2f, 1e-5f);
    // Ends only about 0.00005 apart count as the same point, and the result is all zeros, not
    // copies of the first point.
    Points_In_Line2D({1, 1}, {1, 1.00005f}, 4, xp);
    for (std::size_t k = 0; k < xp.size(); ++k) EXPECT_EQ(xp.data()[k], 0.0f);
}
