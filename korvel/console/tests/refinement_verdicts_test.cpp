// Each refinement ends with the verdict it earned, run as a user runs it.
// The patterns and control files were made by tools/make_verdict_check.py
// (cctbx and numpy, none of our code), verdict_true.txt holds the values
// they were simulated with. A hard but good start converges to them within
// 3 sigma, and so does a second run of the file it wrote; a start that
// cannot be fitted ends with what failed, exit 1 and the user's files as
// they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/examples.hpp"
#include "math/fixed_text.hpp"
#include "console/tests/run_kv2k.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Contains;
using Testing::Read_File;
using Testing::Run_Result;
using Testing::Write_File;

// The simulated values of one pattern's jobs ("ceo2", "mgnio") by name.
std::map<std::string, double> Truth(const std::string& prefix) {
    std::ifstream in(fs::path(KORVEL_TEST_DATA) / "verdict_true.txt");
    std::map<std::string, double> values;
    std::string line, job, name;
    double v = 0.0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        if (line[0] != '#' && s >> job >> name >> v && job == prefix) values[name] = v;
    }
    return values;
}

class Refinement_Verdicts : public ::testing::Test {
protected:
    Testing::Temp_Folder folder{"refinement_verdicts"};
    Testing::Two_Threads threads;
    void SetUp() override { Testing::Copy_Test_Data({"ceo2", "mgnio"}); }

    // Converged, every refined value within 3 sigma of the simulation.
    static void Expect_Truth(const Run_Result& r, const std::string& prefix) {
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_GE(r.converged_at, 1) << "no convergence";
        EXPECT_GE(r.params.size(), 7u);
        Testing::Expect_Near_Truth(r, Truth(prefix));
    }
};

// Hard starts that least squares must still bring home, and the file each
// wrote, run again: it converges at once to the same values.
TEST_F(Refinement_Verdicts, HardGoodStartsConvergeToTheSimulatedValues) {
    struct Case {
        const char* code;
        const char* data;
        const char* prefix;
    };
    for (const Case c : {Case{"ceo2_truth", "ceo2", "ceo2"}, Case{"ceo2_scale_up", "ceo2", "ceo2"},
                         Case{"ceo2_scale_down", "ceo2", "ceo2"}, Case{"ceo2_zero_off", "ceo2", "ceo2"},
                         Case{"ceo2_wide", "ceo2", "ceo2"}, Case{"ceo2_b_off", "ceo2", "ceo2"},
                         Case{"mgnio_shared_occ", "mgnio", "mgnio"}}) {
        SCOPED_TRACE(c.code);
        const Run_Result first = Testing::Run_Kv2k(c.code, false, c.data);
        Expect_Truth(first, c.prefix);
        EXPECT_FALSE(Contains(first.console, "ended worse than it started"));
        ASSERT_TRUE(fs::exists(std::string(c.code) + ".kvc.old"));
        const Run_Result again = Testing::Run_Kv2k(c.code, false, c.data);
        Expect_Truth(again, c.prefix);
        EXPECT_LE(again.converged_at, 3) << "a re-run of the written file starts at its minimum";
    }
}

// The simulated values of a bundled example: `file` holds "name value"
// lines, or sections headed "job <code>" when `job` is given.
std::map<std::string, double> Example_Truth(const fs::path& file, const std::string& job = "") {
    std::ifstream in(file);
    std::map<std::string, double> values;
    std::string line, name, current;
    double v = 0.0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        if (line.empty() || line[0] == '#' || !(s >> name)) continue;
        if (name == "job") s >> current;
        else if ((job.empty() || current == job) && s >> v) values[name] = v;
    }
    return values;
}

// A control file with every scale factor (the first number of the line
// after a "Scale" heading and its comments) times `factor`.
std::string Scales_Times(const std::string& kvc, double factor) {
    std::istringstream in(kvc);
    std::string text, line;
    bool scale_next = false;
    while (std::getline(in, line)) {
        if (scale_next && line.rfind("!", 0) != 0) {
            std::istringstream w(line);
            std::string first, rest;
            w >> first;
            std::getline(w, rest);
            char value[32];
            std::snprintf(value, sizeof value, "%12.4E", std::stod(first) * factor);
            line = std::string(value) + rest;
            scale_next = false;
        }
        if (line.rfind("!", 0) == 0 && line.find("Scale") < 6) scale_next = true;
        text += line + "\n";
    }
    return text;
}

