// The main-window frame of the recording kit and the message windows.
#include <gtest/gtest.h>

#include <sstream>

#include "ui/message_windows.hpp"
#include "ui/recording_kit.hpp"

using namespace LTCX_UI;

namespace {

// The menu most tests in this group open their frame with. Commands are found by number (10, 11,
// 20) and popups by title, so a changed number or title here breaks the lookups below. Command 11
// sits in a popup within a popup, which lets the tests show that the lookup goes down into nested
// menus.
Main_Window_Spec Frame_Spec() {
    Main_Window_Spec spec;
    spec.title = "frame";
    spec.width = 640;
    spec.height = 400;
    spec.menu = {Popup("&File", {Command(10, "Open"), Popup("Recent", {Command(11, "1. <Empty>")})}),
                 Popup("&Plot", {Command(20, "Graph")})};
    return spec;
}

TEST(Frame, ItemStatesTextsPopupsToolbarsAndStatus) {
    Recording_Kit kit;
    kit.Open_Main_Window(Frame_Spec());
    EXPECT_EQ(kit.Window_Size(Main_Window), (Pixel_Size{640, 400}));
    EXPECT_TRUE(kit.Menu_Enabled(11));
    kit.Set_Menu_Enabled(11, false);
    EXPECT_FALSE(kit.Menu_Enabled(11));
    kit.Set_Menu_Text(11, "1. /d/a.prf");
    EXPECT_EQ(kit.Menu_Text(11), "1. /d/a.prf");
    // A popup has no number, so its title is the key, ampersand included. "Recent" lies inside
    // "&File" and must stay enabled when its neighbour "&Plot" is greyed.
    kit.Set_Popup_Enabled("&Plot", false);
    EXPECT_FALSE(kit.Popup_Enabled("&Plot"));
    EXPECT_TRUE(kit.Popup_Enabled("Recent"));
    // The error flag is reset first, so that only the call with the unknown title can have raised
    // it.
    Init_Err_UI();
    kit.Set_Popup_Enabled("&None", false);
    EXPECT_TRUE(ERR_UI);

    // The entry numbered 0 is a separator: the recorded call shows it as the bar between 10 and
    // 20.
    Toolbar bar{7, {{10, {}, "Open"}, {0, {}, ""}, {20, {}, "Graph"}}};
    kit.Show_Toolbar(Toolbar_Place::Top, bar);
    EXPECT_EQ(kit.Toolbar_Shown(Toolbar_Place::Top), 7);
    EXPECT_EQ(kit.Calls_Named("Show_Toolbar").back(), "Show_Toolbar(top, 7: 10 | 20)");
    kit.Show_Toolbar(Toolbar_Place::Top, Toolbar{8, {}});  // replaces
    EXPECT_EQ(kit.Toolbar_Shown(Toolbar_Place::Top), 8);
    // Removing from a place that never had a toolbar is allowed; 0 is the answer for an empty
    // place.
    kit.Remove_Toolbar(Toolbar_Place::Bottom);
    EXPECT_EQ(kit.Toolbar_Shown(Toolbar_Place::Bottom), 0);

    // Three widths give parts 1 to 3, counted from 1: part 3 takes a text, part 4 is refused with
    // the error flag.
    const int widths[] = {300, 100, 0};
    kit.Set_Status_Parts(widths);
    kit.Set_Status_Text(3, "x");
    EXPECT_EQ(kit.Status_Text(3), "x");
    Init_Err_UI();
    kit.Set_Status_Text(4, "y");
    EXPECT_TRUE(ERR_UI);
    kit.Set_Cursor(Cursor_Shape::Busy);
    EXPECT_EQ(kit.Cursor(), Cursor_Shape::Busy);
}

TEST(Frame, MouseSwitchesFilterEachKindOfMessage) {
    Recording_Kit kit;
    kit.Open_Main_Window(Frame_Spec());
    for (Message_Type t : {Message_Type::Mouse_Down, Message_Type::Mouse_Up, Message_Type::Mouse_Move})
        kit.messages.push_back({t, Main_Window});
    kit.messages.push_back({Message_Type::Expose, Main_Window});
    // The switches are set after the messages were queued and still hold for them: the press and
    // the move are dropped, while Expose passes because it is no mouse message.
    kit.Report_Mouse(false, true, false);  // releases only
    EXPECT_EQ(kit.Wait_Message().type, Message_Type::Mouse_Up);
    EXPECT_EQ(kit.Wait_Message().type, Message_Type::Expose);
    // A dry script answers with a close request, so a message loop under test ends instead of
    // waiting for ever; script_ran_out tells this from a scripted close.
    EXPECT_EQ(kit.Wait_Message().type, Message_Type::Close_Request);  // ran dry
    EXPECT_TRUE(kit.script_ran_out);
}

TEST(Frame, SelectorsChoosersAndOkCancelAnswerFromTheScript) {
    Recording_Kit kit;
    // Each kind of chooser has its own queue of answers, and each call uses one up. The single
    // colour queued here serves the first Choose_Colour, so the second finds the queue dry.
    kit.save_choices.push_back({true, "/d/out.dat"});
    kit.files_choices.push_back({true, {"/d/a.dat", "/d/b.dat"}});
    kit.folder_choices.push_back({true, "/d"});
    kit.colour_choices.push_back({true, Colour{1, 2, 3}});
    File_Request r;
    r.title = "Pick";
    EXPECT_EQ(kit.Select_Save_File(r).path, "/d/out.dat");
    EXPECT_EQ(kit.Select_Open_Files(r).paths.size(), 2u);
    EXPECT_EQ(kit.Select_Folder(r).path, "/d");
    EXPECT_EQ(kit.Choose_Colour(Colour{9, 9, 9}).colour, (Colour{1, 2, 3}));
    // Dry script: cancelled, the initial values kept.
    const Colour_Choice c = kit.Choose_Colour(Colour{9, 9, 9});
    EXPECT_FALSE(c.confirmed);
    EXPECT_EQ(c.colour, (Colour{9, 9, 9}));
    const Font_Choice f = kit.Choose_Font({"Serif", 12});
    EXPECT_FALSE(f.confirmed);
    EXPECT_EQ(f.font.size, 12);
    Message_Box box{"Go on?", "Q", Buttons::Ok_Cancel};
    // No answer is queued yet, so the box with a Cancel button counts as cancelled.
    EXPECT_EQ(kit.Show_Message_Box(box), Answer::Cancel);
    EXPECT_EQ(Button_Number(Answer::Cancel), 2);
    kit.box_answers.push_back(Answer::Ok);
    EXPECT_EQ(kit.Show_Message_Box(box), Answer::Ok);
}

TEST(Frame, RealFieldsWithAFormatAndAnInputErrorStatus) {
    Recording_Kit kit;
    Dialog_Template t{124, "Set", "", 8, 100, 50, {{1314, Control_Kind::Edit_Field, "", 0, 0, 10, 10}}};
    kit.Dialog_Load(t);
    struct Case {
        double v;
        const char* format;
        const char* text;
    };
    // The number is set to the right of the format's width: 1.54 takes 4 of 10 places, leaving 6
    // blanks. 1e12 with one decimal needs 15 places, so F6.1 gives six asterisks, as Fortran does.
    // The parentheses around a format are optional.
    for (const Case& c : {Case{1.5406, "F10.2", "      1.54"}, Case{-12345.678, "F14.2", "     -12345.68"},
                          Case{1e12, "F6.1", "******"}, Case{2.5, "(F8.3)", "   2.500"}}) {
        kit.Dialog_Put_Real(1314, c.v, c.format);
        EXPECT_EQ(kit.Dialog_Get_String(1314), c.text) << c.format;
    }
    kit.Dialog_Put_String(1314, "  1.5406 ");
    double v = 0;
    EXPECT_TRUE(kit.Dialog_Get_Real(1314, v));
    EXPECT_DOUBLE_EQ(v, 1.5406);
    // v is set to 7 before each read to show that a refused text leaves the caller's value alone.
    // "nan" is refused too, though the C library's strtod would accept it.
    for (const char* bad : {"abc", "", "   ", "1.2.3", "nan"}) {
        kit.Dialog_Put_String(1314, bad);
        v = 7;
        EXPECT_FALSE(kit.Dialog_Get_Real(1314, v)) << bad;
        EXPECT_EQ(v, 7) << bad;
    }
}

TEST(MessageWindows, BoxesAndStreamLines) {
    Recording_Kit kit;
    LTCX_Message_Windows::Message_Windows_State st;
    std::ostringstream out;
    // Trailing blanks are cut from both the stream's line and the box's text. The subroutine's
    // name goes to the stream only.
    LTCX_Message_Windows::Show_Error_Message(kit, st, "bad value   ", &out, "Read_It");
    EXPECT_EQ(out.str(), "****\n**** ERROR: bad value\n****\n \n**** Subroutine: Read_It\n");
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").back(),
              "Show_Message_Box(\"bad value\", \"Error Message\", OK, exclamation, default 1) -> OK");
    // Fatal without a stream: the box only, and the program goes on.
    LTCX_Message_Windows::Show_Error_Message(kit, st, "fatal", nullptr, "R", true);
    // The stream is emptied between messages, so each comparison sees the lines of one message
    // alone.
    out.str("");
    LTCX_Message_Windows::Show_Warning_Message(kit, st, "careful  ", &out);
    EXPECT_EQ(out.str(), "****\n**** WARNING: careful\n****\n");
    out.str("");
    LTCX_Message_Windows::Show_Info_Message(kit, st, "done", &out);
    EXPECT_EQ(out.str(), " \n done\n \n");
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").back(),
              "Show_Message_Box(\"done\", \"Information Message\", OK, information, default 1) -> OK");
    kit.box_answers.push_back(Answer::Yes);
    EXPECT_EQ(LTCX_Message_Windows::Ask_Yes_No(kit, st, "Re-load KVC File?"), Answer::Yes);
    EXPECT_EQ(st.Last_Button, 1);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").back(),
              "Show_Message_Box(\"Re-load KVC File?\", \"\", Yes/No, question, default 1) -> Yes");
    // The title is cut to 80 characters in the state. The queued Yes was used up by the question
    // before, so this one is answered by a dry script, which leaves button 2.
    LTCX_Message_Windows::Ask_Yes_No_Stop(kit, st, "Stop?", std::string(100, 'T'));
    EXPECT_EQ(st.Yes_No_Stop_Title, std::string(80, 'T'));
    EXPECT_EQ(st.Last_Button, 2);
}

