// Backgrounds: background files in both modes, interpolation between points,
// the polynomial, and the iterative estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "patterns/diffraction_patterns.hpp"
#include "pattern_test_support.hpp"

using namespace LTCX_Diffraction_Patterns;
using Pattern_Test::Message;
using Pattern_Test::Write_File;

namespace {

// A constant-step pattern from x0 with n points.
Diffraction_Pattern Grid(float x0, float step, int n, bool allocate_bgr = true) {
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, n);
    for (int i = 0; i < n; ++i) p.x[std::size_t(i)] = x0 + float(i) * step, p.y[std::size_t(i)] = 100;
    p.x_min = x0, p.x_max = x0 + float(n - 1) * step, p.step = step, p.constant_step = true;
    if (!allocate_bgr) Release_Pattern_Arrays(p, "GRAPH");
    return p;
}

// 100 up to x = 10, the line to 200 at x = 20, 200 from there to x = 30.
void Expect_Four_Line_Background(const Diffraction_Pattern& p) {
    for (int i = 0; i < p.npts; ++i) {
        const float x = p.x[std::size_t(i)];
        const float want = x <= 10 ? 100 : x >= 20 ? 200 : 100 + 10 * (x - 10);
        EXPECT_NEAR(p.bgr[std::size_t(i)], want, 1e-3f) << "x = " << x;
    }
}

}  // namespace

TEST(Backgrounds, FileInInterpolationMode) {
    const std::string file = Write_File("bgr4.dat", "! background points\n10 100\n20 200\n# end\n");
    for (bool allocated : {true, false}) {
        Diffraction_Pattern p = Grid(5, 1, 26, allocated);
        READ_BACKGROUND_FILE(file, "INT", p);
        ASSERT_FALSE(ERR_Patterns) << Message();
        ASSERT_EQ(p.bgr.size(), 26u);
        EXPECT_TRUE(p.bgr_allocated);
        Expect_Four_Line_Background(p);  // x = 30 included: the last height
    }
    // Without constant step the first point is found by Locate_R, the point
    // before the first position, which the first interval reaches down to.
    Diffraction_Pattern p = Grid(5, 1, 26);
    p.constant_step = false;
    READ_BACKGROUND_FILE(file, "interpolate", p);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_FLOAT_EQ(p.bgr[4], 90);  // x = 9
    p.bgr[4] = 100;
    Expect_Four_Line_Background(p);
    // A comment after the numbers: the line is counted and read.
    p = Grid(5, 1, 26);
    READ_BACKGROUND_FILE(Write_File("bgr_c.dat", "10 100 ! first\n20, 200 ! last\n"), "INT", p);
    ASSERT_FALSE(ERR_Patterns) << Message();
    Expect_Four_Line_Background(p);
}

TEST(Backgrounds, FilePolynomialModeAndErrors) {
    Diffraction_Pattern p = Grid(100, 1, 1);
    const std::string file = Write_File("pol.dat", "1 0\n2 0\n");
    for (const char* mode : {"POL", "pol", "POLY"}) {
        READ_BACKGROUND_FILE(file, mode, p);
        ASSERT_FALSE(ERR_Patterns) << Message();
        EXPECT_FLOAT_EQ(p.bgr[0], 3.0f) << mode;  // 1 + 2 (100/50 - 1)
    }
    READ_BACKGROUND_FILE(file, "XYZ", p);
    EXPECT_EQ(Message(), " Not a valid mode");
    READ_BACKGROUND_FILE(Write_File("pol1.dat", "1 0\n2\n"), "POL", p);
    EXPECT_EQ(Message(), " Error reading background file! (" + Pattern_Test::Scratch("pol1.dat").string() +
                             ", line 2)");
    READ_BACKGROUND_FILE(Write_File("empty.dat", "! nothing\n\n"), "INT", p);
    EXPECT_TRUE(ERR_Patterns);
    READ_BACKGROUND_FILE(file + ".none", "INT", p);
    EXPECT_EQ(Message(), " The file " + file + ".none doesn't exist");
}

