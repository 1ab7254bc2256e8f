// How a refinement run ends, run as a user runs it, a few cycles at a time.
// The patterns and control files were made by tools/make_end_of_run_check.py
// (cctbx and numpy, none of our code): GaN wurtzite with its z(N) free,
// the one reflection 200 of KCl and an eleven-atom P 21/c structure;
// gan_true.txt and mono_true.txt hold the values the GaN and P 21/c
// patterns were simulated with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/examples.hpp"
#include "console/tests/run_kv2k.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Contains;
using Testing::Read_File;
using Testing::Run_Result;
using Testing::With_Ncy;
using Testing::Write_File;

// The simulated values of a pattern's jobs (`file` of the tests' data).
std::map<std::string, double> Truth(const char* file) {
    return Testing::Simulated_Values(fs::path(KORVEL_TEST_DATA) / file);
}
std::map<std::string, double> Gan_Truth() { return Truth("gan_true.txt"); }

// The figure after `mark` in the console (the first, or the last), NaN
// when the console has none.
double Figure_After(const std::string& console, const std::string& mark, bool last = false) {
    const std::size_t at = last ? console.rfind(mark) : console.find(mark);
    return at == std::string::npos ? std::nan("") : std::stod(console.substr(at + mark.size(), 16));
}

// The Chi2 of the R-factor lines (all points not excluded) of every cycle.
std::vector<double> Line_Chi2(const std::string& console) {
    std::vector<double> chi2;
    const std::string mark = " => R-Factors:";
    for (std::size_t at = console.find(mark); at != std::string::npos; at = console.find(mark, at + 1)) {
        const std::size_t c = console.find("Chi2:", at);
        chi2.push_back(std::stod(console.substr(c + 5, 12)));
    }
    return chi2;
}

// The line of the console that holds `text`.
std::string Line_Of(const std::string& console, const std::string& text) {
    const std::size_t at = console.find(text);
    if (at == std::string::npos) return "";
    const std::size_t start = console.rfind('\n', at) + 1;
    return console.substr(start, console.find('\n', at) - start);
}

class End_Of_Run : public ::testing::Test {
protected:
    Testing::Temp_Folder folder{"end_of_run"};
    Testing::Two_Threads threads;
    void SetUp() override { Testing::Copy_Test_Data({"gan", "kcl", "mono"}); }
    // `code`.kvc written with `ncy` cycles, run.
    static Run_Result Run(const std::string& code, int ncy, const std::string& data = "gan") {
        Write_File(code + ".kvc", With_Ncy(Read_File(code + ".kvc"), ncy));
        return Testing::Run_Kv2k(code, false, data);
    }
};

