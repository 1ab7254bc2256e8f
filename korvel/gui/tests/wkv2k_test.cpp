// The GUI shell on the recording kit, with fakes in the entry-point table:
// every run records the job it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/kv2k_main.hpp"
#include "gui/sequential_dialog.hpp"
#include "gui/tests/gui_folder.hpp"
#include "gui/wkv2k_main.hpp"
#include "state/console_hooks.hpp"
#include "state/entry_points.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "ui/recording_kit.hpp"

namespace Korvel {
namespace {

using namespace LTCX_UI;
using Testing::Gui_Folder;
using Testing::Read_File;

// Menu commands are addressed to the main window and carry the command number as their third
// field.
Message Menu(int id) { return Message{Message_Type::Menu_Command, Main_Window, id}; }
// Window 2 is the plot window. The 0 fills the command field, which a mouse message does not use,
// and the positions in these tests are fractions between 0 and 1.
Message Mouse(Message_Type t, Mouse_Button b, double x, double y) { return Message{t, 2, 0, b, x, y}; }

// The console pane as it stood when the shell closed the kit.
struct Closing_Kit : Recording_Kit {
    std::string pane_at_close;
    // The text is copied before the base class closes, so that tests can read the pane after Main
    // has returned.
    void Close() override {
        pane_at_close = Pane_Text(1);
        Recording_Kit::Close();
    }
};

// A shell whose reading, refining and output steps are replaced by fakes, so that a test sees
// which jobs the shell starts and with what names. Tests set up the files, the queued messages and
// the options, call Main, and then compare `runs` and the kit's record.
struct Shell_Run {
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    Closing_Kit kit;
    std::vector<std::string> runs;  // "<code> | <data><ext> | multi | mode"
    Wkv2k_Options options;

