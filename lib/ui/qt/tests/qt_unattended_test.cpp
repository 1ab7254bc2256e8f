// The Qt kit with no one at the screen: the windows Qt deletes by itself
// leave the kit's table, a box or a wait that no one answers gives up with
// what the screen shows, and the scripted user of the window programs'
// tests takes its steps through the widgets a user would touch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ui/qt/scripted_user.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace LTCX_UI {
namespace {

namespace fs = std::filesystem;

Main_Window_Spec Window_With_Menu() {
    Main_Window_Spec w;
    w.title = "Unattended";
    w.width = 400;
    w.height = 300;
    w.menu = {Popup("&File", {Command(11, "&Open"), Separator(), Command(12, "E&xit")}), Command(13, "Run")};
    return w;
}

// A control of a form's template, placed in its dialog units.
Form_Control& Add_Control(Form_Template& t, int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) {
    Form_Control c;
    c.id = id, c.kind = k, c.text = std::move(text), c.x = x, c.y = y, c.width = w, c.height = h;
    t.controls.push_back(c);
    return t.controls.back();
}

// What Qt's own deferred deletions leave when they have been carried out.
void Deleted_Later() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The guard of every test again after a test of its own.
struct Own_Guard {
    Qt_Kit& kit;
    std::vector<std::string> reports;
    explicit Own_Guard(Qt_Kit& k, int limit_ms) : kit(k) {
        kit.Guard_Modals(limit_ms, [this](const std::string& t) { reports.push_back(t); });
    }
    ~Own_Guard() { kit.Guard_Modals(Unanswered_Limit_ms, Fail_Unanswered); }
};

TEST(QtWindows, PanesThatQtDeletesLeaveTheTable) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window(Window_With_Menu()));
    // A form in the main window takes the place of its central pane, which
    // Qt then deletes: the busy cursor and the mouse switches, which go to
    // every pane, must not reach it.
    Form_Template t;
    t.id = 310;
    t.width = 120;
    t.height = 60;
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Show(Form_Place::In_Main_Window);
    // Children of a child window's splits go with the window they are in.
    const Window_Id child = kit.Open_Child_Window({"child", 200, 150});
    const std::vector<Window_Id> halves = kit.Split_Window(child, Split_Direction::Side_By_Side, 2);
    ASSERT_EQ(halves.size(), 2u);
    kit.Select_Window(halves[1]);
    kit.Close_Child_Window(child);
    Deleted_Later();
    kit.Set_Cursor(Cursor_Shape::Busy);
    kit.Report_Mouse(true, true, true);
    EXPECT_EQ(kit.Frame_Widget()->cursor().shape(), Qt::WaitCursor);
    Init_Err_UI();
    kit.Window_Size(Main_Window);
    EXPECT_TRUE(ERR_UI);  // the pane is gone: an error, not a freed widget
    Init_Err_UI();
    kit.Clear();  // the drawing target went with the child window
    EXPECT_TRUE(ERR_UI);
    kit.Set_Cursor(Cursor_Shape::Arrow);
    kit.Form_Unload();
    kit.Close();
}

TEST(QtWindows, ABoxOrAWaitThatNoOneAnswersGivesUpWithWhatTheScreenShows) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window(Window_With_Menu()));
    Own_Guard guard(kit, 300);
    const Answer a =
        kit.Show_Message_Box({"The file spinel.bvs does not exist!", "Info", Buttons::Yes_No, Icon::Information, 1});
    EXPECT_EQ(a, Answer::No);  // closed as cancelled
    ASSERT_EQ(guard.reports.size(), 1u);
    EXPECT_NE(guard.reports[0].find("[Info] The file spinel.bvs does not exist!"), std::string::npos) << guard.reports[0];
    EXPECT_FALSE(kit.Select_Open_File({"Pick one", "", "", ""}).confirmed);
    ASSERT_EQ(guard.reports.size(), 2u);
    EXPECT_NE(guard.reports[1].find("[Pick one] (a file selector)"), std::string::npos) << guard.reports[1];
    Message m;
    do m = kit.Wait_Message();
    while (m.type == Message_Type::Expose || m.type == Message_Type::Resize);
    EXPECT_EQ(m.type, Message_Type::Close_Request);
    ASSERT_EQ(guard.reports.size(), 3u);
    EXPECT_NE(guard.reports[2].find("[Unattended]"), std::string::npos) << guard.reports[2];
    kit.Close();
}

