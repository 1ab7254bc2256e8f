// Recording-kit scripts of the visualiser: Open through the selector, the
// 2D and 3D switches, Close, the exports, the editor windows, the command
// line, and the settings file written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "orvane/tests/ed_simulation.hpp"
#include "orvane/tests/fixture.hpp"
#include "ui/toolbar_pictures.hpp"

using namespace Orvane_Test;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;
namespace Cmd = Orvane::Cmd;

namespace {

Message Menu(int id) { return Message{Message_Type::Menu_Command, LTCX_UI::Main_Window, id}; }

bool Has(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

std::string Read_File(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(MainWindow, OpenSwitchViewsAndClose) {
    Scratch dir("open");
    dir.Write("data/job.v1.lcf", Cubic_LCF("D_MIN 1.0\n"));
    const fs::path data = fs::canonical(dir.Dir() / "data");
    Session s;
    s.kit.file_choices = {{true, (data / "job.v1.lcf").string()}};
    s.kit.messages = {Menu(Cmd::Open),       Menu(Cmd::View_3D),  Menu(Cmd::View_2D), Menu(Cmd::PostScript),
                      Menu(Cmd::Metafile),   Menu(Cmd::View_A),   Menu(Cmd::View_A), Menu(Cmd::Close),
                      Menu(Cmd::Exit)};
    EXPECT_EQ(Orvane::Visualiser_Main(s.v), 0);
    const auto& calls = s.kit.calls;
    const std::string out = s.console.str();
    // The selector: its filter and title; the chosen folder became current,
    // so the settings file remembers it.
    ASSERT_FALSE(s.kit.Calls_Named("Select_Open_File").empty());
    EXPECT_NE(s.kit.Calls_Named("Select_Open_File")[0].find("Orvane Files"), std::string::npos);
    EXPECT_NE(s.kit.Calls_Named("Select_Open_File")[0].find("Reciprocal Space Visualizer File|*.lcf|"),
              std::string::npos);
    EXPECT_EQ(s.v.files.Input_File, "");  // Close blanks the input file
    EXPECT_EQ(s.v.files.Job_Code, "job.v1");
    EXPECT_NE(Read_File(dir.Dir() / ".kvs/orvn.set").find("  LastDirectory = " + data.string() + "\n"),
              std::string::npos);
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.Dir()));  // back in the start folder
    // Open without geometry: the 2D tools, the cell in the status bar, c* checked.
    EXPECT_TRUE(Has(calls, "Show_Toolbar(bottom, 30102: 40114 40101 40102 | 40103 | 40104 40110 | 40111 | 40105 "
                           "40106 | 40109)"))
        << s.kit.Calls_Named("Show_Toolbar")[0];
    EXPECT_TRUE(Has(calls, "Set_Status_Text(2, \"      5.0000      5.0000      5.0000   90.00   90.00   90.00\")"));
    EXPECT_TRUE(Has(calls, "Set_Status_Text(4, \"P m -3 m\")"));
    // Both views draw: the plane into the window, the lattice into its
    // bitmap, copied to the window.
    EXPECT_FALSE(s.kit.Calls_Named("Plot_Disc").empty());
    EXPECT_FALSE(s.kit.Calls_Named("Copy_Image").empty());
    EXPECT_TRUE(Has(calls, "Show_Toolbar(bottom, 30103: 40105 40109 | 40118 40116 | 40120 40122 | 40119)"));
    // One bitmap for the 3D view, one page for each export, all destroyed.
    EXPECT_EQ(s.kit.Calls_Named("Create_Image").size(), 3u);
    EXPECT_EQ(s.kit.Calls_Named("Destroy_Image").size(), 3u);
    // The exports are named after the job, written in its folder.
    EXPECT_NE(Read_File(data / "job.v1.ps").find("ps page"), std::string::npos) << out;
    EXPECT_NE(Read_File(data / "job.v1.svg").find("svg page"), std::string::npos);
    // Close: the second toolbar removed, the status parts blank, the title screen.
    EXPECT_TRUE(Has(calls, "Remove_Toolbar(bottom)"));
    EXPECT_TRUE(Has(calls, "Set_Status_Text(6, \"\")"));
    EXPECT_TRUE(Has(calls, "Set_Menu_Enabled(40010, disabled)"));
    EXPECT_FALSE(s.v.view.Mode_2D || s.v.view.Mode_3D);
    EXPECT_FALSE(s.kit.script_ran_out);
}

TEST(MainWindow, OpenElectronDiffractionDataAndDetermineTheCell) {
    Scratch dir("ed");
    Orvane::Cell_Type known;
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({6.1f, 7.4f, 8.3f}, {90, 101, 90}, known));
    std::string eld = "angular_tolerance 3.0\nreciprocal_bases\n";
    for (const Simulated_Plane& p : Tilt_Series(known, 'P', 6, 0, 0, 5))
        eld += std::to_string(p.u1) + " " + std::to_string(p.u2) + " " + std::to_string(p.angle) + " " +
               std::to_string(p.tilt) + " P\n";
    dir.Write("tilt.eld", eld + "end_reciprocal_bases\n");
    dir.Write("ed.lcf", Cubic_LCF("D_MIN 2.0\nELDFIL tilt.eld\n"));
    Session s;
    s.kit.file_choices = {{true, (dir.Dir() / "ed.lcf").string()}};
    s.kit.messages = {Menu(Cmd::Open), Menu(Cmd::Determine_Cell), Message{Message_Type::Close_Request}};
    Orvane::Visualiser_Main(s.v);
    const auto& calls = s.kit.calls;
    EXPECT_TRUE(Has(calls, "Show_Toolbar(bottom, 30103: 40105 40109 | 40118 40116 | 40120 40122 | 40119)"));
    EXPECT_TRUE(Has(calls, "Set_Menu_Enabled(40023, enabled)"));
    EXPECT_TRUE(Has(calls, "Set_Menu_Check(40118, checked)"));
    const std::string out = s.console.str();
    EXPECT_NE(out.find("-----  Output screen of the program Orvane  -----"), std::string::npos);
    EXPECT_NE(out.find(" => Printing the list of distinct cells"), std::string::npos) << out;
    EXPECT_NE(out.find("        Best Cell: Monoclinic, primitive cell"), std::string::npos) << out;
    // The close of the main window ends the loop and writes the settings.
    EXPECT_TRUE(fs::exists(dir.Dir() / ".kvs/orvn.set"));
}

