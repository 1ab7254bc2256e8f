// kv2k on the single-crystal job of the run tests: a refinement that ends
// well exits 0 with its final files; without the intensity file it exits 1
// and leaves the earlier files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "console/tests/examples.hpp"
#include "console/tests/run_kv2k.hpp"
#include "run/tests/sx_job.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

TEST(Single_Crystal_Program, RefinesAndWritesItsFilesThenFailsWithoutData) {
    Testing::Two_Threads threads;
    Testing::Temp_Folder dir{"sx_kv2k"};
    const Testing::Sx_Fixture fx = Testing::Write_Sx_Job(true);
    const std::string kvc_before = Testing::Slurp("sx.kvc");
    const Testing::Run_Result r = Testing::Run_Kv2k("sx");
    EXPECT_EQ(r.exit, 0) << r.console;
    EXPECT_GT(r.converged_at, 0);
    std::map<std::string, Testing::Parameter> params;   // names as listed, right-aligned
    for (const auto& [k, v] : r.params) params[k.substr(std::min(k.find_first_not_of(' '), k.size()))] = v;
    for (std::size_t j = 0; j < fx.atoms.size(); ++j) {
        const auto& a = fx.atoms[j];
        for (auto [name, want] : std::vector<std::pair<std::string, double>>{
                 {"X_" + a.label, a.x}, {"Y_" + a.label, a.y}, {"Z_" + a.label, a.z}, {"Biso_" + a.label, a.b}}) {
            const auto p = params.find(name);
            ASSERT_NE(p, params.end()) << name;
            EXPECT_LE(std::abs(p->second.value - want), 3 * p->second.sigma + 1e-6) << name;
        }
    }
    for (const char* name : {"sx.out", "sx.prf", "sx_bad_refl.hkl"}) EXPECT_NE(Testing::Slurp(name), "") << name;
    EXPECT_EQ(Testing::Slurp("sx.kvc.old"), kvc_before);
    const std::string kvc_after = Testing::Slurp("sx.kvc"), prf = Testing::Slurp("sx.prf");
    std::remove("sx.int");
    const Testing::Run_Result missing = Testing::Run_Kv2k("sx");
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(Testing::Slurp("sx.kvc"), kvc_after);
    EXPECT_EQ(Testing::Slurp("sx.prf"), prf);
}

// A calculation job (Cry 4) reads no intensity file: its reflections come
// from the cell, the 2theta range and the wavelength of its single-crystal
// block, and the intensity file it writes holds their F2, those of the
// structure by cctbx (scale 1, no extinction).
TEST(Single_Crystal_Program, ACalculationJobWritesTheF2OfItsStructure) {
    Testing::Two_Threads threads;
    Testing::Temp_Folder dir{"sx_cry4"};
    Testing::Write_Sx_Job(false, false, false);
    std::remove("sx.int");
    std::string t = Testing::Slurp("sx.kvc");
    const auto replace = [&t](const std::string& from, const std::string& to) {
        const std::size_t at = t.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        t.replace(at, from.size(), to);
    };
    replace("   0   7   1   0   0   4   0   0   0   0   0   0   0   0   1   0   0   0   0",
            "   0   7   1   0   0   4   0   0   0   0   0   0   0   0   4   0   0   0   0");
    replace("   1.20000    0.00000    0.00000    0.00000    0.00000    0.00000    1",
            "   1.00000    0.00000    0.00000    0.00000    0.00000    0.00000    1");
    t += "! Parameters for Single X-tal calculations\n! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n"
         "  0.7107       0       0   0.00000   0.00000    0\n";
    std::ofstream("sx.kvc") << t;
    const Testing::Run_Result r = Testing::Run_Kv2k("sx");
    ASSERT_EQ(r.exit, 0) << r.console;
    // P 1 21/c 1: h k l, -h k -l, -h -k -l and h -k l have one F2.
    const auto key = [](int h, int k, int l) {
        return std::min({std::array{h, k, l}, std::array{-h, k, -l}, std::array{-h, -k, -l}, std::array{h, -k, l}});
    };
    std::map<std::array<int, 3>, double> truth;
    std::ifstream ref(std::string(KORVEL_SOURCE_ROOT) + "/korvel/single_crystal/tests/data/intint_refinement.txt");
    double largest = 0.0;
    for (std::string l; std::getline(ref, l);) {
        std::istringstream s(l);
        std::string word;
        int h, k, m;
        double f2, sig, f2_true;
        if (s >> word && word == "obs" && s >> h >> k >> m >> f2 >> sig >> f2_true) {
            truth[key(h, k, m)] = f2_true;
            largest = std::max(largest, f2_true);
        }
    }
    ASSERT_GT(truth.size(), 100u);
    std::ifstream written("sx.int");
    std::string line;
    bool rows = false;
    int compared = 0, listed = 0;
    while (std::getline(written, line)) {
        if (line.rfind("!  h   k   l", 0) == 0) {
            rows = true;
            continue;
        }
        int h, k, m;
        double g;
        std::istringstream s(line);
        if (!rows || !(s >> h >> k >> m >> g)) continue;
        ++listed;
        const auto it = truth.find(key(h, k, m));
        if (it == truth.end()) continue;
        ++compared;
        EXPECT_NEAR(g, it->second, 2.0e-3 * it->second + 1.0e-5 * largest) << h << " " << k << " " << m;
    }
    EXPECT_TRUE(Testing::Slurp("sx.out").find(" => The wavelength used for getting limits is:     0.7107") != std::string::npos);
    EXPECT_GE(listed, compared);
    EXPECT_GE(compared, int(0.9 * double(truth.size()))) << listed << " listed";
}