// A command file is run by no one at the screen: while the program says
// so, a box is told at once (the guard's 20 s are not waited), and after
// it boxes wait for their answer again.
TEST(QtWindows, ABoxWhileUnattendedIsToldAtOnce) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window(Window_With_Menu()));
    Own_Guard guard(kit, 20000);
    kit.Run_Unattended(true);
    QElapsedTimer took;
    took.start();
    const Answer a = kit.Show_Message_Box(
        {"! Unreadable factor in SHIFT_X: the line is refused !", "Spectrel message:", Buttons::Ok, Icon::Information, 1});
    EXPECT_LT(took.elapsed(), 2000);
    EXPECT_EQ(a, Answer::Ok);
    ASSERT_EQ(guard.reports.size(), 1u);
    EXPECT_NE(guard.reports[0].find("[Spectrel message:] ! Unreadable factor in SHIFT_X"), std::string::npos)
        << guard.reports[0];
    kit.Run_Unattended(false);
    Own_Guard quick(kit, 300);
    kit.Show_Message_Box({"asked again", "Info", Buttons::Ok, Icon::Information, 1});
    ASSERT_EQ(quick.reports.size(), 1u);  // shown, and closed by the guard after its time
    EXPECT_NE(quick.reports[0].find("asked again"), std::string::npos);
    kit.Close();
}

TEST(QtWindows, ScriptedUserTakesItsStepsThroughTheWidgets) {
    Qt_Kit& kit = Shared_Kit();
    const fs::path dir = LTCX_Testing::Scratch_Path("qt_scripted_user");
    fs::create_directories(dir);
    const fs::path file = dir / "my job.kvc";
    std::ofstream(file) << "title\n";
    std::ofstream(dir / "other.kvc") << "title\n";
    ASSERT_TRUE(kit.Open_Main_Window(Window_With_Menu()));
    std::vector<User_Step> steps;
    std::string error;
    ASSERT_TRUE(Parse_User_Script("menu File > Open\n"
                                  "file " + file.string() + "\n"
                                  "box Yes: my job.kvc  # the box must name the file\n"
                                  "menu Run\nmenu file>exit\n",
                                  steps, error))
        << error;
    std::vector<std::string> failures;
    Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); });
    std::vector<int> commands;
    std::string chosen;
    Answer answer = Answer::No;
    for (bool done = false; !done;) {
        const Message m = kit.Wait_Message();
        if (m.type != Message_Type::Menu_Command) continue;
        commands.push_back(m.command);
        if (m.command == 11) {
            // The name the program offers is not the one the script types.
            chosen = kit.Select_Open_File({"Open", "KVC files|*.kvc|", (dir / "other.kvc").string(), ""}).path;
            answer = kit.Show_Message_Box({"Load " + fs::path(chosen).filename().string() + "?", "Load",
                                           Buttons::Yes_No, Icon::Question, 2});
        }
        done = m.command == 12;
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(commands, (std::vector<int>{11, 13, 12}));
    EXPECT_EQ(fs::path(chosen), file);
    EXPECT_EQ(answer, Answer::Yes);
    EXPECT_EQ(user.Boxes(), (std::vector<std::string>{"Load my job.kvc?"}));
    kit.Close();
    fs::remove_all(dir);
}

TEST(QtWindows, ScriptedUserFailsOnABoxItDoesNotExpectAndOnAStepItCannotTake) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window(Window_With_Menu()));
    std::vector<User_Step> steps;
    std::string error;
    ASSERT_TRUE(Parse_User_Script("menu Run\nmenu File > Exit\n", steps, error));
    std::vector<std::string> failures;
    {
        Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); });
        while (kit.Wait_Message().type != Message_Type::Menu_Command) {
        }
        // The box comes where the script expects the next menu item.
        kit.Show_Message_Box({"The file .out does not exist!", "Info", Buttons::Ok, Icon::Information, 1});
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("before its step `menu File > Exit`: [Info] The file .out does not exist!"),
              std::string::npos)
        << failures[0];
    // A press meant for a form never answers a box that refuses what the
    // form holds: the script fails naming the box.
    Form_Template form;
    form.id = 311, form.caption = "Cell", form.width = 120, form.height = 50;
    Add_Control(form, 1, Form_Control_Kind::Push_Button, "OK", 10, 30, 40, 14);
    ASSERT_TRUE(Parse_User_Script("press OK\n", steps, error));
    failures.clear();
    {
        ASSERT_TRUE(kit.Form_Load(form));
        kit.Form_Show(Form_Place::Semi_Modeless);
        Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); });
        kit.Show_Message_Box({"a: \"6,25\" is no number", "Error", Buttons::Ok, Icon::Stop, 1});
        EXPECT_EQ(user.Steps_Taken(), 0u);
        kit.Form_Unload();
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("before its step `press OK`: [Error] a: \"6,25\" is no number"), std::string::npos)
        << failures[0];
    // A menu item that is not there: the step is given up after the limit.
    ASSERT_TRUE(Parse_User_Script("menu File > Print\n", steps, error));
    failures.clear();
    {
        Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); }, 200);
        while (failures.empty()) kit.Process_Pending();
        EXPECT_FALSE(user.Finished());
    }
    EXPECT_NE(failures[0].find("the step `menu File > Print` could not be taken: [Unattended]"), std::string::npos)
        << failures[0];
    kit.Close();
}

