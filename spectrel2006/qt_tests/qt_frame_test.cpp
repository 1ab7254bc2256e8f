// The frame image of the 2D display on the Qt kit (offscreen), read back
// as a PNG file: a frame with one bright block shows the top colour of the
// scale where the block lies and the bottom colour elsewhere.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "spectrel2006/detector/frame_plot.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

using namespace Spectrel2006;

TEST(QtFrame, BrightBlockInTheTopColour) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    LTCX_UI::Main_Window_Spec w;
    w.title = "Graphics in 2D";
    w.width = 1000;
    w.height = 650;
    ASSERT_TRUE(kit.Open_Main_Window(w));
    auto s = std::make_unique<S_State>();
    Set_Default_Preferences(s->prefs);
    s->prefs.Contour_Type = 3;
    Detector2D_State d;
    // 64 x 32 pixels of 5, the block x 41..48, y 9..16 of 900.
    d.Det_NX = 64, d.Det_NY = 32;
    d.Image2D.assign(64 * 32, 5.0f);
    for (int y = 9; y <= 16; ++y)
        for (int x = 41; x <= 48; ++x) d.Image2D[std::size_t((y - 1) * 64 + x - 1)] = 900;
    Plot_Frame_2D(kit, *s, d, 1, 64, 1, 32);
    const QImage* shown = kit.Window_Image(LTCX_UI::Main_Window);
    ASSERT_NE(shown, nullptr);
    const auto path = std::filesystem::temp_directory_path() /
                      ("spectrel2006_frame_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(shown->save(QString::fromStdString(path.string()), "PNG"));
    const QImage img(QString::fromStdString(path.string()));
    std::filesystem::remove(path);
    ASSERT_FALSE(img.isNull());
    // Pixel (px, py) of the frame on the screen: the plot area runs from
    // 0.15 to 0.85 of the window both ways, y upwards, pixel 1 at the left
    // and bottom edges.
    const double a1 = s->plot.Frame_X1, a2 = s->plot.Frame_X2, b1 = s->plot.Frame_Y1, b2 = s->plot.Frame_Y2;
    auto at = [&](double px, double py) {
        const int sx = int(img.width() * (a1 + (a2 - a1) * (px - 1) / 63));
        const int sy = int(img.height() * (1 - (b1 + (b2 - b1) * (py - 1) / 31)));
        return img.pixel(sx, sy) & 0xFFFFFF;
    };
    const unsigned top = qRgb(235, 50, 50) & 0xFFFFFF, bottom = qRgb(50, 50, 235) & 0xFFFFFF;
    EXPECT_EQ(at(44.5, 12.5), top);
    EXPECT_EQ(at(42, 10), top);
    EXPECT_EQ(at(47, 15), top);
    EXPECT_EQ(at(10, 25), bottom);
    EXPECT_EQ(at(44.5, 22), bottom);
    EXPECT_EQ(at(30, 12.5), bottom);
}

}  // namespace
