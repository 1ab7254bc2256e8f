// The main window and what is kept between runs: start-up states, the
// exit path, the settings and directory files, the page checks of the
// Input Data dialog.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "fixture.hpp"
#include "ui/toolbar_pictures.hpp"

namespace {

using namespace Jorren;
using Jorren_Test::Scratch;
namespace fs = std::filesystem;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;

// Drives the program against a recording kit that takes the place of the real user interface. A
// test first queues what the user would do (messages, form steps, box answers, file choices), then
// runs a command on the state s, and at last checks the recorded calls, the state and the files
// under dir. The queues have to be filled before the call that uses them up. Where a value must be
// shown to come from disk, a second state t is built and reads it back. The toolbar test at the
// end needs none of this and looks only at the button pictures.
class Session : public Scratch {};

TEST_F(Session, StartWithoutArgumentQuitAsksNothingAndKeepsTheFolder) {
    fs::create_directories(dir / "work");
    Write(dir / ".jorren_dir", (dir / "work").string() + "\n");
    // Queued before the start because Fourier_GUI_Main runs the whole session, from start-up to
    // exit, and gives back the exit code.
    kit.messages.push_back(Message{Message_Type::Menu_Command, LTCX_UI::Main_Window, Cmd_Quit});
    EXPECT_EQ(Fourier_GUI_Main(s), 0);
    EXPECT_EQ(fs::current_path(), dir / "work");
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    EXPECT_FALSE(kit.Popup_Enabled("&Edit"));
    EXPECT_FALSE(kit.Popup_Enabled("&Calculations"));
    // With no input opened there is nothing to plot, save or calculate, so these stay off while
    // Open is on.
    for (int id : {Cmd_Plot, Cmd_Save, Cmd_Fourier_Program, Cmd_Output_Fourier}) EXPECT_FALSE(kit.Menu_Enabled(id));
    EXPECT_TRUE(kit.Menu_Enabled(Cmd_Open));
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30101);
    EXPECT_EQ(kit.Status_Text(3).substr(0, 6), "Date: ");
    // The 6 characters of the label and the 10 of the date make 16.
    EXPECT_EQ(kit.Status_Text(3).size(), 16u);  // "Date: dd-mm-yyyy"
    bool title = false;
    for (const std::string& c : kit.Calls_Named("Text")) title = title || c.find("Jorren Program 04.06") != std::string::npos;
    EXPECT_TRUE(title);
    // The exit wrote the folder back, and nothing else.
    EXPECT_EQ(Read(dir / ".jorren_dir"), (dir / "work").string() + "\n");
    // No setting was changed during the session, so the exit must not create a settings file.
    EXPECT_FALSE(fs::exists(dir / ".kvs" / "jorren.set"));
}

TEST_F(Session, ExitQuestionsAnsweredNoWriteNothing) {
    Start_Main_Window(s);
    // Each of the two flags raises its own question at exit: first the modified input, then the
    // changed settings.
    s.session.modified = true;
    s.settings.settings_changed = true;
    // Cancel (as Esc answers it) keeps the program and its modifications.
    kit.box_answers = {LTCX_UI::Answer::Cancel};
    // Cancel at the first question stops the exit at once, so the settings question is not reached
    // and only one box is counted.
    EXPECT_FALSE(Exit_Path(s));
    EXPECT_TRUE(s.session.modified);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), 1u);
    // Dropped so that the count of 2 below covers the second attempt alone.
    kit.calls.clear();
    kit.box_answers = {LTCX_UI::Answer::No, LTCX_UI::Answer::No};
    Exit_Path(s);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), 2u);
    EXPECT_TRUE(kit.Calls_Named("Select_Save_File").empty());
    EXPECT_FALSE(fs::exists(dir / ".kvs" / "jorren.set"));
    // The flags outlive a No: both questions come again, and the Yes, being the second answer,
    // goes to the settings. Had the input flag been cleared, the single No would have met the
    // settings question and no file would appear.
    kit.box_answers = {LTCX_UI::Answer::No, LTCX_UI::Answer::Yes};
    Exit_Path(s);
    EXPECT_TRUE(fs::exists(dir / ".kvs" / "jorren.set"));
}

