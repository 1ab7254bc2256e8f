/*
 * Covers the shared state of the general maths routines, namely the error flag with its message
 * and the tolerances, and the trigonometric functions that work in degrees. The state is global,
 * so tests that change it put it back before they end. The angle functions are compared with exact
 * values, at and beyond the limits of their domain, in both precisions.
 */
#include "math/math_general.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "math/degrees.hpp"

using namespace LTCX_Math_General;

TEST(ErrorState, ResetClearsFlagAndBlanksTheMessage) {
    LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, "something failed");
    // Makes sure the flag was really raised, otherwise the reset would prove nothing.
    ASSERT_TRUE(ERR_MathGen);
    Init_Err_MathGen();
    EXPECT_FALSE(ERR_MathGen);
    EXPECT_EQ(ERR_MathGen_Mess, std::string(150, ' '));
}

TEST(ErrorState, MessagesArePaddedToTheirLengthAndNeverCut) {
    const std::string msg(42, 'x');
    EXPECT_FALSE(LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, msg));
    EXPECT_EQ(ERR_MathGen_Mess.size(), 150u);
    // 42 characters and 108 blanks make up the 150 of a blank message.
    EXPECT_EQ(ERR_MathGen_Mess, msg + std::string(108, ' '));
    // A message that names a deep file keeps its end: the file and the line.
    const std::string deep = " Bad value (/home/" + std::string(200, 'd') + "/x.dat, line 12)";
    LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, deep);
    EXPECT_EQ(ERR_MathGen_Mess, deep);  // leading blank kept, nothing cut
    // The long message has stretched the text beyond 150 characters; the reset must bring it back,
    // so that the next short message is padded to 150 again.
    Init_Err_MathGen();
    EXPECT_EQ(ERR_MathGen_Mess, std::string(150, ' '));
    LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, msg);
    EXPECT_EQ(ERR_MathGen_Mess, msg + std::string(108, ' '));
    Init_Err_MathGen();
}

TEST(Tolerances, DefaultResetsOnlyTheSinglePrecisionValue) {
    EXPECT_EQ(Epss_Val(), 1.0e-5f);
    // Set_Epsg_Default leaves the double value alone, so it must be saved here and restored by
    // hand. The last check expects 1e-12, so no earlier test may leave another value behind.
    const double dp = Epss_Val_dp();
    Set_Epsg(1.0e-3f);
    Set_Epsg_dp(1.0e-8);
    EXPECT_EQ(Epss_Val(), 1.0e-3f);
    Set_Epsg_Default();
    EXPECT_EQ(Epss_Val(), 1.0e-5f);
    EXPECT_EQ(Epss_Val_dp(), 1.0e-8);
    Set_Epsg_dp(dp);
    EXPECT_EQ(Epss_Val_dp(), 1.0e-12);
}

TEST(Degrees, DirectFunctionsAtExactAngles) {
    struct Case { double deg, sin, cos; };
    for (auto c : {Case{0, 0, 1}, Case{30, 0.5, std::sqrt(3.0) / 2}, Case{45, std::sqrt(0.5), std::sqrt(0.5)},
                   Case{90, 1, 0}, Case{180, 0, -1}, Case{-60, -std::sqrt(3.0) / 2, 0.5}}) {
        EXPECT_NEAR(Sind_dp(c.deg), c.sin, 1e-15) << c.deg;
        EXPECT_NEAR(Cosd_dp(c.deg), c.cos, 1e-15) << c.deg;
        EXPECT_NEAR(Sind_sp(float(c.deg)), float(c.sin), 1e-7f) << c.deg;
        EXPECT_NEAR(Cosd_sp(float(c.deg)), float(c.cos), 1e-7f) << c.deg;
    }
    EXPECT_NEAR(Tand_dp(45.0), 1.0, 1e-15);
    EXPECT_NEAR(Tand(60.0f), std::sqrt(3.0f), 1e-6f);
    // The common name follows the argument type.
    static_assert(std::is_same_v<decltype(Sind(1.0f)), float>);
    static_assert(std::is_same_v<decltype(Sind(1.0)), double>);
}

TEST(Degrees, InverseFunctionsAndTheirLimits) {
    // Rounding can push a cosine or sine slightly past 1, where std::asin gives NaN. These
    // functions return the end of the range instead: 90 or -90 for the sine, 0 or 180 for the
    // cosine.
    EXPECT_EQ(Asind_dp(1.0000001), 90.0);
    EXPECT_EQ(Asind_dp(-2.0), -90.0);
    EXPECT_EQ(Acosd_sp(1.5f), 0.0f);
    EXPECT_EQ(Acosd_sp(-1.5f), 180.0f);
    EXPECT_NEAR(Acosd_dp(1.0), 0.0, 1e-14);
    EXPECT_NEAR(Acosd_dp(-1.0), 180.0, 1e-13);
    EXPECT_NEAR(Asind_dp(0.5), 30.0, 1e-13);
    EXPECT_NEAR(Atand_dp(1.0), 45.0, 1e-13);
    EXPECT_NEAR(Atan2d_dp(1.0, -1.0), 135.0, 1e-13);
    EXPECT_NEAR(Atan2d_sp(-1.0f, -1.0f), -135.0f, 1e-5f);
}

TEST(Degrees, RtanQuadrantsAndDeadZone) {
    const double pi = std::numbers::pi;
    struct Case { double y, x; bool deg; double expected; };
    // Small arguments count as zero. For y = -1, x = 5e-6 the result is exactly -pi/2, though a
    // plain arctangent would be 5e-6 off, far more than the 1e-12 allowed. With both at 5e-6 in
    // size the angle is 0, not 3 pi/4.
    for (auto c : {Case{1, 0, false, pi / 2}, Case{-1, 5e-6, false, -pi / 2}, Case{5e-6, -5e-6, false, 0},
                   Case{0, -2, false, pi}, Case{-1, -1, true, -135}, Case{1, 1, true, 45},
                   Case{1, -std::sqrt(3.0), true, 150}, Case{0, 0, true, 0}}) {
        double a;
        Rtan_dp(c.y, c.x, a, c.deg);
        EXPECT_NEAR(a, c.expected, 1e-12) << c.y << "," << c.x;
        float f;
        Rtan_sp(float(c.y), float(c.x), f, c.deg);
        // Degrees get a wider float tolerance because neighbouring floats near 150 are already
        // about 1.5e-5 apart.
        EXPECT_NEAR(f, float(c.expected), c.deg ? 1e-4f : 1e-6f) << c.y << "," << c.x;
    }
}

TEST(ScopedEpsg, RestoresTheToleranceOnReturnAndOnException) {
    using namespace LTCX_Math_General;
    Set_Epsg_Default();
    {
        Scoped_Epsg guard(0.001f);
        EXPECT_FLOAT_EQ(Epss_Val(), 0.001f);
    }
    EXPECT_FLOAT_EQ(Epss_Val(), 1.0e-5f);
    try {
        Scoped_Epsg guard(0.001f);
        // Stack unwinding destroys the guard before the handler runs, so the old tolerance is back
        // by the check after it.
        throw 1;
    } catch (int) {
    }
    EXPECT_FLOAT_EQ(Epss_Val(), 1.0e-5f);
}
