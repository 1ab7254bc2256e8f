// The further parameters of pattern 1: mode amplitudes clamped to their
// limits with VALX holding what the job keeps, the magnetic amplitudes by
// their own limit, the note on doubtful amplitudes, TLS headings. The
// expected texts are written out from the edit descriptors.
#include <gtest/gtest.h>

#include <string>

#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/block_job.hpp"

namespace Korvel {
namespace {

// Checks how refined further parameters, held from profile slot 98 on, are limited, recorded and
// listed. Run passes the same Profile_Slots first to UPDATE_PROFILE_SLOTS and then to
// UPDATE_FURTHER_PARAMETERS, so slots, labels and limits must be set before it. The texts are
// mostly compared whole, which makes an extra heading or blank line fail. R_pr is 1, so solution
// shifts are applied at full size.
struct Further_Test : ::testing::Test, Testing::Block_Job {
    Profile_Slots ps;
    Further_Test() { job.kvc.R_pr = 1.0f; }
    void Run(int n = 1) {
        UPDATE_PROFILE_SLOTS(job, uc, ps, n, 1);
        if (n == 1) UPDATE_FURTHER_PARAMETERS(job, uc, ps, 1);
    }
};

TEST_F(Further_Test, ModeAmplitudesClampedAndFlagged) {
    // With Jbt -6 the further parameters are listed as mode amplitudes; the TLS test uses 4 for
    // its own heading.
    job.stfac.phase[0].Jbt = -6;
    auto& m = job.modes.phase[0];
    m.N_amplitudes = 4;
    m.N_magnetic_amplitudes = 2;
    m.Max_Amplitude_Given = true;
    m.Further_Param_Labels = {"A1", "A2", "A3", "A4", "A5", "A6"};
    // Four mode amplitudes plus two magnetic ones, in slots 98 to 103 in that order, so
    // Amplitude(5) is slot 102.
    job.phase.phase[0].Furth = 6;
    job.phase.phase[0].Max_Amplitude = 2.0f;
    const int first = Refine(98, 2.5f, 0.2f, 0.1f);   // 2.7 -> 2.0
    Refine(99, -3.0f, -0.1f, 0.1f);                   // -3.1 -> -2.0
    Refine(100, 0.03f, 0.0f, 0.02f);                  // 2 s / A = 1.33: flagged
    Refine(101, 0.03f, 0.0f, 0.01f);                  // 0.67: not
    Refine(102, 2.3f, 0.2f, 0.0f);                    // magnetic, 2.5 kept
    Refine(103, 0.08f, 0.0f, 0.05f);                  // never flagged
    Run();
    EXPECT_FLOAT_EQ(V(Phase_Slot::Amplitude(1)), 2.0f);
    EXPECT_FLOAT_EQ(job.work.param.VALX(std::size_t(first)), 2.0f);
    // The recorded shift is what was really applied: 2.0 - 2.5 = -0.5, not the solution's 0.2. DVX
    // counts from 0 and VALX from 1, so both lines address the same parameter.
    EXPECT_NEAR(job.work.param.DVX(std::size_t(first - 1)), -0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(job.work.param.VALX(std::size_t(first + 1)), -2.0f);
    // Above Max_Amplitude of 2.0 and still kept, since that limit does not reach the magnetic
    // amplitudes.
    EXPECT_FLOAT_EQ(V(Phase_Slot::Amplitude(5)), 2.5f);
    // A2 went from -3.0 to the limit -2.0, so its listed shift is +1.0 although the solution asked
    // for -0.1. The deviations are not changed by the clamp.
    EXPECT_EQ(Out(),
              "\n"
              "\n"
              " => Amplitudes of symmetry modes ==>\n"
              "        Name             Value         Shift         Sigma\n"
              "    A1                  2.000000     -0.500000      0.100000\n"
              "    A2                 -2.000000      1.000000      0.100000\n"
              "    A3                  0.030000      0.000000      0.020000\n"
              "    A4                  0.030000      0.000000      0.010000\n"
              "\n"
              " => Amplitudes of magnetic symmetry modes ==>\n"
              "\n"
              "    A5                  2.500000      0.200000      0.000000\n"
              "    A6                  0.080000      0.000000      0.050000\n");
    // The note on doubtful amplitudes belongs to the summary and not to the listing. A6 has 2 x
    // 0.05 / 0.08 = 1.25, more than 1, and gets no note because it is magnetic.
    EXPECT_EQ(Sum(),
              "\n"
              " => Amplitudes of symmetry modes  ==>\n"
              "          Name            Value         Sigma\n"
              "     A1                  2.000000      0.100000\n"
              "     A2                 -2.000000      0.100000\n"
              "     A3                  0.030000      0.020000 => Amplitude candidate to be nullified\n"
              "     A4                  0.030000      0.010000\n"
              "\n"
              " => Amplitudes of magnetic symmetry modes ==>\n"
              "\n"
              "     A5                  2.500000      0.000000\n"
              "     A6                  0.080000      0.050000\n"
              "\n"
              " \n");
}

TEST_F(Further_Test, MagneticLimitClampsOnlyMagneticAmplitudes) {
    job.stfac.phase[0].Jbt = -6;
    auto& m = job.modes.phase[0];
    m.N_amplitudes = 1;
    m.N_magnetic_amplitudes = 1;
    // Only the magnetic limit is given, so 2.7 in slot 98 stays while -3.1 in slot 99 is cut to
    // -1.0, keeping its sign. The shifts are zero: the limit acts on the value itself, not on the
    // move.
    m.Max_Magnetic_Amplitude_Given = true;
    m.Max_Magnetic_Amplitude = 1.0f;
    job.phase.phase[0].Furth = 2;
    Refine(98, 2.7f, 0.0f, 0.0f);
    Refine(99, -3.1f, 0.0f, 0.0f);
    Run();
    EXPECT_FLOAT_EQ(V(Phase_Slot::Amplitude(1)), 2.7f);
    EXPECT_FLOAT_EQ(V(Phase_Slot::Amplitude(2)), -1.0f);
}

TEST_F(Further_Test, TlsHeadingsWithoutMagneticHeading) {
    job.stfac.phase[0].Jbt = 4;
    job.phase.phase[0].Furth = 2;
    // TLS labels come from the profile tables, not from the mode tables used above.
    job.profile.phase[0].TLS_Labels = {"T11", "L22"};
    Refine(98, 0.012f, 0.0f, 0.001f);
    Refine(99, 0.3f, 0.0f, 0.0f);
    uc.summary_flag = false;
    Run();
    // The text ends after the L22 row, so a magnetic heading behind it would break the match.
    EXPECT_EQ(Out(),
              "\n"
              "\n"
              " => TLS parameters ==>\n"
              "     Name            Value         Shift         Sigma\n"
              "    T11                 0.012000      0.000000      0.001000\n"
              "    L22                 0.300000      0.000000      0.000000\n");
}

}  // namespace
}  // namespace Korvel