TEST_F(Session, SettingsWrittenAreReadBack) {
    // Both sets are run because the user colours are expected back only for set 3; the other
    // values must return for either.
    for (int set : {2, 3}) {
        SCOPED_TRACE(set);
        Plot_State& p = s.plot;
        p.background_colour = 16777215;
        // Gives 3327: 255 in the lowest byte and 12 in the next, so exchanged bytes would show.
        p.foreground_colour = 255 + 256 * 12;
        p.colour_set = set;
        for (std::size_t k = 0; k < 20; ++k) {
            // Types run 0, 1, 2 and widths 1 to 4 in turn, so neighbouring levels differ and a
            // list read back one place off would fail.
            p.level_line_type[k] = int(k % 3);
            p.level_line_width[k] = int(1 + k % 4);
            p.user_colours[k] = long(k) * 65536 + 7;
        }
        s.settings.browser_command = "firefox --new-window";
        ASSERT_TRUE(Write_Settings(s));
        EXPECT_EQ(Settings_Path(s), (dir / ".kvs" / "jorren.set").string());
        // Only the home folder is given to the new state, so equal values below can come only from
        // the file. The default styles go in before the reading, which then replaces them.
        Jorren_State t(kit);
        t.settings.home = dir.string();
        Default_Level_Styles(t);
        Read_Settings(t);
        EXPECT_EQ(t.plot.background_colour, p.background_colour);
        EXPECT_EQ(t.plot.foreground_colour, p.foreground_colour);
        EXPECT_EQ(t.plot.colour_set, set);
        EXPECT_EQ(t.plot.level_line_type, p.level_line_type);
        EXPECT_EQ(t.plot.level_line_width, p.level_line_width);
        if (set == 3) {
            EXPECT_EQ(t.plot.user_colours, p.user_colours);
        }
        EXPECT_EQ(t.settings.browser_command, "firefox --new-window");
        // Reading the colours back does not raise this flag, not even for set 3.
        EXPECT_FALSE(t.plot.user_colours_defined);
    }
    // A colour-set line of two numbers keeps set 1 and reads the levels after it.
    std::string text = "!---- Background /Foreground ----!\n 100 200\n!---- Levels ----!\n  2  5\n";
    // The line "2  5" already serves as level 0, so 19 more lines fill levels 1 to 19 and complete
    // the 20.
    for (int k = 0; k < 19; ++k) text += "    1    3\n";
    Write(dir / ".kvs" / "jorren.set", text);
    Jorren_State t(kit);
    t.settings.home = dir.string();
    Default_Level_Styles(t);
    Read_Settings(t);
    EXPECT_EQ(t.plot.colour_set, 1);
    EXPECT_EQ(t.plot.level_line_type[0], 2);
    EXPECT_EQ(t.plot.level_line_width[0], 5);
    EXPECT_EQ(t.plot.level_line_width[19], 3);
}

TEST_F(Session, TheToolbarsLastFolderComesFirst) {
    fs::create_directories(dir / "from_toolbar");
    fs::create_directories(dir / "from_dir_file");
    fs::create_directories(dir / ".kvs");
    Write(dir / ".jorren_dir", (dir / "from_dir_file").string() + "\n");
    // The blanks after the equals sign are not part of the folder, as the exact comparison of
    // work_dir shows.
    Write(dir / ".kvs" / "tkr.set", "Other = x\nLastD =   " + (dir / "from_toolbar").string() + "\n");
    Work_Directory_File(s);
    EXPECT_EQ(fs::current_path(), dir / "from_toolbar");
    EXPECT_EQ(s.map.work_dir, (dir / "from_toolbar").string());
    // A toolbar file without the line changes nothing, and the directory file is not read.
    fs::current_path(dir);
    Write(dir / ".kvs" / "tkr.set", "Other = x\n");
    Work_Directory_File(s);
    EXPECT_EQ(fs::current_path(), dir);
    // The directory file gets its turn only once the toolbar file is gone altogether; a toolbar
    // file lacking the line was not enough.
    fs::remove(dir / ".kvs" / "tkr.set");
    Work_Directory_File(s);
    EXPECT_EQ(fs::current_path(), dir / "from_dir_file");
    // Written back: the current folder.
    fs::current_path(dir / "from_toolbar");
    // The file still names from_dir_file at this point, so finding from_toolbar in it proves that
    // it was rewritten.
    Work_Directory_File(s, "Write");
    EXPECT_EQ(Read(dir / ".jorren_dir"), (dir / "from_toolbar").string() + "\n");
}

