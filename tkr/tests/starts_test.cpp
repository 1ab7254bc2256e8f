// Program starts as argument vectors, and the refinement run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tkr/tests/tkr_fixture.hpp"

using namespace tkr_test;
using Argv = std::vector<std::string>;
using LTCX_Process::Wait_Mode;

// Checks which argument vectors the toolbar hands to its process starter, and how a refinement run
// leads on to further programs. Most tests build a Toolbar_Fixture, call Init, set fields of its
// state, call a TKR function and compare the vectors recorded in starts, so no process runs. Two
// tests put the real LTCX_Process::Start_Program in as starter and look at the files the child
// leaves. Files that a run looks for go into the fixture's work folder, the current one, before
// the call.
TEST(Starts, WindowAndConsoleFormsPerPlatform) {
    struct Case {
        std::string os, korvel, program;
        bool console;
        Argv args, expected;
    };
    // A console row expects the terminal's words, then the program, then args. On LINU and MACO
    // env stands between -e and the program, while WIND has cmd /t:0e /c and no env. A row with
    // console false begins with the program itself, as in spectrel job.prf.
    const std::vector<Case> cases = {
        {"LINU", "", "spectrel", false, {"job.prf"}, {"spectrel", "job.prf"}},
        // KORVEL names the data folder, not the programs': a suite program
        // is found as the programs find each other (a test program finds
        // none beside it, so the name stays for PATH).
        {"LINU", "/opt/kv", "phaseport", true, {"-file", "a b.c2kvc"},
         {"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e", "env", "phaseport", "-file",
          "a b.c2kvc"}},
        {"LINU", "", "valdris", true, {"job.lcf", "DUMMY"},
         {"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e", "env", "valdris", "job.lcf", "DUMMY"}},
        {"MACO", "/kv/", "kv2k", true, {"j"},
         {"xterm", "-geometry", "140", "-bg", "white", "-fg", "black", "-e", "env", "kv2k", "j"}},
        {"WIND", "C:\\KV", "Phaseport", true, {"-file", "a.c2kvc"}, {"cmd", "/t:0e", "/c", "Phaseport", "-file", "a.c2kvc"}},
        // A program name with its own quotes: the user's words.
        {"LINU", "", "\"/opt/my tools/prog\" -q", false, {"f"}, {"/opt/my tools/prog", "-q", "f"}},
        {"LINU", "/s/", "\"my prog\"", true, {},
         {"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e", "env", "my prog"}},
        // Without quotes a name with blanks stays one word.
        {"LINU", "", "/Applications/VESTA app/VESTA", false, {}, {"/Applications/VESTA app/VESTA"}},
    };
    for (const Case& c : cases) {
        Toolbar_Fixture f("forms");
        // An empty korvel leaves the variable out of the map, so the lookup reports it as unset
        // and not as empty text.
        if (!c.korvel.empty()) f.env["KORVEL"] = c.korvel;
        f.Init(c.os);
        TKR::Run_Program(f.kit, f.st, c.program, TKR::Run_Mode::Detached, c.args, c.console);
        // An ASSERT, because the next lines index element 0 and must not run on an empty vector.
        ASSERT_EQ(f.starts.size(), 1u) << c.program;
        EXPECT_EQ(f.starts[0], c.expected) << c.program;
        EXPECT_EQ(f.waits[0], Wait_Mode::No_Wait);
    }
}

TEST(Starts, SplitWordsGroupsQuotes) {
    EXPECT_EQ(TKR::Split_Words("  xterm  -e "), (Argv{"xterm", "-e"}));
    EXPECT_EQ(TKR::Split_Words("\"C:\\Program Files\\ed.exe\" -n 'a b'"),
              (Argv{"C:\\Program Files\\ed.exe", "-n", "a b"}));
    // A quote in the middle of a word does not end it, so a"b c"d is the one word ab cd. A pair of
    // quotes with nothing between them still counts as a word, an empty one.
    EXPECT_EQ(TKR::Split_Words("a\"b c\"d ''"), (Argv{"ab cd", ""}));
    EXPECT_TRUE(TKR::Split_Words("   ").empty());
}

TEST(Starts, BlankProgramStartsNothingAndFailedStartIsShown) {
    Toolbar_Fixture f("blank");
    f.Init();
    TKR::Run_Program(f.kit, f.st, "   ", TKR::Run_Mode::Detached);
    EXPECT_TRUE(f.starts.empty());
    // From here the fixture's starter returns started false with a message that begins "Cannot
    // start the program nosuch"; the box has to carry that text.
    f.start_fails = true;
    const TKR::Run_Result r = TKR::Run_Program(f.kit, f.st, "nosuch", TKR::Run_Mode::Detached);
    EXPECT_FALSE(r.started);
    const auto boxes = f.Boxes();
    // Counted after both calls, so the one box also shows that the blank program was passed over
    // without a message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Cannot start the program nosuch"), std::string::npos);
}