// A wait step waits for the file the program writes now: one an earlier
// run left there does not end the wait until it is written again.
TEST(QtWindows, ScriptedUserWaitsForAFileWrittenNotForOneThatStood) {
    Qt_Kit& kit = Shared_Kit();
    const fs::path dir = LTCX_Testing::Process_Scratch() / "scripted_wait";
    fs::create_directories(dir);
    const fs::path file = dir / "result.txt";
    std::ofstream(file) << "an earlier run\n";
    std::vector<User_Step> steps;
    std::string error;
    ASSERT_TRUE(Parse_User_Script("wait " + file.string() + "\n", steps, error)) << error;
    std::vector<std::string> failures;
    {
        Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); });
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300) kit.Process_Pending();
        EXPECT_FALSE(user.Finished());
        // Written again, as a program replaces its file: the wait ends.
        const fs::path fresh = dir / "result.txt.new";
        std::ofstream(fresh) << "this run\n";
        fs::rename(fresh, file);
        clock.restart();
        while (!user.Finished() && failures.empty() && clock.elapsed() < 5000) kit.Process_Pending();
        EXPECT_TRUE(user.Finished());
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    fs::remove_all(dir);
}

// Fields found by their labels as a user finds them (the label on the left,
// the last words of a long label above, the frame around), an item chosen
// in a list, text typed in
// and copied out, the main window closed from its frame, and a line typed
// into a text console, whose text is copied by the window's title.
TEST(QtWindows, ScriptedUserTypesIntoLabelledFieldsAndCopiesTheirText) {
    Qt_Kit& kit = Shared_Kit();
    const fs::path dir = LTCX_Testing::Scratch_Path("qt_scripted_fields");
    fs::create_directories(dir);
    ASSERT_TRUE(kit.Open_Main_Window(Window_With_Menu()));
    Form_Template t;
    t.id = 300;
    t.width = 300;
    t.height = 200;
    auto add = [&](int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) -> Form_Control& {
        return Add_Control(t, id, k, std::move(text), x, y, w, h);
    };
    add(1, Form_Control_Kind::Label, "Space Group:", 10, 10, 50, 10);
    add(2, Form_Control_Kind::Edit_Field, "", 62, 8, 100, 12);
    add(3, Form_Control_Kind::Push_Button, "Go!", 170, 8, 40, 14);
    add(4, Form_Control_Kind::Label, "(Hall, IT Number)   Setting:", 10, 26, 150, 10);
    add(5, Form_Control_Kind::Edit_Field, "a,b,c", 10, 38, 150, 12);
    add(8, Form_Control_Kind::Label, "System:", 220, 10, 40, 10);
    add(9, Form_Control_Kind::List_Box, "", 220, 22, 70, 36);
    t.controls.back().items = {"Cubic", "Hexagonal"};
    add(6, Form_Control_Kind::Group_Box, "Other Information", 6, 60, 280, 100);
    add(7, Form_Control_Kind::Text_Box, "", 10, 72, 270, 80);
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Show(Form_Place::In_Main_Window);
    kit.Form_Report_Changes(true, false);
    std::vector<User_Step> steps;
    std::string error;
    ASSERT_TRUE(Parse_User_Script("type Space Group = P 6/m m m\ntype setting = a-b,a+b,c\nchoose System = hexagonal\npress Go!\n"
                                  "copy Other Information > " + (dir / "pane.txt").string() + "\n"
                                  "copy Space Group: > " + (dir / "field.txt").string() + "\nclose Unattended\n",
                                  steps, error))
        << error;
    std::vector<std::string> failures;
    Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); });
    bool left_symbol = false;
    for (bool done = false; !done && failures.empty();) {
        const Any_Message m = kit.Wait_Any_Message(-1);
        if (m.source == Any_Source::Form && m.form.kind == Form_Message_Kind::Field_Changed && m.form.value1 == 2)
            left_symbol = true;
        if (m.source == Any_Source::Form && m.form.kind == Form_Message_Kind::Push_Button && m.form.value1 == 3)
            kit.Form_Put_Text(7, kit.Form_Get_Text(2) + " in " + kit.Form_Get_Text(5) + ", item " +
                                     std::to_string(kit.Form_Get_Option(9)));
        // The main window closed from its frame, as a program without a menu ends.
        done = (m.source == Any_Source::Window && m.window.type == Message_Type::Close_Request) ||
               (m.source == Any_Source::Form && m.form.kind == Form_Message_Kind::Close_Request);
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(left_symbol) << "the program was not told the field was left";
    std::ifstream pane(dir / "pane.txt"), field(dir / "field.txt");
    std::string a, b;
    std::getline(pane, a);
    std::getline(field, b);
    EXPECT_EQ(a, "P 6/m m m in a-b,a+b,c, item 2");
    EXPECT_EQ(b, "P 6/m m m");
    kit.Close();

    // A line typed into a text console, and Enter alone.
    ASSERT_TRUE(kit.Open_Main_Window(Window_With_Menu()));
    ASSERT_TRUE(kit.Open_Text_Pane(Main_Window));
    ASSERT_TRUE(Parse_User_Script("enter 0.25 0.5 0\nenter\ncopy Unattended > " + (dir / "console.txt").string() + "\n",
                                  steps, error))
        << error;
    failures.clear();
    Scripted_User typist(steps, [&](const std::string& f) { failures.push_back(f); });
    const Typed_Line first = kit.Read_Line(Main_Window), second = kit.Read_Line(Main_Window);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(first.text, "0.25 0.5 0");
    EXPECT_EQ(second.status, Line_Status::Ok);
    EXPECT_EQ(second.text, "");
    // The text of the window, by its title.
    while (!typist.Finished() && failures.empty()) kit.Process_Pending();
    std::ifstream console(dir / "console.txt");
    std::string whole((std::istreambuf_iterator<char>(console)), std::istreambuf_iterator<char>());
    EXPECT_EQ(whole, "0.25 0.5 0\n");
    kit.Close();
    fs::remove_all(dir);
}

