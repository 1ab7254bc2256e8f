// Refinements that go wrong, run as a user runs them. The patterns and
// control files were made by tools/make_divergence_check.py (cctbx and
// numpy, none of our code), which also found the least-squares minimum of
// the LaFeO3 jobs by Gauss-Newton in double precision. A run either reaches
// that minimum (or the simulated values) or ends with its reason and a
// nonzero exit, the user's files as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/examples.hpp"
#include "console/tests/run_kv2k.hpp"
#include "state/atom_tables.hpp"
#include "state/entry_points.hpp"
#include "state/pattern_flags.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Contains;
using Testing::Parameter;
using Testing::Read_File;
using Testing::Run_Result;
using Testing::Write_File;

// Name, value and (when given) standard deviation per line; # comments.
std::map<std::string, Parameter> Reference(const std::string& file) {
    std::ifstream in(fs::path(KORVEL_TEST_DATA) / file);
    std::map<std::string, Parameter> values;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string name;
        Parameter p;
        if (s >> name >> p.value) {
            s >> p.sigma;
            values[name] = p;
        }
    }
    return values;
}

// The Chi2 of every cycle the console shows, in order.
std::vector<double> Cycle_Chi2(const std::string& console) {
    const std::string mark = "Global user-weigthed Chi2 (Bragg contrib.):";
    std::vector<double> chi2;
    for (std::size_t at = console.find(mark); at != std::string::npos; at = console.find(mark, at + 1)) {
        const std::string field = console.substr(at + mark.size(), console.find('\n', at) - at - mark.size());
        chi2.push_back(field.find("NaN") != std::string::npos ? std::nan("") : std::stod(field));
    }
    return chi2;
}

class Diverging_Refinement : public ::testing::Test {
protected:
    Testing::Temp_Folder folder{"diverging_refinement"};
    Testing::Two_Threads threads;
    void SetUp() override { Testing::Copy_Test_Data({"lafeo3", "ti3sic2"}); }

    // A converged run at the Gauss-Newton minimum: every value within a
    // quarter of its deviation of it, the deviations within 10 %.
    static void Expect_Minimum(const Run_Result& r) {
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_GE(r.converged_at, 1) << "no convergence";
        const auto minimum = Reference("lafeo3_minimum.txt");
        EXPECT_EQ(r.params.size(), minimum.size());
        for (const auto& [name, m] : minimum) {
            SCOPED_TRACE(name);
            const auto p = r.params.find(name);
            ASSERT_NE(p, r.params.end());
            EXPECT_LE(std::fabs(p->second.value - m.value), 0.25 * m.sigma) << p->second.value << ", minimum " << m.value;
            EXPECT_NEAR(p->second.sigma, m.sigma, 0.1 * m.sigma);
        }
        for (const double c : Cycle_Chi2(r.console)) EXPECT_TRUE(std::isfinite(c));
    }
};

// From the floor of the zero-displacement valley (Chi2 1.2, the zero a
// degree off): halving the zero and not the displacement correlated with
// it at -0.9999 threw the step out of the valley; the pair halved together
// reaches the minimum, and the control file is rewritten.
TEST_F(Diverging_Refinement, ValleyStartReachesTheIndependentMinimum) {
    const std::string original = Read_File("lafeo3_valley.kvc");
    const Run_Result r = Testing::Run_Kv2k("lafeo3_valley", false, "lafeo3");
    Expect_Minimum(r);
    EXPECT_EQ(Read_File("lafeo3_valley.kvc.old"), original);
    EXPECT_FALSE(fs::exists("lafeo3_valley.new"));
}

// Started at the simulated values, a step from the minimum: no cycle's
// Chi2 climbs above the first one.
TEST_F(Diverging_Refinement, TruthStartStaysAtTheMinimum) {
    const Run_Result r = Testing::Run_Kv2k("lafeo3_truth", false, "lafeo3");
    Expect_Minimum(r);
    const std::vector<double> chi2 = Cycle_Chi2(r.console);
    ASSERT_GE(chi2.size(), 2u);
    for (std::size_t c = 1; c < chi2.size(); ++c) EXPECT_LE(chi2[c], 1.001 * chi2[0]) << "cycle " << c + 1;
}

// The pair relaxed six times over overshoots further every cycle: the run
// stops as a divergence once Chi2 has climbed far beyond the first cycle's,
// naming the pair, not a singular matrix some cycles later.
TEST_F(Diverging_Refinement, DivergingPairStopsAsADivergenceNamingThePair) {
    const Run_Result r =
        Testing::Expect_Failed_Run("lafeo3_relaxed", "lafeo3", "==> Refinement diverged at cycle no.:");
    EXPECT_TRUE(Contains(r.console, "==> Most correlated parameters: Zero_pat1 and SyCos_pat1 (correlation -0.99"));
    EXPECT_FALSE(Contains(r.console, "Singular"));
    EXPECT_LE(Cycle_Chi2(r.console).size(), 6u);
}

