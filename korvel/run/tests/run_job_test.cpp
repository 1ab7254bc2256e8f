#include "run/run_job.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>


#include "math/files.hpp"
#include "math/free_format.hpp"
#include "math/tests/file_size_limit.hpp"
#include "state/code_numbering.hpp"
#include "state/entry_points.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/messages.hpp"
#include "state/pending.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using LTCX_String_Utilities::FindFMT_State;
using Testing::Exists;
using Testing::Read_File;
using Testing::Write_File;

// A run with fakes in place of the control-file reader, the set-up, the
// cycles, the searches and the final output; each records its call.
struct Run_Job_Test : ::testing::Test {
    Testing::Temp_Folder dir{"run_job"};
    Job_State job;
    Recording_Hooks* hooks = nullptr;
    std::vector<std::string> calls;
    int patterns = 1, cry = 0, abort_value = 0;

    void SetUp() override {
        hooks = Testing::Record_Messages(job);
        job.shell.CODEFIL[0] = "abc";
        Write_File("abc.kvc", "control file\n");
        Entry_Points& e = job.entry_points;
        e.READ_KVC = [this](Job_State& j, std::optional<int> flag) {
            calls.push_back("READ_KVC " + (flag ? std::to_string(*flag) : std::string("-")));
            j.dims.NumPATT = patterns;
            j.kvc.Cry = cry;
            j.kvc.Nre = 33;
        };
        e.WRITE_OUT = [this](Job_State& j) {
            calls.push_back(std::string("WRITE_OUT suffix ") + (j.run.PATTERN_SUFFIX_ON ? "on" : "off"));
            j.codes.NUM_LSQ_PARAMS = 12;
        };
        e.ITER = [this](Job_State&, int& abort, int nref) {
            calls.push_back("ITER " + std::to_string(nref));
            abort = abort_value;
        };
        e.EXPUT = [this](Job_State&, int n) { calls.push_back("EXPUT " + std::to_string(n)); };
        e.SIMULATED_ANNEALING = [this](Job_State&, int p, int nre) {
            calls.push_back("SIMULATED_ANNEALING " + std::to_string(p) + " " + std::to_string(nre));
        };
        e.MONTECARLO_SEARCH = [this](Job_State&, int p) { calls.push_back("MONTECARLO_SEARCH " + std::to_string(p)); };
    }
    bool Console_Has(const std::string& part) const {
        for (const auto& l : hooks->lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Run_Job_Test, StepsInOrderWithHeadingAndClosingLines) {
    EXPECT_EQ(RUN_JOB(job, 0, 1), Run_Status::finished);
    EXPECT_EQ(calls, (std::vector<std::string>{"READ_KVC 1", "WRITE_OUT suffix off", "ITER 12", "EXPUT 16"}));
    const std::string listing = Read_File("abc.out");
    EXPECT_EQ(listing, Read_File("abc.sum"));
    const std::string head =
        "\n\n"
        "        **********************************************************\n"
        "        ** PROGRAM Korvel.2k (Version 6.30 - Sep2018-Vintor) **\n";
    EXPECT_EQ(listing.substr(0, head.size()), head);
    for (const char* part : {"                 Refinement of X-ray and/or Neutron Data\n\n\n    Date: ",
                             "\n => KVC file code: abc\n", "              CPU Time:", " minutes\n\n => Run finished at:     Date: "})
        EXPECT_NE(listing.find(part), std::string::npos) << part;
    ASSERT_GE(hooks->lines.size(), 4u);
    EXPECT_EQ(hooks->lines[0], "  ");
    EXPECT_EQ(hooks->lines[1].substr(0, 15), " => START Date:");
    EXPECT_EQ(hooks->lines[1].size(), 15u + 10 + 10 + 12);
    EXPECT_EQ(hooks->lines[2], " => Reading control file *.KVC ...");
    EXPECT_EQ(hooks->lines.back().substr(0, 15), " => END   Date:");
    EXPECT_EQ(Read_File("abc.kvc"), "control file\n");
    EXPECT_FALSE(job.run.files.Is_Open(7));
}

TEST_F(Run_Job_Test, RunModeSelectsTheCyclesOrASearch) {
    struct Case { int cry; const char* work; };
    for (const Case c : {Case{-3, "SIMULATED_ANNEALING 1 33"}, Case{3, "SIMULATED_ANNEALING 1 33"},
                         Case{-2, "MONTECARLO_SEARCH 1"}, Case{2, "MONTECARLO_SEARCH 1"}, Case{1, "ITER 12"},
                         Case{4, "ITER 12"}, Case{0, "ITER 12"}}) {
        calls.clear();
        cry = c.cry;
        EXPECT_EQ(RUN_JOB(job, 0), Run_Status::finished);
        ASSERT_EQ(calls.size(), 4u) << c.cry;
        EXPECT_EQ(calls[0], "READ_KVC -");
        EXPECT_EQ(calls[2], c.work) << c.cry;
        EXPECT_EQ(calls[3], "EXPUT 16") << c.cry;
    }
}

// A singular matrix or a divergence: no outputs, and the run is a failure
// (never an exit code of success) whose listing ends with the reason.
TEST_F(Run_Job_Test, AbortedCyclesFailTheRunWithoutOutputs) {
    abort_value = 1;
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed);
    EXPECT_EQ(calls, (std::vector<std::string>{"READ_KVC -", "WRITE_OUT suffix off", "ITER 12"}));
    EXPECT_NE(Read_File("abc.out").find("The least-squares cycles ended abnormally"), std::string::npos);
    EXPECT_FALSE(Console_Has(" => END   Date:"));
}

TEST_F(Run_Job_Test, TwoPatternsSwitchTheSuffixOnBeforeTheSetUp) {
    patterns = 2;
    RUN_JOB(job, 0);
    EXPECT_EQ(calls[1], "WRITE_OUT suffix on");
    // The next job of the process starts without it.
    patterns = 1;
    calls.clear();
    RUN_JOB(job, 0);
    EXPECT_EQ(calls[1], "WRITE_OUT suffix off");
}

TEST_F(Run_Job_Test, ModeOneReadsTheNewFileAndLeavesTheControlFileAlone) {
    job.entry_points.READ_KVC = [this](Job_State& j, std::optional<int>) {
        std::string line;
        std::getline(j.run.files.In(1), line);
        calls.push_back("read " + line);
    };
    Write_File("abc.new", "refined control file\n");
    EXPECT_EQ(RUN_JOB(job, 1), Run_Status::finished);
    EXPECT_EQ(calls[0], "read refined control file");
    EXPECT_EQ(Read_File("abc.kvc"), "control file\n");
    std::filesystem::remove("abc.new");
    EXPECT_EQ(RUN_JOB(job, 1), Run_Status::failed);
    EXPECT_EQ(job.run.stop_text, " => Error opening file: " + (std::filesystem::current_path() / "abc.new").string() + " Unit: 1");
}

TEST_F(Run_Job_Test, EveryStopOfTheRun) {
    struct Case {
        const char* what;
        std::function<void(Job_State&)> after_read, after_setup;
        const char* stop;
        std::vector<std::string> messages;   // console messages before the stop, in order
    };
    auto run_error = [](Job_State& j) {
        j.run.RUN_ERROR = true;
        j.run.RUN_ERROR_TEXT = " => Error opening file: x.irf Unit:13";
    };
    auto findfmt = [](int code) {
        return [code](Job_State&) {
            FindFMT_State.code = code;
            FindFMT_State.report_count = 1;
            FindFMT_State.report[0] = " => line 7: bad field";
        };
    };
    const Case cases[] = {
        {"open error while reading", run_error, nullptr, " => Error opening file: x.irf Unit:13", {}},
        {"end of file while reading", findfmt(-1), nullptr, " Program interrupted",
         {" Error reading the KVC file:", " => line 7: bad field"}},
        {"format error while reading", findfmt(3), nullptr, " Program interrupted",
         {" Error reading the KVC file:", " => line 7: bad field"}},
        {"open error in the set-up", nullptr, run_error, " => Error opening file: x.irf Unit:13", {}},
        {"format error in the set-up", nullptr, findfmt(2), " Program interrupted",
         {" Error during treating the content of the KVC file:", " => line 7: bad field"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        hooks->messages.clear();
        hooks->stop_boxes.clear();
        auto read = job.entry_points.READ_KVC;
        auto setup = job.entry_points.WRITE_OUT;
        Entry_Points saved = job.entry_points;
        if (c.after_read) job.entry_points.READ_KVC = [&](Job_State& j, std::optional<int> f) { read(j, f); c.after_read(j); };
        if (c.after_setup) job.entry_points.WRITE_OUT = [&](Job_State& j) { setup(j); c.after_setup(j); };
        EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed) << c.what;
        job.entry_points = saved;
        EXPECT_EQ(hooks->stop_boxes, std::vector<std::string>{c.stop}) << c.what;
        std::vector<std::string> tail(hooks->messages.end() - std::ptrdiff_t(c.messages.size()), hooks->messages.end());
        EXPECT_EQ(tail, c.messages) << c.what;
        EXPECT_EQ(calls.back().substr(0, 4), c.after_setup ? "WRIT" : "READ") << c.what;
        // No clock, no closing lines; the listing ends with the reason.
        EXPECT_FALSE(Console_Has("CPU Time")) << c.what;
        const std::string listing = Read_File("abc.out");
        EXPECT_EQ(listing.substr(listing.rfind('\n', listing.size() - 2) + 1), Message_Channel_Line(c.stop) + "\n");
    }
    // A reading error of the set-up that is only an end of file does not stop.
    calls.clear();
    job.entry_points.WRITE_OUT = [this](Job_State&) { calls.push_back("WRITE_OUT"); FindFMT_State.code = -1; };
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::finished);
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(Run_Job_Test, AnUnexpectedExceptionFailsTheRunCleanly) {
    Write_File("abc.prf", "earlier\n");
    job.entry_points.ITER = [](Job_State& j, int&, int) {
        OPEN_RUN_FILE(j, 11, 1);
        j.run.files.Out(17) << "partial";
        throw std::bad_alloc();
    };
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed);
    EXPECT_EQ(job.run.stop_text.substr(0, 40), " => Run stopped by an unexpected error: ");
    EXPECT_EQ(Read_File("abc.prf"), "earlier\n");
    EXPECT_FALSE(job.run.files.Is_Open(7));
}

// The listing and summary are written whole, then put in place: a link
// planted at their names (another user's, in a shared folder) is replaced,
// never written through; a disk that refuses them (a size limit, as a full
// disk) fails the run, naming the file and the reason, and leaves the
// earlier file whole.
TEST_F(Run_Job_Test, AListingIsPutInPlaceWholeNeverThroughALink) {
    Write_File("victim.txt", "someone else's\n");
    std::filesystem::create_symlink("victim.txt", "abc.out");
    std::filesystem::create_symlink("/dev/full", "abc.sum");
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::finished) << job.run.stop_text;
    EXPECT_EQ(Read_File("victim.txt"), "someone else's\n");
    for (const char* name : {"abc.out", "abc.sum"}) {
        EXPECT_FALSE(std::filesystem::is_symlink(name)) << name;
        EXPECT_NE(Read_File(name).find(" => Run finished at:"), std::string::npos) << name;
    }

