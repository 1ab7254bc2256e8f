// The integration on the Qt kit, offscreen: a synthetic peak on a flat
// background is integrated between two scripted picks; the area under the
// curve between the picks is filled grey, the curve keeps its colour above
// it, and the picture is kept as a PNG.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "spectrel/calc/calc.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;

Message Mouse(Message_Type type, Mouse_Button b, double x, double y) {
    Message m;
    m.type = type, m.button = b, m.x = x, m.y = y;
    return m;
}

int Count(const QImage& im, double x1, double x2, double y1, double y2, QRgb c) {
    int n = 0;
    for (int j = int(y1 * im.height()); j < int(y2 * im.height()); ++j)
        for (int i = int(x1 * im.width()); i < int(x2 * im.width()); ++i)
            n += (im.pixel(i, j) & 0xFFFFFF) == (c & 0xFFFFFF);
    return n;
}

TEST(SpectrelQtCalc, IntegrationFillsTheAreaBetweenThePicks) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    Spectrel::init_param(s);
    Spectrel::Spectrel_Params& st = s.st;
    std::vector<float> x, y;
    for (int i = 0; i <= 400; ++i) {
        const float t = 20 + 0.05f * float(i);
        x.push_back(t), y.push_back(100 + 900 * std::exp(-0.5f * (t - 30) * (t - 30) / 0.5f));
    }
    st.X = {x}, st.Y = {y};
    st.nb_patterns = st.nb_plotted = st.current_pattern = 1, st.trace_pattern = {true};
    st.pattern = {{int(LTCX_UI::RGB_Number({0, 0, 255})), 0, 0.0f, 1, 2}};
    st.set_pattern = st.pattern;
    st.file_read_ok = true;
    ASSERT_TRUE(kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1200, 800}));
    st.mouse_mode = 5;  // the integration command's mouse mode
    Spectrel::dessin(s);
    const double base = *Spectrel::get_coord_pixel(s, "Y", 100.0);
    for (float pick : {27.0f, 33.0f}) {
        const double px = *Spectrel::get_coord_pixel(s, "X", pick);
        Spectrel::Dispatch_Mouse(s, Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, px, base));
        Spectrel::Dispatch_Mouse(s, Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, px, base));
    }
    const Spectrel::Calc_Values& cv = Spectrel::Calc_Of(s);
    // 900 sqrt(2 pi 0.5) of the Gaussian lies between the picks.
    EXPECT_NEAR(cv.integration_sum, 900 * std::sqrt(2 * M_PI * 0.5), 15.0);
    EXPECT_NEAR(cv.integration_centroid, 30.0, 0.01);
    const QImage im = kit.Window_Image(LTCX_UI::Main_Window)->copy();
    ASSERT_TRUE(im.save("spectrel_integration.png"));
    const QRgb grey = qRgb(192, 192, 192), blue = qRgb(0, 0, 255);
    const double x1 = *Spectrel::get_coord_pixel(s, "X", 27.5), x2 = *Spectrel::get_coord_pixel(s, "X", 32.5);
    const double xl = *Spectrel::get_coord_pixel(s, "X", 21.0), xr = *Spectrel::get_coord_pixel(s, "X", 26.0);
    const double half = *Spectrel::get_coord_pixel(s, "Y", 550.0), top = *Spectrel::get_coord_pixel(s, "Y", 1000.0);
    // Grey under the peak between the picks, none outside them.
    EXPECT_GT(Count(im, x1, x2, half, base - 0.005, grey), 500);
    EXPECT_EQ(Count(im, xl, xr, top, base - 0.005, grey), 0);
    // The curve's colour above the fill, no grey above the curve's top.
    EXPECT_GT(Count(im, x1, x2, top - 0.02, base, blue), 20);
    EXPECT_EQ(Count(im, x1, x2, 0.0, top - 0.02, grey), 0);
}

}  // namespace