// The bundled time-of-flight, magnetic, single-crystal and two-pattern jobs
// with every scale factor 100 times too large or too small, from the file
// the example's own run wrote (its minimum) and, but for the two patterns
// (whose start is far off in the cell and widths too), from the example's
// start. A scale that far off makes the other derivatives that many times
// off: a whole first step sent the cell and the widths away (a divergence
// from the start at 0.01, the cycles running out from the minimum at 100).
// Each converges to the minimum of the example's run (within a fifth of a
// deviation), near the simulated values, and so does its re-run.
TEST_F(Refinement_Verdicts, ScalesFarOffConvergeInEveryKindOfJob) {
    struct Case {
        const char* folder;   // under examples/, "" for the corundum files
        const char* code;
        const char* truth;
        const char* job;
        bool from_start;
    };
    const Case cases[] = {{"kv2k_tof", "nickel", "true.txt", "", true},
                          {"kv2k_magnetic", "mnf2", "true.txt", "", true},
                          {"kv2k_single_crystal", "forsterite", "true.txt", "", true},
                          {"", "corundum_both", "corundum_true.txt", "corundum_both", false}};
    for (const Case& c : cases) {
        const fs::path from = Testing::Examples() / c.folder;
        for (const auto& e : fs::directory_iterator(from))
            if (e.is_regular_file()) fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
        const std::string code = c.code, start = Read_File(code + ".kvc");
        const std::map<std::string, double> truth = Example_Truth(from / c.truth, c.job);
        const Run_Result base = Testing::Run_Kv2k(code);
        ASSERT_EQ(base.exit, 0) << code << base.console;
        const std::string minimum = Read_File(code + ".kvc");
        for (const bool at_minimum : {true, false}) {
            if (!at_minimum && !c.from_start) continue;
            for (const double factor : {100.0, 0.01}) {
                SCOPED_TRACE(code + (at_minimum ? " from its minimum" : " from its start") + ", scales x" +
                             std::to_string(factor));
                Write_File(code + ".kvc", Scales_Times(at_minimum ? minimum : start, factor));
                for (const int run : {1, 2}) {
                    SCOPED_TRACE(run == 1 ? "first run" : "re-run of the written file");
                    const Run_Result r = Testing::Run_Kv2k(code);
                    ASSERT_EQ(r.exit, 0) << r.console;
                    EXPECT_GE(r.converged_at, 1) << "no convergence";
                    ASSERT_EQ(r.params.size(), base.params.size());
                    for (const auto& [name, p] : base.params) {
                        ASSERT_EQ(r.params.count(name), 1u) << name;
                        EXPECT_LE(std::fabs(r.params.at(name).value - p.value), 0.2 * p.sigma) << name;
                        // Single-crystal names are right-justified in 8 columns.
                        const std::string key(LTCX_Text::Stripped(name));
                        ASSERT_EQ(truth.count(key), 1u) << key;
                        EXPECT_LE(std::fabs(p.value - truth.at(key)), 4.0 * p.sigma) << key;
                    }
                }
            }
        }
    }
}

