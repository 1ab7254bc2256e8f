// Golden listings of the whole profile block of a phase in a pattern, from
// the banner to the shift model, for one phase of each kind.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "data/data.hpp"
#include "setup/setup.hpp"
#include "setup/tests/golden.hpp"
#include "setup/tests/profile_job.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {
namespace {

using Testing::Golden;
using Testing::Profile_Job;

// Values k / 100 and codes 10 k + 1 for the slots from..to, so that every
// field of the listing shows which slot it comes from.
void Number_Slots(Profile_Job& j, int from, int to) {
    for (int k = from; k <= to; ++k) {
        j.V(k) = 0.01f * float(k);
        j.C(k) = float(10 * k + 1);
    }
}

TEST(ProfileGolden, ConstantWavelengthXrayWithAsymmetryPreferredOrientationAndLaueShifts) {
    Profile_Job j;
    j.P().Nor = 1;
    j.job.phase.phase[0].Str = 0;
    auto& pr = j.job.profile.phase[0];
    pr.ModS = 104;
    Number_Slots(j, 1, 40);
    j.V(12) = 1.0f;   // refined March-Dollase parameter at 1: listed as 0.999
    j.V(17) = 0.5f;
    Golden("golden/profile_cw_xray.out", j.Block());
    EXPECT_FLOAT_EQ(j.V(12), 0.999f);
}

TEST(ProfileGolden, TimeOfFlightPhasesOfFunctionsNineAndTen) {
    std::string out;
    for (int npr : {9, 10}) {
        Profile_Job j;
        j.P().Uni = 1;
        j.P().Iabscor = 2;   // cylinder absorption of the pattern
        j.job.phase.In_Pattern(1, 1).Npr = npr;
        j.job.phase.phase[0].Str = 0;
        j.job.profile.phase[0].Strain_Model = 9;
        Number_Slots(j, 1, 63);
        j.job.globals.value[Pattern_Globals::Index(Global_Slot::TOF_2Theta, 1)] = 150.0f;
        out += j.Block();
        // The cylinder correction of the pattern at half its parameter 9.
        EXPECT_EQ(j.job.data.pattern[0].CYL_ABS_COEFS, Cylinder_Coefficients(75.0f)) << npr;
        EXPECT_NE(j.job.data.pattern[0].CYL_ABS_COEFS, (std::array<float, 10>{})) << npr;
    }
    Golden("golden/profile_tof.out", out);
}

TEST(ProfileGolden, PlateletAndSelectiveSizeConditions) {
    std::string out;
    {
        Profile_Job j;
        j.job.phase.phase[0].Str = 0;
        j.job.profile.phase[0].Size_Model = 1;
        j.job.profile.phase[0].Platelet = {0.0f, 0.0f, 1.0f, 1.0f};
        Number_Slots(j, 1, 56);
        out += j.Block();
    }
    {
        Profile_Job j;
        j.job.phase.phase[0].Str = 1;
        auto& pr = j.job.profile.phase[0];
        pr.Size_Model = -4;
        pr.Size_Cond[0] = {1, 0, 0, 2, 0};
        pr.Size_Cond[1] = {0, 1, 0, 2, 0};
        pr.Size_Cond[2] = {1, 1, 1, 2, 0.5f};
        pr.Size_Cond[3] = {0, 0, 1, 3, 1};
        pr.Size_Sign[2] = {1, -1, 0};
        Number_Slots(j, 1, 56);
        out += j.Block();
    }
    Golden("golden/profile_size_conditions.out", out);
}

TEST(ProfileGolden, EverySizeHarmonicsModel) {
    std::string out;
    for (int m = 15; m <= 22; ++m) {
        Profile_Job j;
        j.job.phase.phase[0].Str = 1;
        j.job.profile.phase[0].Size_Model = m % 2 == 0 ? m : -m;   // either sign selects the table
        Number_Slots(j, 1, 59);
        out += j.Block();
    }
    Golden("golden/profile_size_harmonics.out", out);
}

TEST(ProfileGolden, FixedScaleProfileMatchingWithTwentyFourDomains) {
    Profile_Job j;
    j.job.phase.In_Pattern(1, 1).Irf = 4;
    j.job.phase.phase[0].N_Domains = 24;
    j.job.phase.phase[0].Str = 2;
    j.job.stfac.phase[0].Jbt = 2;
    Number_Slots(j, 1, 40);
    Golden("golden/profile_domains.out", j.Block());
    EXPECT_FLOAT_EQ(j.C(1), 0.0f);   // the scale of fixed-scale profile matching
}

}  // namespace
}  // namespace Korvel