// The fields a user tells apart where their labels alone do not: a short
// label below a formula that ends with its letter, two fields on the right
// of one label and the second label of one text, a field named by the
// button beside it; the cells of a grid typed into and ticked by their row
// and heading; a menu item whose own text holds ">".
TEST(QtWindows, ScriptedUserFindsFieldsByOrderAndTypesIntoGridCells) {
    Qt_Kit& kit = Shared_Kit();
    Main_Window_Spec w = Window_With_Menu();
    w.menu.push_back(Popup("Tools", {Popup("Conversions", {Command(21, "CIF -> KVC"), Command(22, "INS -> KVC")})}));
    ASSERT_TRUE(kit.Open_Main_Window(w));
    Form_Template t;
    t.id = 320;
    t.width = 320;
    t.height = 240;
    auto add = [&](int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) -> Form_Control& {
        return Add_Control(t, id, k, std::move(text), x, y, w, h);
    };
    using K = Form_Control_Kind;
    add(1, K::Label, "  HG**2 = U.tan**2(theta) + V.tan(theta) + W", 10, 4, 250, 10);
    add(2, K::Label, "U: ", 10, 16, 14, 10);
    add(3, K::Edit_Field, "", 25, 16, 40, 12);
    add(4, K::Label, "W: ", 80, 16, 14, 10);
    add(5, K::Edit_Field, "", 95, 16, 40, 12);
    add(6, K::Label, "dtt1 / dtt2", 10, 32, 60, 10);
    add(7, K::Edit_Field, "", 70, 30, 50, 12);
    add(8, K::Edit_Field, "", 125, 30, 50, 12);
    add(9, K::Label, "Space Group:", 180, 32, 60, 10);
    add(10, K::Edit_Field, "", 240, 30, 60, 12);
    add(11, K::Label, "Space Group:", 10, 48, 60, 10);
    add(12, K::Edit_Field, "", 70, 46, 60, 12);
    add(13, K::Edit_Field, "", 140, 46, 50, 12);
    add(14, K::Push_Button, "Set X-Shift", 195, 45, 60, 14);
    add(16, K::Label, "N. Domains:", 10, 150, 50, 10);
    add(17, K::Integer_Spin, "0", 62, 148, 40, 12);
    add(15, K::Grid, "", 10, 64, 300, 80).columns = {
        Grid_Column{"Filename", Grid_Column_Kind::Text, "", 100, {}},
        Grid_Column{"Sel", Grid_Column_Kind::Check_Box, "", 30, {}},
        Grid_Column{"Y multiplier", Grid_Column_Kind::Real, "(F10.4)", 60, {}},
        Grid_Column{"Count", Grid_Column_Kind::Integer, "", 50, {}}};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Grid_Rows(15, 2);
    for (int r = 1; r <= 2; ++r) {
        kit.Grid_Label_Row(15, r, "Row " + std::to_string(r));
        kit.Grid_Put_Text(15, 1, r, r == 1 ? "a.dat" : "b.dat");
        kit.Grid_Put_Check(15, 2, r, r == 1);
        kit.Grid_Put_Real(15, 3, r, 1.0, "(F10.4)");
        kit.Grid_Put_Integer(15, 4, r, 7);
        kit.Grid_Cell_State(15, 1, r, Field_State::Read_Only);
    }
    kit.Form_Show(Form_Place::In_Main_Window);
    kit.Form_Report_Changes(true, false);
    kit.Form_Put_Integer(17, 3);  // the program's own value: no change told
    std::vector<User_Step> steps;
    std::string error;
    ASSERT_TRUE(Parse_User_Script("type N. Domains: = 12\ntype W: = 0.05\ntype U: = 0.01\ntype dtt1 / dtt2 #2 = 0.5\n"
                                  "type dtt1 / dtt2 = 100\ntype Space Group: #2 = P 1\n"
                                  "type Set X-Shift = 0.25\ntick b.dat\ntick Row 1, Sel\n"
                                  "cell Row 2, Y multiplier = 2.5\ncell a.dat, Y = 3\n"
                                  "cell b.dat, Count = 1.5  # whole numbers only: the 1 and 5 typed\n"
                                  "menu Tools > Conversions > INS -> KVC\n",
                                  steps, error))
        << error;
    std::vector<std::string> failures;
    Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); });
    std::vector<int> changed_cells, spin_values;
    for (bool done = false; !done && failures.empty();) {
        const Any_Message m = kit.Wait_Any_Message(-1);
        if (m.source == Any_Source::Form && m.form.kind == Form_Message_Kind::Field_Changed && m.form.control == 15)
            changed_cells.push_back(m.form.value1);
        // A spin field's change is told as its own, both fields itself,
        // once for the number typed.
        if (m.source == Any_Source::Form && m.form.kind == Form_Message_Kind::Field_Changed && m.form.value1 == 17 &&
            m.form.value2 == 17) {
            int v = 0;
            kit.Form_Get_Integer(17, v);
            spin_values.push_back(v);
        }
        done = m.source == Any_Source::Window && m.window.type == Message_Type::Menu_Command;
        if (done) { EXPECT_EQ(m.window.command, 22); }
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(kit.Form_Get_Text(3), "0.01");
    EXPECT_EQ(kit.Form_Get_Text(5), "0.05");
    EXPECT_EQ(kit.Form_Get_Text(7), "100");
    EXPECT_EQ(kit.Form_Get_Text(8), "0.5");
    EXPECT_EQ(kit.Form_Get_Text(10), "") << "the field of the first Space Group: label";
    EXPECT_EQ(kit.Form_Get_Text(12), "P 1");
    EXPECT_EQ(kit.Form_Get_Text(13), "0.25");
    EXPECT_FALSE(kit.Grid_Get_Check(15, 2, 1));
    EXPECT_TRUE(kit.Grid_Get_Check(15, 2, 2));
    double y1 = 0, y2 = 0;
    EXPECT_TRUE(kit.Grid_Get_Real(15, 3, 1, y1));
    EXPECT_TRUE(kit.Grid_Get_Real(15, 3, 2, y2));
    EXPECT_EQ(y1, 3.0);
    EXPECT_EQ(y2, 2.5);
    int count = 0;
    EXPECT_TRUE(kit.Grid_Get_Integer(15, 4, 2, count));
    EXPECT_EQ(count, 15);
    EXPECT_FALSE(changed_cells.empty()) << "the program was not told of the cells changed";
    EXPECT_EQ(spin_values, std::vector<int>{12});

    // A cell that is read-only is a step that cannot be taken.
    ASSERT_TRUE(Parse_User_Script("cell a.dat, Filename = c.dat\n", steps, error));
    failures.clear();
    {
        Scripted_User typist(steps, [&](const std::string& f) { failures.push_back(f); }, 200);
        while (failures.empty()) kit.Process_Pending();
    }
    EXPECT_NE(failures[0].find("the step `cell a.dat, Filename = c.dat` could not be taken"), std::string::npos)
        << failures[0];
    EXPECT_EQ(kit.Grid_Get_Text(15, 1, 1), "a.dat");
    kit.Form_Unload();
    kit.Close();
}