TEST(MessageWindows, InfoWindowOpensOnceAppendsAndReopensFresh) {
    Recording_Kit kit;
    kit.Open_Main_Window(Frame_Spec());
    LTCX_Message_Windows::Message_Windows_State st;
    LTCX_Message_Windows::Close_Info_Window(kit, st);  // nothing open: the state only
    EXPECT_EQ(st.Info_Window_Handle, -1);
    EXPECT_TRUE(kit.Calls_Named("Close_Child_Window").empty());
    // The first write opens the window and the second finds it open: one Open_Child_Window call in
    // all, with the new text on a line of its own.
    LTCX_Message_Windows::Write_Info_Window(kit, st, "first   ");
    LTCX_Message_Windows::Write_Info_Window(kit, st, "second", 1);
    EXPECT_EQ(kit.Calls_Named("Open_Child_Window").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Open_Child_Window")[0].find("\"Info Window\""), std::string::npos);
    // Each write must end by selecting window 0 again, or later output would land in the info
    // window.
    EXPECT_EQ(kit.calls.back(), "Select_Window(0)");
    EXPECT_EQ(kit.Pane_Text(st.Info_Window_Handle), "first\nsecond");
    // The handle is copied before closing, since the state's own is replaced when the next write
    // opens a new window. That window starts empty: "again" stands without the two earlier lines.
    const Window_Id first = st.Info_Window_Handle;
    LTCX_Message_Windows::Close_Info_Window(kit, st);
    EXPECT_FALSE(st.Info_Window_Open);
    LTCX_Message_Windows::Write_Info_Window(kit, st, "again");
    EXPECT_NE(st.Info_Window_Handle, first);
    EXPECT_EQ(kit.Pane_Text(st.Info_Window_Handle), "again");
}

}  // namespace