// A start whose observed intensities are more than 50 % off the calculated
// ones by their sums and by the weighted fit has its scale replaced: said on the
// screen and in the listing, with the phase, the scale as read and as used
// (as read times the ratio). The forsterite example (scale 1 simulated)
// from 0.5 and 3; from 1.2, within the rule, nothing is said or replaced.
TEST(Single_Crystal_Program, ScaleReplacedAtTheStartIsSaid) {
    Testing::Two_Threads threads;
    Testing::Temp_Folder dir{"sx_rescale"};
    for (const char* f : {"forsterite.kvc", "forsterite.int"})
        std::filesystem::copy_file(Testing::Examples() / "kv2k_single_crystal" / f, f);
    const std::string kvc = Testing::With_Ncy(Testing::Read_File("forsterite.kvc"), 1);
    const std::string given = "   1.20000    0.00000    0.00000";
    ASSERT_NE(kvc.find(given), std::string::npos);
    const std::string mark = " => Start of phase 1 in pattern 1: the observed intensities are ";
    for (const double scale : {0.5, 3.0, 1.2}) {
        SCOPED_TRACE(scale);
        std::string job = kvc;
        char text[16];
        std::snprintf(text, sizeof text, "%10.5f", scale);
        job.replace(job.find(given), 10, text);
        Testing::Write_File("fo.kvc", job);
        const Testing::Run_Result r = Testing::Run_Kv2k("fo", false, "forsterite");
        ASSERT_EQ(r.exit, 0) << r.console;
        const std::size_t at = r.console.find(mark);
        if (scale == 1.2) {
            EXPECT_EQ(at, std::string::npos) << r.console;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << r.console;
        const std::string line = r.console.substr(at, r.console.find('\n', at) - at);
        EXPECT_NE(Testing::Read_File("fo.out").find(line + "\n"), std::string::npos) << line;
        double ratio = 0, sums = 0, fitted = 0, read = 0, used = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + mark.size(),
                              "%lf times the calculated ones (more than 50 %% off by their sums, %lf, and by the fit "
                              "under the refinement's weights, %lf): the scale factor %lf as read, %lf",
                              &ratio, &sums, &fitted, &read, &used),
                  5)
            << line;
        EXPECT_GT(std::abs(ratio - 1.0), 0.5);
        // Both measures far off on one side; the one nearer 1 used.
        EXPECT_EQ(sums > 1.5, fitted > 1.5);
        EXPECT_DOUBLE_EQ(ratio, std::fabs(std::log(sums)) <= std::fabs(std::log(fitted)) ? sums : fitted);
        EXPECT_DOUBLE_EQ(read, scale);
        // The factor and the scales are shown to six digits.
        EXPECT_NEAR(used, read * ratio, 0.00005 * read + 1e-6 * used);
    }
}

