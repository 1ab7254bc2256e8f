// The editor driven by scripts: start-up, file commands, the refinement
// dialog as an edit, the run of the refinement program, the outside-change
// check, and the control-file round trip.
#include <gtest/gtest.h>

#include "math/files.hpp"
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>

#include "model/kvc_model.hpp"
#include "console/kv2k_main.hpp"
#include "math/free_format.hpp"
#include "math/tests/scoped_env.hpp"
#include "state/run_scalars.hpp"
#include "tabrell/tests/fixture.hpp"
#include "ui/toolbar_pictures.hpp"

namespace Tabrell::Testing {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Answer;
using LTCX_UI::File_Choice;

TEST(Command_Line, KeepsTheFolderAndTakesOffTheLastExtensionOnly) {
    Recording_Kit kit;
    Editor e(kit);
    const std::pair<const char*, const char*> cases[] = {
        {"/data/run 1/job.kvc", "/data/run 1/job"}, {"x.y.kvc", "x.y"}, {"job", "job"},
        {"dir.v/job", "dir.v/job"},                 {"./.hidden", "./.hidden"},
        // A file named by its extension alone is a job of this folder or its own.
        {".kvc", "./"},                             {"/data/.KVC", "/data/"}};
    for (const auto& [arg, code] : cases) {
        e.args = {arg};
        Read_Command_Line(e);
        EXPECT_EQ(e.st.code, code) << arg;
    }
}

// The status bar's date and time against strftime, single digits included.
TEST(Status_Bar, DateAndTimeKeepTheirLeadingZeros) {
    const int cases[][6] = {{17, 34, 5, 9, 2, 105}, {0, 0, 0, 1, 0, 100}, {23, 59, 59, 31, 11, 124}, {9, 5, 7, 15, 6, 99}};
    for (const auto& c : cases) {
        std::tm tm{};
        tm.tm_hour = c[0], tm.tm_min = c[1], tm.tm_sec = c[2], tm.tm_mday = c[3], tm.tm_mon = c[4], tm.tm_year = c[5];
        char date[32], time[32];
        std::strftime(date, sizeof date, "%d/%m/%Y", &tm);
        std::strftime(time, sizeof time, "%H:%M:%S", &tm);
        EXPECT_EQ(Status_Date(tm), date);
        EXPECT_EQ(Status_Time(tm), time);
    }
}

// Every button of the toolbar shows a picture of its own: drawn pixels in
// each, no two alike (as the kit shows them: a standard picture stands for
// the button's icon).
TEST_F(Editor_Test, ToolbarButtonsShowPicturesOfTheirOwn) {
    kit.form_steps = {Close_Window()};
    Editor_Main(e);
    const LTCX_UI::Toolbar* bar = kit.Toolbar_At(LTCX_UI::Toolbar_Place::Top);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(LTCX_UI::Picture_Faults(*bar, 24), std::vector<std::string>{});
    EXPECT_EQ(
        std::count_if(bar->buttons.begin(), bar->buttons.end(), [](const auto& b) { return b.id != 0; }), 17);
}

TEST_F(Editor_Test, StartsWithAFileAndShowsItsCountsAndPreview) {
    const std::string kvc = Example("corundum_both.kvc");
    Example("corundum_xray.dat");
    Example("corundum_neutron.dat");
    Write_All(Here("corundum_both.png"), "not really a picture");
    e.args = {kvc};
    kit.form_steps = {Close_Window()};
    EXPECT_EQ(Editor_Main(e), 0);
    EXPECT_EQ(e.st.code, Here("corundum_both"));
    EXPECT_EQ(kit.Status_Text(2), "Profiles:  2");
    EXPECT_EQ(kit.Status_Text(3), "Phases:  1");
    // The clock and the date as the C library writes them ("%H:%M:%S").
    EXPECT_TRUE(std::regex_match(kit.Status_Text(5), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << kit.Status_Text(5);
    EXPECT_TRUE(std::regex_match(kit.Status_Text(4), std::regex("[0-3][0-9]/[01][0-9]/[0-9]{4}"))) << kit.Status_Text(4);
    EXPECT_GE(Count("Form_Picture(1287, \"" + Here("corundum_both.png")), 1);
    EXPECT_FALSE(Box_Said("Error"));
    // The settings were written at exit.
    EXPECT_NE(Read_All(folder.Path() / ".kvs" / "tabrell.set").find("  Korvel = kv2k"), std::string::npos);
}

TEST_F(Editor_Test, MissingFileAtStartLeavesNoFileOpen) {
    e.args = {Here("nothing.kvc")};
    kit.box_answers = {Answer::Ok};
    kit.form_steps = {Close_Window()};
    Editor_Main(e);
    EXPECT_TRUE(Box_Said("The required input file wasn't found: " + Here("nothing.kvc")));
    EXPECT_TRUE(e.st.code.empty());
    EXPECT_FALSE(kit.Menu_Enabled(40008));
}

// A name whose backslash separates folders where the file lies, and a file
// named ".kvc", open as the files they name.
TEST_F(Editor_Test, BackslashNamesAndAFileNamedByItsExtensionOpen) {
    Example("corundum_xray.kvc");
    fs::create_directories(Here("sub"));
    fs::copy_file(Here("corundum_xray.kvc"), Here("sub/corundum.kvc"));
    fs::copy_file(Here("corundum_xray.kvc"), Here("sub/.kvc"));
    for (const std::string& given : {Here("sub") + "\\corundum.kvc", Here("sub") + "\\.kvc"}) {
        SCOPED_TRACE(given);
        e.st.code = Kvc_Code(given);
        Load_KVC(e);
        EXPECT_FALSE(Box_Said("wasn't found"));
        EXPECT_EQ(e.job->kvc.Nph, 1);
        EXPECT_TRUE(fs::exists(e.st.code + ".kvc")) << e.st.code;
    }
}

// New, an edit in the refinement dialog, Save As onto an existing file:
// the overwrite is refused (default No) and the file stays as it was.
TEST_F(Editor_Test, NewEditSaveAsRefusesAnOverwriteUnasked) {
    Write_All(Here("taken.kvc"), "keep me\n");
    kit.form_steps = {Menu(40006), Button(181, 1030),
                      Button(104, 1, {{104, 1045, "25"}}),  // cycles
                      Menu(40009), Menu(40009), Close_Window()};
    kit.save_choices = {File_Choice{true, Here("taken.kvc")}, File_Choice{true, Here("fresh.kvc")}};
    kit.box_answers = {Answer::No};  // overwrite? no
    Editor_Main(e);
    EXPECT_EQ(Read_All(Here("taken.kvc")), "keep me\n");
    for (const std::string& c : kit.calls) {
        if (c.find("Overwrite it?") != std::string::npos) {
            EXPECT_NE(c.find("default 2"), std::string::npos) << c;
        }
    }
    ASSERT_TRUE(fs::exists(Here("fresh.kvc")));
    EXPECT_EQ(e.st.code, Here("fresh"));
    EXPECT_EQ(e.job->kvc.NCY, 25);
    EXPECT_NE(Read_All(Here("fresh.kvc")).find("\n 25  0.10"), std::string::npos);
}

// Open, edit, Exit: the edit is offered for saving; yes writes it.
TEST_F(Editor_Test, ExitWithEditsAsksAndSaves) {
    const std::string kvc = Example("corundum_xray.kvc");
    const std::string before = Read_All(kvc);
    kit.file_choices = {File_Choice{true, kvc}};
    kit.form_steps = {Menu(40007), Button(181, 1030), Button(104, 1, {{104, 1049, "0.35"}}), Menu(40012)};
    kit.box_answers = {Answer::Yes};
    Editor_Main(e);
    EXPECT_TRUE(Box_Said("unsaved changes"));
    EXPECT_FALSE(e.running);
    const std::string after = Read_All(kvc);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("0.35"), std::string::npos);
}

// A job kv2k is refining (its lock held): Save says so and asks, No keeping
// the file for the run; the question before leaving with edits, answered
// Cancel (as Esc answers it), keeps the program and its edit.
TEST_F(Editor_Test, SaveOfAJobBeingRefinedAsksAndCancelKeepsTheEdit) {
    const std::string kvc = Example("corundum_xray.kvc");
    const std::string before = Read_All(kvc);
    const LTCX_Files::Job_Lock kv2k(kvc);
    ASSERT_TRUE(kv2k.Held()) << kv2k.Error();
    kit.file_choices = {File_Choice{true, kvc}};
    kit.form_steps = {Menu(40007), Button(181, 1030), Button(104, 1, {{104, 1049, "0.35"}}), Menu(40008), Menu(40012),
                      Button(181, 1030), Button(104, 2)};
    kit.box_answers = {Answer::No, Answer::Cancel};
    Editor_Main(e);  // ---- then the end of the script closes it, its edit left unsaved (No)
    EXPECT_TRUE(Box_Said("The job " + kvc + " is being refined"));
    EXPECT_EQ(Read_All(kvc), before);
    EXPECT_TRUE(Box_Said("unsaved changes"));
    // After Cancel the program goes on: the form opens again, showing the edit.
    int opened = 0;
    for (const std::string& c : kit.Calls_Named("Form_Load")) opened += c.find("Form_Load(104") == 0;
    EXPECT_EQ(opened, 2);
    EXPECT_FLOAT_EQ(e.job->kvc.Eps, 0.35f);
}

// Without edits neither Exit nor Close asks, and Close leaves the file alone.
TEST_F(Editor_Test, UneditedFileIsNeitherAskedForNorRewritten) {
    const std::string kvc = Example("corundum_xray.kvc");
    const auto stamp = fs::last_write_time(kvc);
    kit.file_choices = {File_Choice{true, kvc}};
    kit.form_steps = {Menu(40007), Button(181, 1030), Button(104, 2, {{104, 1049, "0.35"}}), Menu(40041),
                      Menu(40012)};
    Editor_Main(e);
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    EXPECT_EQ(fs::last_write_time(kvc), stamp);
    EXPECT_FALSE(kit.Menu_Enabled(40008));  // closed: no file menus
}

// A file whose reading stops is never written over by the partial model.
TEST_F(Editor_Test, HalfReadModelIsNeverWrittenOverItsFile) {
    std::string text = Read_All(Example("corundum_xray.kvc"));
    text.resize(text.size() / 2);
    text += "\nthis is no control-file line 1 2 x\n";
    Write_All(Here("broken.kvc"), text);
    kit.file_choices = {File_Choice{true, Here("broken.kvc")}};
    kit.form_steps = {Menu(40007), Menu(40008), Menu(40041), Close_Window()};
    kit.box_answers = {Answer::Ok, Answer::Ok, Answer::Ok};
    Editor_Main(e);
    EXPECT_TRUE(Box_Said(Here("broken.kvc")));  // the reader's error names the file
    EXPECT_TRUE(Box_Said("not read completely"));
    EXPECT_EQ(Read_All(Here("broken.kvc")), text);
}

// Run: the child gets the names without folders, runs in the control
// file's folder, rewrites the file; then the reload question.
TEST_F(Editor_Test, RunStartsTheProgramInTheControlFilesFolderAndOffersTheReload) {
    fs::create_directory(folder.Path() / "job dir");
    const std::string kvc = (folder.Path() / "job dir" / "corundum xray.kvc").string();
    fs::copy_file(Example("corundum_xray.kvc"), kvc);
    fs::copy_file(Example("corundum_xray.dat"), folder.Path() / "job dir" / "corundum xray.dat");
    fs::create_directories(folder.Path() / ".kvs");
    Write_All(folder.Path() / ".kvs" / "tabrell.set",
              std::string("! Executable Korvel program\n  Korvel = \"") + TABRELL_TEST_CHILD + "\"\n");
    e.args = {kvc};
    kit.form_steps = {Menu(40013), Close_Window()};
    kit.box_answers = {Answer::Yes};  // reload
    Editor_Main(e);
    const std::string got = Read_All(folder.Path() / "job dir" / "child_args.txt");
    EXPECT_EQ(got, "folder=" + (folder.Path() / "job dir").string() + "\narg=corundum xray\n");
    EXPECT_TRUE(Box_Said("Re-load KVC File?"));
    // Reloaded: the run's rewrite is the stored record, not offered again.
    EXPECT_EQ(e.st.stored, File_Information(kvc));
    EXPECT_EQ(Count("Show_Message_Box"), 1);
}

TEST_F(Editor_Test, RunWithAProgramThatCannotStartSaysSoAndAsksNothingElse) {
    fs::create_directories(folder.Path() / ".kvs");
    Write_All(folder.Path() / ".kvs" / "tabrell.set", "  Korvel = no_such_program_xyz\n");
    e.args = {Example("corundum_xray.kvc")};
    Example("corundum_xray.dat");
    kit.form_steps = {Menu(40013), Close_Window()};
    kit.box_answers = {Answer::Ok};
    Editor_Main(e);
    EXPECT_TRUE(Box_Said("no_such_program_xyz"));
    EXPECT_FALSE(Box_Said("Re-load"));
}

void Set_Stamp(const std::string& path, std::time_t t) {
    utimbuf b{t, t};
    ASSERT_EQ(::utime(path.c_str(), &b), 0);
}

// Newer, older and equal stamps; asked once per change; own saves not offered.
TEST_F(Editor_Test, OutsideChangeIsOfferedOnceForANewerFileOnly) {
    const std::string kvc = Example("corundum_xray.kvc");
    const std::time_t t0 = std::time(nullptr) - 3600;
    Set_Stamp(kvc, t0);
    e.st.code = Here("corundum_xray");
    Load_KVC(e);
    kit.calls.clear();
    Check_Outside_Change(e);  // equal
    EXPECT_EQ(Count("Show_Message_Box"), 0);
    Set_Stamp(kvc, t0 - 100);  // older: a restored backup
    Check_Outside_Change(e);
    EXPECT_EQ(Count("Show_Message_Box"), 0);
    Set_Stamp(kvc, t0 + 100);  // newer
    kit.box_answers = {Answer::No};
    Check_Outside_Change(e);
    Check_Outside_Change(e);  // the same change again
    EXPECT_EQ(Count("Show_Message_Box(\"The KVC File was modified by external program"), 1);
    // The editor's own save is not offered.
    Save_KVC(e);
    Check_Outside_Change(e);
    EXPECT_EQ(Count("Show_Message_Box(\"The KVC File was modified by external program"), 1);
    // Equal stamps, another size: changed.
    const auto stamp = fs::last_write_time(kvc);
    { std::ofstream(kvc, std::ios::app) << "! more\n"; }
    fs::last_write_time(kvc, stamp);
    kit.box_answers = {Answer::No};
    Check_Outside_Change(e);
    EXPECT_EQ(Count("Show_Message_Box(\"The KVC File was modified by external program"), 2);
}

TEST_F(Editor_Test, ReloadRefreshesTheRecordAndShowsReaderErrors) {
    const std::string kvc = Example("corundum_xray.kvc");
    e.st.code = Here("corundum_xray");
    Load_KVC(e);
    { std::ofstream(kvc, std::ios::app) << "! appended\n"; }
    Reload_KVC(e);
    kit.calls.clear();
    Check_Outside_Change(e);
    EXPECT_EQ(Count("Show_Message_Box"), 0);
    Write_All(kvc, "title only\n");
    kit.box_answers = {Answer::Ok};
    Reload_KVC(e);
    EXPECT_TRUE(Box_Said(kvc));
}

// Every bundled control file: Load, Save, Load gives the same model, and a
// second Save the same bytes; Nba signs and the doubled +-k vectors survive.
// Fixtures that are only parts of a file (phase blocks, files whose phase
// blocks a test fakes) are refused with a box naming the file.
// The data file the "! Files =>" comment of a control file's text names.
std::string Named_Data_File(const std::string& text) {
    const std::string head = "\n! Files => DAT-file: ";
    const std::size_t at = text.find(head);
    if (at == std::string::npos) return {};
    const std::size_t from = at + head.size(), end = text.find(",  KVC-file: ", from);
    return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

TEST_F(Editor_Test, RoundTripOfEveryControlFile) {
    std::vector<fs::path> files;
    for (const auto& d : fs::recursive_directory_iterator(fs::path(KORVEL_SOURCE_ROOT) / "examples"))
        if (d.path().extension() == ".kvc") files.push_back(d.path());
    for (const auto& d : fs::recursive_directory_iterator(fs::path(KORVEL_SOURCE_ROOT) / "korvel"))
        if (d.path().extension() == ".kvc" && d.path().string().find("/tests/data") != std::string::npos)
            files.push_back(d.path());
    ASSERT_GE(files.size(), 20u);
    int round_trips = 0, k = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        // The file's neighbours (data, resolution files) come along.
        const fs::path dir = folder.Path() / ("f" + std::to_string(k++));
        fs::create_directories(dir);
        for (const auto& n : fs::directory_iterator(f.parent_path()))
            if (n.is_regular_file()) fs::copy_file(n.path(), dir / n.path().filename());
        // The data files the fixtures name, as korvel's own tests make them.
        for (const char* d : {"nac.dat", "xray.dat", "neut.dat", "bank1.dat", "edx.dat"})
            if (!fs::exists(dir / d)) Write_All(dir / d, "1 2 3\n");
        const std::string path = (dir / f.filename()).string();
        Editor a(kit), b(kit);
        kit.box_answers.clear();
        const std::size_t boxes = kit.Calls_Named("Show_Message_Box").size();
        if (!Read_Control_File(a, path)) {
            // A fixture of bad input: its reading must fail with a box.
            EXPECT_GT(kit.Calls_Named("Show_Message_Box").size(), boxes);
            const bool whole_file = f.string().find("/examples/") != std::string::npos ||
                                    (f.string().find("/control_file/phase/tests/") != std::string::npos &&
                                     Read_All(f).find("!Job") < 400);
            EXPECT_FALSE(whole_file) << kit.Calls_Named("Show_Message_Box").back();
            continue;
        }
        std::vector<int> nba, nvk;
        for (int n = 1; n <= a.job->dims.NumPATT; ++n)
            nba.push_back(a.job->patt.pattern[std::size_t(n - 1)].Nba * a.job->patt.pattern[std::size_t(n - 1)].Nba_Sign);
        for (int p = 1; p <= a.job->kvc.Nph; ++p) nvk.push_back(a.job->phase.phase[std::size_t(p - 1)].Nvk);
        ASSERT_TRUE(Write_Control_File(a, path));
        const std::string first = Read_All(path);
        // The editor reads no data file: the one the file names stays named.
        if (const std::string named = Named_Data_File(Read_All(f)); !named.empty()) {
            EXPECT_EQ(Named_Data_File(first), named);
        }
        ASSERT_TRUE(Read_Control_File(b, path));
        const auto diff = Korvel::Compare_Job_States(*a.job, *b.job);
        std::string all;
        for (const std::string& d : diff) all += d + "\n";
        EXPECT_TRUE(diff.empty()) << all;
        ASSERT_TRUE(Write_Control_File(b, path));
        EXPECT_EQ(Read_All(path), first);
        for (int n = 1; n <= b.job->dims.NumPATT; ++n)
            EXPECT_EQ(b.job->patt.pattern[std::size_t(n - 1)].Nba * b.job->patt.pattern[std::size_t(n - 1)].Nba_Sign,
                      nba[std::size_t(n - 1)]);
        for (int p = 1; p <= b.job->kvc.Nph; ++p) EXPECT_EQ(b.job->phase.phase[std::size_t(p - 1)].Nvk, nvk[std::size_t(p - 1)]);
        ++round_trips;
    }
    EXPECT_GE(round_trips, 8);
}

// The parameters kv2k refines for a control file: its reader, then the
// numbering of the run's set-up; the name of each parameter number in turn.
std::vector<std::string> Refined_As_Kv2k_Reads(const std::string& path, const std::string& data) {
    auto job = std::make_unique<Korvel::Job_State>();
    Korvel::INIT_ALL_VALUES(*job);
    job->shell.CODEFIL[0] = path.substr(0, path.size() - 4);  // as "kv2k <code> <data>" names them
    job->shell.CODEFIL[1] = data;
    LTCX_String_Utilities::FindFMT_State.code = 0;
    std::ifstream in(path, std::ios::binary);
    const fs::path old = fs::current_path();
    fs::current_path(fs::path(path).parent_path());
    Korvel::Read_Kvc_Stream(*job, in, path);
    fs::current_path(old);
    EXPECT_EQ(LTCX_String_Utilities::FindFMT_State.code, 0) << path;
    EXPECT_FALSE(Korvel::Run_Failed(*job)) << Korvel::Run_Error_Text(*job);
    Korvel::SET_PARAMETER_CODES(*job);
    const int n = job->codes.NUM_LSQ_PARAMS;
    std::vector<std::string> names;
    if (n > 0) Korvel::PARAM_NAME(*job, n);
    for (int k = 1; k <= n; ++k)
        names.emplace_back(LTCX_Text::Trimmed(Korvel::Param_Arrays_Of(*job).NAMPAR(std::size_t(k - 1))));
    return names;
}

// Profile matching and a phase without atoms, in every kind of reflection
// list, through the editor's open and save: kv2k refines the same
// parameters, by the same numbers, from the saved file as from the first.
// Corundum's nine codes: zero, background 1 to 3, U V W, a and c.
TEST_F(Editor_Test, OpenAndSaveKeepWhatKv2kRefinesForEveryKindOfPhaseWithoutAtoms) {
    const std::string base = Read_All(fs::path(KORVEL_SOURCE_ROOT) / "korvel/console/tests/data/corundum_pm.kvc");
    const std::string phase_line = "   0   0   0 0.0 0.0 1.0   2   0   0   0   0        611.768   0   7   1";
    ASSERT_NE(base.find(phase_line), std::string::npos);
    struct Case {
        const char* name;
        int jbt, irf, aut;
    };
    const Case cases[] = {
        {"Jbt 2, Irf 0", 2, 0, 0},  {"Jbt 2, Irf 0, Aut 1", 2, 0, 1}, {"Jbt 2, Irf 1", 2, 1, 0},
        {"Jbt 2, Irf 2", 2, 2, 0},  {"Jbt 2, Irf 4", 2, 4, 0},        {"Jbt -2, Irf 0", -2, 0, 0},
        {"Jbt -2, Irf 0, Aut 1", -2, 0, 1}, {"magnetic Jbt 1, Nat 0", 1, 0, 0}, {"Jbt 0, Nat 0", 0, 0, 0},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = base;
        char line[96];
        std::snprintf(line, sizeof line, "   0   0   0 0.0 0.0 1.0%4d%4d   0   0   0        611.768   0   7   1", c.jbt, c.irf);
        text.replace(text.find(phase_line), phase_line.size(), line);
        if (c.aut == 1) text[text.find('\n', text.find("!Job Npr") + 10) + 76] = '1';  // the last field
        const fs::path dir = folder.Path() / ("c" + std::to_string(k++));
        fs::create_directories(dir);
        fs::copy_file(fs::path(KORVEL_SOURCE_ROOT) / "examples/corundum_xray.dat", dir / "corundum_xray.dat");
        const std::string first = (dir / "first.kvc").string(), saved = (dir / "saved.kvc").string();
        Write_All(first, text);
        const std::vector<std::string> before = Refined_As_Kv2k_Reads(first, "corundum_xray");
        Editor a(kit);
        ASSERT_TRUE(Read_Control_File(a, first)) << kit.Calls_Named("Show_Message_Box").back();
        ASSERT_TRUE(Write_Control_File(a, saved));
        const std::vector<std::string> after = Refined_As_Kv2k_Reads(saved, "corundum_xray");
        EXPECT_EQ(before.size(), 9u);
        EXPECT_EQ(after, before) << Read_All(saved);
    }
}

// Fix All and Refine All, then Save: with the numbering kv2k makes (Aut 1)
// a file kv2k runs, refining what the dialogs show. Numbered by hand (Aut
// 0), a code fixed leaves its number without a code (a hole kv2k stops on)
// and a code refined has no number (kv2k leaves it fixed): the file is
// saved as the user numbered it, and the editor says at once what kv2k
// will make of it.
TEST_F(Editor_Test, FixAllAndRefineAllSaveAFileKv2kRunsOrTheEditorSaysWhy) {
    const std::string base = Read_All(fs::path(KORVEL_SOURCE_ROOT) / "examples/corundum_xray.kvc");
    struct Case {
        const char* name;
        int aut, form, button;
        int refined;       // the parameters kv2k refines
        const char* said;  // the warning at save, empty for none
        int status;        // kv2k's exit code on the saved file
    };
    // The example refines 14: Fix All of the atoms fixes 4 of them (3 to
    // 6), Refine All of the background's six coefficients refines 3 more.
    const Case cases[] = {
        {"atoms Fix All, Aut 0", 0, 174, 1343, 14,
         "no refined code has the parameter number(s) 3, 4, 5, 6 of its 14 refined parameters.", 1},
        {"atoms Fix All, Aut 1", 1, 174, 1343, 10, "", 0},
        {"background Refine All, Aut 0", 0, 128, 1342, 14,
         "kv2k will leave fixed 3 refined code(s) of ", 0},
        {"background Refine All, Aut 1", 1, 128, 1342, 17, "", 0}};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = base;
        if (c.aut == 1) text[text.find('\n', text.find("!Job Npr") + 10) + 76] = '1';  // the last field
        const fs::path dir = folder.Path() / ("fix" + std::to_string(k++));
        fs::create_directories(dir);
        fs::copy_file(fs::path(KORVEL_SOURCE_ROOT) / "examples/corundum_xray.dat", dir / "corundum_xray.dat");
        const std::string path = (dir / "corundum_xray.kvc").string();
        Write_All(path, text);
        Recording_Kit user;
        Editor a(user);
        a.home = folder.Path().string();
        ASSERT_TRUE(Read_Control_File(a, path));
        user.form_steps = {Button(c.form, c.button), Button(c.form, 1)};
        if (c.form == 174) Edit_Atoms_Nuclear(a, 1);
        else Background_Coeffs_Dialog(a, 1);
        EXPECT_FALSE(user.script_ran_out);
        ASSERT_TRUE(Write_Control_File(a, path));
        const auto boxes = user.Calls_Named("Show_Message_Box");
        const bool warned = std::any_of(boxes.begin(), boxes.end(),
                                        [](const std::string& b) { return b.find("kv2k will") != std::string::npos; });
        EXPECT_EQ(warned, *c.said != 0);
        if (*c.said) {
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                    [&](const std::string& b) { return b.find(c.said) != std::string::npos; }));
        }
        // Opened again, the file shows the codes refined as they were
        // ticked (kv2k's numbering aside): a save then has nothing new to
        // say and writes the same file.
        const std::string saved = Read_All(path);
        {
            Recording_Kit again_user;
            Editor again(again_user);
            again.home = folder.Path().string();
            ASSERT_TRUE(Read_Control_File(again, path));
            EXPECT_EQ(again.st.unnumbered_as_read, c.aut == 0 && c.button == 1342 ? 3 : 0);
            ASSERT_TRUE(Write_Control_File(again, path));
            EXPECT_TRUE(again_user.Calls_Named("Show_Message_Box").empty() || c.status != 0);
            if (c.status == 0) { EXPECT_EQ(Read_All(path), saved); }
        }
        const std::vector<std::string> refined = Refined_As_Kv2k_Reads(path, "corundum_xray");
        EXPECT_EQ(int(refined.size()), c.refined) << Read_All(path);
        if (c.status == 0) {
            EXPECT_EQ(std::count(refined.begin(), refined.end(), ""), 0) << Read_All(path);
        }
        // kv2k on what was saved.
        const fs::path here = fs::current_path();
        fs::current_path(dir);
        Korvel::Job_State job;
        std::ostringstream out;
        const std::vector<std::string> args = {"corundum_xray"};
        const int status = Korvel::KV2K_MAIN(job, args, out, {"LIN", true});
        fs::current_path(here);
        EXPECT_EQ(status, c.status) << out.str().substr(out.str().size() > 3000 ? out.str().size() - 3000 : 0);
    }
}