// A site shared by Mg and Ni whose occupancies are one parameter (41 on
// Ni1, -41 on Mg1): named after Ni1, whose value it carries.
TEST_F(Refinement_Verdicts, SharedOccupancyIsNamedAfterTheAtomItsValueIs) {
    const Run_Result r = Testing::Run_Kv2k("mgnio_shared_occ", false, "mgnio");
    ASSERT_EQ(r.exit, 0) << r.console;
    EXPECT_EQ(r.params.count("Occ_Mg1_ph1"), 0u);
    ASSERT_EQ(r.params.count("Occ_Ni1_ph1"), 1u);
    const std::string kvc = Read_File("mgnio_shared_occ.kvc");
    // The two occupancies still fill the site (0.0125 + 0.00833 at the start).
    const auto occ = [&](const std::string& label) {
        std::istringstream s(kvc.substr(kvc.find("\n" + label + " ") + 1));
        std::string l, t;
        double x, y, z, b, o;
        s >> l >> t >> x >> y >> z >> b >> o;
        return o;
    };
    EXPECT_NEAR(occ("Ni1"), r.params.at("Occ_Ni1_ph1").value, 1e-5);
    EXPECT_NEAR(occ("Mg1") + occ("Ni1"), 4.0 / 192.0, 2e-5);
}

