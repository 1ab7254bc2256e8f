// The Qt kit's line and text styles of the plots, by their pixels.
#include <gtest/gtest.h>

#include <QImage>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

// Draws texts, lines and markers into images made by the kit and judges them by the box around
// their dark pixels or by single pixels. Each test maps its units onto the image one to one, draws
// in black after a clear, and puts text and line styles back to their defaults, since these are
// settings of the kit and not of the image.
struct Extent {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
// Grey below 128 counts as dark, so the faint edge pixels of smoothed drawing are left out. A
// blank image keeps the starting values, with x1 and y1 at -1.
Extent Dark(const QImage& img) {
    Extent e;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
            }
    return e;
}

TEST(QtPlotStyles, TextIsJustifiedAndTurned) {
    Qt_Kit& kit = Shared_Kit();
    const Image_Id img = kit.Create_Image({400, 400});
    kit.Select_Image(img);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 400, 400);
    kit.Set_Text_Size(0.02, 0.05);
    kit.Set_Colour(Colour{0, 0, 0});
    // Clearing first makes each box the measure of one text alone.
    auto draw = [&](Text_Style st) {
        kit.Clear();
        kit.Set_Text_Style(st);
        kit.Text(200, 200, "Intensity");
        return Dark(*kit.Image(img));
    };
    const Extent left = draw({}), right = draw({2, true, false, Text_Justify::Right, 0}),
                 centre = draw({2, false, false, Text_Justify::Centre, 0}),
                 turned = draw({3, false, true, Text_Justify::Centre, 90});
    kit.Set_Text_Style({});
    EXPECT_GE(left.x0, 198);
    EXPECT_LE(right.x1, 202);
    EXPECT_LT(centre.x0, 195);
    EXPECT_GT(centre.x1, 205);
    // Turned a quarter: taller than wide, across the point.
    EXPECT_GT(turned.y1 - turned.y0, 2 * (turned.x1 - turned.x0));
    EXPECT_LT(turned.y0, 200 - 10);
    EXPECT_GT(turned.y1, 200 + 10);
    kit.Destroy_Image(img);
}

TEST(QtPlotStyles, WideLinesAndFilledMarkers) {
    Qt_Kit& kit = Shared_Kit();
    const Image_Id img = kit.Create_Image({200, 200});
    kit.Select_Image(img);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 200, 200);
    kit.Clear();
    kit.Set_Colour(Colour{0, 0, 0});
    kit.Set_Line_Style({5, Line_Pattern::Solid});
    kit.Line(20, 100, 180, 100);
    kit.Set_Line_Style({});
    const Extent e = Dark(*kit.Image(img));
    // Both end rows count, hence the + 1: rows 98 to 102 make 5.
    EXPECT_EQ(e.y1 - e.y0 + 1, 5);
    kit.Clear();
    kit.Set_Plot_Area(0, 1, 0, 1);
    kit.Set_Plot_Units(0, 10, 0, 10);
    const std::vector<double> x{5}, y{5};
    // The point (5, 5) of 0..10 falls on pixel (100, 100). Pixels (92, 92) and (92, 100) lie
    // equally far left, so white at one and dark at the other tells a diamond from a square.
    kit.Plot_Data({x, y, Plot_Style::Markers, Colour{0, 0, 0}, Marker_Shape::Filled_Diamond, 0.1, 0.1});
    const QImage& im = *kit.Image(img);
    EXPECT_LT(qGray(im.pixel(100, 100)), 128);  // the centre
    EXPECT_GT(qGray(im.pixel(92, 92)), 128);    // a corner of the box stays white
    EXPECT_LT(qGray(im.pixel(92, 100)), 128);   // the left point of the diamond
    kit.Destroy_Image(img);
}

}  // namespace
}  // namespace LTCX_UI