TEST_F(Session, PagesCheckTheirFieldsAndKeepTheDialogOpen) {
    // A letter in the cell: the message, the dialog stays; then a good value and OK.
    s.map.group_symbol = "p 21/c";
    // With the names, the symbol and a valid cell in place, the bad cell length is the only thing
    // left for the page to complain about.
    s.map.code_file = "job";
    s.map.reflections_file = "r.fou";
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, s.map.cell));
    // A step holds the fields to fill, each as page, field and text, and then the message sent.
    // The button press is refused here because "5.x" is not a number, so the open dialog goes on
    // to the next step.
    kit.form_steps.push_back({{{103, 1008, "5.x"}}, Form_Message{Form_Message_Kind::Push_Button, 116, 1, 0, 0}});
    kit.form_steps.push_back({{{103, 1008, "5.5"}}, Form_Message{Form_Message_Kind::Push_Button, 116, 1, 0, 0}});
    Start_Main_Window(s);
    Edit_Command(s, 103);
    // Two presses but one error: the first was refused, the second accepted.
    ASSERT_EQ(Errors().size(), 1u) << ::testing::PrintToString(Errors());
    EXPECT_NE(Errors()[0].find("Some fields are undefined on Cell parameters"), std::string::npos);
    EXPECT_FALSE(s.session.cancel_flag);
    EXPECT_TRUE(s.session.modified);
    EXPECT_FLOAT_EQ(s.map.cell.lengths[0], 5.5f);
    EXPECT_TRUE(kit.Menu_Enabled(Cmd_Fourier_Program));
    EXPECT_FALSE(kit.Menu_Enabled(Cmd_Plot));
    // "p 21/c" was found in the table as "P 21/C": no "undetermined" box, number 14 shown.
    bool number = false;
    for (const std::string& c : kit.Calls_Named("Form_Put_Integer")) number = number || c == "Form_Put_Integer(1020, 14)";
    EXPECT_TRUE(number);
    // The single box is the cell message already checked above.
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), 1u);
    // The symbol is kept in the spelling of the table, not as it was typed.
    EXPECT_EQ(s.map.group_symbol, "P 21/C");
}

TEST_F(Session, TheAtomListGrowsToTheRowsGiven) {
    s.map.code_file = "job";
    s.map.reflections_file = "r.fou";
    s.map.group_symbol = "P 1";
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, s.map.cell));
    const int n = 12;
    // The row count is sent as a changed field, without a button press, so that the grid has its
    // 12 rows before the next step fills them.
    kit.form_steps.push_back({{{118, 1005, "1"}, {118, 1268, std::to_string(n)}},
                              Form_Message{Form_Message_Kind::Field_Changed, 118, 1268, 1268, 0}});
    std::vector<LTCX_UI::Recording_Kit::Form_Edit> e;
    for (int r = 1; r <= n; ++r) {
        // Grid edits also carry column and row, both counted from 1. Column 1 takes the label.
        e.push_back({118, 1007, "C" + std::to_string(r), 1, r});
        // Columns 2 to 6 take numbers that differ within a row: row 12 gets 0.32 in column 2 and
        // 0.72 in column 6.
        for (int c = 2; c <= 6; ++c) e.push_back({118, 1007, std::to_string(0.01 * r + 0.1 * c), c, r});
    }
    kit.form_steps.push_back({e, Form_Message{Form_Message_Kind::Push_Button, 116, 1, 0, 0}});
    Edit_Command(s, 118);
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    ASSERT_EQ(s.map.atoms.N_Atoms, n);
    ASSERT_EQ(s.map.atoms.Atom.size(), std::size_t(n));
    // Row 12 of the grid is index 11 of the list. Its first coordinate comes from column 2 and
    // Biso from column 6.
    EXPECT_EQ(s.map.atoms.Atom[11].Label, "C12");
    EXPECT_FLOAT_EQ(s.map.atoms.Atom[11].X[0], 0.12f + 0.2f);
    EXPECT_FLOAT_EQ(s.map.atoms.Atom[11].Biso, 0.12f + 0.6f);
}

