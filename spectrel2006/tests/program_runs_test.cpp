// The commands that start programs, with a stand-in child program in place
// of each: the argument list and folder it was started with, the companion
// files, the questions before a run, the runs that load a profile.
#include <chrono>
#include <thread>

#include "spectrel2006/analysis/program_runs.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Answer;
using LTCX_UI::File_Choice;
using K = LTCX_UI::Form_Message_Kind;
using Step = LTCX_UI::Recording_Kit::Form_Step;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

// What the child noted about its start. `found` stays false when no record came, which tells "not
// started" from "started without arguments".
struct Record {
    bool found = false;
    std::string cwd;
    std::vector<std::string> args;
};

// Puts the child behind each program name, so that the commands run their real path search and
// start, and the test reads back the folder and arguments the child received. The internal editor
// is switched off, as it would start no program.
class Program_Runs : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
        Config& c = s->config;
        c.Suite_Folder = (root_ / "suite").string();
        // Without a prefix the console programs are started directly; a test that wants the
        // terminal in between sets one itself.
        c.Console_Prefix.clear();
        // The links carry the configured names in the suite folder, so a command finds them there
        // as it would the real programs.
        for (std::string* p : {&c.Korvel_Exe, &c.Tabrell_Exe, &c.Vistaro_Exe, &c.GValdris_Exe, &c.GIrvenna_Exe,
                               &c.Jorren_Exe, &c.Dicvol_Exe, &c.Vectrix_Exe, &c.Treor_Exe, &c.Numfetch_Exe,
                               &c.Ito_Exe, &c.Pairwell_Exe})
            fs::create_symlink(SPECTREL2006_CHILD, root_ / "suite" / *p);
        c.Text_Editor = c.PDF_Reader = c.Web_Browser = c.Terminal = c.File_Manager = SPECTREL2006_CHILD;
        s->prefs.Use_Internal_Editor = false;
    }
    // The child's record in `folder`, waited for (a start that does not wait
    // returns before the child has written it).
    static Record Wait_Record(const fs::path& folder, bool expect = true) {
        Record r;
        const fs::path p = folder / "child_record.txt";
        // Polls every 10 ms: up to 5 s for an expected record, 0.3 s when none should come. A test
        // that expects nothing therefore always waits the full 0.3 s.
        for (int i = 0; i < (expect ? 500 : 30) && !fs::exists(p); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!fs::exists(p)) return r;
        r.found = true;
        std::ifstream in(p);
        std::string line;
        std::getline(in, line);
        // Skips the four characters of the label in front of the folder.
        r.cwd = line.substr(4);
        while (std::getline(in, line)) {
            // Splits at the first colon alone, so an argument with colons of its own, such as a
            // web address, stays whole.
            const auto colon = line.find(':');
            r.args.push_back(line.substr(colon + 1));
        }
        // The record is removed once read; otherwise the next wait in the same folder would return
        // at once with the old one.
        fs::remove(p);
        return r;
    }
    std::string Suite(const std::string& name) const { return (root_ / "suite" / name).string(); }
    fs::path Data() const { return root_ / "data"; }
};

