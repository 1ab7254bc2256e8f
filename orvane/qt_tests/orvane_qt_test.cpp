// The visualiser's main window on the Qt backend (offscreen): its frame as
// a PNG, checked pixel by pixel, and the Ctrl+O and F1 accelerators.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <sstream>

#include "orvane/visualiser.hpp"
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
            // The icon's frame colour (the palette entry 'a' of Icon_For) and
            // its black mark are on screen inside the button.
            EXPECT_GT(Dark_Pixels_In(shot, r), 3) << a->toolTip().toStdString();
            ++buttons_checked;
        }
    }
    EXPECT_EQ(buttons_checked, 8 + 10);  // 30101 and 30102 without their separators

    // The 2D bar's first button, a* (40114), has the frame colour 0x000080
    // of the palette, red + 256 green + 65536 blue: pure dark red on screen.
    QToolBar* second = bars[0]->actions().size() == 15 ? bars[0] : bars[1];
    QWidget* first = second->widgetForAction(second->actions().front());
    const QRect fr(first->mapTo(main, QPoint(0, 0)), first->size());
    EXPECT_GT(Pixels_Of(shot, fr, qRgb(0x80, 0x00, 0x00)), 10);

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
