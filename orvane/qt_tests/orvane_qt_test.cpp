// The visualiser's main window on the Qt backend (offscreen): its frame as
// a PNG, checked pixel by pixel, and the Ctrl+O and F1 accelerators.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <cmath>
#include <QKeySequence>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <sstream>

#include "orvane/dialog_tables.hpp"
#include "orvane/visualiser.hpp"
#include "symmetry/space_group_builder.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

// Pixels of exactly this colour inside the rectangle.
int Pixels_Of(const QImage& img, const QRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.rect().contains(x, y) && (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

int Dark_Pixels_In(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.rect().contains(x, y)) {
                const QRgb p = img.pixel(x, y);
                if (qRed(p) + qGreen(p) + qBlue(p) < 240) ++n;
            }
    return n;
}

// Every dialog of the visualiser on the screen: its one-line texts whole,
// and Esc its Cancel (button 2).
TEST(Orvane_Qt, EveryDialogShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    for (int id : {103, 105, 106, 109, 110, 111, 112, 115, 116, 118, 119})
        EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Orvane::Dialog_Template(id)), "") << id;
}

}  // namespace

TEST(VisualiserWindow, FrameWithBothToolbarsAndStatusParts) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Orvane::Visualiser v(kit);
    std::ostringstream console;
    v.console = &console;
    Orvane::Open_Main_Window(v);
    // What Open shows for a crystal without geometry: the 2D tools below
    // and the cell in the status bar.
    kit.Show_Toolbar(LTCX_UI::Toolbar_Place::Bottom, Orvane::Visualiser_Toolbar(Orvane::Cmd::Bar_2D));
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, v.crystal.Cells[0]);
    Orvane::Show_Cell_Status(v, v.crystal.Cells[0]);
    QWidget* main = kit.Frame_Widget();
    ASSERT_NE(main, nullptr);
    main->resize(1000, 600);
    main->show();
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    const QImage shot = main->grab().toImage();
    ASSERT_TRUE(shot.save("orvane_main_window.png", "PNG"));

    const QList<QToolBar*> bars = main->findChildren<QToolBar*>();
    ASSERT_EQ(bars.size(), 2);
    int buttons_checked = 0;
    for (QToolBar* bar : bars) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            QWidget* w = bar->widgetForAction(a);
            ASSERT_NE(w, nullptr);
            const QRect r(w->mapTo(main, QPoint(0, 0)), w->size());
            // Every button's picture is drawn on screen inside the button.
            EXPECT_GT(Dark_Pixels_In(shot, r), 3) << a->toolTip().toStdString();
            ++buttons_checked;
        }
    }
    EXPECT_EQ(buttons_checked, 8 + 10);  // 30101 and 30102 without their separators

    // The 2D bar's first button, a* (40114), draws its letter in the blue
    // 0xB03000 of the palette, red + 256 green + 65536 blue: rgb(0, 48, 176)
    // on screen.
    QToolBar* second = bars[0]->actions().size() == 15 ? bars[0] : bars[1];
    QWidget* first = second->widgetForAction(second->actions().front());
    const QRect fr(first->mapTo(main, QPoint(0, 0)), first->size());
    EXPECT_GT(Pixels_Of(shot, fr, qRgb(0x00, 0x30, 0xB0)), 10);

    // The status bar shows the labels and the cell: dark text pixels.
    QStatusBar* status = main->findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    const QRect sr(status->mapTo(main, QPoint(0, 0)), status->size());
    EXPECT_GT(Dark_Pixels_In(shot, sr), 100);
}

TEST(VisualiserWindow, OpenAndHelpHaveTheirAccelerators) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Orvane::Visualiser v(kit);
    Orvane::Open_Main_Window(v);
    QWidget* main = kit.Frame_Widget();
    ASSERT_NE(main, nullptr);
    bool open = false, help = false;
    for (QAction* a : main->findChildren<QAction*>()) {
        // The toolbar's Open button shares the text; the menu item holds the key.
        if (a->text() == "Open") open = open || a->shortcut() == QKeySequence("Ctrl+O");
        if (a->text() == "Reciprocal Space Visualizer Help") help = help || a->shortcut() == QKeySequence("F1");
    }
    EXPECT_TRUE(open);
    EXPECT_TRUE(help);
}