// Starts that cannot be fitted end with the reason. A matrix found
// singular in cycle 1 quotes that cycle's Chi2 (its R-factor line is never
// written), on the screen and in the listing.
TEST_F(Refinement_Verdicts, HopelessStartsSayWhatFailed) {
    struct Case {
        const char* code;
        const char* data;
        const char* reason;
        bool singular_in_cycle_1 = true;
    };
    const Case cases[] = {
        // B(O1) of -90: exp(90 s^2) overflows the calculated profile.
        {"ceo2_hopeless", "ceo2", "==> Refinement diverged at cycle no.: 1: Chi2 is not a finite number", false},
        // A fixed background of -2000 under Iwg 1: most points have no weight.
        {"ceo2_negative_bkg", "ceo2", "of the 2751 points of pattern 1 have no positive weight denominator and were skipped",
         false},
        // Two B on one site: derivatives in the ratio of the scattering lengths.
        {"mgnio_two_b", "mgnio",
         "==> Biso_Mg1_ph1 and Biso_Ni1_ph1 cannot be refined together: their derivatives are correlated at 1.000000"},
        // The B of an empty site, and a phase whose scale is 0: parameters
        // that act on nothing, named (every one of them).
        {"ceo2_empty_site", "ceo2",
         "==> Biso_O2_ph1 has no effect on the calculated pattern: its derivatives are all zero"},
        // The scale itself is the cause, not one of them.
        {"ceo2_no_scale", "ceo2",
         "==> Zero_pat1, Cell_A_ph1_pat1, U-Cagl_ph1_pat1, V-Cagl_ph1_pat1, W-Cagl_ph1_pat1, Biso_Ce_ph1 and 1 more "
         "have no effect on the calculated pattern: their derivatives are all zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Run_Result r = Testing::Expect_Failed_Run(c.code, c.data, c.reason);
        EXPECT_FALSE(Contains(r.console, "value to be written at line")) << "a misleading refusal of the writer";
        if (!c.singular_in_cycle_1) continue;
        const std::string mark = " => Chi2 of cycle 1, whose step was not taken: ";
        const std::size_t at = r.console.find(mark);
        ASSERT_NE(at, std::string::npos) << r.console;
        const std::string line = r.console.substr(at, r.console.find('\n', at) - at);
        EXPECT_TRUE(Contains(Read_File(std::string(c.code) + ".out"), line + "\n")) << line;
        // A figure of the fit: finite and positive.
        const double chi2 = std::stod(line.substr(mark.size()));
        EXPECT_GT(chi2, 0.0) << line;
        EXPECT_LT(r.console.find(mark), r.console.find("Singular")) << "the figure before the failure";
    }
    // The scale of 0 is named as the cause, and the listing names every
    // parameter the console's line leaves out.
    const std::string console = Testing::Run_Kv2k("ceo2_no_scale", false, "ceo2").console;
    EXPECT_TRUE(Contains(console, "==> Scale_ph1_pat1 is 0: phase 1 adds nothing to pattern 1")) << console;
    EXPECT_TRUE(Contains(Read_File("ceo2_no_scale.out"),
                         "W-Cagl_ph1_pat1, Biso_Ce_ph1 and Biso_O1_ph1 have no effect on the calculated pattern"));
}

// Codes the set-up replaces leave holes in the numbering: each is named
// after the parameter the user coded and what became of it, never called a
// code the control file lacks. b and c of the cubic CeO2 cell coded on
// their own (the lattice gives them a's code), a coded alpha (fixed at 90),
// and the scale and the atoms of a profile-matching phase of fixed scale
// (Jbt 2), which refines neither. A code the lattice drops whose number
// another parameter still refines (gamma and alpha coded with a's number)
// leaves no hole: the run goes on and names it all the same.
TEST_F(Refinement_Verdicts, CodesTheSetUpReplacesAreNamedInTheHoleTheyLeave) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;   // text of ceo2_truth.kvc replaced
        std::vector<const char*> named;
        bool hole = true;
    };
    const std::string cell = "   31.00000   31.00000   31.00000    0.00000";
    const std::string count = "      10    !Number";
    const Case cases[] = {
        {"b and c of a cubic cell",
         {{cell, "   31.00000  111.00000  121.00000    0.00000"}, {count, "      12    !Number"}},
         {" => Parameter 11 is the code 111.00 of the cell parameter b of phase 1: the lattice of the phase ties b to "
          "a, which gives it its code (code it as a, or 0)",
          " => Parameter 12 is the code 121.00 of the cell parameter c of phase 1: the lattice of the phase ties c to "
          "a"}},
        {"alpha of a cubic cell",
         {{cell, "   31.00000   31.00000   31.00000  111.00000"}, {count, "      11    !Number"}},
         {" => Parameter 11 is the code 111.00 of the cell parameter alpha of phase 1: the lattice of the phase fixes "
          "it (code it 0)"}},
        {"the scale of a fixed-scale profile-matching phase",
         {{"   0   0   0   0   0        688.460", "   2   0   0   0   0        688.460"},
          {"    91.00", "     0.00"}, {"   101.00", "     0.00"}, {count, "       8    !Number"}},
         {" => Parameter 2 is the code 21.00 of the scale factor of phase 1: a profile-matching phase (Jbt 2) keeps "
          "its scale fixed (code it 0)"}},
        {"gamma of a cubic cell coded with a's number",
         {{cell + "    0.00000    0.00000", "   31.00000   31.00000   31.00000    0.00000    0.00000   31.00000"}},
         {" => Parameter 3 is the code 31.00 of the cell parameter gamma of phase 1: the lattice of the phase fixes "
          "it (code it 0)"},
         false},
        {"alpha of a cubic cell coded with a's number",
         {{cell, "   31.00000   31.00000   31.00000   31.00000"}},
         {" => Parameter 3 is the code 31.00 of the cell parameter alpha of phase 1: the lattice of the phase fixes "
          "it (code it 0)"},
         false},
        {"the atoms of a profile-matching phase",
         {{"   0   0   0   0   0        688.460", "   2   0   0   0   0        688.460"}},
         {" => Parameter 9 is the code 91.00 of Biso_Ce_ph1: a profile-matching phase (Jbt 2) refines no atom (code it 0)",
          " => Parameter 10 is the code 101.00 of Biso_O1_ph1: a profile-matching phase (Jbt 2) refines no atom"}},
    };
    const std::string truth = Read_File("ceo2_truth.kvc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string kvc = truth;
        for (const auto& [from, to] : c.edits) {
            const std::size_t at = kvc.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            kvc.replace(at, from.size(), to);
        }
        Write_File("tied.kvc", kvc);
        const Run_Result r = Testing::Run_Kv2k("tied", false, "ceo2");
        EXPECT_EQ(r.exit != 0, c.hole);
        EXPECT_EQ(Contains(r.console, "Hole(s) in the Normal Matrix"), c.hole) << r.console;
        for (const char* line : c.named) {
            EXPECT_TRUE(Contains(r.console, line)) << r.console;
            EXPECT_TRUE(Contains(Read_File("tied.out"), line));
        }
        EXPECT_FALSE(Contains(r.console, "No code of the control file")) << r.console;
    }
}

