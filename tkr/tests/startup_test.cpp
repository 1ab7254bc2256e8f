// Start-up, the main window, the loop and the settings file.
#include <gtest/gtest.h>

#include "tkr/tests/tkr_fixture.hpp"

using namespace tkr_test;
using LTCX_UI::Answer;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;

namespace {

Message Command(int id) { return Message{Message_Type::Menu_Command, LTCX_UI::Main_Window, id}; }
// A close request makes the loop ask before it ends, unlike the exit command 40009.
Message Close() { return Message{Message_Type::Close_Request, LTCX_UI::Main_Window, 0}; }

}  // namespace

TEST(Startup, CommandLinePathFillsStateStatusBarAndMenus) {
    Toolbar_Fixture f("startup");
    fs::create_directories(f.dir / "home" / ".kvs");
    // The first tool has a label after Text=; the second has none and is shown by its command.
    f.Write(f.dir / "home" / ".kvs" / "tkr.set",
            "  Tools Defined = gedit Text= My Editor\n  Tools Defined = /opt/calc/run calc\n  Behaviour = onTop\n");
    f.Init();
    f.kit.messages = {Close(), Close()};
    f.kit.box_answers = {Answer::No, Answer::Yes};
    // The job file is not created: start-up only takes the path apart, and the file need not
    // exist.
    const std::string job = (f.Work() / "my.run.kvc").string();
    EXPECT_EQ(TKR::Toolbar_Main(f.kit, f.st, {job}), 0);

    // work_dir is kept with a separator at its end; code that builds paths or compares folders has
    // to reckon with it.
    EXPECT_EQ(f.st.work_dir, f.Work().string() + "/");
    EXPECT_EQ(f.st.current_file, "my.run.kvc");
    EXPECT_EQ(f.st.code_file, "my.run");  // the job code ends at the last "."
    EXPECT_EQ(f.st.file_type, "kvc");
    const std::vector<std::string> parts = {"Working Directory:", TKR::Work_Dir_Status_Text(f.st.work_dir),
                                            "Code File:", "my.run", "Type:", "kvc", "Date:", "19/12/2026"};
    // The kit counts status parts from 1 and the vector from 0, hence k - 1. Labels are the odd
    // parts and values the even ones.
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(f.kit.Status_Text(k), parts[std::size_t(k - 1)]) << k;
    const std::vector<LTCX_UI::Status_Style> styles = f.kit.Status_Styles();
    ASSERT_EQ(styles.size(), 8u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(styles[std::size_t(k)], k % 2 ? LTCX_UI::Status_Style::Sunken : LTCX_UI::Status_Style::Plain);
    EXPECT_EQ(f.kit.Calls_Named("Set_Status_Layout").front(),
              "Set_Status_Layout(1200 plain, 4350 sunken, 650 plain, 1400 sunken, 410 plain, 560 sunken, "
              "425 plain, 0 sunken)");
    EXPECT_TRUE(f.kit.Stays_On_Top());
    EXPECT_EQ(f.kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30101);

    // Two user tools: two labelled items, the third undefined and off.
    EXPECT_EQ(f.kit.Menu_Text(40117), "My Editor");
    EXPECT_EQ(f.kit.Menu_Text(40112), "/opt/calc/run calc");
    EXPECT_EQ(f.kit.Menu_Text(40114), "---- Not Defined ----");
    EXPECT_TRUE(f.kit.Menu_Enabled(40112));
    EXPECT_FALSE(f.kit.Menu_Enabled(40114));
    EXPECT_TRUE(f.kit.Popup_Enabled("External Programs"));

    // No kept the toolbar, Yes ended it; both asked the exit question.
    const auto boxes = f.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Do you really want to quit the Korvel Suite toolbar ?"), std::string::npos);
    // Shows that the loop ended through the answer Yes and not because the scripted messages were
    // used up.
    EXPECT_FALSE(f.kit.script_ran_out);
    // The settings were written at the end, with the folder of the job.
    const std::string saved = Toolbar_Fixture::Read(f.dir / "home" / ".kvs" / "tkr.set");
    // The folder is written without the closing separator that work_dir carries; reading puts it
    // back.
    EXPECT_NE(saved.find("  LastDirectory = " + f.Work().string() + "\n"), std::string::npos);
    EXPECT_NE(saved.find("  Tools Defined = gedit Text= My Editor\n"), std::string::npos);
}

TEST(Startup, ExitCommandEndsWithoutQuestionAndSaves) {
    Toolbar_Fixture f("exit");
    f.Init();
    f.kit.messages = {Command(40009)};
    TKR::Toolbar_Main(f.kit, f.st, {});
    EXPECT_TRUE(f.Boxes().empty());
    // The fixture makes only the home folder, so .kvs has to be created on the way to this file.
    EXPECT_TRUE(fs::exists(f.dir / "home" / ".kvs" / "tkr.set"));
    EXPECT_EQ(f.st.code_file, "");
    EXPECT_EQ(f.kit.Menu_Text(40117), "---- Not Defined ----");
    // With no tool defined the whole submenu is off, not just its items.
    EXPECT_FALSE(f.kit.Popup_Enabled("External Programs"));
    EXPECT_FALSE(f.kit.Stays_On_Top());
}

TEST(Startup, WorkDirStatusTextKeepsShortFoldersWhole) {
    const std::string d75 = "/" + std::string(73, 'a') + "/";
    const std::string d76 = "/" + std::string(74, 'b') + "/";
    std::string d80 = "/home" + std::string(70, 'c') + "/last";
    ASSERT_EQ(d75.size(), 75u);
    ASSERT_EQ(d80.size(), 80u);
    // 75 characters is the longest text shown unchanged.
    EXPECT_EQ(TKR::Work_Dir_Status_Text(d75), d75);
    const std::string t76 = TKR::Work_Dir_Status_Text(d76);
    // One character over the limit: the first 5, three dots and the last 67 make 75 again. 76 - 67
    // = 9, so characters 5 to 8 are the ones left out.
    EXPECT_EQ(t76, d76.substr(0, 5) + "..." + d76.substr(76 - 67));
    const std::string t80 = TKR::Work_Dir_Status_Text(d80);
    EXPECT_EQ(t80.size(), 75u);
    // The same cut on 80 characters: the tail starts at 80 - 67 = 13, and the result is again 75
    // long however long the folder is.
    EXPECT_EQ(t80, "/home..." + d80.substr(13));
}

TEST(Startup, CommandLineCases) {
    struct Case {
        std::vector<std::string> args;
        std::string current, code, type;
    };
    // The type is cut to five characters, so longext becomes longe. A name that begins with its
    // only dot has an empty job code. A second argument is ignored, but with three none is used,
    // not even the first.
    const std::vector<Case> cases = {
        {{"job.kvc"}, "job.kvc", "job", "kvc"},
        {{".kvc"}, ".kvc", "", "kvc"},
        {{"noext"}, "noext", "noext", ""},
        {{"a.longext"}, "a.longext", "a", "longe"},
        {{"job.kvc", "second"}, "job.kvc", "job", "kvc"},
        {{"a", "b", "c"}, "", "", ""},
    };
    for (const Case& c : cases) {
        Toolbar_Fixture f("cmdline");
        f.Init();
        TKR::Read_Command_Line(f.st, c.args);
        EXPECT_EQ(f.st.current_file, c.current) << c.args[0];
        EXPECT_EQ(f.st.code_file, c.code) << c.args[0];
        EXPECT_EQ(f.st.file_type, c.type) << c.args[0];
        // None of these rows names a folder, so the work folder stays the current one.
        EXPECT_EQ(f.st.work_dir, fs::current_path().string() + "/");
    }
}

// A remembered working folder is where a bare name is looked for; a folder
// given on the command line is the user's, taken from where the toolbar
// was started, not from the remembered folder.
TEST(Startup, RelativeFolderOnTheCommandLineIsTheStartingFolders) {
    Toolbar_Fixture f("relative");
    const fs::path remembered = f.dir / "remembered";
    // Both folders have a sub, so a path taken from the wrong start would still lead to a real
    // folder and only the comparison below would tell.
    fs::create_directories(remembered / "sub");
    fs::create_directories(f.Work() / "sub");
    fs::create_directories(f.dir / "home" / ".kvs");
    f.Write(f.dir / "home" / ".kvs" / "tkr.set", "  LastDirectory = " + remembered.string() + "\n");
    struct Case {
        std::string arg;
        fs::path folder;
    };
    for (const Case& c : {Case{"sub/job.kvc", f.Work() / "sub"}, Case{"job.kvc", remembered}}) {
        // The row before has moved the process to another folder, and the relative path of the
        // first row counts from where the toolbar starts. Each row therefore begins in the work
        // folder again.
        fs::current_path(f.Work());
        f.Init();
        TKR::Read_Command_Line(f.st, {c.arg});
        // Joining an empty name adds the closing separator that work_dir has.
        EXPECT_EQ(fs::path(f.st.work_dir), c.folder / "") << c.arg;
        EXPECT_EQ(fs::current_path(), c.folder) << c.arg;
        EXPECT_EQ(f.st.current_file, "job.kvc") << c.arg;
    }
}

TEST(Settings, WrittenAndReadBackEqual) {
    Toolbar_Fixture f("roundtrip");
    f.Init();
    TKR::TOOLBAR_STATE& s = f.st;
    s.auto_fourier = s.auto_vesta = s.use_console_refiner = true;
    s.refiner_program = "kv2k";
    s.editor_program = "\"/opt/my editor/ed\" -n";
    s.vesta_program = "/opt/VESTA/VESTA";
    s.dysnomia_program = "/opt/dys";
    s.browser_program = "chromium";
    s.pdf_viewer = "evince";
    s.ps_viewer = "gv";
    s.behaviour = "onTop";
    s.console_prefix = "xterm -e";
    s.tool_count = 2;
    s.user_tools[0] = {"Lab one", "/bin/tool1"};
    s.user_tools[1] = {"Lab two", "tool2 -x"};
    // A working folder longer than 250 characters comes back whole.
    const fs::path deep = f.Work() / std::string(120, 'd') / std::string(140, 'e');
    fs::create_directories(deep);
    // The folder saved is the process's current one: s.work_dir is not touched here, yet deep is
    // what comes back.
    fs::current_path(deep);
    // With an empty last argument the save shows no box; "dialog_box" makes it report.
    ASSERT_TRUE(TKR::Save_Settings(f.kit, s, ""));

    Toolbar_Fixture g("roundtrip_read");
    // Replaces g's own HOME with f's, so that Init reads the file just saved. It has to come
    // before Init, and f must still be alive, since its destructor deletes the file.
    g.env = f.env;
    g.Init();
    const TKR::TOOLBAR_STATE& r = g.st;
    EXPECT_TRUE(r.auto_fourier && r.auto_vesta && r.use_console_refiner);
    // Flags that were off must not come back on through a similar name in the file.
    EXPECT_FALSE(r.auto_spectrel || r.auto_spectrel2006 || r.auto_vistaro);
    EXPECT_EQ(r.refiner_program, "kv2k");
    EXPECT_EQ(r.editor_program, s.editor_program);
    EXPECT_EQ(r.vesta_program, s.vesta_program);
    EXPECT_EQ(r.dysnomia_program, s.dysnomia_program);
    EXPECT_EQ(r.browser_program, s.browser_program);
    EXPECT_EQ(r.pdf_viewer, s.pdf_viewer);
    EXPECT_EQ(r.ps_viewer, s.ps_viewer);
    EXPECT_EQ(r.behaviour, s.behaviour);
    EXPECT_EQ(r.console_prefix, s.console_prefix);
    ASSERT_EQ(r.tool_count, 2);
    EXPECT_EQ(r.user_tools[0].label, "Lab one");
    EXPECT_EQ(r.user_tools[1].command, "tool2 -x");
    EXPECT_EQ(r.last_dir, deep.string() + "/");
    EXPECT_EQ(r.work_dir, deep.string() + "/");
}

TEST(Settings, TheFileHasItsFixedLines) {
    Toolbar_Fixture f("lines");
    f.Init();
    f.st.auto_vistaro = true;
    ASSERT_TRUE(TKR::Save_Settings(f.kit, f.st, "dialog_box"));
    // The text is compared whole, blanks and empty lines included. Only a flag that is on gets a
    // line, here r_kvw, and with no tools there is no Tools line. Settings without a value keep
    // their key with nothing after the sign, as Editor does.
    const std::string expected = "! Behaviour of programs after running Korvel from the Toolbar\n"
                                 "r_kvw         !Run Vistaro after Korvel\n"
                                 " \n! External ASCII Editor for the Toolbar\n  Editor = \n"
                                 " \n! Executable VESTA program\n  VESTA = \n"
                                 " \n! Executable Dysnomia program\n  Dysnomia = \n"
                                 " \n! Browser program version\n  Browser = firefox\n"
                                 " \n! PDF Viewer program\n  PDFViewer = \n"
                                 " \n! PS Viewer program version\n  PSViewer = \n"
                                 " \n! Behaviour of the toolbar (Always on Top - onTop, or Expose)\n  Behaviour = Expose\n"
                                 " \n! Prefix for launching console programs\n"
                                 "  Prefix = xterm -geometry 140 -bg black -fg green -e\n \n"
                                 "! Last Working Directory\n  LastDirectory = " +
                                 f.Work().string() + "\n \n";
    EXPECT_EQ(Toolbar_Fixture::Read(f.dir / "home" / ".kvs" / "tkr.set"), expected);
    const auto boxes = f.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Preferences have been saved in"), std::string::npos);
}

TEST(Settings, ReadingEdgeCases) {
    struct Case {
        std::string os, text;
        std::function<void(const TKR::TOOLBAR_STATE&)> check;
    };
    // Blanks before an r_ name do no harm, but its case matters: R_s2006 switches nothing on.
    const std::vector<Case> cases = {
        {"MACO", "  Editor = \n  Browser = \n  Prefix = \n",
         [](const TKR::TOOLBAR_STATE& s) {
             EXPECT_EQ(s.editor_program, "");  // a blank editor clears the default
             // Unlike the editor, a blank browser or prefix falls back to the default of the
             // platform.
             EXPECT_EQ(s.browser_program, "open");
             EXPECT_EQ(s.console_prefix, "xterm -geometry 140 -bg white -fg black -e");
         }},
        {"LINU", "r_kvw\n", [](const TKR::TOOLBAR_STATE& s) { EXPECT_TRUE(s.auto_vistaro && !s.auto_spectrel); }},
        {"LINU", "r_spr\n", [](const TKR::TOOLBAR_STATE& s) { EXPECT_TRUE(s.auto_spectrel && !s.auto_vistaro); }},
        {"LINU", "     r_fourier\nR_s2006\n",
         [](const TKR::TOOLBAR_STATE& s) { EXPECT_TRUE(s.auto_fourier && !s.auto_spectrel2006); }},
        {"LINU", "  Tools Defined = /usr/bin/a b Text= Alpha\n  Tools Defined = 123456789012345678901234567\n",
         [](const TKR::TOOLBAR_STATE& s) {
             ASSERT_EQ(s.tool_count, 2);
             EXPECT_EQ(s.user_tools[0].command, "/usr/bin/a b");
             EXPECT_EQ(s.user_tools[0].label, "Alpha");
             EXPECT_EQ(s.user_tools[1].command, "123456789012345678901234567");
             // Without Text= the label is the first 20 characters of the command, here 20 of 27;
             // the command itself stays whole.
             EXPECT_EQ(s.user_tools[1].label, "12345678901234567890");
         }},
        {"LINU", "Tools = a\nTools = b\nTools = c\nTools = d\nTools without\n",
         [](const TKR::TOOLBAR_STATE& s) {
             // There is room for three tools. The fourth line is dropped and does not push out an
             // earlier one.
             EXPECT_EQ(s.tool_count, 3);
             EXPECT_EQ(s.user_tools[2].command, "c");
         }},
        {"LINU", "! comment\n\n  Behaviour = ontop\n",
         [](const TKR::TOOLBAR_STATE& s) { EXPECT_EQ(s.behaviour, "ontop"); }},
    };
    for (const Case& c : cases) {
        Toolbar_Fixture f("read");
        fs::create_directories(f.dir / "home" / ".kvs");
        // Written before Init, which is the only step here that reads the file.
        f.Write(f.dir / "home" / ".kvs" / "tkr.set", c.text);
        f.Init(c.os);
        c.check(f.st);
    }
}

TEST(Settings, LastDirectoryGetsItsSeparatorAndBecomesTheFolder) {
    Toolbar_Fixture f("lastdir");
    fs::create_directories(f.dir / "home" / ".kvs");
    fs::create_directories(f.dir / "other");
    f.Write(f.dir / "home" / ".kvs" / "tkr.set", "  LastDirectory = " + (f.dir / "other").string() + "\n");
    f.Init();
    EXPECT_EQ(f.st.last_dir, (f.dir / "other").string() + "/");
    // A bare file name is then looked for in the last folder.
    TKR::Read_Command_Line(f.st, {"job.kvc"});
    EXPECT_EQ(f.st.work_dir, (f.dir / "other").string() + "/");
}

// Unset, or relative (the folder the toolbar runs in would become the
// home of its settings): nothing read or written. Saved on the way (a
// folder chosen, the end) says nothing more than the start's line on
// standard error; the settings dialog's Save says it in one box.
TEST(Settings, WithoutHomeNothingIsReadOrWrittenAndOneMessageSays) {
    // The cast gives all three entries the type const char*; a bare nullptr has a type of its own
    // and the list would not compile.
    for (const char* home : {static_cast<const char*>(nullptr), ".", "jobs"}) {
        Toolbar_Fixture f("nohome");
        // The fixture sets HOME itself, so the unset case has to erase it.
        if (home) f.env["HOME"] = home;
        else f.env.erase("HOME");
        f.Init();
        EXPECT_TRUE(f.st.settings_unavailable) << (home ? home : "unset");
        EXPECT_FALSE(TKR::Save_Settings(f.kit, f.st, ""));
        EXPECT_TRUE(f.Boxes().empty());
        EXPECT_FALSE(TKR::Save_Settings(f.kit, f.st, "dialog_box"));
        EXPECT_FALSE(TKR::Save_Settings(f.kit, f.st, "dialog_box"));
        // Two saves from the dialog, one box: the second does not repeat the message.
        EXPECT_EQ(f.Boxes().size(), 1u);
        EXPECT_EQ(f.st.settings_file, "");  // never a file at /.kvs or ./.kvs
        EXPECT_FALSE(fs::exists(".kvs/tkr.set"));
    }
}

TEST(Settings, DialogOkAppliesCancelKeepsWhatBrowseFilled) {
    Toolbar_Fixture f("dialog");
    f.Init();
    LTCX_UI::Main_Window_Spec spec;
    spec.menu = TKR::Toolbar_Menu();
    // Init opens no window. The dialog's OK changes menu items, and the checks below read them, so
    // the menu has to be there first.
    f.kit.Open_Main_Window(spec);
    // Browse fills the editor field, then Cancel: nothing changes.
    f.kit.file_choices = {LTCX_UI::File_Choice{true, "/opt/new/editor"}};
    // A step gives the texts to fill in, the boxes to tick and the button to press: 1040 is
    // Browse, 2 is Cancel and 1, used further down, is OK. Browse does not close the dialog, so
    // one call uses both steps.
    f.kit.dialog_steps = {{{}, {}, 1040}, {{}, {}, 2}};
    TKR::Settings_Dialog(f.kit, f.st);
    EXPECT_EQ(f.st.editor_program, "");
    // Rows 1 and 3 filled: two tools, the third row's becoming tool 2.
    f.kit.dialog_steps = {{{{1005, "/bin/one"}, {1019, "One"}, {1024, "/bin/three"}, {1027, "Three"}},
                           {{1032, true}, {1030, true}},
                           1}};
    TKR::Settings_Dialog(f.kit, f.st);
    ASSERT_EQ(f.st.tool_count, 2);
    EXPECT_EQ(f.st.user_tools[1].command, "/bin/three");
    EXPECT_EQ(f.st.user_tools[1].label, "Three");
    // This and the refiner below come from the two boxes ticked in the step, 1032 and 1030.
    EXPECT_EQ(f.st.behaviour, "onTop");
    EXPECT_EQ(f.st.refiner_program, "kv2k");
    // The menu shows the new tool at once, without a restart.
    EXPECT_EQ(f.kit.Menu_Text(40112), "Three");
    EXPECT_FALSE(f.kit.Menu_Enabled(40114));
    EXPECT_FALSE(fs::exists(f.dir / "home" / ".kvs" / "tkr.set"));  // OK writes nothing
}
