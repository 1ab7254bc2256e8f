// The toolbar's main window on the Qt backend (offscreen): a PNG
// screenshot of the 1064-pixel window, checked pixel by pixel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tkr/toolbar_state.hpp"
#include "ui/qt/forms_met.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

int Colours_In(const QImage& img, const QRect& r) {
    QSet<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.rect().contains(x, y)) seen.insert(img.pixel(x, y));
    return int(seen.size());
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

// A toolbar of a home of its own in the temporary folder, starting nothing.
void Quiet_Toolbar(TKR::TOOLBAR_STATE& st) {
    st.environment = [](const char* n) -> std::optional<std::string> {
        if (std::string(n) == "HOME") return std::filesystem::temp_directory_path().string() + "/tkr_qt_home";
        return std::nullopt;
    };
    st.starter = [](const std::vector<std::string>&, LTCX_Process::Wait_Mode) {
        return LTCX_Process::Process_Result{};
    };
}

}  // namespace

// The screen the test names (KORVEL_TEST_SCREEN) for Qt's offscreen
// platform, copied where its path holds plain letters only: Qt takes the
// platform's arguments as Latin-1 and splits them at colons, and the tree
// may lie in a folder of blanks and non-ASCII letters. Made before the kit
// starts Qt; the copy removed at the end.
struct Offscreen_Screen {
    std::filesystem::path copy;
    Offscreen_Screen() {
        const char* named = std::getenv("KORVEL_TEST_SCREEN");
        if (!named || !*named) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
            return;
        }
        copy = std::filesystem::path("/tmp") / ("korvel_screen_" + std::to_string(::getpid()) + ".json");
        std::filesystem::copy_file(named, copy, std::filesystem::copy_options::overwrite_existing);
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + copy.string()).c_str(), 1);
    }
    ~Offscreen_Screen() {
        std::error_code ec;
        if (!copy.empty()) std::filesystem::remove(copy, ec);
    }
};

TEST(ToolbarWindow, ScreenshotShowsButtonsAndTheWorkingDirectory) {
    const Offscreen_Screen screen;
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    TKR::TOOLBAR_STATE st;
    Quiet_Toolbar(st);
    st.today = "19/12/2026";
    TKR::Init_Toolbar(st, "LINU");
    st.work_dir = "/data/crystals/run/";
    st.code_file = "job";
    st.file_type = "kvc";
    TKR::Open_Main_Window(kit, st);
    QWidget* main = kit.Frame_Widget();
    ASSERT_NE(main, nullptr);
    main->show();
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    const QImage shot = main->grab().toImage();
    ASSERT_TRUE(shot.save("tkr_main_window.png", "PNG"));
    EXPECT_EQ(shot.width(), 1064);
    EXPECT_GT(shot.height(), 60);  // menu bar, 32-pixel buttons, status bar

    QToolBar* bar = main->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    int buttons = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        QWidget* w = bar->widgetForAction(a);
        ASSERT_NE(w, nullptr);
        const QRect r(w->mapTo(main, QPoint(0, 0)), w->size());
        EXPECT_GT(Colours_In(shot, r), 1) << a->toolTip().toStdString();
        EXPECT_GE(w->width(), 32);
        EXPECT_TRUE(w->isVisible()) << "hidden in the overflow: " << a->toolTip().toStdString();
        EXPECT_LE(r.right(), shot.width() - 1);
        ++buttons;
    }
    EXPECT_EQ(buttons, 26);

    QStatusBar* status = main->findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    std::vector<QLabel*> parts;
    for (QObject* o : status->children())
        if (auto* l = qobject_cast<QLabel*>(o); l && l->isVisible()) parts.push_back(l);
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[1]->text().toStdString(), "/data/crystals/run/");
    const QRect part2(parts[1]->mapTo(main, QPoint(0, 0)), parts[1]->size());
    EXPECT_GT(Dark_Pixels_In(shot, part2), 20);
    // Part 2 is wider than part 1, as its proportion says.
    EXPECT_GT(parts[1]->width(), 3 * parts[0]->width());
    kit.Close();
}

// The toolbar's forms (the buffer file and the Phaseport dialogs), met as a
// user opens them, on the screen: texts and group titles whole at two font
// sizes, Tab and Shift+Tab reaching every control, Enter the default
// button, Esc the Cancel.
TEST(ToolbarWindow, EveryFormHoldsOnTheScreen) {
    LTCX_UI::Forms_Met_Kit rec;
    TKR::TOOLBAR_STATE st;
    Quiet_Toolbar(st);
    TKR::Init_Toolbar(st, "LINU");
    TKR::Buffer_File_Dialog(rec, st);
    TKR::Phaseport_Dialog(rec, st);
    ASSERT_EQ(rec.met.size(), 2u);
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    for (const LTCX_UI::Forms_Met_Kit::Met& m : rec.met)
        EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, m.form, m.pages), "") << m.form.id << " " << m.form.caption;
}