// Starts whose Chi2 inflates every deviation, so that the shifts look small
// while Chi2 falls by three quarters a cycle: B(O1) of -45 (Chi2 6E+23) and
// of -51 (Chi2 2E+27, whose first halved step looks small though it
// predicts Chi2 to fall by 99 %). Convergence is never claimed on the way;
// the 20 cycles run out, a normal end that says so and writes what the
// cycles reached, for the next run to go on from.
TEST_F(Refinement_Verdicts, HopelessStartsNeverClaimConvergenceAndEndWhenTheCyclesRunOut) {
    struct Case {
        const char* code;
        const char* seen;   // said on the way
    };
    // (The swings of the start are damped now, so that the first start's
    // shifts no longer look small on the way; the second's still do while
    // Chi2 falls by three quarters.)
    for (const Case c : {Case{"ceo2_hopeless_finite", "Conv. not yet reached -> [Max] Shift(Scale_ph1_pat1)"},
                         Case{"ceo2_hopeless_at_once", "Conv. not yet reached -> Chi2 still falling: from "}}) {
        SCOPED_TRACE(c.code);
        const std::string start = Read_File(std::string(c.code) + ".kvc");
        const Run_Result r = Testing::Run_Kv2k(c.code, false, "ceo2");
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_EQ(r.converged_at, 0);
        EXPECT_FALSE(Contains(r.console, "Convergence reached"));
        EXPECT_TRUE(Contains(r.console, c.seen)) << r.console;
        // (The first now reaches its minimum's neighbourhood on the way,
        // 1E+24 to 101, where its last changes swing about it.)
        EXPECT_TRUE(Contains(r.console, "==> Convergence not reached in 20 cycles, Chi2 ")) << r.console;
        EXPECT_EQ(Read_File(std::string(c.code) + ".kvc.old"), start);
        EXPECT_NE(Read_File(std::string(c.code) + ".kvc"), start);
    }
}

// The example's corundum pattern with one count set to 0, -1 or 1E-30 (its
// deviation kept): the point keeps the weight of its deviation and the run
// converges to the values of the unchanged pattern's run, within half
// their deviations (one point in 5501, 15 deviations off its curve).
TEST_F(Refinement_Verdicts, ZeroCountsKeepTheWeightOfTheirDeviation) {
    const std::string data = Read_File((Testing::Examples() / "corundum_xray.dat").string());
    const std::string kvc = Read_File((Testing::Examples() / "corundum_xray.kvc").string());
    const auto run = [&](const std::string& line_start, const std::string& count) {
        std::string changed = data;
        if (!line_start.empty()) {
            const std::size_t at = changed.find("\n" + line_start);
            EXPECT_NE(at, std::string::npos);
            std::istringstream s(changed.substr(at + 1, changed.find('\n', at + 1) - at - 1));
            std::string x, y, sigma;
            s >> x >> y >> sigma;
            changed.replace(at + 1, changed.find('\n', at + 1) - at - 1, x + " " + count + " " + sigma);
        }
        Write_File("corundum_xray.dat", changed);
        Write_File("corundum_xray.kvc", kvc);
        return Testing::Run_Kv2k("corundum_xray");
    };
    const Run_Result base = run("", "");
    ASSERT_EQ(base.exit, 0) << base.console;
    for (const char* at : {"    11.860", "    18.000"})
        for (const char* count : {"0", "-1", "1E-30"}) {
            SCOPED_TRACE(std::string(at) + " " + count);
            const Run_Result r = run(at, count);
            ASSERT_EQ(r.exit, 0) << r.console;
            EXPECT_GE(r.converged_at, 1);
            EXPECT_FALSE(Contains(r.console, "Singular"));
            for (const auto& [name, p] : base.params) {
                ASSERT_EQ(r.params.count(name), 1u) << name;
                EXPECT_LE(std::fabs(r.params.at(name).value - p.value), 0.5 * p.sigma) << name;
            }
        }
}