    Write_File("abc.out", "the earlier listing\n");
    Run_Status status;
    {
        const LTCX_Testing::File_Size_Limit limit(200);
        ASSERT_TRUE(limit.Held());
        status = RUN_JOB(job, 0);
    }
    EXPECT_EQ(status, Run_Status::failed);
    // The listing and the summary both refused: each is named.
    const auto refused = [](const char* name) {
        return " => Error writing file: " + (std::filesystem::current_path() / name).string() + " (" +
               std::generic_category().message(EFBIG) + ")";
    };
    EXPECT_EQ(job.run.stop_text, refused("abc.out") + " (and 1 more files not written)");
    EXPECT_EQ(job.run.unwritten, (std::vector<std::string>{refused("abc.out"), refused("abc.sum")}));
    EXPECT_EQ(Read_File("abc.out"), "the earlier listing\n");
    EXPECT_FALSE(job.run.files.Is_Open(7));
}

// A file refused on the way while the run's others were written: the run
// goes to its end and fails, naming the file; the next run starts clean.
TEST_F(Run_Job_Test, AFileNotWrittenOnTheWayFailsTheRunAtItsEnd) {
    std::vector<std::string> calls;
    job.entry_points.EXPUT = [&](Job_State& j, int) {
        FILE_NOT_WRITTEN(j, " => Error writing the CIF file: /work/job.cif (No space left on device)");
        calls.push_back("after");
    };
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed);
    EXPECT_EQ(calls, std::vector<std::string>{"after"});
    EXPECT_EQ(job.run.stop_text, " => Error writing the CIF file: /work/job.cif (No space left on device)");
    EXPECT_EQ(hooks->stop_boxes, std::vector<std::string>{job.run.stop_text});
    EXPECT_TRUE(Console_Has("CPU Time"));
    job.entry_points.EXPUT = [](Job_State&, int) {};
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::finished);
}

