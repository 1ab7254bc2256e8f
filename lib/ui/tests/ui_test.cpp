// The backend-independent parts of the GUI layer: colours, filters, the
// coordinate frames and the axis ticks.
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace LTCX_UI;

// The number is red + 256 * green + 65536 * blue, so 32768 = 128 * 256 is a mid green and 0x123456
// has red 0x56. Each case is checked in both directions.
TEST(Colours, RGBNumberHoldsRedInTheLowestByte) {
    struct Case {
        long rgb;
        Colour c;
    };
    for (const Case& k :
         {Case{255, {255, 0, 0}}, Case{32768, {0, 128, 0}}, Case{16711680, {0, 0, 255}},
          Case{16777215, {255, 255, 255}}, Case{0, {0, 0, 0}}, Case{0x123456, {0x56, 0x34, 0x12}}}) {
        EXPECT_EQ(Colour_From_RGB(k.rgb), k.c) << k.rgb;
        EXPECT_EQ(RGB_Number(k.c), k.rgb) << k.rgb;
    }
}

TEST(Colours, NamesInAnyCaseAndUnknownNamesRefused) {
    Colour c;
    ASSERT_TRUE(Colour_By_Name("Red", c));
    EXPECT_EQ(RGB_Number(c), 255);
    ASSERT_TRUE(Colour_By_Name("WHITE", c));
    EXPECT_EQ(RGB_Number(c), 16777215);
    ASSERT_TRUE(Colour_By_Name("blue", c));
    EXPECT_EQ(RGB_Number(c), 16711680);
    // Set to a colour that no name above gives, so the last check shows that a refused name leaves
    // the caller's colour as it was.
    c = Colour{1, 2, 3};
    EXPECT_FALSE(Colour_By_Name("Reddish", c));
    EXPECT_EQ(c, (Colour{1, 2, 3}));
}