TEST_F(Session, CommandLineNamesAreRunOrRefused) {
    // An existing input: fourier runs once and its map is loaded.
    Write(dir / "job.inp", "END\n");
    Write(dir / "count", "");
    // Each run adds one line to count, so the file tells how often the program was started. The
    // exit code 1 makes the run fail, which is why one error is expected below.
    Write(dir / "fake.sh",
          "#!/bin/sh\necho run >> count\nexit 1\n");
    ::chmod((dir / "fake.sh").c_str(), 0755);
    s.fourier_program = (dir / "fake.sh").string();
    // Given without its extension, the name must still lead to job.inp.
    s.args = {"job"};
    kit.messages.push_back(Message{Message_Type::Close_Request, LTCX_UI::Main_Window});
    Fourier_GUI_Main(s);
    EXPECT_EQ(Read(dir / "count"), "run\n");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Error executing Fourier Calculations"), std::string::npos);
    // A name without a file: the message, nothing run.
    LTCX_UI::Recording_Kit kit2;
    // A fresh kit and state keep the boxes of the first run out of the search below.
    Jorren_State t(kit2);
    t.settings.home = dir.string();
    // The same script is set, so an unwanted run would add a second line to count.
    t.fourier_program = s.fourier_program;
    t.args = {"nothing_here.inp"};
    kit2.messages.push_back(Message{Message_Type::Close_Request, LTCX_UI::Main_Window});
    Fourier_GUI_Main(t);
    EXPECT_EQ(Read(dir / "count"), "run\n");
    bool named = false;
    for (const std::string& c : kit2.Calls_Named("Show_Message_Box"))
        named = named || c.find("Input Control File Not Found") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_FALSE(kit2.Menu_Enabled(Cmd_Plot));
}

TEST_F(Session, MenuStatesAreKeptAndGivenBack) {
    Start_Main_Window(s);
    Enable_Edit_And_Calculations(s, true);
    // Plot on and Save off: with opposite values, a restore that set all items alike would fail.
    kit.Set_Menu_Enabled(Cmd_Plot, true);
    kit.Set_Menu_Enabled(Cmd_Save, false);
    Save_Menu_States(s);
    Enable_Edit_And_Calculations(s, false);
    for (int id : {Cmd_Plot, Cmd_Save, Cmd_Print_File, Cmd_Fourier_Program}) kit.Set_Menu_Enabled(id, false);
    // Both items now hold the reverse of what was saved, so the checks below pass only if the
    // restore really acts.
    kit.Set_Menu_Enabled(Cmd_Save, true);
    Restore_Menu_States(s);
    EXPECT_TRUE(kit.Popup_Enabled("&Edit"));
    EXPECT_TRUE(kit.Menu_Enabled(Cmd_Plot));
    EXPECT_FALSE(kit.Menu_Enabled(Cmd_Save));
}

