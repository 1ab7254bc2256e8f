// The control file's backup: a backup that cannot be made fails the run,
// and a kill at any moment leaves the control file and its .old whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <omp.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include "console/kv2k_main.hpp"
#include "math/process.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "console/tests/examples.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Read_File;
using Testing::Write_File;

using Testing::Examples;
// The corundum job with one cycle, so a run takes a fraction of a second.
struct Backup : ::testing::Test {
    Testing::Temp_Folder folder{"backup"};
    std::string original;
    void SetUp() override {
        fs::copy_file(Examples() / "corundum_xray.dat", "corundum_xray.dat");
        original = Read_File((Examples() / "corundum_xray.kvc").string());
        const std::size_t at = original.find("\n 15  0.10");
        ASSERT_NE(at, std::string::npos);
        original.replace(at, 4, "\n  1");
        Write_File("corundum_xray.kvc", original);
    }
};

// A control file that cannot be kept as its .old (a folder at that name) is
// left as it was, and the refined values go to .new, as a run that cannot
// keep it for a name too long or a full disk puts them; the run says so.
TEST_F(Backup, ABackupThatCannotBeMadeSendsTheValuesToNew) {
    fs::create_directory("corundum_xray.kvc.old");
    auto job = std::make_unique<Job_State>();
    std::ostringstream console;
    std::istringstream closed_input;
    job->run.hooks = std::make_unique<Console_Hooks>(console, closed_input);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(2);
    const int exit = KV2K_MAIN(*job, std::vector<std::string>{"corundum_xray"}, console, Kv2k_Options{"LIN", true});
    omp_set_num_threads(threads);
    EXPECT_EQ(exit, 0) << console.str();
    const std::string here = fs::current_path().string();
    EXPECT_NE(console.str().find(" => Cannot keep " + here + "/corundum_xray.kvc as " + here +
                                 "/corundum_xray.kvc.old (Is a directory): the control file is left as it was"),
              std::string::npos)
        << console.str();
    EXPECT_NE(console.str().find(" Current parameters are saved in a file of extension NEW: " + here + "/corundum_xray.new"),
              std::string::npos);
    EXPECT_TRUE(Read_File("corundum_xray.kvc") == original);
    EXPECT_TRUE(fs::is_directory("corundum_xray.kvc.old"));
    EXPECT_TRUE(fs::is_regular_file("corundum_xray.new"));
}

// A value far beyond its field (AsyLim 1e38) is written back in a form the
// next run reads.
TEST_F(Backup, AWrittenBackControlFileReadsBack) {
    std::string text = original;
    const std::size_t at = text.find("0.0000    0.00    0.0000");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 24, "0.0000    1e38    0.0000");
    Write_File("corundum_xray.kvc", text);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(2);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto job = std::make_unique<Job_State>();
        std::ostringstream console;
        std::istringstream closed_input;
        job->run.hooks = std::make_unique<Console_Hooks>(console, closed_input);
        EXPECT_EQ(KV2K_MAIN(*job, std::vector<std::string>{"corundum_xray"}, console, Kv2k_Options{"LIN", true}), 0)
            << console.str();
        EXPECT_FLOAT_EQ(job->patt.pattern[0].AsyLim, 1e38f);
    }
    omp_set_num_threads(threads);
    EXPECT_EQ(Read_File("corundum_xray.kvc").find('*'), std::string::npos);
}

// kv2k started as a program and killed at random moments of its run, most
// of them near the end where the control file and its backup are written:
// each file is found either as it was or as the whole run writes it.
TEST_F(Backup, AKillNeverLeavesATruncatedControlFileOrBackup) {
    if (!std::freopen("/dev/null", "r", stdin)) GTEST_SKIP() << "no /dev/null";
    ::setenv("OMP_NUM_THREADS", "2", 1);
    const std::string older = "an older backup of the control file\n";
    auto reset = [&] {
        Write_File("corundum_xray.kvc", original);
        Write_File("corundum_xray.kvc.old", older);
    };
    // The runs' console goes nowhere; what they left is judged afterwards.
    const int console = ::dup(1);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(nowhere, 0);
    ::dup2(nowhere, 1);
    struct Left {
        std::string kvc, old;
    };
    std::vector<Left> left;
    reset();
    const auto t0 = std::chrono::steady_clock::now();
    const auto whole = LTCX_Process::Start_Program({KV2K_PROGRAM, "corundum_xray"}, LTCX_Process::Wait_Mode::Wait);
    const double run_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::string refined = Read_File("corundum_xray.kvc"), first_old = Read_File("corundum_xray.kvc.old");

    std::mt19937 random(156);
    std::uniform_real_distribution<double> moment(0.3 * run_time, 1.05 * run_time);
    for (int k = 0; k < 40 && whole.exit_code == 0; ++k) {
        reset();
        const auto r = LTCX_Process::Start_Program({KV2K_PROGRAM, "corundum_xray"});
        if (!r.started) break;
        std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
        ::kill(pid_t(r.pid), SIGKILL);
        int status = 0;
        ::waitpid(pid_t(r.pid), &status, 0);
        left.push_back({Read_File("corundum_xray.kvc"), Read_File("corundum_xray.kvc.old")});
    }
    ::dup2(console, 1);
    ::close(console);
    ::close(nowhere);
    ::unsetenv("OMP_NUM_THREADS");

    ASSERT_TRUE(whole.exited);
    ASSERT_EQ(whole.exit_code, 0);
    ASSERT_NE(refined, original);
    ASSERT_TRUE(first_old == original);
    ASSERT_EQ(left.size(), 40u);
    int refined_seen = 0;
    for (std::size_t k = 0; k < left.size(); ++k) {
        SCOPED_TRACE(k);
        const std::string& kvc = left[k].kvc;
        const std::string& old = left[k].old;
        EXPECT_TRUE(kvc == original || kvc == refined) << kvc.size() << " bytes";
        EXPECT_TRUE(old == older || old == original) << old.size() << " bytes";
        // The backup is made before the new file replaces the old one.
        if (kvc == refined) {
            EXPECT_TRUE(old == original);
            ++refined_seen;
        }
    }
    RecordProperty("runs_that_wrote_the_control_file", refined_seen);
}

}  // namespace
}  // namespace Korvel