// z(N) relaxed six times over swings far past its minimum: the values after
// cycle 5's step have a Chi2 of 1100 times the first's, those after cycle
// 7's are not finite (its next cycle is not either). The end of the cycles
// is judged as any cycle: five cycles end worse than they started, a normal
// end whose one verdict says so (with the Chi2 of the values written) and
// keeps the control file, the values going to .new; seven end at the
// divergence of the values their last step wrote; eight at the Chi2 of
// their last cycle.
TEST_F(End_Of_Run, LastCycleIsJudgedAsTheOthers) {
    std::string start = Read_File("gan_overshoot.kvc");
    start.replace(start.find(" 20  0.10  4.00"), 15, " 20  0.10  6.00");
    Write_File("gan_overshoot.kvc", start);
    {
        const Run_Result r = Run("gan_overshoot", 5);
        const std::string kvc = With_Ncy(start, 5);
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_FALSE(Contains(r.console, "Refinement diverged")) << r.console;
        EXPECT_FALSE(Contains(r.console, "run on from them")) << "a second verdict";
        const std::string said = Line_Of(r.console, "==> W A R N I N G: the refinement ended worse than it started");
        ASSERT_FALSE(said.empty()) << r.console;
        EXPECT_TRUE(Contains(said, "(the values written), convergence not reached in 5 cycles")) << said;
        // Its figures are those of the cycle lines: cycle 1's R-factor line
        // and the line of the values written.
        const std::vector<double> lines = Line_Chi2(r.console);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_NEAR(Figure_After(said, "Chi2 from "), lines[0], 0.006 * lines[0]) << said;
        const double written = Figure_After(r.console, "Chi2 of the refined values written:");
        EXPECT_EQ(Figure_After(said, ") to "), written) << said;
        EXPECT_GT(written, 10.0 * lines[0]);
        // The listing and the summary hold the figure too.
        const std::string line = Line_Of(r.console, " => Chi2 of the refined values written:");
        const std::string out = Read_File("gan_overshoot.out");
        EXPECT_TRUE(Contains(out, line + "\n " + said.substr(said.find("==>")))) << said;
        EXPECT_TRUE(Contains(Read_File("gan_overshoot.sum"), line));
        EXPECT_EQ(Read_File("gan_overshoot.kvc"), kvc);
        EXPECT_TRUE(fs::exists("gan_overshoot.new"));
        EXPECT_TRUE(fs::exists("gan_overshoot.prf"));
    }
    for (const int ncy : {7, 8}) {
        SCOPED_TRACE("NCY " + std::to_string(ncy));
        Write_File("gan_overshoot.kvc", With_Ncy(start, ncy));
        for (const char* f : {".new", ".kvc.old"}) fs::remove("gan_overshoot" + std::string(f));
        const Run_Result r = Testing::Expect_Failed_Run(
            "gan_overshoot", "gan",
            ncy == 7 ? "==> Refinement diverged at cycle no.: 7: the Chi2 of the values of its step is not a finite number"
                     : "==> Refinement diverged at cycle no.: 8: Chi2 is not a finite number");
    }
}

// The Chi2 of the values a run whose cycles ran out writes is the first
// cycle's of a run of the file it wrote (its .new or its control file):
// with the atoms' codes refined (the stale structure factors of the values
// before the last step made it 0.1179E+06 where the re-run found
// 0.438E+05), with profile codes only, and with a magnetic phase. A linear
// fit's one whole step reaches its minimum: it converges there, the Chi2 of
// its values quoted.
TEST_F(End_Of_Run, ChiSquareOfTheWrittenValuesIsTheReRunsFirst) {
    struct Case {
        const char* code;
        const char* data;
        int ncy;
        const char* folder;   // under examples/, "" for the GaN files
        int converged_at = 0;
    };
    for (const Case c : {Case{"gan_overshoot", "gan", 5, ""}, Case{"gan_start", "gan", 1, ""},
                         Case{"gan_start", "gan", 2, ""}, Case{"gan_linear", "gan", 1, "", 1},
                         Case{"mnf2", "mnf2", 1, "kv2k_magnetic"}, Case{"mnf2", "mnf2", 2, "kv2k_magnetic"}}) {
        SCOPED_TRACE(std::string(c.code) + " NCY " + std::to_string(c.ncy));
        const std::string code = c.code;
        const fs::path from = *c.folder != 0 ? Testing::Examples() / c.folder : fs::path(KORVEL_TEST_DATA);
        for (const auto& e : fs::directory_iterator(from))
            if (e.is_regular_file() && e.path().filename().string().rfind(code, 0) == 0)
                fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
        fs::remove(code + ".new");
        const Run_Result r = Run(code, c.ncy, c.data);
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_EQ(r.converged_at, c.converged_at) << r.console;
        const double written = Figure_After(r.console, "Chi2 of the refined values written:");
        ASSERT_TRUE(std::isfinite(written)) << r.console;
        const std::string file = fs::exists(code + ".new") ? code + ".new" : code + ".kvc";
        Write_File("again.kvc", With_Ncy(Read_File(file), 1));
        const Run_Result again = Testing::Run_Kv2k("again", false, c.data);
        const std::vector<double> lines = Line_Chi2(again.console);
        ASSERT_FALSE(lines.empty()) << again.console;
        // The R-factor line has three digits.
        EXPECT_NEAR(lines[0], written, 0.006 * written);
        // The verdict of the end quotes it as its line shows it.
        const std::string mark = "Chi2 of the refined values written: ";
        const std::string line = Line_Of(r.console, mark);
        if (c.converged_at == 0) {
            EXPECT_TRUE(Contains(r.console, line.substr(line.find(mark) + mark.size()) + " (the values written)"))
                << r.console;
        }
    }
}

