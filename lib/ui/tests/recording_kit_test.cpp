// The recording backend, driven through a scripted session of the demo
// program, and its own answers when a script or a dialog is misused.
#include "ui/recording_kit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ui/demo/demo_app.hpp"

using namespace LTCX_UI;

namespace {

// Every expected line appears in the record, in this order; a line ending
// in '*' matches by its beginning.
void Expect_In_Order(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
    // The search position is shared by all expected lines and only moves forward, so a line listed
    // twice needs two separate calls. Other calls may lie between two expected ones.
    std::size_t at = 0;
    for (const std::string& e : expected) {
        // The star is cut off before comparing: "Plot_Axes(x axis at *" matches whatever follows
        // "at ". Without a star the whole call must be equal.
        const bool prefix = !e.empty() && e.back() == '*';
        const std::string want = prefix ? e.substr(0, e.size() - 1) : e;
        bool found = false;
        // The step ++at still runs after a match, before found ends the loop, so the next search
        // starts behind the matched call and cannot use it again.
        for (; at < calls.size() && !found; ++at)
            found = prefix ? calls[at].compare(0, want.size(), want) == 0 : calls[at] == want;
        // After a miss the position stands at the end of the record, so every later line would
        // fail too; only the first one missing is reported.
        if (!found) {
            ADD_FAILURE() << "not found in order: " << e;
            return;
        }
    }
}

Message Menu_Msg(int id) { return Message{Message_Type::Menu_Command, Main_Window, id}; }
// The 0 is the item id, which a mouse message does not use; x and y are fractions of the window,
// as in the recorded 0.3, 0.4.
Message Mouse(Message_Type t, Window_Id w, Mouse_Button b, double x, double y) {
    return Message{t, w, 0, b, x, y};
}

}  // namespace

