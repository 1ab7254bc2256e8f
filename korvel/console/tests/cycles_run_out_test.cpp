// Refining a few cycles at a time, as crystallographers work: every worked
// example of kv2k with NCY 1, 2, 3 and 5 ends normally with its refined
// values written back (the start kept as .old), its profile, summary and
// listing, and says where convergence was not reached; a chain of short
// runs, each from the file the last wrote, reaches the Chi2 of one long
// run. Good fits of other kinds (a linear fit, a negative fixed background)
// end with the verdict they earned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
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
using Testing::Write_File;
using Testing::Last_Chi2;
using Testing::With_Ncy;

// `text` with its first `from` replaced by `to` (which must be there).
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Example {
    const char* folder;   // under examples/, "" for the corundum files
    const char* code;
    std::vector<const char*> profiles;   // the profile files a normal end writes
};

void PrintTo(const Example& x, std::ostream* os) { *os << x.code; }

class Cycles_Run_Out : public ::testing::TestWithParam<Example> {
protected:
    Testing::Temp_Folder folder{"cycles_run_out"};
    Testing::Two_Threads threads;
    void SetUp() override {
        const fs::path from = Testing::Examples() / GetParam().folder;
        for (const auto& e : fs::directory_iterator(from))
            if (e.is_regular_file()) fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
    }
};

