// The plotter's runs with the suite's own refinement program: the built
// kv2k started on a copy of the corundum example and its profile file
// loaded into the plot, and the sequential-mode argument lists taken by
// kv2k's own series parser.
#include <gtest/gtest.h>

#include <sstream>

#include "console/kv2k_main.hpp"
#include "run/sequential.hpp"
#include "spectrel2006/analysis/program_runs.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/tests/fixture.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Spectrel2006::Testing {
namespace {

// The example's control file with one cycle, so the run is short; with
// `keep_input` the refinement does not write its control file back (and so
// keeps no .kvc.old of its own).
std::string One_Cycle_Corundum(bool keep_input = false) {
    std::string kvc = Korvel::Testing::Read_File((Korvel::Testing::Examples_Folder() / "corundum_xray.kvc").string());
    kvc.replace(kvc.find("\n 15  0.10"), 4, "\n  1");
    const std::string flags = "   0   0   1   0   1   0   0   0   0   3  10";
    if (keep_input && kvc.find(flags) != std::string::npos)
        kvc.replace(kvc.find(flags), flags.size(), "   0   0   1   0   0   0   0   0   0   3  10");
    return kvc;
}

using Run_Korvel_Test = Spectrel_Test;

TEST_F(Run_Korvel_Test, TheBuiltRefinementProgramRunsOnANewControlFileAndItsProfileIsLoaded) {
    Write_Default_Preferences();
    Start();
    const fs::path job = root_ / "my job";
    fs::create_directories(job);
    Write(job / "corundum_xray.new", One_Cycle_Corundum(true));
    Write(job / "corundum_xray.kvc", "the control file before\n");
    fs::copy_file(Korvel::Testing::Examples_Folder() / "corundum_xray.dat", job / "corundum_xray.dat");
    // The GUI form of the command (no pause word): kv2k under the GUI build's name.
    fs::create_symlink(KV2K_PROGRAM, root_ / "suite" / "wkv2k");
    s->config.Suite_Folder = (root_ / "suite").string();
    s->config.Korvel_Exe = "wkv2k";
    kit.file_choices = {{true, (job / "corundum_xray.new").string()}};
    ASSERT_TRUE(External_Command(kit, *s, 40135));
    ASSERT_EQ(s->store.nperfiles, 1) << (Boxes().empty() ? "" : Boxes().front());
    EXPECT_TRUE(s->store.PRF_Loaded);
    EXPECT_EQ(s->plot.Plot_Mode, "single");
    EXPECT_EQ(s->plot.XSpace, "2theta");
    EXPECT_EQ(Read(job / "corundum_xray.kvc.old"), "the control file before\n");
    EXPECT_EQ(Read(job / "corundum_xray.kvc"), One_Cycle_Corundum(true));

    Diffraction_Pattern d;
    Profile_Info info;
    int status = -1;
    std::string msg;
    Read_Prf_File(*s, (job / "corundum_xray.prf").string(), d, info, status, msg);
    ASSERT_EQ(status, 0) << msg;
    const Diffraction_Pattern& slot = s->store.Data(1);
    ASSERT_GT(d.npts, 100);
    EXPECT_EQ(slot.npts, d.npts);
    EXPECT_EQ(slot.x, d.x);
    EXPECT_EQ(slot.y, d.y);
    EXPECT_EQ(slot.ycalc, d.ycalc);
    EXPECT_EQ(s->store.Info(1), info);
}

TEST(Sequential_Arguments_Kv2k, EveryOptionCombinationIsReadByTheSeriesParserAndBothFilesRun) {
    for (int mask = 0; mask < 64; ++mask) {
        Sequential_Choice c;
        c.code = "my job";
        c.data_code = mask & 1 ? "my data.xy" : "my data";
        c.first = 7;
        c.last = 120;
        c.prf = mask & 2, c.hkl = mask & 4, c.mic = mask & 8, c.dis = mask & 16, c.calc = mask & 32;
        c.temp_file = mask % 3 == 0 ? "/data/temps.txt" : "";
        const auto args = Sequential_Arguments(c);
        ASSERT_EQ(args[0], "seq");
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        Korvel::Sequential_Parameters p;
        std::string bad;
        ASSERT_TRUE(Korvel::Parse_Sequential_Parameters(Korvel::Command_Text(rest), p, bad)) << bad;
        EXPECT_EQ(p.job_code, "my job");
        EXPECT_EQ(p.data_base, "my data");
        EXPECT_EQ(p.extension, mask & 1 ? ".xy" : ".dat");
        EXPECT_EQ(p.first, 7);
        EXPECT_EQ(p.last, 120);
        EXPECT_EQ(p.save_prf, c.prf);
        EXPECT_EQ(p.save_hkl, c.hkl);
        EXPECT_EQ(p.save_mic, c.mic);
        EXPECT_EQ(p.save_dis, c.dis);
        EXPECT_EQ(p.save_calc, c.calc);
        EXPECT_EQ(p.use_temp, !c.temp_file.empty());
        if (p.use_temp) {
            EXPECT_EQ(p.temp_file, c.temp_file);
        }
    }
    // A whole series of two numbered copies of the example's data.
    Korvel::Testing::Temp_Folder folder{"spectrel2006_seq"};
    std::ofstream("my job.kvc") << One_Cycle_Corundum();
    for (const char* f : {"my data1.dat", "my data2.dat"})
        fs::copy_file(Korvel::Testing::Examples_Folder() / "corundum_xray.dat", f);
    Sequential_Choice c;
    c.code = "my job";
    c.data_code = "my data";
    c.first = 1;
    c.last = 2;
    c.prf = true;
    auto job = std::make_unique<Korvel::Job_State>();
    std::ostringstream console;
    std::istringstream closed;
    job->run.hooks = std::make_unique<Korvel::Console_Hooks>(console, closed);
    EXPECT_EQ(Korvel::KV2K_MAIN(*job, Sequential_Arguments(c), console, Korvel::Kv2k_Options{"LIN", true}), 0)
        << console.str();
    EXPECT_NE(console.str().find(" => Number of processed files:     2"), std::string::npos) << console.str();
    EXPECT_TRUE(fs::exists("my data1.prf"));
    EXPECT_TRUE(fs::exists("my data2.prf"));
}

}  // namespace
}  // namespace Spectrel2006::Testing
