/*
 * Drives the program from its start to its exit on the recording kit and checks what it leaves
 * behind: boxes, menu texts, the window's size, the working directory and the files in the
 * settings folder. Settings files must be written before Start, which reads them. A test that
 * starts the program again puts a new state in place and fills in its environment first, so that
 * nothing is carried over except through those files. The working directory belongs to the whole
 * process and outlives a state, so tests set it back themselves where it matters. The parsing of
 * the command line and the rule for recent files are also called directly.
 */
#include "spectrel2006/tests/fixture.hpp"

namespace {

using namespace Spectrel2006;
using Testing::Spectrel_Test;
namespace fs = std::filesystem;
using LTCX_UI::Message_Type;

TEST_F(Spectrel_Test, StartsWithEmptyStoreMenuToolbarAndStatusBar) {
    // Without this file the start shows a box about missing preferences, and the check for no
    // boxes below would fail.
    Write_Default_Preferences();
    Start();
    EXPECT_EQ(s->config.OS_Tag, "LINU");
    EXPECT_EQ(s->config.Sep, "/");
    EXPECT_EQ(s->config.Pref_File, "sprl050.set");
    EXPECT_EQ(s->config.Korvel_Exe, "kv2k");
    EXPECT_EQ(s->config.Dicvol_Exe, "dicvol06");
    const auto open = kit.Calls_Named("Open_Main_Window");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(open[0].find("\"Spectrel-2006 Version: 0.50-2012\""), std::string::npos);
    EXPECT_NE(open[0].find("-> 800x500"), std::string::npos);
    EXPECT_EQ(kit.Calls_Named("Set_Status_Parts")[0], "Set_Status_Parts(4500, 1500, 1500, 1500, 0)");
    EXPECT_EQ(s->plot.Plot_Mode, "none");
    EXPECT_EQ(kit.Status_Text(5), "none");
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30101);
    EXPECT_TRUE(Boxes().empty());
    for (int id : {40140, 40221, 40216, 40219}) EXPECT_FALSE(kit.Menu_Enabled(id));
    EXPECT_EQ(kit.Menu_Text(40038), "1. <Empty>");
    EXPECT_FALSE(kit.Menu_Enabled(40038));
}

TEST_F(Spectrel_Test, PreferenceBoxesOfTheStartUp) {
    Start();  // no file
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              "Show_Message_Box(\"WARNING: No preferences file.\nDefault preferences will be used\nGo to <Options> "
              "menu, click on <Preferences>\nand then on <Save global preferences>\", \"Loading preferences file\", "
              "OK, information, default 1) -> OK");

    // The record is cleared so that the count of one box covers the second start only.
    kit.calls.clear();
    Write(Settings() / "sprl050.set", "<<<<< header\nline 2\n");
    s = std::make_unique<S_State>();
    s->env.home = (root_ / "home").string();
    s->env.korvel = (root_ / "suite").string();
    Start();
    ASSERT_EQ(Boxes().size(), 1u);
    // The message names the file, HOME/.kvs/sprl050.set, and the line.
    EXPECT_NE(Boxes()[0].find("ERROR: loading preferences file.\nError reading line 1 of main window preferences "
                              "values (" + (Settings() / "sprl050.set").string() +
                              ", line 3)\nDefault preferences will be used"),
              std::string::npos)
        << Boxes()[0];
    EXPECT_EQ(s->prefs.Graph2D_Title, "Plot multi file");
}

TEST_F(Spectrel_Test, UnknownSystemStops) {
    s->env.system = "plan9";
    // An unknown system ends the start with false before the main window is opened.
    EXPECT_FALSE(Start_Spectrel2006(kit, {}, *s));
    EXPECT_TRUE(Box_Shown("\"Fault: Unknown Operating System\", \"Error Message\""));
    EXPECT_TRUE(kit.Calls_Named("Open_Main_Window").empty());
}