// Profile matching of the corundum pattern (no atoms), 15 cycles from a
// start 0.5 % too large in its cell, so that reflections move: the file it
// writes starts the next run at the Chi2 of the values written (four
// figures on both lines). The cell's fall takes (2 3 5) past the last point
// at 120 degrees, its tails still in the pattern (the re-run started at
// 1.709 where the values written had 1.702); with the points from 50 to
// 57.6 degrees excluded, (1 1 6) at 57.5 lies in the region with a tail
// beyond it (the re-run started 7 % above the values written).
TEST_F(End_Of_Run, ProfileMatchingFileRunsOnFromWhereItsRunEnded) {
    fs::copy_file(Testing::Examples() / "corundum_xray.dat", "corundum_xray.dat");
    const std::string start = Read_File(fs::path(KORVEL_TEST_DATA) / "corundum_pm.kvc");
    const std::string ncy_line = " 15  0.10  1.00  1.00  1.00  1.00     10.0000   0.020000   120.0000   0.000   0.000\n";
    ASSERT_TRUE(Contains(start, ncy_line));
    for (const bool excluded : {false, true}) {
        SCOPED_TRACE(excluded ? "with a region excluded" : "the whole pattern");
        std::string kvc = start;
        if (excluded) {
            const std::string job = "   0   7   1   0   0   0   0   0   0";
            ASSERT_TRUE(Contains(kvc, job));
            kvc.replace(kvc.find(job), job.size(), "   0   7   1   0   1   0   0   0   0");
            kvc.insert(kvc.find(ncy_line) + ncy_line.size(),
                       "!  Excluded regions (LowT  HighT) for Pattern#  1\n     50.00     57.60\n");
        }
        for (const char* f : {"corundum_pm1.hkl", "corundum_pm.kvc.old", "corundum_pm.new"}) fs::remove(f);
        Write_File("corundum_pm.kvc", kvc);
        const Run_Result r = Testing::Run_Kv2k("corundum_pm", false, "corundum_xray");
        ASSERT_EQ(r.exit, 0) << r.console;
        const double written = Figure_After(r.console, "Chi2 of the refined values written:");
        ASSERT_TRUE(std::isfinite(written)) << r.console;
        ASSERT_TRUE(Contains(Read_File("corundum_pm1.hkl"), excluded ? "   1   1   6" : "   2   3   5"));
        Write_File("corundum_pm.kvc", With_Ncy(Read_File("corundum_pm.kvc"), 1));
        const Run_Result again = Testing::Run_Kv2k("corundum_pm", false, "corundum_xray");
        ASSERT_EQ(again.exit, 0) << again.console;
        // The end line's figure of the first cycle: "from 1.702 (cycle 1)".
        const std::size_t at = again.console.find(" (cycle 1)");
        ASSERT_NE(at, std::string::npos) << again.console;
        const double first = std::stod(again.console.substr(again.console.rfind(' ', at - 1) + 1));
        EXPECT_NEAR(first, written, 0.001 * written) << again.console;
    }
}

// Scale and three background terms, linear, from a start below them all:
// the first step reaches the minimum, the second is zero and predicts no
// further fall, whatever the fall of the first cycle (Chi2 from 30 to 1).
TEST_F(End_Of_Run, LinearFitConvergesWhereItsStepPredictsNoFurtherFall) {
    const Run_Result r = Testing::Run_Kv2k("gan_linear", false, "gan");
    ASSERT_EQ(r.exit, 0) << r.console;
    EXPECT_EQ(r.converged_at, 2) << r.console;
    EXPECT_FALSE(Contains(r.console, "not reached in")) << r.console;
    EXPECT_EQ(r.params.size(), 4u);
    Testing::Expect_Near_Truth(r, Gan_Truth());
}