TEST_P(Cycles_Run_Out, EveryCountOfCyclesEndsNormallyAndWritesItsResults) {
    const Example& x = GetParam();
    const std::string code = x.code, start = Read_File(code + ".kvc");
    for (const int ncy : {1, 2, 3, 5}) {
        SCOPED_TRACE(code + " NCY " + std::to_string(ncy));
        const std::string kvc = With_Ncy(start, ncy);
        Write_File(code + ".kvc", kvc);
        for (const char* f : {".kvc.old", ".out", ".sum"}) fs::remove(code + f);
        for (const char* p : x.profiles) fs::remove(p);
        const Run_Result r = Testing::Run_Kv2k(code);
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_FALSE(Contains(r.console, "Refinement failed")) << r.console;
        // The refined values written back, the start kept beside them.
        EXPECT_EQ(Read_File(code + ".kvc.old"), kvc);
        EXPECT_NE(Read_File(code + ".kvc"), kvc);
        EXPECT_FALSE(fs::exists(code + ".new"));
        for (const char* p : x.profiles) EXPECT_TRUE(fs::exists(p)) << p;
        EXPECT_TRUE(Contains(Read_File(code + ".sum"), " ==> RESULTS OF REFINEMENT:"));
        const std::string out = Read_File(code + ".out");
        if (r.converged_at > 0) {
            EXPECT_LE(r.converged_at, ncy);
            EXPECT_FALSE(Contains(r.console, "not reached in"));
        } else {
            const std::string said = "==> Convergence not reached in " + std::to_string(ncy) +
                                     (ncy == 1 ? " cycle" : " cycles");
            EXPECT_TRUE(Contains(r.console, said)) << r.console;
            EXPECT_TRUE(Contains(out, said));
            EXPECT_TRUE(Contains(out, "the refined values are written, run on from them"));
        }
        // A re-run of the written file goes on from it without a failure.
        if (ncy == 2) {
            const Run_Result again = Testing::Run_Kv2k(code);
            ASSERT_EQ(again.exit, 0) << again.console;
            EXPECT_LE(Last_Chi2(again), Last_Chi2(r) * 1.01);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Cycles_Run_Out,
    ::testing::Values(Example{"", "corundum_xray", {"corundum_xray.prf"}},
                      Example{"", "corundum_neutron", {"corundum_neutron.prf"}},
                      Example{"", "corundum_both", {"corundum_both_1.prf", "corundum_both_2.prf"}},
                      Example{"kv2k_tof", "nickel", {"nickel.prf"}},
                      Example{"kv2k_magnetic", "mnf2", {"mnf2.prf"}},
                      Example{"kv2k_single_crystal", "forsterite", {}}),
    [](const ::testing::TestParamInfo<Example>& i) { return std::string(i.param.code); });

// Runs of two and of three cycles, each from the file the last one wrote,
// reach the Chi2 of one long run of the same start within 1 %, every run
// rewriting the file. Two at a time swing (Chi2 180 then 219 in the third
// run, whose written values have 27): judged on the last cycle's Chi2, that
// run called itself worse than its start, sent its values to .new, and
// every re-run repeated it.
TEST(CyclesRunOutChain, ShortRunsFromTheWrittenFileReachTheLongRunsChi2) {
    Testing::Temp_Folder folder{"cycles_chain"};
    Testing::Two_Threads threads;
    for (const char* f : {"corundum_xray.kvc", "corundum_xray.dat"})
        fs::copy_file(Testing::Examples() / f, f);
    const std::string start = Read_File("corundum_xray.kvc");
    Write_File("corundum_xray.kvc", With_Ncy(start, 30));
    const Run_Result whole = Testing::Run_Kv2k("corundum_xray");
    ASSERT_EQ(whole.exit, 0) << whole.console;
    ASSERT_GE(whole.converged_at, 1);
    const double target = Last_Chi2(whole);
    for (const int ncy : {2, 3}) {
        SCOPED_TRACE("NCY " + std::to_string(ncy));
        Write_File("corundum_xray.kvc", With_Ncy(start, ncy));
        double chi2 = 0.0;
        int runs = 0;
        for (bool done = false; !done && runs < 15; ++runs) {
            const Run_Result r = Testing::Run_Kv2k("corundum_xray");
            ASSERT_EQ(r.exit, 0) << r.console;
            ASSERT_FALSE(fs::exists("corundum_xray.new")) << "run " << runs + 1 << "\n" << r.console;
            chi2 = Last_Chi2(r);
            done = r.converged_at > 0;
        }
        EXPECT_LT(runs, 15) << "the chain never converged";
        EXPECT_NEAR(chi2, target, 0.01 * target) << runs << " runs";
    }
}

// The global Chi2 of every cycle the console showed, in order.
std::vector<double> Cycle_Chi2(const Run_Result& r) {
    const std::string mark = "Global user-weigthed Chi2 (Bragg contrib.):";
    std::vector<double> chi2;
    for (std::size_t at = r.console.find(mark); at != std::string::npos; at = r.console.find(mark, at + 1))
        chi2.push_back(std::stod(r.console.substr(at + mark.size(), 14)));
    return chi2;
}

// The example with SyCos refined beside the zero, from its far start, a few
// cycles at a time, each run from the file the one before wrote. Whatever
// the end, a run is called diverged only when its Chi2 rose above its first
// cycle's (re-runs whose Chi2 only fell were called diverged). The pair
// once wandered (Zero and SyCos to 13 and -13 degrees), the fit stalled near
// a Chi2 of 450 and some re-runs ended at a singular matrix; with the swings
// of the pair damped and the widths' steps held within their range, every
// chain goes on from its files to the minimum.
TEST(CyclesRunOutChain, RunsAreCalledDivergedOnlyWhenTheirChi2Rose) {
    Testing::Temp_Folder folder{"cycles_sycos"};
    Testing::Two_Threads threads;
    fs::copy_file(Testing::Examples() / "corundum_xray.dat", "corundum_xray.dat");
    std::string start = Read_File((Testing::Examples() / "corundum_xray.kvc").string());
    start = Replaced(start, "      14    !Number", "      15    !Number");
    start = Replaced(start, "  0.00000   71.0  0.00000    0.0", "  0.00000   71.0  0.00000  151.0");
    const std::string diverged = "==> Refinement diverged at cycle no.:";
    int failures = 0;
    for (const int ncy : {3, 6, 8, 15}) {
        Write_File("corundum_xray.kvc", With_Ncy(start, ncy));
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("NCY " + std::to_string(ncy) + ", run " + std::to_string(run));
            const Run_Result r = Testing::Run_Kv2k("corundum_xray");
            const std::vector<double> chi2 = Cycle_Chi2(r);
            if (r.exit == 0) {
                EXPECT_FALSE(Contains(r.console, "Refinement diverged")) << r.console;
                continue;
            }
            ++failures;
            const std::size_t at = r.console.find(diverged);
            if (at != std::string::npos && !Contains(r.console, "Chi2 is not a finite number")) {
                // The rise is in the cycle lines, or in the figures the
                // verdict quotes: "Chi2 from A (cycle 1) to B (cycle k)".
                bool rose = std::any_of(chi2.begin() + std::min<std::ptrdiff_t>(1, std::ptrdiff_t(chi2.size())),
                                        chi2.end(), [&](double c) { return c > chi2.front(); });
                const std::size_t from = r.console.find("Chi2 from ", at);
                const std::size_t to = r.console.find(" to ", from);
                if (from != std::string::npos && to != std::string::npos)
                    rose = rose || std::stod(r.console.substr(to + 4, 14)) > std::stod(r.console.substr(from + 10, 14));
                EXPECT_TRUE(rose) << r.console.substr(at, r.console.find('\n', at) - at);
            }
            break;   // the file stays as it was: its re-run would be the same
        }
    }
    EXPECT_EQ(failures, 0);
}

// A fit that is linear in its parameters (a scale and three background
// terms), run for 2 cycles from a start far off: the cycles run out near
// its minimum, a normal end; and its re-run converges.
TEST(CyclesRunOutFits, LinearFitOfTwoCyclesIsANormalEnd) {
    Testing::Temp_Folder folder{"cycles_linear"};
    Testing::Two_Threads threads;
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "ceo2.dat", "ceo2.dat");
    std::string kvc = Read_File((fs::path(KORVEL_TEST_DATA) / "ceo2_truth.kvc").string());
    const auto change = [&](const std::string& from, const std::string& to) { kvc = Replaced(kvc, from, to); };
    change("      10    !Number", "       4    !Number");
    change("  0.02000   11.0", "  0.02000    0.0");
    change("     250.000     -40.000      20.000", "     100.000     -10.000       0.000");
    change("       71.00       81.00        0.00", "       21.00       31.00       41.00");
    change("    91.00      0.00", "     0.00      0.00");
    change("   101.00      0.00", "     0.00      0.00");
    change("  6.3320E-04", "  2.0000E-04");
    change("    21.00000     0.000", "    11.00000     0.000");
    change("     41.000     51.000     61.000", "      0.000      0.000      0.000");
    change("   31.00000   31.00000   31.00000", "    0.00000    0.00000    0.00000");
    change(" 20  0.10", "  2  0.10");
    Write_File("ceo2_linear.kvc", kvc);
    const Run_Result r = Testing::Run_Kv2k("ceo2_linear", false, "ceo2");
    ASSERT_EQ(r.exit, 0) << r.console;
    EXPECT_EQ(r.params.size(), 4u);
    EXPECT_TRUE(fs::exists("ceo2_linear.kvc.old"));
    if (r.converged_at == 0) {
        EXPECT_TRUE(Contains(r.console, "==> Convergence not reached in 2 cycles")) << r.console;
    }
    // The simulated scale within 3 sigma (the background polynomial of the
    // simulation is the start's 250, -40, 20).
    const Run_Result again = Testing::Run_Kv2k("ceo2_linear", false, "ceo2");
    ASSERT_EQ(again.exit, 0) << again.console;
    ASSERT_EQ(again.params.count("Scale_ph1_pat1"), 1u);
    const Testing::Parameter s = again.params.at("Scale_ph1_pat1");
    EXPECT_NEAR(s.value, 6.332e-4, 3.0 * s.sigma);
}

