// The atom lines beyond the first: the group angles of rigid-body atoms (in
// degrees when the atom gives them so) and the displacement waves of a
// modulated phase, with an atom that has no wave.
#include <gtest/gtest.h>

#include <string>

#include "setup/tests/setup_job.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {
namespace {

struct Update_Waves_Test : ::testing::Test, Testing::Setup_Job {
    Update_Waves_Test() {
        job.dims.NumPATT = 1;
        job.kvc.Nph = 1;
        job.kvc.NCY = 1;
        job.kvc.R_at = 1.0f;
        job.codes.NUM_LSQ_PARAMS = 10;
        job.codes.Pattern_Use[0] = 0;   // no global block: the atoms alone
        auto& f = job.phase.phase[0];
        f.Name = "Atoms";
        f.Nat = 2;
        job.atoms.Label[0] = "C1";
        job.atoms.Label[1] = "O2";
    }
    void Slot(int a, int k, float v, int n, float vx, float var) {
        const std::size_t x = Atom_Tables::Index(a, k);
        job.atoms.value[x] = v;
        job.atoms.number[x] = n;
        job.atoms.code[x] = 1.0f;
        job.work.param.VX(std::size_t(n - 1)) = vx;
        job.work.lsq.RJAC(std::size_t(n - 1), std::size_t(n - 1)) = var;
    }
    float V(int a, int k) const { return job.atoms.value[Atom_Tables::Index(a, k)]; }
};

TEST_F(Update_Waves_Test, RigidBodyAnglesInDegreesOrAsStored) {
    job.stfac.phase[0].Jbt = 4;
    job.atoms.DEG[0] = 1;        // C1 gives its angles in degrees: radians in the run
    job.atoms.DEG[1] = 0;
    Slot(1, 7, 0.5f, 1, 0.0f, 1.0e-6f);        // THETA 0.5 rad, sigma 0.001 rad
    Slot(2, 7, 0.25f, 2, 0.01f, 1.0f / 262144.0f);   // sigma 2^-9
    UPDATE_PARAMETERS(job, 1, 0);
    const std::string out = Out(), sum = Sum();
    EXPECT_NE(out.find(" Atom        x1     dx1     sx1       y2     dy2     sy2       "
                       "z3     dz3     sz3       b4     db4     sb4     o5     do5     so5\n"
                       "          Thet7     dP7     sT7     Phi8     dP8     sP8\n"),
              std::string::npos)
        << out;
    // 0.5 rad = 28.648 degrees, 0.001 rad = 0.057 degrees.
    const std::string margin(9, ' ');
    EXPECT_NE(out.find("\n" + margin + "  28.648   0.000   0.057    0.000   0.000   0.000 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n" + margin + " 0.26000 0.01000 0.00195  0.00000 0.00000 0.00000 \n"), std::string::npos)
        << out;
    EXPECT_NE(sum.find("   ==> ATOM PARAMETERS (Rigid Body description) :"), std::string::npos) << sum;
    // The deviation in thousandths of a degree: 0.001 rad x 57295.78, truncated.
    EXPECT_NE(sum.find("\n        " "  28.648(  57)    0.000(   0) \n"), std::string::npos) << sum;
    EXPECT_NE(sum.find("\n        " " 0.26000( 195)  0.00000(   0) \n"), std::string::npos) << sum;
}

TEST_F(Update_Waves_Test, DisplacementWavesAndAnAtomWithout) {
    job.stfac.phase[0].Jbt = 15;
    job.phase.phase[0].DepMat = 1;
    job.atoms.Nki[0] = 2;
    job.atoms.Nki[1] = 0;
    Slot(1, 19, 0.01f, 1, 0.002f, 1.0f / 67108864.0f);   // Dx of wave 1: 0.012, sigma 2^-13
    Slot(1, 25, 0.5f, 2, 0.0f, 2.25f);          // DPhas, sigma 1.5: listed capped
    Slot(1, 26, 0.03f, 3, -0.01f, 0.0f);        // Dx of wave 2
    Slot(2, 19, 0.07f, 4, 0.5f, 0.0f);          // O2 has no wave: not moved
    UPDATE_PARAMETERS(job, 1, 0);
    EXPECT_NEAR(V(1, 19), 0.012f, 1e-6f);
    EXPECT_NEAR(V(1, 26), 0.02f, 1e-6f);
    EXPECT_NEAR(V(2, 19), 0.07f, 1e-6f);
    EXPECT_NEAR(job.work.param.SVALX(2), 1.5f, 1e-6f);
    const std::string out = Out(), sum = Sum();
    const std::string zero3 = " 0.00000 0.00000 0.00000 ";
    EXPECT_NE(out.find("\n\n => Atomic Displacement parameters, shifts, and standard deviations\n\n"
                       " Atom      Dx     dDx    sDx     Dy     dDy    sDy     Dz     dDz    sDz         DPhas  "
                       "dDPhas sDPhas\n"
                       " C1       0.01200 0.00200 0.00012 " + zero3 + zero3 + "\n" +
                       "       " + zero3 + zero3 + zero3 + " 0.50000 0.00000 1.00000   <-- imaginary component+phase\n" +
                       std::string(9, ' ') + " 0.02000 -0.01000 0.00000 " + zero3 + zero3 + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" O2       0.07000 0.00000 0.00000 "), std::string::npos) << out;
    const std::string z = " 0.00000(   0) ";
    EXPECT_NE(sum.find(" ==> Atomic Displacement parameters:\n\n"
                       "  Name     Dx    sDx    Dy    sDy    Dz    sDz    sD     DPhas   sDPhas\n\n"
                       " C1       0.01200(  12) " + z + z + "\n" + std::string(9, ' ') + z + z + z +
                       // 0.999999 in units of the fifth decimal, truncated: wider
                       // than its I4, written whole.
                       " 0.50000(99999)  <-- imaginary components\n" +
                       " C1       0.02000(   0) "),
              std::string::npos)
        << sum;
}

}  // namespace
}  // namespace Korvel
