#include "console/kv2k_main.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "math/fixed_format.hpp"
#include "run/sequential.hpp"
#include "state/console_hooks.hpp"
#include "state/entry_points.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Exists;
using Testing::Read_File;
using Testing::Write_File;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// kv2k with fake refinement steps: each job reads its control file, notes
// the data file it was given, rewrites the control file and writes a
// profile file and the reflection files of phases 1 and 12.
struct Kv2k : ::testing::Test {
    Testing::Temp_Folder dir{"kv2k"};
    Job_State job;
    std::ostringstream console;
    std::istringstream input;
    std::vector<std::string> data_files;  // the data file of each job
    bool write_outputs = true;
    void SetUp() override {
        Write_File("job.kvc", "starting control file\n");
        job.entry_points.READ_KVC = [this](Job_State& j, std::optional<int>) {
            j.kvc.Nph = 12;
            j.dims.NumPATT = 1;
            data_files.push_back(j.shell.CODEFIL[1] + j.shell.DATA_EXT[1]);
            WRITE_MESSAGE(j, " a message of the job");
        };
        auto nothing = [](auto&&...) {};
        job.entry_points.WRITE_OUT = nothing;
        job.entry_points.ITER = nothing;
        job.entry_points.SIMULATED_ANNEALING = nothing;
        job.entry_points.MONTECARLO_SEARCH = nothing;
        job.entry_points.EXPUT = [this](Job_State& j, int) {
            j.run.GLOBAL_CHI2 = 1.5f;
            if (!write_outputs) return;
            int channel = 60;
            for (const char* name : {"job.prf", "job1.hkl", "job12.hkl", "job.kvc"}) {
                auto f = std::make_unique<Run_Channel>(name, Run_Channel::Kind::write_committed);
                ASSERT_TRUE(f->Open());
                f->Out() << "written for " << j.shell.CODEFIL[1] << '\n';
                j.run.files.Attach(channel++, std::move(f));
            }
        };
        job.run.hooks = std::make_unique<Console_Hooks>(console, input);
    }
    int Run(std::vector<std::string> args, std::string replies = "", bool no_wait = true) {
        input.clear();
        input.str(replies);
        console.str("");
        data_files.clear();
        return KV2K_MAIN(job, args, console, Kv2k_Options{"LIN", no_wait});
    }
};

TEST_F(Kv2k, CommandLineForms) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string data;    // data file of the job
        bool log, pause;
    };
    const Case cases[] = {
        {{"job"}, 0, "job", false, false},
        {{"job.kvc", "data.xy", "lprompt"}, 0, "data.xy", false, true},
        {{"job", "data", "log"}, 0, "data", true, false},
        {{"job", "data", "lprompt", "extra"}, 0, "data", true, false},
        {{"job", "my data/run.1/d1.xrdml"}, 0, "my data/run.1/d1.xrdml", false, false},
        // Each argument as given: quotes and blanks stay in the name.
        {{"job", "a\"b c.dat"}, 0, "a\"b c.dat", false, false},
        {{"job", "\"quoted name\".dat", "lprompt"}, 0, "\"quoted name\".dat", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::filesystem::remove("job.log");
        EXPECT_EQ(Run(c.args), c.exit);
        ASSERT_EQ(data_files.size(), 1u);
        EXPECT_EQ(data_files[0], c.data);
        const std::string screen = console.str();
        EXPECT_TRUE(Contains(screen, " =>                      (Multi_Pattern: Linux-version)\n"));
        // The no-wait mode: lprompt's pause ends at once, without its prompt.
        EXPECT_FALSE(Contains(screen, "Please press <Enter>"));
        EXPECT_EQ(Exists("job.log"), c.log);
        const std::string where = c.log ? Read_File("job.log") : screen;
        EXPECT_TRUE(Contains(where, " => Data Files :\n =>             - " + c.data + "\n => KVC  File  : job\n"));
        EXPECT_TRUE(Contains(where, "job\n => END\n"));
        EXPECT_TRUE(Contains(where, " =>  a message of the job\n"));
        if (c.log) {
            EXPECT_TRUE(Contains(screen, " =>     Korvel log-output in file: job.log\n"));
            EXPECT_FALSE(Contains(screen, " => END"));
        }
    }
    // Without it lprompt pauses with its prompt (the end of the input ends
    // the wait); --no-wait on the command line is that mode.
    for (const Case& c : cases) {
        if (!c.pause) continue;
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(Run(c.args, "", false), 0);
        EXPECT_TRUE(Contains(console.str(), "  ==> Please press <Enter> to finish ...  "));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--no-wait");
        EXPECT_EQ(Run(args, "", false), 0);
        EXPECT_FALSE(Contains(console.str(), "Please press <Enter>"));
        EXPECT_TRUE(Contains(console.str(), "job\n => END\n"));
    }
    // A point in a folder name belongs to the folder.
    EXPECT_EQ(Run({"C:\\my.data\\job", "x"}), 1);  // no such control file
    EXPECT_EQ(job.shell.CODEFIL[0], "C:\\my.data\\job");
    EXPECT_EQ(Command_Text({{"a b", "c"}}), "\"a b\" c");
}