TEST(MainWindow, SettingsCommandLineAndSelector) {
    Scratch dir("settings");
    // A folder name of more than 62 characters comes back whole.
    const std::string long_name(70, 'x');
    fs::create_directories(dir.Dir() / long_name / "inner");
    const fs::path remembered = fs::canonical(dir.Dir() / long_name);
    dir.Write(".kvs/orvn.set", "! comment\n\n   LASTDIR=" + remembered.string() + "\n");
    {
        Session s;
        Orvane::Read_Settings(s.v);
        EXPECT_EQ(s.v.settings.Last_Directory, remembered.string());
        EXPECT_EQ(fs::current_path(), remembered);
        EXPECT_EQ(s.v.settings.Start_Directory, fs::canonical(dir.Dir()).string());
        // The command line's folder wins over the remembered one.
        s.v.command_line = {(remembered / "inner" / "a.lcf").string()};
        Orvane::Read_Command_Line(s.v);
        EXPECT_EQ(fs::current_path(), remembered / "inner");
        s.v.command_line = {"plain.lcf"};  // no separator: nothing changes
        Orvane::Read_Command_Line(s.v);
        EXPECT_EQ(fs::current_path(), remembered / "inner");
        Orvane::Write_Settings(s.v);
        EXPECT_EQ(fs::current_path(), fs::canonical(dir.Dir()));
        EXPECT_EQ(Read_File(dir.Dir() / ".kvs/orvn.set"),
                  "! Last Working Directory \n  LastDirectory = " + (remembered / "inner").string() + "\n   \n");
    }
    {
        // Read back by a new session: the folder written is entered.
        Session s;
        Orvane::Read_Settings(s.v);
        EXPECT_EQ(fs::current_path(), remembered / "inner");
        fs::current_path(dir.Dir());
    }
    {
        // A cancelled selection keeps both names (the open file stays open);
        // two dots keep all but the last part.
        Session s;
        s.v.files.Input_File = s.v.files.Job_Code = "old";
        EXPECT_FALSE(Orvane::Select_Input_File(s.v));
        EXPECT_EQ(s.v.files.Input_File, "old");
        EXPECT_EQ(s.v.files.Job_Code, "old");
        s.kit.file_choices = {{true, (dir.Dir() / "my.run.lcf").string()}};
        Orvane::Select_Input_File(s.v);
        EXPECT_EQ(s.v.files.Input_File, "my.run.lcf");
        EXPECT_EQ(s.v.files.Job_Code, "my.run");
    }
}