// Runs the commands one by one and compares folder and arguments. Names with blanks and a
// semicolon show that an argument arrives as one piece and is not split or interpreted by a shell.
TEST_F(Program_Runs, EveryProgramCommandStartsItsArgumentListInItsFolder) {
    const fs::path d = Data();
    const std::string job = (d / "my job.kvc").string();
    Write(d / "my job.kvc", "title\n");
    Write(d / "my job.lcf", "x\n");
    Write(d / "a b.dic", "x\n");
    Write(d / "t;x.inp", "x\n");
    Write(d / "data.inp", "x\n");
    Write(d / "my data.inp", "x\n");
    Write(d / "v.sat", "x\n");
    // Commands without a file of their own run in the folder the test was started in, so it is
    // noted before the first start.
    const std::string start = fs::current_path().string();
    const std::string child = SPECTREL2006_CHILD;
    // Quoted: the tree may lie in a folder whose name holds blanks.
    s->config.Console_Prefix = "\"" + child + "\" -e";
    struct Case {
        int command;
        std::string current;     // Current_File
        std::string chosen;      // answer of the file selector, blank: none asked
        std::string cwd;         // folder the child ran in
        std::vector<std::string> args;
    };
    // Three outcomes stand side by side. With its file present a program runs in that file's
    // folder; with a companion missing it starts without arguments in the start folder; and
    // through the console prefix the child, playing the terminal, records "-e", "env" and then the
    // program with its arguments.
    const std::vector<Case> cases = {
        {40117, job, "", d.string(), {job}},
        {40129, job, "", d.string(), {(d / "my job.lcf").string()}},
        {40134, job, "", start, {}},  // no my job.inp
        {40134, "", "", start, {}},
        {40108, job, "", start, {}},  // no my job1.kvw
        {40142, job, "", start, {}},
        {40188, "", (d / "a b.dic").string(), d.string(), {(d / "a b.dic").string()}},
        {40193, "", (d / "t;x.inp").string(), d.string(), {(d / "t;x.inp").string()}},
        {40178, "", (d / "v.sat").string(), d.string(), {"-e", "env", Suite(s->config.Vectrix_Exe), (d / "v.sat").string()}},
        {40197, "", (d / "data.inp").string(), d.string(), {"-fil", (d / "data.inp").string()}},
        {40197, "", (d / "my data.inp").string(), d.string(),
         {"-e", "env", Suite(s->config.Numfetch_Exe), "-fil", (d / "my data.inp").string()}},
        {40128, "", "", start, {}},
        {40132, "", "", start, {}},
        {40107, "", "", start, {}},
        {40104, job, "", start, {job}},
        {40085, "", "", start, {Suite("Docs/Korvel_Manual.pdf")}},
        {40082, "", "", start, {Suite("Docs/korvel.ins")}},
        {40156, "", "", start, {Suite("Docs/Korvel_News.htm")}},
        {40130, "", "", start, {s->config.Web_Site_Address}},
        {40080, "", "", start, {s->config.Download_Address}},
        {40079, "", "", start, {s->config.Download_Address}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        s->config.Current_File = c.current;
        // A choice is queued just for the commands that ask for a file; the check after the loop
        // that none is left shows that each of them did ask.
        if (!c.chosen.empty()) kit.file_choices.push_back({true, c.chosen});
        Command(c.command);
        const Record r = Wait_Record(c.cwd);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(fs::path(r.cwd), fs::path(c.cwd));
        EXPECT_EQ(r.args, c.args);
    }
    EXPECT_TRUE(kit.file_choices.empty());
    // The text after << is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

// The counterpart of the empty argument lists in the table above: once the companion exists it is
// passed by its full path and the program runs in its folder. The first command looks for the name
// with a "1" added, the second for the same name with another extension.
TEST_F(Program_Runs, CompanionFilesArePassedOnlyWhenTheyExist) {
    const fs::path d = Data();
    s->config.Current_File = (d / "job.kvc").string();
    Write(d / "job.kvc", "x\n");
    Write(d / "job1.kvw", "x\n");
    Write(d / "job.inp", "x\n");
    Command(40108);
    EXPECT_EQ(Wait_Record(d).args, std::vector<std::string>{(d / "job1.kvw").string()});
    Command(40134);
    EXPECT_EQ(Wait_Record(d).args, std::vector<std::string>{(d / "job.inp").string()});
}

TEST_F(Program_Runs, AProgramWhosePathHoldsBlanksIsStartedAsChosenOrQuoted) {
    const fs::path tools = root_ / "my tools.2026";
    fs::create_directories(tools);
    fs::create_symlink(SPECTREL2006_CHILD, tools / "file manager");
    const fs::path d = Data();
    // The first setting is the bare path, which must be taken as one program despite its blanks.
    // The second is quoted and followed by an option, which must reach the program as its single
    // argument.
    for (const std::string& setting : {(tools / "file manager").string(), "\"" + (tools / "file manager").string() + "\" -x"}) {
        SCOPED_TRACE(setting);
        s->config.File_Manager = setting;
        Command(40132);
        const Record r = Wait_Record(fs::current_path());
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.args, setting[0] == '"' ? std::vector<std::string>{"-x"} : std::vector<std::string>{});
    }
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

TEST_F(Program_Runs, AMissingProgramIsReportedAndACancelledChoiceStartsNothing) {
    s->config.Tabrell_Exe = "no_such_program";
    Command(40117);
    EXPECT_TRUE(Box_Shown("could not be started")) << kit.calls.back();
    // Box_Shown searches the recorded calls, so they are cleared; the box of the first start would
    // otherwise satisfy the next check.
    kit.calls.clear();
    s->config.Tabrell_Exe.clear();
    s->config.Suite_Folder.clear();
    Command(40117);
    // With neither a program name nor a suite folder, either of the two messages is accepted.
    EXPECT_TRUE(Box_Shown("could not be started") || Box_Shown("No program"));
    kit.calls.clear();
    Command(40188);  // the selector is cancelled by the empty script
    EXPECT_TRUE(Boxes().empty());
    // Nothing was chosen, so the place to look is the start folder, with the short wait for a
    // record that must not come.
    EXPECT_FALSE(Wait_Record(fs::current_path(), false).found);
}

// The program gets the fixed name "ito_inp.dat" and finds it through its working folder, so the
// copy has to lie beside the chosen file. Without an older copy nothing is asked.
TEST_F(Program_Runs, ItoGetsItsInputCopiedBesideTheChosenFileAskingBeforeReplacing) {
    const fs::path d = Data();
    Write(d / "peaks.ito", "new peaks\n");
    kit.file_choices.push_back({true, (d / "peaks.ito").string()});
    Command(40192);
    Record r = Wait_Record(d);
    EXPECT_EQ(r.args, std::vector<std::string>{"ito_inp.dat"});
    EXPECT_EQ(Read(d / "ito_inp.dat"), "new peaks\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "ito_inp.dat"));
    // An existing ito_inp.dat: No keeps it and starts nothing.
    Write(d / "ito_inp.dat", "mine\n");
    kit.file_choices.push_back({true, (d / "peaks.ito").string()});
    // The No refuses the copy and with it the run: starting anyway would work on the old input.
    kit.box_answers.push_back(Answer::No);
    Command(40192);
    EXPECT_FALSE(Wait_Record(d, false).found);
    EXPECT_EQ(Read(d / "ito_inp.dat"), "mine\n");
}

// With the internal editor switched on, the editing commands open a window of the kit, and the
// child, still set as the external editor, must not be started.
TEST_F(Program_Runs, TheInternalEditorOpensTheTextInItsWindow) {
    s->prefs.Use_Internal_Editor = true;
    s->config.Current_File = (Data() / "job.kvc").string();
    Command(40104);
    ASSERT_EQ(kit.Calls_Named("Edit_File").size(), 1u);
    EXPECT_NE(kit.Calls_Named("Edit_File")[0].find("Spectrel text editor"), std::string::npos);
    EXPECT_NE(kit.Calls_Named("Edit_File")[0].find("job.kvc"), std::string::npos);
    EXPECT_FALSE(Wait_Record(fs::current_path(), false).found);
    // "Edit PIK-file" of the profile fitting: the file chosen, in the same editor.
    kit.file_choices.push_back({true, (Data() / "fit peaks.pik").string()});
    Command(40225);
    ASSERT_EQ(kit.Calls_Named("Edit_File").size(), 2u);
    EXPECT_NE(kit.Calls_Named("Edit_File")[1].find("fit peaks.pik"), std::string::npos);
    // Index 0 is this command's selector: the first command took the current file and asked for
    // none.
    EXPECT_NE(kit.Calls_Named("Select_Open_File")[0].find("Select PIK/NEW file to open"), std::string::npos);
    EXPECT_TRUE(kit.file_choices.empty());
}

// Both answers use the same saved file. No must leave no record; Yes starts the program with the
// file's full path in the folder where it lies.
TEST_F(Program_Runs, SavePeaksRunsTheIndexingProgramOnlyOnYes) {
    const fs::path d = Data();
    Write(d / "peaks.dic", "x\n");
    s->config.Dicvol_Exe = SPECTREL2006_CHILD;  // started by its name alone
    kit.box_answers.push_back(Answer::No);
    Run_After_Save_Peaks(kit, *s, 40098, (d / "peaks.dic").string());
    EXPECT_FALSE(Wait_Record(d, false).found);
    kit.box_answers.push_back(Answer::Yes);
    Run_After_Save_Peaks(kit, *s, 40098, (d / "peaks.dic").string());
    EXPECT_EQ(Wait_Record(d).args, std::vector<std::string>{(d / "peaks.dic").string()});
    EXPECT_TRUE(Box_Shown("Do you want to run DICVOL06?"));
}

// The third line decides. An NPATT line there, or a first number other than 0 such as 2 or -3
// under a "!Job Npr" heading, needs no data file. A 0, a line that cannot be read and an empty
// file all do.
TEST_F(Program_Runs, ControlFileHeadTellsWhetherADataFileIsNeeded) {
    const fs::path d = Data();
    struct Case {
        std::string text;
        bool needs;
    } cases[] = {{"title\n!\nNPATT 2\n", false},
                 {"title\n!Job Npr\n  2  5\n", false},
                 {"title\n!Job Npr\n -3  5\n", false},
                 {"title\n!Job Npr\n  0  5\n", true},
                 {"title\n!Job\nxx\n", true},
                 {"", true}};
    for (const auto& c : cases) {
        // Each text overwrites the same file, so no case sees what an earlier one left.
        Write(d / "h.kvc", c.text);
        EXPECT_EQ(Kvc_Needs_Data_File((d / "h.kvc").string()), c.needs) << c.text;
    }
}

// The console build gets the file's name without folder and extension twice and then "lprompt".
// The NPATT line makes a data file unnecessary, so a single choice is queued. The child writes no
// profile here, hence the two messages and the empty store.
TEST_F(Program_Runs, RunKorvelStartsTheConsoleBuildInTheControlFilesFolder) {
    const fs::path d = root_ / "my folder";
    fs::create_directories(d);
    Write(d / "job a.kvc", "title\n!\nNPATT 1\n");
    s->config.Korvel_Exe = "kv2k";  // no leading w: the console build
    kit.file_choices.push_back({true, (d / "job a.kvc").string()});
    Command(40135);
    Record r = Wait_Record(d);
    EXPECT_EQ(r.args, (std::vector<std::string>{"job a", "job a", "lprompt"}));
    EXPECT_TRUE(Box_Shown("PRF File not found"));
    EXPECT_TRUE(Box_Shown("Error loading PRF file ..."));
    EXPECT_EQ(s->store.nperfiles, 0);
    // The control file is remembered even though no profile could be loaded.
    EXPECT_EQ(s->config.Last_Korvel_File, (d / "job a.kvc").string());
}

// The 0 under the heading makes the command ask for a data file. This build, with the leading w,
// gets the control file's bare name and the data file's full path, without "lprompt". The folder
// holds no job.prf, so the profile loaded has to be job_1.prf.
TEST_F(Program_Runs, RunKorvelAsksForTheDataFileAndLoadsTheFirstPatternsProfile) {
    const fs::path d = Data();
    Write(d / "job.kvc", "title\n!Job Npr\n  0  5\n");
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "fixed_column.prf", d / "job_1.prf");
    s->config.Korvel_Exe = "wkv2k";
    fs::create_symlink(SPECTREL2006_CHILD, root_ / "suite" / "wkv2k");
    // The choices are used in the order asked: first the control file, then the data file.
    kit.file_choices = {{true, (d / "job.kvc").string()}, {true, (root_ / "start" / "x.xy").string()}};
    bool error = true;
    Run_Korvel(kit, *s, error);
    EXPECT_FALSE(error) << (Boxes().empty() ? "" : Boxes().front());
    EXPECT_EQ(Wait_Record(d).args, (std::vector<std::string>{"job", (root_ / "start" / "x.xy").string()}));
    EXPECT_EQ(s->store.nperfiles, 1);
    EXPECT_EQ(s->config.Last_Data_File, (root_ / "start" / "x.xy").string());
}

// The child inherits CHILD_EXIT and ends with that code; the variable is cleared right after the
// run so that children of other tests are not affected. The profile on disk is left from before,
// so loading it would pass off an old result as a new one.
TEST_F(Program_Runs, AFailedRunReadsNoProfileAndANewControlFileKeepsTheOldOne) {
    const fs::path d = Data();
    Write(d / "job.kvc", "old\n");
    Write(d / "job.new", "title\nNPATT 1\n");
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "fixed_column.prf", d / "job.prf");  // a stale result
    s->config.Korvel_Exe = "wkv2k";
    fs::create_symlink(SPECTREL2006_CHILD, root_ / "suite" / "wkv2k");
    ::setenv("CHILD_EXIT", "1", 1);
    kit.file_choices = {{true, (d / "job.new").string()}};
    bool error = false;
    Run_Korvel(kit, *s, error);
    ::unsetenv("CHILD_EXIT");
    EXPECT_TRUE(error);
    EXPECT_EQ(s->store.nperfiles, 0);
    EXPECT_TRUE(Box_Shown("failed"));
    // Choosing job.new makes it the control file job.kvc, and the former content goes to
    // job.kvc.old. This happens before the run and therefore also holds when the run fails.
    EXPECT_EQ(Read(d / "job.kvc"), "title\nNPATT 1\n");
    EXPECT_EQ(Read(d / "job.kvc.old"), "old\n");
    EXPECT_EQ(Wait_Record(d).args, (std::vector<std::string>{"job"}));
}

// The same choice appears in three forms: the printed line with padded numbers and double quotes,
// the argument list with plain values, and the script with shell quoting. Only the code with a
// blank in it is quoted.
TEST_F(Program_Runs, SequentialArgumentLineAndScript) {
    Sequential_Choice c;
    c.code = "job";
    c.data_code = "my data_";
    c.first = 1;
    c.last = 120;
    c.prf = c.dis = true;
    const auto args = Sequential_Arguments(c);
    // Both numbers end seven columns after the text before them, "      1" and "    120". The two
    // options that were set give the two Y among the five letters.
    EXPECT_EQ(Sequential_Line(args), "seq job \"my data_\"      1    120 Y N N Y N");
    c.temp_file = "/t/temps.txt";
    EXPECT_EQ(Sequential_Line(Sequential_Arguments(c)), "seq job \"my data_\"      1    120 Y N N Y N -temp /t/temps.txt");

    const fs::path d = root_ / "my folder";
    fs::create_directories(d);
    // Fills form 151 and accepts it. The first number is left alone, so it keeps its default of 1,
    // while the last is set to 3.
    auto dialog = [&](bool script) {
        kit.form_steps = {Step{{{151, 1326, (d / "my job").string()},
                                {151, 1407, "d_"},
                                {151, 1402, "3"},
                                {151, 1404, "1"},
                                {151, 1736, script ? "1" : "0"}},
                               {K::Push_Button, 151, 1, 0}}};
        Sequential_Run run;
        bool error = true;
        std::string message;
        Sequential_Mode(kit, *s, run, error, message);
        EXPECT_FALSE(error);
        return run;
    };
    const Sequential_Run run = dialog(true);
    // The typed path is split: its folder becomes the run's folder and the bare name the first
    // argument after "seq".
    EXPECT_EQ(run.args, (std::vector<std::string>{"seq", "my job", "d_", "1", "3", "N", "Y", "N", "N", "N"}));
    EXPECT_EQ(fs::path(run.folder), d);
    EXPECT_EQ(Read(d / "my job_KVseq.sh"), Suite(s->config.Korvel_Exe) + " seq 'my job' d_ 1 3 N Y N N N\n");
    // An existing script is replaced only on Yes.
    Write(d / "my job_KVseq.sh", "mine\n");
    kit.box_answers.push_back(Answer::No);
    // Declining the overwrite is not an error: the helper still expects success, and the run comes
    // back with the old script in place.
    dialog(true);
    EXPECT_EQ(Read(d / "my job_KVseq.sh"), "mine\n");

    kit.form_steps = {Step{{}, {K::Push_Button, 151, 2, 0}}};
    Sequential_Run r2;
    bool error = false;
    std::string message;
    Sequential_Mode(kit, *s, r2, error, message);
    EXPECT_TRUE(error);
    EXPECT_EQ(message, "Cancelled");
}

// With just the two names filled in, the defaults show through: 1 to 2, with the five options at
// N.
TEST_F(Program_Runs, SequentialCommandStartsTheRefinementProgramInTheControlFilesFolder) {
    const fs::path d = Data();
    kit.form_steps = {Step{{{151, 1326, (d / "job").string()}, {151, 1407, "d"}}, {K::Push_Button, 151, 1, 0}}};
    Command(40161);
    const Record r = Wait_Record(d);
    EXPECT_EQ(fs::path(r.cwd), d);
    EXPECT_EQ(r.args, (std::vector<std::string>{"seq", "job", "d", "1", "2", "N", "N", "N", "N", "N"}));
}

// The test writes ni.lcf alone, so the profile that is loaded must come out of the run. The file
// is passed by its bare name, which works because the child runs in its folder.
TEST_F(Program_Runs, PairgenRunsInTheFilesFolderAndLoadsItsGrProfile) {
    const fs::path d = root_ / "my folder";
    fs::create_directories(d);
    Write(d / "ni.lcf", "x\n");
    kit.file_choices = {{true, (d / "ni.lcf").string()}};
    Command(40207);
    const Record r = Wait_Record(d);
    EXPECT_EQ(r.args, (std::vector<std::string>{"ni.lcf", "calcp"}));
    ASSERT_EQ(s->store.nperfiles, 1) << (Boxes().empty() ? "" : Boxes().front());
    EXPECT_EQ(s->store.Data(1).npts, 5);
    EXPECT_FLOAT_EQ(s->store.Data(1).x[4], 2.5f);
    EXPECT_TRUE(s->store.PRF_Loaded);
    EXPECT_EQ(s->plot.Plot_Mode, "single");
    // The plot takes its x space from the loaded profile, not from what was shown before.
    EXPECT_EQ(s->plot.XSpace, Trim(s->store.Data(1).scattering_variable));
    // A name without extension is refused before anything starts.
    bool error = false;
    Run_Pairgen(kit, *s, (d / "ni").string(), error);
    EXPECT_TRUE(error);
    EXPECT_TRUE(Box_Shown("no extension"));
    // Looks in the file's own folder, where a start would have left its record.
    EXPECT_FALSE(Wait_Record(d, false).found);
}

}  // namespace
}  // namespace Spectrel2006::Testing