// Sets whose parameters cannot be told apart end named, never converged:
// the scale with every occupancy of the phase (occupancies t times the
// truth with the scale over t^2 make the same pattern), a zero shift and the
// cell on one reflection (both move its peak alike), the same phase twice
// (two scales of one intensity), a moment on an atom without one. The good
// job of the GaN pattern converges to the simulated values, nothing named.
TEST_F(End_Of_Run, DegenerateSetsAreNamedWithTheirPartners) {
    struct Case {
        const char* code;
        const char* data;
        std::vector<const char*> named;   // on the line that names the set
    };
    const Case cases[] = {{"gan_scale_occ", "gan", {"Scale_ph1_pat1, Occ_Ga_ph1 and Occ_N_ph1"}},
                          {"kcl_one_peak", "kcl", {"Zero_pat1", "Cell_A_ph1_pat1"}},
                          {"gan_two_phases", "gan", {"==> Scale_ph1_pat1 and Scale_ph2_pat1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Run_Result r = Testing::Expect_Failed_Run(c.code, c.data, " cannot be refined together: their derivatives");
        const std::string said = Line_Of(r.console, " cannot be refined together");
        for (const char* name : c.named) EXPECT_TRUE(Contains(said, name)) << said;
    }
    // A moment refined on F in the magnetic phase of the MnF2 example: F
    // scatters no neutrons magnetically.
    for (const char* f : {"mnf2.kvc", "mnf2.dat"}) fs::copy_file(Testing::Examples() / "kv2k_magnetic" / f, f);
    std::string kvc = Read_File("mnf2.kvc");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = kvc.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        kvc.replace(at, from.size(), to);
    };
    const std::string mn2 = "Mn2    MMN2  1  0  0.50000 0.50000 0.50000 0.60000  1.00000   0.000   0.000  -3.500\n"
                            "                     0.00    0.00    0.00   41.00     0.00    0.00    0.00  -61.00\n"
                            "     0.000   0.000   0.000   0.000   0.000   0.000  0.00000\n"
                            "     0.00    0.00    0.00    0.00    0.00    0.00     0.00\n";
    replace(mn2, mn2 + "F1     F     1  0  0.31300 0.31300 0.00000 0.75000  1.00000   0.000   0.000   0.500\n"
                       "                     0.00    0.00    0.00    0.00     0.00    0.00    0.00  151.00\n"
                       "     0.000   0.000   0.000   0.000   0.000   0.000  0.00000\n"
                       "     0.00    0.00    0.00    0.00    0.00    0.00     0.00\n");
    replace("      14    !Number", "      15    !Number");
    replace("MnF2 magnetic: moments along c, + at 0 0 0, - at 1/2 1/2 1/2\n!\n"
            "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n   2",
            "MnF2 magnetic: moments along c, + at 0 0 0, - at 1/2 1/2 1/2\n!\n"
            "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n   3");
    Write_File("mnf2.kvc", kvc);
    Testing::Expect_Failed_Run("mnf2", "mnf2", "==> Rz_F1_ph2 has no effect on the calculated pattern");

    const Run_Result good = Testing::Run_Kv2k("gan_truth", false, "gan");
    ASSERT_EQ(good.exit, 0) << good.console;
    EXPECT_GE(good.converged_at, 1);
    EXPECT_FALSE(Contains(good.console, "cannot be refined together"));
    EXPECT_EQ(good.params.size(), 12u);
    Testing::Expect_Near_Truth(good, Gan_Truth());
}

// LaFeO3 with its zero and displacement relaxed six times over climbs for
// three cycles (tools/make_divergence_check.py): the divergence is found
// from the Chi2 of cycle 4, before its lines; the figure it quotes is
// written first.
TEST_F(End_Of_Run, FailureQuotesOnlyChiSquaresOnTheScreen) {
    for (const char* f : {"lafeo3.dat", "lafeo3_relaxed.kvc"}) fs::copy_file(fs::path(KORVEL_TEST_DATA) / f, f);
    const Run_Result r = Testing::Expect_Failed_Run("lafeo3_relaxed", "lafeo3", "rising for three cycles");
    const std::string said = Line_Of(r.console, "==> Refinement diverged at cycle no.:");
    const std::size_t to = said.find(") to ");
    ASSERT_NE(to, std::string::npos) << said;
    const std::size_t cycle = said.find(" (cycle ", to);
    const std::string figure = said.substr(to + 5, cycle - to - 5);
    const std::string number = said.substr(cycle + 8, said.find(')', cycle) - cycle - 8);
    EXPECT_TRUE(Contains(r.console, " => Chi2 of cycle " + number + ", whose step was not taken: " + figure))
        << said;
    // Every other figure it quotes is a cycle's R-factor line.
    const std::vector<double> lines = Line_Chi2(r.console);
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(Figure_After(said, "Chi2 from "), lines[0], 0.006 * lines[0]) << said;
}

// V far below its value sends the Gaussian widths of a range of
// reflections below 0 in the first cycles, held at their floor: their
// ranges, ordered from those widths, covered almost no points, and with
// the ranges of cycle 1 kept for the run the long run converged at Chi2
// 1.07 with those peaks cut. It reaches the minimum that the same job finds
// with its reflections ordered in every cycle (Ias 1), and the simulated
// values.
TEST_F(End_Of_Run, WidthsHeldAtTheirFloorDoNotCutTheirPeaksForTheRun) {
    const std::string kvc = Read_File("gan_narrow.kvc");
    const Run_Result r = Testing::Run_Kv2k("gan_narrow", false, "gan");
    ASSERT_EQ(r.exit, 0) << r.console;
    ASSERT_GE(r.converged_at, 1);
    EXPECT_TRUE(Contains(r.console, "negative GAUSSIAN FWHM")) << "the road this guards";
    Testing::Expect_Near_Truth(r, Gan_Truth());
    std::string every = kvc;
    const std::size_t job = every.find("\n!Job");
    const std::size_t line = every.find('\n', job + 1) + 1;
    ASSERT_EQ(every.substr(line + 40, 4), "   0");
    every.replace(line + 40, 4, "   1");
    Write_File("gan_narrow.kvc", every);
    const Run_Result ordered = Testing::Run_Kv2k("gan_narrow", false, "gan");
    ASSERT_EQ(ordered.exit, 0) << ordered.console;
    EXPECT_NEAR(Testing::Last_Chi2(r), Testing::Last_Chi2(ordered), 0.01 * Testing::Last_Chi2(ordered));
}

// Chains of runs of 1, 3 and 5 cycles of the job `kvc` (written as
// `code`.kvc), each run from the file the one before wrote: no run diverges
// or fails, each rewrites the control file, and the chain ends at the Chi2
// of one long run of the same start (within 1 %), every value within 3
// sigma of the simulation when `near_truth`.
void Expect_Chains_Reach_The_Long_Run(const std::string& code, const std::string& data, const std::string& kvc,
                                      const std::map<std::string, double>& truth, bool near_truth) {
    Write_File(code + ".kvc", With_Ncy(kvc, 30));
    const Run_Result whole = Testing::Run_Kv2k(code, false, data);
    ASSERT_EQ(whole.exit, 0) << whole.console;
    ASSERT_GE(whole.converged_at, 1);
    const double target = Testing::Last_Chi2(whole);
    if (near_truth) Testing::Expect_Near_Truth(whole, truth);
    for (const int ncy : {1, 3, 5}) {
        SCOPED_TRACE("NCY " + std::to_string(ncy));
        Write_File(code + ".kvc", With_Ncy(kvc, ncy));
        Run_Result r;
        int runs = 0;
        for (bool done = false; !done && runs < 20; ++runs) {
            const std::string before = Read_File(code + ".kvc");
            r = Testing::Run_Kv2k(code, false, data);
            ASSERT_EQ(r.exit, 0) << "run " << runs + 1 << "\n" << r.console;
            ASSERT_FALSE(fs::exists(code + ".new")) << "run " << runs + 1 << "\n" << r.console;
            EXPECT_FALSE(Contains(r.console, "W A R N I N G: the refinement ended worse"));
            EXPECT_NE(Read_File(code + ".kvc"), before);
            done = r.converged_at > 0;
        }
        EXPECT_LT(runs, 20) << "the chain never converged";
        EXPECT_NEAR(Testing::Last_Chi2(r), target, 0.01 * target) << runs << " runs";
        if (near_truth) Testing::Expect_Near_Truth(r, truth);
    }
}

// Chains from a start 5 to 20 % off under the weights of the counts, of
// the calculated counts and unit weights (Iwg 0, 1, 2). Unit weights are
// not those of the counts: their deviations are no measure of the distance
// to the simulation.
TEST_F(End_Of_Run, ChainsOfShortRunsReachTheLongRun) {
    const std::string start = Read_File("gan_start.kvc");
    for (const int iwg : {0, 1, 2}) {
        SCOPED_TRACE("Iwg " + std::to_string(iwg));
        std::string kvc = start;
        const std::size_t job = kvc.find("\n!Job");
        const std::size_t line = kvc.find('\n', job + 1) + 1;
        kvc.replace(line + 32, 4, "   " + std::to_string(iwg));
        Expect_Chains_Reach_The_Long_Run("gan_start", "gan", kvc, Gan_Truth(), iwg != 2);
    }
}

// Chains that refine U, V and W from far: GaN from V = -0.08 (the widths
// of a range of reflections held at their floor in the first cycles) and
// an eleven-atom P 21/c structure with the cell 0.1 % and the widths 20 %
// off. Each run of a chain starts with the first cycle's halving of the
// negative shifts, and U, V and W are correlated at 0.97 to 0.98: halving
// those that fall and not those that rise made the step climb, and from
// the third run of one cycle on every run of GaN ended worse from the same
// file.
TEST_F(End_Of_Run, ChainsRefiningTheWidthsFromFarReachTheLongRun) {
    struct Case {
        const char* code;
        const char* data;
        const char* truth;
    };
    for (const Case c : {Case{"gan_narrow", "gan", "gan_true.txt"}, Case{"mono_start", "mono", "mono_true.txt"}}) {
        SCOPED_TRACE(c.code);
        Expect_Chains_Reach_The_Long_Run(c.code, c.data, Read_File(std::string(c.code) + ".kvc"), Truth(c.truth), true);
    }
}

// The control file refining only its parameters 1 to `count`: the codes of
// the others (10 p + 1 with multiplier 1, the only form of the codes of these
// files, which no value of theirs has) cleared.
std::string Refining_First(const std::string& kvc, int count) {
    std::string text;
    const std::regex code(R"((^|[ ])([0-9]+)1\.(0+)(?=[ \n]))");
    std::size_t last = 0;
    for (auto at = std::sregex_iterator(kvc.begin(), kvc.end(), code); at != std::sregex_iterator(); ++at) {
        const std::smatch& m = *at;
        if (std::stoi(m[2].str()) <= count) continue;
        text += kvc.substr(last, std::size_t(m.position(0)) - last) + m[1].str();
        text += std::string(m[2].length() - 1, ' ') + " 0." + m[3].str();
        last = std::size_t(m.position(0) + m.length(0));
    }
    text += kvc.substr(last);
    const std::size_t number = text.find("    !Number of refined parameters");
    EXPECT_NE(number, std::string::npos);
    char field[16];
    std::snprintf(field, sizeof field, "%8d", count);
    return text.replace(number - 8, 8, field);
}

// gan_start.kvc with the values a run refined in place of its own.
std::string With_Values(std::string kvc, const Run_Result& r) {
    struct Slot {
        const char* name;
        const char* token;   // the value as gan_start.kvc holds it
        const char* format;
    };
    for (const Slot s : {Slot{"Zero_pat1", "0.01500", "%.5f"}, Slot{"Scale_ph1_pat1", "1.7523E-02", "%.4E"},
                         Slot{"Cell_A_ph1_pat1", "3.192189", "%.6f"}, Slot{"Cell_C_ph1_pat1", "5.179815", "%.6f"},
                         Slot{"U-Cagl_ph1_pat1", "0.072000", "%.6f"}, Slot{"V-Cagl_ph1_pat1", "-0.036000", "%.6f"},
                         Slot{"W-Cagl_ph1_pat1", "0.020000", "%.6f"}, Slot{"Bck_0_pat1", "200.000", "%.3f"},
                         Slot{"Bck_1_pat1", "-30.000", "%.3f"}, Slot{"Biso_Ga_ph1", "0.48000", "%.5f"},
                         Slot{"Z_N_ph1", "0.39700", "%.5f"}, Slot{"Biso_N_ph1", "0.44000", "%.5f"}}) {
        const auto v = r.params.find(s.name);
        if (v == r.params.end()) continue;
        char text[32];
        std::snprintf(text, sizeof text, s.format, v->second.value);
        const std::string token = s.token;
        std::size_t at = kvc.find(" " + token);
        EXPECT_NE(at, std::string::npos) << token;
        for (; at != std::string::npos; at = kvc.find(" " + token, at + 1)) kvc.replace(at + 1, token.size(), text);
    }
    return kvc;
}

// A staged road from the start 5 to 20 % off, as users take it: the zero
// and the scale, then the cell, the widths and the background, then z(N)
// and the B, each stage run three cycles at a time from the file the run
// before wrote, under the weights of the counts and of the calculated
// counts. No run fails or keeps its control file, and the road ends at the
// Chi2 of one long run (within 1 %), every value within 3 sigma of the
// simulation.
TEST_F(End_Of_Run, StagedRoadReachesTheLongRun) {
    const std::string start = Read_File("gan_start.kvc");
    const std::map<std::string, double> truth = Gan_Truth();
    for (const int iwg : {0, 1}) {
        SCOPED_TRACE("Iwg " + std::to_string(iwg));
        std::string kvc = start;
        const std::size_t line = kvc.find('\n', kvc.find("\n!Job") + 1) + 1;
        kvc.replace(line + 32, 4, "   " + std::to_string(iwg));
        Write_File("gan_start.kvc", With_Ncy(kvc, 30));
        const Run_Result whole = Testing::Run_Kv2k("gan_start", false, "gan");
        ASSERT_EQ(whole.exit, 0) << whole.console;
        ASSERT_GE(whole.converged_at, 1);
        Run_Result r;
        for (const int count : {2, 9, 12}) {
            SCOPED_TRACE("parameters 1 to " + std::to_string(count));
            Write_File("gan_start.kvc", Refining_First(With_Ncy(With_Values(kvc, r), 3), count));
            int runs = 0;
            for (bool done = false; !done && runs < 8; ++runs) {
                r = Testing::Run_Kv2k("gan_start", false, "gan");
                ASSERT_EQ(r.exit, 0) << r.console;
                ASSERT_FALSE(fs::exists("gan_start.new")) << r.console;
                done = r.converged_at > 0;
            }
            EXPECT_LT(runs, 8) << "the stage never converged";
            EXPECT_EQ(r.params.size(), std::size_t(count));
        }
        EXPECT_NEAR(Testing::Last_Chi2(r), Testing::Last_Chi2(whole), 0.01 * Testing::Last_Chi2(whole));
        Testing::Expect_Near_Truth(r, truth);
    }
}

}  // namespace
}  // namespace Korvel