// Runs the whole demo on queued answers, then checks three things: that the queues are used up,
// that the calls came in order, and what the program's state holds at the end.
TEST(RecordingKit, ScriptedDemoSession) {
    using namespace UI_Demo;
    Recording_Kit kit;
    Demo_State s;
    const Window_Id plot = 1;  // the first pane of the split
    // The messages are handed out from the front, one for each Wait_Message. What a Load opens
    // depends on the mode set before it, so the order here also decides which dialog step or file
    // choice is used up.
    kit.messages = {
        Menu_Msg(Cmd_Sequential),
        Menu_Msg(Cmd_Load),  // the sequential-options dialog
        Menu_Msg(Cmd_Normal),
        Menu_Msg(Cmd_Load),                                                   // file selector, confirmed
        Menu_Msg(Cmd_Load),                                                   // file selector, cancelled
        Mouse(Message_Type::Mouse_Move, plot, Mouse_Button::None, 0.2, 0.2),  // not asked for yet
        Mouse(Message_Type::Mouse_Down, plot, Mouse_Button::Left, 0.3, 0.4),
        Mouse(Message_Type::Mouse_Move, plot, Mouse_Button::None, 0.5, 0.6),
        Mouse(Message_Type::Mouse_Move, plot, Mouse_Button::None, 0.6, 0.7),
        Mouse(Message_Type::Mouse_Up, plot, Mouse_Button::Left, 0.6, 0.7),
        Mouse(Message_Type::Mouse_Move, plot, Mouse_Button::None, 0.9, 0.9),  // no longer reported
        Menu_Msg(Cmd_Exit),
    };
    // One step answers one Dialog_Wait: the texts to type, the boxes to tick and the button
    // pressed. The first step types nothing and presses Browse, so the dialog stays open and the
    // second step goes to the same dialog.
    kit.dialog_steps = {
        Dialog_Step{{}, {}, Id_Browse},
        Dialog_Step{{{Id_Data_Code, "pat"}, {Id_Extension, ".xye"}, {Id_First, "3"}, {Id_Last, "12"}},
                    {{Id_Save_Prf, true}, {Id_Save_Calc, true}},
                    Id_OK},
    };
    // The first choice goes to the Browse button of the dialog, the other two to the two loads in
    // normal mode.
    kit.file_choices = {{true, "/data/run 1/ref.kvc"}, {true, "/data/a b.kvc"}, {false, ""}};

    UI_Demo::Run(kit, s);

    // A flag still false means that nothing was asked beyond the script; the three empty queues
    // mean that nothing scripted was left over. Both are needed to show that program and script
    // kept step.
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(kit.messages.empty());
    EXPECT_TRUE(kit.dialog_steps.empty());
    EXPECT_TRUE(kit.file_choices.empty());
    // In exclusive-or a rectangle drawn a second time erases itself, hence the pairs: each move
    // repeats the old rectangle before drawing the new one. On release the last one is erased, the
    // mode is switched off and the same rectangle is drawn plainly. Image 1 covers one of two
    // stacked panes: 756 / 2 = 378 rows.
    Expect_In_Order(
        kit.calls,
        {
            "Open_Main_Window(\"Korvel UI Demo\", 0.7, resizable, menu: 40001 \"Load\"; 40007 \"Edit KVC\"; "
            "\"Mode\" {40005 \"Sequential\"; 40006 \"Normal\" checked}; 40003 \"Run\"; 40009 \"Info\"; "
            "40004 \"Exit\") -> 1344x756",
            "Split_Window(0, stacked, 2) -> 1 2",
            "Open_Text_Pane(2, read-only)",
            "Create_Image(1344x378) -> 1",
            "Plot_Data(markers, 1801 points, colour 255)",
            "Plot_Axes(x axis at *",
            "Copy_Image(1, 1)",
            "Wait_Message() -> menu 0, 40005",
            "Set_Menu_Check(40005, checked)",
            "Set_Menu_Check(40006, unchecked)",
            "Wait_Message() -> menu 0, 40001",
            "Dialog_Load(101, \"Korvel Sequential Options\", 397x130, 19 controls)",
            "Dialog_Show()",
            "Dialog_Wait() -> 1002",
            "Select_Open_File(\"Select KVC file\", \"Starting KVC File (*.kvc)|*.kvc|\", \"\", \"\") -> "
            "confirmed \"/data/run 1/ref.kvc\"",
            "Dialog_Put_String(1007, \"/data/run 1/ref\")",
            "Dialog_Wait() -> 1",
            "Dialog_Get_String(1007) -> \"/data/run 1/ref\"",
            "Dialog_Get_String(1009) -> \"pat\"",
            "Dialog_Get_String(1011) -> \".xye\"",
            "Dialog_Get_Integer(1014) -> 3",
            "Dialog_Get_Integer(1015) -> 12",
            "Dialog_Get_Check_Box(1017) -> checked",
            "Dialog_Get_Check_Box(1018) -> unchecked",
            "Dialog_Get_Check_Box(1001) -> checked",
            "Dialog_Unload()",
            "Append_Line(2, \" => Series /data/run 1/ref: pat 3 to 12\")",
            "Set_Menu_Check(40005, unchecked)",
            "Set_Menu_Check(40006, checked)",
            "Select_Open_File(\"Select input KVC file\", \"KVC files|*.kvc;*.new|\", \"\", \"\") -> "
            "confirmed \"/data/a b.kvc\"",
            "Select_Open_File(\"Select input KVC file\", \"KVC files|*.kvc;*.new|\", \"\", \"\") -> "
            "cancelled",
            "Append_Line(2, \" => Load cancelled\")",
            "Wait_Message() -> mouse down 1, left, 0.3, 0.4",
            "Select_Window(1)",
            "Report_Mouse_Moves(on)",
            "Set_Colour(255)",
            "Set_Exclusive_Or(on)",
            "Set_Fill(outline)",
            "Rectangle(0.3, 0.4, 0.3, 0.4)",
            "Wait_Message() -> mouse move 1, 0.5, 0.6",
            "Rectangle(0.3, 0.4, 0.3, 0.4)",
            "Rectangle(0.3, 0.4, 0.5, 0.6)",
            "Wait_Message() -> mouse move 1, 0.6, 0.7",
            "Rectangle(0.3, 0.4, 0.5, 0.6)",
            "Rectangle(0.3, 0.4, 0.6, 0.7)",
            "Wait_Message() -> mouse up 1, left, 0.6, 0.7",
            "Report_Mouse_Moves(off)",
            "Rectangle(0.3, 0.4, 0.6, 0.7)",
            "Set_Exclusive_Or(off)",
            "Rectangle(0.3, 0.4, 0.6, 0.7)",
            "Graphics_To_Plot(0.3, 0.4) -> 29.2857, *",
            "Graphics_To_Plot(0.6, 0.7) -> 67.8571, *",
            "Set_Plot_Units(29.2857, 67.8571, *",
            "Create_Image(1344x378) -> 2",
            "Copy_Image(2, 1)",
            "Wait_Message() -> menu 0, 40004",
            "Close()",
        });
    // Moves outside the rubber band were never delivered.
    int moves = 0;
    // A move that was not delivered leaves no Wait_Message line, so counting the lines counts the
    // deliveries. Four moves are scripted; those at 0.2 and 0.9 lie before the press and after the
    // release.
    for (const std::string& c : kit.Calls_Named("Wait_Message"))
        moves += c.find("mouse move") != std::string::npos;
    EXPECT_EQ(moves, 2);
    // The zoom replaces image 1 by image 2, and the old one must be destroyed exactly once.
    EXPECT_EQ(kit.Calls_Named("Destroy_Image"), std::vector<std::string>{"Destroy_Image(1)"});

    // What the program received back.
    EXPECT_EQ(s.seq_mode, 0);
    EXPECT_TRUE(kit.Menu_Check(Cmd_Normal));
    EXPECT_FALSE(kit.Menu_Check(Cmd_Sequential));
    // The second load was cancelled, so the path of the first must still be there.
    EXPECT_EQ(s.kvc_path, "/data/a b.kvc");
    EXPECT_FALSE(s.options_cancelled);
    // The second dialog step does not type into field 1007, so this value is the one Browse put
    // there, with ".kvc" cut off.
    EXPECT_EQ(s.options.code, "/data/run 1/ref");
    EXPECT_EQ(s.options.data_code, "pat");
    EXPECT_EQ(s.options.extension, ".xye");
    EXPECT_EQ(s.options.first, 3);
    EXPECT_EQ(s.options.last, 12);
    EXPECT_TRUE(s.options.save_prf && s.options.save_calc);
    EXPECT_FALSE(s.options.save_hkl || s.options.save_mic || s.options.save_dis);
    // The zoom: plot x = 10 + (g - 0.15) / 0.7 * 90 over the full range 10 to 100.
    EXPECT_NEAR(s.xmin, 10 + (0.3 - 0.15) / 0.7 * 90, 1e-4);
    EXPECT_NEAR(s.xmax, 10 + (0.6 - 0.15) / 0.7 * 90, 1e-4);
    EXPECT_LT(s.ymin, s.ymax);
}