    Shell_Run() {
        Entry_Points& e = job->entry_points;
        // The reader's entry point is where a run is logged, because the shell has settled the
        // names, the pattern flag and the mode by then. Code abc with data abc.dat in normal mode
        // gives "abc | abc.dat | single | 0". The lambda keeps `this`, so a Shell_Run must not be
        // moved.
        e.READ_KVC = [this](Job_State& j, std::optional<int>) {
            const Shell_State& s = j.shell;
            runs.push_back(s.CODEFIL[0] + " | " + s.CODEFIL[1] + s.DATA_EXT[1] + " | " +
                           (s.MULTI_PATTERN ? "multi" : "single") + " | " + std::to_string(s.SEQ_MODE));
        };
        // These do nothing, so the control files in the tests need no more content than the head
        // the shell itself scans. A test that needs the state during a run puts its own ITER here
        // before calling Main.
        e.WRITE_OUT = [](Job_State&) {};
        e.ITER = [](Job_State&, int&, int) {};
        e.EXPUT = [](Job_State&, int) {};
    }
    int Main(std::vector<std::string> args) { return WKV2K_MAIN(kit, *job, args, options); }
    // Empty until the shell has closed the kit, so it is of use only after Main.
    std::string Pane() { return kit.pane_at_close; }
    std::vector<std::string> Boxes() { return kit.Calls_Named("Show_Message_Box"); }
};

// The text of the control file comes last with a default, so the rows can leave it out. The
// default has neither NPATT nor a job value, which makes the runs single-pattern ones that need a
// data file.
struct Command_Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> args;
    std::vector<std::string> runs;
    const char* kvc_text = "title\n";
};

TEST(Wkv2k, CommandLines) {
    const Command_Case cases[] = {
        {"seq starts the series", {"ref.kvc", "abc1.dat", "abc2.dat"}, {"seq", "ref", "abc", "1", "2"},
         {"ref | abc1.dat | single | 1", "ref | abc2.dat | single | 1"}},
        {"so does CYCLIC", {"ref.kvc", "abc1.dat"}, {"CYCLIC", "ref", "abc", "1", "1"}, {"ref | abc1.dat | single | 1"}},
        {"a quoted name with blanks stays whole", {"my ref.kvc", "abc1.dat"}, {"seq", "my ref", "abc", "1", "1"},
         {"my ref | abc1.dat | single | 1"}},
        {"abc.KVC gives abc", {"abc.kvc", "abc.dat"}, {"abc.KVC"}, {"abc | abc.dat | single | 0"}},
        {"abc.txt keeps its extension", {"abc.txt.kvc", "abc.txt.dat"}, {"abc.txt"}, {"abc.txt | abc.txt.dat | single | 0"}},
        {"a code with points names its file", {"MnF2_136.499.kvc", "MnF2_136.499.dat"}, {"MnF2_136.499.kvc"},
         {"MnF2_136.499 | MnF2_136.499.dat | single | 0"}},
        {"quotes around the name", {"abc.kvc", "abc.dat"}, {"\"abc.kvc\""}, {"abc | abc.dat | single | 0"}},
        {"a second argument names the data", {"abc.kvc", "abc.dat", "d.xy"}, {"abc", "d.xy"}, {"abc | d.xy | single | 0"}},
        {"a name without a point is tried as .dat", {"abc.kvc", "d.dat"}, {"abc", "d"}, {"abc | d.dat | single | 0"}},
        {"or accepted for its .int", {"abc.kvc", "d.int"}, {"abc", "d"}, {"abc | d.dat | single | 0"}},
        {"a missing second argument falls back to the search", {"abc.kvc", "abc.uxd"}, {"abc", "none"},
         {"abc | abc.uxd | single | 0"}},
        {".dat before .uxd", {"abc.kvc", "abc.dat", "abc.uxd"}, {"abc"}, {"abc | abc.dat | single | 0"}},
        {"abc1.int records .int", {"abc.kvc", "abc1.int"}, {"abc"}, {"abc | abc.int | single | 0"}},
        {"the last candidate", {"abc.kvc", "abc.xys"}, {"abc"}, {"abc | abc.xys | single | 0"}},
    };
    for (const Command_Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gui_Folder folder("cmd");
        for (const auto& f : c.files) folder.Write(f, f.ends_with(".kvc") ? c.kvc_text : "x\n");
        Shell_Run r;
        EXPECT_EQ(r.Main(c.args), 0);
        EXPECT_EQ(r.runs, c.runs);
        // No file dialog may appear: the names must be settled from the arguments and the folder
        // alone.
        EXPECT_TRUE(r.kit.Calls_Named("Select_Open_File").empty());
        // The two mode entries of the menu exclude each other, and the first word of the command
        // line decides which is checked.
        EXPECT_EQ(r.kit.Menu_Check(Cmd_Sequential), c.args[0] == "seq" || c.args[0] == "CYCLIC");
        EXPECT_EQ(r.kit.Menu_Check(Cmd_Normal), !(c.args[0] == "seq" || c.args[0] == "CYCLIC"));
    }
}

// The first word of a series as kv2k's page gives it ("any first word that
// begins with either, in any case"), through both programs: the words after
// it are the series' parameters, whatever its length; a job named by any
// other word is run as a job.
TEST(Wkv2k, SeriesFirstWordsOfBothPrograms) {
    struct Case {
        const char* first;
        bool series;
    };
    // The first three letters decide, so "se" is too short to start a series and is taken as the
    // code of a job.
    const Case cases[] = {{"seq", true},  {"SEQ", true},    {"sequential", true}, {"SEQUENTIAL", true},
                          {"cyc", true},  {"cycles", true}, {"Cycles", true},     {"se", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Gui_Folder folder("first_word");
        // The folder holds what both readings need, a numbered series for ref and a job named se,
        // so a wrong choice shows up as a different run and not as a failure to find files.
        for (const char* f : {"ref.kvc", "abc1.dat", "abc2.dat", "se.kvc", "se.dat"}) folder.Write(f, "title\n");
        const std::vector<std::string> args =
            c.series ? std::vector<std::string>{c.first, "ref", "abc", "1", "2"} : std::vector<std::string>{c.first};
        // A job: the window program finds its data file, the console one
        // leaves the extension to the reader.
        const std::vector<std::string> series_runs{"ref | abc1.dat | single | 1", "ref | abc2.dat | single | 1"};
        const std::vector<std::string> runs = c.series ? series_runs : std::vector<std::string>{"se | se | single | 0"};
        Shell_Run window;
        EXPECT_EQ(window.Main(args), 0);
        // The window program adds .dat to the recorded job because it searches for the data
        // itself. In a series both programs must record the same runs.
        EXPECT_EQ(window.runs, c.series ? series_runs : std::vector<std::string>{"se | se.dat | single | 0"}) << "wkv2k";
        Shell_Run console;
        std::ostringstream screen;
        std::istringstream no_input;
        // The console program writes its messages to `screen`, which is printed if the exit code
        // is wrong. The empty input keeps the test from waiting on the keyboard.
        console.job->run.hooks = std::make_unique<Console_Hooks>(screen, no_input);
        EXPECT_EQ(KV2K_MAIN(*console.job, args, screen, Kv2k_Options{"LIN", true}), 0) << screen.str();
        EXPECT_EQ(console.runs, runs) << "kv2k";
    }
}

// Options are answered before any window, and never opened as files.
TEST(Wkv2k, OptionsAreAnsweredWithoutAWindow) {
    struct Case {
        const char* option;
        int exit;
        const char* text;
    };
    // An unknown option ends with 2 and a message on the standard output; it is not tried as the
    // code of a job.
    for (const Case c : {Case{"--help", 0, "Usage: wkv2k"}, Case{"-h", 0, "Usage: wkv2k"},
                         Case{"--version", 0, "wkv2k (Korvel.2k)"}, Case{"--no-wait", 2, "unknown option --no-wait"}}) {
        SCOPED_TRACE(c.option);
        Gui_Folder folder("opt");
        Shell_Run r;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(r.Main({c.option}), c.exit);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
        EXPECT_TRUE(r.runs.empty());
        EXPECT_TRUE(r.kit.Calls_Named("Open_Main_Window").empty());
        EXPECT_TRUE(r.Boxes().empty());
    }
}

// The second argument names a data file that exists, and it still must not appear in the run: the
// head of the control file is looked at first. NPATT leaves the data name empty, while a job value
// such as 2 or -3 puts the code there without an extension.
TEST(Wkv2k, HeadOfTheControlFileSkipsTheDataSearch) {
    struct Case {
        const char* what;
        const char* kvc;
        const char* run;
    } cases[] = {
        {"NPATT in the first ten lines", "title\n! c\nNPATT 2 1 1\n", "m |  | multi | 0"},
        {"job value 2 below !Job", "title\n!Job Npr\n   2   7\n", "m | m | multi | 0"},
        {"job value -3", "title\n!Job Npr\n  -3   7\n", "m | m | multi | 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gui_Folder folder("head");
        folder.Write("m.kvc", c.kvc);
        folder.Write("data.dat");
        Shell_Run r;
        r.Main({"m", "data.dat"});
        EXPECT_EQ(r.runs, std::vector<std::string>{c.run});
    }
}

TEST(Wkv2k, NoDataFileAsksAndRunsEvenWhenCancelled) {
    Gui_Folder folder("ask");
    folder.Write("abc.kvc");
    Shell_Run r;
    // The false stands for a dialog closed without a choice. The run then goes ahead with an empty
    // data name and extension, which leaves the blank field in the record.
    r.kit.file_choices.push_back({false, ""});
    r.Main({"abc"});
    ASSERT_EQ(r.kit.Calls_Named("Select_Open_File").size(), 1u);
    EXPECT_NE(r.kit.Calls_Named("Select_Open_File")[0].find("\"Select data file\""), std::string::npos);
    EXPECT_EQ(r.runs, std::vector<std::string>{"abc |  | single | 0"});
}

TEST(Wkv2k, WindowPanesBannerAndDirectoryFile) {
    Gui_Folder folder("window");
    folder.Write("abc.kvc");
    folder.Write("abc.dat");
    Shell_Run r;
    r.Main({"abc"});
    EXPECT_EQ(r.kit.Calls_Named("Open_Main_Window").size(), 1u);
    EXPECT_NE(r.kit.Calls_Named("Open_Main_Window")[0].find("\"Korvel Program\""), std::string::npos);
    // The default fraction 0.7 of a 1920x1080 screen: 0.7 * 1920 = 1344 and 0.7 * 1080 = 756.
    EXPECT_NE(r.kit.Calls_Named("Open_Main_Window")[0].find("-> 1344x756"), std::string::npos);
    EXPECT_EQ(r.kit.Calls_Named("Open_Text_Pane")[0], "Open_Text_Pane(1, read-only)");
    // Banner lines behind " => " without their indentation; blank lines stay blank.
    const std::string pane = r.Pane();
    EXPECT_NE(pane.find("\n => ** PROGRAM Korvel.2k (Version 6.30 - Sep2018-Vintor) **\n"), std::string::npos);
    EXPECT_NE(pane.find("\n => (Multi_Pattern:  Linux-version)\n\n"), std::string::npos);
    // Exit records the folder and the job.
    EXPECT_EQ(Read_File(folder.root / "home" / ".korvel_dir"), folder.Dir() + "\nabc\n");
}

// The record of the folder and the job, written at a run and at the exit:
// one that cannot be written is said, naming the file and the reason.
TEST(Wkv2k, AFolderRecordThatCannotBeWrittenIsSaid) {
    for (const bool run : {false, true}) {
        Gui_Folder folder(run ? "record_run" : "record_exit");
        folder.Write("abc.kvc");
        folder.Write("abc.dat");
        const std::filesystem::path record = folder.root / "home" / ".korvel_dir";
        std::filesystem::create_directories(record);  // a folder where the file goes: no rename over it
        Shell_Run r;
        // The run from the command line writes no record, so without a message there is one box,
        // from the exit. Cmd_Run repeats the job and writes the record as well, which makes two
        // boxes and two runs.
        if (run) r.kit.messages = {Menu(Cmd_Run)};
        EXPECT_EQ(r.Main({"abc"}), 0);
        const auto boxes = r.Boxes();
        ASSERT_EQ(boxes.size(), run ? 2u : 1u);
        for (const std::string& b : boxes)
            EXPECT_NE(b.find("! The folder record is not kept: Cannot replace " + record.lexically_normal().string() +
                             " (Is a directory) !"),
                      std::string::npos)
                << b;
        EXPECT_EQ(r.runs.size(), run ? 2u : 1u);  // the runs themselves go on
    }
}

// The file is read from the home folder before the window is opened. A half gives 960x540; a value
// out of range, a line without its equals sign and a word all leave the default 1344x756.
TEST(Wkv2k, WindowFractionFromTheDimensionFile) {
    struct Case {
        const char* dim;
        const char* size;
    } cases[] = {
        {"MaxPOINT = 1000\nshorten = 0.5\n", "-> 960x540"},
        {"shorten = 1.5\n", "-> 1344x756"},
        {"shorten = 0\n", "-> 1344x756"},
        {"shorten 0.5\n", "-> 1344x756"},
        {"shorten = abc\n", "-> 1344x756"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dim);
        Gui_Folder folder("dim");
        Testing::Write_File(folder.root / "home" / "korvel.dim", c.dim);
        Shell_Run r;
        // Without arguments the window opens and no job is started, which is enough to see its
        // size.
        r.Main({});
        EXPECT_NE(r.kit.Calls_Named("Open_Main_Window")[0].find(c.size), std::string::npos);
    }
}

TEST(Wkv2k, StartWithoutArgumentsRestoresTheFolder) {
    Gui_Folder folder("restore");
    std::filesystem::create_directories(folder.root / "work");
    // The leading blanks and the absent final slash show that the line is tidied before use: the
    // file dialog below is offered the same folder trimmed and with a slash.
    Testing::Write_File(folder.root / "home" / ".korvel_dir", "  " + (folder.root / "work").string() + "\nold\n");
    Shell_Run r;
    r.kit.file_choices.push_back({false, ""});
    r.kit.messages = {Menu(Cmd_Load), Menu(Cmd_Exit)};
    r.Main({});
    ASSERT_EQ(r.kit.Calls_Named("Select_Open_File").size(), 1u);
    EXPECT_NE(r.kit.Calls_Named("Select_Open_File")[0].find("\"" + (folder.root / "work").string() + "/\""),
              std::string::npos);
    // The recorded folder becomes the current folder of the process, so relative names are then
    // looked up there.
    EXPECT_EQ(std::filesystem::current_path(), folder.root / "work");
    EXPECT_TRUE(r.runs.empty());  // a cancelled Load runs nothing
    // The job line is written empty although "old" stood there: the folder is restored from the
    // record, the job is not.
    EXPECT_EQ(Read_File(folder.root / "home" / ".korvel_dir"), (folder.root / "work").string() + "/\n\n");
}

// Choosing abc.new starts the job abc. The new text takes the place of abc.kvc, and the text it
// replaces is kept as abc.kvc.old, so the order is to save first and replace after.
TEST(Wkv2k, LoadOfANewFileKeepsTheOldControlFile) {
    Gui_Folder folder("new");
    folder.Write("abc.kvc", "old title\n!Job\n 0\n");
    folder.Write("abc.new", "new title\n!Job\n 0\n");
    folder.Write("abc.dat");
    Shell_Run r;
    r.kit.file_choices.push_back({true, folder.Dir() + "abc.new"});
    r.kit.messages = {Menu(Cmd_Load)};
    r.Main({});
    EXPECT_EQ(r.runs, std::vector<std::string>{"abc | abc.dat | single | 0"});
    EXPECT_EQ(Read_File(folder.root / "abc.kvc"), "new title\n!Job\n 0\n");
    EXPECT_EQ(Read_File(folder.root / "abc.kvc.old"), "old title\n!Job\n 0\n");
}

// On this path the pattern flag follows NPATT and not the job value: -3 without NPATT runs as
// single, while the same value on the command line runs as multi. Values 2 and -3 need no data, so
// the code stands alone in the data field; 0 and -2 search for abc.dat.
TEST(Wkv2k, LoadReadsTheJobValue) {
    struct Case {
        const char* what;
        const char* kvc;
        const char* run;
    } cases[] = {
        {"job 2 needs no data file", "t\n! flags\nNPATT\n   2   7\n", "abc | abc | multi | 0"},
        {"job -3 neither", "t\n! flags\n  -3   7\n", "abc | abc | single | 0"},
        {"job -2 does", "t\n! flags\n  -2   7\n", "abc | abc.dat | single | 0"},
        {"W_PAT lines are skipped", "t\nW_PAT 1\n   0   7\n", "abc | abc.dat | single | 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gui_Folder folder("job");
        folder.Write("abc.kvc", c.kvc);
        folder.Write("abc.dat");
        Shell_Run r;
        r.kit.file_choices.push_back({true, folder.Dir() + "abc.kvc"});
        r.kit.messages = {Menu(Cmd_Load)};
        r.Main({});
        EXPECT_EQ(r.runs, std::vector<std::string>{c.run});
    }
}

TEST(Wkv2k, RunBeforeAnyJobShowsTheBoxAndALaterLoadRuns) {
    Gui_Folder folder("first");
    folder.Write("abc.kvc");
    folder.Write("abc.dat");
    Shell_Run r;
    r.kit.file_choices.push_back({true, folder.Dir() + "abc.kvc"});
    // The first Run has no job to repeat and must end in a box with the message loop still alive.
    // Load then starts the job, and the second Run repeats it, which gives the two equal records.
    r.kit.messages = {Menu(Cmd_Run), Menu(Cmd_Load), Menu(Cmd_Run)};
    EXPECT_EQ(r.Main({}), 0);
    const auto boxes = r.Boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"Stop/Warning Box\", OK, stop"), std::string::npos);
    EXPECT_EQ(r.runs, (std::vector<std::string>{"abc | abc.dat | single | 0", "abc | abc.dat | single | 0"}));
    EXPECT_EQ(Read_File(folder.root / "home" / ".korvel_dir"), folder.Dir() + "\nabc\n");
}

TEST(Wkv2k, EditKvcShowsAMissingEditorInTheErrorBox) {
    Gui_Folder folder("edit");
    folder.Write("abc.kvc");
    folder.Write("abc.dat");
    Shell_Run r;
    // The options are handed over when Main is called, so the editor has to be set before that.
    r.options.editor = (folder.root / "no_such_editor").string();
    r.kit.messages = {Menu(Cmd_Edit_Kvc)};
    r.Main({"abc"});
    const auto boxes = r.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("no_such_editor"), std::string::npos);
    // The title and the exclamation icon tell this box from the "Stop/Warning Box" of a failed
    // run.
    EXPECT_NE(boxes[0].find("\"Error Message\", OK, exclamation"), std::string::npos);
}

TEST(Wkv2k, EditKvcStartsTheEditorWithoutWaiting) {
    Gui_Folder folder("edit1");
    folder.Write("abc.kvc");
    folder.Write("abc.dat");
    // The script writes its first argument to a relative path. The file therefore shows two
    // things: that the editor is given the bare name abc.kvc, and that it is started in the folder
    // of the job.
    folder.Write("editor.sh", "#!/bin/sh\necho \"$1\" > edited.txt\n");
    std::filesystem::permissions(folder.root / "editor.sh", std::filesystem::perms::owner_all);
    Shell_Run r;
    r.options.editor = (folder.root / "editor.sh").string();
    r.kit.messages = {Menu(Cmd_Edit_Kvc)};
    r.Main({"abc"});
    EXPECT_TRUE(r.Boxes().empty());
    // The shell does not wait for the editor, so the file may appear after Main has returned. The
    // loop looks up to 200 times at 10 ms, about two seconds, and ends as soon as there is text.
    for (int k = 0; k < 200 && Read_File(folder.root / "edited.txt").empty(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Read_File(folder.root / "edited.txt"), "abc.kvc\n");
}

TEST(Wkv2k, EditKvcBeforeAnyJobDoesNothing) {
    Gui_Folder folder("edit0");
    Shell_Run r;
    // An editor that cannot be started is chosen on purpose: any attempt to start it would raise a
    // box, so the absence of boxes shows that none was made.
    r.options.editor = (folder.root / "no_such_editor").string();
    r.kit.messages = {Menu(Cmd_Edit_Kvc)};
    r.Main({});
    EXPECT_TRUE(r.Boxes().empty());
}

// ---- the mouse zoom --------------------------------------------------------------

// A run that leaves pattern 1 with points and draws it once.
void Plotting_Run(Shell_Run& r) {
    // This replaces the recording fake, so `runs` stays empty in the tests that use it. The
    // dimensions must be set before the arrays are allocated from them, and the points can be
    // filled in only after that.
    r.job->entry_points.READ_KVC = [](Job_State& j, std::optional<int>) {
        j.dims = Run_Dimensions{1, 64, 16, 8, 8};
        ALLOCATE_WORK_ARRAYS(j);
        j.setup.pattern[0].NPTS = 11;
        // Eleven points from (10, 100) to (20, 200) in steps of 1 and 10. The positions and limits
        // expected by the zoom test rest on these values.
        for (std::size_t i = 0; i < 11; ++i) {
            j.work.point.TXV(i, 0) = 10.0f + float(i);
            j.work.point.Y(i, 0) = 100.0f + 10.0f * float(i);
        }
        j.patt.pattern[0].Plot_Low = 10, j.patt.pattern[0].Plot_High = 20;
    };
    // One plot for each run, so further images in the record come from the mouse, expose and
    // resize messages.
    r.job->entry_points.ITER = [](Job_State& j, int&, int) { PLOT_CYCLE(j, 1); };
}

// The queue holds three gestures with a menu command between them. The commands draw nothing but
// leave a check mark in the record, which lets the test count the drawing calls of each gesture
// separately.
TEST(Wkv2k, MouseZoom) {
    Gui_Folder folder("zoom");
    folder.Write("abc.kvc");
    folder.Write("abc.dat");
    Shell_Run r;
    Plotting_Run(r);
    r.kit.messages = {
        // A click without a move draws nothing new.
        Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, 0.4, 0.4),
        Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, 0.4, 0.4),
        Menu(Cmd_Sequential),  // a marker in the record
        // A band from (0.15, 0.15) to (0.5, 0.85) zooms.
        Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, 0.15, 0.15),
        Mouse(Message_Type::Mouse_Move, Mouse_Button::None, 0.3, 0.5),
        Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, 0.5, 0.85),
        Menu(Cmd_Normal),
        // A right click restores the full range.
        Mouse(Message_Type::Mouse_Down, Mouse_Button::Right, 0.5, 0.5),
    };
    r.Main({"abc"});
    const auto& calls = r.kit.calls;
    // Finds the next call that begins with `s`, starting at `from`. Searching onward from the
    // previous mark matters because the same menu check may be recorded earlier, when the shell
    // starts.
    const auto at = [&](const std::string& s, std::vector<std::string>::const_iterator from) {
        return std::find_if(from, calls.cend(), [&](const std::string& c) { return c.starts_with(s); });
    };
    const auto count = [&](auto from, auto to, const std::string& name) {
        return std::count_if(from, to, [&](const std::string& c) { return c.starts_with(name); });
    };
    const auto click = at("Wait_Message() -> mouse down", calls.cbegin());
    const auto mark1 = at("Set_Menu_Check(40005, checked)", click);
    const auto mark2 = at("Set_Menu_Check(40006, checked)", mark1);
    // This one check covers all three marks: if an earlier one is not found, the search for the
    // next starts at the end and stays there.
    ASSERT_NE(mark2, calls.end());
    EXPECT_EQ(count(click, mark1, "Create_Image"), 0);
    EXPECT_EQ(count(click, mark1, "Rectangle"), 3);  // drawn, erased, drawn at the release
    EXPECT_EQ(count(mark1, mark2, "Create_Image"), 1);
    // The zoom: the band's corners in plot units. The full range is x 10 to
    // 20 and y 100 to 200 with step 8, so the plot units run from 76 to 208.
    EXPECT_EQ(count(mark1, mark2, "Set_Plot_Units(" + Record_Number(10) + ", " + Record_Number(15) + ", "), 1);
    // The right click comes last, so the last units set must be those of the full range: 100 - 3 *
    // 8 = 76 and 200 + 8 = 208.
    const auto last_units = r.kit.Calls_Named("Set_Plot_Units").back();
    EXPECT_EQ(last_units, "Set_Plot_Units(" + Record_Number(10) + ", " + Record_Number(20) + ", " +
                              Record_Number(76) + ", " + Record_Number(208) + ")");
    EXPECT_EQ(count(mark2, calls.cend(), "Create_Image"), 1);
    // Move messages are wanted only while a band is being drawn, so the reporting must be off
    // again at the end.
    EXPECT_FALSE(r.kit.mouse_moves_reported());
}