TEST(Backgrounds, InterpolationRules) {
    // Positions below x_min: nothing before the first is filled, the first
    // interval extends down.
    Diffraction_Pattern p = Grid(5, 1, 26);
    std::fill(p.bgr.begin(), p.bgr.end(), -1.0f);
    std::vector<float> v{0, 100, 0}, x{0, 10, 0};
    Interpolate_Background(p, v, x, 2);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_FLOAT_EQ(p.bgr[0], 50);
    EXPECT_FLOAT_EQ(x[2], 30);  // the appended point
    EXPECT_FLOAT_EQ(v[2], 100);
    EXPECT_FLOAT_EQ(p.bgr[25], 100);
    // Without room nothing is appended: points past the last position keep
    // their values.
    std::fill(p.bgr.begin(), p.bgr.end(), -1.0f);
    std::vector<float> v2{100, 200}, x2{10, 20};
    Interpolate_Background(p, v2, x2, 2);
    EXPECT_FLOAT_EQ(p.bgr[15], 200);  // x = 20
    EXPECT_FLOAT_EQ(p.bgr[16], -1);
    // Equal positions give a flat step, no division by zero.
    std::vector<float> v3{100, 200, 300, 0}, x3{10, 15, 15, 0};
    Interpolate_Background(p, v3, x3, 3);
    EXPECT_TRUE(std::isfinite(p.bgr[12]));
    std::vector<float> none;
    Interpolate_Background(p, none, none, 0);
    EXPECT_TRUE(ERR_Patterns);
}

TEST(Backgrounds, EstimateClipsAndNeverExceedsTheIntensities) {
    Diffraction_Pattern p = Grid(0, 0.1f, 200);
    for (int i = 0; i < p.npts; ++i) {
        const float x = p.x[std::size_t(i)];
        p.y[std::size_t(i)] = 100 + 2000 * std::exp(-(x - 10) * (x - 10) / 0.02f) + 10 * std::sin(float(i));
    }
    // Zero passes: the intensities clipped at m + 2 (m - ymin).
    Estimate_Background(p, 0, 5);
    ASSERT_FALSE(ERR_Patterns) << Message();
    double mean = 0;
    float ymin = p.y[0];
    for (float y : p.y) mean += y, ymin = std::min(ymin, y);
    mean /= p.npts;
    const float level = float(mean + 2 * (mean - ymin));
    for (int i = 0; i < p.npts; ++i) EXPECT_FLOAT_EQ(p.bgr[std::size_t(i)], std::min(p.y[std::size_t(i)], level));
    // Passes: never above the measured intensity, and the peak is gone.
    Estimate_Background(p, 10, 5);
    ASSERT_FALSE(ERR_Patterns) << Message();
    for (int i = 0; i < p.npts; ++i) EXPECT_LE(p.bgr[std::size_t(i)], p.y[std::size_t(i)]);
    EXPECT_LT(p.bgr[100], 130);
    // A range limited to x 5..15: zero outside it.
    Estimate_Background(p, 2, 5, 5.0f, 15.0f);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.bgr[10], 0);
    EXPECT_GT(p.bgr[60], 0);
    // A one-point window of neighbours: the mean of the two neighbours.
    Diffraction_Pattern q = Grid(0, 1, 5);
    q.y = {10, 20, 30, 40, 50};
    Estimate_Background(q, 1, 1);
    EXPECT_FLOAT_EQ(q.bgr[2], 30);
    EXPECT_FLOAT_EQ(q.bgr[0], 10);  // min(10, (10 + 20) / 2)
    // Errors: N = 0, no points, a range holding no point.
    Estimate_Background(q, 1, 0);
    EXPECT_TRUE(ERR_Patterns);
    Estimate_Background(q, 1, 1, 100.0f, 200.0f);
    EXPECT_EQ(Message(), "No background points was determined into the range");
    Diffraction_Pattern empty;
    Estimate_Background(empty, 1, 1);
    EXPECT_EQ(Message(), "No Pattern points are defined");
}

TEST(Backgrounds, PolynomialRefusesAZeroOrigin) {
    Diffraction_Pattern p = Grid(10, 1, 3);
    const std::vector<float> c{1, 2, 3};
    SET_BACKGROUND_POLY(p, 10, c, 3);
    ASSERT_FALSE(ERR_Patterns);
    EXPECT_FLOAT_EQ(p.bgr[1], 1 + 2 * 0.1f + 3 * 0.01f);
    SET_BACKGROUND_POLY(p, 0, c, 3);
    EXPECT_TRUE(ERR_Patterns);
}
