// The user programs of the settings on the recording kit, each a copy of
// the test stand-in under the name that tells its kind: the configuration
// rewrite of the structure-solution program, the summation program's
// result loaded and drawn, the converter's and the peak program's files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "spectrel/shell/indexing.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;
using Testing::Boxed;
using Testing::Fixture;
using Testing::Slurp;

// Polls for up to 200 x 25 ms, about 5 seconds, because a program started without waiting may not
// have written its file yet. The last 50 ms leave it time to finish writing. A file that never
// comes gives false, and the caller's expectation fails.
bool Appears(const fs::path& p) {
    for (int k = 0; k < 200 && !fs::exists(p); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(p);
}

// User program 1 is the stand-in copied to `folder/name`, of kind `kind`
// with `files` file arguments.
struct User_Fixture : Fixture {
    // User program 1 has index 0 in the lists of 12 but index 10 in version and nb_dos_arg, which
    // is why those two hold 22 entries. The drawing is faked, so a test sees it only as "dessin"
    // in the calls.
    explicit User_Fixture(const std::string& test) : Fixture(test) {
        Spectrel_Params& st = s.st;
        st.working_directory = dir.string() + "/";
        st.version.assign(22, "Windows version");
        st.nb_dos_arg.assign(22, 0);
        st.korvel_progr.assign(12, false);
        st.user_progr.assign(12, ""), st.user_progr_name.assign(12, "");
        Fake("dessin");
    }
    // Each call overwrites the settings of user program 1, so one test can go through several
    // programs in turn. The kind becomes the first letter of the version text: 'D' gives "DOS
    // version". The displayed name and the refinement flag are not touched; a test that needs them
    // sets them itself.
    std::string Program(const std::string& folder, const std::string& name, char kind = 'W', int files = 0) {
        fs::create_directories(dir / folder);
        const fs::path p = dir / folder / name;
        fs::copy_file(SPECTREL_CHILD, p, fs::copy_options::overwrite_existing);
        // The copy must be executable by its owner, or it could not be started.
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
        s.st.user_progr[0] = p.string();
        s.st.version[10] = std::string(1, kind) + "OS version";
        s.st.nb_dos_arg[10] = files;
        return p.string();
    }
};

TEST(User_Programs, TheStructureSolutionConfigurationKeepsEveryLine) {
    User_Fixture f("user_expo");
    std::string config;
    // Each line ends in three blanks, which the rewrite is expected to drop. The 150 lines show
    // that the tail of a long file is kept too.
    for (int k = 1; k <= 150; ++k) config += "line " + std::to_string(k) + "   \n";
    f.Program("expo dir", "expo2004");
    const std::string cfg = f.Write("expo dir/expo2004.cfg", config);
    run_progr(f.s, 1);
    const std::string after = Slurp(cfg);
    std::string expected;
    for (int k = 1; k <= 150; ++k)
        expected += (k == 4 ? f.s.st.working_directory : "line " + std::to_string(k)) + "\n";
    EXPECT_EQ(after, expected);
    // It runs in its own folder.
    EXPECT_TRUE(Appears(f.dir / "expo dir" / "child_record.txt"));

    // The other edition: lines 2 to 4 point at the folder and the files.
    f.Program("expo dir", "expo");
    f.Write("expo dir/sirware.cfg", "a\nb\nc\nd\ne  \n");
    run_progr(f.s, 1);
    EXPECT_EQ(Slurp(f.dir / "expo dir" / "sirware.cfg"), "a\n" + f.s.st.working_directory + "\nexpo.in\nexpo.out\ne\n");
}

TEST(User_Programs, TheSummationResultIsLoadedAndDrawn) {
    User_Fixture f("user_sum");
    Spectrel_Params& st = f.s.st;
    const std::string summed = f.Write("summed.xy", "10.0 100\n10.5 150\n11.0 120\n");
    fs::create_directories(f.dir / "results");
    // The result file names the summed data on its first line and the format number, 1, on its
    // second. CHILD_RESULTS has to be set before the start, as the program inherits the
    // environment of that moment.
    std::ofstream(f.dir / "results" / "sum_dat.tmp") << summed << "\n1\n";
    ::setenv("CHILD_RESULTS", (f.dir / "results").string().c_str(), 1);
    f.Program("bin", "halvorn");
    std::string format_seen;
    // The name and format are noted during the call, so the check is on what the reader was given.
    // Setting read_ok lets the run go on to the drawing.
    f.Fake("lecture_fichier", [&](Session& s, std::string_view) {
        format_seen = s.st.file_name + " " + std::to_string(s.st.format_number);
        s.st.read_ok = true;
    });
    const std::string program = st.user_progr[0];
    run_progr(f.s, 1);
    ::unsetenv("CHILD_RESULTS");
    EXPECT_EQ(format_seen, summed + " 1");
    EXPECT_EQ(f.calls, (std::vector<std::string>{"lecture_fichier", "dessin"}));
    // The command is kept in quotes, so a path with blanks stays one word.
    EXPECT_EQ(st.last_command, "\"" + program + "\"");
}

TEST(User_Programs, TheOtherSummationProgramWithoutAResultEndsWithTheBox) {
    // It is told the file on display through tz7_tzk.tmp; without
    // sum_dat.tmp nothing is loaded.
    User_Fixture f("user_tesbrin");
    f.Fake("lecture_fichier");
    f.Program("bin", "tesbrin");
    f.s.st.user_progr[0] = (f.dir / "bin" / "tesbrin").string();
    run_progr(f.s, 1);
    EXPECT_TRUE(fs::exists(f.dir / "tz7_tzk.tmp"));
    EXPECT_TRUE(f.calls.empty());
    EXPECT_TRUE(Boxed(f, "! Problem !"));
}

TEST(User_Programs, ConverterAndPeakProgramResults) {
    User_Fixture f("user_inel");
    Spectrel_Params& st = f.s.st;
    std::string seen;
    f.Fake("lecture_fichier", [&](Session& s, std::string_view) {
        seen = s.st.file_name + " " + std::to_string(s.st.format_number);
        s.st.read_ok = true;
    });
    // Kind 'D' with one file argument makes the run ask for a file, answered by the choice queued
    // below. The chosen scan.raw leads to scan.uxd, read as format 9.
    f.Program("bin", "inel_convert", 'D', 1);
    st.user_progr_name[0] = "INEL converter";
    f.Write("scan.raw", "x");
    f.kit.file_choices.push_back({true, (f.dir / "scan.raw").string()});
    run_progr(f.s, 1);
    EXPECT_EQ(seen, (f.dir / "scan.uxd").string() + " 9");
    EXPECT_EQ(f.calls, (std::vector<std::string>{"lecture_fichier", "dessin"}));
    // The record puts the length before each argument: "4:scan" shows that the program gets the
    // name without folder or extension.
    EXPECT_NE(Slurp(f.dir / "child_record.txt").find("4:scan\n"), std::string::npos);
    // The peak program's result takes the chosen name with .txt, so scan.dat leads to scan.txt,
    // read as format 2.
    f.Program("bin", "peakoc", 'D', 1);
    st.user_progr_name[0] = "peaks";
    f.kit.file_choices.push_back({true, (f.dir / "scan.dat").string()});
    run_progr(f.s, 1);
    EXPECT_EQ(seen, (f.dir / "scan.txt").string() + " 2");
    // McMaille with a reflection file missing is not started.
    fs::remove(f.dir / "child_record.txt");
    f.Program("bin", "mcmaille", 'D', 1);
    st.user_progr_name[0] = "MCMAILLE black box";
    f.kit.file_choices.push_back({true, (f.dir / "scan.dat").string()});
    run_progr(f.s, 1);
    EXPECT_TRUE(Boxed(f, "! cub.hkl file is missing in the current directory!"));
    // An absence cannot be polled for, so a fixed wait gives a wrongly started program time to
    // leave its record. The record of the earlier runs was removed above, or it would be found
    // here.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(f.dir / "child_record.txt"));
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

TEST(User_Programs, ARefinementUserProgramPlotsItsProfileFile) {
    User_Fixture f("user_refine");
    Spectrel_Params& st = f.s.st;
    fs::create_directories(f.dir / "results");
    std::ofstream(f.dir / "results" / "run1.PRF") << "profile\n";
    ::setenv("CHILD_RESULTS", (f.dir / "results").string().c_str(), 1);
    f.Program("bin", "kv2k", 'D', 1);
    // This flag marks user program 1 as a refinement: its profile goes to lecture_rietveld_file
    // instead of lecture_fichier.
    st.korvel_progr[0] = true;
    f.Write("run1.kvc", "x");
    f.kit.file_choices.push_back({true, (f.dir / "run1.kvc").string()});
    std::string seen;
    f.Fake("lecture_rietveld_file", [&](Session& s, std::string_view) {
        seen = s.st.file_name;
        s.st.read_ok = true;
    });
    run_progr(f.s, 1);
    ::unsetenv("CHILD_RESULTS");
    // The profile is looked for beside the chosen run1.kvc, under the same base name and with the
    // upper-case extension it was written with.
    EXPECT_EQ(seen, (f.dir / "run1.PRF").string());
    EXPECT_EQ(f.calls, (std::vector<std::string>{"lecture_rietveld_file", "dessin"}));
    EXPECT_TRUE(st.redo_refinement);
}

}  // namespace
}  // namespace Spectrel
