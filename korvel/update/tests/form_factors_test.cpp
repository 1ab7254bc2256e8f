// The form-factor block: coefficients and ADPs listed, the MULT moment as
// the sum of slots 19 and 21, no moment for a type the models do not name
// (lower case included), the freeze of a shift above 10, and the atoms a
// rigid-body phase lists. tests/data/golden/form_factors.* were written out
// by hand from the edit descriptors, not from the program.
#include <gtest/gtest.h>

#include <string>

#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/block_job.hpp"

namespace Korvel {
namespace {

struct Form_Factor_Test : ::testing::Test, Testing::Block_Job {
    Update_Phase ph;
    Form_Factor_Test() {
        ph.phase = 1;
        ph.structure = true;
        job.kvc.R_an = 1.0f;
        job.codes.Atom_Level[0] = 3;
        job.stfac.phase[0].Jbt = 4;
        auto& f = job.phase.phase[0];
        f.Nat = 5;
        const char* labels[5] = {"M1", "D1", "X1", "Q1", "W1"};
        const char* types[5] = {"MULT", "dipo", "FE3", "QUAD", "DISP"};
        const int nt[5] = {4, 5, 2, 4, 4};
        for (int a = 1; a <= 5; ++a) {
            job.atoms.Label[std::size_t(a - 1)] = labels[a - 1];
            job.atoms.Species[std::size_t(a - 1)] = types[a - 1];
            job.atoms.N_t[std::size_t(a - 1)] = nt[a - 1];
        }
        Atom_Slot(1, 19, 1.2f, Parameter(0.0f, 0.05f));
        Atom_Slot(1, 21, 0.3f, Parameter(0.0f, 0.02f));
        Atom_Slot(1, 33, 0.7f);
        Atom_Slot(1, 50, -0.25f);
        Atom_Slot(2, 13, 0.001f);
        Atom_Slot(2, 19, 2.0f);
        Atom_Slot(3, 19, 9.0f);
        Atom_Slot(4, 19, 0.5f);
        Atom_Slot(4, 22, 1.0f, Parameter(10.0f, 0.0f));      // exactly 10: applied
        Atom_Slot(4, 23, 1.0f, Parameter(10.0001f, 0.3f));   // refused
        Atom_Slot(5, 19, 0.25f);
        Atom_Slot(5, 24, 3.0f, Parameter(12.0f, 0.1f));
        Atom_Slot(5, 25, 4.0f, Parameter(-15.0f, 0.1f));
    }
    int Screen_Warnings() const {
        int n = 0;
        for (const auto& line : hooks->messages)
            if (line.find(" Warning! A form-factor parameter is undergoing a crazy variation!") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(Form_Factor_Test, RigidBodyPhaseListsOnlyFormFactorAtoms) {
    UPDATE_FORM_FACTORS(job, uc, ph);
    const std::string dir = std::string(KORVEL_TEST_DATA) + "/golden/";
    EXPECT_EQ(Out(), Testing::Read_File(dir + "form_factors.out"));
    EXPECT_EQ(Sum(), Testing::Read_File(dir + "form_factors.sum"));
    EXPECT_FLOAT_EQ(A(4, 22), 11.0f);
    EXPECT_FLOAT_EQ(A(4, 23), 1.0f);
    EXPECT_FLOAT_EQ(A(5, 24), 3.0f);
    EXPECT_FLOAT_EQ(A(5, 25), 4.0f);
    EXPECT_EQ(Screen_Warnings(), 3);
    EXPECT_FLOAT_EQ(job.work.param.SVALX(4), 0.0f);   // the frozen slot's deviation
}

TEST_F(Form_Factor_Test, OtherRigidBodyTypeListsEveryAtom) {
    job.stfac.phase[0].Jbt = -4;
    uc.summary_flag = false;
    UPDATE_FORM_FACTORS(job, uc, ph);
    const std::string out = Out();
    EXPECT_NE(out.find(" X1        0.000000"), std::string::npos) << out;
    EXPECT_EQ(out.find("Magnetic Moment:     9.0000"), std::string::npos) << out;   // FE3 names no model
    EXPECT_EQ(Sum(), "");
}

// Every model with a moment names it from slot 19; the case of the type
// text matters.
TEST_F(Form_Factor_Test, MomentLineByModel) {
    const char* types[] = {"DIPO", "DISP", "HXAP", "QUAD", "Dipo", "FE"};
    const bool moment[] = {true, true, true, true, false, false};
    for (int i = 0; i < 6; ++i) {
        Testing::Block_Job t;
        t.uc.summary_flag = false;
        t.job.codes.Atom_Level[0] = 3;
        t.job.phase.phase[0].Nat = 1;
        t.job.atoms.Label[0] = "A";
        t.job.atoms.Species[0] = types[i];
        t.job.atoms.N_t[0] = 4;
        t.Atom_Slot(1, 19, 0.75f, t.Parameter(0.0f, 0.03f));
        UPDATE_FORM_FACTORS(t.job, t.uc, ph);
        const bool found =
            t.Out().find("        Magnetic Moment:     0.7500 (+/-     0.0300) Bohr magnetons\n\n") != std::string::npos;
        EXPECT_EQ(found, moment[i]) << types[i];
    }
}

// With the anisotropic block before it, the ADPs move once and both list them.
TEST_F(Form_Factor_Test, AdpsShiftedOnceListedByBoth) {
    job.stfac.phase[0].Jbt = 0;
    job.phase.phase[0].Nat = 1;
    Atom_Slot(1, 13, 0.002f, Parameter(0.0005f, 0.0001f));
    UPDATE_ANISOTROPIC(job, uc, ph);
    UPDATE_FORM_FACTORS(job, uc, ph);
    EXPECT_FLOAT_EQ(A(1, 13), 0.0025f);
    const std::string out = Out();
    EXPECT_NE(out.find(" M1        0.002500    0.000500    0.000100"), std::string::npos) << out;
}

}  // namespace
}  // namespace Korvel