// ---- the sequential mode ---------------------------------------------------------

TEST(Wkv2k, SequentialDialogRunsTheSeries) {
    Gui_Folder folder("dialog");
    folder.Write("ref.kvc");
    folder.Write("abc1.dat");
    folder.Write("abc2.dat");
    folder.Write("abc3.dat");
    Shell_Run r;
    // Cmd_Sequential only switches the mode; it is Cmd_Load that then opens the options dialog in
    // place of the file dialog.
    r.kit.messages = {Menu(Cmd_Sequential), Menu(Cmd_Load)};
    // A dialog step holds the texts to enter, the boxes to tick and the button that ends it. The
    // first number is larger than the last, so the series must run downwards from 3 to 2 and leave
    // abc1.dat alone.
    r.kit.dialog_steps.push_back(
        {{{Seq_Code, "ref"}, {Seq_Data_Code, "abc"}, {Seq_Extension, "dat"}, {Seq_First, "3"}, {Seq_Last, "2"}},
         {{Seq_Save_Prf, true}},
         Seq_OK});
    r.Main({});
    EXPECT_EQ(r.runs, (std::vector<std::string>{"ref | abc3.dat | single | 1", "ref | abc2.dat | single | 1"}));
    EXPECT_EQ(r.kit.Calls_Named("Dialog_Load")[0].rfind("Dialog_Load(101, \"Korvel Sequential Options\"", 0), 0u);
    EXPECT_TRUE(folder.Has("ref.log"));
    // The control file is copied under this name for a series, since the runs of the series share
    // ref.kvc.
    EXPECT_TRUE(folder.Has("ref_init_save.kvc"));
    EXPECT_NE(r.Pane().find("Number of processed files:"), std::string::npos);
}

