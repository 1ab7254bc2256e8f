// The integrated-intensity files that quillane writes, read back by the
// refinement program's reader with the values written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "quillane/quillane.hpp"
#include "single_crystal/int_data.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

// The refinement program's reader on data.int, for one phase of the cell below.
void Read_Back(Korvel::Job_State& job, const char* group, const std::vector<LTCX_Math::Vec3<float>>& kvecs,
               int jbt = 0) {
    job.run.hooks = std::make_unique<Korvel::Recording_Hooks>();
    job.shell.CODEFIL[0] = "job";
    job.shell.CODEFIL[1] = "data";
    // The dimensions come before ALLOCATE_WORK_ARRAYS, and MaxREFLX must stay above the number of
    // groups a test writes, since the tests find their slots by counting down from it.
    job.dims.NumPATT = 1;
    job.dims.MaxPOINT = 300;
    job.dims.MaxREFLX = 100;
    job.dims.MaxPARAM = 20;
    job.dims.MaxOVERL = 10;
    Korvel::ALLOCATE_WORK_ARRAYS(job);
    auto& c = job.crystal.phase[0];
    // The cell and the group passed in must match the CELL and SPGR lines of the test's control
    // file. A failed ASSERT here returns from this function alone, so the calling test goes on to
    // its own checks.
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5.1f, 7.3f, 9.2f}, {90, 103.5f, 90}, c.Cell));
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, c.SpG);
    c.Kvec = kvecs;
    job.stfac.phase[0].Jbt = jbt;
    job.phase.In_Pattern(1, 1).Irf = 4;
    Korvel::OPEN_RUN_FILE(job, 2, 0, 1);
    Korvel::READ_INT_FILE(job, 1, 1);
}

// quillane on red.red of the current folder.
int Run_Red(Quillane::Quillane_State& qs, std::stringstream& con) {
    // Static because qs keeps a pointer to the stream after this function returns; a local one
    // would leave it dangling.
    static std::stringstream input;
    qs.Console = &con;
    qs.Input = &input;
    std::vector<std::string> args{"red", "--no-wait"};
    return Quillane::Run_Quillane(qs, args);
}

TEST(IntReadBack, PlainLayoutReadByTheRefinementProgram) {
    Korvel::Testing::Temp_Folder dir{"quillane_int"};
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the run opens it.
    std::ofstream("data.hkl")
        << "   1   0   0  100.00    4.00\n  -1   0   0  110.00    4.00\n   0   1   1   20.00    2.00\n"
           "   2  -1   3    5.00    1.00\n   0   1   0   50.00    5.00\n   0   0   0    0.00    0.00\n";
    std::ofstream("red.red")
        << "Read back\nINPUT data.hkl\nOUTPUT data\nSPGR P 21/c\nCELL 5.1 7.3 9.2 90 103.5 90\n"
           "WAVE 0.7107\nHKL_T 0\n";
    Quillane::Quillane_State qs;
    std::stringstream con;
    ASSERT_EQ(Run_Red(qs, con), 0) << con.str();
    // Five reflections give three groups: 1 0 0 and -1 0 0 merge to a mean of 105, 0 1 0 is absent
    // under the screw axis (k odd), and 0 0 0 ends the list.
    ASSERT_EQ(qs.Groups.size(), 3u);

    Korvel::Job_State job;
    Read_Back(job, "P 21/c", {});
    ASSERT_EQ(job.int_data.At(1, 1).Nref, 3);
    // the groups in the order written, means and sigmas at four decimals
    for (std::size_t j = 0; j < 3; ++j) {
        const auto& g = qs.Groups[j];
        // The reader fills its arrays from the top down: with MaxREFLX 100, group 0 is in slot 99
        // and group 2 in slot 97.
        const std::size_t slot = std::size_t(job.dims.MaxREFLX) - (j + 1);
        // The tolerance is relative above 1 and absolute below it: a mean of 105 may differ by
        // 0.0105, a mean of 0.5 by 0.0001.
        EXPECT_NEAR(job.work.refl.FOBS(slot, 0), g.Mean, 1e-4f * std::max(1.0f, g.Mean)) << j;
        EXPECT_NEAR(job.work.refl.SIGM(slot, 0), g.Sigma, 1e-4f * std::max(1.0f, g.Sigma)) << j;
    }
    job.run.files.Close_All(true);
}

TEST(IntReadBack, StarLayoutReadByTheRefinementProgram) {
    Korvel::Testing::Temp_Folder dir{"quillane_star"};
    std::ofstream("data.hkl")
        << "1 0 0 100 4\n-1 0 0 110 4\n0.5 1 0 20 2\n-0.5 -1 0 22 2\n0.5 0 1 5 1\n2 0 0 40 2\n";
    std::ofstream("red.red")
        << "Read back\nINPUT data.hkl\nOUTPUT data\nSPGR P 1 21/c 1\nCELL 5.1 7.3 9.2 90 103.5 90\n"
           "WAVE 0.7107\nHKL_T 1\nKVEC 0.5 0 0\n";
    Quillane::Quillane_State qs;
    std::stringstream con;
    ASSERT_EQ(Run_Red(qs, con), 0) << con.str();
    std::vector<LTCX_Math::Vec3<float>> arms;
    // Only the first Num_Arms entries are taken, so the reader gets the same arms, in the same
    // order, as the run that wrote the file.
    for (int m = 0; m < qs.Gk.Num_Arms; ++m) arms.push_back(qs.Gk.Star_Arms[std::size_t(m)]);
    Korvel::Job_State job;
    Read_Back(job, "P 1 21/c 1", arms);
    ASSERT_EQ(job.int_data.At(1, 1).Nref, int(qs.Groups.size())) << con.str();
    for (std::size_t j = 0; j < qs.Groups.size(); ++j) {
        const auto& g = qs.Groups[j];
        const std::size_t slot = std::size_t(job.dims.MaxREFLX) - (j + 1);
        EXPECT_NEAR(job.work.refl.FOBS(slot, 0), g.Mean, 1e-4f * std::max(1.0f, g.Mean)) << j;
    }
    job.run.files.Close_All(true);
}

}  // namespace