TEST_F(Kv2k, DialogueAndExitCodes) {
    // The job code asked for, the same job again, then another problem, then the end.
    EXPECT_EQ(Run({}, "job\ns\na\njob\nq\n"), 0);
    EXPECT_EQ(data_files.size(), 3u);
    EXPECT_TRUE(Contains(console.str(), "  ==> Give the code of the files (xx for xx.kvc): "));
    EXPECT_TRUE(Contains(console.str(), "         (s:same, a:another problem): "));
    // An empty code, and the end of the input where a code is needed.
    EXPECT_EQ(Run({}, "\n"), 1);
    EXPECT_TRUE(Contains(console.str(), " =>   No input file has been provided!"));
    EXPECT_EQ(Run({}, ""), 1);
    EXPECT_TRUE(Contains(console.str(), "No reply to: Give the code of the files"));
    // The continue question at the end of the input ends normally.
    EXPECT_EQ(Run({}, "job\n"), 0);
    EXPECT_EQ(Run({"missing"}), 1);
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(Run({"--help"}), 0);
}

// A control file there under the name given, or with .kvc added, is the one
// meant: a code with points is not cut at its last point. A name of no file
// keeps the old rule (its extension cut). Options are never job codes.
TEST_F(Kv2k, JobCodesOfExistingControlFilesAndOptions) {
    Write_File("MnF2_136.499.kvc", "control file with points in its code\n");
    struct Case {
        std::vector<std::string> args;
        std::string replies, code;
    };
    const Case cases[] = {
        {{"MnF2_136.499"}, "", "MnF2_136.499"},
        {{"MnF2_136.499.kvc"}, "", "MnF2_136.499"},
        {{"job.KVC"}, "", "job"},
        {{"job.kvc", "data"}, "", "job"},
        {{"job.old"}, "", "job"},   // no job.old.kvc: the extension goes
        // The code typed at the question, and the sequential mode's.
        {{}, "MnF2_136.499\nq\n", "MnF2_136.499"},
        {{}, "MnF2_136.499.kvc\nq\n", "MnF2_136.499"},
        {{"seq", "MnF2_136.499.kvc", "yy", "1", "1"}, "", "MnF2_136.499"},
    };
    Write_File("yy1.dat", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? c.replies : c.args[c.args[0] == "seq" ? 1 : 0]);
        job.shell.CODEFIL[0].clear();
        EXPECT_EQ(Run(c.args, c.replies), 0) << console.str();
        EXPECT_EQ(job.shell.CODEFIL[0], c.code);
    }
    for (const char* option : {"--help", "-h"}) {
        EXPECT_EQ(Run({option}), 0);
        EXPECT_TRUE(Contains(console.str(), "Usage: kv2k")) << option;
    }
    for (const char* option : {"--verbose", "-x"}) {
        data_files.clear();
        EXPECT_EQ(Run({option, "job"}), 2) << option;
        EXPECT_TRUE(Contains(console.str(), "unknown option " + std::string(option)));
        EXPECT_TRUE(data_files.empty());
    }
}