TEST_F(Editor_Test, SettingsKeepEveryLineAndSplitToolsIntoWords) {
    fs::create_directories(folder.Path() / ".kvs");
    std::string text = "! comment\n  Editor = gedit\n";
    for (int k = 1; k <= 11; ++k) text += "  Tools Defined = \"my tool\" -x " + std::to_string(k) + " Text= Tool " + std::to_string(k) + "\n";
    text += "  Tools without equals\n  editor = lower-case key ignored\n  LastDirectory = " + std::string(100, 'd') + "\n";
    text += "  Tools Defined = plain_command_with_a_long_name\n";
    Write_All(folder.Path() / ".kvs" / "tabrell.set", text);
    Read_Settings(e);
    EXPECT_EQ(e.set.text_editor, "gedit");
    EXPECT_EQ(e.set.last_folder, std::string(100, 'd'));  // after the eleventh tool, not cut
    ASSERT_EQ(e.set.tools.size(), 10u);
    EXPECT_EQ(e.set.tools[0].command, (std::vector<std::string>{"my tool", "-x", "1"}));
    EXPECT_EQ(e.set.tools[0].text, "Tool 1");
    EXPECT_EQ(e.set.tools[0].number, 40043);
    EXPECT_EQ(e.set.tools[1].number, 40145);
    EXPECT_EQ(e.set.korvel, "");  // an existing file without the key
    Write_Settings(e);
    Read_Settings(e);
    EXPECT_EQ(e.set.korvel, "kv2k");
    EXPECT_EQ(e.set.tools[0].command, (std::vector<std::string>{"my tool", "-x", "1"}));
}