// A scale the program refined and wrote is kept by the next run: the
// forsterite example from oxygens 0.04 off in x and z and every B 2 above
// its value fits its weak reflections, which its weights favour, with a
// scale a third of the ratio of the observed to the calculated sums; judged
// by that ratio, every run replaced its written scale by the same one and
// began where the one before had (Chi2 445, the values written 170.7).
// Run by run, the Chi2 of the values written is the next run's first.
TEST(Single_Crystal_Program, WrittenScaleIsKeptByTheNextRun) {
    Testing::Two_Threads threads;
    Testing::Temp_Folder dir{"sx_written_scale"};
    std::filesystem::copy_file(Testing::Examples() / "kv2k_single_crystal" / "forsterite.int", "forsterite.int");
    std::istringstream in(Testing::Read_File((Testing::Examples() / "kv2k_single_crystal" / "forsterite.kvc").string()));
    std::string kvc, line;
    while (std::getline(in, line)) {
        char label[8] = {}, type[8] = {};
        double x = 0, y = 0, z = 0, b = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%7s %7s %lf %lf %lf %lf%n", label, type, &x, &y, &z, &b, &used) == 6 &&
            (label[0] == 'O' || label[0] == 'M' || label[0] == 'S') && label[1] != 'x') {
            if (label[0] == 'O') {
                x += 0.04;
                z -= 0.04;
            }
            char head[80];
            std::snprintf(head, sizeof head, "%-6s %-6s %8.5f %8.5f %8.5f %8.5f", label, type, x, y, z, b + 2.0);
            line = head + line.substr(std::size_t(used));
        }
        kvc += line + "\n";
    }
    Testing::Write_File("forsterite.kvc", Testing::With_Ncy(kvc, 1));
    const std::string mark = "Chi2 of the refined values written: ";
    double written = 0.0;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const Testing::Run_Result r = Testing::Run_Kv2k("forsterite", false, "forsterite");
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_EQ(r.console.find("more than 50 % off"), std::string::npos) << r.console;
        const std::string first = "Global user-weigthed Chi2 (Bragg contrib.):";
        const std::size_t at = r.console.find(first), end = r.console.find(mark);
        ASSERT_NE(at, std::string::npos);
        ASSERT_NE(end, std::string::npos) << r.console;
        if (run > 1) {
            EXPECT_NEAR(std::stod(r.console.substr(at + first.size(), 14)), written, 0.005 * written);
        }
        written = std::stod(r.console.substr(end + mark.size(), 14));
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The fixed cell of the example (every cell code 0) is written back as it
// was read, run after run: rebuilt from its reciprocal form after each
// cycle, it moved by a float step (b 5.980700 -> 5.9807005 -> ...).
TEST(Single_Crystal_Program, AFixedCellIsWrittenBackAsItWasRead) {
    Testing::Two_Threads threads;
    Testing::Temp_Folder dir{"sx_fixed_cell"};
    for (const char* f : {"forsterite.kvc", "forsterite.int"})
        std::filesystem::copy_file(Testing::Examples() / "kv2k_single_crystal" / f, f);
    // The values of the line (the writer pads it with blanks).
    const auto cell_line = [](const std::string& kvc) {
        const std::size_t at = kvc.find('\n', kvc.find("#Cell Info")) + 1;
        std::string line = kvc.substr(at, kvc.find('\n', at) - at);
        return line.erase(line.find_last_not_of(' ') + 1);
    };
    const std::string first = cell_line(Testing::Read_File("forsterite.kvc"));
    ASSERT_NE(first.find("5.980700"), std::string::npos) << first;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const Testing::Run_Result r = Testing::Run_Kv2k("forsterite", false, "forsterite");
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_EQ(cell_line(Testing::Read_File("forsterite.kvc")), first);
    }
}

}  // namespace
}  // namespace Korvel
