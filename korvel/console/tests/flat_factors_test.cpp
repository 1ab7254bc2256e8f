// Parameters whose factor has no slope at a special value, refined on a
// CeO2 pattern made without texture and with symmetric (Gaussian) peaks
// (ceo2.dat, tools/make_verdict_check.py: cctbx structure factors and numpy
// profiles, none of our code), so that the truth is at that value: the
// March-Dollase G1 of the cubic phase (averaged over a cubic star the factor
// has no slope at G1 = 1: from 1 one step went to G1 = 10, Chi2 from 1.04 to
// 3478), and the axial-divergence asymmetry S_L and D_L (the asymmetric part
// grows as the square of their sum: from 0.001 and 0.02 one step took S_L to
// 0.67 and D_L below 0, Chi2 to 160 and the run to a divergence). From
// where they start, no cycle may raise Chi2 above the start, the run ends
// normally at or below it, and G1 stays near 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/run_kv2k.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Read_File;
using Testing::Write_File;

// Every global Chi2 the console showed, cycle by cycle.
std::vector<double> Chi2_By_Cycle(const std::string& console) {
    const std::string mark = "Global user-weigthed Chi2 (Bragg contrib.):";
    std::vector<double> chi2;
    for (std::size_t at = console.find(mark); at != std::string::npos; at = console.find(mark, at + 1))
        chi2.push_back(std::stod(console.substr(at + mark.size(), 14)));
    return chi2;
}

// The line index `head` is on, and the start of the line after it.
std::size_t Line_After(const std::string& kvc, const std::string& head) {
    const std::size_t at = kvc.find(head);
    EXPECT_NE(at, std::string::npos) << head;
    return kvc.find('\n', at) + 1;
}

// The good CeO2 job with `more` parameters refined besides its ten.
void Refine_More(std::string& kvc, int more) {
    const std::size_t count = kvc.find("    !Number of refined parameters");
    kvc.replace(count - 8, 8, "      " + std::to_string(10 + more));
}

// With Nor 1 and G1 refined from g1.
std::string With_Texture(std::string kvc, const std::string& g1) {
    // Nor is the seventh field of the line after the !Job heading, 4 wide.
    kvc.replace(Line_After(kvc, "!Job Npr") + 24, 4, "   1");
    Refine_More(kvc, 1);
    const std::size_t values = Line_After(kvc, "!  Pref1");
    kvc.replace(values, 9, "  " + g1);
    kvc.replace(kvc.find('\n', values) + 1, 9, "   111.00");
    return kvc;
}

// With S_L and D_L refined from s_l, d_l (each 9 wide), the asymmetry
// applied over the whole pattern (AsyLim 150).
std::string With_Axial_Asymmetry(std::string kvc, const std::string& s_l, const std::string& d_l) {
    const std::size_t lambda = Line_After(kvc, "! Lambda1");
    kvc.replace(lambda + 60, 8, "  150.00");
    Refine_More(kvc, 2);
    const std::size_t values = Line_After(kvc, "!  Pref1");
    kvc.replace(values + 54, 18, s_l + d_l);
    kvc.replace(kvc.find('\n', values) + 1 + 54, 18, "   111.00   121.00");
    return kvc;
}

// The run of `kvc` on ceo2.dat: normal, no cycle's Chi2 above the start
// (to 0.2 %), the last at or below it.
Testing::Run_Result Run_Never_Climbing(const std::string& kvc) {
    Write_File("ceo2_flat.kvc", kvc);
    Testing::Run_Result r = Testing::Run_Kv2k("ceo2_flat", false, "ceo2.dat");
    EXPECT_EQ(r.exit, 0) << r.console;
    EXPECT_EQ(r.console.find("ended worse"), std::string::npos) << r.console;
    const std::vector<double> chi2 = Chi2_By_Cycle(r.console);
    EXPECT_GE(chi2.size(), 2u) << r.console;
    for (std::size_t c = 1; c < chi2.size(); ++c) EXPECT_LE(chi2[c], chi2[0] * 1.002) << "cycle " << c + 1;
    if (!chi2.empty()) {
        EXPECT_LE(chi2.back(), chi2[0]);
    }
    return r;
}

struct Flat_Factors : ::testing::Test {
    Testing::Temp_Folder folder{"flat_factors"};
    Testing::Two_Threads threads;
    std::string truth;
    void SetUp() override {
        fs::copy_file(fs::path(KORVEL_TEST_DATA) / "ceo2.dat", "ceo2.dat");
        truth = Read_File((fs::path(KORVEL_TEST_DATA) / "ceo2_truth.kvc").string());
    }
};

