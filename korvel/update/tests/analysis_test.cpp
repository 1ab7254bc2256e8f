// The analysis of the refinement: the reflection pass, the parameter
// classes, the point pass, the verdict and the block in the summary file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cycle/tests/case_file.hpp"
#include "math/random_deviates.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/analysis_job.hpp"

namespace Korvel {
namespace {

using Testing::Analysis_Job;

// Overlapping matches count too, because the search resumes one character after a hit and not
// after the whole match. An expected count of 0 is how the tests below say that a text must be
// absent.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
    return n;
}

// The line of `text` that starts with `start` (empty when none).
std::string Line_Of(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    std::string line;
    // With position 0, rfind can match at the start of the line alone, so this is a prefix test.
    // The first matching line wins. Leading blanks in `start` matter: "     2 " finds the
    // intensity row of phase 2, while "       2 " finds its sharpest-reflection row.
    while (std::getline(in, line))
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

// The newline after each line keeps Count from finding a phrase made of the end of one line and
// the start of the next.
std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + '\n';
    return s;
}

// Runs the reflection pass on pattern 1 with one intensity fraction per phase in `x`. The flag
// vector is sized from `x`, so all the phases given take part, and a test with two phases must
// pass two fractions.
Reflection_Pass Pass(Analysis_Job& a, std::vector<float> x) {
    return EFFECTIVE_REFLECTIONS(a.job, 1, x, std::vector<bool>(x.size(), true));
}

TEST(Analysis_Reflections, EffectiveNumbersByLevel) {
    // One phase: a reflection with no other within its FWHM adds 1 at every level.
    {
        // The default 4000 points run from 10 to 49.99 degrees, so reflections at 20 and 30 lie
        // inside the pattern and 100 widths apart.
        Analysis_Job a;
        a.Reflection(1, 20.0f, 0.1f);
        a.Reflection(1, 30.0f, 0.1f);
        const auto r = Pass(a, {1.0f});
        EXPECT_EQ(r.Nref, 2);
        // Enref has one entry per closeness level, in the order p = 1, 1/2, 1/4 of the FWHM.
        // Isolated reflections give the same number at all three.
        for (float e : r.Enref) EXPECT_FLOAT_EQ(e, 2.0f);
        // rF and rL are the first and last counted reflections, numbered from 1 as Reflection()
        // returns them.
        EXPECT_EQ(r.rF, 1);
        EXPECT_EQ(r.rL, 2);
        EXPECT_FLOAT_EQ(r.Sum_FWHM, 0.2f);
    }
    // Fractions 0.3 and 0.7: the isolated reflection of the first phase adds
    // 0.3; the two of the second within 0.25 FWHM add 0.7/1.4 each.
    {
        // The second phase has its pair 0.01 apart, which is below 0.25 x 0.1 = 0.025, so the two
        // overlap even at the strictest level. Each adds 0.7 / (0.7 + 0.7) = 0.5, and the total is
        // 0.3 + 0.5 + 0.5 = 1.3.
        Analysis_Job a(4000, 2);
        a.Reflection(1, 20.0f, 0.1f);
        a.Reflection(2, 40.0f, 0.1f);
        a.Reflection(2, 40.01f, 0.1f);
        const auto r = Pass(a, {0.3f, 0.7f});
        for (std::size_t p = 0; p < 3; ++p) {
            EXPECT_NEAR(r.Enref[p], 1.3f, 1e-6f);
            EXPECT_NEAR(r.Enref_Phase[0][p], 0.3f, 1e-6f);
            EXPECT_NEAR(r.Enref_Phase[1][p], 1.0f, 1e-6f);
        }
        EXPECT_EQ(r.Nref_Phase[0], 1);
        EXPECT_EQ(r.Nref_Phase[1], 2);
    }
    // Between 1/4 and 1/2 FWHM apart: separate at p = 1/4 only.
    {
        // The distance 0.04 is 0.4 FWHM. It is inside the limits 0.1 and 0.05 of the first two
        // levels, where the pair adds 0.5 + 0.5 = 1, and outside the limit 0.025 of the last,
        // where each adds 1.
        Analysis_Job a;
        a.Reflection(1, 40.0f, 0.1f);
        a.Reflection(1, 40.04f, 0.1f);
        const auto r = Pass(a, {1.0f});
        EXPECT_NEAR(r.Enref[0], 1.0f, 1e-6f);
        EXPECT_NEAR(r.Enref[1], 1.0f, 1e-6f);
        EXPECT_NEAR(r.Enref[2], 2.0f, 1e-6f);
    }
}

// The first reflection stays at 40.0 with width 0.1 in all cases; the table varies the second one
// and the excluded region. An expected Enref of 0.5 means the second still shares the weight of
// the first although it is not counted itself.
TEST(Analysis_Reflections, ExcludedRegionsAndKinds) {
    struct Case {
        const char* name;
        float second_pos;
        int second_kind;
        float exc_low, exc_high, dum;
        int nref;
        float enref;
    };
    // The last two rows hold the same region and positions and differ in `dum` alone. Without
    // widening, 40.0 and 45.0 both lie outside 40.5 to 41.0 and count fully.
    for (const Case c : {
             // The second inside an excluded region: not counted, still a neighbour.
             Case{"excluded neighbour", 40.01f, 1, 40.005f, 40.02f, 0.0f, 1, 0.5f},
             // Exactly on a region bound: excluded.
             Case{"on the bound", 40.01f, 1, 40.01f, 40.02f, 0.0f, 1, 0.5f},
             // Kind 2: neither counted nor a neighbour.
             Case{"kind 2", 40.01f, 2, 60.0f, 61.0f, 0.0f, 1, 1.0f},
             // Dum 3: the region widened by Wdt x FWHM = 0.8 takes both.
             Case{"widened", 45.0f, 1, 40.5f, 41.0f, 1.0f, 0, 0.0f},
             Case{"not widened", 45.0f, 1, 40.5f, 41.0f, 0.0f, 2, 2.0f},
         }) {
        Analysis_Job a;
        a.Reflection(1, 40.0f, 0.1f);
        a.Reflection(1, c.second_pos, 0.1f, c.second_kind);
        a.P().Nex = 1;
        a.P().Exc_Low[0] = c.exc_low;
        a.P().Exc_High[0] = c.exc_high;
        a.P().Dum_Factor = c.dum;
        // Replaces the table's upper bound for the widened case. With 0.8 added on both sides the
        // region becomes 39.7 to 45.3 and covers both reflections; from the table's 41.0 it would
        // end at 41.8 and leave the one at 45.0 counted.
        if (c.dum != 0.0f) a.P().Exc_High[0] = 44.5f;
        const auto r = Pass(a, {1.0f});
        EXPECT_EQ(r.Nref, c.nref) << c.name;
        EXPECT_NEAR(r.Enref[0], c.enref, 1e-6f) << c.name;
        // With nothing counted, minF still holds its starting value of 1000, so a reader of the
        // result has to test Has_Sharpest before using the width.
        if (c.nref == 0) {
            EXPECT_FALSE(r.Has_Sharpest[0]) << c.name;
            EXPECT_FLOAT_EQ(r.minF[0], 1000.0f) << c.name;
        }
    }
}

// One parameter number is placed in two slots, or in a slot of another pattern, to see which class
// it gets. The expected M is the number of slots of this pattern that carry it, and D is 1 in the
// case whose two slots belong to different classes.
TEST(Analysis_Classes, SharedNumbers) {
    struct Case {
        const char* name;
        int cls, M, D, Ng, Nprof, Nint;
        bool po;
    };
    // Returns a reference into the job's number table, so assigning through it makes the slot
    // carry that parameter. The job is an argument because a new one is built for each case.
    const auto atom = [](Job_State& job, int a, int k) -> std::int32_t& {
        return job.atoms.number[Atom_Tables::Index(a, k)];
    };
    const auto slot = [](Job_State& job, int s) -> std::int32_t& {
        return job.phase_params.number[Phase_Params::Index(1, s, 1)];
    };
    for (int t = 0; t < 4; ++t) {
        // A fresh job per case keeps parameter number 1 out of the slots that the case before had
        // filled.
        Analysis_Job a;
        Job_State& job = a.job;
        // Atoms are stored one phase after another, so Nat = 2 is what makes atoms 1 and 2 belong
        // to phase 1.
        job.phase.phase[0].Nat = 2;
        Case c{};
        switch (t) {
            case 0:   // x of two atoms
                atom(job, 1, 1) = atom(job, 2, 1) = 1;
                c = {"two atoms", 4, 2, 0, 0, 0, 1, false};
                break;
            // The scale factor alone is class 2 and an atom place alone class 4. Shared, the
            // number takes class 2 and is counted once, under Nprof and not under Nint.
            case 1:   // the scale factor and an atom of the phase
                slot(job, Phase_Params::Scale) = 1;
                atom(job, 1, 2) = 1;
                c = {"slot and atom", 2, 2, 1, 0, 1, 0, false};
                break;
            // Slot 12 and the atom place fall into the same class 4, so D stays 0. The slot also
            // raises the preferred-orientation flag, which the verdict uses for one of its
            // warnings.
            case 2:   // Or1 and an atom place
                slot(job, 12) = 1;
                atom(job, 2, 3) = 1;
                c = {"Or1 and atom", 4, 2, 0, 0, 0, 1, true};
                break;
            // The number sits in pattern 2 while pattern 1 is analysed, so it must leave class, M
            // and all the counts at 0.
            case 3:   // only in another pattern's globals
                job.globals.number[Pattern_Globals::Index(Global_Slot::Dtt1t, 2)] = 1;
                c = {"other pattern", 0, 0, 0, 0, 0, 0, false};
                break;
        }
        const auto pc = PARAMETER_CLASSES(job, 1, 1);
        EXPECT_EQ(pc.Class[0], c.cls) << c.name;
        EXPECT_EQ(pc.M[0], c.M) << c.name;
        EXPECT_EQ(pc.D[0], c.D) << c.name;
        EXPECT_EQ(pc.Ng, c.Ng) << c.name;
        EXPECT_EQ(pc.Nprof, c.Nprof) << c.name;
        EXPECT_EQ(pc.Nint, c.Nint) << c.name;
        EXPECT_EQ(pc.Preferred_Orientation, c.po) << c.name;
    }
}

// Phase 1 has three atoms, so atom 4 of the common table is the first atom of phase 2. A wrong
// running offset would credit parameter 1 to the other phase or miss it.
TEST(Analysis_Classes, AtomsOfTheSecondPhaseFollowTheFirst) {
    Analysis_Job a(4000, 2);
    a.job.phase.phase[0].Nat = 3;
    a.job.phase.phase[1].Nat = 1;
    a.job.atoms.number[Atom_Tables::Index(4, 1)] = 1;
    // Parameter 2 is the middle component of a propagation vector of phase 2. Its expected class
    // is 3, counted among the profile parameters of that phase.
    a.job.codes.Kvec[1].number = {{0, 2, 0}};
    a.job.phase.phase[1].Nvk = 1;
    a.job.globals.number[Pattern_Globals::Index(Global_Slot::Zero, 1)] = 3;
    const auto pc = PARAMETER_CLASSES(a.job, 1, 3);
    // One entry per parameter: 1 is the atom place (class 4), 2 the vector component (class 3) and
    // 3 the zero shift of the pattern (class 1, counted in Ng).
    EXPECT_EQ(pc.Class, (std::vector<int>{4, 3, 1}));
    EXPECT_EQ(pc.Nint_Phase, (std::vector<int>{0, 1}));
    EXPECT_EQ(pc.Nprof_Phase, (std::vector<int>{0, 1}));
    EXPECT_EQ(pc.Ng, 1);
}

// Observed minus calculated is 10j - j = 9j at point j, so a region sum shows which points went
// into it.
TEST(Analysis_Points, RegionsAndLeftOutPoints) {
    Analysis_Job a(7);
    for (int j = 1; j <= 7; ++j) {
        a.job.work.point.Y(std::size_t(j - 1), 0) = float(10 * j);
        a.job.work.point.VAR(std::size_t(j - 1), 0) = float(10 * j);
        a.job.work.point.YC(std::size_t(j - 1), 0) = float(j);
        a.job.work.point.KR(std::size_t(j - 1), 0) = 1;
    }
    auto p = SIMULATED_POINTS(a.job, 1, false);
    EXPECT_DOUBLE_EQ(p.r[0], 9.0);
    EXPECT_DOUBLE_EQ(p.r[1], 18.0);
    EXPECT_DOUBLE_EQ(p.r[2], 27.0);
    // Seven points do not divide evenly into four regions: the first three hold one point each and
    // the last takes points 4 to 7, giving 9 x 22 = 198.
    EXPECT_DOUBLE_EQ(p.r[3], 9.0 * (4 + 5 + 6 + 7));
    EXPECT_EQ(p.Points, 7);
    // No reflection at point 3 (KR = MaxREFLX): out even with all points;
    // KR 0 at point 2: in only with all points; a zero variance at point 5:
    // in the region sum, out of the simulation.
    a.job.work.point.KR(2, 0) = a.job.dims.MaxREFLX;
    a.job.work.point.KR(1, 0) = 0;
    a.job.work.point.VAR(4, 0) = 0.0f;
    // The last argument asks for all points. Of the seven, point 3 is dropped for its KR and point
    // 5 for its variance, which leaves 5 in the simulation. Point 5 still adds its 45 to the last
    // region, so that sum does not change.
    p = SIMULATED_POINTS(a.job, 1, true);
    EXPECT_DOUBLE_EQ(p.r[1], 18.0);
    EXPECT_DOUBLE_EQ(p.r[2], 0.0);
    EXPECT_EQ(p.Bad_Variance, 1);
    EXPECT_EQ(p.Points, 5);
    EXPECT_DOUBLE_EQ(p.r[3], 9.0 * (4 + 5 + 6 + 7));
    p = SIMULATED_POINTS(a.job, 1, false);
    EXPECT_DOUBLE_EQ(p.r[1], 0.0);
    // An excluded region of points 6 and 7.
    a.P().Nex = 1;
    // The points lie at 10.00, 10.01 and so on, which puts point 6 at 10.05, on the lower bound,
    // and point 7 at 10.06. Both must go, leaving 9 x (4 + 5) = 81.
    a.P().Exc_Low[0] = 10.05f;
    a.P().Exc_High[0] = 10.07f;
    p = SIMULATED_POINTS(a.job, 1, false);
    EXPECT_DOUBLE_EQ(p.r[3], 9.0 * (4 + 5));
}

// The first three arguments are the reduced chi-square, the averaged Bragg R-factor and the
// eclectic ratio. A ratio of 10 raises no warning and a ratio of 2 does, so the cases with 10 show
// the closing verdict by itself.
TEST(Analysis_Verdict, Cases) {
    using V = std::vector<std::string>;
    const std::string improve = " => Your refinement could still be improved!";
    const std::string check = " => Please, check carefully what are you doing!";
    EXPECT_EQ(ANALYSIS_VERDICT(3.0f, 4.0f, 10.0f, 0, false, 0), V{improve});
    EXPECT_EQ(ANALYSIS_VERDICT(2.0f, 4.0f, 10.0f, 0, false, 0), V{" => Your refinement seems to be very good!"});
    EXPECT_EQ(ANALYSIS_VERDICT(4.0f, 4.0f, 10.0f, 0, false, 0), V{" => Your refinement seems to be rather good!"});
    // The inputs are those of the "very good" case except for the fourth argument: a value of 1 is
    // enough to replace the praise by the request to check.
    EXPECT_EQ(ANALYSIS_VERDICT(2.0f, 4.0f, 10.0f, 1, false, 0), V{check});
    // Two warnings (chi-square too low, eclectic ratio): no closing line.
    const V two = ANALYSIS_VERDICT(0.5f, 4.0f, 2.0f, 0, false, 0);
    // ASSERT and not EXPECT, because two[6] would read past the end of a shorter vector.
    ASSERT_EQ(two.size(), 7u);
    EXPECT_EQ(two[1], "  Reduced Chi-square  TOO LOW, probably the standard deviations");
    EXPECT_EQ(two[6], "  your intensity-affecting parameters could be rather inaccurate !");
    // One warning leaves the closing lines of G = 1.
    EXPECT_EQ(ANALYSIS_VERDICT(2.0f, 10.0f, 2.0f, 0, false, 0).back(), "    a bad structural model and/or a rather poor statistic");
    // The preferred-orientation warning needs |Job| = 1.
    EXPECT_EQ(Count(Join(ANALYSIS_VERDICT(4.0f, 4.0f, 10.0f, 0, true, -1)), "preferred orientation"), 1);
    EXPECT_EQ(Count(Join(ANALYSIS_VERDICT(4.0f, 4.0f, 10.0f, 0, true, 0)), "preferred orientation"), 0);
    // Chi2 above 10 with RBav between 5 and 8: the peak-shape lines, no verdict.
    const V high = ANALYSIS_VERDICT(12.0f, 6.0f, 10.0f, 0, false, 0);
    ASSERT_EQ(high.size(), 4u);
    EXPECT_EQ(high[3], "  Try to improve the peak shape model!");
}

// A two-phase pattern with agreement sums, as the final pass leaves it.
struct Analysis_Block : ::testing::Test, Analysis_Job {
    // Being both a gtest fixture and a job, the struct gives the tests direct access to `job`, P()
    // and Sum(). gtest constructs it anew for each test, so changes made in one do not reach the
    // next.
    Analysis_Block() : Analysis_Job(4000, 2) {
        job.codes.NUM_LSQ_PARAMS = 2;
        for (int j = 1; j <= 4000; ++j) {
            // The observed counts run from 100 to 116 against a constant calculated 100, and the
            // variance equals the count, so no point is left out until a test changes one.
            job.work.point.Y(std::size_t(j - 1), 0) = 100.0f + float(j % 17);
            job.work.point.VAR(std::size_t(j - 1), 0) = 100.0f + float(j % 17);
            job.work.point.YC(std::size_t(j - 1), 0) = 100.0f;
        }
        Reflection(1, 20.0f, 0.1f);
        // The narrower reflection of phase 1 is its second, so the sharpest-reflection row has to
        // show 30.00 and not the first position. The three widths average 0.1, which is 10 steps
        // of 0.01.
        Reflection(1, 30.0f, 0.08f);
        Reflection(2, 35.0f, 0.12f);
        auto& row = job.profile_agreement.row[0];
        row.SumYobs_B = 4.0e5f;
        row.SumYnet_B = 1.0e4f;
        row.Rp_B = 5.0f;
        row.Rp_conv_B = 12.0f;
        row.Scor = 1.5f;
        job.setup.agreement[0].B.Chi2 = 2.0f;
        job.setup.agreement[0].B.N = 4000;
        // Intensities of 300 and 100 give the fractions 0.75 and 0.25, and with the R-factors 4
        // and 8 below the weighted average is 3 + 2 = 5.00.
        job.output.SUM_IOBS[Output_Tables::Index(1, 1)] = 300.0f;
        job.output.SUM_IOBS[Output_Tables::Index(2, 1)] = 100.0f;
        job.output.RB[Output_Tables::Index(1, 1)] = 4.0f;
        job.output.RB[Output_Tables::Index(2, 1)] = 8.0f;
        // Phase 1 has 2 x 0.75 = 1.5 effective reflections and no intensity parameter, so its
        // integrated chi-square prints as 6 / 1.5 = 4.00.
        job.output.CHI2I[Output_Tables::Index(1, 1)] = 6.0f;
        job.phase_params.number[Phase_Params::Index(1, Phase_Params::Scale, 1)] = 1;
        job.globals.number[Pattern_Globals::Index(Global_Slot::Zero, 1)] = 2;
    }
    std::string Block() {
        // The summary file keeps growing, so the text already there is cut off. That lets a test
        // call Block() twice and compare or search the later block alone.
        const std::size_t before = Sum().size();
        WRITE_ANALYSIS(job, 1);
        return Sum().substr(before);
    }
};

TEST_F(Analysis_Block, RowsInOrder) {
    const std::string s = Block();
    const std::vector<std::string> order{
        "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -",
        "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) =>         20.000        35.000",
        "    The average FWHM is:   0.1000  Fwhm(av)/step =  10.0000",
        " => Sum(Yiobs-Yical): ",
        "  Weighted Average Bragg R-factor:     5.00",
        " => Total number of \"independent\" reflections:      3",
        // 0.75 + 0.75 + 0.25: each isolated reflection adds its phase's fraction.
        "                      at level p=1.00  :   1.8",
        " =>             Number of global  refined parameters:      1",
        "                Number of profile refined parameters:      1",
        "    Number of intensity-affecting refined parameters:      0",
        "      Ratio (Pessimistic view,p=1.00):    1.8",
        "     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)",
        "       1      30.00   0.0800",
        "       2      35.00   0.1200",
        "     1   75.00       0       1       2    1.50    1.50    1.50",
        std::string(38, ' ') + "    1.50    1.50    1.50",
        "     2   25.00       0       0       1    0.25    0.25    0.25",
        "    Phase:  1 Degrees of freedom for p=1, 1/2, 1/4:     1.50    1.50    1.50",
        "              Chi2 based on integrated intensities:     4.00    4.00    4.00",
        " -> SCOR =   1.5000 {serial-correlation correction}",
        " -> SCOR =   3.1623 {Pawley'S FORMULA}",
        "    SCOR(p=1,1/2,1/4) =   1.4142  1.4142  1.4142",
        "  -> The number of correlated parameters is :   0",
    };
    std::size_t at = 0;
    // The search goes on after the end of the row just found, so the rows must come in this order
    // and a text listed twice must be there twice.
    for (const auto& l : order) {
        const std::size_t f = s.find(l, at);
        ASSERT_NE(f, std::string::npos) << l << "\n" << s;
        at = f + l.size();
    }
    // x = 0.75, 0.25 written back; RBav = 0.75 x 4 + 0.25 x 8.
    EXPECT_FLOAT_EQ(job.output.SUM_IOBS[Output_Tables::Index(1, 1)], 0.75f);
    EXPECT_EQ(Count(s, "\n => Your refinement seems to be very good!\n"), 0);
    // Chi-square 2 and an average R-factor of 5 would not bring this warning; it comes from the
    // ratio of 1.75.
    EXPECT_EQ(Count(s, "Eclectic-view-ratio is TOO LOW"), 1);
    const std::string rpa = Rpa();
    // Read after Block(), since Rpa() closes the file before reading it. REFL holds the three
    // reflections with their effective numbers, and REFP the global, profile and intensity
    // parameter counts 1, 1, 0.
    EXPECT_NE(rpa.find("REFL     3    1.75    1.75    1.75\n"), std::string::npos) << rpa;
    EXPECT_NE(rpa.find("REFP     1    1    0\n"), std::string::npos) << rpa;
    EXPECT_NE(rpa.find("SCOR     1.5000\n"), std::string::npos) << rpa;
    EXPECT_NE(rpa.find("SCOR1  "), std::string::npos) << rpa;
}

TEST_F(Analysis_Block, SameBlockEveryRun) {
    const std::string first = Block();
    // Whatever ran before, the pattern's seed gives the same simulation.
    for (int i = 0; i < 100; ++i) (void)LTCX_Random_Deviates::Random_Uniform();
    // The first Block() wrote the fractions back over these sums. The starting values are restored
    // so that both calls begin from the same state and a difference can come from the random
    // numbers alone.
    job.output.SUM_IOBS[Output_Tables::Index(1, 1)] = 300.0f;
    job.output.SUM_IOBS[Output_Tables::Index(2, 1)] = 100.0f;
    EXPECT_EQ(Block(), first);
}

TEST_F(Analysis_Block, NonContributingPhaseHasOnlyItsScorLine) {
    job.phase.In_Pattern(2, 1).Contribution = 0;
    const std::string s = Block();
    // A phase that does not contribute keeps its SCOR line, hence 2, but gets no degrees of
    // freedom, sharpest-reflection or intensity row. Line_Of returns an empty string for a row
    // that is absent.
    EXPECT_EQ(Count(s, "    SCOR(p=1,1/2,1/4) = "), 2);
    EXPECT_EQ(Count(s, "    Phase:  2"), 0);
    EXPECT_TRUE(Line_Of(s, "       2 ").empty());
    EXPECT_TRUE(Line_Of(s, "     2 ").empty());
}

TEST_F(Analysis_Block, OnePhaseHoldsTheWholeIntensity) {
    // Phase 2 of integrated intensities: out of the sums and the tables.
    job.phase.In_Pattern(2, 1).Irf = 4;
    const std::string s = Block();
    EXPECT_EQ(Line_Of(s, "     1  100.00").substr(0, 14), "     1  100.00");
    // The fraction is now 300 / 300 = 1. The sum of phase 2 is neither used nor overwritten and
    // stays 100, and its SCOR line goes too, unlike that of a phase that does not contribute.
    EXPECT_FLOAT_EQ(job.output.SUM_IOBS[Output_Tables::Index(1, 1)], 1.0f);
    EXPECT_FLOAT_EQ(job.output.SUM_IOBS[Output_Tables::Index(2, 1)], 100.0f);
    EXPECT_EQ(Line_Of(s, "  Weighted Average Bragg R-factor:"), "  Weighted Average Bragg R-factor:     4.00");
    EXPECT_EQ(Count(s, "    SCOR(p=1,1/2,1/4) = "), 1);
}

TEST_F(Analysis_Block, EmptyCases) {
    // Every phase of integrated intensities, no reflection counted, zero
    // denominators and a zero variance: lines that say so, no NaN.
    job.phase.In_Pattern(1, 1).Irf = 4;
    job.phase.In_Pattern(2, 1).Irf = 4;
    job.work.point.VAR(10, 0) = 0.0f;
    P().Nex = 1;
    P().Exc_Low[0] = 0.0f;
    // The region 0 to 100 covers the whole pattern of 10 to 49.99 degrees, so neither a reflection
    // nor a point is left to count.
    P().Exc_High[0] = 100.0f;
    auto& row = job.profile_agreement.row[0];
    row.SumYobs_B = row.SumYnet_B = 0.0f;
    job.setup.agreement[0].B.Chi2 = 0.0f;
    const std::string s = Block();
    EXPECT_EQ(Count(s, "No reflection counted outside the excluded regions"), 1);
    EXPECT_EQ(Count(s, "No profile phase contributes to this pattern"), 1);
    EXPECT_EQ(Count(s, "the observed sum it is divided by is zero"), 1);
    // These are plain substring searches in lower case, so a word containing "nan" or "inf" added
    // to the block's texts would fail them as well.
    EXPECT_EQ(Count(s, "nan"), 0) << s;
    EXPECT_EQ(Count(s, "inf"), 0) << s;
    EXPECT_EQ(Count(s, "  Expected Rp (background uncorrected):     0.00"), 1);
}

TEST_F(Analysis_Block, ZeroVarianceCountedInOneLine) {
    job.work.point.VAR(10, 0) = 0.0f;
    // A NaN compares false with everything, so a test for "variance <= 0" would let it into the
    // simulation. It has to be caught and counted together with the zero at the point before.
    job.work.point.VAR(11, 0) = std::nanf("");
    const std::string s = Block();
    EXPECT_EQ(Count(s, "  Points of zero or undefined variance left out of the expected Rp:       2\n"), 1) << s;
}

TEST_F(Analysis_Block, PhaseWithoutCountedReflectionAndOtherKinds) {
    P().Nex = 1;
    // The region takes out the reflection at 35.0, the one reflection of phase 2, while both of
    // phase 1 remain.
    P().Exc_Low[0] = 34.0f;
    P().Exc_High[0] = 36.0f;
    std::string s = Block();
    EXPECT_EQ(Line_Of(s, "       2  "), "       2  no counted reflection");
    // The starting width of 1000 must not reach the listing as if it were a measured one.
    EXPECT_EQ(Count(s, "1000"), 0);
    // A pattern kind without Q: position and FWHM only.
    P().Nex = 0;
    P().Uni = 5;
    s = Block();
    EXPECT_EQ(Line_Of(s, "       1  "), "       1      30.00   0.0800");
}

// The sharpest-reflection row against numpy, gemmi and cctbx (the cases of
// tests/sharpest_reflection.py).
TEST(Analysis_Reference, SharpestReflectionRow) {
    const auto files = Testing::Case_Files("KORVEL_ANALYSIS_CASES", "sharpest");
    // With the variable set, finding no case is a failure, so a wrong folder cannot pass
    // unnoticed. With it unset, no case files are demanded.
    if (std::getenv("KORVEL_ANALYSIS_CASES")) {
        EXPECT_FALSE(files.empty());
    }
    for (const auto& file : files) {
        auto c = Testing::Read_Case(file);
        Analysis_Job a;
        a.P().Lambda1 = float(c["lambda"][0]);
        a.job.output.VOL[Output_Tables::Index(1, 1)] = float(c["volume"][0]);
        a.job.crystal.phase[0].SpG.Num_Ops = int(c["num_ops"][0]);
        a.Reflection(1, float(c["position"][0]), float(c["fwhm"][0]));
        // Twice the width and 5 degrees away, so the first reflection stays the sharpest and is
        // the one the row describes.
        a.Reflection(1, float(c["position"][0]) + 5.0f, float(c["fwhm"][0]) * 2.0f);
        a.job.output.SUM_IOBS[Output_Tables::Index(1, 1)] = 1.0f;
        WRITE_ANALYSIS(a.job, 1);
        std::istringstream row(Line_Of(a.Sum(), "       1  "));
        int phase = 0;
        double x, fwhm, q, dq, delta, dd;
        // The chained read fails when the row is missing or a column is not a number, for example
        // when a field overflows into asterisks.
        ASSERT_TRUE(row >> phase >> x >> fwhm >> q >> dq >> delta >> dd) << file;
        // The position is printed with two decimals, so half of the last digit is the closest
        // agreement to expect.
        EXPECT_NEAR(x, c["position"][0], 0.005) << file;
        EXPECT_NEAR(q, c["q"][0], 1.0e-4) << file;
        EXPECT_NEAR(dq, c["dq"][0], 1.0e-5) << file;
        EXPECT_NEAR(delta, c["delta"][0], 1.0e-5 + 1.0e-5 * c["delta"][0]) << file;
        EXPECT_NEAR(dd, c["dd"][0], 1.0e-3) << file;
    }
}

// The expected Rp of a pattern with VAR = Y against the Poisson expectation
// of scipy (the cases of tests/expected_rp.py).
TEST(Analysis_Reference, ExpectedRpAgainstPoisson) {
    const auto files = Testing::Case_Files("KORVEL_ANALYSIS_CASES", "poisson");
    if (std::getenv("KORVEL_ANALYSIS_CASES")) {
        EXPECT_FALSE(files.empty());
    }
    for (const auto& file : files) {
        auto c = Testing::Read_Case(file);
        const auto& y = c["y"];
        Analysis_Job a(int(y.size()));
        double dr = 0.0;
        for (std::size_t j = 0; j < y.size(); ++j) {
            a.job.work.point.Y(j, 0) = float(y[j]);
            a.job.work.point.VAR(j, 0) = float(y[j]);
            // A KR of 1 gives the point a reflection, so none is left out and the simulated sum
            // covers the same points as `dr`.
            a.job.work.point.KR(j, 0) = 1;
            dr += y[j];
        }
        const std::array<int, 2> seed{1234, 1};
        // The seed is set right before the pass, so the simulated value is the same in each run
        // and the 3 % tolerance cannot fail by chance now and then.
        SET_RANDOM_SEED(a.job, seed);
        const Point_Pass p = SIMULATED_POINTS(a.job, 1, false);
        EXPECT_EQ(p.Points, int(y.size()));
        const double sim = 100.0 * p.Sdev / dr, expected = c["exp_rp"][0];
        EXPECT_NEAR(sim, expected, 0.03 * expected) << file;
    }
}

}  // namespace
}  // namespace Korvel