TEST(Starts, EditorAndBrowserSettingsAreSplitOnceTheFileIsOneArgument) {
    Toolbar_Fixture f("editor");
    f.Init();
    f.st.editor_program = "\"/opt/my ed/ed\" -n";
    // The file name has a blank and a single quote. It is added after the setting has been split;
    // split along with it, the quote would open a group and the name would come out changed.
    TKR::Edit_File(f.kit, f.st, "a b'c.kvc");
    f.st.editor_program = "";
    TKR::Edit_File(f.kit, f.st, "job.kvc");  // the kit's editor window
    f.st.browser_program = "firefox --new-window";
    TKR::Open_Web_Page(f.kit, f.st, "file:///x y/index.html");
    ASSERT_EQ(f.starts.size(), 2u);
    EXPECT_EQ(f.starts[0], (Argv{"/opt/my ed/ed", "-n", "a b'c.kvc"}));
    EXPECT_EQ(f.starts[1], (Argv{"firefox", "--new-window", "file:///x y/index.html"}));
    EXPECT_EQ(f.kit.Calls_Named("Edit_File").size(), 1u);
    EXPECT_EQ(f.st.edit_window, -1);
    // The line written to out joins the setting as typed, quotes included, and the bare file name.
    // It is text to read, not the vector that is started.
    EXPECT_NE(f.out.str().find("Prog_Editor: \"/opt/my ed/ed\" -n a b'c.kvc"), std::string::npos);
}

TEST(Starts, AWaitedRunPollsAndRepaintsUntilTheEnd) {
    Toolbar_Fixture f("poll");
    f.Init();
    int polls = 0;
    // Takes the place of the fixture's starter, so nothing goes into f.starts. It reports a
    // started process that has not exited, which makes Run_Program turn to end_check.
    f.st.starter = [](const Argv&, Wait_Mode w) {
        EXPECT_EQ(w, Wait_Mode::Poll);
        LTCX_Process::Process_Result r;
        r.started = true;
        r.pid = 7;
        return r;
    };
    f.st.end_check = [&polls](long pid, LTCX_Process::Process_Result& r) {
        EXPECT_EQ(pid, 7);
        // Calls 1 and 2 say "still running"; call 3 fills in the result with exit code 5.
        if (++polls < 3) return false;
        r.exited = true;
        r.exit_code = 5;
        return true;
    };
    const TKR::Run_Result r = TKR::Run_Program(f.kit, f.st, "kv2k", TKR::Run_Mode::Wait, {"j"});
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(r.exit_code, 5);
    // The kit gets its turn once after each check that found the process running: three polls, two
    // calls.
    EXPECT_EQ(f.kit.Calls_Named("Process_Pending").size(), 2u);
}

// A real child: a hostile job name arrives as one argument and runs nothing.
TEST(Starts, RealChildGetsAHostileNameAsOneArgument) {
    Toolbar_Fixture f("real");
    f.Init();
    f.st.starter = [](const Argv& argv, Wait_Mode w) { return LTCX_Process::Start_Program(argv, w); };
    // The real starter returns a real process id, so the end check has to be the real one as well.
    f.st.end_check = LTCX_Process::Check_Ended;
    const std::string hostile = "my job \"x\" 'y'; touch pwned $(touch pwned2) & rm -rf pwned3";
    const fs::path out = f.Work() / "args.txt";
    const TKR::Run_Result r =
        TKR::Run_Program(f.kit, f.st, KORVEL_PROCESS_CHILD, TKR::Run_Mode::Wait, {out.string(), hostile + ".kvc"});
    ASSERT_TRUE(r.started) << r.message;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 0);
    // The child writes the argument's length, a colon and its text. The 4 is the length of ".kvc",
    // so a lost or added character shows in the number as well as in the text.
    EXPECT_EQ(Toolbar_Fixture::Read(out), std::to_string(hostile.size() + 4) + ":" + hostile + ".kvc\n");
    EXPECT_FALSE(fs::exists(f.Work() / "pwned"));
    EXPECT_FALSE(fs::exists(f.Work() / "pwned2"));
}

