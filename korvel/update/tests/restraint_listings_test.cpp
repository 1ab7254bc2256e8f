// The restraint listings after a cycle: the lines written out from their edit
// descriptors, the sums, and the zero divisors listed as 0 with the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "cycle/cycle.hpp"
#include "state/closing_blocks.hpp"
#include "state/cycle_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/block_job.hpp"

namespace Korvel {
namespace {

// Runs the restraint listing routines on a small hand-filled job and compares the text they write.
// Each test puts restraints and calculated values into the closing blocks, sets the cycle's sums,
// calls LIST_RESTRAINTS or UPDATE_LINEAR_RESTRAINTS, then reads the listing through Out() and the
// summary through Sum(). The distance and angle sums are given by hand, so those tests check
// formatting and ratios, not the summing. The constructor's CHI2 of 2 and CHI2_WSUM of 400 enter
// the expected SM, LR and S2 figures, so changing either one breaks the expected texts.
struct Restraint_Listing_Test : ::testing::Test, Testing::Block_Job {
    Update_Phase ph;
    Restraint_Listing_Test() {
        ph.phase = 1;
        job.cycle.CHI2 = 2.0f;
        job.cycle.CHI2_WSUM = 400.0f;
    }
};

// With summary_flag off the block must appear in the listing and leave the summary empty. The
// first row gives (2.0 - 2.015) / 0.01 = -1.5. The second has a sigma of 0, so its ratio is
// written as 0 and the reason follows on a line of its own.
TEST_F(Restraint_Listing_Test, DistanceBlockToTheListingOnlyOnANonFinalCycle) {
    auto& sc = job.closing.soft[0];
    sc.Dist.push_back({{"Fe1", "O2"}, 1, {}, 2.0f, 0.01f, {1, 2}});
    sc.Dist.push_back({{"Fe1", "O3"}, 1, {}, 1.9f, 0.0f, {1, 3}});
    auto& res = job.closing.soft_calc[0];
    res.Dist_Calc = {2.015f, 1.9f};
    // These figures are printed as they stand and are not formed again from the two rows above:
    // the count of 1 appears as "/  1", the mean as 1.00 and the Rms as 0.0150.
    res.Dist = {1.0f, 2.25e-4f, 1.0f, 0.015f, 1};   // Sum_wr2, Sum_r2, Mean, Rms, Count
    uc.summary_flag = false;
    LIST_RESTRAINTS(job, uc, ph);
    // SM = N Chi2 Q = 2, SM/S2 = 0.005.
    const std::string expected =
        "\n => Distance  restraints:      Dobs     Dcalc  diff/sigma\n\n"
        "    (Fe1    - O2    ):          2.00000   2.01500    -1.50000\n"
        "    (Fe1    - O3    ):          1.90000   1.90000     0.00000\n"
        "    (sigma is 0: the ratio is listed as 0)\n"
        "\n => Restraints(dist):\n"
        "         Sum{W(Dobs-Dcal)**2}/  1 =    1.00         SM/S2 =     0.00500\n"
        "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =    2.00    \n"
        "    S2=      Sum{w(yobs-ycal)**2} =    400.    \n"
        "   Rms=Sqrt{Sum[Dobs-Dcal]**2/  1}=    0.0150\n";
    EXPECT_EQ(Out(), expected);
    EXPECT_EQ(Sum(), "");
}

// Distances and angles of 1500 with a sigma of 1E-6: each value, the
// deviation of -5E5 sigma and the SM/S2 of 1.25E9 are listed whole, never
// as asterisks.
TEST_F(Restraint_Listing_Test, ValuesBeyondTheirFieldsAreListedWhole) {
    // The distance and the angle carry the same numbers, so one set of checks serves both blocks;
    // only the row label differs.
    auto& sc = job.closing.soft[0];
    sc.Dist.push_back({{"Fe1", "O2"}, 1, {}, 1500.0f, 1.0e-6f, {1, 2}});
    sc.Ang.push_back({{"O1", "Fe1", "O2"}, 1, 1, {}, {}, 1500.0f, 1.0e-6f, {1, 2, 3}});
    auto& res = job.closing.soft_calc[0];
    res.Dist_Calc = {1500.5f};
    res.Ang_Calc = {1500.5f};
    res.Dist = {2.5e11f, 0.25f, 2.5e11f, 0.5f, 1};
    res.Ang = res.Dist;
    uc.summary_flag = false;
    LIST_RESTRAINTS(job, uc, ph);
    const std::string out = Out();
    // Asterisks are what a Fortran-style edit descriptor writes when a number is too wide for its
    // field.
    EXPECT_EQ(out.find("***"), std::string::npos) << out;   // "**2" is part of the sums' names
    for (const char* row : {"(Fe1    - O2    ):", "(O1   - Fe1  - O2  ):"}) {
        const std::size_t at = out.find(row);
        ASSERT_NE(at, std::string::npos) << out;
        // Reading by blanks instead of by column lets a field grow without failing the test. It
        // also needs the wide fields to stay separated: two numbers run together would be read
        // wrongly and miss the values below.
        std::istringstream words(out.substr(at + std::string(row).size()));
        double obs = 0, calc = 0, deviation = 0;
        words >> obs >> calc >> deviation;
        EXPECT_EQ(obs, 1500.0) << out;
        EXPECT_EQ(calc, 1500.5) << out;
        // The tolerance takes up the rounding of 1E-6, which a float can't hold exactly; 1500 and
        // 1500.5 are exact, so they are compared for equality.
        EXPECT_NEAR(deviation, -5.0e5, 0.05) << out;   // (1500 - 1500.5) / 1E-6
    }
    // SM / S2 = N Chi2 Mean / S2 = 2 x 2.5E11 / 400 (the float 2.5E11 to its 7 figures).
    for (std::size_t at = out.find("SM/S2 ="), n = 0; n < 2; ++n, at = out.find("SM/S2 =", at + 1)) {
        ASSERT_NE(at, std::string::npos) << out;
        // The offset 7 is the length of "SM/S2 =", and strtod skips the blanks after it. The
        // relative tolerance of 1E-7 allows 125 either way on 1.25E9.
        EXPECT_NEAR(std::strtod(out.c_str() + at + 7, nullptr), 1.25e9, 1.25e9 * 1.0e-7) << out;
    }
}

// Covers the opposite routing, summary only, together with a zero S2. The row gives (90 - 91) /
// 0.5 = -2 and SM is 1 x 2 x 8 = 16. Dividing that by an S2 of 0 has no value, so the ratio is
// listed as 0 with a line saying why.
TEST_F(Restraint_Listing_Test, AngleBlockAndNothingWhenTheCycleIsNotListed) {
    auto& sc = job.closing.soft[0];
    sc.Ang.push_back({{"O1", "Fe1", "O2"}, 1, 1, {}, {}, 90.0f, 0.5f, {1, 2, 3}});
    auto& res = job.closing.soft_calc[0];
    res.Ang_Calc = {91.0f};
    res.Ang = {8.0f, 1.0f, 8.0f, 1.0f, 1};
    job.cycle.CHI2_WSUM = 0.0f;
    uc.list_flag = false;
    uc.summary_flag = true;
    LIST_RESTRAINTS(job, uc, ph);
    const std::string expected =
        "\n => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    \n\n"
        "    (O1   - Fe1  - O2  ):     90.00     91.00    -2.00000\n"
        "\n => Restraints(Angles):\n"
        "         Sum{W(Angobs-Angcal)**2}/  1 =    8.00         SM/S2 =     0.00000\n"
        "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =    16.0    \n"
        "    S2=      Sum{w(yobs-ycal)**2}     =    0.00    \n"
        "    (S2 is 0: the ratio is listed as 0)\n"
        "   Rms=Sqrt{Sum[Angobs-Angcal]**2/  1}=    1.0000\n";
    EXPECT_EQ(Sum(), expected);
    EXPECT_EQ(Out(), "");
    uc.summary_flag = false;
    LIST_RESTRAINTS(job, uc, ph);
    // With both flags off the expected summary text is the same as after the first call: a cycle
    // that is not listed contributes no block.
    EXPECT_EQ(Sum(), expected);
}

TEST_F(Restraint_Listing_Test, LinearRestraintsWithTheirEquationLines) {
    // VALX is numbered from 1, like the parameter numbers in the restraints' terms. Parameter 3
    // becomes 0.15 and parameter 12 becomes 0.6; parameters 1 and 2 are overwritten below.
    for (int n = 1; n <= 12; ++n) job.work.param.VALX(std::size_t(n)) = 0.05f * float(n);
    // Appends one restraint, with N serving both as the next free index and as the final number of
    // terms. The order of the calls fixes the "Equation#" numbers in the listing.
    auto add = [&](const char* id, float value, float sigma, std::initializer_list<std::pair<float, int>> terms) {
        Linear_Restraint r;
        r.Id = id;
        r.Value = value, r.Sigma = sigma;
        for (const auto& [c, q] : terms) {
            r.Coeff[std::size_t(r.N)] = c;
            r.Param[std::size_t(r.N)] = q;
            ++r.N;
        }
        job.closing.restraints.push_back(r);
    };
    job.work.param.VALX(1) = 0.49f;
    job.work.param.VALX(2) = 0.49f;
    add("Occ_sum", 1.0f, 0.01f, {{1.0f, 1}, {1.0f, 2}});
    // An observed value of 1000012 is not a number to fit but a reference to parameter 12. It is
    // listed as that parameter's value, 0.6, which gives (0.6 - 0.15) / 0.1 = 4.5.
    add("Follow", 1000012.0f, 0.1f, {{1.0f, 3}});
    add("Double", 0.25f, 0.05f, {{2.0f, 2}});
    // NLI must agree with the number of restraints added above; it is also the divisor printed in
    // the sums.
    job.kvc.NLI = 3;
    job.closing.restraints[2].Calc = 0.0f;
    LINEAR_RESTRAINTS(job, 1.0f);   // the values the cycle forms, before any shift
    // Parameter 2 is 0.49, so forming the equation afresh would give 2 x 0.49 = 0.98. The stored
    // term and Calc are changed to 0.1 and 0.2 to show that the listing prints what the cycle kept
    // and does not read the parameter again.
    job.closing.restraints[2].Term[0] = 0.1f;   // listed from the value of the cycle
    job.closing.restraints[2].Calc = 0.2f;
    job.closing.Linear_Chi2 = 10.0f;
    Out();
    // Must come after LINEAR_RESTRAINTS, whose stored terms and Calc it prints.
    UPDATE_LINEAR_RESTRAINTS(job, uc);
    const std::string out = Out();
    EXPECT_NE(out.find("\n\n ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm\n\n"
                       "    Indentifier: \"Occ_sum\"       1.00000   0.98000     2.00000\n"
                       "    - Equation# 1 ->    1.00000*   0.49000+   1.00000*   0.49000 =    0.98000        Obs:   1.00000\n"),
              std::string::npos)
        << out;
    // The observed value follows parameter 12 (0.6).
    EXPECT_NE(out.find("    Indentifier: \"Follow\"       0.60000   0.15000     4.50000\n"
                       "    - Equation# 2 ->    1.00000*   0.15000 =    0.15000        Obs:   0.60000\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("    - Equation# 3 ->    2.00000*   0.10000 =    0.20000        Obs:   0.25000\n"), std::string::npos);
    // LR / NLI / Chi2 with Chi2 = 2, LR / S2 = 10 / 400.
    const std::string sums = "\n => Sum Restraints(linear):\n"
                             "         Sum{W(Vobs-Vcal)**2}/  3 =    1.67         LR/S2 =     0.02500\n"
                             "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =    10.0    \n"
                             "    S2=      Sum{w(yobs-ycal)**2} =    400.    \n";
    EXPECT_NE(out.find(sums), std::string::npos) << out;
    // The summary receives the sums alone, while the listing also has the heading and a pair of
    // lines for each restraint.
    EXPECT_EQ(Sum(), sums);
}

// An NLI of 0 must suppress the heading and the sums as well, which also avoids the division by
// NLI.
TEST_F(Restraint_Listing_Test, NoLinearRestraintsNoBlock) {
    job.kvc.NLI = 0;
    UPDATE_LINEAR_RESTRAINTS(job, uc);
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(Sum(), "");
}

}  // namespace
}  // namespace Korvel