// The main window with a plot drawn in graphics units downwards (y 0 at the
// top edge, 1 at the bottom), as a plotter sets them: data x 10 to 30 on
// 0.15 to 0.85 of the width, y 0 to 1000 from 0.9 up to 0.1.
bool Open_Plot(Qt_Kit& kit) {
    if (!kit.Open_Main_Window(Window_With_Menu())) return false;
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 1, 1, 0);
    kit.Set_Data_Axes(Main_Window, {10, 0.15, 30, 0.85, 0, 0.9, 1000, 0.1});
    return true;
}

// What a user does on a plot and in the windows the programs lay out
// loosely: a click at a point of the plot's data, told back to the program
// at that point; a field whose label, laid out wider than its text, runs
// over its left end, named by the label's first word; a check box with no
// text, named by the label of its line; the text of a window with no title,
// named by its first line.
TEST(QtWindows, ScriptedUserClicksOnThePlotAndFindsLooselyLaidOutFields) {
    Qt_Kit& kit = Shared_Kit();
    const fs::path dir = LTCX_Testing::Scratch_Path("qt_scripted_click");
    fs::create_directories(dir);
    ASSERT_TRUE(Open_Plot(kit));
    // Releases told only once a press has been taken, as a program that
    // asks for them when a drag may start.
    kit.Report_Mouse(true, false, true);
    std::vector<User_Step> steps;
    std::string error;
    ASSERT_TRUE(Parse_User_Script("click 20 500\nclick right 12 100\n", steps, error)) << error;
    std::vector<std::string> failures;
    Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); });
    std::vector<Message> mouse;
    while (mouse.size() < 6 && failures.empty()) {
        const Message m = kit.Wait_Message();
        if (m.type == Message_Type::Mouse_Down || m.type == Message_Type::Mouse_Up ||
            m.type == Message_Type::Mouse_Move)
            mouse.push_back(m);
        if (m.type == Message_Type::Mouse_Down) kit.Report_Mouse(true, true, true);
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    ASSERT_EQ(mouse.size(), 6u);
    // (20, 500): the middle of both ranges; (12, 100): 0.15 + 0.7 / 10 and
    // 0.9 - 0.8 / 10. The pointer moves to the point before each press,
    // and each release follows its press.
    const struct {
        Message_Type type;
        Mouse_Button button;
        double x, y;
    } told[6] = {{Message_Type::Mouse_Move, Mouse_Button::None, 0.5, 0.5},
                 {Message_Type::Mouse_Down, Mouse_Button::Left, 0.5, 0.5},
                 {Message_Type::Mouse_Up, Mouse_Button::Left, 0.5, 0.5},
                 {Message_Type::Mouse_Move, Mouse_Button::None, 0.22, 0.82},
                 {Message_Type::Mouse_Down, Mouse_Button::Right, 0.22, 0.82},
                 {Message_Type::Mouse_Up, Mouse_Button::Right, 0.22, 0.82}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(mouse[k].type, told[k].type) << k;
        EXPECT_EQ(mouse[k].button, told[k].button) << k;
        EXPECT_NEAR(mouse[k].x, told[k].x, 1e-9) << k;
        EXPECT_NEAR(mouse[k].y, told[k].y, 1e-9) << k;
    }
    // A point beyond the axes' window is no click.
    ASSERT_TRUE(Parse_User_Script("click 50 500\n", steps, error)) << error;
    failures.clear();
    {
        Scripted_User outside(steps, [&](const std::string& f) { failures.push_back(f); }, 200);
        while (failures.empty()) kit.Wait_Message_For(10);  // the program takes its messages
    }
    EXPECT_NE(failures[0].find("the point of the step `click 50 500` lies outside the plot"), std::string::npos)
        << failures[0];

    // Labels over the left ends of their fields, their numbers the data's.
    Form_Template limits;
    limits.id = 330, limits.width = 200, limits.height = 60;
    for (int row = 0; row < 2; ++row) {
        const std::string name = row == 0 ? "Xmin" : "Xmax", value = row == 0 ? "10.0000" : "30.0000";
        Add_Control(limits, 1 + 2 * row, Form_Control_Kind::Label, name + " (" + value + ") :", 10, 10 + 14 * row, 100, 10);
        Add_Control(limits, 2 + 2 * row, Form_Control_Kind::Edit_Field, value, 100, 10 + 14 * row, 50, 12);
    }
    // Boxes with no text of their own beside fields, under a heading "Auto":
    // each named by its row's label.
    limits.height = 90;
    Add_Control(limits, 5, Form_Control_Kind::Label, "Auto", 160, 38, 30, 10);
    for (int row = 0; row < 2; ++row) {
        const std::string axis = row == 0 ? "X" : "Y";
        Add_Control(limits, 6 + 3 * row, Form_Control_Kind::Label, "Number of major " + axis + " intervals:", 10,
                    50 + 14 * row, 100, 10);
        Add_Control(limits, 7 + 3 * row, Form_Control_Kind::Edit_Field, "0", 110, 50 + 14 * row, 40, 12);
        Add_Control(limits, 8 + 3 * row, Form_Control_Kind::Check_Box, "", 165, 50 + 14 * row, 12, 12);
    }
    Add_Control(limits, 12, Form_Control_Kind::Check_Box, "", 180, 50, 12, 12);  // the X row's second box
    ASSERT_TRUE(kit.Form_Load(limits));
    kit.Form_Put_Check(8, true);
    kit.Form_Put_Check(11, true);
    kit.Form_Show(Form_Place::In_Main_Window);
    // A window with no title, its first line blank.
    const Window_Id results = kit.Open_Child_Window({" ", 300, 150, 0, 0});
    ASSERT_TRUE(kit.Open_Text_Pane(results));
    for (const char* line : {" ", " Microstructural data: linear fit", "      a =    2.00000"})
        kit.Append_Line(results, line);
    ASSERT_TRUE(Parse_User_Script("type Xmax = 20\ntype Xmin = 12.5\ntick Number of major Y intervals:\n"
                                  "tick Number of major X intervals: #2\n"
                                  "type Number of major Y intervals: = 4\n"
                                  "copy Microstructural data: linear fit > " + (dir / "fit.txt").string() + "\n",
                                  steps, error))
        << error;
    failures.clear();
    Scripted_User typist(steps, [&](const std::string& f) { failures.push_back(f); });
    while (!typist.Finished() && failures.empty()) kit.Process_Pending();
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(kit.Form_Get_Text(2), "12.5");
    EXPECT_EQ(kit.Form_Get_Text(4), "20");
    EXPECT_TRUE(kit.Form_Get_Check(8));
    EXPECT_FALSE(kit.Form_Get_Check(11));
    EXPECT_TRUE(kit.Form_Get_Check(12));
    EXPECT_EQ(kit.Form_Get_Text(10), "4");
    std::ifstream fit(dir / "fit.txt");
    const std::string whole((std::istreambuf_iterator<char>(fit)), std::istreambuf_iterator<char>());
    EXPECT_NE(whole.find("\n      a =    2.00000"), std::string::npos) << whole;
    kit.Form_Unload();
    kit.Close();
    fs::remove_all(dir);
}