TEST_F(Editor_Test, ViewsShowTheJobsOwnFileFirst) {
    for (const char* n : {"job.out", "job2.out", "jobx.out"}) Write_All(Here(n), "x\n");
    const auto files = Files_Matching(Here("job"), "out");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], Here("job.out"));
    e.st.code = Here("job");
    View_File_By_Extension(e, "out");
    EXPECT_EQ(Count("Edit_File(\"External Tabrell Text Editor\", \"" + Here("job.out") + "\")"), 1);
}

// The unsaved view writes a temporary file, never "Unsaved.kvc" here.
TEST_F(Editor_Test, UnsavedViewUsesATemporaryFile) {
    e.st.code = Here("corundum_xray");
    Example("corundum_xray.kvc");
    Load_KVC(e);
    View_Unsaved_KVC(e);
    const auto edits = kit.Calls_Named("Edit_File");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].find(folder.Path().string() + "/"), std::string::npos);
    EXPECT_FALSE(fs::exists(Here("Unsaved.kvc")));
}

// The temporary file lies in a folder made for the view: what stands in the
// temporary folder under the name of the process number (a folder here,
// which no file can replace) does not stop it, and nothing is left after it.
TEST_F(Editor_Test, UnsavedViewInAFolderOfItsOwnLeavesNothing) {
    e.st.code = Here("corundum_xray");
    Example("corundum_xray.kvc");
    Load_KVC(e);
    const fs::path tmp = folder.Path() / "tmp";
    const fs::path planted = tmp / ("tabrell_unsaved_" + std::to_string(::getpid()) + ".kvc");
    fs::create_directories(planted);
    {
        const LTCX_Testing::Scoped_Env env("TMPDIR", tmp.string());
        View_Unsaved_KVC(e);
    }
    const auto edits = kit.Calls_Named("Edit_File");
    const auto boxes = Box_Texts();
    ASSERT_EQ(edits.size(), 1u) << (boxes.empty() ? std::string() : boxes.back());
    EXPECT_NE(edits[0].find(tmp.string() + "/tabrell_unsaved_"), std::string::npos) << edits[0];
    std::vector<fs::path> left;
    for (const auto& f : fs::directory_iterator(tmp)) left.push_back(f.path());
    EXPECT_EQ(left, std::vector<fs::path>{planted});
}

}  // namespace
}  // namespace Tabrell::Testing