// Two cycles of it end worse than they started, though not far: the
// control file (whose head holds 0.1E+07) stays, the result goes beside it.
TEST_F(Diverging_Refinement, RunEndingWorseThanItsStartKeepsTheControlFile) {
    const std::string original = Read_File("lafeo3_worse.kvc");
    const Run_Result r = Testing::Run_Kv2k("lafeo3_worse", false, "lafeo3");
    ASSERT_EQ(r.exit, 0) << r.console;
    const std::vector<double> chi2 = Cycle_Chi2(r.console);
    ASSERT_EQ(chi2.size(), 2u);
    ASSERT_GT(chi2[1], 1.2 * chi2[0]);
    EXPECT_TRUE(Contains(r.console, " Current parameters are saved in a file of extension NEW")) << r.console;
    // Said on the screen and in the listing, with the pair that moves together most.
    for (const std::string& text : {r.console, Read_File("lafeo3_worse.out")}) {
        EXPECT_TRUE(Contains(text, "==> W A R N I N G: the refinement ended worse than it started: Chi2 from "));
        EXPECT_TRUE(Contains(text, "==> Most correlated parameters: Zero_pat1 and SyCos_pat1"));
    }
    EXPECT_EQ(Read_File("lafeo3_worse.kvc"), original);
    EXPECT_FALSE(fs::exists("lafeo3_worse.kvc.old"));
    ASSERT_TRUE(fs::exists("lafeo3_worse.new"));
    EXPECT_NE(Read_File("lafeo3_worse.new"), original);
}

// The zero refined as the pattern's and as the phase's: the matrix inverts
// in single precision, but the two have the same derivatives.
TEST_F(Diverging_Refinement, ParametersWithTheSameDerivativesAreNamed) {
    Testing::Expect_Failed_Run("lafeo3_two_zeros", "lafeo3",
                   "==> Zero_pat1 and phZero_ph1_pat1 cannot be refined together: their derivatives are correlated at "
                   "1.000000");
}

// A B of -300 overflows the calculated profile: a divergence at cycle 1 that
// says where, not a singular matrix blamed on the first parameter.
TEST_F(Diverging_Refinement, NonFiniteProfileEndsAsADivergence) {
    const Run_Result r = Testing::Expect_Failed_Run(
        "lafeo3_overflow", "lafeo3",
        "==> Refinement diverged at cycle no.: 1: Chi2 is not a finite number; the calculated profile of pattern 1 is "
        "not finite from x = ");
    EXPECT_FALSE(Contains(r.console, "Singular"));
}

// Every cycle finite, and at the end the simulated cell, zero and scale
// within 4 sigma.
void Expect_Simulated_Ti3SiC2(const Run_Result& r) {
    ASSERT_EQ(r.exit, 0) << r.console;
    EXPECT_GE(r.converged_at, 1) << "no convergence";
    EXPECT_FALSE(Contains(r.console, "NaN"));
    const std::vector<double> chi2 = Cycle_Chi2(r.console);
    ASSERT_FALSE(chi2.empty());
    for (const double c : chi2) EXPECT_TRUE(std::isfinite(c));
    EXPECT_LE(chi2.back(), 1.1);
    for (const auto& [name, t] : Reference("ti3sic2_true.txt")) {
        SCOPED_TRACE(name);
        const auto p = r.params.find(name);
        ASSERT_NE(p, r.params.end());
        EXPECT_LE(std::fabs(p->second.value - t.value), 4.0 * p->second.sigma) << p->second.value;
    }
}

// The two ends of a Ti3SiC2 pattern with a background centred far off the
// data and Iwg 1: the background polynomial, halved one term at a time,
// ran to -9000 and the calculated counts through zero, and the run ended
// with "Chi2: 0.00" and exit 0.
TEST_F(Diverging_Refinement, RunThatWentToNaNReachesTheSimulatedValues) {
    Expect_Simulated_Ti3SiC2(Testing::Run_Kv2k("ti3sic2_ends", false, "ti3sic2"));
}

// A background started at 0 under Iwg 1: the first calculated pattern is 0
// between the peaks, a variance of 0 that the normal equations skip and
// the first cycle's Chi2 must skip as well.
TEST_F(Diverging_Refinement, ZeroBackgroundStartUnderMaximumLikelihoodHasAFiniteChi2) {
    Expect_Simulated_Ti3SiC2(Testing::Run_Kv2k("ti3sic2_flat", false, "ti3sic2"));
}

// The corundum pattern of the examples under the control files of this folder.
void Copy_Corundum(const std::string& kvc) {
    fs::copy_file(Testing::Examples() / "corundum_xray.dat", "corundum_xray.dat");
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / kvc, "corundum_xray.kvc");
}