// A count of 0 refined parameters (Aut 0) makes a calculation-only job of
// a file whose codes are numbered: the slots keep their numbers but no
// derivative row is formed. The run ends well with a finite Chi2 and its
// profiles written, for every kind of data the examples hold (constant
// wavelength with two patterns, time of flight, integrated intensities, a
// magnetic phase). Those of corundum are what the same job computes with
// every code cleared (the numbers of slots nobody refines change no value).
TEST_F(Refinement_Verdicts, CountOfNoRefinedParametersOnlyCalculates) {
    struct Case {
        const char* folder;   // within the examples
        const char* code;
        const char* count;
        int patterns;
        bool compare_cleared;
    };
    for (const Case& c : {Case{"", "corundum_both", "      22    !Number", 2, true},
                          Case{"", "corundum_xray", "      14    !Number", 1, true},
                          Case{"kv2k_tof", "nickel", "       7    !Number", 1, false},
                          Case{"kv2k_single_crystal", "forsterite", "      18    !Number", 1, false},
                          Case{"kv2k_magnetic", "mnf2", "      14    !Number", 1, false}}) {
        SCOPED_TRACE(c.code);
        const fs::path from = Testing::Examples() / c.folder;
        for (const auto& e : fs::directory_iterator(from)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && (*c.folder != 0 || name.rfind("corundum_", 0) == 0))
                fs::copy_file(e.path(), name, fs::copy_options::overwrite_existing);
        }
        std::string kvc = Read_File((from / (std::string(c.code) + ".kvc")).string());
        const std::size_t at = kvc.find(c.count);
        ASSERT_NE(at, std::string::npos);
        kvc.replace(at, 8, "       0");
        const auto prf = [&](int n) {
            return std::string(c.code) + (c.patterns > 1 ? "_" + std::to_string(n) : "") + ".prf";
        };
        const auto run = [&](const std::string& text) {
            Write_File(std::string(c.code) + ".kvc", text);
            for (int n = 1; n <= c.patterns; ++n) fs::remove(prf(n));
            return Testing::Run_Kv2k(c.code);
        };
        const Run_Result numbered = run(kvc);
        ASSERT_EQ(numbered.exit, 0) << numbered.console;
        EXPECT_TRUE(numbered.params.empty());
        const std::string mark = "Global user-weigthed Chi2 (Bragg contrib.):";
        const std::size_t chi = numbered.console.rfind(mark);
        ASSERT_NE(chi, std::string::npos) << numbered.console;
        const double chi2 = std::stod(numbered.console.substr(chi + mark.size(), 14));
        EXPECT_TRUE(std::isfinite(chi2) && chi2 > 0.0) << chi2;
        std::vector<std::string> profiles;
        for (int n = 1; n <= c.patterns; ++n) {
            ASSERT_TRUE(fs::exists(prf(n))) << prf(n);
            profiles.push_back(Read_File(prf(n)));
        }
        if (!c.compare_cleared) continue;
        // Codes of multiplier 1 (10 p + 1) are the only nonzero codes of
        // these files; no value of theirs has that form.
        const std::string cleared = std::regex_replace(kvc, std::regex(R"(( +)[0-9]+1\.0+(?=[ \n]))"), "$1 0.00");
        ASSERT_NE(cleared, kvc);
        const Run_Result plain = run(cleared);
        ASSERT_EQ(plain.exit, 0) << plain.console;
        EXPECT_EQ(numbered.ycalc, plain.ycalc);
        for (int n = 1; n <= c.patterns; ++n) EXPECT_EQ(profiles[std::size_t(n - 1)], Read_File(prf(n))) << prf(n);
    }
}