TEST_F(Run_Job_Test, TheShellsLogStaysOpenAcrossRuns) {
    auto log = std::make_unique<Run_Channel>("abc.log", Run_Channel::Kind::write_kept);
    ASSERT_TRUE(log->Open());
    job.run.files.Attach(34, std::move(log));
    job.shell.MSG_UNIT = 34;
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::finished);
    job.entry_points.WRITE_OUT = [](Job_State& j) { STOP_WARNING(j, " => stop", true); };
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed);
    ASSERT_TRUE(job.run.files.Is_Open(34));
    EXPECT_EQ(job.run.files.Open_Channels(), std::vector<int>{34});
    job.run.files.Close(34);
    const std::string log_text = Read_File("abc.log");
    EXPECT_NE(log_text.find(" => END   Date:"), std::string::npos);
    EXPECT_EQ(log_text.substr(log_text.size() - 35), " => Reading control file *.KVC ...\n");
    EXPECT_EQ(hooks->stop_boxes, std::vector<std::string>{" => stop"});
}

TEST_F(Run_Job_Test, AMissingControlFileStopsBeforeTheListing) {
    std::filesystem::remove("abc.kvc");
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed);
    EXPECT_EQ(hooks->stop_boxes, std::vector<std::string>{" => Error opening file: " +
                                                          (std::filesystem::current_path() / "abc.kvc").string() + " Unit: 1"});
    EXPECT_FALSE(Exists("abc.out"));
    EXPECT_TRUE(calls.empty());
}

