// Lorentzian widths starting at or below 0 on the time-of-flight road:
// nickel with a Lorentzian part in every peak
// (tools/make_lorentz_floor_check.py, cctbx, numpy and scipy, none of our
// code), refined with Gam-2, Gam-1 and Gam-0.
//
// From 10, -10, -10 the Lorentzian width is below 0 at 32 of the 34
// reflections. Those give the normal equations no derivative of the
// Lorentzian terms; the first step is fitted on the two left, and takes 30
// of the held ones beyond half their full width at once. That step is
// right: cut to the share that lifts no more held widths far than there are
// real ones, the next cycle saw 26 still held, could not tell Gam-2 from
// Gam-1 and ended as a singular matrix. Whole, the run reaches the values
// the pattern was simulated with.
//
// From 0, 0, 0 (what a Gaussian-only stage leaves) every width is 0, below
// the Lorentzian switch, where the profile is the Gaussian alone: without
// the one-sided derivative at gamma -> 0+ all three terms had none and the
// first cycle ended singular.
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

TEST(Lorentzian_Floor, TimeOfFlightStartsWithLorentzianWidthsAtOrBelowZeroReachTheSimulatedValues) {
    struct Case {
        const char* code;
        bool held;   // the start holds widths at their floor
    };
    for (const Case c : {Case{"nickel_lorentz_held", true}, Case{"nickel_lorentz_zero", false}}) {
        SCOPED_TRACE(c.code);
        Testing::Temp_Folder folder{std::string("lorentzian_floor_") + c.code};
        Testing::Two_Threads threads;
        for (const std::string& f : {std::string(c.code) + ".kvc", std::string("nickel_lorentz.dat")})
            fs::copy_file(fs::path(KORVEL_TEST_DATA) / f, f);
        const Testing::Run_Result r = Testing::Run_Kv2k(c.code, false, "nickel_lorentz");
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_EQ(Contains(r.console, "negative LORENTZIAN FWHM somewhere in pattern:"), c.held);
        EXPECT_GE(r.converged_at, 1) << "no convergence";
        const auto truth = Testing::Simulated_Values(fs::path(KORVEL_TEST_DATA) / "nickel_lorentz_true.txt");
        Testing::Expect_Simulated_Values(r, truth, 0.8, 1.2);
    }
}

}  // namespace
}  // namespace Korvel