namespace Tabrell::Testing {
namespace {

// A stop of the model's routines inside a command ends the command with its
// text shown; the editor goes on, and the half-read file is not written.
TEST_F(Editor_Test, StopOfTheModelEndsTheCommandNotTheEditor) {
    const std::string kvc = Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    const std::string before = Read_All(kvc);
    e.job->kvc_sections.READ_KVC_CLOSING = [](Korvel::Job_State& job, Korvel::Kvc_Lines&) {
        Korvel::STOP_WARNING(job, " => Error opening the file missing.irf", true);
    };
    kit.file_choices = {File_Choice{true, kvc}};
    kit.form_steps = {Menu(40007), Menu(40008), Menu(40021), Button(102, 1), Close_Window()};
    kit.box_answers = {Answer::Ok, Answer::Ok};
    Editor_Main(e);
    EXPECT_TRUE(Box_Said("=> Error opening the file missing.irf"));
    EXPECT_TRUE(Box_Said("not read completely"));
    EXPECT_EQ(Count("Form_Load(102"), 1);  // the next command ran
    EXPECT_EQ(Read_All(kvc), before);
}

}  // namespace
}  // namespace Tabrell::Testing

namespace Tabrell::Testing {
namespace {

// The user tools become menu entries with their numbers; their command
// starts the tool (split into words, no shell); the entries carry prompts.
TEST_F(Editor_Test, UserToolsAreInsertedAndStartedByTheirCommand) {
    fs::create_directories(folder.Path() / ".kvs");
    Write_All(folder.Path() / ".kvs" / "tabrell.set",
              std::string("  Tools Defined = ") + TABRELL_TEST_CHILD + " first Text= Tool one\n" +
                  "  Tools Defined = \"" + TABRELL_TEST_CHILD + "\" \"second tool; rm -rf x\" Text= Tool two\n");
    kit.form_steps = {Menu(40145), Close_Window()};
    Editor_Main(e);
    EXPECT_EQ(kit.Menu_Text(40043), "Tool one");
    EXPECT_EQ(Count("Insert_Menu_Item(40043, 40145, \"Tool two\")"), 1);
    EXPECT_EQ(kit.Menu_Prompt(40006), "New File");
    EXPECT_EQ(kit.Menu_Prompt(40036), "Reload actual KVC File");
    const fs::path out = folder.Path() / "child_args.txt";
    for (int k = 0; k < 500 && !(fs::exists(out) && Read_All(out).find("arg=second") != std::string::npos); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(Read_All(out).find("arg=second tool; rm -rf x\n"), std::string::npos);
}

}  // namespace
}  // namespace Tabrell::Testing

namespace Tabrell::Testing {
namespace {

// A write that cannot be made is shown, and nothing counts as saved.
TEST_F(Editor_Test, WriterFailureIsShownAndKeepsTheFileUnsaved) {
    e.st.code = Here("corundum_xray");
    Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    Load_KVC(e);
    e.st.modified = true;
    kit.save_choices = {File_Choice{true, Here("no such folder/job.kvc")}};
    kit.box_answers = {Answer::Ok};
    Save_KVC_As(e);
    EXPECT_TRUE(Box_Said("Cannot write the control file " + Here("no such folder/job.kvc")));
    EXPECT_EQ(e.st.code, Here("corundum_xray"));
    EXPECT_TRUE(e.st.modified);
    EXPECT_FALSE(e.st.saved);
}

// Save As over another control file, once the user agreed, keeps that file
// as .kvc.old (as kv2k keeps its control file), by a second name: its own
// mode stays, nothing of it is copied; a file made anew keeps nothing.
TEST_F(Editor_Test, SaveAsOverAFileKeepsItAsOld) {
    e.st.code = Here("corundum_xray");
    Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    Load_KVC(e);
    Write_All(Here("other.kvc"), "the other job's control file\n");
    fs::permissions(Here("other.kvc"), fs::perms(0600));
    kit.save_choices = {File_Choice{true, Here("other.kvc")}, File_Choice{true, Here("new.kvc")}};
    kit.box_answers = {Answer::Yes};
    Save_KVC_As(e);
    EXPECT_TRUE(e.st.saved);
    EXPECT_EQ(Read_All(Here("other.kvc.old")), "the other job's control file\n");
    EXPECT_EQ(fs::status(Here("other.kvc.old")).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_NE(Read_All(Here("other.kvc")).find("corundum"), std::string::npos);
    Save_KVC_As(e);
    EXPECT_TRUE(fs::exists(Here("new.kvc")));
    EXPECT_FALSE(fs::exists(Here("new.kvc.old")));
}

// A settings file without the refinement program's key: the default command.
TEST_F(Editor_Test, BlankRefinementCommandRunsTheDefaultProgram) {
    fs::create_directories(folder.Path() / ".kvs");
    Write_All(folder.Path() / ".kvs" / "tabrell.set", "  Editor = \n");
    Read_Settings(e);
    EXPECT_TRUE(e.set.korvel.empty());
    e.st.code = Here("corundum_xray");
    Example("corundum_xray.kvc");
    Example("corundum_xray.dat");
    Load_KVC(e);
    kit.calls.clear();
    kit.box_answers = {Answer::No};
    const char* path = std::getenv("PATH");
    const std::string keep = path ? path : "";
    ::setenv("PATH", folder.Path().c_str(), 1);  // no kv2k here: the start fails, naming it
    Run_Korvel(e);
    ::setenv("PATH", keep.c_str(), 1);
    EXPECT_TRUE(Box_Said("kv2k"));
    EXPECT_FALSE(Box_Said("Re-load"));
}

}  // namespace
}  // namespace Tabrell::Testing
