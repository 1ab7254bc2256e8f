// The closing blocks read on their own: the search block's coefficient
// line, the single-crystal block and the counts that must fit their tables.
#include "control_file/closing_blocks.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "control_file/kvc_frame.hpp"
#include "control_file/tests/kvc_text.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"

namespace Korvel {
namespace {

using LTCX_String_Utilities::FindFMT_State;

std::unique_ptr<Job_State> Closing_Job(int cry) {
    auto job = std::make_unique<Job_State>();
    Testing::Record_Messages(*job);
    job->kvc.Cry = cry;
    return job;
}

bool Read_Closing(Job_State& job, const std::string& text) {
    std::istringstream in(text);
    Kvc_Lines lines(in, "closing.kvc");
    FindFMT_State = {};
    READ_KVC_CLOSING(job, lines);
    return FindFMT_State.code == 0;
}

TEST(ClosingBlocks, RealImaginarySwitchOfABasisFunctionPhase) {
    const std::string head = "  1.0 0.95 0.5 10 5 0 0\n    10  1  100  0  1\n  1  3\n";
    auto job = Closing_Job(3);
    job->stfac.phase[0].Isy = -2;
    ASSERT_TRUE(Read_Closing(*job, head + "  1 0 1 0 0\n")) << Testing::Report_Text();
    EXPECT_EQ(job->closing.search.Real_Imag_Coeff, (std::array<int, 12>{1, 0, 1}));
    std::ostringstream out;
    WRITE_KVC_CLOSING(*job, out);
    EXPECT_NE(out.str().find("! Coefficients for Real/Imag switch\n       1       0       1\n"), std::string::npos) << out.str();
    // Without basis functions the line is not there.
    auto plain = Closing_Job(3);
    ASSERT_TRUE(Read_Closing(*plain, head));
    EXPECT_EQ(plain->closing.search.Var_Real_Imag, 3);

    auto many = Closing_Job(3);
    many->stfac.phase[0].Isy = -2;
    EXPECT_FALSE(Read_Closing(*many, "  1.0 0.95 0.5 10 5 0 0\n    10  1  100  0  1\n  1  13\n  1 0 1 0 0\n"));
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(FindFMT_State.report[0])),
              " => Too many real/imaginary coefficients (Var-Real/Imag): 13 (at most 12)");
}

TEST(ClosingBlocks, MonteCarloBlockTakesTheLargestLimitNumber) {
    auto job = Closing_Job(2);
    job->kvc.Nre = 2;
    ASSERT_TRUE(Read_Closing(*job, "  7  0.0 1.0 0.1 0 Biso\n  4  0.0 1.0 0.1 0 Occ\n  500  10  200  1\n"))
        << Testing::Report_Text();
    EXPECT_EQ(job->kvc.Num_Refined, 7);
    EXPECT_EQ(job->closing.search.Nscalef, 1);
    std::ostringstream out;
    WRITE_KVC_CLOSING(*job, out);
    // Below annealing the limits are written without step and condition.
    EXPECT_EQ(out.str(), "! Limits for selected parameters :\n   7      0.0000      1.0000      0.0000   0  Biso\n"
                         "   4      0.0000      1.0000      0.0000   0  Occ\n! Nconfg   Nsolu  Num_Ref  Nscalef\n"
                         "     500      10     200       1\n");
}

TEST(ClosingBlocks, NegativeSearchModesReadAndWriteTheirBlocks) {
    // The run takes |Cry| for the engine, so -2 and -3 have their blocks too.
    auto mc = Closing_Job(-2);
    ASSERT_TRUE(Read_Closing(*mc, "  500  10  200  1\n")) << Testing::Report_Text();
    EXPECT_EQ(mc->closing.search.Nconfg, 500);
    EXPECT_EQ(mc->closing.search.Num_Ref, 200);
    std::ostringstream out;
    WRITE_KVC_CLOSING(*mc, out);
    EXPECT_NE(out.str().find("     500      10     200       1\n"), std::string::npos) << out.str();
    auto sa = Closing_Job(-3);
    ASSERT_TRUE(Read_Closing(*sa, "  1.0 0.95 0.5 10 5 0 0\n    10  1  100  0  1\n  1  0\n")) << Testing::Report_Text();
    EXPECT_EQ(sa->closing.search.NumTemps, 10);
    EXPECT_FLOAT_EQ(sa->closing.search.Anneal, 0.95f);
}

TEST(ClosingBlocks, LimitLineOutsideTheParameterTablesIsAnError) {
    auto job = Closing_Job(0);
    job->kvc.Nre = 1;
    EXPECT_FALSE(Read_Closing(*job, "  0  0.0 1.0 0.1 0 Biso\n"));
    EXPECT_EQ(FindFMT_State.code, 100);
    EXPECT_NE(Testing::Report_Text().find("closing.kvc, line 1"), std::string::npos) << Testing::Report_Text();
}

TEST(ClosingBlocks, SearchCountsThatCannotWorkAreRefusedWithTheirLine) {
    struct Case {
        int cry;
        std::string text, what;
    };
    const std::string sa = "  1.0 0.95 0.5 10 5 0 0\n";
    for (const Case& c : {Case{3, sa + "     5  1  100  0  1\n  0  0\n", "NCyclM 5 must exceed the thermalisation cycles NumThCyc 5"},
                          Case{3, sa + "    10 11  100  0  1\n  0  0\n", "Nsolu 11 outside 1 to 10"},
                          Case{2, "     0  3  100  1\n", "Nconfg 0: the search needs at least one configuration"},
                          Case{2, "   100  0  100  1\n", "Nsolu 0 outside 1 to 10"}}) {
        auto job = Closing_Job(c.cry);
        EXPECT_FALSE(Read_Closing(*job, c.text)) << c.what;
        const std::string report = Testing::Report_Text();
        EXPECT_NE(report.find(c.what), std::string::npos) << report;
        EXPECT_NE(report.find(c.cry == 3 ? "closing.kvc, line 2" : "closing.kvc, line 1"), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace Korvel