struct Series : Kv2k {
    std::string Log() { return Read_File("job.log"); }
};

TEST_F(Series, NumberedFilesAndCopies) {
    Write_File("yy1.dat", "");
    Write_File("yy3.dat", "");
    EXPECT_EQ(Run({"seq", "job", "yy", "1", "3", "y", "y"}), 0);
    EXPECT_EQ(data_files, (std::vector<std::string>{"yy1.dat", "yy3.dat"}));
    const std::string screen = console.str();
    EXPECT_TRUE(Contains(screen, " => Number of processed files:     2\n"));
    EXPECT_FALSE(Contains(screen, "Press <Enter>"));  // the no-wait mode: no prompt
    for (const char* f : {"yy1.prf", "yy3.prf", "yy1_1.hkl", "yy3_12.hkl"}) EXPECT_TRUE(Exists(f)) << f;
    EXPECT_EQ(Read_File("yy3_12.hkl"), "written for yy3\n");
    EXPECT_FALSE(Exists("job.out"));
    EXPECT_FALSE(Exists("job.sum"));
    // Each job rewrote job.kvc; the starting file was kept.
    EXPECT_EQ(Read_File("job_init_save.kvc"), "starting control file\n");
    EXPECT_EQ(Read_File("job.kvc"), "written for yy3\n");
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, "                       L O G   F I L E\n"));
    EXPECT_TRUE(Contains(log, "                 (LinuxConsole-version - Sequential mode)\n"));
    EXPECT_TRUE(Contains(log, " => Analysis of data files of code: yy\n    between  numbers    1 and    3\n"));
    EXPECT_TRUE(Contains(log, " =>  a message of the job\n"));
    EXPECT_TRUE(Contains(log, std::string(80, '-')));
    EXPECT_TRUE(Contains(log, " => END\n"));

    // Backwards, and the progress line's columns.
    EXPECT_EQ(Run({"Cyc", "job", "yy", "3", "1", "n", "n", "n", "n", "n", "n"}), 0);
    EXPECT_EQ(data_files, (std::vector<std::string>{"yy3.dat", "yy1.dat"}));
    EXPECT_FALSE(Contains(console.str(), "Press <Enter> to close"));
    EXPECT_TRUE(Contains(console.str(), std::string(5, ' ') + " ## Korvel processing yy3.dat" + std::string(69 - 34, ' ') + ": Chi2 =     1.50    \n"))
        << console.str();
    // A data file past column 70 is named whole, the chi2 after it.
    const std::string folder = "a beamtime.2026 folder of some fifty characters";
    std::filesystem::create_directories(folder);
    Write_File(folder + "/yy1.dat", "");
    EXPECT_EQ(Run({"seq", "job", folder + "/yy", "1", "1"}), 0) << console.str();
    EXPECT_TRUE(Contains(console.str(), " ## Korvel processing " + folder + "/yy1.dat: Chi2 = ")) << console.str();
}

