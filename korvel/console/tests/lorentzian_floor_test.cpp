// Lorentzian widths held at their floor on the time-of-flight road: nickel
// with a Lorentzian part in every peak (tools/make_lorentz_floor_check.py,
// cctbx, numpy and scipy, none of our code), refined with Gam-2, Gam-1 and
// Gam-0 from a start whose Lorentzian width is below 0 at 32 of the 34
// reflections. Those give the normal equations no derivative of the
// Lorentzian terms; the first step is fitted on the two left, and takes 30
// of the held ones beyond half their full width at once. That step is
// right: cut to the share that lifts no more held widths far than there are
// real ones, the next cycle saw 26 still held, could not tell Gam-2 from
// Gam-1 and ended as a singular matrix. Whole, the run reaches the values
// the pattern was simulated with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/tests/examples.hpp"
#include "console/tests/run_kv2k.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Contains;

TEST(Lorentzian_Floor, TimeOfFlightStartWithMostLorentzianWidthsHeldReachesTheSimulatedValues) {
    Testing::Temp_Folder folder{"lorentzian_floor"};
    Testing::Two_Threads threads;
    for (const char* f : {"nickel_lorentz_held.kvc", "nickel_lorentz.dat"})
        fs::copy_file(fs::path(KORVEL_TEST_DATA) / f, f);
    const Testing::Run_Result r = Testing::Run_Kv2k("nickel_lorentz_held", false, "nickel_lorentz");
    ASSERT_EQ(r.exit, 0) << r.console;
    EXPECT_TRUE(Contains(r.console, "negative LORENTZIAN FWHM somewhere in pattern:"))
        << "the start holds no width at its floor";
    EXPECT_GE(r.converged_at, 1) << "no convergence";
    const auto truth = Testing::Simulated_Values(fs::path(KORVEL_TEST_DATA) / "nickel_lorentz_true.txt");
    Testing::Expect_Simulated_Values(r, truth, 0.8, 1.2);
}

}  // namespace
}  // namespace Korvel