TEST_F(Spectrel_Test, LastDirectoryFromTkrSetOrSpectrelDir) {
    Write_Default_Preferences();
    const auto data = root_ / "data";
    // The comment, the empty line and the blanks around the name must not hinder the reading, and
    // the second lastd does not displace the first. As spectrel.dir names another directory, the
    // result also shows that tkr.set goes before it.
    Write(Settings() / "tkr.set", "! a comment\n\n   lastd = " + data.string() + "\nlastd = /nowhere\n");
    Write(Settings() / "spectrel.dir", "/elsewhere\n");
    Start();
    EXPECT_EQ(s->config.Last_Directory, data.string());
    EXPECT_EQ(fs::current_path(), data);

    // Without tkr.set: spectrel.dir.
    fs::remove(Settings() / "tkr.set");
    Write(Settings() / "spectrel.dir", (root_ / "suite").string() + "\n");
    s = std::make_unique<S_State>();
    s->env.home = (root_ / "home").string();
    s->env.korvel = (root_ / "suite").string();
    Start();
    EXPECT_EQ(fs::current_path(), root_ / "suite");

    // Without KORVEL nothing is restored.
    s = std::make_unique<S_State>();
    // Only home is filled in, so env.korvel stays empty. The start before this one moved the
    // process to suite; going back to start first makes a wrongly restored directory visible.
    s->env.home = (root_ / "home").string();
    fs::current_path(root_ / "start");
    Start();
    EXPECT_TRUE(s->config.Last_Directory.empty());
    EXPECT_EQ(fs::current_path(), root_ / "start");
}

TEST_F(Spectrel_Test, LastKorvelFileFromKorvelDir) {
    struct Case {
        std::string text, expect;
    };
    // The first line is the directory and the second the file. They are joined when the file is
    // relative, an absolute file stands on its own, and a blank or absent second line gives no
    // file at all.
    for (const Case& c : {Case{"/work/jobs/\nrun.kvc\n", "/work/jobs/run.kvc"},
                          Case{"/work/jobs\n/other/run.kvc\n", "/other/run.kvc"}, Case{"/work/jobs/\n   \n", ""},
                          Case{"/work/jobs/\n", ""}}) {
        Write(Settings() / "korvel.dir", c.text);
        // A state of its own for each case keeps a file name found in one case from passing for
        // the result of the next.
        S_State t;
        t.env = s->env;
        init_configure(kit, t);
        Init_Directories(t);
        EXPECT_EQ(t.config.Last_Korvel_File, c.expect) << c.text;
    }
}