TEST_F(Series, NumberingWidthsAndOptions) {
    for (int i = 1; i <= 10; ++i) Write_File(Numbered_Name("zz", i, 3) + ".dat", "");
    EXPECT_EQ(Run({"seq", "job", "zz", "1", "10"}), 0);
    EXPECT_EQ(data_files.size(), 10u);
    EXPECT_EQ(data_files.back(), "zz010.dat");
    Write_File("ww0001.xy", "");
    Write_File("ww0002.xy", "");
    EXPECT_EQ(Run({"seq", "job", "ww.xy", "1", "5"}), 0);
    EXPECT_EQ(data_files, (std::vector<std::string>{"ww0001.xy", "ww0002.xy"}));
    // A series from 0 finds its files; a number wider than the width keeps its digits.
    Write_File("vv0.dat", "");
    Write_File("vv9.dat", "");
    EXPECT_EQ(Run({"seq", "job", "vv", "0", "9"}), 0);
    EXPECT_EQ(data_files, (std::vector<std::string>{"vv0.dat", "vv9.dat"}));
    // Multi-pattern: the control file names its data; four runs whatever exists.
    EXPECT_EQ(Run({"seq", "job", "multi_pattern", "1", "4", "n", "n", "n", "n", "n", "n", "10"}), 0);
    EXPECT_EQ(data_files.size(), 4u);
    EXPECT_TRUE(Contains(console.str(), " ## Korvel processing sequential multi_pattern file number:  14"));
    // "-temp" before the flags: the flags come from what precedes it.
    Write_File("yy1.dat", "");
    EXPECT_EQ(Run({"seq", "job", "yy", "1", "1", "-temp", "t.dat"}), 0) << console.str();
    EXPECT_TRUE(job.shell.TEMP_FROM_FILE);
    EXPECT_EQ(job.shell.TEMP_FILE[0], "t.dat");
    // No files at all, and names of no known numbering.
    EXPECT_EQ(Run({"seq", "job", "none", "1", "2"}), 1);
    EXPECT_TRUE(Contains(console.str(), " => Abnormal end... Illegal format of names of data files! "));
    // Malformed parameters: exit 2.
    EXPECT_EQ(Run({"seq", "job"}), 2);
    EXPECT_TRUE(Contains(console.str(), "  ==> Error in command line! cmd_line=job"));
    EXPECT_EQ(Run({"seq", "job", "yy", "a", "3"}), 2);
    // A lone "seq" asks every question; the end of the input where a number is needed fails.
    EXPECT_EQ(Run({"seq"}, "job\nzz\n1\n"), 1);
    EXPECT_TRUE(Contains(console.str(), "  ==> Number of the     last *.dat file: "));
    EXPECT_TRUE(Contains(console.str(), "No reply to the question:   ==> Number of the     last *.dat file:")) << console.str();
    EXPECT_EQ(Run({"seq"}, "job\nzz\n2\n3\ny\n\n\n\n"), 0);
    EXPECT_EQ(data_files, (std::vector<std::string>{"zz002.dat", "zz003.dat"}));
    EXPECT_TRUE(Exists("zz003.prf"));
}

TEST_F(Series, OnlyWhatAJobWroteIsKept) {
    Write_File("yy1.dat", "");
    Write_File("yy2.dat", "");
    write_outputs = true;
    EXPECT_EQ(Run({"seq", "job", "yy", "1", "1", "y"}), 0);
    EXPECT_TRUE(Exists("yy1.prf"));
    // The next job writes nothing: yy1's profile must not appear as yy2's.
    write_outputs = false;
    EXPECT_EQ(Run({"seq", "job", "yy", "2", "2", "y"}), 0);
    EXPECT_FALSE(Exists("yy2.prf"));
}

// A series of two patterns keeps each pattern's profile, reflection and
// microstructure files under that pattern's data file, by the names the
// run's file codes give them (a .mic bears the pattern's suffix too).
TEST_F(Series, EachPatternsFilesOfAMultiPatternSeriesAreKept) {
    job.entry_points.READ_KVC = [this](Job_State& j, std::optional<int>) {
        j.kvc.Nph = 1;
        j.dims.NumPATT = 2;
        j.shell.CODEFIL[1] = "pa1";
        j.shell.CODEFIL[2] = "pb1";
        data_files.push_back(j.shell.CODEFIL[1]);
    };
    job.entry_points.EXPUT = [](Job_State& j, int) {
        j.run.GLOBAL_CHI2 = 1.5f;
        for (int pattern : {1, 2})
            for (const auto& [code, channel] : {std::pair{11, 17}, std::pair{10, 16}, std::pair{24, 29}}) {
                OPEN_RUN_FILE(j, code, pattern, 1);
                ASSERT_FALSE(j.run.RUN_ERROR) << j.run.RUN_ERROR_TEXT;
                j.run.files.Out(channel) << "pattern " << pattern << '\n';
                CLOSE_RUN_FILE(j, channel);
            }
    };
    EXPECT_EQ(Run({"seq", "job", "multi_pattern", "1", "1", "y", "y", "y", "n", "n"}), 0) << console.str();
    for (const auto& [kept, pattern] : {std::pair{"pa1.prf", 1}, std::pair{"pb1.prf", 2}, std::pair{"pa1_1.hkl", 1},
                                        std::pair{"pb1_1.hkl", 2}, std::pair{"pa1_1.mic", 1}, std::pair{"pb1_1.mic", 2}})
        EXPECT_EQ(Read_File(kept), "pattern " + std::to_string(pattern) + "\n") << kept;
}

