// The zoom tool and the reflection highlight on the Qt kit, offscreen: the
// refinement program's corundum profile is drawn, a scripted drag zooms on
// its tallest peak, a pointer move highlights a reflection, and a repaint
// gives back the plain redraw's pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <optional>
#include <algorithm>
#include <filesystem>

#include "spectrel/io/io.hpp"
#include "spectrel/kv2k_tests/kv2k_run.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;
using Spectrel::Session;

Message Mouse(Message_Type type, Mouse_Button b, double x, double y) {
    Message m;
    m.type = type, m.button = b, m.x = x, m.y = y;
    return m;
}

// Pixels of that colour in a rectangle of the picture (portions).
int Count_Colour(const QImage& im, double x1, double x2, double y1, double y2, QRgb c) {
    int n = 0;
    for (int j = int(y1 * im.height()); j < int(y2 * im.height()); ++j)
        for (int i = int(x1 * im.width()); i < int(x2 * im.width()); ++i)
            n += (im.pixel(i, j) & 0xFFFFFF) == (c & 0xFFFFFF);
    return n;
}

TEST(SpectrelQtMouse, ZoomedPeakAndHighlightedReflection) {
    Korvel::Testing::Temp_Folder folder{"spectrel_qt_mouse"};
    std::string kvc = Spectrel::Testing::Corundum_Control_File();
    kvc.replace(kvc.find("\n 15  0.10"), 4, "\n  1");  // one cycle is enough
    Korvel::Job_State job;
    std::string console;
    ASSERT_EQ(Spectrel::Testing::Run_Corundum(kvc, job, console), 0) << console;

    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Session s(kit);
    s.st.command_line_mode = true;  // no reading box
    s.st.file_name = (fs::current_path() / "corundum_xray.prf").string();
    s.st.format_number = 101;
    Spectrel::lecture_rietveld_file(s);
    ASSERT_TRUE(s.st.read_ok);
    ASSERT_GE(s.st.nb_patterns, 4);
    s.st.trace_pattern.assign(16, false);
    for (int p = 0; p < 4; ++p) s.st.trace_pattern[std::size_t(p)] = true;
    s.st.PRF_pattern.assign(16, {});
    s.st.PRF_pattern[0] = {int(LTCX_UI::RGB_Number({255, 0, 255})), 3, 2.0f, 0, 1};
    s.st.PRF_pattern[1] = {0, 0, 0.0f, 1, 1};
    s.st.PRF_pattern[2] = {int(LTCX_UI::RGB_Number({0, 0, 255})), 0, 0.0f, 1, 1};
    s.st.PRF_pattern[3] = {int(LTCX_UI::RGB_Number({0, 160, 0})), 8, 3.0f, 0, 1};
    s.st.frame_width = 0.7;
    s.st.file_read_ok = true;
    ASSERT_TRUE(kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000}));
    Spectrel::dessin(s);
    // The file as read: no reload at the first move.
    s.plot.mouse.prf_file_time =
        std::int64_t(fs::last_write_time(s.st.data_file[0].file_name).time_since_epoch().count());

    // A drag around the tallest observed peak, from below the tick row's
    // level to above the peak.
    const std::vector<float>&X = s.st.X[0], &Y = s.st.Y[0];
    const std::size_t top = std::size_t(std::max_element(Y.begin(), Y.end()) - Y.begin());
    const double x1 = *Spectrel::get_coord_pixel(s, "X", X[top] - 0.15),
                 x2 = *Spectrel::get_coord_pixel(s, "X", X[top] + 0.15);
    const double y_top = *Spectrel::get_coord_pixel(s, "Y", Y[top] * 1.05), y_low = s.plot.y_bottom_frame - 0.01;
    // The drag is the widget's own: the kit draws the band and tells its end.
    QWidget* surface = qobject_cast<QMainWindow*>(kit.Window_Widget(LTCX_UI::Main_Window))->centralWidget();
    ASSERT_NE(surface, nullptr);
    const auto at = [&](double x, double y) { return QPointF(x * surface->width(), y * surface->height()); };
    const auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(type, p, surface->mapToGlobal(p), b, held, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    };
    send(QEvent::MouseButtonPress, at(x1, y_top), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at(0.5 * (x1 + x2), 0.5 * (y_top + y_low)), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(x2, y_low), Qt::LeftButton, Qt::NoButton);
    for (int k = 0; k < 50 && !s.plot.zoom_active; ++k) {
        const std::optional<Message> m = kit.Wait_Message_For(100);
        if (!m) break;
        if (m->type == Message_Type::Mouse_Down || m->type == Message_Type::Mouse_Up ||
            m->type == Message_Type::Mouse_Move)
            Spectrel::Dispatch_Mouse(s, *m);
    }
    ASSERT_TRUE(s.plot.zoom_active);
    const Spectrel::Plot_State& g = s.plot;
    const QImage plain = kit.Window_Image(LTCX_UI::Main_Window)->copy();
    // The peak spans the frame: observed marks in both halves.
    const double mid = 0.5 * (g.x_left_frame + g.x_right_frame);
    const QRgb obs = qRgb(255, 0, 255);
    EXPECT_GT(Count_Colour(plain, g.x_left_frame, mid, g.y_top_frame, g.y_bottom_frame, obs), 20);
    EXPECT_GT(Count_Colour(plain, mid, g.x_right_frame, g.y_top_frame, g.y_bottom_frame, obs), 20);

    // A reflection inside the window, highlighted by a move over its tick.
    const std::vector<float>& ticks = s.st.X[3];
    const auto inside = std::find_if(ticks.begin(), ticks.end(),
                                     [&](float t) { return t > s.plot.x_origin && t < s.plot.x_end; });
    ASSERT_NE(inside, ticks.end());
    const std::size_t j = std::size_t(inside - ticks.begin());
    const double tx = *Spectrel::get_coord_pixel(s, "X", ticks[j]), ty = *Spectrel::get_coord_pixel(s, "Y", s.st.Y[3][j]);
    Spectrel::Dispatch_Mouse(s, Mouse(Message_Type::Mouse_Move, Mouse_Button::None, tx, ty));
    EXPECT_GE(s.plot.mouse.nb_highlighted, 1);
    const QImage marked = kit.Window_Image(LTCX_UI::Main_Window)->copy();
    ASSERT_TRUE(marked.save("corundum_xray_zoom_highlight.png"));
    const QRgb red = qRgb(255, 0, 0);  // the ticks are green: the mark is red
    EXPECT_GT(Count_Colour(marked, tx - 0.01, tx + 0.01, ty - 0.02, ty + 0.02, red), 3);
    EXPECT_EQ(Count_Colour(plain, tx - 0.01, tx + 0.01, ty - 0.02, ty + 0.02, red), 0);
    // A repaint leaves the plain redraw's pixels.
    kit.Redraw_Window(LTCX_UI::Main_Window);
    const QImage repainted = kit.Window_Image(LTCX_UI::Main_Window)->copy();
    EXPECT_TRUE(repainted == plain);
}

}  // namespace
