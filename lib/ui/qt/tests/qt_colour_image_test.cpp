// The Qt kit's value images on the offscreen platform: each pixel takes the
// colour of the cell under it, and the image stays within the plot area.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

TEST(Qt_Value_Image, CellsLandOnTheirPixelsWithinThePlotArea) {
    Qt_Kit& kit = Shared_Kit();
    const Image_Id image = kit.Create_Image({400, 200});
    kit.Select_Image(image);
    kit.Clear();
    kit.Set_Plot_Area(0, 1, 0, 1);
    kit.Set_Plot_Units(0, 4, 0, 2);
    // 4 x 2 cells; row 0 at the bottom, the bright cell at column 2, row 1
    std::vector<float> v(8, 0.0f);
    v[1 * 4 + 2] = 100.0f;
    const Colour blue{0, 0, 255}, red{255, 0, 0};
    kit.Plot_Value_Image(Value_Image{4, 2, v, 0, 0, 4, 2}, Colour_Scale{0, 100, {blue, red}, true});
    const QImage& img = *kit.Image(image);
    EXPECT_EQ(img.pixel(250, 50), qRgb(255, 0, 0));   // column 2, top row
    EXPECT_EQ(img.pixel(250, 150), qRgb(0, 0, 255));  // column 2, bottom row
    EXPECT_EQ(img.pixel(50, 50), qRgb(0, 0, 255));
    // a plot area of the left half: nothing drawn right of it
    kit.Clear();
    kit.Set_Plot_Area(0, 0.5, 0, 1);
    kit.Set_Plot_Units(0, 2, 0, 2);
    kit.Plot_Value_Image(Value_Image{4, 2, v, 0, 0, 4, 2}, Colour_Scale{0, 100, {blue, red}, true});
    EXPECT_EQ(img.pixel(100, 150), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(300, 50), qRgb(255, 255, 255));
    kit.Destroy_Image(image);
}

}  // namespace
}  // namespace LTCX_UI
