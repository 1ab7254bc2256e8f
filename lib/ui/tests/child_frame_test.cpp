// A child window's own toolbar and status bar on the recording kit.
#include <gtest/gtest.h>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {
namespace {

// Two windows are open, but only the first gets a toolbar and status parts; asking the second the
// same questions shows that nothing is shared between them.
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
    // Called just before the step under test, so that an ERR_UI seen afterwards belongs to that
    // step and not to an earlier one.
    Init_Err_UI();
    kit.Set_Child_Button_Enabled(a, 99, false);
    EXPECT_TRUE(ERR_UI);
    const int widths[] = {750, 80, 100, 0};
    kit.Set_Child_Status_Parts(a, widths);
    kit.Set_Child_Status_Text(a, 2, "( 001 / 003 )");
    EXPECT_EQ(kit.Child_Status_Text(a, 2), "( 001 / 003 )");
    // Reading a part that is not there gives an empty text, as does a window without a status bar;
    // writing to such a part, further down, raises ERR_UI.
    EXPECT_EQ(kit.Child_Status_Text(a, 5), "");
    EXPECT_EQ(kit.Child_Status_Text(b, 2), "");
    Init_Err_UI();
    kit.Set_Child_Status_Text(a, 5, "x");
    EXPECT_TRUE(ERR_UI);
    // The frame goes with its window.
    kit.Close_Child_Window(a);
    // The number of a closed window may still be asked about: no toolbar and empty texts come
    // back.
    EXPECT_EQ(kit.Child_Toolbar(a), nullptr);
    EXPECT_EQ(kit.Child_Status_Text(a, 2), "");
}

// Marks change only through the program's own call, one button at a time, and a number not on the
// toolbar is an error that leaves no mark.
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
    // This button was marked above, so a mark kept by button number instead of with the toolbar
    // would show up here.
    EXPECT_FALSE(kit.Child_Button_Checked(a, 40189));
}

}  // namespace
}  // namespace LTCX_UI

// A form placed in a pane of a split child window: its changes come
// through the one wait on windows and forms.
namespace LTCX_UI {
namespace {

// The refusals are tried first, with no form loaded, then on the main window and on an unknown
// window, so that the placing that works starts from a form not yet in any pane.
TEST(Child_Frame, FormInAPaneIsReportedAndRefusedElsewhere) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}});
    const Window_Id w = kit.Open_Child_Window({"Split", 1000, 650});
    const std::vector<Window_Id> panes = kit.Split_Window(w, Split_Direction::Side_By_Side, 2);
    ASSERT_EQ(panes.size(), 2u);
    Form_Template t;
    t.id = 165;
    Add_Form_Control(t, 1577, Form_Control_Kind::Combo_Box, "", 5, 5, 80, 60).items = {"a", "b"};
    Init_Err_UI();
    EXPECT_FALSE(kit.Form_Show_In_Pane(panes[0]));  // nothing loaded
    EXPECT_TRUE(ERR_UI);
    ASSERT_TRUE(kit.Form_Load(t));
    Init_Err_UI();
    EXPECT_FALSE(kit.Form_Show_In_Pane(Main_Window));
    EXPECT_TRUE(ERR_UI);
    Init_Err_UI();
    EXPECT_FALSE(kit.Form_Show_In_Pane(99));
    EXPECT_TRUE(ERR_UI);
    // 0 stands for no pane: the refused calls left nothing behind.
    EXPECT_EQ(kit.Form_Pane(165), 0);
    EXPECT_TRUE(kit.Form_Show_In_Pane(panes[0]));
    EXPECT_EQ(kit.Form_Pane(165), panes[0]);
    EXPECT_TRUE(kit.Form_Is_Shown(165));
    // The step plays the user and must be queued before the wait: it sets field 1577 to "2" and
    // supplies the message that the wait returns.
    kit.form_steps.push_back({{{165, 1577, "2"}}, {Form_Message_Kind::Field_Changed, 165, 1577, 1577}});
    const Any_Message m = kit.Wait_Any_Message(Wait_Forever);
    EXPECT_EQ(m.source, Any_Source::Form);
    EXPECT_EQ(m.form.kind, Form_Message_Kind::Field_Changed);
    EXPECT_EQ(kit.Form_Get_Option(1577), 2);
    // Unloading also takes the form out of its pane.
    kit.Form_Unload();
    EXPECT_EQ(kit.Form_Pane(165), 0);
}

}  // namespace
}  // namespace LTCX_UI
