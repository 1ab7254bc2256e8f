// GQuillane on Qt's offscreen platform with a .red loaded: today's date in
// the status bar, the title in dark text, and the twin controls in their
// disabled colour while Twin is unticked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QWidget>
#include <ctime>
#include <filesystem>
#include <string>

#include "gquillane/gquillane.hpp"
#include "ui/qt/qt_windows.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace GQuillane {
namespace {

TEST(GQuillane_Qt, LoadedJobShowsTheDateAndGreyTwinControls) {
    namespace fs = std::filesystem;
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    GQuillane_State st;
    const std::string red = (fs::path(KORVEL_TEST_DATA) / "plain.red").string();
    const std::vector<std::string> args = {red};
    ASSERT_TRUE(Start_Up(kit, st, args));
    EXPECT_EQ(st.settings.title, "Plain test crystal");
    // Some text in a twin field, so its colour shows.
    kit.Form_Select(Id::Dialog);
    kit.Form_Put_Text(Id::Twin_Name, "Two domains");
    QWidget* top = kit.Frame_Widget();
    ASSERT_NE(top, nullptr);
    top->resize(900, 860);
    QApplication::processEvents();
    // The day the window was opened, or the next one when it opened just
    // before midnight.
    const std::time_t now = std::time(nullptr);
    char today[16], day_before[16];
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(today, sizeof today, "%d/%m/%Y", &tm);
    const std::time_t before = now - 600;
    localtime_r(&before, &tm);
    std::strftime(day_before, sizeof day_before, "%d/%m/%Y", &tm);
    EXPECT_TRUE(kit.Status_Text(6) == today || kit.Status_Text(6) == day_before) << kit.Status_Text(6);

    ASSERT_TRUE(top->grab().toImage().save("gquillane_loaded.png"));
    const QImage shot("gquillane_loaded.png");
    ASSERT_FALSE(shot.isNull());
    auto pixels_in = [&](QWidget* w, int lo, int hi) {
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        int n = 0;
        for (int y = r.top(); y <= r.bottom() && y < shot.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < shot.width(); ++x) {
                const int g = qGray(shot.pixel(x, y));
                n += g >= lo && g < hi;
            }
        return n;
    };
    QWidget* form = kit.Form_Widget(Id::Dialog);
    ASSERT_NE(form, nullptr);
    auto* title = form->findChild<QLineEdit*>(QString::number(Id::Title));
    auto* twin_name = form->findChild<QLineEdit*>(QString::number(Id::Twin_Name));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(twin_name, nullptr);
    EXPECT_FALSE(twin_name->isEnabled());
    EXPECT_GT(pixels_in(title, 0, 96), 30);      // dark text of an enabled field
    EXPECT_EQ(pixels_in(twin_name, 0, 96), 0);   // no dark text in a disabled one
    EXPECT_GT(pixels_in(twin_name, 96, 230), 30);  // but its grey text
    auto* bar = top->findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    // The date sits in the last part of the bar: dark pixels there.
    const QRect b(bar->mapTo(top, QPoint(0, 0)), bar->size());
    int dark = 0;
    for (int y = b.top(); y <= b.bottom() && y < shot.height(); ++y)
        for (int x = b.left() + b.width() * 85 / 100; x <= b.right() && x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 96;
    EXPECT_GT(dark, 20);
    kit.Close();
}

// A closed drop-down list is one line high: no taller than a text field,
// its box meets no other control, and it paints nothing outside one line
// from its top (the form's picture there is the same with the box hidden).
TEST(GQuillane_Qt, ClosedComboBoxesCoverNoOtherField) {
    namespace fs = std::filesystem;
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    GQuillane_State st;
    const std::vector<std::string> args = {(fs::path(KORVEL_TEST_DATA) / "plain.red").string()};
    ASSERT_TRUE(Start_Up(kit, st, args));
    kit.Frame_Widget()->resize(900, 860);
    QApplication::processEvents();
    QWidget* form = kit.Form_Widget(Id::Dialog);
    ASSERT_NE(form, nullptr);
    auto* title = form->findChild<QLineEdit*>(QString::number(Id::Title));
    ASSERT_NE(title, nullptr);
    const QList<QComboBox*> combos = form->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2);  // Format and Twin Type
    for (QComboBox* combo : combos) {
        SCOPED_TRACE(combo->objectName().toStdString());
        EXPECT_LE(combo->height(), title->height());
        EXPECT_GE(combo->height(), 12);
        for (QWidget* other : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == combo || qobject_cast<QGroupBox*>(other) || other->objectName().isEmpty()) continue;
            EXPECT_FALSE(combo->geometry().intersects(other->geometry()))
                << "meets control " << other->objectName().toStdString();
        }
        const QImage with = form->grab().toImage();
        combo->hide();
        const QImage without = form->grab().toImage();
        combo->show();
        ASSERT_EQ(with.size(), without.size());
        // One line from the box's top: what lies below it is the fields'.
        const QRect box(combo->x(), combo->y(), combo->width(), title->height());
        int changed = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                changed += !box.contains(x, y) && with.pixel(x, y) != without.pixel(x, y);
        EXPECT_EQ(changed, 0);
    }
    kit.Close();
}

// A job deep in folders of long names: the status bar's Work Directory
// shows the path's start and its end, the job folder's own name whole, in
// the window's own width; "Work Directory:" and every other one-line text
// of the window show whole.
TEST(GQuillane_Qt, TheStatusBarShowsTheEndOfALongWorkFolder) {
    namespace fs = std::filesystem;
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    fs::path folder = LTCX_Testing::Scratch_Path("gquillane_qt");
    const fs::path top_folder = folder;
    for (int k = 0; k < 6; ++k) folder /= "a folder of a rather long name " + std::to_string(k);
    folder /= "the job folder";
    fs::create_directories(folder);
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "plain.red", folder / "plain.red");
    GQuillane_State st;
    const std::vector<std::string> args = {(folder / "plain.red").string()};
    ASSERT_TRUE(Start_Up(kit, st, args));
    QWidget* top = kit.Frame_Widget();
    ASSERT_NE(top, nullptr);
    top->show();
    QApplication::processEvents();
    QApplication::processEvents();
    auto* bar = top->findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    const QList<QLabel*> parts = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_GE(parts.size(), 2);
    const QString shown = parts[1]->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/")) && shown.endsWith(QStringLiteral("the job folder/")))
        << shown.toStdString();
    EXPECT_LE(parts[1]->fontMetrics().horizontalAdvance(shown), parts[1]->contentsRect().width());
    EXPECT_EQ(parts[0]->text(), QStringLiteral("Work Directory:"));
    EXPECT_EQ(LTCX_UI::Texts_Not_Shown_Whole(top), "");
    EXPECT_EQ(kit.Status_Text(2), st.working_directory);
    kit.Close();
    fs::remove_all(top_folder);
}

// Every form of the program on the screen: its one-line texts whole, and
// Esc its Cancel (button 2).
TEST(GQuillane_Qt_Forms, EveryFormShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Reduction_Dialog()), "") << "Reduction_Dialog()";
}

}  // namespace
}  // namespace GQuillane
