// The frame image of the 2D display on the Qt kit (offscreen), read back
// as a PNG file: a frame with one bright block shows the top colour of the
// scale where the block lies and the bottom colour elsewhere.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

#include "spectrel2006/detector/frame_plot.hpp"
#include "spectrel2006/detector/panel2d.hpp"
#include "ui/qt/qt_windows.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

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
    const auto path = LTCX_Testing::Scratch_Path("spectrel2006_frame.png");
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

// The window "Graphics in 2D" with the numor panel in its left pane; its
// two panes (none when it could not be split).
std::vector<LTCX_UI::Window_Id> Open_Panel_Window(LTCX_UI::Qt_Kit& kit, Detector2D_State& d) {
    d.Win_Main2D = kit.Open_Child_Window({"Graphics in 2D", 1000, 650});
    const auto panes = kit.Split_Window(d.Win_Main2D, LTCX_UI::Split_Direction::Side_By_Side, 2);
    if (panes.size() != 2) return {};
    d.Win_Plot2D = panes[1];
    d.Year_List = Year_List_2D(2026);
    Start_Panel_2D(kit, d, panes[0]);
    return panes;
}

// The window "Graphics in 2D" as it opens: the numor panel in the left
// pane, the frame in the right one; the PNG of the whole window shows the
// panel's own background at the left and the block in the top colour where
// it lies in the image pane.
TEST(QtFrame, PanelBesideTheImagePane) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    LTCX_UI::Main_Window_Spec m;
    m.title = "Spectrel-2006";
    m.width = 600, m.height = 400;
    ASSERT_TRUE(kit.Open_Main_Window(m));
    auto s = std::make_unique<S_State>();
    Set_Default_Preferences(s->prefs);
    s->prefs.Contour_Type = 3;
    Detector2D_State d;
    const auto panes = Open_Panel_Window(kit, d);
    ASSERT_EQ(panes.size(), 2u);
    QWidget* form = kit.Form_Widget(Panel_Dialog_2D);
    ASSERT_NE(form, nullptr);
    d.Det_NX = 64, d.Det_NY = 32;
    d.Image2D.assign(64 * 32, 5.0f);
    for (int y = 9; y <= 16; ++y)
        for (int x = 41; x <= 48; ++x) d.Image2D[std::size_t((y - 1) * 64 + x - 1)] = 900;
    kit.Select_Window(d.Win_Plot2D);
    Plot_Frame_2D(kit, *s, d, 1, 64, 1, 32);
    QWidget* window = kit.Window_Widget(d.Win_Main2D);
    QWidget* pane = kit.Window_Widget(d.Win_Plot2D);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(pane, nullptr);
    const auto path = LTCX_Testing::Scratch_Path("spectrel2006_panel.png");
    ASSERT_TRUE(window->grab().save(QString::fromStdString(path.string()), "PNG"));
    const QImage img(QString::fromStdString(path.string()));
    if (std::getenv("KEEP_PANEL_PNG")) img.save("/tmp/panel155.png");
    std::filesystem::remove(path);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), std::min(1000, LTCX_UI::Most_On_Screen(window).width()));  // ---- as wide as the screen lets it
    // The panel at the left edge, the image pane to its right.
    const QPoint origin = pane->mapTo(window, QPoint(0, 0));
    const QPoint panel = form->mapTo(window, QPoint(0, 0));
    EXPECT_EQ(panel.x(), 0);
    EXPECT_GE(origin.x(), form->width());
    EXPECT_LT(origin.x(), 500);
    const unsigned background = form->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
    EXPECT_EQ(img.pixel(form->width() - 3, img.height() - 5) & 0xFFFFFF, background);
    EXPECT_NE(background, 0xFFFFFFu);
    // The block in the image pane, in window pixels.
    const double a1 = s->plot.Frame_X1, a2 = s->plot.Frame_X2, b1 = s->plot.Frame_Y1, b2 = s->plot.Frame_Y2;
    const int pw = pane->width(), ph = pane->height();
    auto at = [&](double px, double py) {
        const int sx = origin.x() + int(pw * (a1 + (a2 - a1) * (px - 1) / 63));
        const int sy = origin.y() + int(ph * (1 - (b1 + (b2 - b1) * (py - 1) / 31)));
        return img.pixel(sx, sy) & 0xFFFFFF;
    };
    const unsigned top = qRgb(235, 50, 50) & 0xFFFFFF, bottom = qRgb(50, 50, 235) & 0xFFFFFF;
    EXPECT_EQ(at(44.5, 12.5), top);
    EXPECT_EQ(at(10, 25), bottom);
    End_Panel_2D(kit, d);
    kit.Close_Child_Window(d.Win_Main2D);
}

// At the large 18 pt font the panel is taller than its window: it scrolls,
// every control of it within reach, none over another.
TEST(QtFrame, PanelAtEighteenPointsScrollsWithinReach) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSizeF(18);
    QApplication::setFont(large);
    LTCX_UI::Main_Window_Spec m;
    m.title = "Spectrel-2006";
    m.width = 600, m.height = 400;
    ASSERT_TRUE(kit.Open_Main_Window(m));
    Detector2D_State d;
    const auto panes = Open_Panel_Window(kit, d);
    ASSERT_EQ(panes.size(), 2u);
    // The panel's pane (the window is wider than the offscreen screen of
    // 800 pixels, which no 1024 x 768 screen is).
    QWidget* pane = kit.Window_Widget(panes[0]);
    ASSERT_NE(pane, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(LTCX_UI::Geometry_Faults(pane), "");
    End_Panel_2D(kit, d);
    kit.Close_Child_Window(d.Win_Main2D);
    QApplication::setFont(font);
}

}  // namespace