TEST(Refinement, DataFileQuestionByControlFile) {
    struct Case {
        std::string name, kvc;
        bool selector;
    };
    // A selector value of true means the run asks for a data file. After !Job, 3 and -3 do not
    // ask, while 1, 0 and -1 do. The row late has a 3 too, but its !Job is only the sixth line and
    // no longer counts.
    const std::vector<Case> cases = {
        {"npatt", "title\nNPATT 2\n", false},
        {"job3", "title\n!Job Npr\n 3 0 1\n", false},
        {"jobm3", "title\n!Job Npr\n -3 0 1\n", false},
        {"job1", "title\n!Job Npr\n 1 0 1\n", true},
        {"job0", "title\n!Job Npr\n 0 0 1\n", true},
        {"jobm1", "title\n!Job Npr\n -1 0 1\n", true},
        {"late", "1\n2\n3\n4\n5\n!Job\n 3\n", true},
        {"short", "title\n", true},
    };
    for (const Case& c : cases) {
        Toolbar_Fixture f("refine");
        f.Init();
        f.Write(f.Work() / "job.kvc", c.kvc);
        f.st.code_file = "job";
        TKR::Run_Refinement(f.kit, f.st);  // the selector is cancelled
        const bool asked = !f.kit.Calls_Named("Select_Open_File").empty();
        EXPECT_EQ(asked, c.selector) << c.name;
        if (c.selector) {
            EXPECT_TRUE(f.starts.empty()) << c.name;  // Cancel starts nothing
        } else {
            ASSERT_EQ(f.starts.size(), 1u) << c.name;
            EXPECT_EQ(f.starts[0], (Argv{"wkv2k", "job"})) << c.name;
            // A refinement with a job is waited for; the fixture answers Poll with exited already
            // set.
            EXPECT_EQ(f.waits[0], Wait_Mode::Poll);
        }
    }
}

TEST(Refinement, BothBuildsAndAChosenDataFile) {
    Toolbar_Fixture f("builds");
    f.Init();
    f.Write(f.Work() / "job.kvc", "title\n");
    fs::create_directories(f.dir / "data");
    f.Write(f.dir / "data" / "run 1.dat", "1 2\n");
    f.st.code_file = "job";
    f.kit.file_choices = {LTCX_UI::File_Choice{true, (f.dir / "data" / "run 1.dat").string()}};
    TKR::Run_Refinement(f.kit, f.st);
    ASSERT_EQ(f.starts.size(), 1u);
    // Only the name of the chosen file is passed, as one word in spite of its blank. It is
    // relative to the folder that the run has made current, checked below.
    EXPECT_EQ(f.starts[0], (Argv{"wkv2k", "job", "run 1.dat"}));
    EXPECT_EQ(f.st.data_file, "run 1.dat");
    EXPECT_EQ(fs::current_path(), f.dir / "data");  // the data's folder is now the current one

    // This constructor moves the process into g's work folder and remembers f's data folder as the
    // way back. The fixtures are destroyed in reverse order, so that folder still exists when g
    // returns to it.
    Toolbar_Fixture g("console");
    g.env["KORVEL"] = "/opt/kv";
    g.Init();
    g.st.refiner_program = "kv2k";
    g.Write(g.Work() / "job.kvc", "title\n");
    // With job.dat beside it the title-only control file raises no question; the same text without
    // a data file does, as in the row short above.
    g.Touch("job.dat");
    g.st.code_file = "job";
    TKR::Run_Refinement(g.kit, g.st);
    ASSERT_EQ(g.starts.size(), 1u);
    // kv2k gets the job name twice and then lprompt, where wkv2k gets it once.
    EXPECT_EQ(g.starts[0], (Argv{"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e", "env", "kv2k",
                                 "job", "job", "lprompt"}));

    // No control file: the job is forgotten, the refiner starts bare.
    Toolbar_Fixture h("nokvc");
    h.Init();
    h.st.code_file = "gone";
    TKR::Run_Refinement(h.kit, h.st);
    ASSERT_EQ(h.starts.size(), 1u);
    EXPECT_EQ(h.starts[0], (Argv{"wkv2k"}));
    // The bare refiner is started and left alone, unlike a run with a job.
    EXPECT_EQ(h.waits[0], Wait_Mode::No_Wait);
    EXPECT_EQ(h.st.code_file, "");
}

