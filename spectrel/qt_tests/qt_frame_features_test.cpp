// The frame-features dialog on the Qt kit, offscreen, over the plot window:
// the frame-line scroll bar moved while the dialog stays open, its value
// label following, then OK; the frame line drawn before and after (PNG
// files) is as many pixels thick as the value's portion of the width. With
// the plot's redraw in the tree the plot is a pattern drawn by it; without
// it, the frame's left side drawn here as the redraw lays it out.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "spectrel/dialogs/plot_dialogs.hpp"
#include "spectrel/dialogs/plot_values.hpp"
#include "ui/qt/qt_kit.hpp"
#include "ui/qt/shared_kit.hpp"
#if __has_include("spectrel/rendering/rendering.hpp")
#include "spectrel/io/io.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "math/tests/process_scratch.hpp"
#define SPECTREL_PLOT_REDRAW 1
#endif

namespace {

namespace fs = std::filesystem;
constexpr int Width = 1000, Height = 700;

#ifndef SPECTREL_PLOT_REDRAW
// The frame's left side as the redraw lays it out: its pen width in
// thousandths of the window width.
void Draw_Frame(Spectrel::Session& s, LTCX_UI::Image_Id image) {
    LTCX_UI::Kit& kit = s.kit;
    kit.Select_Image(image);
    kit.Clear();
    kit.Set_Units(0, 0, 1, 1);
    LTCX_UI::Line_Style pen;
    pen.width = std::max(1, int(std::lround(Spectrel::Plot_Of(s).frame_pen_width * 0.001 * Width)));
    kit.Set_Line_Style(pen);
    kit.Set_Colour({0, 0, 0});
    const Spectrel::Plot_Values& pv = Spectrel::Plot_Of(s);
    kit.Line(pv.x_left_frame, 0.15, pv.x_left_frame, 0.85);
    kit.Set_Line_Style({});
}
#endif

// The run of dark pixels across the frame's left side, the thinnest over
// the middle rows (a row through a tick mark runs on along the tick).
int Thickness(const QImage& shot, double x_left) {
    int thinnest = shot.width();
    const int x0 = int(std::lround(x_left * shot.width()));
    for (int y = shot.height() * 3 / 10; y <= shot.height() * 7 / 10; ++y) {
        int a = x0, b = x0;
        if (qGray(shot.pixel(x0, y)) >= 128) continue;
        while (a > 0 && qGray(shot.pixel(a - 1, y)) < 128) --a;
        while (b + 1 < shot.width() && qGray(shot.pixel(b + 1, y)) < 128) ++b;
        thinnest = std::min(thinnest, b - a + 1);
    }
    return thinnest;
}

TEST(SpectrelQt, FrameFeaturesScrollBarMovesTheFrameLineThickness) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    const fs::path dir = LTCX_Testing::Scratch_Path("spectrel_qt_frame_features");
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The plot window as the program opens it.
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    Spectrel::read_dimensions(s);
    Spectrel::allocate_arrays(s);
    Spectrel::allocate_tmp_arrays(s);
    Spectrel::init_param(s);
    Spectrel::definition_couleurs(s);
    Spectrel::rw_main(s, false);
    kit.Process_Pending();
    QWidget* main = kit.Frame_Widget();
    ASSERT_NE(main, nullptr);
    const LTCX_UI::Image_Id image = kit.Create_Image({Width, Height});
    ASSERT_NE(image, 0);
    int redraws = 0;
    std::vector<fs::path> pngs;
#ifdef SPECTREL_PLOT_REDRAW
    // A pattern in red over 10 to 100 degrees, drawn by the plot's redraw.
    std::vector<float> x, y;
    for (int i = 0; i <= 90; ++i) x.push_back(10.0f + float(i)), y.push_back(100.0f + 50.0f * float(std::sin(0.2 * i)));
    s.st.nb_patterns = s.st.nb_plotted = 1;
    s.st.trace_pattern.assign(16, false);
    s.st.trace_pattern[0] = true;
    s.st.pattern.assign(16, Spectrel::Pattern_Features{});
    s.st.pattern[0] = {255, 0, 0, 1, 1};
    Spectrel::Set_Slot(s, 1, x, y);
    s.st.file_read_ok = true;
    s.st.frame_width = 0.7;
    const Spectrel::Routine redraw = s.routines["dessin"];
    ASSERT_TRUE(bool(redraw));
    s.routines["dessin"] = [&, redraw](Spectrel::Session& ss, std::string_view arg) {
        redraw(ss, arg);
        Spectrel::Draw_Plot_Image(ss, image, {Width, Height});
        pngs.push_back(dir / ("plot_" + std::to_string(redraws++) + ".png"));
        kit.Save_Image(image, pngs.back().string());
    };
#else
    s.routines["dessin"] = [&](Spectrel::Session& ss, std::string_view) {
        Draw_Frame(ss, image);
        pngs.push_back(dir / ("frame_" + std::to_string(redraws++) + ".png"));
        kit.Save_Image(image, pngs.back().string());
        kit.Copy_Image(image, LTCX_UI::Main_Window);
    };
#endif
    Spectrel::Call(s, "dessin");
    ASSERT_EQ(Spectrel::Plot_Of(s).frame_pen_width, 3);

    QString label_before, label_after;
    QImage form_before, form_after;
    bool moved = false, pressed = false;
    QPoint form_at, main_at;
    QTimer::singleShot(100, [&] {
        QWidget* form = kit.Form_Widget(3613);
        if (!form) return;
        form_before = form->grab().toImage();
        form_at = form->pos(), main_at = main->geometry().topLeft();
        label_before = form->findChild<QLabel*>("3")->text();
        auto* bar = form->findChild<QScrollBar*>("2");
        if (!bar) return;
        bar->setValue(8);
        moved = true;
        QTimer::singleShot(150, [&] {
            QWidget* f2 = kit.Form_Widget(3613);
            if (!f2) return;
            form_after = f2->grab().toImage();
            label_after = f2->findChild<QLabel*>("3")->text();
            form_after.save(QString::fromStdString((dir / "dialog_after.png").string()));
            form_before.save(QString::fromStdString((dir / "dialog_before.png").string()));
            if (auto* ok = f2->findChild<QPushButton*>("32")) ok->click(), pressed = true;
        });
    });
    Spectrel::rw_control(s, 316);
    ASSERT_TRUE(moved);
    ASSERT_TRUE(pressed);
    EXPECT_NEAR(form_at.x(), main_at.x(), 2);  // at the plot window's top-left corner
    EXPECT_NEAR(form_at.y(), main_at.y(), 2);
    EXPECT_EQ(label_before.trimmed(), "3");
    EXPECT_EQ(label_after.trimmed(), "8");  // shown before OK, the dialog still open
    EXPECT_NE(form_before, form_after);
    EXPECT_EQ(Spectrel::Plot_Of(s).frame_pen_width, 8);
    ASSERT_EQ(redraws, 2);  // the first drawing and one redraw after OK
    const QImage before(QString::fromStdString(pngs[0].string())), after(QString::fromStdString(pngs[1].string()));
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    const double left = Spectrel::Plot_Of(s).x_left_frame;
    EXPECT_NEAR(Thickness(before, left), 3, 1);
    EXPECT_NEAR(Thickness(after, left), 8, 1);
    kit.Destroy_Image(image);
}

}  // namespace
