// The Qt kit's timers, sliders, progress bars, image buttons and arrows on
// the offscreen platform.
#include <gtest/gtest.h>

#include <QImage>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <chrono>
#include <cmath>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

Form_Control Ctl(int id, Form_Control_Kind k, std::string text = {}) {
    Form_Control c;
    c.id = id;
    c.kind = k;
    c.text = std::move(text);
    c.width = 60;
    c.height = 14;
    return c;
}

TEST(Qt_Timers, TicksSlidersButtons) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 347;
    t.width = 200;
    t.height = 100;
    t.controls = {Ctl(10, Form_Control_Kind::Trackbar), Ctl(11, Form_Control_Kind::Progress_Bar),
                  Ctl(12, Form_Control_Kind::Image_Button, "Play")};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    QWidget* w = kit.Form_Widget(347);
    ASSERT_NE(w, nullptr);

    kit.Form_Integer_Range(10, 2, 100);
    kit.Form_Put_Integer(10, 500);
    int v = 0;
    ASSERT_TRUE(kit.Form_Get_Integer(10, v));
    EXPECT_EQ(v, 100);
    kit.Form_Integer_Range(11, 1, 5);
    kit.Form_Put_Integer(11, 4);
    ASSERT_TRUE(kit.Form_Get_Integer(11, v));
    EXPECT_EQ(v, 4);
    EXPECT_EQ(w->findChild<QProgressBar*>("11")->value(), 4);

    w->findChild<QToolButton*>("12")->click();
    Form_Message m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.form, m.value1), std::tuple(Form_Message_Kind::Push_Button, 347, 12));

    const auto t0 = std::chrono::steady_clock::now();
    kit.Start_Timer(1, 20);
    for (int k = 0; k < 3; ++k) {
        m = kit.Wait_Form_Message();
        EXPECT_EQ(std::tuple(m.kind, m.value1), std::tuple(Form_Message_Kind::Timer, 1));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(55));
    kit.Stop_Timer(1);
    // After the stop only the button comes.
    w->findChild<QToolButton*>("12")->click();
    m = kit.Wait_Form_Message();
    EXPECT_EQ(m.kind, Form_Message_Kind::Push_Button);
    kit.Form_Unload();
}

TEST(Qt_Timers, ArrowDrawsShaftAndHead) {
    Qt_Kit& kit = Shared_Kit();
    const Image_Id image = kit.Create_Image({400, 400});
    kit.Select_Image(image);
    // The head's length is in graphics units: those of a whole target (the
    // shared kit keeps what earlier tests set).
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    kit.Set_Plot_Area(0, 1, 0, 1);
    kit.Set_Plot_Units(0, 100, 0, 100);
    kit.Clear();
    kit.Set_Colour(Colour{255, 0, 0});
    kit.Plot_Arrow(10, 50, 90, 50, 0.1);
    const QImage& img = *kit.Image(image);
    const QRgb red = qRgb(255, 0, 0);
    // Pixel rows: plot y 50 is pixel row 200 (or 199, by rounding).
    auto red_near = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            if (img.pixel(x, y + dy) == red) return true;
        return false;
    };
    EXPECT_TRUE(red_near(200, 200));  // the shaft
    // The head's sides 0.1 graphics units back at 30 degrees: x 360 - 35, y 200 -+ 20.
    EXPECT_TRUE(red_near(360 - 35, 200 - 20));
    EXPECT_TRUE(red_near(360 - 35, 200 + 20));
    EXPECT_FALSE(red_near(200, 100));
    kit.Destroy_Image(image);
}

}  // namespace
}  // namespace LTCX_UI