// A fixed background below 0 on about a third of the points, the scale
// refined under Iwg 1 (whose weight takes |y_calc|, so that the points with
// no reflection are skipped, but not a quarter of them): the end says so
// beside its verdict, on the screen and in the listing.
TEST(CyclesRunOutFits, BackgroundBelowZeroOnALargeShareIsSaid) {
    Testing::Temp_Folder folder{"cycles_negative"};
    Testing::Two_Threads threads;
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "ceo2.dat", "ceo2.dat");
    // 220 - 600 t + 20 t^2, t = 2theta / 70 - 1: below 0 from 95.8 to 130
    // degrees, 31 % of the range.
    Write_File("ceo2_below.kvc", Replaced(Read_File((fs::path(KORVEL_TEST_DATA) / "ceo2_negative_bkg.kvc").string()),
                                          "   -2000.000     -40.000", "     220.000    -600.000"));
    const Run_Result r = Testing::Run_Kv2k("ceo2_below", false, "ceo2");
    ASSERT_EQ(r.exit, 0) << r.console;
    const std::string said = "==> W A R N I N G: the background is negative on 851 of the 2751 points of pattern 1";
    EXPECT_TRUE(Contains(r.console, said)) << r.console;
    EXPECT_TRUE(Contains(Read_File("ceo2_below.out"), said));
    // The example's own background is said nowhere.
    fs::copy_file(Testing::Examples() / "corundum_xray.kvc", "corundum_xray.kvc");
    fs::copy_file(Testing::Examples() / "corundum_xray.dat", "corundum_xray.dat");
    const Run_Result good = Testing::Run_Kv2k("corundum_xray");
    ASSERT_EQ(good.exit, 0) << good.console;
    EXPECT_FALSE(Contains(good.console, "the background is negative"));
}

