// The profile slots of a phase in a pattern after a cycle: the repairs of
// impossible values (with and without limits, every slot of a repaired
// parameter halved), the cell with its exact angles, volume variance and
// record, the propagation vectors, and the profile listing's layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cycle/step_ranges.hpp"
#include "cycle/tests/case_file.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/code_numbering.hpp"
#include "state/output_tables.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/profile_job.hpp"
#include "update/update.hpp"

namespace Korvel {
namespace {

struct Profile_Job : Testing::Setup_Job {
    Update_Cycle uc;
    Profile_Job() {
        job.dims.NumPATT = 2;
        job.kvc.Nph = 1;
        job.kvc.NCY = 3;
        job.codes.NUM_LSQ_PARAMS = 20;
        job.phase.phase[0].Name = "Phase";
        job.phase.phase[0].Laue = 14;
        job.phase.phase[0].Str = 1;
        for (int n = 1; n <= 2; ++n) {
            job.phase.In_Pattern(1, n).Contribution = 1;
            job.phase.In_Pattern(1, n).Npr = 7;
            Testing::Give_Cell(job, 1, n, {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f});
        }
        V(Phase_Slot::Scale) = 1.0f;  // a positive scale
        uc.recorded.assign(std::size_t(job.dims.MaxPARAM) + 1, 0);
        uc.list_flag = true;
        uc.cycle = 2;
    }
    float& V(int k, int n = 1) { return job.phase_params.value[Phase_Params::Index(1, k, n)]; }
    float& C(int k, int n = 1) { return job.phase_params.code[Phase_Params::Index(1, k, n)]; }
    void Refine(int k, int num, float m, float vx, float var = 0.01f, int n = 1) {
        job.phase_params.number[Phase_Params::Index(1, k, n)] = num;
        C(k, n) = m;
        job.work.param.VX(std::size_t(num - 1)) = vx;
        job.work.lsq.RJAC(std::size_t(num - 1), std::size_t(num - 1)) = var;
    }
    void Update(int n = 1) {
        NEW_PROFILE_PARAMETERS(job, uc, n, 1);
        HALVE_REPAIRED_MULTIPLIERS(job, uc);
    }
};

struct Profile_Test : ::testing::Test, Profile_Job {};

// The warning a case expects in the listing, or none at all (nullptr).
void Expect_Only_Warning(const std::string& out, const char* warning) {
    if (warning) {
        EXPECT_NE(out.find(warning), std::string::npos) << out;
    } else {
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    }
}

// A step of `vx` on slot `slot` refined from `start`: the value it leaves
// (also recorded, with the shift taken), the multiplier kept, the warning.
struct Step_Case {
    const char* what;
    int slot;
    float start, vx, value;
    const char* warning;  // nullptr: moved whole
};

void Expect_Step(Profile_Job& t, const Step_Case& c) {
    t.V(c.slot) = c.start;
    t.Refine(c.slot, 1, 1.0f, c.vx);
    t.Update();
    EXPECT_FLOAT_EQ(t.V(c.slot), c.value);
    EXPECT_FLOAT_EQ(t.job.work.param.VALX(1), c.value);
    EXPECT_NEAR(t.job.work.param.DVX(0), c.value - c.start, 1.0e-6f);
    EXPECT_FLOAT_EQ(t.C(c.slot), 1.0f);
    Expect_Only_Warning(t.Out(), c.warning);
}

// The checks right after a shift, limited or not.
TEST_F(Profile_Test, ChecksAfterTheShiftRepairAndRecord) {
    struct Case {
        const char* what;
        int slot, npr, uni, iabscor, res, nre;
        float start, vx;
        float value, sigma;   // after the cycle
        const char* warning;  // nullptr: left as shifted
    };
    const Case cases[] = {
        {"X < 0 with Npr 7", 15, 7, 0, 2, 0, 0, 0.01f, -0.05f, 0.0001f, 1.0f, " WARNING, parameter X < 0"},
        {"X < 0 through the limits", 15, 7, 0, 2, 0, 1, 0.01f, -0.05f, 0.0001f, 1.0f,
         " WARNING, parameter X < 0"},
        {"X < 0 with Npr 5 is kept", 15, 5, 0, 2, 0, 0, 0.01f, -0.05f, -0.04f, 0.1f, nullptr},
        {"L_Aniso_Strain", 33, 4, 0, 2, 0, 0, 0.01f, -0.05f, 0.00001f, 1.0f,
         " WARNING, parameter L_Aniso_Strain"},
        {"Y < 0", 16, 7, 0, 2, 0, 0, 0.01f, -0.05f, 0.0001f, 1.0f, " WARNING, parameter Y < 0"},
        {"TOF absorption from 0", 41, 5, 1, 4, 0, 0, 0.0f, -0.05f, 0.0001f, 1.0f,
         " WARNING, Absorption parameter < 0"},
        {"gamma-1 back to the previous value", 47, 5, 1, 2, 0, 0, 0.01f, -0.05f, 0.01f, 0.0f,
         " WARNING, Lorentzian gamma-1 < 0"},
        {"gamma-1 with a resolution file is kept", 47, 5, 1, 2, 1, 0, 0.01f, -0.05f, -0.04f, 0.1f, nullptr},
        {"sigma-1", 4, 5, 1, 2, 0, 0, 0.01f, -0.05f, 0.01f, 0.0f, " WARNING, Gaussian sigma-1 < 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Profile_Job t;
        t.job.kvc.Nre = c.nre;
        if (c.nre) {
            auto& pa = t.job.work.param;
            pa.NUMPAR(0) = 1;
            pa.VLIM1(0) = -1.0f;
            pa.VLIM2(0) = 1.0f;
        }
        t.job.phase.In_Pattern(1, 1).Npr = c.npr;
        t.P().Uni = c.uni;
        t.P().Iabscor = c.iabscor;
        t.P().Res = c.res;
        t.V(c.slot) = c.start;
        t.Refine(c.slot, 1, 1.0f, c.vx);
        t.Update();
        EXPECT_NEAR(t.V(c.slot), c.value, 1e-7f);
        EXPECT_NEAR(t.job.work.param.VALX(1), c.value, 1e-7f);
        EXPECT_NEAR(t.job.work.param.SVALX(1), c.sigma, 1e-7f);
        EXPECT_FLOAT_EQ(t.C(c.slot), c.warning ? 0.5f : 1.0f);
        Expect_Only_Warning(t.Out(), c.warning);
    }
}

// The positive parameters measured by their ratio, of time-of-flight
// patterns too: a step stops at ten times the value before it, or at half
// of it on the way through 0, its multiplier left; the others move whole.
TEST_F(Profile_Test, RatioParametersStopAtTenTimesOrHalfTheirValue) {
    struct Case {
        Step_Case step;
        int uni, iabscor, nor;
    };
    const Case cases[] = {
        {{"TOF extinction grows", 17, 0.01f, 5.0f, 0.1f, " WARNING, Extinction parameter would grow beyond ten"}, 1, 2, 0},
        {{"TOF extinction through 0", 17, 0.01f, -0.05f, 0.005f,
          " WARNING, Extinction parameter <= 0, fixed to half its previous value"},
         1, 2, 0},
        {{"TOF absorption grows", 41, 0.2f, 30.0f, 2.0f, " WARNING, Absorption parameter would grow beyond ten"}, 1, 2, 0},
        {{"TOF second absorption term through 0", 42, 0.1f, -1.0f, 0.05f, " WARNING, Absorption parameter <= 0, fixed to half"},
         1, 1, 0},
        {{"TOF slot 42 without its absorption model", 42, 0.1f, 5.0f, 5.1f, nullptr}, 1, 2, 0},
        {{"the eta of a constant-wavelength pattern", 17, 0.5f, 10.0f, 10.5f, nullptr}, 0, 2, 0},
        {{"the exponential model's G1", 12, 0.2f, 5.0f, 5.2f, nullptr}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step.what);
        Profile_Job t;
        t.job.phase.In_Pattern(1, 1).Npr = c.uni == 1 ? 9 : 5;
        t.P().Uni = c.uni;
        t.P().Iabscor = c.iabscor;
        t.P().Nor = c.nor;
        Expect_Step(t, c.step);
    }
}

// A March-Dollase G1 steps by at most twice or half its value, and so do
// S_L and D_L of an axial-divergence shape (a step took them from 0.001 and
// 0.02 to 0.67 and -0.017, Chi2 from 1.34 to 160); the update stops there
// what the cycle's step left beyond.
TEST_F(Profile_Test, FlatFactorStepsStayWithinTwiceOrHalf) {
    struct Case {
        Step_Case step;
        int laue, nor, npr;
    };
    const char* ratio = " WARNING, M-D Pref. Or. parameter would go beyond twice or half its previous value";
    const char* s_l = " WARNING, Asymmetry parameter S_L would go beyond twice or half its previous value";
    const char* d_l = " WARNING, Asymmetry parameter D_L would go beyond twice or half its previous value";
    const int axis1 = Phase_Slot::PO_MDol(1), sl = Phase_Slot::Shp1, dl = Phase_Slot::Shp2;
    const Case cases[] = {
        {{"cubic, from 1", 12, 1.0f, 43021.0f, 2.0f, ratio}, 14, 1, 7},
        {{"cubic, near 1, through 0", 12, 1.002f, -1.097f, 0.501f, ratio}, 13, 1, 7},
        {{"cubic, below 1, across it", 12, 0.989f, 0.211f, 1.2f, nullptr}, 14, 1, 7},
        {{"orthorhombic, from 1", 12, 1.0f, 43021.0f, 2.0f, ratio}, 3, 1, 7},
        {{"orthorhombic, through 0", 12, 1.002f, -1.097f, 0.501f, ratio}, 3, 1, 7},
        {{"orthorhombic, a real step", 12, 0.9f, 0.33f, 1.23f, nullptr}, 3, 1, 7},
        {{"cubic, an axis of the multi-axial model", axis1, 1.01f, 3.0f, 2.02f, ratio}, 14, 2, 7},
        {{"cubic, the exponential model", 12, 0.2f, 5.0f, 5.2f, nullptr}, 14, 0, 7},
        {{"S_L from near 0", sl, 0.001f, 0.66847f, 0.002f, s_l}, 3, 0, 7},
        {{"D_L through 0", dl, 0.02f, -0.036535f, 0.01f, d_l}, 3, 0, 7},
        {{"D_L a real step", dl, 0.02f, 0.01f, 0.03f, nullptr}, 3, 0, 7},
        {{"slot 41 of a shape without axial asymmetry", sl, 0.001f, 0.66847f, 0.66947f, nullptr}, 3, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step.what);
        Profile_Job t;
        t.job.phase.phase[0].Laue = c.laue;
        t.job.phase.In_Pattern(1, 1).Npr = c.npr;
        t.P().Nor = c.nor;
        t.job.profile.In_Pattern(1, 1).naxes = 1;
        t.job.profile.In_Pattern(1, 1).N_Int_steps = 2;
        Expect_Step(t, c.step);
    }
}

// The range of the cycle's step for a cubic phase's G1, whose averaged
// factor has no slope at 1 (the step, solved with a derivative near 0 there,
// is far longer than its linear model holds for): where the data do not
// determine it, half its distance from 1, none from 1 itself (the steps of
// the cubic SiC of the SiC + Zn pattern that took Chi2 from 1.336 to 84.1
// and to 2.67, 1.0015 by -0.734 and 1.0021 to half of it, come to 1 by
// halves); where they do, or for a phase of lower symmetry, twice or half.
TEST_F(Profile_Test, ACubicG1TheDataDoNotDetermineMovesByHalfItsDistanceFromOne) {
    struct Case {
        const char* what;
        int laue, nor, steps, slot;
        float before;
        bool determined;
        float low, high;
    };
    const int or1 = Phase_Slot::Or1, axis1 = Phase_Slot::PO_MDol(1);
    const Case cases[] = {
        {"from 1", 14, 1, 0, or1, 1.0f, false, 1.0f, 1.0f},
        {"near 1", 14, 1, 0, or1, 1.0015f, false, 1.00075f, 1.00225f},
        {"below 1, m-3", 13, 1, 0, or1, 0.989f, false, 0.9835f, 0.9945f},
        {"far from 1: the ratio first", 14, 1, 0, or1, 0.2f, false, 0.1f, 0.4f},
        {"determined", 14, 1, 0, or1, 1.0015f, true, 0.50075f, 2.003f},
        {"orthorhombic", 3, 1, 0, or1, 1.0015f, false, 0.50075f, 2.003f},
        {"an axis of the multi-axial model", 14, 2, 0, axis1, 1.01f, false, 1.005f, 1.015f},
        {"integrated over 3 azimuth steps", 14, 3, 3, axis1, 1.01f, false, 1.005f, 1.015f},
        {"integrated over 2 azimuth steps, not flat", 14, 3, 2, axis1, 1.01f, false, 0.505f, 2.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile_Job t;
        t.job.phase.phase[0].Laue = c.laue;
        t.job.phase.In_Pattern(1, 1).Npr = 7;
        t.P().Nor = c.nor;
        t.job.profile.In_Pattern(1, 1).naxes = 1;
        t.job.profile.In_Pattern(1, 1).N_Int_steps = c.steps;
        const Step_Range r = Slot_Step_Range(t.job, 1, 1, c.slot, c.before, c.determined);
        EXPECT_TRUE(r.limited);
        EXPECT_FLOAT_EQ(r.low, c.low);
        EXPECT_FLOAT_EQ(r.high, c.high);
    }
}

TEST_F(Profile_Test, RepairHalvesEverySlotOfTheParameterOnce) {
    for (int n = 1; n <= 2; ++n) {
        V(Phase_Slot::X, n) = 0.01f;
        Refine(15, 1, n == 1 ? 1.0f : 2.0f, -0.05f, 0.01f, n);
    }
    NEW_PROFILE_PARAMETERS(job, uc, 1, 1);
    // The tie holds in this cycle: pattern 2 moves by its own multiplier.
    NEW_PROFILE_PARAMETERS(job, uc, 2, 1);
    EXPECT_NEAR(V(Phase_Slot::X, 2), 0.0001f, 1e-7f);  // repaired too (0.01 - 0.1 < 0)
    HALVE_REPAIRED_MULTIPLIERS(job, uc);
    EXPECT_FLOAT_EQ(C(Phase_Slot::X, 1), 0.5f);
    EXPECT_FLOAT_EQ(C(Phase_Slot::X, 2), 1.0f);
}

TEST_F(Profile_Test, RepairsAfterTheUpdate) {
    struct Case {
        const char* what;
        int slot, nor;
        float start, value;
        const char* listing;
    };
    const Case cases[] = {
        {"fixed negative scale", 1, 0, -0.3f, 1.0e-10f,
         " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2"},
        {"Pref2 above 1", 13, 0, 1.3f, 1.0f, " WARNING, Fraction Pref. Or. parameter > 1"},
        {"Pref2 below 0 stays 0", 13, 0, -0.2f, 0.0f, " WARNING, Pref. Or. parameter < 0, fixed to 0.0"},
        {"March-Dollase below 0", 12, 1, -0.2f, 1.0f, " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0"},
        {"Rietveld-Toraya below 0 is kept", 12, 0, -0.2f, -0.2f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Profile_Job t;
        t.P().Nor = c.nor;
        t.V(c.slot) = c.start;
        t.C(c.slot) = 0.8f;  // not refined: the slot's own multiplier is halved
        t.Update();
        EXPECT_FLOAT_EQ(t.V(c.slot), c.value);
        EXPECT_FLOAT_EQ(t.C(c.slot), c.listing ? 0.4f : 0.8f);
        const std::string out = t.Out();
        if (c.listing) {
            EXPECT_NE(out.find(c.listing), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        }
    }
}

TEST_F(Profile_Test, IntegratedPhaseScaleFactorsReportedByNumber) {
    job.phase.In_Pattern(1, 1).Irf = 4;
    job.phase.phase[0].Str = 0;
    V(Phase_Slot::Strain(8)) = -1.0f;
    V(Phase_Slot::Or1) = -2.0f;
    V(Phase_Slot::Or2) = -1.0f;  // an extinction parameter, not a fraction here
    Update();
    EXPECT_FLOAT_EQ(V(Phase_Slot::Strain(8)), 1.0e-10f);
    EXPECT_FLOAT_EQ(V(Phase_Slot::Or1), 1.0e-10f);
    EXPECT_FLOAT_EQ(V(Phase_Slot::Or2), -1.0f);
    std::string screen;
    for (const auto& l : hooks->lines) screen += l + '\n';
    EXPECT_NE(screen.find("Negative Scale factor number:       6"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Negative Scale factor number:      25"), std::string::npos) << screen;
    const std::string out = Out();
    EXPECT_NE(out.find("\n ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#  1\n"), std::string::npos)
        << out;
}

TEST(Cell_Angles, SnapToRightAndHexagonalAngles) {
    std::array<float, 6> c{5, 5, 5, 89.99999f, 120.00001f, 90.0001f};
    Snap_Cell_Angles(c);
    EXPECT_EQ(c[3], 90.0f);
    EXPECT_EQ(c[4], 120.0f);
    EXPECT_EQ(c[5], 90.0001f);
}

// Cubic, A = B = C one parameter: V = A^(-3/2), so sigma V / V = 3 sigma a / a.
TEST(Cell_Volume, CubicDeviationIsThreeTimesTheRelativeLength) {
    const double A = 1.0 / 25.0, s = 1.0e-5;
    std::array<double, 36> cov{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cov[std::size_t(i + 6 * j)] = s * s;
    const double var = Cell_Volume_Variance({A, A, A, 0, 0, 0}, cov);
    const double sa_over_a = 0.5 * s / A;
    EXPECT_NEAR(std::sqrt(var) / 125.0, 3.0 * sa_over_a, 1e-9);
}

// The cases of cell_volume.py: Monte-Carlo deviations of V.
TEST(Cell_Volume, DeviationAgainstMonteCarlo) {
    if (!std::getenv("KORVEL_VOLUME_CASES")) GTEST_SKIP() << "run by cell_volume.py";
    int seen = 0;
    for (const auto& file : Testing::Case_Files("KORVEL_VOLUME_CASES")) {
        Testing::Case c = Testing::Read_Case(file);
        ++seen;
        std::array<double, 6> g{};
        std::array<double, 36> cov{};
        for (int i = 0; i < 6; ++i) g[std::size_t(i)] = c["metric"][std::size_t(i)];
        for (int i = 0; i < 36; ++i) cov[std::size_t(i)] = c["cov"][std::size_t(i)];
        const double mc = c["sigma"][0];
        EXPECT_NEAR(std::sqrt(Cell_Volume_Variance(g, cov)), mc, 0.03 * mc) << file;
    }
    EXPECT_EQ(seen, 3);
}

TEST_F(Profile_Test, CellRecordVolumeAndListing) {
    // A hexagonal cell refined from a = 5 to 5.01, c = 8: a and c recorded,
    // zero angle deviations in the record.
    job.phase.phase[0].Laue = 12;
    job.profile.In_Pattern(1, 1).Cell = {5.0f, 5.0f, 8.0f, 90.0f, 90.0f, 120.0f};
    const auto g = Testing::Metric_Of({5.01f, 5.01f, 8.0f, 90.0f, 90.0f, 120.0f});
    const int num[6] = {1, 1, 2, 0, 0, 1};
    const float m[6] = {1, 1, 1, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        V(Phase_Slot::Cell_A + i) = float(g[std::size_t(i)]);
        job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Cell_A + i, 1)] = num[i];
        C(Phase_Slot::Cell_A + i) = m[i];
    }
    job.work.lsq.RJAC(0, 0) = 1.0e-12f;
    job.work.lsq.RJAC(1, 1) = 1.0e-12f;
    uc.summary_flag = true;
    job.kvc.Rpa = 1;
    OPEN_RUN_FILE(job, 4, 0, 1);
    Update();
    CLOSE_RUN_FILE(job, 2);
    const auto& cell = job.profile.In_Pattern(1, 1).Cell;
    EXPECT_NEAR(cell[0], 5.01f, 2e-5f);
    EXPECT_EQ(cell[5], 120.0f);
    EXPECT_NEAR(job.work.param.VALX(1), 5.01f, 2e-5f);
    EXPECT_NEAR(job.work.param.VALX(2), 8.0f, 2e-5f);
    const auto& rec = job.crystal.phase[0].Cell;
    EXPECT_NEAR(rec.lengths[0], 5.01f, 2e-5f);
    EXPECT_EQ(rec.angle_sigmas[0] + rec.angle_sigmas[1] + rec.angle_sigmas[2], 0.0f);
    EXPECT_GT(rec.length_sigmas[0], 0.0f);
    EXPECT_EQ(rec.frame_code, 'A');
    const std::size_t t = Output_Tables::Index(1, 1);
    EXPECT_NEAR(job.output.VOL[t], 5.01 * 5.01 * 8.0 * std::sqrt(3.0) / 2.0, 1e-3);
    EXPECT_GT(job.output.VAR_VOL[t], 0.0f);
    const std::string out = Out(), sum = Sum(), rpa = Testing::Read_File("job.rpa");
    // The listed cell shift is the direct one, 0.01 in a.
    EXPECT_NE(out.find(" => Cell parameters: \n        5.010000    0.010000"), std::string::npos) << out;
    EXPECT_NE(sum.find("\n => Cell parameters      :\n                              5.01000"),
              std::string::npos)
        << sum;
    EXPECT_NE(rpa.find("CELL    5.01000   5.01000   8.00000  90.00000  90.00000 120.00000\n"),
              std::string::npos)
        << rpa;
    EXPECT_NE(rpa.find("\nNNVK     0\n"), std::string::npos) << rpa;
    // Str 1: the values stop after XYPA and the keyword STRA stands alone.
    EXPECT_NE(rpa.find("\nXYPA "), std::string::npos) << rpa;
    EXPECT_NE(rpa.find("\nSTRA \n"), std::string::npos) << rpa;
    // Str 1 without a Laue code: the microstructure stage lists the
    // generalized strain STRAIN computes, and nothing is left pending.
    EXPECT_NE(out.find("\n\n => Generalized strain parameters:\n"), std::string::npos) << out;
    EXPECT_TRUE(job.run.pending.empty());
}

TEST(Refused_Cell, EndsTheRunNamingPhaseAndCycle) {
    // No metric at all, and one that is not positive definite.
    for (const std::array<float, 6> g :
         {std::array<float, 6>{}, std::array<float, 6>{0.04f, 0.04f, 0.04f, -0.08f, -0.08f, -0.08f}}) {
        Profile_Job t;
        for (int k = 6; k <= 11; ++k) t.V(k) = g[std::size_t(k - 6)];
        const std::string stop = Testing::Stop_Of([&] { t.Update(); });
        EXPECT_NE(stop.find("phase  1 in cycle   2"), std::string::npos) << stop;
    }
}

TEST_F(Profile_Test, PropagationVectorsDeviationAndListing) {
    job.phase.phase[0].Nvk = 2;
    job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    job.setup.phase[0].KeqMinusK = {0, 1};
    auto& kc = job.codes.Kvec[0];
    kc.code = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    kc.number = {{3, 0, 0}, {0, 0, 0}};
    job.work.param.VX(2) = 0.02f;
    job.work.lsq.RJAC(2, 2) = 0.0004f;
    uc.summary_flag = true;
    Update();
    EXPECT_NEAR(job.crystal.phase[0].Kvec[0][0], 0.51f, 1e-6f);
    // The multiplier enters the deviation: 0.5 x 0.02.
    EXPECT_NEAR(job.work.param.SVALX(3), 0.01f, 1e-7f);
    const std::string out = Out(), sum = Sum();
    EXPECT_NE(out.find(" => Propagation Vector  1 [K]=  0.5100  0.0100  0.0100 "), std::string::npos) << out;
    EXPECT_EQ(out.find(" => Propagation Vector  2"), std::string::npos) << out;
    EXPECT_NE(sum.find("    1   0.51000   0.00000   0.00000 ->K non-equivalent to -K (1/2 * Fourier_C)\n"),
              std::string::npos)
        << sum;
    EXPECT_NE(sum.find("    2   0.00000   0.50000   0.00000 -> K equivalent to -K \n"), std::string::npos)
        << sum;
}

TEST_F(Profile_Test, ListingLayouts) {
    struct Case {
        const char* what;
        int irf, str, domains, uni;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases{
        {"Str 0 narrows Eta",
         0,
         0,
         0,
         0,
         {" => Eta(p-Voigt) or m(Pearson VII):   0.000000  0.000000  0.000000\n",
          " => Strain parameters: \n"},
         {}},
        {"Str 1 keeps Eta wide",
         0,
         1,
         0,
         0,
         {" => Eta(p-Voigt) or m(Pearson VII):     0.000000"},
         {" => Strain parameters"}},
        {"Irf -4 keeps the profile heading",
         -4,
         0,
         0,
         0,
         {" ==> PROFILE PARAMETERS FOR PATTERN#  1\n", " => Scale factors ( 1: 6): \n",
          " => Lambda/2 param: \n"},
         {" => Overall scale factor"}},
        {"Irf 4 with Str 1 writes both blocks",
         4,
         1,
         0,
         0,
         {" => Overall scale factor", " => Extinction Parameters: \n"},
         {}},
        {"three domains",
         4,
         0,
         3,
         0,
         {" => Domain Fractions ( 1: 5): \n",
          " => Domain Fraction  (  3):         0.500000        0.000000\n"},
         {" => Domain Fractions ( 6:11)"}},
        {"Laue pattern without lambda/2", 4, 0, 0, 10, {" => Extinction Parameters"}, {"Lambda/2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Profile_Job t;
        t.job.phase.In_Pattern(1, 1).Irf = c.irf;
        t.job.phase.phase[0].Str = c.str;
        t.job.phase.phase[0].N_Domains = c.domains;
        t.P().Uni = c.uni;
        t.V(Phase_Slot::Bover) = 0.2f;  // fractions 1 and 2: the third closes the sum
        t.V(Phase_Slot::U) = 0.3f;
        t.Update();
        const std::string out = t.Out();
        for (const auto& s : c.present) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
        for (const auto& s : c.absent) EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
    }
}

// The last of three domain fractions is 1 - f1 - f2: its deviation is that
// of the sum, sqrt(var1 + var2 + 2 cov12), here with correlation -0.5.
TEST_F(Profile_Test, LastDomainFractionCarriesTheCorrelations) {
    job.phase.In_Pattern(1, 1).Irf = 4;
    job.phase.phase[0].N_Domains = 3;
    V(Phase_Slot::Bover) = 0.2f;
    V(Phase_Slot::U) = 0.3f;
    Refine(2, 5, 1.0f, 0.0f, 4.0e-4f);
    Refine(3, 6, 1.0f, 0.0f, 9.0e-4f);
    job.work.lsq.RJAC(4, 5) = job.work.lsq.RJAC(5, 4) = -3.0e-4f;
    Update();
    const std::string out = Out();
    // sqrt(4e-4 + 9e-4 - 6e-4) = 0.026458; in quadrature it would be 0.036056.
    EXPECT_NE(out.find(" => Domain Fraction  (  3):         0.500000        0.026458\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace Korvel
