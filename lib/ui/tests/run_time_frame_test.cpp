// Toolbar buttons, status fields, paint procedures and spin ranges set at
// run time, on the recording kit.
#include <gtest/gtest.h>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {
namespace {

// Drives a Recording_Kit through changes made while a window or dialog is already up, then checks
// its getters and the text of the calls it recorded. User input is scripted: messages and
// dialog_steps are filled first, and each Wait_Message or Dialog_Wait then plays the next entry.
// Every test builds its own kit, but ERR_UI lives outside it and has to be reset by hand.
TEST(Run_Time_Frame, ToolbarButtonsTakeStateAndTooltip) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {Popup("File", {Command(101, "Open")})}});
    Toolbar bar{5, {{2023, {}, "REDO"}, {0, {}, ""}, {2002, {}, "Next"}}};
    kit.Show_Toolbar(Toolbar_Place::Top, bar);
    EXPECT_EQ(kit.Toolbar_Button_State(2023), Button_State::Shown);
    EXPECT_EQ(kit.Toolbar_Tooltip(2023), "REDO");
    kit.Set_Toolbar_Button(2023, Button_State::Hidden, "");
    kit.Set_Toolbar_Button(2002, Button_State::Greyed, "Next file");
    EXPECT_EQ(kit.Toolbar_Button_State(2023), Button_State::Hidden);
    EXPECT_EQ(kit.Toolbar_Button_State(2002), Button_State::Greyed);
    EXPECT_EQ(kit.Toolbar_Tooltip(2002), "Next file");
    kit.Set_Toolbar_Button(2023, Button_State::Shown, "REDO command: kv2k job");
    EXPECT_EQ(kit.Toolbar_Tooltip(2023), "REDO command: kv2k job");
    // back() picks the latest of the three calls; the exact match also pins how the state and the
    // quoted tooltip are written.
    EXPECT_EQ(kit.Calls_Named("Set_Toolbar_Button").back(),
              "Set_Toolbar_Button(2023, shown, \"REDO command: kv2k job\")");
}

TEST(Run_Time_Frame, StatusFieldsShowTextTimeAndDate) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}});
    // Fixed clock values keep the date and time fields independent of the real clock.
    kit.clock_time = "01:02:03";
    kit.clock_date = "20/12/2026";
    kit.Set_Status_Fields({{Status_Field_Kind::Text, 0.5, "Ready"},
                           {Status_Field_Kind::Date, 0.2, ""},
                           {Status_Field_Kind::Time, 0.2, ""},
                           {Status_Field_Kind::Hidden, 0, ""}});
    // Fields count from 1 in the order given, so the date is 2 and the time 3; the hidden field
    // still takes number 4.
    EXPECT_EQ(kit.Status_Text(1), "Ready");
    EXPECT_EQ(kit.Status_Text(2), "20/12/2026");
    EXPECT_EQ(kit.Status_Text(3), "01:02:03");
    EXPECT_EQ(kit.Status_Text(4), "");
    kit.Set_Status_Text(1, "Busy");  // text fields take their text afterwards
    EXPECT_EQ(kit.Status_Text(1), "Busy");
    EXPECT_EQ(kit.Calls_Named("Set_Status_Fields").front(),
              "Set_Status_Fields(text 0.5, date 0.2, time 0.2, hidden 0)");
}

TEST(Run_Time_Frame, PaintProcedureRunsForExposeResizeAndRedraw) {
    Recording_Kit kit;
    kit.Open_Main_Window({"Main", 0.5, true, {}});
    int painted = 0;
    kit.Set_Redraw_Procedure(Main_Window, [&] {
        ++painted;
        kit.Clear();
    });
    // The menu command sits between the two painting messages, so the count must go 1, 1, 2.
    kit.messages = {{Message_Type::Expose, Main_Window},
                    {Message_Type::Menu_Command, Main_Window, 101},
                    {Message_Type::Resize, Main_Window, 0, Mouse_Button::None, 0, 0, 300, 200}};
    kit.Wait_Message();
    EXPECT_EQ(painted, 1);
    kit.Wait_Message();
    EXPECT_EQ(painted, 1);  // a command draws nothing by itself
    kit.Wait_Message();
    EXPECT_EQ(painted, 2);
    // Redrawing runs the procedure at once, with no message to wait for.
    kit.Redraw_Window(Main_Window);
    EXPECT_EQ(painted, 3);
    // Drawn with the window selected.
    const auto sel = kit.Calls_Named("Select_Window");
    ASSERT_FALSE(sel.empty());
    EXPECT_EQ(sel.back(), "Select_Window(0)");
    // An empty procedure removes the earlier one, so the next redraw leaves the count at 3.
    kit.Set_Redraw_Procedure(Main_Window, {});
    kit.Redraw_Window(Main_Window);
    EXPECT_EQ(painted, 3);
}

TEST(Run_Time_Frame, SpinRangeClampsPutAndTypedValuesAndNoButtonEndsTheDialog) {
    Recording_Kit kit;
    Dialog_Template t;
    t.id = 40;
    t.caption = "Pattern";
    t.controls = {{10, Control_Kind::Integer_Spin, "50", 0, 0, 20, 10},
                  {11, Control_Kind::Edit_Field, "", 0, 12, 20, 10},
                  {1, Control_Kind::Default_Push_Button, "OK", 0, 30, 20, 10},
                  {No_Button_Id, Control_Kind::Push_Button, "No", 25, 30, 20, 10}};
    ASSERT_TRUE(kit.Dialog_Load(t));
    // Setting the range also clamps the value already there: the template's 50 becomes 15.
    kit.Dialog_Integer_Range(10, 1, 15);
    EXPECT_EQ(kit.Dialog_Get_Integer(10), 15);
    kit.Dialog_Put_Integer(10, -3);
    EXPECT_EQ(kit.Dialog_Get_Integer(10), 1);
    // Each step types into field 10, then names the ending button: 9 is within 1 to 15 and stays,
    // 99 becomes 15 even though No ends the dialog.
    kit.dialog_steps = {{{{10, "9"}}, {}, 1}, {{{10, "99"}}, {}, No_Button_Id}};
    EXPECT_EQ(kit.Dialog_Wait(), 1);
    EXPECT_EQ(kit.Dialog_Get_Integer(10), 9);
    EXPECT_EQ(kit.Dialog_Wait(), No_Button_Id);
    EXPECT_EQ(kit.Dialog_Get_Integer(10), 15);
    // Cleared first, so that the error seen below can only come from the next call.
    Init_Err_UI();
    kit.Dialog_Integer_Range(11, 1, 5);  // not a spin field
    EXPECT_TRUE(ERR_UI);
    Init_Err_UI();
    // A lower limit above the upper one is an error even on a real spin field.
    kit.Dialog_Integer_Range(10, 5, 1);
    EXPECT_TRUE(ERR_UI);
    // Leaves no error set for tests that run later in the same process.
    Init_Err_UI();
}

}  // namespace
}  // namespace LTCX_UI