// Zero 0.5 and SyCos refined, the globals relaxed six times: the scale and
// the background go first (cycle 1), and the step of cycle 2, cut to a
// third so that no width more than doubles, still sends the zero and SyCos
// apart. The reflection ranges follow the widths and positions, so that
// the peaks found to have left the pattern are said as the cause of the
// singular matrix of cycle 3 (kept from cycle 1, the ranges left the moved
// peaks no point, and the fit seemed to go on).
TEST_F(Diverging_Refinement, FitSentFarDivergesOnceItsRangesFollowTheWidths) {
    Copy_Corundum("corundum_relaxed.kvc");
    const Run_Result r = Testing::Expect_Failed_Run(
        "corundum_xray", "corundum_xray",
        "==> Refinement failed at cycle no.: 3: Chi2 from 3625. (cycle 1); the peaks of pattern 1 left the pattern");
    EXPECT_TRUE(Contains(r.console, " moves the scale factors and the background only")) << r.console;
    EXPECT_TRUE(Contains(r.console, "and the matrix became singular")) << r.console;
    EXPECT_FALSE(Contains(r.console, "cannot be refined together"));
}

// Profile matching of the same start, relaxed eight times: chi2 4000,
// 5849, 13130 (Bragg contribution; 3271, 4850, 11500 on the cycle lines);
// the peaks leave the pattern and too few points with reflections are left
// at cycle 4.
TEST_F(Diverging_Refinement, TooFewPointsOfAFitRunAwayIsADivergence) {
    Copy_Corundum("corundum_pm_relaxed.kvc");
    const Run_Result r = Testing::Expect_Failed_Run("corundum_xray", "corundum_xray", "==> Refinement diverged at cycle no.: 4");
    // The Chi2 of the cycle lines (0.327E+04), not the Bragg contribution's
    // 4000.
    EXPECT_TRUE(Contains(r.console, " => R-Factors:   76.2      218.     Chi2: 0.327E+04 ")) << r.console;
    EXPECT_TRUE(Contains(r.console, "Chi2 from 3271. (cycle 1); the peaks of pattern 1 left the pattern")) << r.console;
    EXPECT_TRUE(Contains(r.console, "too few points with reflections are left in pattern 1"));
}

// One value of the tables made not finite just before the control file is
// written back, after a run of each mode that itself went well: the file is
// never rewritten (nor a .new written), the run fails and says why.
TEST_F(Diverging_Refinement, ValueNotFiniteIsNeverWrittenBack) {
    struct Case {
        const char* name;
        std::function<void()> files;
        std::string code, data;
        std::function<void(Job_State&)> poison;
    };
    const auto from_examples = [](const char* folder, std::vector<std::string> names) {
        return [folder, names] {
            for (const std::string& n : names) fs::copy_file(Testing::Examples() / folder / n, n);
        };
    };
    const float nan = std::nanf(""), inf = INFINITY;
    const Case cases[] = {
        {"least squares, a fixed value", [] {}, "lafeo3_truth", "lafeo3",
         [=](Job_State& j) { j.patt.pattern[0].Ratio = nan; }},
        {"least squares, an atom", [] {}, "lafeo3_truth", "lafeo3",
         [=](Job_State& j) { j.atoms.value[Atom_Tables::Index(1, 4)] = -inf; }},
        {"profile matching", [] { Copy_Corundum("corundum_pm.kvc"); }, "corundum_xray", "corundum_xray",
         [=](Job_State& j) { j.patt.pattern[0].Lambda2 = inf; }},
        {"single crystal", from_examples("kv2k_single_crystal", {"forsterite.kvc", "forsterite.int"}), "forsterite", "",
         [=](Job_State& j) { j.atoms.value[Atom_Tables::Index(2, 4)] = nan; }},
        {"magnetic", from_examples("kv2k_magnetic", {"mnf2.kvc", "mnf2.dat"}), "mnf2", "",
         [=](Job_State& j) { j.atoms.value[Atom_Tables::Index(1, 1)] = nan; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.files();
        const std::string kvc = Read_File(c.code + ".kvc");
        Run_Result r;
        std::ostringstream console;
        std::istringstream closed_input;
        auto job = Testing::Console_Job(console, closed_input);
        job->entry_points.EXPUT = [exput = job->entry_points.EXPUT, &c](Job_State& j, int nphases) {
            c.poison(j);
            exput(j, nphases);
        };
        std::vector<std::string> args{c.code};
        if (!c.data.empty()) args.push_back(c.data);
        const int exit = KV2K_MAIN(*job, args, console, Kv2k_Options{"LIN", true});
        EXPECT_EQ(exit, 1) << console.str();
        EXPECT_TRUE(Contains(console.str(), " of the control file is not a finite number")) << console.str();
        EXPECT_TRUE(Contains(console.str(), "the control file " + c.code + ".kvc is kept"));
        EXPECT_EQ(Read_File(c.code + ".kvc"), kvc);
        EXPECT_FALSE(fs::exists(c.code + ".kvc.old"));
        EXPECT_FALSE(fs::exists(c.code + ".new"));
    }
}

}  // namespace
}  // namespace Korvel
