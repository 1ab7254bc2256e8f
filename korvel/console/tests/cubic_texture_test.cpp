// The March-Dollase parameter G1 of a cubic phase refined on a pattern made
// without texture (ceo2.dat, tools/make_verdict_check.py: cctbx structure
// factors and numpy profiles, none of our code): averaged over a cubic star
// the factor has no slope at G1 = 1, so a step solved there is far too long
// (from 1 one went to G1 = 10, Chi2 from 1.04 to 3478 in one cycle). From 1
// and from either side of it, no cycle may raise Chi2 above the start, the
// run ends at or below it, and G1 stays where an untextured pattern puts it,
// near 1.
#include <gtest/gtest.h>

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

// The good CeO2 job with Nor 1 and G1 refined (one more parameter) from g1.
std::string With_Texture(std::string kvc, const std::string& g1) {
    const auto line_after = [&](const std::string& head) {
        const std::size_t at = kvc.find(head);
        EXPECT_NE(at, std::string::npos) << head;
        return kvc.find('\n', at) + 1;
    };
    // Nor is the seventh field of the line after the !Job heading, 4 wide.
    const std::size_t job = line_after("!Job Npr");
    kvc.replace(job + 24, 4, "   1");
    const std::size_t count = kvc.find("    !Number of refined parameters");
    kvc.replace(count - 8, 8, "      11");
    const std::size_t values = line_after("!  Pref1");
    kvc.replace(values, 9, "  " + g1);
    const std::size_t codes = kvc.find('\n', values) + 1;
    kvc.replace(codes, 9, "   111.00");
    return kvc;
}

TEST(Cubic_Texture, MarchDollaseFromAndNearOneOnAnUntexturedCubicPatternNeverClimbs) {
    Testing::Temp_Folder folder{"cubic_texture"};
    Testing::Two_Threads threads;
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "ceo2.dat", "ceo2.dat");
    const std::string truth = Read_File((fs::path(KORVEL_TEST_DATA) / "ceo2_truth.kvc").string());
    for (const char* g1 : {"1.00000", "1.20000", "0.80000"}) {
        SCOPED_TRACE(std::string("G1 from ") + g1);
        const std::string kvc = With_Texture(truth, g1);
        ASSERT_NE(kvc.find("   0   7   1   0   0   0   1   0"), std::string::npos) << kvc.substr(0, 400);
        Write_File("ceo2_texture.kvc", kvc);
        const Testing::Run_Result r = Testing::Run_Kv2k("ceo2_texture", false, "ceo2.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_EQ(r.console.find("ended worse"), std::string::npos) << r.console;
        const std::vector<double> chi2 = Chi2_By_Cycle(r.console);
        ASSERT_GE(chi2.size(), 2u) << r.console;
        for (std::size_t c = 1; c < chi2.size(); ++c) EXPECT_LE(chi2[c], chi2[0] * 1.002) << "cycle " << c + 1;
        EXPECT_LE(chi2.back(), chi2[0]);
        ASSERT_EQ(r.params.count("Or1_ph1_pat1"), 1u);
        EXPECT_NEAR(r.params.at("Or1_ph1_pat1").value, 1.0, 0.1);
    }
}

}  // namespace
}  // namespace Korvel