// A drag as the mouse gives it: the press where it starts, moves with the
// button held along the way, the release where it ends; on the plot in its
// data, and on a drawing area that has no data axes in fractions of it; and
// the axes the program told, written out as the plot shows them.
TEST(QtWindows, ScriptedUserDragsOnThePlotAndOnTheDrawingArea) {
    Qt_Kit& kit = Shared_Kit();
    const fs::path dir = LTCX_Testing::Scratch_Path("qt_scripted_drag");
    fs::create_directories(dir);
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    ASSERT_TRUE(Open_Plot(kit));
    // Moves and releases told only once a press is taken, as a program
    // that draws its own rubber band asks for them.
    kit.Report_Mouse(true, false, false);
    std::vector<User_Step> steps;
    std::string error;
    ASSERT_TRUE(Parse_User_Script("axes told.txt\ndrag 10 0 30 1000\ndrag right view 0.2 0.1 0.6 0.9\n", steps, error))
        << error;
    std::vector<std::string> failures;
    std::vector<Message> mouse;
    const auto take = [&](const Message& m) {
        if (m.type == Message_Type::Mouse_Down) kit.Report_Mouse(true, true, true);
        if (m.type == Message_Type::Mouse_Up) kit.Report_Mouse(true, false, false);
        if (m.type == Message_Type::Mouse_Down || m.type == Message_Type::Mouse_Up || m.type == Message_Type::Mouse_Move)
            mouse.push_back(m);
    };
    {
        Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); });
        while (!user.Finished() && failures.empty())
            if (const auto m = kit.Wait_Message_For(20)) take(*m);
        while (const auto m = kit.Wait_Message_For(50)) take(*m);
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    // (10, 0) is graphics (0.15, 0.9) and (30, 1000) is (0.85, 0.1): the
    // way's quarters step 0.175 across and 0.2 up. The view's fractions are
    // the graphics units themselves here: (0.2, 0.1) to (0.6, 0.9) in
    // quarters of (0.1, 0.2). The first move of each, before its press, is
    // not told (moves are off until the press).
    using T = Message_Type;
    using B = Mouse_Button;
    const struct {
        T type;
        B button;
        double x, y;
    } told[] = {{T::Mouse_Down, B::Left, 0.15, 0.9},   {T::Mouse_Move, B::None, 0.325, 0.7},
                {T::Mouse_Move, B::None, 0.5, 0.5},    {T::Mouse_Move, B::None, 0.675, 0.3},
                {T::Mouse_Move, B::None, 0.85, 0.1},   {T::Mouse_Up, B::Left, 0.85, 0.1},
                {T::Mouse_Down, B::Right, 0.2, 0.1},   {T::Mouse_Move, B::None, 0.3, 0.3},
                {T::Mouse_Move, B::None, 0.4, 0.5},    {T::Mouse_Move, B::None, 0.5, 0.7},
                {T::Mouse_Move, B::None, 0.6, 0.9},    {T::Mouse_Up, B::Right, 0.6, 0.9}};
    ASSERT_EQ(mouse.size(), std::size(told));
    for (std::size_t k = 0; k < std::size(told); ++k) {
        EXPECT_EQ(mouse[k].type, told[k].type) << k;
        EXPECT_EQ(mouse[k].button, told[k].button) << k;
        EXPECT_NEAR(mouse[k].x, told[k].x, 1e-9) << k;
        EXPECT_NEAR(mouse[k].y, told[k].y, 1e-9) << k;
    }
    std::ifstream axes(dir / "told.txt");
    std::string line;
    std::getline(axes, line);
    EXPECT_EQ(line, "x 10 at 0.15, 30 at 0.85; y 0 at 0.9, 1000 at 0.1");

    // A drag that ends beyond the window, or a fraction beyond the area, is
    // no drag: nothing is pressed.
    for (const char* beyond : {"drag 20 500 50 500\n", "drag view 0.5 0.5 1.2 0.5\n"}) {
        ASSERT_TRUE(Parse_User_Script(beyond, steps, error)) << error;
        failures.clear();
        mouse.clear();
        {
            Scripted_User outside(steps, [&](const std::string& f) { failures.push_back(f); }, 200);
            while (failures.empty())
                if (const auto m = kit.Wait_Message_For(10)) take(*m);
        }
        EXPECT_NE(failures[0].find("lies outside the plot's window"), std::string::npos) << failures[0];
        while (const auto m = kit.Wait_Message_For(50)) take(*m);
        EXPECT_TRUE(mouse.empty()) << beyond;
    }
    kit.Close();
    fs::current_path(was);
    fs::remove_all(dir);
}