TEST_F(Flat_Factors, MarchDollaseOfACubicPhaseFromAndNearOneNeverClimbs) {
    for (const char* g1 : {"1.00000", "1.20000", "0.80000"}) {
        SCOPED_TRACE(std::string("G1 from ") + g1);
        const std::string kvc = With_Texture(truth, g1);
        ASSERT_NE(kvc.find("   0   7   1   0   0   0   1   0"), std::string::npos) << kvc.substr(0, 400);
        const Testing::Run_Result r = Run_Never_Climbing(kvc);
        ASSERT_EQ(r.params.count("Or1_ph1_pat1"), 1u);
        EXPECT_NEAR(r.params.at("Or1_ph1_pat1").value, 1.0, 0.1);
    }
}

// A cubic phase with texture: a pattern made from the CeO2 job with G1 =
// 0.8 along [001] (the job's calculated counts, without noise, in place of
// the observed), refined from G1 = 1 (0.999 after the set-up): the misfit
// the texture leaves determines G1's step, far above the noise, and the run
// reaches 0.8 (held, as where the data want no texture, within half its
// distance from 1, it stopped converged at 0.997 with Chi2 1.34).
TEST_F(Flat_Factors, MarchDollaseOfATexturedCubicPhaseIsReachedFromOne) {
    std::string made = With_Texture(truth, "0.80000");
    const std::size_t codes = made.find('\n', Line_After(made, "!  Pref1")) + 1;
    made.replace(codes, 9, "     0.00");
    Refine_More(made, 0);
    Write_File("ceo2_made.kvc", Testing::With_Ncy(made, 1));
    ASSERT_EQ(Testing::Run_Kv2k("ceo2_made", false, "ceo2.dat").exit, 0);
    // The points of the pattern: the observed lines of ceo2.dat, their
    // counts replaced by the calculated ones of the .prf, point by point.
    std::istringstream prf(Read_File("ceo2_made.prf"));
    std::string line;
    while (std::getline(prf, line) && line.find("2Theta") == std::string::npos) {}
    std::vector<std::pair<double, double>> calculated;
    while (std::getline(prf, line)) {
        std::istringstream in(line);
        double x = 0, yobs = 0, ycal = 0;
        if (!(in >> x >> yobs >> ycal)) break;
        calculated.push_back({x, ycal});
    }
    std::istringstream dat(Read_File("ceo2.dat"));
    std::string text;
    std::size_t point = 0;
    while (std::getline(dat, line)) {
        std::istringstream in(line);
        double x = 0, y = 0, sigma = 0;
        if (in >> x >> y >> sigma) {
            ASSERT_LT(point, calculated.size());
            ASSERT_NEAR(calculated[point].first, x, 1.0e-3);
            const double c = calculated[point++].second;
            std::ostringstream row;
            row.setf(std::ios::fixed);
            row.precision(3);
            row << x << ' ' << c << ' ' << std::sqrt(std::max(c, 1.0));
            line = row.str();
        }
        text += line + '\n';
    }
    ASSERT_EQ(point, calculated.size());
    Write_File("ceo2.dat", text);
    const Testing::Run_Result r = Run_Never_Climbing(With_Texture(truth, "1.00000"));
    ASSERT_EQ(r.params.count("Or1_ph1_pat1"), 1u);
    EXPECT_NEAR(r.params.at("Or1_ph1_pat1").value, 0.8, 0.005);
}

TEST_F(Flat_Factors, AxialAsymmetryNearZeroNeverClimbs) {
    // Near 0 both, and one near 0 beside the other off it (from 0.004 and
    // 0.002 the pair held each at its own end left its valley, Chi2 to 2.2).
    for (const auto& [s_l, d_l] : {std::pair{"  0.00400", "  0.00200"}, std::pair{"  0.00100", "  0.02000"}}) {
        SCOPED_TRACE(std::string("S_L, D_L from") + s_l + d_l);
        const std::string kvc = With_Axial_Asymmetry(truth, s_l, d_l);
        ASSERT_NE(kvc.find(std::string(s_l) + d_l + "\n     0.00     0.00     0.00     0.00     0.00     0.00   111.00   121.00"),
                  std::string::npos)
            << kvc;
        const Testing::Run_Result r = Run_Never_Climbing(kvc);
        ASSERT_EQ(r.params.count("SL_asym_ph1_pat1"), 1u);
        EXPECT_GT(r.params.at("SL_asym_ph1_pat1").value, 0.0);
        EXPECT_GT(r.params.at("DL_asym_ph1_pat1").value, 0.0);
    }
}

}  // namespace
}  // namespace Korvel
