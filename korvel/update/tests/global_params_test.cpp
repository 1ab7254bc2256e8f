// The global block of a pattern: slots moved with R_gl, a refined
// wavelength keeping a doublet, microabsorption repairs, the instrument
// constants the profile routines read, the pattern's lines, and a Laue
// pattern moved before its pending listing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/irf_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/pending.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/global_job.hpp"

namespace Korvel {
namespace {

using Global_Params_Test = Testing::Global_Job;

// Moves the global slots of a pattern and checks what the rest of the job then sees: wavelengths,
// instrument constants, recorded parameters, multipliers and printed lines. Refine ties a slot to
// a parameter with its solution shift and variance. Update applies the shifts and repairs, and
// halves the multipliers of repaired parameters last. Where cases share one job, the recorded
// marks are cleared between them, and the listing keeps growing, so warnings are counted over the
// cases together.
TEST_F(Global_Params_Test, RefinedWavelengthKeepsTheDoubletRatio) {
    struct Case {
        const char* what;
        float lambda2, ratio, start, vx;
        float lambda1_after, lambda2_after;
    };
    const float l1 = 1.5406f, l2 = 1.5444f;
    // The second wavelength is scaled by the same factor as the first: 1.5444 x 1.5410 / 1.5406 is
    // about 1.5448. With equal wavelengths the same rule moves both to 1.5410. In the last case
    // the shift cancels the start value, and a wavelength of zero is not copied.
    for (const Case c : {Case{"doublet", l2, 0.5f, l1, 0.0004f, 1.5410f, l2 * (1.5410f / l1)},
                         Case{"single wavelength", l1, 0.0f, l1, 0.0004f, 1.5410f, 1.5410f},
                         Case{"a wavelength driven to zero leaves both", l2, 0.5f, l1, -l1, l1, l2}}) {
        SCOPED_TRACE(c.what);
        P().Lambda1 = l1;
        P().Lambda2 = c.lambda2;
        P().Ratio = c.ratio;
        uc.recorded.assign(uc.recorded.size(), 0);
        Refine(9, 1, c.start, c.vx);
        Update();
        EXPECT_NEAR(P().Lambda1, c.lambda1_after, 1e-6f);
        EXPECT_NEAR(P().Lambda2, c.lambda2_after, 1e-6f);
        // In the last case the slot is therefore 0 while Lambda1 is still 1.5406.
        EXPECT_NEAR(V(Global_Slot::Lambda), c.start + c.vx, 1e-6f);  // the slot keeps its new value
    }
}

TEST_F(Global_Params_Test, RefinedRatioIsCopiedWhenPositive) {
    P().Ratio = 0.5f;
    Refine(13, 1, 0.5f, 0.02f);
    Update();
    EXPECT_NEAR(P().Ratio, 0.52f, 1e-6f);
    // Value, shift and deviation; the last is zero because Refine was given no variance.
    EXPECT_NE(Out().find(" => Refined ratio(Lamba2/Lambda1):   0.520000  0.020000  0.000000\n"), std::string::npos)
        << Out();
}

TEST_F(Global_Params_Test, MicroabsorptionRepairs) {
    struct Case {
        const char* what;
        float p0, dp0, tau, dtau;    // start values and shifts (P0 slot 10, Tau slot 12)
        bool p0_refined;
        float p0_after, tau_after, p0_code, tau_code;
        int above_one, negative;     // warnings of each kind
    };
    // P0 is tested against 1 first, then for a negative value, and Tau is looked at only if P0 is
    // not negative. So 0.9 + 0.3 = 1.2 returns to 0.9, and with P0 and Tau both negative just P0
    // is restored and Tau stays at -0.2. In the last case -0.05 + 1.25 = 1.2 returns to -0.05,
    // which then fails the second test too: two warnings, and a multiplier halved twice to 0.25.
    for (const Case c : {
             Case{"P0 of exactly 1 is kept", 0.75f, 0.25f, 0.1f, 0.0f, true, 1.0f, 0.1f, 1.0f, 1.0f, 0, 0},
             Case{"P0 above 1 goes back", 0.9f, 0.3f, 0.1f, 0.0f, true, 0.9f, 0.1f, 0.5f, 1.0f, 1, 0},
             Case{"an unrefined P0 above 1 stays, halved", 1.5f, 0.0f, 0.1f, 0.0f, false, 1.5f, 0.1f, 0.5f, 1.0f, 1, 0},
             Case{"P0 and Tau negative: P0 first", 0.1f, -0.2f, 0.1f, -0.3f, true, 0.1f, -0.2f, 0.5f, 1.0f, 0, 1},
             Case{"Tau alone negative", 0.5f, 0.0f, 0.1f, -0.3f, true, 0.5f, 0.1f, 1.0f, 0.5f, 0, 1},
             // Restored above 1 to a negative value: its shift is not taken twice.
             Case{"P0 restored to a negative value", -0.05f, 1.25f, 0.1f, 0.0f, true, -0.05f, 0.1f, 0.25f, 1.0f, 1, 1},
         }) {
        SCOPED_TRACE(c.what);
        hooks->messages.clear();
        uc.recorded.assign(uc.recorded.size(), 0);
        P().MORE = 1;
        if (c.p0_refined) Refine(10, 1, c.p0, c.dp0);
        else {
            V(Global_Slot::P0_Mabs) = c.p0;
            // The multiplier is 1 although number 0 leaves P0 without a parameter, so the halving
            // can be seen in this case as well.
            C(Global_Slot::P0_Mabs) = 1.0f;
            job.globals.number[Pattern_Globals::Index(Global_Slot::P0_Mabs, 1)] = 0;
        }
        // Cp stays positive and unshifted, so the negative warnings counted below come from P0 or
        // Tau.
        Refine(11, 2, 0.2f, 0.0f);
        Refine(12, 3, c.tau, c.dtau);
        Update();
        EXPECT_NEAR(V(Global_Slot::P0_Mabs), c.p0_after, 1e-6f);
        EXPECT_NEAR(V(Global_Slot::Tau_Mabs), c.tau_after, 1e-6f);
        EXPECT_FLOAT_EQ(C(Global_Slot::P0_Mabs), c.p0_code);
        EXPECT_FLOAT_EQ(C(Global_Slot::Tau_Mabs), c.tau_code);
        EXPECT_NEAR(V(Global_Slot::Cp_Mabs), 0.2f, 1e-6f);
        int above = 0, negative = 0;
        for (const auto& m : hooks->messages) {
            // A comparison adds 0 or 1, and the whole message has to match.
            above += m == " Warning! Microabsorption parameter P0 > 1, fixed to previous value !";
            negative += m == " Warning! Some microabsorption parameter < 0";
        }
        EXPECT_EQ(above, c.above_one);
        EXPECT_EQ(negative, c.negative);
        // The parameter records the value the job goes on with.
        if (c.p0_refined) {
            EXPECT_NEAR(job.work.param.VALX(1), c.p0_after, 1e-6f);
        }
        // Bring the multipliers back for the next case.
        C(Global_Slot::P0_Mabs) = C(Global_Slot::Tau_Mabs) = 1.0f;
    }
    const std::string out = Out();
    // Three of the six cases put P0 above 1, and three warn of a negative parameter; the last case
    // counts in both.
    EXPECT_EQ(Count(out, "\n ----> Warning! Microabsorption parameter P0 >1 !\n"
                         "       Program is fixing P0 to previous value (s.d. unreliable)\n"),
              3);
    EXPECT_EQ(Count(out, "\n ----> Warning! Some microabsorption parameter is negative!\n"
                         "    Program is fixing such parameters to previous values (s.d. unreliables)\n"),
              3);
}

TEST_F(Global_Params_Test, RepairHalvesEverySlotOfTheParameter) {
    job.dims.NumPATT = 2;
    P().MORE = P(2).MORE = 1;
    Refine(10, 1, 0.9f, 0.25f);
    // Pattern 2 is not updated here, but its slot carries the same parameter number. P0 reaches
    // 0.9 + 0.25 = 1.15 and is restored, after which both multipliers are halved, 1 to 0.5 and 2
    // to 1. Halving just one would change the ratio at which the two slots move.
    const std::size_t other = Pattern_Globals::Index(Global_Slot::P0_Mabs, 2);
    job.globals.number[other] = 1;      // pattern 2 refines the same P0, tied with 2
    job.globals.code[other] = 2.0f;
    Update();
    EXPECT_NEAR(V(Global_Slot::P0_Mabs), 0.9f, 1e-6f);
    EXPECT_FLOAT_EQ(C(Global_Slot::P0_Mabs), 0.5f);
    EXPECT_FLOAT_EQ(job.globals.code[other], 1.0f);   // the tie of 2 to 1 is kept
}

TEST_F(Global_Params_Test, ConstantWavelengthLinesInOrder) {
    job.kvc.Rpa = 1;
    // Global_Slots does not open the keyword file itself, so it is opened before the update writes
    // to it.
    OPEN_RUN_FILE(job, 4, 0, 1);
    P().MORE = 1;
    P().Debye_Scherrer = true;
    P().Lambda1 = P().Lambda2 = 1.5406f;
    // The last number is a variance: 0.0001 is printed as the deviation 0.0100.
    Refine(1, 1, 0.01f, 0.002f, 0.0001f);     // zero 0.012(0.01)
    Refine(9, 2, 1.5406f, 0.0004f, 1e-8f);    // sigma 0.0001
    Refine(10, 3, 0.5f, 0.0f);
    V(Global_Slot::Cp_Mabs) = 0.25f;
    V(Global_Slot::Tau_Mabs) = 0.125f;
    V(Global_Slot::SyCos) = 0.05f;
    Update();
    CLOSE_RUN_FILE(job, 2);
    const std::string out = Out(), sum = Sum(), rpa = Testing::Read_File("job.rpa");
    const std::string expected_out =
        "\n ==> GLOBAL PARAMETERS FOR PATTERN#  1\n\n"
        "\n => Zero-point:     0.0120    0.0020    0.0100\n"
        " => Refined wavelength:   1.541000  0.000400  0.000100\n"
        "\n => Microabsorption parameters ==> \n"
        "      0.50000     0.00000     0.00000\n"
        "      0.25000     0.00000     0.00000\n"
        "      0.12500     0.00000     0.00000\n"
        "\n"
        " => Background Polynomial Parameters ==>\n";
    // Comparing the start of the text, rather than searching it, fixes the order of the blocks and
    // rules out stray lines between them.
    EXPECT_EQ(out.substr(0, expected_out.size()), expected_out) << out;
    EXPECT_NE(out.find("\n => Cos(2theta)-shift parameter :   0.0500  0.0000  0.0000\n"
                       " => Sin(2theta)-shift parameter :   0.0000  0.0000  0.0000\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1"), std::string::npos);
    // Same blocks as the listing without the shift column; the microabsorption rows are indented
    // by 29 blanks.
    const std::string expected_sum =
        std::string("\n ==> GLOBAL PARAMETERS FOR PATTERN#  1\n\n"
                    "\n => Zero-point:     0.0120    0.0100\n"
                    " => Refined wavelength:   1.541000  0.000100\n"
                    "\n => Microabsorption parameters ==> \n")
        + std::string(29, ' ') + "     0.50000     0.00000\n" + std::string(29, ' ') +
        "     0.25000     0.00000\n" + std::string(29, ' ') + "     0.12500     0.00000\n" + "\n";
    EXPECT_EQ(sum.substr(0, expected_sum.size()), expected_sum) << sum;
    EXPECT_NE(sum.find(" => Cos(2theta)-shift parameter :   0.0500  0.0000\n"), std::string::npos) << sum;
    // The MICR line holds value and deviation in turn for P0, Cp and Tau, and follows ZERO and
    // LAMB directly.
    EXPECT_NE(rpa.find("ZERO    0.01200   0.01000\nLAMB    1.54100   0.00010\n"
                       "MICR    0.50000   0.00000   0.25000   0.00000   0.12500   0.00000\n"),
              std::string::npos)
        << rpa;
}

TEST_F(Global_Params_Test, ThetaShiftLabelWithoutDebyeScherrer) {
    uc.summary_flag = false;
    Update();
    // Without Debye_Scherrer a blank takes the place of the 2 in the angle label.
    EXPECT_NE(Out().find(" => Cos( theta)-shift parameter : "), std::string::npos);
    EXPECT_EQ(Sum().find("Cos("), std::string::npos);
}

TEST_F(Global_Params_Test, ClampedSlotListsTheShiftApplied) {
    job.kvc.Nre = 1;
    Refine(1, 1, 0.0f, 0.5f);
    auto& pa = job.work.param;
    // Limit row 0 is tied to parameter 1, and Nre = 1 makes it the one row in use. The move to 0.5
    // is cut at 0.1, so the shift recorded and listed is 0.1 instead of the solution's 0.5. The
    // count of parameters out of limits goes up by one.
    pa.NUMPAR(0) = 1;
    pa.VLIM1(0) = -0.1f;
    pa.VLIM2(0) = 0.1f;
    Update();
    EXPECT_NEAR(V(Global_Slot::Zero), 0.1f, 1e-6f);
    EXPECT_NEAR(pa.DVX(0), 0.1f, 1e-6f);
    EXPECT_NE(Out().find(" => Zero-point:     0.1000    0.1000    0.0000\n"), std::string::npos) << Out();
    EXPECT_EQ(uc.out_of_limits_count, 1);
}

TEST_F(Global_Params_Test, TimeOfFlightConstantsReachTheProfileTables) {
    P().Uni = 1;
    P().Npr = 10;
    auto& irf = job.irf.pattern[0];
    irf.Dtt1_i = 100.0f;
    irf.Dtt2_i = -2.0f;
    irf.Dtt1t_i = 10.0f;
    irf.Dtt2t_i = 0.5f;
    // Slot 2 holds Dtt1 in a time-of-flight pattern, whereas the constant-wavelength tests use the
    // same slot for SyCos. The number that means a slot thus depends on Uni.
    Refine(2, 1, 5000.0f, 25.0f, 4.0f);
    V(Global_Slot::Dtt2) = 1.5f;
    V(Global_Slot::Dtt1t) = 4000.0f;
    V(Global_Slot::Dtt2t) = 3.0f;
    Update();
    // The effective constant is the moved slot plus the term from the resolution data: 5000 + 25 +
    // 100 = 5125. Dtt2 works the same way with a negative term, 1.5 - 2 = -0.5.
    EXPECT_FLOAT_EQ(P().Dtt1_Eff, 5125.0f);
    EXPECT_FLOAT_EQ(P().Dtt2_Eff, -0.5f);
    EXPECT_FLOAT_EQ(P().Dtt1t_Eff, 4010.0f);
    EXPECT_FLOAT_EQ(P().Dtt2t_Eff, 3.5f);
    const std::string out = Out(), sum = Sum();
    // The listing shows the refined slot, 5025, without the added 100. The variance of 4 gives the
    // deviation 2.00.
    EXPECT_NE(out.find("\n => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):   5025.00     25.00      2.00\n"
                       " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):      1.50      0.00      0.00\n"
                       " => T.O.F.- Zero-Thermal component      :    0.0000    0.0000    0.0000\n"
                       " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ): 4000.0000    0.0000    0.0000\n"),
              std::string::npos)
        << out;
    EXPECT_NE(sum.find(" => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):    3.0000    0.0000\n"), std::string::npos)
        << sum;
    EXPECT_EQ(out.find("shift parameter"), std::string::npos);
}

TEST_F(Global_Params_Test, TimeOfFlightWithoutResolutionFileAndEnergy) {
    P().Uni = 1;
    Refine(2, 1, 6000.0f, 0.0f);
    Update();
    EXPECT_FLOAT_EQ(P().Dtt1_Eff, 6000.0f);
    EXPECT_EQ(Out().find("Zero-Thermal"), std::string::npos);   // Npr is not 10

    // Second update on the same job, now as an energy pattern. Slot 2 is still refined with zero
    // shift, so it stays at 6000 and the 0.5 set here makes 6000.5.
    P().Uni = 2;
    job.irf.pattern[0].Dtt1_i = 0.5f;
    V(Global_Slot::Dtt2) = 0.25f;
    Update();
    EXPECT_FLOAT_EQ(P().Dtt1_Eff, 6000.5f);
    EXPECT_FLOAT_EQ(P().Dtt2_Eff, 0.25f);
    EXPECT_NE(Out().find("\n => Energy-StE1 (       Eo=StE1*s       ):  6000.00000     0.00000     0.00000\n"
                         " => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):     0.25000     0.00000     0.00000\n"),
              std::string::npos)
        << Out();
}

TEST_F(Global_Params_Test, LauePatternIsMovedThenListed) {
    P().Uni = 10;
    // Slot 41 must move by its shift, 2.0 + 0.5, even though the listing then says that there are
    // no global parameters.
    Refine(41, 1, 2.0f, 0.5f);
    Update();
    EXPECT_FLOAT_EQ(V(Global_Slot::Laue_Flux_1), 2.5f);
    // Nothing may be left waiting once the update returns; the listing is already written.
    EXPECT_TRUE(job.run.pending.empty());
    EXPECT_NE(Out().find(" ==> GLOBAL PARAMETERS FOR PATTERN#  1\n"), std::string::npos);
    EXPECT_NE(Out().find(" => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS\n"),
              std::string::npos);
    EXPECT_EQ(Out().find("RELIABILITY"), std::string::npos);
    EXPECT_EQ(Out().find("Zero-point"), std::string::npos);
}

TEST_F(Global_Params_Test, SharedParameterRecordedByTheFirstPositiveSlot) {
    job.kvc.R_gl = 0.5f;
    // Each slot moves by R_gl x shift x its own multiplier: 0.5 x 0.2 x -2 takes slot 2 to 0.8,
    // and 0.5 x 0.2 x 3 takes slot 3 to 1.3.
    Refine(2, 4, 1.0f, 0.2f, 0.01f, -2.0f);
    Refine(3, 4, 1.0f, 0.2f, 0.01f, 3.0f);
    Update();
    EXPECT_NEAR(V(Global_Slot::SyCos), 0.8f, 1e-6f);
    EXPECT_NEAR(V(Global_Slot::SySin), 1.3f, 1e-6f);
    // Slot 2 comes first but has a negative multiplier, so the parameter takes its value from slot
    // 3.
    EXPECT_NEAR(job.work.param.VALX(4), 1.3f, 1e-6f);
    // The deviation is the root of 0.01 times the multiplier 3, without R_gl. The shift below does
    // include R_gl, 0.5 x 0.2 x 3, and the two agree at 0.3 only because of the numbers chosen.
    EXPECT_NEAR(job.work.param.SVALX(4), 0.3f, 1e-6f);
    EXPECT_NEAR(job.work.param.DVX(3), 0.3f, 1e-6f);
}

}  // namespace
}  // namespace Korvel
