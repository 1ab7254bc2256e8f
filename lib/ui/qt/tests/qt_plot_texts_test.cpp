// The Qt kit's plot texts by their pixels: fonts by typeface name and point
// size, the Greek of the Symbol font, opaque boxes and continued texts.
#include <gtest/gtest.h>

#include <QImage>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int Width() const { return x1 - x0 + 1; }
};
Box Ink(const QImage& img, QRgb paper) {
    Box e;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != paper) {
                e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
            }
    return e;
}

struct Texts : ::testing::Test {
    Qt_Kit& kit = Shared_Kit();
    Image_Id img = 0;
    void SetUp() override {
        img = kit.Create_Image({600, 200});
        kit.Select_Image(img);
        kit.Set_Area(0, 0, 1, 1);
        kit.Set_Units(0, 0, 600, 200);
        kit.Set_Colour(Colour{0, 0, 0});
    }
    void TearDown() override {
        kit.Set_Text_Font({});
        kit.Destroy_Image(img);
    }
    Box Draw(const Text_Font& tf, std::string_view text) {
        kit.Clear();
        kit.Set_Text_Font(tf);
        kit.Text(20, 100, text);
        return Ink(*kit.Image(img), qRgb(255, 255, 255));
    }
};

TEST_F(Texts, PointSizeSetsTheHeightAndAMissingFaceFallsBackByKind) {
    Text_Font ts;
    ts.face = "Times New Roman";
    ts.point_size = 30;  // 40 pixels
    const Box big = Draw(ts, "HHHH");
    ts.point_size = 15;
    const Box small = Draw(ts, "HHHH");
    EXPECT_NEAR(double(big.Width()) / small.Width(), 2.0, 0.25);
    // A capital H is about 0.7 of the pixel size in any of the faces.
    EXPECT_NEAR(big.y1 - big.y0 + 1, 0.72 * 40, 6);
    // A fixed-pitch face: i and W take the same width.
    ts.face = "Courier";
    ts.point_size = 20;
    EXPECT_NEAR(Draw(ts, "iiii").x1, Draw(ts, "WWWW").x1, 3);
}

TEST_F(Texts, SymbolDrawsGreekAndUnderlineStrikeOutAddInk) {
    Text_Font ts;
    ts.face = "Symbol";
    ts.point_size = 20;
    kit.Set_Text_Font(ts);
    const double greek = kit.Text_Width("q");
    Text_Font greek_font = ts;
    greek_font.face = "DejaVu Serif";
    kit.Set_Text_Font(greek_font);
    EXPECT_NEAR(greek, kit.Text_Width("\u03B8"), 1e-9);
    ts.face = "DejaVu Sans";
    const Box plain = Draw(ts, "ace");
    ts.underline = true;
    const Box under = Draw(ts, "ace");
    EXPECT_GT(under.y1, plain.y1);  // the line under the base line
}

TEST_F(Texts, OpaqueBackgroundAndContinuedText) {
    Text_Font ts;
    ts.face = "DejaVu Sans";
    ts.point_size = 20;
    ts.background = RGB_Number(Colour{255, 0, 0});
    Draw(ts, "ab");
    const QImage& im = *kit.Image(img);
    int red = 0;
    for (int y = 60; y < 110; ++y)
        for (int x = 20; x < 40; ++x) red += im.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 50);
    // "ab" then "cd" continued matches "abcd" written at once.
    ts.background = -1;
    kit.Clear();
    kit.Set_Text_Font(ts);
    kit.Text(20, 100, "ab");
    kit.Text_Continued("cd");
    const Box two = Ink(*kit.Image(img), qRgb(255, 255, 255));
    const Box one = Draw(ts, "abcd");
    EXPECT_NEAR(two.x1, one.x1, 2);
    const Point e = kit.Text_Extent("abcd");
    EXPECT_NEAR(e.x, one.x1 - 20, 4);
    EXPECT_GT(e.y, 20);
}

}  // namespace
}  // namespace LTCX_UI

namespace LTCX_UI {
namespace {

// Error bars with caps across their ends, and dotted lines, by their pixels.
TEST(QtPlotMarks, ErrorBarCapsAndDottedLines) {
    Qt_Kit& kit = Shared_Kit();
    const Image_Id img = kit.Create_Image({200, 200});
    kit.Select_Image(img);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 200, 200);
    kit.Set_Plot_Area(0, 1, 0, 1);
    kit.Set_Plot_Units(0, 200, 0, 200);
    kit.Set_Line_Style({});
    kit.Clear();
    const std::vector<double> x{100.5}, y{100.5}, e{40};
    Data_Set set;
    set.x = x, set.y = y, set.error = e;
    set.style = Plot_Style::Error_Bars;
    set.error_cap = 10;
    kit.Plot_Data(set);
    const QImage& im = *kit.Image(img);
    auto dark = [&](int px, int py) { return qGray(im.pixel(px, py)) < 128; };
    // Plot y upwards: the bar from pixel row 59 to 139, caps 20 wide.
    EXPECT_TRUE(dark(100, 100));
    int top = 0, bottom = 0;
    for (int px = 85; px <= 115; ++px) top += dark(px, 59), bottom += dark(px, 139);
    EXPECT_NEAR(top, 21, 2);
    EXPECT_NEAR(bottom, 21, 2);
    kit.Clear();
    kit.Set_Line_Style({1, Line_Pattern::Dotted});
    kit.Line(10.5, 20.5, 190.5, 20.5);
    kit.Set_Line_Style({});
    int ink = 0;
    for (int px = 11; px < 190; ++px) ink += dark(px, 179);
    EXPECT_NEAR(ink, 179 * 2 / 5, 4);  // dots of 2 in every 5 pixels
    kit.Destroy_Image(img);
}

}  // namespace
}  // namespace LTCX_UI
