// The shell's one dialog, the sequential options, on a small screen at
// 150 % with the large font: within the screen, every button within reach.
#include <gtest/gtest.h>

#include "gui/sequential_dialog.hpp"
#include "ui/qt/walk_on_screen.hpp"

TEST(WalkOnScreen, TheSequentialDialogKeepsItsButtonsWithinReach) {
    const LTCX_UI::Small_Screen screen;
    if (!screen.shown) GTEST_SKIP() << "Qt was started on another screen";
    LTCX_UI::Walk_Report r;
    const LTCX_UI::Dialog_Template t = Korvel::Sequential_Dialog_Template();
    r.forms.push_back({{}, true, LTCX_UI::Dialog_As_Form(t), {}, t});
    EXPECT_EQ(LTCX_UI::Walk_Faults_On_Screen(LTCX_UI::Shared_Kit(), r), "");
}