// Positions moved by whole cells, up to the bound of fractions a control
// file may hold, are the same crystal: a calculation-only run of the
// example computes the same pattern (float keeps the fractions of these
// values to 1E-5).
TEST_F(Refinement_Verdicts, PositionsMovedByWholeCellsGiveTheSamePattern) {
    fs::copy_file(Testing::Examples() / "corundum_xray.dat", "corundum_xray.dat");
    std::string kvc = Read_File((Testing::Examples() / "corundum_xray.kvc").string());
    const auto change = [&](std::string& text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    change(kvc, "      14    !Number", "       0    !Number");
    std::string moved = kvc;
    change(moved, "Al     AL       0.00000  0.00000  0.35000", "Al     AL      -1000.0   1000.0   0.35000");
    change(moved, "O      O        0.31000  0.00000  0.25000", "O      O        64.3100 -999.000  0.25000");
    Write_File("corundum_xray.kvc", kvc);
    const Run_Result base = Testing::Run_Kv2k("corundum_xray");
    Write_File("corundum_xray.kvc", moved);
    const Run_Result r = Testing::Run_Kv2k("corundum_xray");
    ASSERT_EQ(base.exit, 0) << base.console;
    ASSERT_EQ(r.exit, 0) << r.console;
    ASSERT_EQ(base.ycalc.size(), 1u);
    ASSERT_EQ(r.ycalc.size(), 1u);
    ASSERT_EQ(r.ycalc[0].size(), base.ycalc[0].size());
    float top = 0.0f;
    for (const float y : base.ycalc[0]) top = std::max(top, y);
    ASSERT_GT(top, 0.0f);
    for (std::size_t i = 0; i < r.ycalc[0].size(); ++i)
        ASSERT_NEAR(r.ycalc[0][i], base.ycalc[0][i], 1.0e-3f * top) << "point " << i + 1;
    // The listing's atom lines hold the moved positions whole, with the
    // multiplicities of sites 12c and 18e of R -3 c.
    struct Listed {
        const char* start;
        double x, y;
        int mult;
    };
    std::istringstream out(Read_File("corundum_xray.out"));
    std::string line;
    std::set<std::string> found;
    while (std::getline(out, line))
        for (const Listed& l : {Listed{" Al     AL ", -1000.0, 1000.0, 12}, Listed{" O      O  ", 64.31, -999.0, 18}})
            if (line.rfind(l.start, 0) == 0 && !found.count(l.start)) {
                std::istringstream words(line.substr(11));
                double x = 0, y = 0, z = 0, b = 0, occ = 0;
                int in = -1, fin = -1, spc = -1, mult = 0;
                ASSERT_TRUE(words >> x >> y >> z >> b >> occ >> in >> fin >> spc >> mult) << line;
                EXPECT_DOUBLE_EQ(x, l.x) << line;
                EXPECT_DOUBLE_EQ(y, l.y) << line;
                EXPECT_EQ(mult, l.mult) << line;
                found.insert(l.start);
            }
    EXPECT_EQ(found.size(), 2u);
}

// An integrated-intensity file whose every second reflection is coded to
// scale 2 while the control file gives one scale factor: refused at the
// first such record; the intact file has no powder R-factor line.
TEST_F(Refinement_Verdicts, IntensityRecordOfAScaleTheJobLacksIsRefused) {
    for (const char* n : {"forsterite.kvc", "forsterite.int"})
        fs::copy_file(Testing::Examples() / "kv2k_single_crystal" / n, n);
    const Run_Result good = Testing::Run_Kv2k("forsterite");
    ASSERT_EQ(good.exit, 0) << good.console;
    EXPECT_FALSE(Contains(good.console, "Chi2:  0.00")) << good.console;
    EXPECT_FALSE(Contains(good.console, "=> R-Factors:"));
    fs::copy_file(Testing::Examples() / "kv2k_single_crystal" / "forsterite.kvc", "forsterite.kvc",
                  fs::copy_options::overwrite_existing);
    std::istringstream in(Read_File("forsterite.int"));
    std::string text, line;
    for (int i = 1; std::getline(in, line); ++i) {
        if (i > 4 && i % 2 == 0 && line.size() == 44 && line.back() == '1') line.back() = '2';
        text += line + "\n";
    }
    Write_File("forsterite.int", text);
    const std::string kvc = Read_File("forsterite.kvc");
    const Run_Result r = Testing::Run_Kv2k("forsterite");
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(Contains(r.console, "Reflection coded to scale factor 2 in the integrated intensity file "
                                    "(forsterite.int, line 6), but phase 1 has 1 scale factor(s) (N_scale)"))
        << r.console;
    EXPECT_EQ(Read_File("forsterite.kvc"), kvc);
}

}  // namespace
}  // namespace Korvel