TEST(RecordingKit, ClickWithoutMovingAndRightClick) {
    using namespace UI_Demo;
    Recording_Kit kit;
    Demo_State s;
    kit.messages = {
        Mouse(Message_Type::Mouse_Down, 1, Mouse_Button::Left, 0.5, 0.5),
        Mouse(Message_Type::Mouse_Up, 1, Mouse_Button::Left, 0.5004, 0.5),
    };
    // Start and Handle are called directly instead of Run, so no exit message is needed: the loop
    // stops once the queue is empty, before Wait_Message would have to invent an answer.
    Start(kit, s);
    const double xmin = s.xmin, xmax = s.xmax;
    while (!kit.messages.empty()) Handle(kit, s, kit.Wait_Message());
    // The two points are 0.0004 apart. Exact equality is meant: the range must be left alone, not
    // computed again to nearly the same numbers.
    EXPECT_EQ(s.xmin, xmin);  // within 0.001: no zoom
    EXPECT_EQ(s.xmax, xmax);
    EXPECT_TRUE(kit.Calls_Named("Graphics_To_Plot").empty());

    // The range is narrowed by hand first; at the full range of 10 to 100 a right click that did
    // nothing would pass as well.
    s.xmin = 40, s.xmax = 50;
    kit.messages = {Mouse(Message_Type::Mouse_Down, 1, Mouse_Button::Right, 0.5, 0.5)};
    Handle(kit, s, kit.Wait_Message());
    EXPECT_FLOAT_EQ(s.xmin, 10);
    EXPECT_FLOAT_EQ(s.xmax, 100);
}