// Bars separate names and patterns in turn, and semicolons separate the patterns of one name.
// Blanks after a semicolon are dropped, the end bar may be missing, brackets in a name are plain
// text, and a name without a pattern gives no filter.
TEST(ParseFilter, SplitsNamePatternPairs) {
    struct Case {
        const char* text;
        std::vector<File_Filter> want;
    };
    const std::vector<Case> cases = {
        {"KVC files|*.kvc;*.new|", {{"KVC files", {"*.kvc", "*.new"}}}},
        {"Data files|*.dat; *.xys; *.uxd|", {{"Data files", {"*.dat", "*.xys", "*.uxd"}}}},
        {"Starting KVC File (*.kvc)|*.kvc|", {{"Starting KVC File (*.kvc)", {"*.kvc"}}}},
        {"A|*.a|B|*.b;*.c|", {{"A", {"*.a"}}, {"B", {"*.b", "*.c"}}}},
        {"No end bar|*.x", {{"No end bar", {"*.x"}}}},
        {"", {}},
        {"Name only|", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse_Filter(c.text), c.want) << c.text;
}

// Both frames are linear, so the middle of the plot area is the mean of the user limits: (10 +
// 100) / 2 = 55 and (-50 + 1000) / 2 = 475.
TEST(DrawingState, GraphicsAndPlotUnitsAgreeAtThePlotCorners) {
    Drawing_State s;
    s.user_x1 = 10, s.user_x2 = 100, s.user_y1 = -50, s.user_y2 = 1000;
    // The plot area runs from 0.15 to 0.85 of the graphics area (0 to 1).
    struct Case {
        Point g, p;
    };
    for (const Case& c : {Case{{0.15, 0.15}, {10, -50}}, Case{{0.85, 0.85}, {100, 1000}},
                          Case{{0.15, 0.85}, {10, 1000}}, Case{{0.5, 0.5}, {55, 475}}}) {
        const Point p = s.Graphics_To_Plot(c.g);
        // The tolerance is wider here than for graphics units because plot values run up to 1000,
        // where rounding errors are larger than between 0 and 1.
        EXPECT_NEAR(p.x, c.p.x, 1e-9);
        EXPECT_NEAR(p.y, c.p.y, 1e-9);
        const Point g = s.Plot_To_Graphics(c.p);
        EXPECT_NEAR(g.x, c.g.x, 1e-12);
        EXPECT_NEAR(g.y, c.g.y, 1e-12);
    }
    // Other graphics units and plot area: the inverse still undoes it.
    s.units_x1 = -2, s.units_x2 = 6, s.units_y1 = 10, s.units_y2 = 0;
    // Margins that differ on all four sides show up a mix-up of axes or ends, which the even 0.15
    // to 0.85 would hide; the y units above also run backwards, from 10 to 0.
    s.plot_x1 = 0.1, s.plot_x2 = 0.7, s.plot_y1 = 0.3, s.plot_y2 = 0.95;
    // Some points, such as x = -2, lie outside the plot area: the conversion has to carry on past
    // its edges, as a clamped value would not come back.
    for (double gx : {-2.0, 0.3, 5.9})
        for (double gy : {0.0, 4.2, 10.0}) {
            const Point p = s.Graphics_To_Plot({gx, gy});
            const Point g = s.Plot_To_Graphics(p);
            EXPECT_NEAR(g.x, gx, 1e-12);
            EXPECT_NEAR(g.y, gy, 1e-12);
        }
}

// Graphics y grows upwards and pixel y downwards, so y = 0.25 on a height of 600 lands at (1 -
// 0.25) * 600 = 450.
TEST(DrawingState, PixelsCountDownFromTheTopOfTheArea) {
    Drawing_State s;
    const Pixel_Size t{800, 600};
    struct Case {
        Point g, px;
    };
    for (const Case& c : {Case{{0, 0}, {0, 600}}, Case{{1, 1}, {800, 0}}, Case{{0.5, 0.25}, {400, 450}}}) {
        const Point px = s.Graphics_To_Pixel(c.g, t);
        EXPECT_DOUBLE_EQ(px.x, c.px.x);
        EXPECT_DOUBLE_EQ(px.y, c.px.y);
        const Point g = s.Pixel_To_Graphics(c.px, t);
        EXPECT_NEAR(g.x, c.g.x, 1e-12);
        EXPECT_NEAR(g.y, c.g.y, 1e-12);
    }
    s.area_x1 = 0.5, s.area_y1 = 0.5;  // the right upper quarter
    // The area's lower left corner is now the middle of the 800 x 600 target, hence (400, 300).
    const Point px = s.Graphics_To_Pixel({0, 0}, t);
    EXPECT_DOUBLE_EQ(px.x, 400);
    EXPECT_DOUBLE_EQ(px.y, 300);
}

// Ticks are multiples of the step inside the range, so -3.7 to 12.2 by 2 runs from -2 to 12. The
// count is a wish only: 0 to 100 with 5 gives six ticks, -215 to 1702.5 with 6 gives four. Limits
// given in reverse still yield rising ticks.
TEST(AxisTicks, NiceStepsWithinTheRange) {
    struct Case {
        double lo, hi;
        int count;
        double step, first, last;
    };
    for (const Case& c : {Case{0, 100, 5, 20, 0, 100}, Case{0, 1, 5, 0.2, 0, 1},
                          Case{-3.7, 12.2, 6, 2, -2, 12}, Case{10, 100, 6, 20, 20, 100},
                          Case{-215.0, 1702.5, 6, 500, 0, 1500}, Case{100, 0, 5, 20, 0, 100}}) {
        double step = 0;
        const std::vector<double> t = Axis_Ticks(c.lo, c.hi, c.count, step);
        // Has to stop the test here, since front() and back() of an empty vector are undefined.
        ASSERT_FALSE(t.empty()) << c.lo << " " << c.hi;
        EXPECT_DOUBLE_EQ(step, c.step) << c.lo << " " << c.hi;
        EXPECT_NEAR(t.front(), c.first, 1e-9) << c.lo;
        EXPECT_NEAR(t.back(), c.last, 1e-9) << c.hi;
        for (std::size_t k = 1; k < t.size(); ++k) EXPECT_NEAR(t[k] - t[k - 1], step, 1e-9 * step);
    }
    // A range of no width or with an end that is not a number gives an empty list, which callers
    // must expect.
    double step = 1;
    EXPECT_TRUE(Axis_Ticks(5, 5, 5, step).empty());
    EXPECT_TRUE(Axis_Ticks(0, NAN, 5, step).empty());
}

// The step, not the value, sets the decimals: 1500 by 500 has none, 0.05 by 0.05 has two. A
// negative zero loses its sign, and a rounding remainder such as 1e-17 reads as a plain zero.
TEST(AxisTicks, LabelsHaveTheDecimalsOfTheStep) {
    struct Case {
        double v, step;
        const char* text;
    };
    for (const Case& c : {Case{0.2, 0.2, "0.2"}, Case{-0.0, 0.2, "0.0"}, Case{1500, 500, "1500"},
                          Case{0.05, 0.05, "0.05"}, Case{-2, 2, "-2"}, Case{1e-17, 0.1, "0.0"}})
        EXPECT_EQ(Tick_Label(c.v, c.step), c.text) << c.v;
}
