// The shift and orientation blocks of the microstructure stage: shift
// models by ModS and the phase shifts (tests/data/golden/shift_*, written
// out by hand from the edit descriptors: value 0.01 (k - 60), deviation
// 0.0004 (k - 60) in slot k > 60, shifts of 0.001 in slots 38, 64 and 70),
// the multi-axial repairs and table, the special reflections.
#include <gtest/gtest.h>

#include <string>

#include "state/code_numbering.hpp"
#include "state/listed_reflections.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/block_job.hpp"

namespace Korvel {
namespace {

// Drives the profile and microstructure update of one phase in one pattern and checks the
// refreshed slots and the blocks written from them. Tests fill slots through V, Code and Refine,
// the last taking a slot number, starting value, shift and deviation, then call Run and compare
// the listing and summary with golden files or literal text. R_pr is 1, so shifts are applied
// whole and the expected values are simply start plus shift. The slot changes gathered in ps link
// the first update step to the second.
struct Shift_Test : ::testing::Test, Testing::Block_Job {
    Profile_Slots ps;
    Shift_Test() { job.kvc.R_pr = 1.0f; }
    auto& Profile() { return job.profile.phase[0]; }
    auto& In_Pattern() { return job.profile.In_Pattern(1, 1); }
    // The order matters. The first call applies the shifts and fills ps, the second reads ps,
    // repairs diverging values and writes the blocks, and the halving comes last because it acts
    // on the parameters that the repairs have marked.
    void Run() {
        UPDATE_PROFILE_SLOTS(job, uc, ps, 1, 1);
        UPDATE_MICROSTRUCTURE(job, uc, ps, 1, 1);
        HALVE_REPAIRED_MULTIPLIERS(job, uc);
    }
    // Compares both streams, so text sent to the wrong one fails even when its wording is right.
    void Check(const std::string& name) {
        const std::string dir = std::string(KORVEL_TEST_DATA) + "/golden/shift_" + name;
        EXPECT_EQ(Out(), Testing::Read_File(dir + ".out")) << name;
        EXPECT_EQ(Sum(), Testing::Read_File(dir + ".sum")) << name;
    }
};

TEST_F(Shift_Test, ShiftModelsByLaueClassAndConditions) {
    for (int mods : {101, 113, -3}) {
        // A fresh job for each model keeps slots, codes and written text from carrying over to the
        // next; the fixture's own job is not used here.
        Testing::Block_Job t;
        t.job.kvc.R_pr = 1.0f;
        t.job.phase.phase[0].Sol = 1;
        t.job.profile.phase[0].ModS = mods;
        t.job.profile.phase[0].Shift_Cond[0] = {1, 0, 0, 2, 0};
        t.job.profile.phase[0].Shift_Cond[1] = {0, -1, 1, 3, 1};
        t.job.profile.phase[0].Shift_Cond[2] = {0, 0, 0, 2, 1};
        for (int k = 61; k <= 84; ++k) {
            const float s = (k == 64 || k == 70) ? 0.001f : 0.0f;
            // The start is lowered by the shift, so every slot ends on the golden value whether it
            // moved or not. Slot 64 starts at 0.039, moves by 0.001 and is listed as 0.04.
            t.Refine(k, 0.01f * float(k - 60) - s, s, 0.0004f * float(k - 60));
        }
        Profile_Slots slots;
        UPDATE_PROFILE_SLOTS(t.job, t.uc, slots, 1, 1);
        UPDATE_MICROSTRUCTURE(t.job, t.uc, slots, 1, 1);
        // The minus sign is spelled "m" in the file name, so -3 reads shift_modsm3 and 101 reads
        // shift_mods101.
        const std::string name = mods == -3 ? "modsm3" : "mods" + std::to_string(mods);
        const std::string dir = std::string(KORVEL_TEST_DATA) + "/golden/shift_" + name;
        EXPECT_EQ(t.Out(), Testing::Read_File(dir + ".out")) << name;
        EXPECT_EQ(t.Sum(), Testing::Read_File(dir + ".sum")) << name;
    }
}

TEST_F(Shift_Test, PhaseShiftsThenAxialShiftModel) {
    job.codes.NUM_LSQ_PARAMS = 50;
    job.dims.MaxPARAM = 50;
    job.phase.In_Pattern(1, 1).Ph_Shift = 1;
    job.phase.phase[0].Sol = 1;
    Profile().ModS = 1;
    for (int k = 95; k <= 97; ++k) Refine(k, 0.01f * float(k - 60), 0.0f, 0.0004f * float(k - 60));
    for (int k = 38; k <= 40; ++k) {
        const float s = k == 38 ? 0.001f : 0.0f;
        // The deviation counts from 30 here because k - 60 is negative for these slots and a
        // deviation can't be. Slot 38 starts at -0.221, ends at -0.22 and has a deviation of
        // 0.0032.
        Refine(k, 0.01f * float(k - 60) - s, s, 0.0004f * float(k - 30));
    }
    Run();
    Check("mods1");
}

// Supplies three axes, of which each test uses the first naxes. The March-Dollase values and the
// fractions alternate, so a step of 2 leads to the next axis: slots 85, 87, 89 hold the former and
// 86, 88, 90 the latter.
struct Multi_Axial_Test : Shift_Test {
    Multi_Axial_Test() {
        P().Nor = 2;
        In_Pattern().PO_Axes[0] = {1, 0, 0, 0};
        In_Pattern().PO_Axes[1] = {0, 0, 1, 0};
        In_Pattern().PO_Axes[2] = {1, 1, 1, 0};
    }
};

// Two refined values overshoot and are put back, and the last fraction is then formed as 1 minus
// the others. The repair has to come first: closing on the shifted 1.2 would give -0.2 in place of
// 0.1.
TEST_F(Multi_Axial_Test, RepairedValuesCloseTheSumAndAreListed) {
    In_Pattern().naxes = 2;
    V(Phase_Slot::PO_MDol_1) = 1.1f;
    const int f1 = Refine(86, 0.9f, 0.3f, 0.02f);   // 1.2: back to 0.9
    Refine(87, 3.2f, 0.3f, 0.05f);   // 3.5: back to 3.2
    // A zero code marks the last fraction as not refined; it is derived from the sum, and its
    // deviation is listed as 0.
    Code(Phase_Slot::PO_Frac_1 + 2) = 0.0f;
    uc.summary_flag = false;
    Run();
    EXPECT_NEAR(V(Phase_Slot::PO_Frac_1), 0.9f, 1e-6f);
    EXPECT_NEAR(job.work.param.VALX(std::size_t(f1)), 0.9f, 1e-6f);   // what the job holds
    // The recorded shift must go back to 0 along with the value, or the job would report a move
    // that was undone. VALX is indexed by the parameter number itself, DVX by that number less
    // one.
    EXPECT_NEAR(job.work.param.DVX(std::size_t(f1 - 1)), 0.0f, 1e-6f);
    EXPECT_NEAR(V(Phase_Slot::PO_MDol_1 + 2), 3.2f, 1e-6f);
    EXPECT_NEAR(V(Phase_Slot::PO_Frac_1 + 2), 0.1f, 1e-6f);  // 1 - the repaired f1
    EXPECT_FLOAT_EQ(Code(Phase_Slot::PO_Frac_1), 0.5f);      // every slot of the repaired parameters halved
    EXPECT_FLOAT_EQ(Code(Phase_Slot::PO_MDol_1 + 2), 0.5f);
    EXPECT_EQ(Out(),
              " WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2\n"
              " WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2\n"
              "\n"
              "\n"
              " =>  March-Dollase multi-axial model for preferred orientation \n"
              "     Number of Preferred Orientation Directions:     2\n"
              "     Pref-hkl         March-Dollase(r)          Fraction  \n"
              "  1.00  0.00  0.00      1.1000   0.0000      0.9000   0.0200\n"
              "  0.00  0.00  1.00      3.2000   0.0500      0.1000   0.0000\n");
}

// The first two fractions add up to 1.3, which would leave -0.3 for the third. Instead of keeping
// a negative share, all three are set to 1/3, including the two given by the user.
TEST_F(Multi_Axial_Test, NegativeClosingFractionSharesEvenly) {
    P().Nor = 3;
    In_Pattern().naxes = 3;
    In_Pattern().N_Int_steps = 12;
    V(Phase_Slot::PO_MDol_1) = V(Phase_Slot::PO_MDol_1 + 2) = V(Phase_Slot::PO_MDol_1 + 4) = 1.0f;
    V(Phase_Slot::PO_Frac_1) = 0.7f;
    V(Phase_Slot::PO_Frac_1 + 2) = 0.6f;
    // With list_flag off the table goes to the summary, yet the warning is still expected in the
    // listing.
    uc.list_flag = false;
    Run();
    for (int k : {86, 88, 90}) EXPECT_NEAR(V(k), 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(Sum(),
              "\n"
              "\n"
              " =>  March-Dollase multi-axial model for preferred orientation \n"
              "     Number of Preferred Orientation Directions:     3\n"
              "     Number of Steps for Integration of cones around (hkl):    12\n"
              "     Pref-hkl         March-Dollase(r)          Fraction  \n"
              "  1.00  0.00  0.00      1.0000   0.0000      0.3333   0.0000\n"
              "  0.00  0.00  1.00      1.0000   0.0000      0.3333   0.0000\n"
              "  1.00  1.00  1.00      1.0000   0.0000      0.3333   0.0000\n");
    EXPECT_EQ(Out(), " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes\n");
}

// The shift would take the fraction from 0.4 to 0.5, but a single axis has nothing to share with,
// so the value must end at 1 even though the slot is refined.
TEST_F(Multi_Axial_Test, OneAxisHasFractionOne) {
    In_Pattern().naxes = 1;
    V(Phase_Slot::PO_MDol_1) = 1.0f;
    Refine(86, 0.4f, 0.1f, 0.01f);
    Run();
    EXPECT_FLOAT_EQ(V(Phase_Slot::PO_Frac_1), 1.0f);
}

TEST_F(Shift_Test, SpecialReflectionsOnConstantWavelengthAndTimeOfFlight) {
    job.phase.In_Pattern(1, 1).Nsp_Ref = 2;
    auto& sr = job.special_refl;
    sr.room = 200, sr.phases = 1, sr.patterns = 1;
    // The table has 200 rows, matching room, but Nsp_Ref limits the listing to the first two.
    sr.hkl_nvk.assign(200, {0, 0, 0, 0});
    sr.hkl_nvk[0] = {1, 0, 2, 0};
    sr.hkl_nvk[1] = {1, 1, 0, 1};
    // Fractions that a float holds exactly, so the five decimals printed involve no rounding.
    const float v[5] = {1.5f, 0.25f, -0.125f, 0.0625f, 2.0f};
    // Only the first reflection gets values, in five consecutive slots that fill the five value
    // columns in order. The second stays at zero, which shows that each row reads its own slots.
    for (int q = 0; q < 5; ++q) V(Phase_Slot::Amplitude(1) + q) = v[q];
    const std::string head =
        "\n\n => Parameters of special reflections selected by the user:\n"
        "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma"
        "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma\n";
    const std::string second =
        "   1   1   0    1     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000"
        "     0.00000     0.00000     0.00000\n";
    uc.summary_flag = false;
    Run();
    EXPECT_EQ(Out(), head +
                         "   1   0   2    0     1.50000     0.00000     0.25000     0.00000    -0.12500     0.00000"
                         "     0.06250     0.00000     2.00000     0.00000\n" +
                         second);
    // Changing Uni alters the format of the first value and its sigma from five decimals to three,
    // while 0.25000 keeps five. These slots are not refined, so a second Run leaves their values
    // as they were.
    P().Uni = 1;
    Run();
    EXPECT_NE(Out().find("   1   0   2    0       1.500       0.000     0.25000"), std::string::npos);
}

}  // namespace
}  // namespace Korvel
