// Every form and dialog of GValdris a walk of its menus meets, on a small
// screen at 150 % with the large font: each within the screen, every button
// within reach.
#include <gtest/gtest.h>

#include "gvaldris/tests/walked.hpp"
#include "ui/qt/walk_on_screen.hpp"

TEST(WalkOnScreen, EveryFormAndDialogKeepsItsButtonsWithinReach) {
    const LTCX_UI::Small_Screen screen;
    if (!screen.shown) GTEST_SKIP() << "Qt was started on another screen";
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Menus(GValdris_Testing::Walked());
    EXPECT_GE(r.forms.size(), 2u);
    EXPECT_EQ(LTCX_UI::Walk_Faults_On_Screen(LTCX_UI::Shared_Kit(), r), "");
}
