// Modeless dialogs and multi-line text fields on the recording kit, and the
// error-bar data sets in its record.
#include <gtest/gtest.h>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {
namespace {

// Three controls shared by the dialog tests: the text box 310 is first in the list, which the
// duplicate test relies on, and the spin 312 starts with the text "7". Each call returns a new
// template, so a test may change its own.
Dialog_Template Notes() {
    Dialog_Template t;
    t.id = 300;
    t.caption = "Notes";
    t.width = 200;
    t.height = 120;
    t.controls = {{310, Control_Kind::Text_Box, "", 5, 5, 190, 90},
                  {311, Control_Kind::Push_Button, "Clear", 5, 100, 40, 14},
                  {312, Control_Kind::Integer_Spin, "7", 60, 100, 40, 14}};
    return t;
}

TEST(Modeless, TwoDialogsKeepTheirOwnFieldsAndLineBreaks) {
    Recording_Kit kit;
    // Both dialogs come from the same template and so have the same control ids; only the window
    // id tells their fields apart.
    const Window_Id a = kit.Modeless_Load(Notes(), 200, 100), b = kit.Modeless_Load(Notes(), -1, -1);
    ASSERT_NE(a, No_Window);
    ASSERT_NE(a, b);
    EXPECT_TRUE(kit.Modeless_Loaded(a) && kit.Modeless_Loaded(b));
    // Both kinds of line break are read back as '\n'; a lone CR too.
    kit.Modeless_Put_String(a, 310, "one\r\ntwo\nthree\rfour");
    // "\r\n" counts as one break, not two, so the four words are parted by exactly three '\n'.
    EXPECT_EQ(kit.Modeless_Get_String(a, 310), "one\ntwo\nthree\nfour");
    EXPECT_EQ(kit.Modeless_Get_String(b, 310), "");
    // A field nobody has written to still holds the text of its template.
    EXPECT_EQ(kit.Modeless_Get_String(b, 312), "7");
    kit.User_Types(b, 310, "typed\r\n");
    EXPECT_EQ(kit.Modeless_Text(b, 310), "typed\n");
    // The record holds the text after its breaks were unified, each written as a backslash and an
    // n. The expected strings are built from the id the kit returned, so they do not depend on how
    // ids are numbered.
    EXPECT_EQ(kit.Calls_Named("Modeless_Put_String").back(), "Modeless_Put_String(" + std::to_string(a) +
                                                                 ", 310, \"one\\ntwo\\nthree\\nfour\")");
    EXPECT_EQ(kit.Calls_Named("Modeless_Load").front(),
              "Modeless_Load(300, \"Notes\", at 200 100, 3 controls) -> " + std::to_string(a));
    kit.Modeless_Unload(a);
    EXPECT_FALSE(kit.Modeless_Loaded(a));
    EXPECT_TRUE(kit.Modeless_Loaded(b));
    kit.Modeless_Unload(a);  // twice is harmless

    // Fields of an unloaded dialog, or missing ones, are errors.
    LTCX_UI::Init_Err_UI();
    // The id a is no longer valid after the unload, and writing through it raises ERR_UI. The flag
    // is reset before each of these checks so that one error cannot pass for the next.
    kit.Modeless_Put_String(a, 310, "x");
    EXPECT_TRUE(ERR_UI);
    LTCX_UI::Init_Err_UI();
    // An empty string is also what an empty field gives, as b's did above, so only ERR_UI tells a
    // missing control from an empty one.
    EXPECT_EQ(kit.Modeless_Get_String(b, 999), "");
    EXPECT_TRUE(ERR_UI);
    EXPECT_NE(ERR_UI_Mess.find("no control 999"), std::string::npos);
    LTCX_UI::Init_Err_UI();
}

TEST(Modeless, DuplicateControlIsRefused) {
    Recording_Kit kit;
    Dialog_Template t = Notes();
    // Gives id 310 to two controls. Pushing a vector's own element is allowed, even when the
    // vector has to grow.
    t.controls.push_back(t.controls.front());
    LTCX_UI::Init_Err_UI();
    // The whole load is refused, not just the second control: no window id comes back and ERR_UI
    // is set.
    EXPECT_EQ(kit.Modeless_Load(t, 0, 0), No_Window);
    EXPECT_TRUE(ERR_UI);
    LTCX_UI::Init_Err_UI();
}

TEST(Modeless, TextBoxInAModalDialog) {
    Recording_Kit kit;
    ASSERT_TRUE(kit.Dialog_Load(Notes()));
    // The modal calls take no window id, only the control's, yet they unify line breaks just as
    // the modeless ones do.
    kit.Dialog_Put_String(310, "a\r\nb");
    EXPECT_EQ(kit.Dialog_Get_String(310), "a\nb");
    kit.Dialog_Unload();
}

TEST(Modeless, ErrorBarsAreADataSetKind) {
    Recording_Kit kit;
    const std::vector<double> x{1, 2, 3}, y{4, 5, 6};
    const std::vector<float> e{0.5f, 0.5f, 0.5f};
    Data_Set d;
    d.x = x;
    d.y = y;
    d.error = e;
    d.style = Plot_Style::Error_Bars;
    d.colour = Colour{255, 0, 0};
    kit.Plot_Data(d);
    // The record gives the kind, the number of points and the colour as a single number (red 255
    // alone is 255), but not the values.
    EXPECT_EQ(kit.calls.back(), "Plot_Data(error bars, 3 points, colour 255)");
}

TEST(Modeless, ReportTextBoxOfAFormAndTheDocumentViewer) {
    Recording_Kit kit;
    Form_Template t;
    t.id = 50;
    Form_Control box;
    box.id = 51;
    box.kind = Form_Control_Kind::Text_Box;
    t.controls = {box};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Field_State(51, Field_State::Read_Only);
    // Read_Only does not stop the program itself: the text set here is read back in full, its last
    // line break included.
    kit.Form_Put_Text(51, "line 1\r\nline 2\r\n");
    EXPECT_EQ(kit.Form_Get_Text(51), "line 1\nline 2\n");
    EXPECT_EQ(kit.Form_Get_Field_State(51), Field_State::Read_Only);
    EXPECT_EQ(kit.Calls_Named("Form_Put_Text").back(), "Form_Put_Text(51, \"line 1\\nline 2\\n\")");
    EXPECT_TRUE(kit.Show_Document("/opt/help/x.html"));
    EXPECT_EQ(kit.calls.back(), "Show_Document(\"/opt/help/x.html\") -> true");
}

TEST(Modeless, TypedLinesOfATextWindow) {
    Recording_Kit kit;
    const Window_Id w = kit.Open_Child_Window({"Calculations", 400, 300, -1, -1});
    kit.Open_Text_Pane(w);
    // The script of typed lines, one used up by each Read_Line in this order.
    kit.typed_lines = {{Line_Status::Ok, "P 21/c"}, {Line_Status::Ok, std::string(200, 'x')},
                       {Line_Status::Cancelled, ""}};
    EXPECT_EQ(kit.Read_Line(w).text, "P 21/c");
    EXPECT_EQ(kit.Read_Line(w).text.size(), Max_Typed_Line);  // cut to 128
    EXPECT_EQ(kit.Read_Line(w).status, Line_Status::Cancelled);
    // A fourth read with three lines scripted returns Closed instead of waiting.
    EXPECT_EQ(kit.Read_Line(w).status, Line_Status::Closed);  // the end of the script
    // The pane shows the lines that were accepted, the long one as cut. The cancelled line leaves
    // neither text nor a line break.
    EXPECT_EQ(kit.Pane_Text(w), "P 21/c\n" + std::string(128, 'x'));
    EXPECT_EQ(kit.Calls_Named("Read_Line").front(), "Read_Line(" + std::to_string(w) + ") -> ok \"P 21/c\"");
}


// A modeless form beside the main window: a check box, a radio pair, a real
// spin, a slider, a list and a Close button.
Form_Template Live_Form() {
    Form_Template t;
    t.id = 400;
    t.caption = "Live";
    t.width = 160;
    t.height = 120;
    Add_Form_Control(t, 401, Form_Control_Kind::Check_Box, "Shown", 5, 5, 60, 10);
    Add_Form_Control(t, 402, Form_Control_Kind::Radio_Button, "a", 5, 20, 30, 10);
    Add_Form_Control(t, 403, Form_Control_Kind::Radio_Button, "b", 40, 20, 30, 10);
    Add_Form_Control(t, 404, Form_Control_Kind::Real_Spin, "", 5, 35, 50, 12);
    Add_Form_Control(t, 405, Form_Control_Kind::Trackbar, "", 5, 50, 100, 12);
    // Add_Form_Control gives back the control it added, so the list's items can be filled in the
    // same statement.
    Add_Form_Control(t, 406, Form_Control_Kind::List_Box, "", 5, 65, 80, 40).items = {"one", "two", "three"};
    Add_Form_Control(t, 2, Form_Control_Kind::Push_Button, "Close", 110, 100, 40, 14);
    return t;
}

TEST(Modeless_Forms, MouseMessagesAndFieldChangesInTheScriptsOrder) {
    Recording_Kit kit;
    ASSERT_TRUE(kit.Form_Load(Live_Form()));
    // The ranges decide what the scripted values become: 25 in field 404 is cut to 10, while 40 in
    // field 405 lies inside 0..100 and stays.
    kit.Form_Real_Range(404, 0, 10, 0.1, 1);
    kit.Form_Integer_Range(405, 0, 100);
    kit.Modeless_Form_Show(-1, -1);
    EXPECT_TRUE(kit.Form_Is_Modeless(400));
    // Needed for the scripted Mouse_Move to arrive; without it the third wait would pass over the
    // move, as the next test shows.
    kit.Report_Mouse_Moves(true);
    // One script for both sources: each Form_Turn marks the place where the next entry of
    // form_steps is played, so window and form messages come out in a fixed order.
    kit.messages = {Message{Message_Type::Mouse_Down, Main_Window, 0, Mouse_Button::Left, 0.2, 0.3},
                    Recording_Kit::Form_Turn(),
                    Message{Message_Type::Mouse_Move, Main_Window, 0, Mouse_Button::None, 0.4, 0.5},
                    Recording_Kit::Form_Turn(),
                    Recording_Kit::Time_Out(),
                    Recording_Kit::Form_Turn()};
    using Step = Recording_Kit::Form_Step;
    // A step first changes the fields it lists, then delivers its one message. The first changes
    // the check box 401 and the radio button 403 but reports only 401, so the other change is
    // found by asking the form.
    kit.form_steps = {Step{{{400, 401, "1"}, {400, 403, "1"}}, {Form_Message_Kind::Field_Changed, 400, 401, 401}},
                      Step{{{400, 404, "25"}, {400, 406, "3"}, {400, 405, "40"}},
                           {Form_Message_Kind::Field_Changed, 400, 404, 404}},
                      Step{{}, {Form_Message_Kind::Push_Button, 400, 2, 0}}};
    Any_Message m = kit.Wait_Any_Message(Wait_Forever);
    ASSERT_EQ(m.source, Any_Source::Window);
    EXPECT_EQ(m.window.type, Message_Type::Mouse_Down);
    m = kit.Wait_Any_Message(Wait_Forever);
    ASSERT_EQ(m.source, Any_Source::Form);
    EXPECT_EQ(m.form.kind, Form_Message_Kind::Field_Changed);
    EXPECT_EQ(m.form.value1, 401);
    // The Form_Get calls name a control but no form, so the form they read is selected first.
    ASSERT_TRUE(kit.Form_Select(400));
    EXPECT_TRUE(kit.Form_Get_Check(401));
    // Asked with the id of one button of the pair, it returns the id of the button that is on:
    // 403.
    EXPECT_EQ(kit.Form_Get_Radio(402), 403);
    m = kit.Wait_Any_Message(Wait_Forever);
    ASSERT_EQ(m.source, Any_Source::Window);
    EXPECT_EQ(m.window.type, Message_Type::Mouse_Move);
    EXPECT_DOUBLE_EQ(m.window.x, 0.4);
    m = kit.Wait_Any_Message(Wait_Forever);
    ASSERT_EQ(m.source, Any_Source::Form);
    double x = 0;
    int n = 0;
    // The value comes back through x and the result tells whether the read worked, so the test
    // stops here before judging an x that was not filled.
    ASSERT_TRUE(kit.Form_Get_Real(404, x));
    EXPECT_DOUBLE_EQ(x, 10);  // typed past the range: clamped
    EXPECT_EQ(kit.Form_Get_Option(406), 3);
    ASSERT_TRUE(kit.Form_Get_Integer(405, n));
    EXPECT_EQ(n, 40);
    // A time-out is none for a wait with an end, passed over by one without.
    EXPECT_EQ(kit.Wait_Any_Message(500).source, Any_Source::None);
    // The time-out was used up by the wait before, so this one reaches the third turn, where
    // value1 is the id of the Close button.
    m = kit.Wait_Any_Message(500);
    ASSERT_EQ(m.source, Any_Source::Form);
    EXPECT_EQ(m.form.kind, Form_Message_Kind::Push_Button);
    EXPECT_EQ(m.form.value1, 2);
    // Form_Unload takes no id either, hence the select before it.
    kit.Form_Select(400);
    kit.Form_Unload();
    EXPECT_FALSE(kit.Form_Is_Modeless(400));
    // All six entries are used by now, but the flag is raised only when a wait finds nothing left,
    // as the last one below does.
    EXPECT_FALSE(kit.script_ran_out);
    // Past the script: the close request of the end, never a hang.
    m = kit.Wait_Any_Message(Wait_Forever);
    EXPECT_EQ(m.source, Any_Source::Window);
    EXPECT_EQ(m.window.type, Message_Type::Close_Request);
    EXPECT_TRUE(kit.script_ran_out);
}

TEST(Modeless_Forms, UnaskedMovesAreNotDeliveredAndWaitMessagePassesTheTurns) {
    Recording_Kit kit;
    ASSERT_TRUE(kit.Form_Load(Live_Form()));
    kit.Modeless_Form_Show(10, 20);
    kit.messages = {Message{Message_Type::Mouse_Move, Main_Window}, Recording_Kit::Form_Turn(),
                    Message{Message_Type::Menu_Command, Main_Window, 7}};
    kit.form_steps = {Recording_Kit::Form_Step{{}, {Form_Message_Kind::Push_Button, 400, 2, 0}}};
    // A single wait steps over the unwanted move and returns the form's turn behind it.
    Any_Message m = kit.Wait_Any_Message(Wait_Forever);
    EXPECT_EQ(m.source, Any_Source::Form);  // the move was not asked for
    m = kit.Wait_Any_Message(Wait_Forever);
    ASSERT_EQ(m.source, Any_Source::Window);
    EXPECT_EQ(m.window.command, 7);
    // The only form step was spent above, so this turn has none to play. Wait_Message can return
    // window messages only and goes on to the menu command.
    kit.messages = {Recording_Kit::Form_Turn(), Message{Message_Type::Menu_Command, Main_Window, 8}};
    EXPECT_EQ(kit.Wait_Message().command, 8);
}

}  // namespace
}  // namespace LTCX_UI