TEST(RecordingKit, RunRedrawsBetweenStepsAndEditReportsAMissingEditor) {
    using namespace UI_Demo;
    Recording_Kit kit;
    Demo_State s;
    s.editor = "/nonexistent/tabrell";
    s.kvc_path = "/data/my job.kvc";
    Start(kit, s);
    // Start draws too, so its calls are dropped before those of the run are counted.
    kit.calls.clear();
    Handle(kit, s, Menu_Msg(Cmd_Run));
    // One round of pending messages and one image copy belong to each of the five cycles, which
    // keeps the window drawn while the run goes on.
    EXPECT_EQ(kit.Calls_Named("Process_Pending").size(), 5u);
    EXPECT_EQ(kit.Calls_Named("Copy_Image").size(), 5u);
    EXPECT_NE(kit.Pane_Text(s.console).find(" => Cycle 5 done"), std::string::npos);

    kit.box_answers = {Answer::Ok};
    Handle(kit, s, Menu_Msg(Cmd_Edit));
    const auto boxes = kit.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 1u);
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    // The system's own reason follows the colon and differs between systems; only the text before
    // it and the end of the call are compared.
    EXPECT_EQ(boxes[0].rfind("Show_Message_Box(\"Cannot start the program /nonexistent/tabrell: ", 0), 0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find("\"Error Message\", OK, exclamation, default 1) -> OK"), std::string::npos);
}