TEST(SequentialParameters, FlagsPauseCountAndTemp) {
    Sequential_Parameters p;
    std::string bad;
    ASSERT_TRUE(Parse_Sequential_Parameters("job yy.xy 1 20 y n y n y n 7 -temp  temps.dat", p, bad));
    EXPECT_EQ(p.job_code, "job");
    EXPECT_EQ(p.data_base, "yy");
    EXPECT_EQ(p.extension, ".xy");
    EXPECT_EQ(p.first, 1);
    EXPECT_EQ(p.last, 20);
    EXPECT_TRUE(p.save_prf && !p.save_hkl && p.save_mic && !p.save_dis && p.save_calc);
    EXPECT_FALSE(p.pause_at_end);
    EXPECT_EQ(p.start_count, 7);
    EXPECT_TRUE(p.use_temp);
    EXPECT_EQ(p.temp_file, "temps.dat");
    Sequential_Parameters q;
    ASSERT_TRUE(Parse_Sequential_Parameters("job data/v1.2/yy 3 1 yynnn", q, bad));
    EXPECT_EQ(q.data_base, "data/v1.2/yy");  // the point of a folder name is no extension
    EXPECT_EQ(q.extension, ".dat");
    EXPECT_TRUE(q.save_prf && q.save_hkl && !q.save_mic);
    EXPECT_TRUE(q.pause_at_end);
    EXPECT_FALSE(Parse_Sequential_Parameters("job yy 1", q, bad));
    EXPECT_FALSE(Parse_Sequential_Parameters("job", q, bad));
}

TEST(SequentialParameters, NumberText) {
    struct Case { long long n; int digits; const char* format; };
    for (const Case& c : {Case{0, 1, "(a,i1)"}, Case{1, 1, "(a,i1)"}, Case{9, 1, "(a,i1)"}, Case{10, 2, "(a,i2)"},
                          Case{99999999, 8, "(a,i8)"}, Case{100000000, 9, "(a,i9)"}}) {
        std::string format;
        int digits = 0;
        NUMBER_TEXT(c.n, format, &digits);
        EXPECT_EQ(digits, c.digits) << c.n;
        EXPECT_EQ(format, c.format) << c.n;
    }
    EXPECT_EQ(Numbered_Name("yy", 7, 3), "yy007");
    EXPECT_EQ(Numbered_Name("yy", 1234, 3), "yy1234");
    EXPECT_EQ(Numbered_Name("yy", 7, 0), "yy7");
}

TEST(ProgressLine, ChiSquaredInGeneralForm) {
    // G12.3: fixed form with 3 significant digits and 4 trailing blanks from
    // 0.1 up to 1000, the exponent form otherwise.
    struct Case { float chi2; const char* text; };
    for (const Case& c : {Case{0.5f, "   0.500    "}, Case{123.4f, "    123.    "}, Case{1234.5f, "   0.123E+04"},
                          Case{1.0e-3f, "   0.100E-02"}})
        EXPECT_EQ(LTCX_Format::Fmt_G(c.chi2, 12, 3), c.text) << c.chi2;
}

}  // namespace
}  // namespace Korvel
