// The main window on the Qt kit, offscreen, from a settings file: placed by
// its four fractions, the client area in the background colour at its
// corners, the eleven menu titles and the shown toolbar buttons, each with
// its picture drawn (the kit's standard pictures or the program's own).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "spectrel/qt_tests/plot_shot.hpp"
#include "spectrel/spectrel.hpp"
#include "spectrel/tests/fixture.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;

TEST(SpectrelQt, MainWindowAtTheSettingsPlaceWithItsMenusAndToolbar) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    const fs::path dir = LTCX_Testing::Scratch_Path("spectrel_qt_frame");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "spectrel.set") << "[MAIN WINDOW POSITION AND SIZE]\n 0.1 0.2 0.5 0.6\n"
                                           "[BACKGROUND SCREEN]\n  background screen color: RGB( 40,120,200)\n";
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    Spectrel::Testing::Start_Up_Steps(s);
    Spectrel::rw_main(s, false);
    kit.Process_Pending();
    QWidget* main = kit.Frame_Widget();
    ASSERT_NE(main, nullptr);
    const LTCX_UI::Pixel_Size screen = kit.Screen_Size();
    EXPECT_NEAR(main->x(), 0.1 * screen.width, 2);
    EXPECT_NEAR(main->y(), 0.2 * screen.height, 2);
    EXPECT_NEAR(main->width(), 0.5 * screen.width, 2);
    EXPECT_NEAR(main->height(), 0.6 * screen.height, 2);

    const fs::path png = dir / "spectrel_frame.png";
    ASSERT_TRUE(main->grab().save(QString::fromStdString(png.string())));
    const QImage shot(QString::fromStdString(png.string()));
    ASSERT_FALSE(shot.isNull());
    // The client area: the corners in the background colour.
    auto* frame = qobject_cast<QMainWindow*>(main);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->centralWidget(), nullptr);
    const QRect c = frame->centralWidget()->geometry();
    const QRgb brush = qRgb(40, 120, 200);
    for (QPoint p : {c.topLeft() + QPoint(2, 2), c.topRight() + QPoint(-2, 2), c.bottomLeft() + QPoint(2, -2),
                     c.bottomRight() + QPoint(-2, -2)})
        EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, brush & 0xFFFFFF) << p.x() << "," << p.y();

    // Eleven menu titles in order.
    auto* bar = main->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Plot", "&Options", "Points &Selection", "&X space", "&Calculations",
                                   "&Rietveld plot options", "&Text", "&External applications", "&Tools", "&Help"}));

    // The toolbar: the open button shown with the folder picture in its
    // place of the screenshot; a hidden navigation button not shown.
    auto* tb = main->findChild<QToolBar*>();
    ASSERT_NE(tb, nullptr);
    bool open_found = false;
    int visible = 0;
    for (QAction* a : tb->actions()) {
        QWidget* w = tb->widgetForAction(a);
        if (a->toolTip() == "This button will open a file in a scrolling window") {
            open_found = true;
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible());
            const QRect r(w->mapTo(main, QPoint(0, 0)), w->size());
            int folder = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if ((shot.pixel(x, y) & 0xFFFFFF) == (qRgb(255, 210, 80) & 0xFFFFFF)) ++folder;
            EXPECT_GT(folder, 20);
        }
        if (!a->isSeparator() && a->isVisible()) {
            ++visible;
            // Every shown button has its picture drawn: more than the
            // button's own plain face.
            ASSERT_NE(w, nullptr);
            const QRect r(w->mapTo(main, QPoint(0, 0)), w->size());
            std::map<QRgb, int> colours;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (shot.rect().contains(x, y)) ++colours[shot.pixel(x, y) & 0xFFFFFF];
            // The face is the commonest colour; the picture's pixels stand off it.
            const QRgb face = std::max_element(colours.begin(), colours.end(), [](const auto& p, const auto& q) {
                                  return p.second < q.second;
                              })->first;
            int ink = 0;
            for (const auto& [c, n] : colours)
                if (std::abs(qRed(c) - qRed(face)) + std::abs(qGreen(c) - qGreen(face)) + std::abs(qBlue(c) - qBlue(face)) > 90)
                    ink += n;
            EXPECT_GE(ink, 10) << a->toolTip().toStdString();
        }
    }
    EXPECT_TRUE(open_found);
    // The buttons shown are those the program left shown (the navigation
    // and pair buttons start hidden).
    int shown = 0;
    for (const LTCX_UI::Toolbar_Button& b : s.menus.powder_toolbar.bar.buttons)
        if (b.id != 0 && kit.Toolbar_Button_State(b.id) == LTCX_UI::Button_State::Shown) ++shown;
    EXPECT_EQ(visible, shown);
    EXPECT_LT(shown, int(s.menus.powder_toolbar.bar.buttons.size()) - 10);
    kit.Close();
    Spectrel::Testing::Remove_Keeping_Pictures(dir);
}

}  // namespace
