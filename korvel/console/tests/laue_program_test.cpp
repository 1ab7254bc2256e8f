// kv2k on a Laue job: the control file of two white-beam data sets simulated
// from cctbx's F2 with scales 1 and 1.4 and a three-term Chebyshev spectrum
// (tools/gen_laue_refinement_reference.py), refined from one scale and a
// flat spectrum; the control file it writes back refines again to the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "console/tests/run_kv2k.hpp"
#include "single_crystal/laue/tests/laue_crystal.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {


void Expect_Simulated(const Testing::Run_Result& r) {
    ASSERT_EQ(r.exit, 0) << r.console;
    EXPECT_GT(r.converged_at, 0);
    std::map<std::string, Testing::Parameter> params;   // names as listed, right-aligned
    for (const auto& [k, v] : r.params) params[k.substr(std::min(k.find_first_not_of(' '), k.size()))] = v;
    ASSERT_EQ(params.size(), 5u);
    for (const char* name : {"Scale1", "Scale2", "Laue_flux_1_pat1", "Laue_flux_2_pat1", "Laue_flux_3_pat1"})
        ASSERT_EQ(params.count(name), 1u) << name;
    EXPECT_NEAR(params.at("Scale1").value, 1.0, 0.01);
    EXPECT_NEAR(params.at("Scale2").value, 1.4, 0.014);
    const double given[3] = {0.4, -0.25, 0.1};
    double found[3];
    for (int i = 0; i < 3; ++i) found[i] = params.at("Laue_flux_" + std::to_string(i + 1) + "_pat1").value;
    for (int i = 0; i <= 12; ++i) {
        const double lambda = 0.8 + 0.1 * i;
        const double want = Testing::Chebyshev_Flux(given, lambda);
        EXPECT_NEAR(Testing::Chebyshev_Flux(found, lambda), want, 0.02 * want) << lambda;
    }
    // The agreement of the last cycle as the console shows it: the noise
    // is 3 % with sigma 3 %, so Chi2 near 1 and RF2 near 3 %.
    const std::string mark = "RF2 -factor :";
    const std::size_t at = r.console.rfind(mark);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::stod(r.console.substr(at + mark.size(), 10)), 4.0);
    const std::string chi = "Chi2(Intens):";
    const std::size_t c = r.console.rfind(chi);
    ASSERT_NE(c, std::string::npos);
    const double chi2 = std::stod(r.console.substr(c + chi.size(), 10));
    EXPECT_GT(chi2, 0.7);
    EXPECT_LT(chi2, 1.3);
}

TEST(Laue_Program, RecoversBothScalesAndTheSpectrumFromItsControlFile) {
    Testing::Two_Threads threads;
    Testing::Temp_Folder dir{"laue_kv2k"};
    namespace fs = std::filesystem;
    const fs::path data = fs::path(KORVEL_SOURCE_ROOT) / "korvel/single_crystal/laue/tests/data";
    for (const char* f : {"laue_refinement_1.dat", "laue_refinement_2.dat"}) fs::copy_file(data / f, f);
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "laue_two_sets.kvc", "laue.kvc");
    const Testing::Run_Result r = Testing::Run_Kv2k("laue");
    Expect_Simulated(r);
    for (const char* name : {"laue.out", "laue.prf", "laue_bad_refl.hkl", "exp_wavelength_histogram.dat",
                             "correction_file.inf", "laue.kvc.old"})
        EXPECT_TRUE(fs::exists(name)) << name;
    // The control file written back holds the refined values and reads again.
    Expect_Simulated(Testing::Run_Kv2k("laue"));
}

}  // namespace
}  // namespace Korvel