// A summary that cannot be put in place (a folder of its name): the run
// goes to its end, its listing written, and fails naming the summary.
TEST_F(Run_Job_Test, ASummaryThatCannotBePutInPlaceFailsTheRun) {
    std::filesystem::create_directory("abc.sum");
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed);
    const std::string text =
        " => Error writing file: " + (std::filesystem::current_path() / "abc.sum").string() + " (Is a directory)";
    EXPECT_EQ(hooks->stop_boxes, std::vector<std::string>{text});
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_NE(Read_File("abc.out").find(" => Run finished at:"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory("abc.sum"));
    EXPECT_EQ(Read_File("abc.kvc"), "control file\n");
}

// A second run of a job whose files are being written is refused before it
// opens anything, naming the job; the first run's files are its own.
TEST_F(Run_Job_Test, ASecondRunOfTheJobAtOnceIsRefused) {
    Write_File("abc.out", "the other run's listing\n");
    {
        LTCX_Files::Job_Lock other(LTCX_Files::To_Path("abc.kvc"));
        ASSERT_TRUE(other.Held());
        EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed);
    }
    EXPECT_EQ(job.run.stop_text, " => The job " + (std::filesystem::current_path() / "abc.kvc").string() +
                                     " is being run by another program (its lock " +
                                     (std::filesystem::current_path() / "abc.kvc.lock").string() +
                                     " is held): this run is refused, the job's files are left to it");
    EXPECT_EQ(hooks->stop_boxes, std::vector<std::string>{job.run.stop_text});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Read_File("abc.out"), "the other run's listing\n");
    EXPECT_EQ(Read_File("abc.kvc"), "control file\n");
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::finished);
    EXPECT_FALSE(Exists("abc.kvc.lock"));
}

