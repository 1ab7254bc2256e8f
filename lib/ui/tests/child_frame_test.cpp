// A child window's own toolbar and status bar on the recording kit.
#include <gtest/gtest.h>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {
namespace {

TEST(Child_Frame, ToolbarButtonsAndStatusPartsBelongToTheirWindow) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}});
    const Window_Id a = kit.Open_Child_Window({"A", 400, 300});
    const Window_Id b = kit.Open_Child_Window({"B", 400, 300});
    kit.Show_Child_Toolbar(a, Toolbar{30105, {{40127, {}, "Dir"}, {0, {}, ""}, {40131, {}, "Next"}}});
    EXPECT_TRUE(kit.Child_Button_Enabled(a, 40127));
    EXPECT_FALSE(kit.Child_Button_Enabled(b, 40127));  // no toolbar there
    kit.Set_Child_Button_Enabled(a, 40131, false);
    EXPECT_FALSE(kit.Child_Button_Enabled(a, 40131));
    EXPECT_TRUE(kit.Child_Button_Enabled(a, 40127));
    Init_Err_UI();
    kit.Set_Child_Button_Enabled(a, 99, false);
    EXPECT_TRUE(ERR_UI);
    const int widths[] = {750, 80, 100, 0};
    kit.Set_Child_Status_Parts(a, widths);
    kit.Set_Child_Status_Text(a, 2, "( 001 / 003 )");
    EXPECT_EQ(kit.Child_Status_Text(a, 2), "( 001 / 003 )");
    EXPECT_EQ(kit.Child_Status_Text(a, 5), "");
    EXPECT_EQ(kit.Child_Status_Text(b, 2), "");
    Init_Err_UI();
    kit.Set_Child_Status_Text(a, 5, "x");
    EXPECT_TRUE(ERR_UI);
    // The frame goes with its window.
    kit.Close_Child_Window(a);
    EXPECT_EQ(kit.Child_Toolbar(a), nullptr);
    EXPECT_EQ(kit.Child_Status_Text(a, 2), "");
}

TEST(Child_Frame, CheckMarksOfToolbarButtonsAreSetByTheProgramAndGoWithTheToolbar) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}});
    const Window_Id a = kit.Open_Child_Window({"A", 400, 300});
    kit.Show_Child_Toolbar(a, Toolbar{30107, {{40189, {}, "Contour Plot"}, {40190, {}, "Omega Scan"}}});
    EXPECT_FALSE(kit.Child_Button_Checked(a, 40189));
    kit.Set_Child_Button_Checked(a, 40189, true);
    EXPECT_TRUE(kit.Child_Button_Checked(a, 40189));
    EXPECT_FALSE(kit.Child_Button_Checked(a, 40190));
    Init_Err_UI();
    kit.Set_Child_Button_Checked(a, 99, true);
    EXPECT_TRUE(ERR_UI);
    EXPECT_FALSE(kit.Child_Button_Checked(a, 99));
    // A toolbar shown again starts unmarked.
    kit.Show_Child_Toolbar(a, Toolbar{30107, {{40189, {}, "Contour Plot"}}});
    EXPECT_FALSE(kit.Child_Button_Checked(a, 40189));
}

}  // namespace
}  // namespace LTCX_UI