// Good fits of other kinds from the example's start are no failures: its
// counts divided by 400 (rounded, a third of them 0, sigma sqrt(max(y,
// 1)); the start's scale and background divided too), and an excluded
// region. Each reaches the minimum (a Chi2 near 1 for the full counts;
// both went astray on widths held at their floor before) and writes its
// results.
TEST(CyclesRunOutFits, GoodFitsOfOtherKindsAreNoFailures) {
    Testing::Temp_Folder folder{"cycles_good_fits"};
    Testing::Two_Threads threads;
    const std::string kvc = Read_File((Testing::Examples() / "corundum_xray.kvc").string());
    const std::string dat = Read_File((Testing::Examples() / "corundum_xray.dat").string());
    // The low counts: every "x y sigma" line after the heading.
    std::istringstream in(dat);
    std::string low, line;
    int zeros = 0;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        double x = 0, y = 0, sigma = 0;
        if (line.empty() || line[0] == '!' || !(w >> x >> y >> sigma)) {
            low += line + "\n";
            continue;
        }
        const double c = std::round(y / 400.0);
        zeros += c == 0.0;
        char text[64];
        std::snprintf(text, sizeof text, "%10.3f %12.1f %10.3f", x, c, std::sqrt(std::max(c, 1.0)));
        low += std::string(text) + "\n";
    }
    std::string low_kvc = Replaced(kvc, "  1.5191E-02", "  3.7978E-05");
    low_kvc = Replaced(low_kvc, "     198.000       0.000", "       0.495       0.000");
    std::string excluded = Replaced(kvc, "   0   7   1   0   0   0", "   0   7   1   0   1   0");
    excluded = Replaced(excluded, "   0.000   0.000\n!\n      14    !Number",
                       "   0.000   0.000\n!  Excluded regions (LowT  HighT) for Pattern#  1\n     40.00     60.00\n!\n"
                       "      14    !Number");
    struct Case {
        const char* what;
        std::string kvc, dat;
    };
    for (const Case& c : {Case{"low counts with many zeros", low_kvc, low}, Case{"an excluded region", excluded, dat}}) {
        SCOPED_TRACE(c.what);
        Write_File("corundum_xray.kvc", c.kvc);
        Write_File("corundum_xray.dat", c.dat);
        fs::remove("corundum_xray.kvc.old");
        const Run_Result r = Testing::Run_Kv2k("corundum_xray");
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_FALSE(Contains(r.console, "Refinement failed"));
        EXPECT_FALSE(Contains(r.console, "Refinement diverged"));
        EXPECT_EQ(Read_File("corundum_xray.kvc.old"), c.kvc);
        EXPECT_TRUE(fs::exists("corundum_xray.prf"));
        EXPECT_LT(Last_Chi2(r), 1.5) << r.console;
    }
    EXPECT_GT(zeros, 1000) << "the low counts have many zeros";
}

}  // namespace
}  // namespace Korvel
