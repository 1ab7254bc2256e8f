// Jorren on the Qt kit (offscreen): the main window with its title screen
// and toolbar, saved as PNG and its pixels checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <filesystem>

#include "jorren/jorren.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

namespace fs = std::filesystem;

int Count(const QImage& img, QRect r, bool (*test)(QColor)) {
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += test(img.pixelColor(x, y)) ? 1 : 0;
    return n;
}

TEST(QtSmoke, TitleScreenInBlueAndTheToolbarDrawn) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const fs::path dir = LTCX_Testing::Scratch_Path("jorren_qt_smoke");
    fs::create_directories(dir);
    Jorren::Jorren_State s(kit);
    s.settings.home = dir.string();
    Jorren::Init_Input_Data(s);
    Jorren::Start_Main_Window(s);
    auto* main = qobject_cast<QMainWindow*>(kit.Window_Widget(LTCX_UI::Main_Window));
    ASSERT_NE(main, nullptr);
    main->resize(900, 650);
    main->show();
    QCoreApplication::processEvents();
    Jorren::Draw_Title_Screen(s);
    QCoreApplication::processEvents();

    const QString png = QString::fromStdString((dir / "main.png").string());
    ASSERT_TRUE(main->grab().save(png, "PNG"));
    const QImage shot = QImage(png).convertToFormat(QImage::Format_RGB32);
    QWidget* area = main->centralWidget();
    ASSERT_NE(area, nullptr);
    const QRect r(area->mapTo(main, QPoint(0, 0)), area->size());
    // The blue title around (0.5, 0.6) of the drawing area (y upwards).
    const int cx = r.left() + r.width() / 2, cy = r.top() + int(0.4 * r.height());
    const QRect around(cx - r.width() / 4, cy - r.height() / 10, r.width() / 2, r.height() / 5);
    const int blue = Count(shot, around, [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; });
    EXPECT_GT(blue, 50);
    // No blue far below it, where only the black subtitles are.
    const QRect low(r.left(), r.top() + int(0.8 * r.height()), r.width(), r.height() / 10);
    EXPECT_EQ(Count(shot, low, [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; }), 0);

    // The toolbar: the red cross of Quit and the yellow folder of Open.
    const auto bars = main->findChildren<QToolBar*>();
    ASSERT_FALSE(bars.empty());
    QToolBar* bar = bars.front();
    const QRect br(bar->mapTo(main, QPoint(0, 0)), bar->size());
    EXPECT_GT(Count(shot, br, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }), 10);
    EXPECT_GT(Count(shot, br, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; }), 10);
    // The File popup: five commands and three separator lines.
    int commands = 0, separators = 0;
    for (QMenu* menu : main->findChildren<QMenu*>())
        if (menu->title() == "&File")
            for (QAction* a : menu->actions()) (a->isSeparator() ? separators : commands) += 1;
    EXPECT_EQ(commands, 5);
    EXPECT_EQ(separators, 3);
    kit.Close();
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir, ec);
}

}  // namespace

namespace {

// The notice shown while fourier runs has no title bar.
TEST(QtSmoke, RunningNoticeHasNoCaption) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    using LTCX_UI::Control_Kind;
    const LTCX_UI::Dialog_Template t{107, "", "", 8, 140, 30,
                                     {{1113, Control_Kind::Label, "Fourier Program is running...", 10, 10, 120, 10}}, 2};
    const LTCX_UI::Window_Id w = kit.Modeless_Load(t, -1, -1);
    ASSERT_NE(w, LTCX_UI::No_Window);
    bool frameless = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle().isEmpty() && top->windowFlags().testFlag(Qt::FramelessWindowHint))
            frameless = true;
    EXPECT_TRUE(frameless);
    kit.Modeless_Unload(w);
}

}  // namespace

namespace {

// The Input Data dialog builds on Qt: eight tabs, the atoms grid of six columns.
TEST(QtSmoke, InputDataDialogHasItsEightPages) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    ASSERT_TRUE(kit.Form_Load(Jorren::Input_Data_Form(), Jorren::Input_Data_Pages()));
    QWidget* form = kit.Form_Widget(116);
    ASSERT_NE(form, nullptr);
    const auto tabs = form->findChildren<QTabWidget*>();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs[0]->count(), 8);
    EXPECT_EQ(tabs[0]->tabText(4), "Atoms List");
    ASSERT_TRUE(kit.Form_Select(118));
    kit.Grid_Rows(1007, 3);
    EXPECT_EQ(kit.Grid_Row_Count(1007), 3);
    auto* grid = form->findChild<QTableWidget*>("1007");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), 6);
    kit.Form_Select(116);
    kit.Form_Unload();
    // As the user meets it: texts and group titles whole at two font
    // sizes, Tab and Shift+Tab through every page, Enter, Esc.
    EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Jorren::Input_Data_Form(), Jorren::Input_Data_Pages()), "");
}

}  // namespace