// Both abc1.dat and abc1.xy exist, so the extension field alone decides which is run, and a point
// typed before it is not doubled. The word multi_pattern as data code runs both numbers without
// looking for data files. A blank code and Cancel both run nothing, but only Cancel leaves a line
// in the pane.
TEST(Wkv2k, SequentialDialogEdgeCases) {
    struct Case {
        const char* what;
        Dialog_Step step;
        std::vector<std::string> runs;
        const char* pane;  // a text the console shows, or none
    } cases[] = {
        {"a blank extension is .dat", {{{Seq_Code, "ref"}, {Seq_Data_Code, "abc"}, {Seq_First, "1"}, {Seq_Last, "1"}}, {}, Seq_OK},
         {"ref | abc1.dat | single | 1"}, nullptr},
        {"an extension with its point", {{{Seq_Code, "ref"}, {Seq_Data_Code, "abc"}, {Seq_Extension, ".xy"}, {Seq_First, "1"}, {Seq_Last, "1"}}, {}, Seq_OK},
         {"ref | abc1.xy | single | 1"}, nullptr},
        {"multi_pattern in the data field", {{{Seq_Code, "ref"}, {Seq_Data_Code, "multi_pattern"}, {Seq_First, "1"}, {Seq_Last, "2"}}, {}, Seq_OK},
         {"ref | multi_pattern1.dat | multi | 1", "ref | multi_pattern2.dat | multi | 1"}, nullptr},
        {"a blank code returns silently", {{{Seq_Data_Code, "abc"}, {Seq_First, "1"}, {Seq_Last, "1"}}, {}, Seq_OK}, {}, nullptr},
        {"cancel", {{}, {}, Seq_Cancel}, {}, "Sequential run of Korvel cancelled!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gui_Folder folder("dialogs");
        for (const char* f : {"ref.kvc", "abc1.dat", "abc1.xy"}) folder.Write(f);
        Shell_Run r;
        r.kit.messages = {Menu(Cmd_Sequential), Menu(Cmd_Load)};
        r.kit.dialog_steps.push_back(c.step);
        r.Main({});
        EXPECT_EQ(r.runs, c.runs);
        if (c.pane) {
            EXPECT_NE(r.Pane().find(c.pane), std::string::npos);
        }
        // A dialog that starts no series must not leave a log behind.
        if (c.runs.empty()) {
            EXPECT_FALSE(folder.Has("ref.log"));
        }
    }
}

TEST(Wkv2k, SequentialDialogBrowseFillsTheCode) {
    Gui_Folder folder("browse");
    Shell_Run r;
    r.kit.messages = {Menu(Cmd_Sequential), Menu(Cmd_Load)};
    // The folder name has a point of its own, so the test would notice if the path were cut at the
    // first point and not at the extension.
    r.kit.file_choices.push_back({true, "/data/v1.2/ref.kvc"});
    // Browse does not end the dialog: the first step uses up the file choice, and a second step is
    // needed to close it.
    r.kit.dialog_steps.push_back({{}, {}, Seq_Browse});
    r.kit.dialog_steps.push_back({{}, {}, Seq_Cancel});
    r.Main({});
    const auto puts = r.kit.Calls_Named("Dialog_Put_String");
    ASSERT_EQ(puts.size(), 2u);
    // The second text put into the dialog is the chosen path without .kvc, placed in the code
    // field.
    EXPECT_EQ(puts[1], "Dialog_Put_String(1007, \"/data/v1.2/ref\")");
}

TEST(Wkv2k, BadSequentialCommandRunsNothingAndTheWindowStays) {
    Gui_Folder folder("badseq");
    folder.Write("ref.kvc");
    Shell_Run r;
    r.kit.messages = {Menu(Cmd_Exit)};
    // The number of the last file is left out. The series is refused with a box, but the window
    // goes on serving messages and the program still ends with 0.
    EXPECT_EQ(r.Main({"seq", "ref", "abc", "1"}), 0);
    EXPECT_TRUE(r.runs.empty());
    EXPECT_NE(r.Pane().find("==> Error in command line! cmd_line=1"), std::string::npos);
    const auto boxes = r.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"Korvel stopped!\", \"Stop/Warning Box\""), std::string::npos);
    EXPECT_TRUE(Read_File(folder.root / "home" / ".korvel_dir").starts_with(folder.Dir()));
}

