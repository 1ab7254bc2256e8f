// The magnetic parameters after a cycle: the repairs of each description,
// the recording rule, the domain normalisation recorded, the orthogonality
// guards and the moments along the cell axes in the moment table.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "crystal/cell.hpp"
#include "cycle/tests/case_file.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/mag_domains.hpp"
#include "state/message_hooks.hpp"
#include "state/output_tables.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/block_job.hpp"

namespace Korvel {
namespace {

// Starts each test with one magnetic phase of two atoms, Fe1 and Fe2, in a cubic cell of a = 4
// with Jbt 1. GoogleTest builds a new fixture for every TEST_F, so a test may overwrite Jbt, Hel,
// the cell or ph without affecting the next one. What MAG_WRITE does depends on both the job
// tables and ph, so a test that changes the description has to keep the two in step: Jbt -1 goes
// with ph.spherical_moment = true.
struct Mag_Write_Test : ::testing::Test, Testing::Block_Job {
    Update_Phase ph;
    Mag_Write_Test() {
        ph.phase = 1;
        ph.magnetic_type = true;
        job.phase.phase[0].Nat = 2;
        job.atoms.N_t[0] = job.atoms.N_t[1] = 1;
        job.atoms.Label[0] = "Fe1";
        job.atoms.Label[1] = "Fe2";
        job.stfac.phase[0].Jbt = 1;
        Cell(4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f);
    }
    // Replaces the cell of phase 1 alone. A test that writes a second phase has to set that
    // phase's cell itself.
    void Cell(float a, float b, float c, float al, float be, float ga) {
        LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {al, be, ga}, job.crystal.phase[0].Cell);
    }
    // Column k of atom a refined to `target` by this cycle's shift.
    int Refined_To(int a, int k, float start, float target, float m = 1.0f) {
        // The shift is solved backwards from the value wanted: the update adds m times the shift,
        // so a start of 5 and a target of 365 with m = 1 need a shift of 360. The division means m
        // must not be zero.
        const int n = Parameter((target - start) / m, 0.01f);
        Atom_Slot(a, k, start, n, m);
        return n;
    }
    // Takes the parameter number itself, counted from 1, whereas RJAC is addressed with the number
    // less one.
    float VALX(int n) { return job.work.param.VALX(std::size_t(n)); }
};

// Each row picks a description through Jbt, Hel and the spherical flag, then lets one refined
// column of atom 1 run out of its range. Both the column and the recorded parameter must end at
// the repaired value.
TEST_F(Mag_Write_Test, RepairsOfEachDescription) {
    struct Case {
        const char* what;
        int jbt, hel, k;
        bool spherical;
        float start, target, expected;
    };
    // Angles are brought back by whole turns: -370 needs two of them to reach 350. Magnetic phases
    // are fractions of a turn and keep their sign, so 1.25 becomes 0.25 and -1.25 becomes -0.25. A
    // spherical modulus that falls to -0.0004 is lifted to 0.001. The last row is the exception:
    // for the cone, column 8 holds the magnetic phase and 1.25 stays as it is.
    const Case cases[] = {
        {"spherical angle below zero", -1, 0, 7, true, -5.0f, -370.0f, 350.0f},
        {"spherical angle past a turn", -1, 0, 8, true, 5.0f, 365.0f, 5.0f},
        {"spherical modulus vanishing", -1, 0, 6, true, 0.1f, -0.0004f, 0.001f},
        {"magnetic phase", 1, 0, 12, false, 0.2f, 1.25f, 0.25f},
        {"negative magnetic phase", 1, 0, 12, false, -0.2f, -1.25f, -0.25f},
        {"helix modulus keeps its sign", 1, 2, 6, false, 0.3f, -0.00005f, -1.0e-4f},
        {"helix angle", 1, 2, 9, false, 10.0f, -30.0f, 330.0f},
        {"cone angle", 5, 0, 7, false, 10.0f, 400.0f, 40.0f},
        {"cone magnetic phase untouched", 5, 0, 8, false, 0.2f, 1.25f, 1.25f},
    };
    for (const Case& c : cases) {
        job.stfac.phase[0].Jbt = c.jbt;
        job.stfac.phase[0].Hel = c.hel;
        ph.spherical_moment = c.spherical;
        // The rows share one job, so the parameter numbering restarts and the numbers and
        // recording marks of the previous row are cleared. Old values stay in their columns, but
        // without a parameter number they are not repaired again.
        next = 0;
        job.atoms.number.assign(job.atoms.number.size(), 0);
        uc.recorded.assign(uc.recorded.size(), 0);
        const int n = Refined_To(1, c.k, c.start, c.target);
        MAG_WRITE(job, uc, ph);
        EXPECT_NEAR(A(1, c.k), c.expected, 1e-4f) << c.what;
        // This fails if the value is recorded before the repair: the column would hold 350 while
        // VALX still held -370.
        EXPECT_NEAR(VALX(n), c.expected, 1e-4f) << c.what << ": the repaired value is recorded";
    }
}

// One parameter drives the modulus of both atoms with opposite multipliers: a shift of 0.5 takes
// atom 1 from 2 to 1.5 and atom 2 from 2 to 2.5. The parameter has one recorded value, and it
// comes from the column with multiplier +1, even though the other column comes first.
TEST_F(Mag_Write_Test, UnrefinedColumnKeepsItsValueAndSharedParameterRecordsThePositiveMultiplier) {
    job.stfac.phase[0].Jbt = -1;
    ph.spherical_moment = true;
    Atom_Slot(1, 7, 400.0f);   // not refined: not repaired
    const int n = Parameter(0.5f, 0.02f);
    Atom_Slot(1, 6, 2.0f, n, -1.0f);
    Atom_Slot(2, 6, 2.0f, n, 1.0f);
    // A multiplier of zero ties the column to the parameter without letting it move, so it must
    // not leave a recorded value either.
    const int z = Parameter(0.5f, 0.02f);
    Atom_Slot(2, 8, 10.0f, z, 0.0f);
    MAG_WRITE(job, uc, ph);
    EXPECT_EQ(A(1, 7), 400.0f);
    EXPECT_FLOAT_EQ(A(1, 6), 1.5f);
    EXPECT_FLOAT_EQ(A(2, 6), 2.5f);
    EXPECT_FLOAT_EQ(VALX(n), 2.5f);
    EXPECT_FALSE(uc.recorded[std::size_t(z)]);
}

// The populations start at 0.6 and 0.4 and the shift takes the first to 0.65, so their sum would
// be 1.05. The last domain takes the remainder, 1 - 0.65 = 0.35. Dividing both by 1.05 would give
// about 0.619 and 0.381 and fail here.
TEST_F(Mag_Write_Test, DomainPopulationsSumToOneAndTheNormalisedOneIsRecorded) {
    job.domains.N_Sets = 1;
    job.phase.phase[0].Domain_Set = 1;
    auto& ds = job.domains.Set[0];
    ds.N_Dom = 2;
    const int n1 = Parameter(0.05f, 0.01f), n2 = Parameter(0.0f, 0.01f);
    // The second population is tied to the first with multiplier -1.
    job.work.lsq.RJAC(std::size_t(n2 - 1), std::size_t(n2 - 1)) = 0.0f;
    ds.Domain[0].Pop = {0.6f, 0.0f};
    // Parameter numbers of the domains are stored as floats, hence the cast.
    ds.Domain[0].Pop_Number = {float(n1), 0.0f};
    ds.Domain[0].Pop_Code = {1.0f, 0.0f};
    ds.Domain[1].Pop = {0.4f, 0.0f};
    ds.Domain[1].Pop_Number = {float(n2), 0.0f};
    ds.Domain[1].Pop_Code = {1.0f, 0.0f};
    job.kvc.R_pr = 1.0f;
    MAG_WRITE(job, uc, ph);
    EXPECT_FLOAT_EQ(ds.Domain[0].Pop[0], 0.65f);
    EXPECT_NEAR(ds.Domain[1].Pop[0], 0.35f, 1e-6f);
    // The second parameter has no shift of its own, so 0.35 can be recorded only if recording
    // follows the normalisation. Its own variance was set to zero, so the deviation expected below
    // has to come from the first population.
    EXPECT_NEAR(VALX(n2), 0.35f, 1e-6f);
    // 1 - p1: the deviation of p1.
    EXPECT_NEAR(job.work.param.SVALX(std::size_t(n2)), 0.01f, 1e-6f);
}

// Columns 6 to 8 hold the real part R and columns 9 to 11 the imaginary part I. With Hel 1, Iz is
// not free: it is solved from Ix and Iy so that the two vectors are perpendicular. The oblique
// cell matters, because a plain dot product that ignored the angles would pass in a cubic cell.
TEST_F(Mag_Write_Test, OrthogonalImaginaryPartAndItsGuard) {
    job.stfac.phase[0].Hel = 1;
    Cell(5.0f, 6.0f, 7.0f, 80.0f, 95.0f, 105.0f);
    const float R[3] = {1.0f, 0.5f, 2.0f};
    for (int k = 0; k < 3; ++k) Atom_Slot(1, 6 + k, R[k], k == 2 ? Parameter(0.0f, 0.01f) : 0);
    Atom_Slot(1, 9, 0.3f);
    Atom_Slot(1, 10, -0.7f);
    MAG_WRITE(job, uc, ph);
    // R . G I = 0 in the metric of unit diagonal and the cell's cosines.
    const double ca = std::cos(80.0 * 3.14159265358979 / 180), cb = std::cos(95.0 * 3.14159265358979 / 180),
                 cg = std::cos(105.0 * 3.14159265358979 / 180);
    const double G[3][3] = {{1, cg, cb}, {cg, 1, ca}, {cb, ca, 1}};
    const double I[3] = {A(1, 9), A(1, 10), A(1, 11)};
    double dot = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dot += R[i] * G[i][j] * I[j];
    EXPECT_NEAR(dot, 0.0, 1e-5);
    // A real part whose divisor vanishes keeps Iz and says so.
    Cell(4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f);
    // The divisor of Iz is cos(beta) Rx + cos(alpha) Ry + Rz. With right angles only Rz is left,
    // so setting it to zero makes the equation unsolvable for Iz. The 0.25 must survive, and the
    // message must name the atom.
    A(1, 8) = 0.0f;
    A(1, 11) = 0.25f;
    MAG_WRITE(job, uc, ph);
    EXPECT_EQ(A(1, 11), 0.25f);
    ASSERT_FALSE(hooks->messages.empty());
    EXPECT_NE(hooks->messages.back().find("Fe1"), std::string::npos);
}

// The moment table is indexed by phase, atom and component, all from zero. It is filled for
// Cartesian and spherical descriptions alike, with components along the cell axes.
TEST_F(Mag_Write_Test, MomentTableAlongTheCellAxes) {
    // Cartesian: the components themselves with their deviations.
    const int n = Parameter(0.0f, 0.05f);
    Atom_Slot(1, 6, 2.0f, n);
    MAG_WRITE(job, uc, ph);
    // Both atoms count, including the second one, whose moment has not been set.
    EXPECT_EQ(job.output.MAG_MOMENT_COUNT[0], 2);
    EXPECT_EQ(job.output.MAG_MOMENT_LIST[0][0][0], 2.0f);
    EXPECT_NEAR(job.output.MAG_MOMENT_SIGMA[0][0][0], 0.05f, 1e-6f);

    // Spherical: Rm = 3 along c whatever phi; Rm = 0 gives zeros.
    job.stfac.phase[0].Jbt = -1;
    ph.spherical_moment = true;
    Atom_Slot(1, 6, 3.0f);
    Atom_Slot(1, 7, 37.0f);
    Atom_Slot(1, 8, 0.0f);
    // The angles of this atom are refined with deviations of 2 degrees, but the derivatives of the
    // components with respect to them are proportional to Rm. With Rm = 0 the deviations must
    // therefore be exactly zero as well.
    Atom_Slot(2, 6, 0.0f);
    Atom_Slot(2, 7, 10.0f, Parameter(0.0f, 2.0f));
    Atom_Slot(2, 8, 50.0f, Parameter(0.0f, 2.0f));
    MAG_WRITE(job, uc, ph);
    const auto& M = job.output.MAG_MOMENT_LIST[0];
    const auto& S = job.output.MAG_MOMENT_SIGMA[0];
    EXPECT_NEAR(M[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(M[0][1], 0.0f, 1e-6f);
    EXPECT_NEAR(M[0][2], 3.0f, 1e-5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(M[1][std::size_t(i)], 0.0f);
        EXPECT_EQ(S[1][std::size_t(i)], 0.0f);
    }
}

// Converts the tabulated components back to a modulus and two angles independently of MAG_WRITE.
// In an oblique cell a mistake in the axis lengths or the angles shows up, while a cubic cell
// would hide it.
TEST_F(Mag_Write_Test, SphericalToCellComponentsAndBackInAnObliqueCell) {
    job.stfac.phase[0].Jbt = -1;
    ph.spherical_moment = true;
    Cell(5.0f, 6.0f, 7.0f, 80.0f, 95.0f, 105.0f);
    Atom_Slot(1, 6, 2.5f);
    Atom_Slot(1, 7, 33.0f);
    Atom_Slot(1, 8, 71.0f);
    MAG_WRITE(job, uc, ph);
    const auto& M = job.output.MAG_MOMENT_LIST[0][0];
    const auto& A_ = job.crystal.phase[0].Cell.Cr_Orth_cel;
    const float L[3] = {5.0f, 6.0f, 7.0f};
    double v[3]{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i] += A_[std::size_t(i)][std::size_t(j)] * M[std::size_t(j)] / L[j];
    const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    EXPECT_NEAR(r, 2.5, 1e-5);
    // Theta is measured from the Cartesian z axis and phi from x towards y, so acos and atan2 must
    // return the 71 and 33 degrees put in.
    EXPECT_NEAR(std::acos(v[2] / r) * 180 / 3.14159265358979, 71.0, 1e-3);
    EXPECT_NEAR(std::atan2(v[1], v[0]) * 180 / 3.14159265358979, 33.0, 1e-3);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The Cartesian lines written out from their edit descriptors: a moment
// (2, 0, 0) in a cubic cell of a = 4 has modulus 2.
TEST_F(Mag_Write_Test, CartesianLinesOfTheListingSummaryAndKeywordFile) {
    job.phase.phase[0].Nat = 1;
    const int n = Parameter(0.5f, 0.0390625f);   // 5/128: exact in every field
    Atom_Slot(1, 6, 1.5f, n);
    Atom_Slot(1, 12, 0.25f);
    Out();
    Sum();
    MAG_WRITE(job, uc, ph);
    // Each quantity is listed as value, shift and deviation: 1.5 + 0.5 = 2.000, 0.500 and 0.039.
    // The moment lies along x, so the modulus has the deviation of Mx, shown with one more decimal
    // as 0.0391.
    EXPECT_EQ(Out(),
              "\n\n => Magnetic moment parameters, shifts, and standard deviations\n\n"
              " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM   MPhas dMPhas sMPhas\n"
              " Fe1       2.000  0.500  0.039   0.000  0.000  0.000   0.000  0.000  0.000   2.0000   0.0391  0.2500 0.0000 0.0000\n");
    // The summary gives deviations in units of the last decimal, cut off and not rounded:
    // 0.0390625 is 39 at three decimals and 390, not 391, at four.
    EXPECT_EQ(Sum(),
              "\n ==> MAGNETIC MOMENT PARAMETERS:\n\n"
              "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas\n\n"
              " Fe1      2.000( 39)   0.000(  0)   0.000(  0)    2.0000( 390)    0.2500(   0)   \n");
    const std::string rpa = Rpa();
    // The keyword file pairs a line of values with a line of deviations. The order is the three
    // components, the modulus and the magnetic phase.
    EXPECT_NE(rpa.find("MOMR Fe1      2.00000   0.00000   0.00000   2.00000   0.25000\n"
                       "SIGM        0.03906   0.00000   0.00000   0.03906   0.00000\n"),
              std::string::npos)
        << rpa;
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// In an orthogonal cell the magnetisation is the occupancy-weighted sum of
// the moments over the magnetic operators; its deviation the root sum of
// squares of the operators' terms.
// The two operators carry the moment (x, y, z) of occupancy 0.5 to
// (x, y, z) and (-x, -y, z): Ma = 0.5 (x - x) vanishes with its deviation,
// Mc = 0.5 (z + z) has twice the deviation 0.5 sigma(z) of one term, not
// sqrt(2) times it.
TEST_F(Mag_Write_Test, MagnetisationOfAShubnikovPhase) {
    job.stfac.phase[0].Jbt = 10;
    job.stfac.phase[0].Isy = 2;
    job.phase.phase[0].Nat = 1;
    auto& g = job.crystal.phase[0].MGp;
    g.Multip = 2;
    g.MSymOp.resize(2);
    g.MSymOp[0].Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // A twofold rotation about c: it reverses x and y and keeps z, so only the c component of the
    // sum can survive.
    g.MSymOp[1].Rotation = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    Atom_Slot(1, 5, 0.5f);
    Atom_Slot(1, 6, 1.0f, Parameter(0.0f, 0.1f));
    Atom_Slot(1, 7, 2.0f);
    Atom_Slot(1, 8, 3.0f, Parameter(0.0f, 0.2f));
    Out();
    Sum();
    MAG_WRITE(job, uc, ph);
    // Along c, 0.5 x (3 + 3) = 3.000. Both terms depend on the same refined z, so their deviations
    // add linearly, 0.5 x (0.2 + 0.2) = 0.200. Treating them as independent would list 0.141. The
    // vector lies along c, so its modulus repeats the same pair.
    const std::string tail = "\n                                            Ma  (sMa)        Mb  (sMb)        Mc  (sMc)\n"
                             " => Magnetization Vector per unit cell:   0.000( 0.000)    0.000( 0.000)    3.000( 0.200) \n"
                             " => Module of Magnetization per unit cell:   3.000( 0.200)\n";
    const std::string sum = Sum();
    ASSERT_GE(sum.size(), tail.size());
    // Compares the end of the summary, so the magnetisation also has to be the last thing written
    // there.
    EXPECT_EQ(sum.substr(sum.size() - tail.size()), tail);
    const std::string out = Out();
    // The listing has two blanks between "Vector" and "per" where the summary has one, so the two
    // headings are not interchangeable.
    EXPECT_NE(out.find(" => Magnetization Vector  per unit cell:   0.000( 0.000)"), std::string::npos) << out;
    // Not the final cycle: no magnetisation.
    uc.summary_flag = false;
    MAG_WRITE(job, uc, ph);
    // Out() returns the whole listing so far. Searching from the old length looks only at what the
    // second call added.
    EXPECT_EQ(Out().find("Magnetization", out.size()), std::string::npos);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The modulus deviation from the full covariance of the three components,
// read from the keyword file's SIGM line, within 5 % of numpy's Monte Carlo
// (moment_modulus.py).
TEST_F(Mag_Write_Test, ModulusDeviationAgainstNumpy) {
    // The cases come from outside the test program. Without them the test is skipped, so a run
    // that reports no failure may not have made this comparison.
    const auto files = Testing::Case_Files("KORVEL_MOMENT_CASES");
    if (files.empty()) GTEST_SKIP() << "run by moment_modulus.py";
    job.phase.phase[0].Nat = 1;
    std::vector<Testing::Case> cases;
    for (const auto& file : files) {
        Testing::Case c = Testing::Read_Case(file);
        const auto& cell = c["cell"];
        Cell(float(cell[0]), float(cell[1]), float(cell[2]), float(cell[3]), float(cell[4]), float(cell[5]));
        // The three components take parameters 1 to 3 directly, so that the block below can fill
        // the whole 3 x 3 covariance, correlations included. The case file stores it row by row,
        // and RJAC counts from zero.
        for (int i = 0; i < 3; ++i) Atom_Slot(1, 6 + i, float(c["R"][std::size_t(i)]), i + 1);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) job.work.lsq.RJAC(std::size_t(i), std::size_t(k)) = float(c["cov"][std::size_t(3 * i + k)]);
        // Each case reuses the same three parameters, so the marks of the case before must go.
        uc.recorded.assign(uc.recorded.size(), 0);
        MAG_WRITE(job, uc, ph);
        cases.push_back(c);
    }
    // The file is read once, after all cases have been written. Cases and records are then matched
    // by order alone, so each case must add exactly one MOMR record.
    const std::string rpa = Rpa();
    std::size_t at = 0;
    for (auto& c : cases) {
        at = rpa.find("MOMR ", at);
        ASSERT_NE(at, std::string::npos);
        // The offsets 11 and 9 skip the keyword, and on the MOMR line the label too. The 50
        // characters that follow are five fields of ten, the fourth of which is the modulus. SIGM
        // is searched from the current MOMR, which keeps values and deviations of one atom
        // together.
        std::istringstream mom(rpa.substr(at + 11, 50)), sig(rpa.substr(rpa.find("SIGM", at) + 9, 50));
        ++at;
        float v[5]{}, s[5]{};
        for (int i = 0; i < 5; ++i) mom >> v[i], sig >> s[i];
        EXPECT_NEAR(v[3], c["modulus"][0], 2e-5 * c["modulus"][0]);
        EXPECT_NEAR(s[3], c["sigma"][0], 0.05 * c["sigma"][0]);
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The cone and helix lines: the refined columns as they stand.
TEST_F(Mag_Write_Test, ConicalAndHelixLines) {
    job.stfac.phase[0].Jbt = 5;
    // Columns 6 to 10 get 3, 3.5, 4, 4.5 and 5, all different, so exchanged columns show in the
    // text.
    for (int k = 6; k <= 10; ++k) Atom_Slot(1, k, 0.5f * float(k));
    Atom_Slot(2, 6, 1.5f);
    Out();
    Sum();
    MAG_WRITE(job, uc, ph);
    // The axis angles in columns 9 and 10 belong to the whole cone and are listed with the first
    // atom only. Fe2 therefore has one line here where Fe1 has two.
    EXPECT_EQ(Out(),
              "\n =>   Magnetic Parameters of the Conical Structure:\n"
              " Atom       Moment      dmom     Sigmom   ConeAng  dConeAng  SigConeAng  MagPh    dMagPh   SigMagPh\n"
              "             PhiAx    dPhiAx   SigPhiAx   ThetaAx  dThetaAx  SigThetaAx   (First atom only)\n\n"
              " Fe1       3.000000  0.000000  0.000000  3.500000  0.000000  0.000000  4.000000  0.000000  0.000000\n"
              "           4.500000  0.000000  0.000000  5.000000  0.000000  0.000000\n"
              " Fe2       1.500000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000\n");
    EXPECT_EQ(Sum(),
              "\n ==>  Magnetic Parameters of the Conical Structure:\n\n"
              " Atom        Moment   ConeAng     MagPh     PhiAx   ThetaAx\n"
              "              Sigma     Sigma     Sigma     Sigma     Sigma\n\n"
              " Fe1         3.0000    3.5000    4.0000    4.5000    5.0000\n"
              "             0.0000    0.0000    0.0000    0.0000    0.0000\n"
              " Fe2         1.5000    0.0000    0.0000\n"
              "             0.0000    0.0000    0.0000\n");
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// An imaginary part is listed when the atom's vector is not equivalent to
// its negative.
TEST_F(Mag_Write_Test, ImaginaryComponentsOfANonEquivalentVector) {
    job.codes.Atom_Level[0] = 2;
    // Vek counts propagation vectors from 1, so Fe1 uses the first entry, 0 for not equivalent,
    // and Fe2 the second.
    job.setup.phase[0].KeqMinusK = {0, 1};
    job.atoms.Vek[0] = 1;
    job.atoms.Vek[1] = 2;   // equivalent: no imaginary lines
    Atom_Slot(1, 6, 2.0f);
    Atom_Slot(1, 11, 1.5f);
    // Fe2 gets an imaginary part that is not zero, so its missing lines can be explained only by
    // its vector and not by an empty column.
    Atom_Slot(2, 11, 1.0f);
    Out();
    MAG_WRITE(job, uc, ph);
    const std::string out = Out();
    EXPECT_NE(out.find("\n           0.000  0.000  0.000   0.000  0.000  0.000   1.500  0.000  0.000   1.5000   0.0000  "
                       "0.0000 0.0000 0.0000-> Imaginary components\n"),
              std::string::npos)
        << out;
    // The first and last occurrence coincide, so the listing has just one imaginary line, that of
    // Fe1.
    EXPECT_EQ(out.find("Imaginary"), out.rfind("Imaginary"));
    const std::string rpa = Rpa();
    EXPECT_NE(rpa.find("MOMI Fe1      0.00000   0.00000   1.50000   1.50000\n"), std::string::npos) << rpa;
    EXPECT_EQ(rpa.find("MOMI Fe2"), std::string::npos);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// Spherical and helix lines written out from their edit descriptors.
TEST_F(Mag_Write_Test, SphericalAndHelixLines) {
    job.stfac.phase[0].Jbt = -1;
    ph.spherical_moment = true;
    job.phase.phase[0].Nat = 1;
    // With theta = 0 the moment points along c whatever phi is, so the second summary line must
    // read 0, 0 and 3.
    Atom_Slot(1, 6, 3.0f);
    Atom_Slot(1, 7, 30.0f);
    Atom_Slot(1, 8, 0.0f);
    Atom_Slot(1, 12, 0.5f);
    Out();
    Sum();
    MAG_WRITE(job, uc, ph);
    EXPECT_EQ(Out(),
              "\n\n => Magnetic moment parameters, shifts, and standard deviations\n\n"
              " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe   MPhas dMPhas sMPhas \n"
              " Fe1        3.000   0.000   0.000   30.000   0.000   0.000    0.000   0.000   0.000  0.5000 0.0000 0.0000\n");
    EXPECT_EQ(Sum(),
              "\n ==> MAGNETIC MOMENT PARAMETERS:\n\n"
              "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas\n"
              "          Mx      sMx      My      sMy      Mz      sMz\n\n"
              " Fe1       3.000( 0.000)   30.000( 0.000)    0.000( 0.000)    0.5000(   0)\n"
              "        0.000( 0.000)    0.000( 0.000)    3.000( 0.000) \n");

    // The spherical flag stays set, which gives the helix its own headings. With the flag off the
    // same lines appear under the Cartesian headings, as
    // NonSphericalHelixTakesTheCartesianHeadingsWithHelixLines checks. Column 12 still holds 0.5
    // and is listed as Phas.
    job.stfac.phase[0].Hel = 2;
    for (int k = 6; k <= 10; ++k) Atom_Slot(1, k, float(k));
    // The lengths before the second call mark where its text begins, so the spherical lines
    // checked above are left out.
    const std::size_t o = Out().size(), s = Sum().size();
    MAG_WRITE(job, uc, ph);
    EXPECT_EQ(Out().substr(o),
              "\n\n => Magnetic moment parameters, shifts, and standard deviations\n"
              "  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi\n"
              "          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas\n"
              " Fe1     6.000000  0.000000  0.000000  7.000000  0.000000  0.000000  8.000000  0.000000  0.000000\n"
              "           9.000000  0.000000  0.000000 10.000000  0.000000  0.000000  0.500000  0.000000  0.000000\n");
    EXPECT_EQ(Sum().substr(s),
              "\n\n => Magnetic moment parameters and standard deviations\n"
              "   Atom       Mr        Mi       Chi       Phi     Theta      Phas\n"
              "             sMr       sMi      sChi      sPhi    sTheta     sPhas\n"
              " Fe1       6.0000    7.0000    8.0000    9.0000   10.0000    0.5000\n"
              "             0.0000    0.0000    0.0000    0.0000    0.0000    0.0000\n");
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// Basis-function coefficients: a deviation of 0.00006 lists 1 (rounded)
// where a Cartesian phase would list 0; ten indicators take two lines.
TEST_F(Mag_Write_Test, BasisFunctionLinesAndIndicators) {
    job.stfac.phase[0].Isy = -2;
    job.phase.phase[0].Nat = 1;
    job.phase.phase[0].N_Bas = 10;
    // The array has twelve entries, but N_Bas limits the list to the first ten.
    job.phase.phase[0].Real_Imag_Ind = {0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
    const int n = Parameter(0.0f, 0.00006f);
    Atom_Slot(1, 6, 0.25f, n);
    Atom_Slot(1, 12, 0.5f);
    Out();
    Sum();
    MAG_WRITE(job, uc, ph);
    // Nine indicators fit on the first line. The tenth goes to the next, where its two-digit
    // number overflows a field of one digit and prints as an asterisk, as a Fortran edit
    // descriptor would. The coefficients themselves are listed for nine columns, followed by the
    // phase.
    EXPECT_EQ(Sum(),
              "\n\n ==>  COEFFICIENTS OF BASIS VECTORS: \n\n"
              "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients\n"
              "        C1:0    C2:1    C3:0    C4:0    C5:0    C6:0    C7:0    C8:0    C9:1  \n"
              "  C*:1  \n \n"
              "   Fe1    C1=   0.2500(   1) C2=   0.0000(   0) C3=   0.0000(   0)\n"
              "          C4=   0.0000(   0) C5=   0.0000(   0) C6=   0.0000(   0)\n"
              "          C7=   0.0000(   0) C8=   0.0000(   0) C9=   0.0000(   0)\n"
              "          Phase/2pi=   0.5000(   0)\n");
    const std::string out = Out();
    EXPECT_NE(out.find("   Fe1     0.250000  0.000000  0.000060  0.000000"), std::string::npos) << out;
    EXPECT_NE(out.find("\n           0.500000  0.000000  0.000000\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// A mode-built moment: columns 6..8 plus amplitude x coefficient x
// polarisation x cell length; the variance of a refined amplitude grows by
// m^2 RJAC (p c L)^2; an atom without a mode record keeps its columns.
TEST_F(Mag_Write_Test, MomentsFromMagneticModes) {
    job.stfac.phase[0].Jbt = -6;
    auto& pm = job.modes.phase[0];
    pm.N_amplitudes = 1;
    pm.N_magnetic_amplitudes = 1;
    pm.Magnetic_Amplitudes_Refined = true;
    pm.Magnetic_Modes.push_back({1, "Fe1", "mGM1", 0.5f, {0.0f, 0.0f, 0.25f}});
    // The magnetic amplitudes follow the N_amplitudes ordinary ones. With one of those, the first
    // magnetic amplitude is in slot 2.
    const std::size_t slot = Phase_Params::Index(1, Phase_Slot::Amplitude(2), 1);
    job.phase_params.value[slot] = 2.0f;
    job.phase_params.number[slot] = Parameter(0.0f, 0.1f);
    // The multiplier enters the variance squared, so its sign must have no effect: (-2)^2 x 0.1^2
    // = 0.04.
    job.phase_params.code[slot] = -2.0f;
    Atom_Slot(1, 6, 1.0f);
    Atom_Slot(2, 7, 0.5f);
    MAG_WRITE(job, uc, ph);
    const auto& M = job.output.MAG_MOMENT_LIST[0];
    const auto& S = job.output.MAG_MOMENT_SIGMA[0];
    EXPECT_FLOAT_EQ(M[0][0], 1.0f);
    EXPECT_FLOAT_EQ(M[0][2], 2.0f * 0.5f * 0.25f * 4.0f);
    // sqrt(4 x 0.01 x (0.25 x 0.5 x 4)^2) = 0.1.
    EXPECT_NEAR(S[0][2], 0.1f, 1e-6f);
    EXPECT_EQ(M[1][1], 0.5f);
    EXPECT_EQ(S[1][1], 0.0f);
    // The modulus of (1, 0, 1) is 1.4142. Only z has a deviation, so the modulus gets 0.1 x 1 /
    // 1.4142 = 0.0707.
    EXPECT_NE(Sum().find(" Fe1       1.0000  0.0000   0.0000  0.0000   1.0000  0.1000   1.4142   0.0707 \n"), std::string::npos)
        << Sum();
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// Two modes along c on one atom, amplitudes with deviations 0.1 and 0.2
// correlated at -0.5: Mz = (A1 + A2) t with t = 0.25 x 0.5 x 4 = 0.5, so
// sigma(Mz) = t sqrt(0.01 + 0.04 - 2 x 0.01) = 0.0866 (0.1118 without the
// correlation), and the modulus, along c, has the same.
TEST_F(Mag_Write_Test, ModeMomentsCarryTheAmplitudesCorrelation) {
    job.stfac.phase[0].Jbt = -6;
    auto& pm = job.modes.phase[0];
    pm.N_amplitudes = 1;
    pm.N_magnetic_amplitudes = 2;
    pm.Magnetic_Amplitudes_Refined = true;
    pm.Magnetic_Modes.push_back({1, "Fe1", "mGM1", 0.5f, {0.0f, 0.0f, 0.25f}});
    pm.Magnetic_Modes.push_back({2, "Fe1", "mGM2", 0.5f, {0.0f, 0.0f, 0.25f}});
    for (int k = 1; k <= 2; ++k) {
        const std::size_t slot = Phase_Params::Index(1, Phase_Slot::Amplitude(1) + k, 1);
        // The amplitudes are 1 and 2, so Mz = (1 + 2) x 0.5 = 1.5.
        job.phase_params.value[slot] = float(k);
        job.phase_params.number[slot] = Parameter(0.0f, 0.1f * float(k));
        job.phase_params.code[slot] = 1.0f;
    }
    // The covariance is the correlation times both deviations, -0.5 x 0.1 x 0.2 = -0.01. It is set
    // on both sides of the diagonal because the matrix is symmetric.
    job.work.lsq.RJAC(0, 1) = job.work.lsq.RJAC(1, 0) = -0.01f;
    MAG_WRITE(job, uc, ph);
    EXPECT_NEAR(job.output.MAG_MOMENT_LIST[0][0][2], 1.5f, 1e-6f);
    EXPECT_NEAR(job.output.MAG_MOMENT_SIGMA[0][0][2], 0.5 * std::sqrt(0.03), 1e-6);
    EXPECT_NE(Sum().find(" Fe1       0.0000  0.0000   0.0000  0.0000   1.5000  0.0866   1.5000   0.0866 \n"), std::string::npos)
        << Sum();
}

// The magnetisation of a mode-built phase weighs each moment by its
// occupancy as the occupation modes change it.
TEST_F(Mag_Write_Test, ModeBuiltMagnetisationWithOccupationModes) {
    job.stfac.phase[0].Jbt = -6;
    job.modes.Symmetry_Modes_Present = true;
    auto& pm = job.modes.phase[0];
    pm.N_magnetic_amplitudes = 1;
    pm.N_scalar_amplitudes = 1;
    pm.Magnetic_Amplitudes_Refined = pm.Scalar_Amplitudes_Refined = true;
    pm.Scalar_Modes.push_back({1, "Fe1", "GM1", 0.5f});
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(2), 1)] =
        0.4f;  // after the one magnetic amplitude
    auto& g = job.crystal.phase[0].MGp;
    g.Multip = 1;
    g.MSymOp.resize(1);
    g.MSymOp[0].Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // The mode raises this occupancy from 0.3 to 0.3 + 0.5 x 0.4 = 0.5, so Fe1 contributes 1.0
    // along a. Using the unmodified column would give 0.6.
    Atom_Slot(1, 5, 0.3f);
    Atom_Slot(1, 6, 2.0f);
    Atom_Slot(2, 5, 1.0f);
    Atom_Slot(2, 8, 1.0f);
    Sum();
    MAG_WRITE(job, uc, ph);
    // (0.3 + 0.5 x 0.4) x (2, 0, 0) + 1 x (0, 0, 1).
    EXPECT_NE(Sum().find(" => Magnetization Vector per unit cell:   1.000( 0.000)    0.000( 0.000)    1.000( 0.000) \n"),
              std::string::npos)
        << Sum();
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST_F(Mag_Write_Test, NonSphericalHelixTakesTheCartesianHeadingsWithHelixLines) {
    job.stfac.phase[0].Hel = 2;
    job.phase.phase[0].Nat = 1;
    for (int k = 6; k <= 10; ++k) Atom_Slot(1, k, float(k));
    Out();
    MAG_WRITE(job, uc, ph);
    const std::string out = Out();
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(out.rfind("\n\n => Magnetic moment parameters, shifts, and standard deviations\n\n Atom        Mx", 0), 0u) << out;
    EXPECT_NE(out.find(" Fe1     6.000000  0.000000  0.000000  7.000000"), std::string::npos) << out;
    EXPECT_EQ(Pending_Message(job).find("MAG_WRITE"), std::string::npos);
}

// A magnetic phase can take its atom positions from a nuclear phase described by symmetry modes.
// The displaced positions are copied to magnetic atoms with the same label, and the host's own
// columns stay at the parent positions.
TEST_F(Mag_Write_Test, MagneticPhaseFollowsTheDisplacedPositionsOfItsModeHost) {
    // Phase 1: the symmetry-mode host, Fe1 displaced by amplitude 0.2 x
    // coefficient 0.5 x (0.1, -0.2, 0.04) on top of (0.25, 0.30, 0.10).
    job.kvc.Nph = 2;
    job.modes.Symmetry_Modes_Present = true;
    job.stfac.phase[0].Jbt = -6;
    // The name carries "magph2", the link to phase 2 that Magph_Host finds.
    job.phase.phase[0].Name = "Nuclear magph2 host";
    job.phase.phase[0].Nat = 2;
    job.atoms.N_t[0] = job.atoms.N_t[1] = 0;
    job.atoms.Label[0] = "Fe1";
    job.atoms.Label[1] = "O1";
    Atom_Slot(1, 1, 0.25f);
    Atom_Slot(1, 2, 0.30f);
    Atom_Slot(1, 3, 0.10f);
    Atom_Slot(2, 1, 0.5f);
    job.modes.phase[0].Vector_Modes.push_back({1, "Fe1", "GM1", 0.5f, {0.1f, -0.2f, 0.04f}});
    // O1 moves far along x but has no namesake in phase 2. It is the second atom of the host, as
    // Fe7 is of the magnetic phase, so matching by position in the list would move Fe7 and fail
    // below.
    job.modes.phase[0].Vector_Modes.push_back({1, "O1", "GM1", 1.0f, {1.0f, 0.0f, 0.0f}});
    V(Phase_Slot::Amplitude(1)) = 0.2f;
    // Phase 2: the magnetic phase, Fe1 with a match and Fe7 without one.
    job.phase.phase[1].Name = "Magnetic";
    job.phase.phase[1].Nat = 2;
    job.stfac.phase[1].Jbt = 1;
    job.atoms.Label[2] = "Fe1";
    job.atoms.Label[3] = "Fe7";
    job.atoms.N_t[2] = job.atoms.N_t[3] = 1;
    for (int a : {3, 4})
        for (int k = 1; k <= 3; ++k) Atom_Slot(a, k, 0.0f);
    ph.phase = 2;
    // The atoms of all phases share one table. Phase 1 occupies atoms 1 and 2, so phase 2 starts
    // at atom 3.
    ph.atom_offset = 2;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, job.crystal.phase[1].Cell);
    EXPECT_EQ(Magph_Host(job, 2, true), 1);
    MAG_WRITE(job, uc, ph);
    // The displacement is amplitude x coefficient x direction: 0.25 + 0.01 = 0.26, 0.30 - 0.02 =
    // 0.28 and 0.10 + 0.004 = 0.104.
    EXPECT_NEAR(A(3, 1), 0.25f + 0.2f * 0.5f * 0.1f, 1e-6f);
    EXPECT_NEAR(A(3, 2), 0.30f - 0.2f * 0.5f * 0.2f, 1e-6f);
    EXPECT_NEAR(A(3, 3), 0.10f + 0.2f * 0.5f * 0.04f, 1e-6f);
    EXPECT_EQ(A(4, 1), 0.0f);
    EXPECT_EQ(A(1, 1), 0.25f) << "the host's own atoms keep their parent positions";
    // A host that is not a symmetry-mode phase gives no link.
    job.stfac.phase[0].Jbt = 0;
    // With the third argument true, only a host with symmetry modes is accepted. Without it the
    // link by name is still found.
    EXPECT_EQ(Magph_Host(job, 2, true), 0);
    EXPECT_EQ(Magph_Host(job, 2), 1);
    // The first call left 0.26 here. Putting the coordinate back to zero lets the last check show
    // that the second call copied nothing.
    Atom_Slot(3, 1, 0.0f);
    MAG_WRITE(job, uc, ph);
    EXPECT_EQ(A(3, 1), 0.0f);
}

}  // namespace
}  // namespace Korvel