TEST(MainWindow, EditorWindowsAndDialogsClosedUnanswered) {
    Scratch dir("editor");
    dir.Write("job.lcf", Cubic_LCF(""));
    dir.Write("notes.txt", "old\n");
    Session s;
    s.v.files.Input_File = "job.lcf";
    s.kit.file_choices = {{true, (dir.Dir() / "notes.txt").string()}};
    s.kit.edited_texts = {"edited input\n", "new notes\n"};
    Orvane::Menu_Command(s.v, Cmd::Edit_Input);
    Orvane::Menu_Command(s.v, Cmd::Edit_Any);
    EXPECT_TRUE(Has(s.kit.calls, "Edit_File(\"Orvane ASCII Editor\", \"job.lcf\")"));
    EXPECT_EQ(Read_File(dir.Dir() / "job.lcf"), "edited input\n");
    EXPECT_EQ(Read_File(dir.Dir() / "notes.txt"), "new notes\n");
    EXPECT_NE(s.kit.Calls_Named("Select_Open_File")[0].find("Editing-a-File"), std::string::npos);
    // The dialogs are forms; closed without an answer they change nothing,
    // and the plane dialog is no longer open.
    const Orvane::Cell_Type before = s.v.crystal.Cells[0];
    Orvane::Menu_Command(s.v, Cmd::Change_Cells);
    Orvane::Menu_Command(s.v, Cmd::ED_Angles);
    // The plane dialog stays open beside the window until its frame is closed.
    EXPECT_TRUE(s.v.view.ED_Dialog_Open);
    EXPECT_TRUE(Orvane::Live_Dialog_Message(
        s.v, LTCX_UI::Form_Message{LTCX_UI::Form_Message_Kind::Push_Button, 112, 2, 0, 0}));
    EXPECT_FALSE(s.v.view.ED_Dialog_Open);
    EXPECT_EQ(s.v.crystal.Cells[0].lengths, before.lengths);
    EXPECT_TRUE(Has(s.kit.calls, "Form_Unload(111)"));
    EXPECT_TRUE(Has(s.kit.calls, "Form_Unload(112)"));
    // The About box: dialog 122 with its three fields.
    Orvane::Menu_Command(s.v, Cmd::About);
    EXPECT_FALSE(s.kit.Calls_Named("Dialog_Load").empty());
    EXPECT_NE(s.kit.Calls_Named("Dialog_Load")[0].find("122"), std::string::npos);
}

TEST(MainWindow, MouseButtonsInThePlaneView) {
    Scratch dir("mouse");
    dir.Write("job.lcf", Cubic_LCF(""));
    Session s;
    s.kit.file_choices = {{true, (dir.Dir() / "job.lcf").string()}};
    Message left{Message_Type::Mouse_Down};
    // At the origin of the fitted plane (user units are the plot units).
    left.button = LTCX_UI::Mouse_Button::Left, left.x = 0, left.y = 0;
    Message right = left;
    right.button = LTCX_UI::Mouse_Button::Right;
    s.kit.messages = {Menu(Cmd::Open), left, right, Message{Message_Type::Close_Request, 7}, Menu(Cmd::Exit)};
    Orvane::Visualiser_Main(s.v);
    // The first node within reach (in list order) is picked, its index along
    // c* set to the current layer; the right button plots its data, here
    // none, in the child window titled with its indices.
    ASSERT_GT(s.v.refl.Plane_Nodes.NRef, 0);
    EXPECT_EQ(s.v.view.Selected_HKL, (Orvane::Vec3<int>{0, 0, s.v.view.Layer[2]}));
    ASSERT_EQ(s.kit.Calls_Named("Open_Child_Window").size(), 1u);
    EXPECT_NE(s.kit.Calls_Named("Open_Child_Window")[0].find("HKL 0  0  0"), std::string::npos)
        << s.kit.Calls_Named("Open_Child_Window")[0];
    EXPECT_TRUE(Has(s.kit.calls, "Text(0.5, 0.5, \"No data lie near this node\")"));
    EXPECT_FALSE(s.v.view.Drag_Active);  // no drag in the plane view outside the node plot
    EXPECT_TRUE(s.kit.messages.empty());  // the close of another window did not end the loop
    EXPECT_FALSE(s.kit.script_ran_out);
}

