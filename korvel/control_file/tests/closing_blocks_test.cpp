// The closing blocks read on their own: the search block's coefficient
// line, the single-crystal block and the counts that must fit their tables.
#include "control_file/closing_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "control_file/compare_states.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/tests/described_lines.hpp"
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

// A line met where a closing block's line was due (the calculation line
// appended after the plot range of a file a run wrote, say) is refused at
// its line, and the place names the line that was due there; the report's
// own words stay as they were.
TEST(ClosingBlocks, ALineOfAnotherBlockNamesTheLineThatWasDue) {
    struct Case {
        int cry, nre, nli;
        std::string text, due;
        int line;
    };
    const std::string plot_range = "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n       2.000      90.000       1\n";
    const std::string calculation = "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n  0.8000  0  0  0.0  0.0  0\n";
    for (const Case& c :
         {Case{4, 0, 0, plot_range + calculation, "the line of \"! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\"", 2},
          Case{4, 0, 0, "  0.8000  0  0  0.0  0.0  1\n  1.0 0.0 x\n", "a row of the UB matrix", 2},
          Case{2, 0, 0, plot_range, "the line of \"! Nconfg   Nsolu  Num_Ref  Nscalef\"", 2},
          Case{3, 0, 0, "  1.0 0.95 0.5 10 5 0 0\n  2.0 90.0 1\n", "the line of \"! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\"", 2},
          Case{0, 1, 0, plot_range, "one of the Nre limit lines", 2},
          Case{0, 0, 1, plot_range, "one of the NLI linear restraints", 2}}) {
        SCOPED_TRACE(c.due);
        auto job = Closing_Job(c.cry);
        job->kvc.Nre = c.nre;
        job->kvc.NLI = c.nli;
        EXPECT_FALSE(Read_Closing(*job, c.text));
        const std::string report = Testing::Report_Text();
        // The restraints say their own failure in place of the line reader's.
        EXPECT_NE(report.find(c.nli ? " Error reading the  1 linear restraints#" : " => Please check your input file at line:"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("closing.kvc, line " + std::to_string(c.line) + ", where the reader expected " + c.due),
                  std::string::npos)
            << report;
    }
    // A file whose blocks all read names nothing that was due in a later
    // failure.
    auto job = Closing_Job(4);
    std::istringstream in(calculation + "x\n");
    Kvc_Lines lines(in, "closing.kvc");
    FindFMT_State = {};
    READ_KVC_CLOSING(*job, lines);
    ASSERT_EQ(FindFMT_State.code, 0);
    std::string line, format;
    EXPECT_FALSE(lines.Data("i", line, format));
    EXPECT_EQ(Testing::Report_Text().find("where the reader expected"), std::string::npos) << Testing::Report_Text();
}

// The search and single-crystal lines of the closing block: the reader
// takes each field where the writer puts it, the writer gives the lines
// back as they were (the seed and its name only where one is given, the
// coefficients of the switches as many as their count, the UB matrix when
// its flag is 1), and the comparison of two jobs names each field where
// they differ. A block of the closing block found in none of the texts,
// or a row of one that none of them writes, fails by its name.
TEST(ClosingBlocks, EverySearchFieldIsReadWhereItIsWrittenWrittenBackAndCompared) {
    struct Case {
        int cry;
        std::string text;
        int isy = 0;
    };
    const std::string switches = "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n      30       3     150       1       2\n"
                                 "! ISwap     Var-Real/Imag\n       4      12\n! Coefficients for Real/Imag switch\n"
                                 "       1       0       1       1       0       0       1       0       1       1       0       1\n";
    const std::string sxtal = "! Parameters for Single X-tal calculations\n"
                              "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n";
    const std::string counts = "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n      30       3     150       1       2\n"
                               "! ISwap     Var-Real/Imag\n       4       0\n";
    const Case cases[] = {
        {2, "! Nconfg   Nsolu  Num_Ref  Nscalef\n     500       7     200       1\n"},
        {3, "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random\n"
            "  2.50000   0.9000 -0.25000       40        7        1        12345\n" + counts},
        {-3, "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf\n"
             "  1.00000   0.9500  0.50000       10        5        0\n" + counts},
        {3, "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf\n"
            "  1.00000   0.9500  0.50000       10        5        0\n" + switches, -2},
        {4, sxtal + "  0.8000       2       1   0.25000  -0.50000    1\n! UB_matrix\n"
                    "    0.125000    0.000000   -0.031250\n    0.000000    0.100000    0.000000\n"
                    "    0.015625    0.000000    0.250000\n"},
        {4, sxtal + "  1.5406       0       2   0.00000   0.00000    0\n"},
    };
    const auto search_block = [](Kvc_Block block) {
        return std::all_of(Kvc_Fields(block).begin(), Kvc_Fields(block).end(), [](const Kvc_Field& f) {
            return f.holder == Kvc_Holder::Search || f.holder == Kvc_Holder::Sxtal;
        });
    };
    std::set<Kvc_Block> found;
    std::set<const Kvc_Field*> written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto a = Closing_Job(c.cry);
        a->stfac.phase[0].Isy = c.isy;
        ASSERT_TRUE(Read_Closing(*a, c.text)) << Testing::Report_Text();
        std::ostringstream out;
        WRITE_KVC_CLOSING(*a, out);
        EXPECT_EQ(out.str(), c.text);
        for (Kvc_Block block : Kvc_Blocks) {
            if (!search_block(block)) continue;
            // A block of entries (the UB matrix's rows) a line each under one head.
            const bool entries = Kvc_Block_Of(block).entries;
            const std::vector<std::string> lines = Testing::Lines_Under(c.text, Kvc_Head(block, Kvc_Line::Whole), entries ? 3 : 1);
            if (lines.empty()) continue;
            found.insert(block);
            for (int item = 0; item < int(lines.size()); ++item) {
                const Kvc_Held r = Kvc_Records_In(*a, 1, 0, item);
                for (const Kvc_Field& f : Kvc_Fields(block))
                    if (f.Written(r, Kvc_Line::Whole)) written.insert(&f);
                Testing::Expect_Numbers(block, lines[std::size_t(item)], 0, Testing::Numbers_Of(block, Kvc_Line::Whole, r),
                                        std::string(Kvc_Block_Of(block).line));
            }
        }
        auto b = Closing_Job(c.cry);
        b->stfac.phase[0].Isy = c.isy;
        ASSERT_TRUE(Read_Closing(*b, c.text));
        ASSERT_TRUE(Compare_Job_States(*a, *b).empty());
        for (Kvc_Block block : found)
            for (const Kvc_Field& f : Kvc_Fields(block)) {
                // The matrix is compared whole, with the closing block.
                if (Kvc_Block_Of(block).entries) {
                    Sxtal_Calc_Params& x = b->closing.sxtal;
                    const int k = int(&f - Kvc_Fields(block).data());
                    const float kept = x.UB[1][std::size_t(k)];
                    x.UB[1][std::size_t(k)] += 1.0f;
                    EXPECT_FALSE(Compare_Job_States(*a, *b).empty()) << f.name;
                    x.UB[1][std::size_t(k)] = kept;
                    continue;
                }
                const std::string name = std::string(f.holder == Kvc_Holder::Sxtal ? "closing.sxtal." : "closing.search.") +
                                         std::string(f.name) + ":";
                const Testing::Stepped_Value step(*b, f, 1, 0);
                const std::vector<std::string> diff = Compare_Job_States(*a, *b);
                EXPECT_TRUE(std::any_of(diff.begin(), diff.end(), [&](const std::string& d) { return d.rfind(name, 0) == 0; }))
                    << name << " " << ::testing::PrintToString(diff);
            }
    }
    for (Kvc_Block block : Kvc_Blocks)
        if (search_block(block)) {
            EXPECT_TRUE(found.count(block)) << Kvc_Block_Of(block).line << " stands in no text";
            for (const Kvc_Field& f : Kvc_Fields(block)) EXPECT_TRUE(written.count(&f)) << f.name << " is written in no text";
        }
}

}  // namespace
}  // namespace Korvel
