// Value images through a colour scale: the steps and the mixing of the
// scale, its degenerate limits, and the recording kit's one line a call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/colour_image.hpp"
#include "ui/recording_kit.hpp"

namespace LTCX_UI {
namespace {

const Colour K{0, 0, 0}, W{255, 255, 255}, R{255, 0, 0};

TEST(Colour_Scale, GranulatedStepsAndSmoothMixing) {
    Colour_Scale s{0, 30, {K, R, W}, true};
    // three equal steps of 10: [0,10) black, [10,20) red, [20,30] white
    struct Case {
        double v;
        Colour c;
    } steps[] = {{-5, K}, {0, K}, {9.99, K}, {10, R}, {19.9, R}, {20, W}, {30, W}, {99, W}};
    for (const Case& c : steps) EXPECT_EQ(Scale_Colour(s, c.v), c.c) << c.v;
    s.granulated = false;
    // colours at 0, 15 and 30: 7.5 is halfway between black and red
    EXPECT_EQ(Scale_Colour(s, 7.5), (Colour{128, 0, 0}));
    EXPECT_EQ(Scale_Colour(s, 15), R);
    EXPECT_EQ(Scale_Colour(s, 22.5), (Colour{255, 128, 128}));
    EXPECT_EQ(Scale_Colour(s, 30), W);
}

TEST(Colour_Scale, DegenerateLimitsAndNaNTakeTheFirstColour) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Colour_Scale s : {Colour_Scale{5, 5, {K, W}, true}, Colour_Scale{6, 5, {K, W}, false},
                           Colour_Scale{0, nan, {K, W}, true}}) {
        EXPECT_EQ(Scale_Colour(s, 5), K);
        EXPECT_EQ(Scale_Colour(s, 100), K);
    }
    EXPECT_EQ(Scale_Colour(Colour_Scale{0, 1, {K, W}, true}, nan), K);
    EXPECT_EQ(Scale_Colour(Colour_Scale{0, 1, {}, true}, 0.5), Colour{});
}

TEST(Colour_Scale, RainbowRunsFromBlueToRed) {
    const auto p = Rainbow_Palette(5);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p.front(), (Colour{0, 0, 255}));
    EXPECT_EQ(p[2], (Colour{0, 255, 0}));
    EXPECT_EQ(p.back(), (Colour{255, 0, 0}));
}

TEST(Recording_Value_Image, OneLineAndTheCellColours) {
    Recording_Kit kit;
    const float v[6] = {0, 1, 2, 3, 4, 5};
    kit.Plot_Value_Image(Value_Image{3, 2, v, 0, 0, 3, 2}, Colour_Scale{0, 5, {K, W}, true});
    ASSERT_EQ(kit.calls.size(), 1u);
    EXPECT_EQ(kit.calls[0], "Plot_Value_Image(3x2, 0, 0, 3, 2, scale 0..5, 2 steps)");
    ASSERT_EQ(kit.image_colours.size(), 6u);
    EXPECT_EQ(kit.image_colours[2], K);  // 2 < 2.5
    EXPECT_EQ(kit.image_colours[3], W);
    // too few values: recorded as not drawn, the last colours kept
    kit.Plot_Value_Image(Value_Image{4, 2, v, 0, 0, 1, 1}, Colour_Scale{0, 5, {K, W}, false});
    EXPECT_EQ(kit.calls[1], "Plot_Value_Image(4x2, 0, 0, 1, 1, scale 0..5, 2 smooth) not drawn");
    EXPECT_EQ(kit.image_colours.size(), 6u);
}

}  // namespace
}  // namespace LTCX_UI