// On a 1024 x 768 screen a main window asked for 1300 x 900 at 900,700
// (Dunmoor's width, GValdris's height) is the screen's size at its corner;
// one that fits keeps its size and place; a child window too large for it
// is clamped so.
TEST(RecordingKit, WindowsFitTheScreen) {
    Recording_Kit kit;
    // The screen must be set before a window is opened, since the sizes are fitted to it at that
    // moment.
    kit.screen = {1024, 768};
    Main_Window_Spec big{"Powder Pattern Calculator", 0.7, false, {}, 1300, 900, 900, 700};
    kit.Open_Main_Window(big);
    EXPECT_EQ(kit.Window_Size(Main_Window), (Pixel_Size{1024, 768}));
    ASSERT_EQ(kit.Calls_Named("Open_Main_Window").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Open_Main_Window")[0].find("-> 1024x768 at 0,0"), std::string::npos);
    // This one fits: 100 + 820 = 920 of 1024 across and 150 + 600 = 750 of 768 down.
    Main_Window_Spec small{"Editor", 0.7, true, {}, 820, 600, 100, 150};
    kit.Open_Main_Window(small);
    EXPECT_NE(kit.Calls_Named("Open_Main_Window")[1].find("-> 820x600 at 100,150"), std::string::npos);
    const Window_Id child = kit.Open_Child_Window({"plot", 1600, 500});
    // Each side is held on its own: 1600 becomes 1024, while 500 stays.
    EXPECT_EQ(kit.Window_Size(child), (Pixel_Size{1024, 500}));
}

TEST(RecordingKit, InfoWindowIsAChildWithItsOwnPane) {
    using namespace UI_Demo;
    Recording_Kit kit;
    Demo_State s;
    Start(kit, s);
    Handle(kit, s, Menu_Msg(Cmd_Info));
    // The second command must find the window already open; the comparison with a one-element list
    // below fails if another is opened.
    Handle(kit, s, Menu_Msg(Cmd_Info));
    EXPECT_EQ(kit.Calls_Named("Open_Child_Window"),
              std::vector<std::string>{"Open_Child_Window(\"Info Window\", 960x540) -> 3"});
    EXPECT_EQ(kit.Window_Size(s.info), (Pixel_Size{960, 540}));
    const std::string text = kit.Pane_Text(s.info);
    // The line break stands between lines, not after each, so two lines hold one break.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);  // two lines
    EXPECT_EQ(kit.Text_Length(s.info), text.size());
    // Empty lines count, the first one too.
    ASSERT_TRUE(kit.Open_Text_Pane(s.info));
    // Opening the pane again emptied it. Three lines need two breaks, even where the first line is
    // empty and the text so far has no length.
    for (const char* line : {"", "x", ""}) kit.Append_Line(s.info, line);
    EXPECT_EQ(kit.Pane_Text(s.info), "\nx\n");
    // Its close request closes only the child.
    EXPECT_TRUE(Handle(kit, s, Message{Message_Type::Close_Request, 3}));
    EXPECT_EQ(s.info, No_Window);
    // The result tells the message loop whether to go on: true after the child's request, false
    // after the main window's.
    EXPECT_FALSE(Handle(kit, s, Message{Message_Type::Close_Request, Main_Window}));
}

TEST(RecordingKit, MisusedDialogsAndUnknownNamesSetTheErrorState) {
    Recording_Kit kit;
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    Dialog_Template t = UI_Demo::Sequential_Dialog();
    // These calls must run before any Dialog_Load on this kit, as they test the state with no
    // dialog present.
    const std::vector<Case> before_load = {
        {"get without dialog", [&] { kit.Dialog_Get_String(1007); }},
        {"put without dialog", [&] { kit.Dialog_Put_Integer(1014, 1); }},
        {"wait without dialog", [&] { kit.Dialog_Wait(); }},
    };
    for (const Case& c : before_load) {
        // The error flag is global and stays set, so it is cleared before each case; otherwise one
        // failure would let all later cases pass.
        Init_Err_UI();
        c.call();
        EXPECT_TRUE(ERR_UI) << c.what;
    }
    ASSERT_TRUE(kit.Dialog_Load(t));
    const std::vector<Case> after_load = {
        {"unknown control", [&] { kit.Dialog_Get_Check_Box(9999); }},
        {"integer of a text",
         [&] {
             kit.Dialog_Put_String(1014, "12a");
             // 0 is also a valid number, so only the error flag tells a text like "12a" from a
             // field that really holds 0.
             EXPECT_EQ(kit.Dialog_Get_Integer(1014), 0);
         }},
        {"unknown colour", [&] { EXPECT_FALSE(kit.Set_Colour_By_Name("Octarine")); }},
        {"menu item that does not exist", [&] { kit.Set_Menu_Check(1, true); }},
    };
    for (const Case& c : after_load) {
        Init_Err_UI();
        c.call();
        EXPECT_TRUE(ERR_UI) << c.what;
    }
    // Fields start as the table has them, and what is put is read back.
    Init_Err_UI();
    // Loading again starts from the table, so the "12a" left in field 1014 is gone and the field
    // reads 0 without an error.
    ASSERT_TRUE(kit.Dialog_Load(t));
    EXPECT_EQ(kit.Dialog_Get_Integer(1014), 0);
    EXPECT_EQ(kit.Dialog_Get_String(1007), "");
    EXPECT_FALSE(kit.Dialog_Get_Check_Box(1017));
    kit.Dialog_Put_Integer(1015, -7);
    kit.Dialog_Put_Check_Box(1019, true);
    EXPECT_EQ(kit.Dialog_Get_Integer(1015), -7);
    EXPECT_TRUE(kit.Dialog_Get_Check_Box(1019));
    // Also the starting point for the next check: the flag is clear here, so an error after the
    // refused load comes from that load.
    EXPECT_FALSE(ERR_UI);
    // A table with one id twice is refused.
    t.controls.push_back(t.controls.front());
    EXPECT_FALSE(kit.Dialog_Load(t));
    EXPECT_TRUE(ERR_UI);
}

// With every queue empty the kit still answers, always on the declining side, so a program's
// message loop ends instead of waiting forever.
TEST(RecordingKit, AnEmptyScriptAnswersLikeAUserWhoClosesEverything) {
    Recording_Kit kit;
    EXPECT_EQ(kit.Wait_Message().type, Message_Type::Close_Request);
    EXPECT_EQ(kit.Show_Message_Box({"Quit?", "", Buttons::Yes_No, Icon::Question, 1}), Answer::No);
    EXPECT_FALSE(kit.Select_Open_File({}).confirmed);
    kit.Dialog_Load(UI_Demo::Sequential_Dialog());
    // In the scripted session OK comes back as 1; an unanswered dialog gives 2.
    EXPECT_EQ(kit.Dialog_Wait(), 2);
    EXPECT_TRUE(kit.script_ran_out);
    EXPECT_EQ(Button_Number(Answer::Yes), 1);
    EXPECT_EQ(Button_Number(Answer::No), 2);
}

TEST(RecordingKit, BrowseCutsTheExtensionOnlyAndCancelReadsNothing) {
    using namespace UI_Demo;
    Recording_Kit kit;
    Demo_State s;
    Start(kit, s);
    Handle(kit, s, Menu_Msg(Cmd_Sequential));
    kit.dialog_steps = {{{}, {}, Id_Browse}, {{}, {}, Id_Browse}, {{}, {}, Id_Browse}, {{}, {}, Id_Cancel}};
    // One choice for each Browse. In the second path the last dot belongs to the directory "v1.2",
    // so cutting at the last dot would leave "/data/v1". The third is cancelled and must put
    // nothing into the field, hence two puts for three presses.
    kit.file_choices = {{true, "C:\\work\\ref.kvc"}, {true, "/data/v1.2/ref"}, {false, ""}};
    kit.calls.clear();
    Handle(kit, s, Menu_Msg(Cmd_Load));
    EXPECT_EQ(kit.Calls_Named("Dialog_Put_String"),
              (std::vector<std::string>{"Dialog_Put_String(1007, \"C:\\work\\ref\")",
                                        "Dialog_Put_String(1007, \"/data/v1.2/ref\")"}));
    EXPECT_TRUE(s.options_cancelled);
    // A cancelled dialog must be unloaded without reading its fields, so the options keep what
    // they held.
    EXPECT_TRUE(kit.Calls_Named("Dialog_Get_String").empty());
    EXPECT_EQ(kit.Calls_Named("Dialog_Unload").size(), 1u);
    EXPECT_NE(kit.Pane_Text(s.console).find(" => Sequential run cancelled"), std::string::npos);
    EXPECT_FALSE(kit.script_ran_out);
}

namespace {

// A print job: the script's answer to the dialog, the page selected while it
// is drawn and its drawing kept when it is sent; a job is never ended twice
// nor started inside another.
TEST(RecordingKitPrint, PagesKeepTheirDrawingAndJobsDoNotNest) {
    LTCX_UI::Recording_Kit kit;
    kit.Open_Main_Window({"t", 0.5, false, {}, 400, 300});
    kit.print_page = {300, 200};
    EXPECT_FALSE(kit.Start_Print("plot").started);  // no answer left: cancelled
    EXPECT_TRUE(kit.script_ran_out);
    // Each Start_Print outside a job takes one answer: the first cancels, the second starts the
    // job.
    kit.print_answers = {false, true};
    EXPECT_FALSE(kit.Start_Print("plot").started);
    const LTCX_UI::Kit::Print_Job job = kit.Start_Print("plot");
    ASSERT_TRUE(job.started);
    EXPECT_EQ(job.page.width, 300);
    EXPECT_EQ(job.page.height, 200);
    EXPECT_FALSE(kit.Start_Print("again").started);
    EXPECT_TRUE(LTCX_UI::ERR_UI);
    // Drawn while the job is open, so the call has to turn up in the page that End_Print stores.
    kit.Line(0.1, 0.1, 0.9, 0.9);
    EXPECT_TRUE(kit.End_Print());
    ASSERT_EQ(kit.printed_pages.size(), 1u);
    EXPECT_NE(std::find(kit.printed_pages[0].begin(), kit.printed_pages[0].end(), "Line(0.1, 0.1, 0.9, 0.9)"),
              kit.printed_pages[0].end());
    // The refused nested start left the flag set; it is cleared so that the next error can only
    // come from the second End_Print.
    LTCX_UI::ERR_UI = false;
    EXPECT_FALSE(kit.End_Print());
    EXPECT_TRUE(LTCX_UI::ERR_UI);
    // The refused end must not add an empty page or store the last one twice.
    EXPECT_EQ(kit.printed_pages.size(), 1u);
}

}  // namespace
