// The frame of the per-cycle update: which cycles are listed, the
// convergence call, idle phases, the summary and keyword lines of a phase,
// and the group blocks not built yet reported by name.
#include <gtest/gtest.h>

#include <string>

#include "setup/tests/setup_job.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/profile_job.hpp"
#include "update/update.hpp"

namespace Korvel {
namespace {

// The job starts with one pattern, no phases and no parameters, so a test sees the frame's own
// text and adds only the phases it needs. NCY 5 with Sho 1 lists the last cycle alone; tests that
// want every call listed set Sho to 0.
struct Update_Frame_Test : ::testing::Test, Testing::Setup_Job {
    Update_Frame_Test() {
        job.dims.NumPATT = 1;
        job.kvc.Nph = 0;
        job.kvc.NCY = 5;
        job.kvc.Sho = 1;
        job.codes.NUM_LSQ_PARAMS = 0;
    }
    // Phase numbers count from 1 while the tables count from 0. Nph grows to the highest number
    // given, so the order of calls is free. The contribution of 1 is set even for a phase the test
    // later excludes, so such a phase is skipped by its exclusion flag alone.
    void Phase(int p, const std::string& name, int jbt) {
        job.kvc.Nph = std::max(job.kvc.Nph, p);
        job.phase.phase[std::size_t(p - 1)].Name = name;
        job.phase.phase[std::size_t(p - 1)].SpaceGroup_Symbol = "P m -3 m";
        job.stfac.phase[std::size_t(p - 1)].Jbt = jbt;
        job.phase.In_Pattern(p, 1).Contribution = 1;
        Testing::Give_Cell(job, p, 1, {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f});
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
        return n;
    }
};

// With Sho 1 the list flag follows the summary flag, which in state 0 is true only when the cycle
// equals NCY. Five calls therefore leave one heading in each file, that of cycle 5, its number
// right-aligned in four columns.
TEST_F(Update_Frame_Test, ShoListsOnlyTheFinalCycle) {
    for (int c = 1; c <= 5; ++c) UPDATE_PARAMETERS(job, c, 0);
    const std::string out = Out(), sum = Sum();
    EXPECT_EQ(Count(out, " => CYCLE No.: "), 1);
    EXPECT_NE(out.find(" => CYCLE No.:    5\n"), std::string::npos) << out;
    EXPECT_EQ(Count(sum, " ==> RESULTS OF REFINEMENT:"), 1);
    EXPECT_EQ(out.find("Convergence"), std::string::npos);
}

// Cycle 3 is not NCY 10, so only state 123 can turn the summary on here.
TEST_F(Update_Frame_Test, ConvergenceAtThreeOfTenIsTheFinalCall) {
    job.kvc.NCY = 10;
    job.kvc.Sho = 0;
    UPDATE_PARAMETERS(job, 3, 123);
    const std::string out = Out(), sum = Sum();
    EXPECT_NE(out.find(" =>  Convergence reached at this CYCLE !!!!\n =>  Parameter shifts set to zero\n"),
              std::string::npos);
    EXPECT_NE(sum.find(" => No. of fitted parameters:    0\n"), std::string::npos) << sum;
    EXPECT_NE(sum.find(" => Global user-weigthed Chi2 (Bragg contrib.): "), std::string::npos);
}

TEST_F(Update_Frame_Test, PhaseLinesIdlePhaseAndDoublet) {
    job.kvc.Sho = 0;
    job.kvc.Rpa = 1;
    OPEN_RUN_FILE(job, 4, 0, 1);
    // The wavelengths differ by 0.0038, above the 1.0e-6 threshold, which puts the "/2" after the
    // reflection count.
    P().Lambda1 = 1.5406f;
    P().Lambda2 = 1.5444f;
    // Eleven phases cover keyword numbers of one and of two digits; phase 2 with Jbt 2 takes the
    // path of a phase that is no structure.
    for (int p = 1; p <= 11; ++p) Phase(p, "Phase " + std::to_string(p), p == 2 ? 2 : 0);
    job.codes.Phase_Excluded[2] = true;   // phase 3 contributes to no used pattern
    job.data.NREF(1, 1) = 42;
    UPDATE_PARAMETERS(job, 5, 0);
    // Unit 2, the keyword file, is closed before its text is read back.
    CLOSE_RUN_FILE(job, 2);
    const std::string out = Out(), sum = Sum(), rpa = Testing::Read_File("job.rpa");
    EXPECT_NE(out.find(" => Phase  1 Name: Phase 1"), std::string::npos) << out;
    EXPECT_EQ(out.find(" => Phase  3 Name:"), std::string::npos);
    EXPECT_EQ(sum.find(" => Phase No.  3 "), std::string::npos);
    EXPECT_NE(sum.find(" =>  No. of reflections for pattern#:   1:    42/2\n"), std::string::npos) << sum;
    EXPECT_NE(rpa.find("PHAS1 Phase 1"), std::string::npos) << rpa;
    EXPECT_NE(rpa.find("PHAS10 Phase 10"), std::string::npos) << rpa;
    // The trailing blank ties the match to phase 3 itself.
    EXPECT_EQ(rpa.find("PHAS3 "), std::string::npos);
    EXPECT_EQ(rpa.find('*'), std::string::npos);
    // Every block these phases reach is built: none is left pending.
    const std::string pending = Pending_Message(job);
    EXPECT_EQ(pending.find("NEW_PROFILE_PARAMETERS"), std::string::npos) << pending;
    EXPECT_NE(out.find(" ==> GLOBAL PARAMETERS FOR PATTERN#  1\n"), std::string::npos);
}

TEST_F(Update_Frame_Test, FourierFilteredBackgroundReachesItsFilter) {
    P().Nba = 2;   // Nba -2: kept as its size and sign
    P().Nba_Sign = -1;
    P().Fourier_Window = 0.0f;   // no smoothing: the residual itself moves the background
    job.setup.pattern[0].NPTS = 4;
    auto& pt = job.work.point;
    // The assertion ends the test before the loop could write past a shorter Y.
    ASSERT_GE(pt.Y.extent[0], 4u);
    for (int i = 0; i < 4; ++i) pt.Y.data[std::size_t(i)] = 10.0f;
    UPDATE_PARAMETERS(job, 5, 0);
    EXPECT_EQ(Pending_Message(job).find("FILTER_BACKGROUND"), std::string::npos);
    // Only the direction is checked: a profile of 10 must lift the background above zero.
    EXPECT_GT(pt.BK.data[0], 0.0f);
}

}  // namespace
}  // namespace Korvel
