// GQuillane on Qt's offscreen platform with a .red loaded: today's date in
// the status bar, the title in dark text, and the twin controls in their
// disabled colour while Twin is unticked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStatusBar>
#include <QWidget>
#include <ctime>
#include <filesystem>

#include "gquillane/gquillane.hpp"
#include "ui/qt/shared_kit.hpp"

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
    const std::time_t now = std::time(nullptr);
    char today[16];
    std::strftime(today, sizeof today, "%d/%m/%Y", std::localtime(&now));
    EXPECT_EQ(kit.Status_Text(6), today);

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

}  // namespace
}  // namespace GQuillane