// The numbers may run downwards, and the data code may bring its own extension. With abc001.dat in
// the folder, the number 1 is written as 001 for the whole series. A number without a file is
// skipped, except with multi_pattern, where no file is looked for.
TEST(Wkv2k, SequentialCommandLines) {
    struct Case {
        const char* what;
        std::vector<std::string> files, args, runs;
    } cases[] = {
        {"an extension of its own, numbers downwards", {"ref.kvc", "abc1.xy", "abc2.xy", "abc3.xy"},
         {"seq", "ref", "abc.xy", "3", "1"}, {"ref | abc3.xy | single | 1", "ref | abc2.xy | single | 1", "ref | abc1.xy | single | 1"}},
        {"leading zeros found from the smallest number", {"ref.kvc", "abc001.dat", "abc002.dat"},
         {"seq", "ref", "abc", "1", "2"}, {"ref | abc001.dat | single | 1", "ref | abc002.dat | single | 1"}},
        {"gaps are skipped", {"ref.kvc", "abc1.dat", "abc3.dat"}, {"seq", "ref", "abc", "1", "3"},
         {"ref | abc1.dat | single | 1", "ref | abc3.dat | single | 1"}},
        {"multi_pattern runs every number", {"ref.kvc"}, {"sequential", "ref", "multi_pattern", "1", "2", "y"},
         {"ref | multi_pattern1.dat | multi | 1", "ref | multi_pattern2.dat | multi | 1"}},
        {"no data file under either numbering", {"ref.kvc"}, {"seq", "ref", "abc", "1", "2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gui_Folder folder("seqcmd");
        for (const auto& f : c.files) folder.Write(f);
        Shell_Run r;
        r.Main(c.args);
        EXPECT_EQ(r.runs, c.runs);
        // The saved control file and the log are there even in the last row, where no data file is
        // found and nothing is run.
        EXPECT_TRUE(folder.Has("ref_init_save.kvc"));
        EXPECT_TRUE(folder.Has("ref.log"));
    }
}

TEST(Wkv2k, SequentialTemperatureFile) {
    Gui_Folder folder("seqtemp");
    for (const char* f : {"ref.kvc", "abc1.dat"}) folder.Write(f);
    Shell_Run r;
    std::string temp;
    // Starts at -1 so that the expected 0 can only come from the fake ITER. The lambda holds these
    // locals by reference, which works because it is called while Main is still running.
    int count = -1;
    r.job->entry_points.ITER = [&](Job_State& j, int&, int) {
        temp = j.shell.TEMP_FROM_FILE ? j.shell.TEMP_FILE[0] : "";
        count = j.shell.SEQ_COUNT;
    };
    // No start count is given after the flags word, so the series counts from 0.
    r.Main({"seq", "ref", "abc", "1", "1", "nnnnn", "-temp", "temps.txt"});
    EXPECT_EQ(temp, "temps.txt");
    EXPECT_EQ(count, 0);
}

TEST(Wkv2k, ExposeAndResizeOfThePlot) {
    Gui_Folder folder("expose");
    folder.Write("abc.kvc");
    folder.Write("abc.dat");
    Shell_Run r;
    Plotting_Run(r);
    r.kit.messages = {Message{Message_Type::Expose, 2}, Message{Message_Type::Resize, 2, 0, Mouse_Button::None, 0, 0, 800, 300}};
    r.Main({"abc"});
    // An expose copies the finished image to the window again, while a resize has to draw a new
    // one for the new size. That gives three copies of two images.
    EXPECT_EQ(r.kit.Calls_Named("Copy_Image").size(), 3u);   // the cycle, the expose, the redrawing
    EXPECT_EQ(r.kit.Calls_Named("Create_Image").size(), 2u);
}

TEST(Wkv2k, SequentialCommandOptionsAndStartCount) {
    Gui_Folder folder("seqopt");
    for (const char* f : {"ref.kvc", "abc1.dat", "abc2.dat"}) folder.Write(f);
    Shell_Run r;
    std::vector<int> counts;
    // The count is read inside ITER, once for each data file, because it changes while the series
    // goes on.
    r.job->entry_points.ITER = [&counts](Job_State& j, int&, int) { counts.push_back(j.shell.SEQ_COUNT); };
    // The number after the flags word is the start count: abc1.dat runs with 10 and abc2.dat with
    // 11.
    r.Main({"seq", "ref", "abc", "1", "2", "nnnnn", "10"});
    EXPECT_EQ(counts, (std::vector<int>{10, 11}));
    EXPECT_NE(r.Pane().find("Number of processed files:"), std::string::npos);
}

}  // namespace
}  // namespace Korvel