TEST_F(Session, AboutHelpAndPrinting) {
    Show_About(s);
    EXPECT_EQ(kit.Calls_Named("Dialog_Put_String").size(), 2u);
    EXPECT_NE(kit.Calls_Named("Dialog_Put_String")[0].find("March - 2007"), std::string::npos);
    EXPECT_NE(kit.Calls_Named("Dialog_Put_String")[1].find("04.06"), std::string::npos);
    // Help: nothing without a program folder, else the opener gets the page.
    Write(dir / "opener.sh", "#!/bin/sh\necho \"$1\" > opened.tmp\nmv opened.tmp opened\n");
    ::chmod((dir / "opener.sh").c_str(), 0755);
    s.opener = (dir / "opener.sh").string();
    Show_Help(s);
    s.settings.program_folder = "/suite";
    Show_Help(s);
    // The opener may still be running when Show_Help returns, so the test waits up to 200 times 10
    // ms, or 2 seconds. The script renames its finished file to opened, so once that name exists
    // its text is complete.
    for (int i = 0; i < 200 && !fs::exists(dir / "opened"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Read(dir / "opened"), "/suite/Html/fourier.html\n");
    // Printing: the file chosen, printed to the PDF chosen.
    Write(dir / "job.fout", "listing line\n");
    kit.file_choices.push_back({true, (dir / "job.fout").string()});
    kit.save_choices.push_back({true, (dir / "job.pdf").string()});
    Print_Text_File(s);
    ASSERT_EQ(kit.Calls_Named("Print_Text_File").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Print_Text_File")[0].find("job.pdf"), std::string::npos);
    EXPECT_NE(kit.Calls_Named("Select_Open_File")[0].find("Print Fourier Files"), std::string::npos);
}

TEST_F(Session, AnAtomsFileWithoutAtomsIsKeptThroughTheAtomsPage) {
    s.map.code_file = "job";
    s.map.reflections_file = "r.fou";
    s.map.group_symbol = "P 1";
    s.map.atoms_file = "Sites.atm";
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, s.map.cell));
    // No field is edited; the page is only opened and confirmed, which must not lose the file
    // name.
    kit.form_steps.push_back({{}, Form_Message{Form_Message_Kind::Push_Button, 116, 1, 0, 0}});
    Edit_Command(s, 118);
    const auto radios = kit.Calls_Named("Form_Put_Radio");
    // The atom list is empty, yet the file name alone makes the page choose 1003 and not 1004.
    EXPECT_NE(std::find(radios.begin(), radios.end(), "Form_Put_Radio(1003)"), radios.end());
    EXPECT_EQ(std::find(radios.begin(), radios.end(), "Form_Put_Radio(1004)"), radios.end());
    EXPECT_EQ(s.map.atoms_file, "Sites.atm");
    kit.save_choices.push_back({true, (dir / "job.inp").string()});
    Save_Input(s);
    EXPECT_NE(Read(dir / "job.inp").find(" File atom Sites.atm\n"), std::string::npos);
}

TEST_F(Session, OnWindowsTheSettingsAreWrittenWhereTheyAreRead) {
    s.settings.os_tag = "WIND";
    // The two folders differ on purpose: the file must land in korvel's, and the one jorren names
    // must not even be created, although "JORREN" is passed.
    s.settings.korvel = (dir / "suite").string();
    s.settings.jorren = (dir / "elsewhere").string();
    fs::create_directories(dir / "suite");
    s.plot.background_colour = 12345;
    ASSERT_TRUE(Write_Settings(s, "JORREN"));
    EXPECT_TRUE(fs::exists(dir / "suite" / "jorren.set"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    Jorren_State t(kit);
    // Only the settings are copied, not the plot values, so the colour checked below has to come
    // from the file.
    t.settings = s.settings;
    Read_Settings(t);
    EXPECT_EQ(t.plot.background_colour, 12345);
    // Neither variable: the current folder, both ways.
    s.settings.korvel.clear();
    // The jorren folder is still set here, yet the path is the bare file name, so that folder
    // plays no part in it.
    EXPECT_EQ(Settings_Path(s), "jorren.set");
}

}  // namespace

namespace {

// Every button of the three toolbars shows a picture of its own.
TEST(Toolbars, EveryButtonHasAPictureOfItsOwn) {
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // faults themselves, and the id tells which toolbar has them.
    for (const LTCX_UI::Toolbar* bar : {&Jorren::Main_Toolbar(), &Jorren::Plot_Toolbar_1(), &Jorren::Plot_Toolbar_2()})
        EXPECT_EQ(LTCX_UI::Picture_Faults(*bar), std::vector<std::string>{}) << bar->id;
}

}  // namespace
