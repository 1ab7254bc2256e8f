#include "console/kv2k_main.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "console/console_hooks.hpp"
#include "run/job_state.hpp"
#include "run/messages.hpp"
#include "run/run_files.hpp"
#include "run/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using Testing::Read_File;
using Testing::Write_File;

struct Kv2k : ::testing::Test {
    Testing::Temp_Folder dir{"kv2k"};
    Job_State job;
    std::ostringstream console;
    std::istringstream input;
    void SetUp() override { job.run.hooks = std::make_unique<Console_Hooks>(console, input); }
    int Run(std::vector<std::string> args) { return KV2K_MAIN(job, args, console); }
};

TEST_F(Kv2k, AStopInTheSetUpKeepsTheUsersFiles) {
    const std::string kvc = "My job\n! control file\n", prf = "an earlier profile\n";
    Write_File("abc.kvc", kvc);
    Write_File("abc.prf", prf);
    job.entry_points.READ_KVC = [](Job_State&, std::optional<int>) {};
    job.entry_points.WRITE_OUT = [](Job_State& j) {
        // Starts the profile file and the rewritten control file, then meets
        // a fatal condition.
        OPEN_RUN_FILE(j, 11, 1, 1);
        j.run.files.Out(17) << "half a prof";
        OPEN_RUN_FILE(j, 16, 0, 1);
        j.run.files.Out(19) << "half a control fi";
        STOP_WARNING(j, " => Scattering coefficients NOT FOUND for Xx", true);
    };
    EXPECT_EQ(Run({"abc.KVC"}), 1);
    EXPECT_EQ(Read_File("abc.kvc"), kvc);
    EXPECT_EQ(Read_File("abc.prf"), prf);
    EXPECT_EQ(Testing::Listing(), "abc.kvc abc.out abc.prf abc.sum ");
    const std::string listing = Read_File("abc.out");
    const std::string last = " => Scattering coefficients NOT FOUND for Xx\n";
    EXPECT_EQ(listing.substr(listing.size() - last.size()), last);
    EXPECT_NE(console.str().find(last), std::string::npos);
}

TEST_F(Kv2k, ExitCodes) {
    Write_File("abc.kvc", "My job\n");
    // The shipped program: a control file of a title alone fails to read.
    EXPECT_EQ(Run({"abc"}), 1);
    EXPECT_NE(console.str().find(" Error reading the KVC file:"), std::string::npos);
    EXPECT_EQ(job.shell.CODEFIL[0], "abc");

    auto nothing = [](auto&&...) {};
    job.entry_points = {nothing, nothing, nothing, nothing, nothing, nothing};
    EXPECT_EQ(Run({"\"abc.kvc\""}), 0);
    EXPECT_EQ(job.shell.CODEFIL[0], "abc");
    EXPECT_EQ(Run({"missing"}), 1);
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"abc", "runs/d1.xrdml"}), 0);
    EXPECT_EQ(job.shell.CODEFIL[1], "runs/d1");
    EXPECT_EQ(job.shell.DATA_EXT[1], ".xrdml");
    EXPECT_EQ(Run({"abc", "d2"}), 0);
    EXPECT_EQ(job.shell.CODEFIL[1] + job.shell.DATA_EXT[1], "d2.dat");
    EXPECT_EQ(Run({"a", "b", "c"}), 2);
    EXPECT_EQ(Run({"--bad"}), 2);
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_EQ(Run({"--version"}), 0);
    // Another extension stays part of the job code.
    EXPECT_EQ(Run({"abc.txt"}), 1);
    EXPECT_EQ(job.shell.CODEFIL[0], "abc.txt");
}

}  // namespace
}  // namespace Korvel