TEST(CommandLine, QuotesAndSize) {
    // The quotes and the blanks after them go, while the blank inside the path stays.
    EXPECT_EQ(Command_Line_File("\"my data/a b.prf\"  "), "my data/a b.prf");
    EXPECT_EQ(Command_Line_File("a.dat"), "a.dat");
    Preferences p;
    p.Win_Width = 800;
    p.Win_Height = 500;
    struct Case {
        std::vector<std::string> args;
        int w, h;
    };
    // The size is read only when both numbers follow the file: "1200" alone leaves 800x500. Each
    // one that is not a number falls back to its preference by itself, so "1200", "word" gives
    // 1200x500 and "x", "600" gives 800x600.
    for (const Case& c : {Case{{"a.dat", "1200", "word"}, 1200, 500}, Case{{"a.dat", "1200"}, 800, 500},
                          Case{{"a.dat", "1000", "700"}, 1000, 700}, Case{{"a.dat", "x", "600"}, 800, 600}}) {
        int w = 0, h = 0;
        Command_Line_Size(c.args, p, w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(Spectrel_Test, CommandLineFileIsOpenedByItsExtension) {
    Write_Default_Preferences();
    struct Case {
        std::string arg, opener;  // "" nothing, "box" the format error
    };
    // The extension counts in either case, as "A.PRF" shows. A .buf file opens nothing and brings
    // no box, and the dot in "dir.d/noext" belongs to the folder, so that file has no extension.
    for (const Case& c : {Case{"\"A.PRF\"", "Open_Prf_File"}, Case{"x.qtf", "Open_Prf_File"},
                          Case{"a.xrdml", "Open_Data_Files"}, Case{"b.buf", ""}, Case{"noext", "box"},
                          Case{"dir.d/noext", "box"}}) {
        kit.calls.clear();
        s = std::make_unique<S_State>();
        s->env.home = (root_ / "home").string();
        s->env.korvel = (root_ / "suite").string();
        Start({c.arg, "1200", "word"});
        // The reader is reached: the file is not there.
        const bool prf = Box_Shown("ERROR 00: File not found"), dat = Box_Shown("ERROR in file: a.xrdml");
        const bool err = Box_Shown("ERROR: Unkown Data File format");
        EXPECT_EQ(prf, c.opener == "Open_Prf_File") << c.arg;
        EXPECT_EQ(dat, c.opener == "Open_Data_Files") << c.arg;
        EXPECT_EQ(err, c.opener == "box") << c.arg;
        // The size is taken from the same arguments whatever becomes of the file; 500 is the
        // default height, as "word" is no number.
        EXPECT_NE(kit.Calls_Named("Open_Main_Window")[0].find("-> 1200x500"), std::string::npos);
    }
}

TEST_F(Spectrel_Test, RecentFileRuleAndMenuTexts) {
    std::array<std::string, 5> r{"a", "b", "c", "d", "e"};
    struct Case {
        std::string file;
        std::array<std::string, 5> expect;
    };
    // A file already in the list changes places with the first, so "c" gives c, b, a, d, e and b
    // does not move down. A new file goes in front and the last one drops out.
    for (const Case& c : {Case{"a", {"a", "b", "c", "d", "e"}}, Case{"c", {"c", "b", "a", "d", "e"}},
                          Case{"z", {"z", "a", "b", "c", "d"}}}) {
        s->config.Recent_File = r;
        Add_Recent_File(*s, c.file);
        EXPECT_EQ(s->config.Recent_File, c.expect) << c.file;
    }
    Write_Default_Preferences();
    // The list is the user's, with the other settings; a path of any length
    // stays whole.
    const std::string deep = "/d/" + std::string(230, 'x') + "/three.dat";
    // Blanks after a path are dropped, "-" stands for an empty entry, and the fifth entry, which
    // has no line, is empty too.
    Write(Settings() / "spectrel.mlf", "/d/one.prf   \n-\n" + deep + "\n/r&d/a&&b.dat\n");
    Start();
    EXPECT_EQ(kit.Menu_Text(40038), "1. /d/one.prf");
    // A path's '&' is shown as it stands, not taken for an access key.
    EXPECT_EQ(kit.Menu_Text(40069), "4. /r&&d/a&&&&b.dat");
    EXPECT_TRUE(kit.Menu_Enabled(40038));
    EXPECT_EQ(kit.Menu_Text(40067), "2. <Empty>");
    EXPECT_FALSE(kit.Menu_Enabled(40067));
    EXPECT_EQ(kit.Menu_Text(40068), "3. " + deep);
    EXPECT_EQ(kit.Menu_Text(40070), "5. <Empty>");
}

TEST_F(Spectrel_Test, ExitAndCloseRequestWriteTheDirectoryWhereItIsReadAndTheRecentFiles) {
    Write_Default_Preferences();
    // The menu's exit and the closing of the window must leave the same files.
    for (bool by_command : {true, false}) {
        s = std::make_unique<S_State>();
        s->env.home = (root_ / "home").string();
        s->env.korvel = (root_ / "suite").string();
        // The file from the pass before would let the check below succeed even if this exit wrote
        // nothing.
        fs::remove(Settings() / "spectrel.dir");
        Start();
        // The directory current at the exit is the one written, so the change has to come after
        // Start, which may itself move the process.
        fs::current_path(root_ / "data");
        s->config.Recent_File[0] = "/x/y.prf";
        if (by_command)
            Command(40005);
        else
            Send({Message_Type::Close_Request, LTCX_UI::Main_Window});
        EXPECT_TRUE(s->Exit_Requested);
        EXPECT_EQ(Read(Settings() / "spectrel.dir"), (root_ / "data").string() + "\n");
        // All five entries are written, the empty ones as "-", which keeps each path at its place
        // in the list.
        EXPECT_EQ(Read(Settings() / "spectrel.mlf"), "/x/y.prf\n-\n-\n-\n-\n");
        EXPECT_FALSE(fs::exists(root_ / "start" / "spectrel.mlf"));
        // And the next start goes back there.
        s = std::make_unique<S_State>();
        s->env.home = (root_ / "home").string();
        s->env.korvel = (root_ / "suite").string();
        // Moving away first means that only the new start can bring the process back to data.
        fs::current_path(root_ / "start");
        Start();
        EXPECT_EQ(fs::current_path(), root_ / "data");
        fs::current_path(root_ / "start");
    }
}

TEST_F(Spectrel_Test, WholeRunEndsWhenTheScriptRunsDry) {
    Write_Default_Preferences();
    // The one message opens a dialog, for which a single empty step is queued. With no message
    // left the run ends by itself, returns 0, still writes spectrel.dir and closes the kit last.
    kit.messages.push_back({Message_Type::Menu_Command, LTCX_UI::Main_Window, 40018});
    kit.dialog_steps.push_back({});
    EXPECT_EQ(Run_Spectrel2006(kit, {}, *s), 0);
    ASSERT_FALSE(kit.Calls_Named("Dialog_Put_String").empty());
    EXPECT_EQ(kit.Calls_Named("Dialog_Put_String")[0], "Dialog_Put_String(1230, \"Spectrel-2006\")");
    EXPECT_TRUE(fs::exists(Settings() / "spectrel.dir"));
    EXPECT_EQ(kit.calls.back(), "Close()");
}

}  // namespace