TEST(Refinement, FollowUpsOnlyAfterExitZero) {
    // Both rounds have the same files and settings, so the exit code alone decides whether
    // anything follows.
    for (const int code : {0, 1}) {
        Toolbar_Fixture f("follow");
        f.Init();
        f.st.vesta_program = "/opt/VESTA/VESTA";
        f.st.auto_fourier = f.st.auto_spectrel2006 = f.st.auto_spectrel = f.st.auto_vistaro = f.st.auto_vesta = true;
        f.Write(f.Work() / "job.kvc", "title\n");
        // There is no job_3.inp: the numbered files are followed up to the first gap, so job_4.inp
        // is not started.
        for (const char* n : {"job.dat", "job_1.inp", "job_2.inp", "job_4.inp", "job.prf", "job1.kvw", "job.cif"})
            f.Touch(n);
        f.st.code_file = "job";
        f.exit_code = code;
        TKR::Run_Refinement(f.kit, f.st);
        if (code == 0) {
            const std::vector<Argv> expected = {{"wkv2k", "job"},           {"fourier", "job_1.inp"},
                                                {"fourier", "job_2.inp"},   {"spectrel-2006", "job.prf"},
                                                {"spectrel", "job.prf"},    {"vistaro", "job1.kvw"},
                                                {"/opt/VESTA/VESTA", "job.cif"}};
            EXPECT_EQ(f.starts, expected);
            EXPECT_TRUE(f.Boxes().empty());
        } else {
            ASSERT_EQ(f.starts.size(), 1u);
            const auto boxes = f.Boxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find("exit code 1"), std::string::npos);
        }
    }
}

TEST(Refinement, FollowUpsWithoutResultsStartNothing) {
    Toolbar_Fixture f("noresults");
    f.Init();
    f.st.vesta_program = "/opt/VESTA/VESTA";
    f.st.auto_fourier = f.st.auto_spectrel2006 = f.st.auto_spectrel = f.st.auto_vistaro = f.st.auto_vesta = true;
    // The NPATT line keeps the data file question away. If it were asked and cancelled, not even
    // the refiner would start.
    f.Write(f.Work() / "job.kvc", "NPATT\n");
    f.st.code_file = "job";
    TKR::Run_Refinement(f.kit, f.st);
    EXPECT_EQ(f.starts.size(), 1u);
    EXPECT_TRUE(f.Boxes().empty());
}

// A console start through a stand-in for xterm that does what xterm does
// with the words after -e (a lone word goes to the shell, more words are
// run as they are) and records them: a program path with a blank and a ';'
// reaches the console behind `env`, and no shell ever parses it.
TEST(Starts, ConsoleProgramIsNeverALoneWordForTheTerminal) {
    Toolbar_Fixture f("xterm");
    const fs::path bin = f.dir / "bin";
    fs::create_directories(bin);
    f.Write(bin / "xterm",
            "#!/bin/sh\n"
            "printf '%s\\n' \"$@\" > xterm_words.txt\n"
            "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\n"
            "shift\n"
            "if [ $# -eq 1 ]; then /bin/sh -c \"$1\"; else \"$@\"; fi\n"
            "touch xterm_done\n");
    // A file written through a stream is not executable, and the start by name through PATH needs
    // it to be.
    fs::permissions(bin / "xterm", fs::perms::owner_all);
    const char* old_path = std::getenv("PATH");
    // Copied into a string, since the pointer from getenv may no longer be valid once setenv has
    // changed PATH.
    const std::string keep = old_path ? old_path : "";
    ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    f.st.starter = [&f](const Argv& argv, Wait_Mode w) {
        f.starts.push_back(argv);
        return LTCX_Process::Start_Program(argv, w);
    };
    f.Init();
    // Console starts are not waited for, so the test looks for the script's last file every 10 ms,
    // for about 5 s at most. Once it is there, xterm_words.txt is complete.
    const auto Wait_Done = [&f] {
        for (int k = 0; k < 500 && !fs::exists(f.Work() / "xterm_done"); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(f.Work() / "xterm_done");
    };
    // The stand-in is faithful: a lone word is run by the shell.
    ASSERT_TRUE(LTCX_Process::Start_Program({"xterm", "-e", "true;touch shell_ran"}).started);
    ASSERT_TRUE(Wait_Done());
    EXPECT_TRUE(fs::exists(f.Work() / "shell_ran"));
    // Left in place, this marker would make the second Wait_Done return at once, before the second
    // start had written its words.
    fs::remove(f.Work() / "xterm_done");

    // No such program exists. env fails on it, but the script goes on to its last line, so
    // Wait_Done still succeeds.
    const std::string program = (f.dir / "no such;touch X").string();
    f.kit.dialog_steps = {{{{1046, program}}, {}, 1}};
    TKR::Menu_Command(f.kit, f.st, 40070);  // run a program in a console
    ASSERT_TRUE(Wait_Done());
    ::setenv("PATH", keep.c_str(), 1);
    EXPECT_EQ(Toolbar_Fixture::Read(f.Work() / "xterm_words.txt"),
              "-geometry\n140\n-bg\nblack\n-fg\ngreen\n-e\nenv\n" + program + "\n");
    EXPECT_FALSE(fs::exists(f.Work() / "X"));
    EXPECT_FALSE(fs::exists(f.dir / "X"));
}
