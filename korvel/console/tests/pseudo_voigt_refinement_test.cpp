// A second two-pattern refinement from shifted start values: rutile seen by
// X-rays and neutrons, pseudo-Voigt peaks (Npr 5), the X-ray Ti a user
// species with its own f' and f'' (given as "Ti" for atoms typed "TI").
// The patterns were simulated by tools/make_npr5_check.py (cctbx and numpy,
// none of our code): every refined value must lie within 3 sigma of the
// value it was simulated with.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>


#include "console/tests/examples.hpp"
#include "console/tests/run_kv2k.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Contains;

class Pseudo_Voigt_Refinement : public ::testing::Test {
protected:
    Testing::Temp_Folder folder{"pseudo_voigt_refinement"};
    Testing::Two_Threads threads;
    void SetUp() override {
        for (const char* f : {"rutile_both.kvc", "rutile_xray.dat", "rutile_neutron.dat"})
            fs::copy_file(fs::path(KORVEL_TEST_DATA) / f, f);
    }
};

TEST_F(Pseudo_Voigt_Refinement, TwoPatternsConvergeToTheSimulatedValues) {
    const Testing::Run_Result r = Testing::Run_Kv2k("rutile_both");
    ASSERT_EQ(r.exit, 0) << r.console;
    EXPECT_GE(r.converged_at, 1) << "no convergence";
    EXPECT_FALSE(Contains(r.console, "NOT FOUND"));
    const auto truth = Testing::Simulated_Values(fs::path(KORVEL_TEST_DATA) / "rutile_true.txt");
    Testing::Expect_Simulated_Values(r, truth, 0.8, 1.2);
}

}  // namespace
}  // namespace Korvel
