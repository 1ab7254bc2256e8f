// The anisotropic block: betas listed and summarised x 10^4 with the
// ellipsoid analysis on the final cycle only, rigid-body parameters by
// coordinate type and angle unit. The expected texts are written out from
// the edit descriptors of the listing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/block_job.hpp"

namespace Korvel {
namespace {

// A relaxation factor of 1 applies the proposed shifts in full, so the expected texts follow by
// adding the shift to the starting value: 0.0024 + 0.0001 = 0.002500.
struct Anisotropic_Test : ::testing::Test, Testing::Block_Job {
    Update_Phase ph;
    Anisotropic_Test() {
        ph.phase = 1;
        ph.structure = true;
        job.kvc.R_an = 1.0f;
    }
};

// A cubic site (b11 = b22 = b33 one parameter) and a monoclinic one (b11
// and b13 refined).
void Beta_Atoms(Testing::Block_Job& t) {
    t.job.phase.phase[0].Nat = 2;
    t.job.atoms.Label[0] = "Fe";
    t.job.atoms.Label[1] = "Cu";
    // Parameter() takes the shift and then the standard deviation. The three diagonal terms share
    // this one number, so they move together and print the same shift and deviation.
    const int cubic = t.Parameter(0.0001f, 0.0001f);
    for (int k = 13; k <= 15; ++k) t.Atom_Slot(1, k, 0.0024f, cubic);
    // A shift of zero with a deviation of 0.0002 marks a refined term that has settled: its value
    // stays and its deviation is still listed.
    t.Atom_Slot(2, 13, 0.004f, t.Parameter(0.0f, 0.0002f));
    t.Atom_Slot(2, 14, 0.005f);
    t.Atom_Slot(2, 15, 0.006f);
    // Slots 13 to 18 hold B11, B22, B33, B12, B13 and B23 in that order, so 17 is B13, the fifth
    // value of the summary row.
    t.Atom_Slot(2, 17, -0.001f, t.Parameter(0.0f, 0.00005f));
}

TEST_F(Anisotropic_Test, BetasOfCubicAndMonoclinicSites) {
    Beta_Atoms(*this);
    std::vector<std::array<float, 6>> seen;
    // Stands in for the ellipsoid analysis and records what it is handed, so the test can check
    // the phase, the scaling and the order of the six values.
    job.cycle_routines.THERMAL_ELLIPSOID = [&](Job_State&, int phase, const std::array<float, 6>& b) {
        EXPECT_EQ(phase, 1);
        seen.push_back(b);
    };
    UPDATE_ANISOTROPIC(job, uc, ph);
    // The listing shows the betas as stored, with value, shift and deviation side by side. Terms
    // without a parameter print zero for the last two.
    EXPECT_EQ(Out(),
              "\n"
              " Atom         B11      DB11      SB11       B22      DB22      SB22       B33      DB33      SB33\n"
              "              B12      DB12      SB12       B13      DB13      SB13       B23      DB23      SB23\n"
              " Fe      0.002500  0.000100  0.000100  0.002500  0.000100  0.000100  0.002500  0.000100  0.000100\n"
              "         0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000\n"
              " Cu      0.004000  0.000000  0.000200  0.005000  0.000000  0.000000  0.006000  0.000000  0.000000\n"
              "         0.000000  0.000000  0.000000 -0.001000  0.000000  0.000050  0.000000  0.000000  0.000000\n");
    // The summary shows value and deviation times 10^4 and no shift: 0.0025 becomes 25.0 and the
    // deviation 0.00005 becomes 0.5.
    EXPECT_EQ(Sum(),
              "\n"
              " =>   Anisotropic Betas*1E04\n"
              "\n"
              " Name        B11     B22     B33     B12     B13     B23  \n"
              "            sB11    sB22    sB33    sB12    sB13    sB23  \n"
              "\n"
              " Fe         25.0    25.0    25.0     0.0     0.0     0.0\n"
              "             1.0     1.0     1.0     0.0     0.0     0.0\n"
              " Cu         40.0    50.0    60.0     0.0   -10.0     0.0\n"
              "             2.0     0.0     0.0     0.0     0.5     0.0\n");
    ASSERT_EQ(seen.size(), 2u);
    // The analysis receives the scaled betas, after the shift. Index 4 is B13, -0.001 x 10^4 =
    // -10.
    EXPECT_NEAR(seen[0][0], 25.0f, 1e-4f);
    EXPECT_NEAR(seen[1][4], -10.0f, 1e-4f);
    // Three slots carry parameter 1, and VALX must hold the shifted value, not the starting
    // 0.0024.
    EXPECT_NEAR(job.work.param.VALX(1), 0.0025f, 1e-9f);
}

TEST_F(Anisotropic_Test, RigidBodyByCoordinateTypeAndAngleUnit) {
    job.stfac.phase[0].Jbt = 4;
    job.phase.phase[0].Nat = 4;
    // Zo is stored as 0.3 and must print as 0.6 in both files, as the display factor is applied on
    // output.
    ph.display[2] = 2.0f;   // Zo scaled as z is
    const char* labels[4] = {"R0", "R1", "R2", "R3"};
    // The four atoms cover the three coordinate types with angles in degrees, and type 0 once more
    // in radians. Type 0 converts both angles, type 1 neither and type 2 the first alone, while
    // Chi is converted for all three.
    const int kind[4] = {0, 1, 2, 0}, deg[4] = {1, 1, 1, 0};
    const float base[7] = {1.5f, 0.5f, 1.0f, 0.1f, 0.2f, 0.3f, 0.25f};
    for (int a = 1; a <= 4; ++a) {
        job.atoms.Label[std::size_t(a - 1)] = labels[a - 1];
        job.atoms.KIND[std::size_t(a - 1)] = kind[a - 1];
        job.atoms.DEG[std::size_t(a - 1)] = deg[a - 1];
        for (int k = 9; k <= 15; ++k) Atom_Slot(a, k, base[k - 9]);
    }
    // Overwrites the fixed Chi set in the loop with a refined one. The result 0.26 rad prints as
    // 14.897 degrees, its shift 0.01 as 0.573 and its deviation 0.002 as 0.115.
    Atom_Slot(1, 15, 0.25f, Parameter(0.01f, 0.002f));   // Chi moves by 0.01 rad
    UPDATE_ANISOTROPIC(job, uc, ph);
    EXPECT_EQ(Out(),
              "\n"
              " Atom        r9       dr9       sr9     the10      dt10      st10     phi11      dP11      sP11\n"
              "           Xo12      dX12      sX12      Yo13      dY13      sY13      Zo14      dZ14      sZ14\n"
              "          Chi15      dC15      sC15\n"
              "\n"
              " R0      1.500000  0.000000  0.000000    28.648     0.000     0.000    57.296     0.000     0.000\n"
              "         0.100000  0.000000  0.000000  0.200000  0.000000  0.000000  0.600000  0.000000  0.000000\n"
              "           14.897     0.573     0.115\n"
              " R1      1.500000  0.000000  0.000000     0.500     0.000     0.000     1.000     0.000     0.000\n"
              "         0.100000  0.000000  0.000000  0.200000  0.000000  0.000000  0.600000  0.000000  0.000000\n"
              "           14.324     0.000     0.000\n"
              " R2      1.500000  0.000000  0.000000    28.648     0.000     0.000     1.000     0.000     0.000\n"
              "         0.100000  0.000000  0.000000  0.200000  0.000000  0.000000  0.600000  0.000000  0.000000\n"
              "           14.324     0.000     0.000\n"
              " R3      1.500000  0.000000  0.000000  0.500000  0.000000  0.000000  1.000000  0.000000  0.000000\n"
              "         0.100000  0.000000  0.000000  0.200000  0.000000  0.000000  0.600000  0.000000  0.000000\n"
              "         0.250000  0.000000  0.000000\n");
    // The rows of R0 to R2 alternate value and deviation, whereas R3, in radians, lists its seven
    // values first and then seven deviations. Both forms break the line after six numbers.
    EXPECT_EQ(Sum(),
              "\n"
              " =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):\n"
              "\n"
              " Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15\n"
              "         sr9      sr10      sp11      sX12      sY13      sZ14      sC15\n"
              "\n"
              " R0       1.50000   0.00000    28.648     0.000    57.296     0.000\n"
              "          0.10000   0.00000   0.20000   0.00000   0.60000   0.00000    14.897     0.115\n"
              " R1       1.50000   0.00000     0.500     0.000     1.000     0.000\n"
              "          0.10000   0.00000   0.20000   0.00000   0.60000   0.00000    14.324     0.000\n"
              " R2       1.50000   0.00000    28.648     0.000     1.000     0.000\n"
              "          0.10000   0.00000   0.20000   0.00000   0.60000   0.00000    14.324     0.000\n"
              " R3       1.50000   0.50000   1.00000   0.10000   0.20000   0.60000\n"
              "          0.25000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n");
}

// Through the whole update: the ellipsoid of each atom is analysed on the
// final cycle only, and without its builder the run reports it pending.
TEST_F(Anisotropic_Test, EllipsoidOncePerAtomOnTheFinalCycleOnly) {
    Beta_Atoms(*this);
    job.codes.Atom_Level[0] = 1;
    // With two cycles, cycle 1 below is an ordinary one and cycle 2 the final one, so the count
    // must go from 0 to 2, one call per atom.
    job.kvc.NCY = 2;
    job.kvc.Sho = 0;
    int calls = 0;
    job.cycle_routines.THERMAL_ELLIPSOID = [&](Job_State&, int, const std::array<float, 6>&) { ++calls; };
    UPDATE_PARAMETERS(job, 1, 0);
    EXPECT_EQ(calls, 0);
    UPDATE_PARAMETERS(job, 2, 0);
    EXPECT_EQ(calls, 2);
    // An empty routine must not be called. The update is expected to record its name in `pending`
    // and return, and the check for an empty list comes first because back() on an empty vector is
    // undefined.
    job.cycle_routines.THERMAL_ELLIPSOID = nullptr;
    UPDATE_PARAMETERS(job, 2, 0);
    ASSERT_FALSE(job.run.pending.empty());
    EXPECT_EQ(job.run.pending.back(), "THERMAL_ELLIPSOID");
}

}  // namespace
}  // namespace Korvel