// The dynamic-cell dialog stands beside the 3D view: a slider moved in it
// changes the cell at once, and the view goes on turning under the mouse
// and taking menu commands until the dialog's frame is closed.
TEST(MainWindow, DynamicCellDialogBesideALiveView) {
    Scratch dir("live");
    dir.Write("job.lcf", Cubic_LCF(""));
    Session s;
    s.kit.file_choices = {{true, (dir.Dir() / "job.lcf").string()}};
    auto mouse = [&](Message_Type type, double x, double y) {  // graphics units
        Message m{type};
        m.button = type == Message_Type::Mouse_Move ? LTCX_UI::Mouse_Button::None : LTCX_UI::Mouse_Button::Left;
        m.x = x, m.y = y;
        return m;
    };
    using LTCX_UI::Form_Message_Kind;
    using Turn = LTCX_UI::Recording_Kit;
    s.kit.messages = {Menu(Cmd::Open),
                      Menu(Cmd::View_3D),
                      Menu(Cmd::Dynamic_Cell),
                      Turn::Form_Turn(),  // the slider of a to +50
                      mouse(Message_Type::Mouse_Down, 0.4, 0.5),
                      mouse(Message_Type::Mouse_Move, 0.45, 0.52),
                      mouse(Message_Type::Mouse_Up, 0.45, 0.52),
                      Menu(Cmd::View_2D),
                      Turn::Form_Turn(),  // the frame's close button
                      Menu(Cmd::Exit)};
    s.kit.form_steps = {
        {{{115, 1057, "50"}}, LTCX_UI::Form_Message{Form_Message_Kind::Field_Changed, 115, 1057, 1057, 0}},
        {{}, LTCX_UI::Form_Message{Form_Message_Kind::Push_Button, 115, 2, 0, 0}}};
    Orvane::Visualiser_Main(s.v);
    const auto& calls = s.kit.calls;
    auto first = [&calls](const std::string& prefix) {
        for (std::size_t k = 0; k < calls.size(); ++k)
            if (calls[k].rfind(prefix, 0) == 0) return k;
        return calls.size();
    };
    const std::size_t shown = first("Modeless_Form_Show(115"), down = first("Wait_Message() -> mouse down"),
                      slid = first("Form_Put_Integer(1058, 50)"), gone = first("Form_Unload(115)");
    ASSERT_LT(shown, calls.size());
    ASSERT_LT(down, calls.size()) << s.kit.Calls_Named("Wait_Message")[0];
    // The cubic pattern followed at once (b's slider with a's), before the
    // mouse went down; the dialog closed only after the view's commands.
    EXPECT_LT(shown, slid);
    EXPECT_LT(slid, down);
    EXPECT_LT(first("Wait_Message() -> menu 0, " + std::to_string(Cmd::View_2D)), gone);
    EXPECT_LT(down, gone);
    EXPECT_NEAR(s.v.crystal.Cells[0].lengths[0], 7.5f, 1e-3);
    EXPECT_NEAR(s.v.crystal.Cells[0].lengths[2], 7.5f, 1e-3);
    // The drag redrew the turned view while the dialog was open.
    const std::size_t to_2d = first("Wait_Message() -> menu 0, " + std::to_string(Cmd::View_2D));
    int redrawn = 0;
    for (std::size_t k = down; k < to_2d && k < calls.size(); ++k) redrawn += calls[k].rfind("Copy_Image", 0) == 0;
    EXPECT_GE(redrawn, 1);
    EXPECT_TRUE(s.v.view.Mode_2D);
    EXPECT_FALSE(s.v.view.Live_Shown[2]);
    EXPECT_TRUE(s.kit.messages.empty());
    EXPECT_FALSE(s.kit.script_ran_out);
}

namespace {

// Every button of the three toolbars shows a picture of its own.
TEST(Toolbars, EveryButtonHasAPictureOfItsOwn) {
    for (int id : {Cmd::Main_Bar, Cmd::Bar_2D, Cmd::Bar_3D})
        EXPECT_EQ(LTCX_UI::Picture_Faults(Orvane::Visualiser_Toolbar(id)), std::vector<std::string>{}) << id;
}

}  // namespace