TEST_F(Run_Job_Test, NothingOfAFailedRunReachesTheNext) {
    // An error flag, a reading error and an extinction warning left behind.
    job.run.RUN_ERROR = true;
    job.run.RUN_ERROR_TEXT = "old error";
    FindFMT_State.code = 5;
    job.run.EXTINCTION_WARNING = true;
    job.run.EXTINCTION_WARNING_TEXT = "old warning";
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::finished);
    EXPECT_FALSE(Console_Has("old warning"));

    // A warning raised during the run is repeated at its end.
    job.entry_points.ITER = [](Job_State& j, int&, int) {
        j.run.EXTINCTION_WARNING = true;
        j.run.EXTINCTION_WARNING_TEXT = " ----> WARNING!: Extinction correction fixed to 1.0 for reflection:";
    };
    hooks->lines.clear();
    RUN_JOB(job, 0);
    EXPECT_TRUE(Console_Has("Extinction correction fixed"));
}

TEST_F(Run_Job_Test, ARoutineNotBuiltYetEndsTheRunWithItsName) {
    job.entry_points = Default_Entry_Points();
    job.entry_points.READ_KVC = [](Job_State&, std::optional<int>) {};
    job.entry_points.WRITE_OUT = [](Job_State&) {};
    job.entry_points.ITER = [](Job_State&, int&, int) {};
    // A step that reaches a pending routine (EXPUT itself is built).
    job.entry_points.EXPUT = [](Job_State& j, int) { Note_Pending(j, "EXPUT"); };
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed);
    EXPECT_EQ(job.run.stop_text, " => Not yet built: EXPUT");
    const std::string listing = Read_File("abc.out");
    EXPECT_EQ(listing.substr(listing.size() - 25), " => Not yet built: EXPUT\n");

    // Every pending routine a step reached is named, each once.
    job.entry_points = Entry_Points{};
    SetUp();
    job.entry_points.WRITE_OUT = [](Job_State& j) {
        Note_Pending(j, "SET_PARAMETER_CODES");
        Note_Pending(j, "READ_PATTERN_DATA");
        Note_Pending(j, "SET_PARAMETER_CODES");
    };
    EXPECT_EQ(RUN_JOB(job, 0), Run_Status::failed);
    EXPECT_EQ(job.run.stop_text, " => Not yet built: SET_PARAMETER_CODES, READ_PATTERN_DATA");
}

// The end of a run writes the files for other programs through the table the
// run fills: a writer left out of it would be noted pending in every run.
TEST(Default_Entry_Points, BindEveryWriterOfTheFilesForOtherPrograms) {
    const Export_Writers x = Default_Entry_Points().exports;
    EXPECT_TRUE(x.WRITE_SIMPLE_CIF && x.WRITE_CIF_REPORT && x.WRITE_POWDER_CIF && x.WRITE_MCIF && x.WRITE_VESTA_FILE &&
                x.WRITE_ATM_FILE && x.WRITE_OUTSIDE_PROGRAM_INPUTS && x.Is_Cif_Report);
}

}  // namespace
}  // namespace Korvel