// The 3D view drawn last into the main window, written as the program told
// it: the part of space across and up, and the viewport in pixels.
TEST(QtWindows, ScriptedUserWritesTheViewDrawnLast) {
    Qt_Kit& kit = Shared_Kit();
    const fs::path told_file = LTCX_Testing::Scratch_Path("qt_scripted_view.txt");
    ASSERT_TRUE(kit.Open_Main_Window(Window_With_Menu()));
    kit.Select_Window(Main_Window);
    const List_Id list = kit.New_Model_List();
    kit.Begin_Model_List(list);
    kit.End_Model_List();
    View_3D first, last;
    first.left = -1, first.right = 1;
    last.left = -2.5, last.right = 2.5, last.bottom = -1, last.top = 3;
    last.viewport_x = 10, last.viewport_y = -20, last.viewport_width = last.viewport_height = 300;
    kit.Draw_Model_View(list, first);
    // An image drawn into is not the window's view.
    const Image_Id image = kit.Create_Image({40, 30});
    kit.Draw_Model_View(list, last);
    kit.Select_Image(image);
    kit.Draw_Model_View(list, first);
    kit.Select_Window(Main_Window);
    kit.Destroy_Image(image);
    std::vector<User_Step> steps;
    std::string error;
    ASSERT_TRUE(Parse_User_Script("view " + told_file.string() + "\n", steps, error)) << error;
    std::vector<std::string> failures;
    {
        Scripted_User user(steps, [&](const std::string& f) { failures.push_back(f); });
        while (!user.Finished() && failures.empty()) kit.Wait_Message_For(20);
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    std::ifstream told(told_file);
    std::string line;
    std::getline(told, line);
    EXPECT_EQ(line, "x -2.5 to 2.5, y -1 to 3; viewport 10 -20 300 300");
    kit.Close();
    fs::remove(told_file);
}

TEST(QtWindows, ScriptLinesThatAreNoSteps) {
    std::vector<User_Step> steps;
    std::string error;
    for (const char* bad : {"menu\n", "menu File >\n", "menu Tools >  > INS -> KVC\n", "click OK\n", "box\n", "file\n",
                            "type Cell\n", "type = 1 2\n", "click 1\n", "click right\n",
                            "click 1 2 3\n", "click x 2\n", "click 1 nan\n", "type dtt #0 = 1\n", "type dtt #123456789012 = 1\n", "copy Cell\n", "copy Cell >\n",
                            "choose System\n", "choose System =\n", "cell Row 1 = 2\n", "cell Row 1, Sel\n",
                            "cell , Sel = 2\n", "tick\n", "drag 1 2 3\n", "drag right 1 2 3 x\n",
                            "drag view 1 2\n", "drag view view 0 0 1 1\n", "click view 0 0\n", "axes\n", "view\n", "tick Auto #0\n"}) {
        EXPECT_FALSE(Parse_User_Script(std::string("# first\n\n") + bad, steps, error)) << bad;
        EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    }
    ASSERT_TRUE(Parse_User_Script("box No : holds lines\nclose\n", steps, error));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].what, "No");
    EXPECT_EQ(steps[0].text, "holds lines");
    EXPECT_EQ(steps[1].kind, User_Step::Kind::Close);
    // Menu paths cut at " > " where they hold one, else at each ">"; "#2"
    // a field's number, "# ..." a comment.
    ASSERT_TRUE(Parse_User_Script("menu Tools > INS -> KVC\nmenu file>exit\ntype dtt1 / dtt2 #2 = 0.5  # Dtt2\n"
                                  "box OK: line #3 # a comment\n",
                                  steps, error))
        << error;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].path, (std::vector<std::string>{"Tools", "INS -> KVC"}));
    EXPECT_EQ(steps[1].path, (std::vector<std::string>{"file", "exit"}));
    EXPECT_EQ(steps[2].what, "dtt1 / dtt2");
    EXPECT_EQ(steps[2].order, 2);
    EXPECT_EQ(steps[2].text, "0.5");
    EXPECT_EQ(steps[3].text, "line #3");
}

}  // namespace
}  // namespace LTCX_UI