// The l = 0 layer of an F-centred cubic cell with absences, in a drawing
// area of 700 x 500 (within any screen the tests run on): the node colour at every allowed node (h, k even),
// the absence colour on the ring of every absent one, the black background
// between nodes.
TEST(VisualiserWindow, FCentredLayerWithAbsencesOnScreen) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Orvane::Visualiser v(kit);
    std::ostringstream console;
    v.console = &console;
    Orvane::Open_Main_Window(v);
    QWidget* main = kit.Frame_Widget();
    ASSERT_NE(main, nullptr);
    main->show();
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    // The drawing area made 700 x 500 whatever the frame takes.
    const LTCX_UI::Pixel_Size first = kit.Window_Size(LTCX_UI::Main_Window);
    main->resize(main->width() + 700 - first.width, main->height() + 500 - first.height);
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    const LTCX_UI::Pixel_Size size = kit.Window_Size(LTCX_UI::Main_Window);
    ASSERT_EQ(size.width, 700);
    ASSERT_EQ(size.height, 500);

    Orvane::Reset_Graphics(v);  // as the message loop starts
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, v.crystal.Cells[0]);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("F m -3 m", v.crystal.SpG);
    v.crystal.Num_Cells = 1;
    v.crystal.D_Min = 1.0f;
    v.view.Mode_2D = true;
    v.view.View_Direction = 3;
    v.view.Show_Absences = true;
    v.view.Plane_Basis = {Orvane::Vec3f{1, 0, 0}, Orvane::Vec3f{0, 1, 0}};
    Orvane::Generate_Plane_Nodes(v, v.view.Plane_Basis[0], v.view.Plane_Basis[1]);
    ASSERT_FALSE(v.view.Input_Error);
    Orvane::Fit_Plot_To_Window(v);
    Orvane::Draw_Reciprocal_Plane(v);
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    QWidget* area = static_cast<QMainWindow*>(main)->centralWidget();
    ASSERT_NE(area, nullptr);
    const QImage shot = area->grab().toImage();
    ASSERT_TRUE(shot.save("orvane_f_centred_layer.png", "PNG"));

    const LTCX_UI::Drawing_State& st = kit.State();
    auto pixel_of = [&](double x, double y) {
        const LTCX_UI::Point g = st.Plot_To_Graphics({x, y});
        const LTCX_UI::Point p = st.Graphics_To_Pixel(g, size);
        return QPoint(int(std::floor(p.x)), int(std::floor(p.y)));
    };
    const QRgb node = qRgb(255, 255, 255), ring = qRgb(255, 0, 255), black = qRgb(0, 0, 0);
    const double z = v.view.Zoom, radius = 0.15 * v.axes.Max_Symbol_Size * z;
    ASSERT_GT(radius, 3.0);
    int allowed = 0, absent = 0;
    for (int n = 0; n < v.refl.Plane_Nodes.NRef; ++n) {
        const Orvane::Vec3<int> h = v.refl.Plane_Nodes.Ref[n].H;
        if (v.refl.Plane_Nodes.Ref[n].SinTh_Lda < v.crystal.D_Min) continue;
        const double x = 0.2 * h[0] * z, y = 0.2 * h[1] * z;
        const QPoint c = pixel_of(x, y);
        if (h[0] % 2 == 0 && h[1] % 2 == 0) {
            EXPECT_GT(Pixels_Of(shot, QRect(c.x() - 1, c.y() - 1, 3, 3), node), 0) << h[0] << " " << h[1];
            ++allowed;
        } else {
            // The ring passes through the four points at its radius.
            const int r = int(std::lround(radius));
            int hits = 0;
            for (const QPoint d : {QPoint(r, 0), QPoint(-r, 0), QPoint(0, r), QPoint(0, -r)})
                hits += Pixels_Of(shot, QRect(c.x() + d.x() - 1, c.y() + d.y() - 1, 3, 3), ring) > 0;
            EXPECT_GE(hits, 3) << h[0] << " " << h[1];
            EXPECT_EQ(Pixels_Of(shot, QRect(c.x() - 1, c.y() - 1, 3, 3), node), 0) << h[0] << " " << h[1];
            ++absent;
        }
        // Half-way between this node and the next along a* (outside every
        // ring and dot) lies the background.
        const QPoint m = pixel_of(x + 0.1 * z, y + 0.1 * z);
        EXPECT_EQ(shot.pixel(m) & 0xFFFFFF, black & 0xFFFFFF) << h[0] << " " << h[1];
    }
    EXPECT_GT(allowed, 10);
    EXPECT_GT(absent, 30);
}
