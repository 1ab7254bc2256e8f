// The bitmap export on the Qt kit, offscreen: the plot of a red curve saved
// as BMP and as PNG; both pictures hold the same pixels, the curve's red
// among them, and have the size the settings give.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "spectrel/export/export.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/qt_tests/plot_shot.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;

TEST(SpectrelQt, BitmapExportAsBmpAndPngHoldTheSamePixels) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    const fs::path dir = Spectrel::Testing::Start_In_Folder(s, "spectrel_qt_bitmap");
    Spectrel::Spectrel_Params& st = s.st;
    std::vector<float> x, y;
    for (int i = 0; i <= 200; ++i) x.push_back(10 + 0.1f * i), y.push_back(100 + float((i * 7) % 50));
    st.X = {x}, st.Y = {y};
    st.nb_patterns = st.nb_plotted = 1, st.trace_pattern = {true};
    st.pattern = {{255, 0, 0, 1, 3}};
    st.set_pattern = st.pattern;
    st.screen_width = 400, st.screen_height = 300, st.window_width = 0.8, st.window_height = 0.8;
    st.file_name = (dir / "example.dat").string();
    Spectrel::Call(s, "dessin");
    Spectrel::create_bmp_file(s, "CMD");
    const LTCX_UI::Pixel_Size size = Spectrel::Bitmap_Size(st);
    const LTCX_UI::Image_Id image = kit.Create_Image(size);
    Spectrel::Draw_Plot_Image(s, image, size);
    ASSERT_TRUE(kit.Save_Image(image, (dir / "example.png").string()));
    kit.Destroy_Image(image);
    QImage bmp((dir / "example.BMP").string().c_str()), png((dir / "example.png").string().c_str());
    ASSERT_FALSE(bmp.isNull());
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(bmp.width(), 400);
    EXPECT_EQ(bmp.height(), 300);
    bmp = bmp.convertToFormat(QImage::Format_RGB32), png = png.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(bmp, png);
    int red = 0;
    for (int j = 0; j < bmp.height(); ++j)
        for (int i = 0; i < bmp.width(); ++i) {
            const QColor c = bmp.pixelColor(i, j);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 50);
    fs::remove_all(dir);
}

}  // namespace
