// The end-of-run calculations and files: partition, R-factors, weight
// fractions, reflection listing, profile file and the control-file rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_job.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "math/fixed_format.hpp"
#include "patterns/refinement_profile.hpp"
#include "output/output.hpp"
#include "output/profile_layouts.hpp"
#include "output/tests/output_cases.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/irf_data.hpp"
#include "state/kvc_frame.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_point.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {
namespace {

using Testing::Cycle_Job;

// A pattern of 400 points from 10 to 49.9 (step 0.1) with a linear
// background, one phase of pseudo-Voigt peaks (function 5, eta 0.4).
struct Peak_Job {
    Cycle_Job cj{1, 400, 0, 200};
    Profile_Shape_Tables shapes{NPATT};
    Job_State& job = *cj;
    Peak_Job() {
        job.kvc.Nph = 1;
        job.patt.pattern[0].Wdt = 8.0f;
        job.patt.pattern[0].Thmax = 49.9f;
        job.phase.In_Pattern(1, 1).Contribution = 1;
        job.phase_params.value[Phase_Params::Index(1, Phase_Params::Scale, 1)] = 2.0f;
        job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Shape1, 1)] = 0.4f;  // eta
        job.data.pattern[0].YMAX = 1000.0f;
        for (int i = 1; i <= 400; ++i) {
            cj.BK(i, 1) = 50.0f + 0.1f * float(i);
            cj.YC(i, 1) = cj.BK(i, 1);   // the final background is added below
        }
    }
    // Adds a reflection and its peak to YC (background included).
    int Add(float x0, float H, float ff, float scale_y = 1.0f, int phase = 1) {
        int j = 0;
        for (int q = 1; q <= NPHT; ++q) j += job.data.NREF(q, 1);
        ++j;
        ++job.data.NREF(phase, 1);
        cj.REFS(j, 1, 1) = H;
        cj.REFS(j, 2, 1) = x0;
        cj.REFS(j, 3, 1) = 1.5f;   // L
        cj.REFS(j, 4, 1) = 2.0f;   // d
        cj.Refl(job.work.refl.FF, j, 1) = ff;
        cj.Refl(job.work.refl.CORR, j, 1) = 1.0f;
        cj.Refl(job.work.refl.MLT, j, 1) = 6;
        cj.Refl(job.work.refl.IREFS, j, 1) = Pack_IREFS({1, 1, j, 0, phase});
        job.phase.In_Pattern(phase, 1).Npr = 5;
        const float icalc0 = 1.5f * 2.0f * ff;
        float hwg = 0, hwl = 0;
        Mixing_Values(job, phase, 1, j, shapes, hwg, hwl);
        PROFILE_POINT pp;
        pp.IPH = phase;
        pp.FWHM = H;
        for (int i = 1; i <= 400; ++i) {
            const float d = cj.TXV(i, 1) - x0;
            pp.DELTA = d;
            float om = 0.0f;
            PROFILE_VALUE(job, pp, shapes, 1, 5, d * d / (H * H), cj.TXV(i, 1), om);
            cj.YC(i, 1) += icalc0 * om;
            cj.Y(i, 1) += icalc0 * om * scale_y;
        }
        return j;
    }
    void Observed_Background() {
        for (int i = 1; i <= 400; ++i) cj.Y(i, 1) = cj.BK(i, 1);
    }
    Reflection_Result Run(int r, float vS = 0.0f) {
        const Partition_Context c = Make_Partition_Context(job, 1, 1, vS);
        std::vector<float> b(400);
        for (int i = 1; i <= 400; ++i) b[std::size_t(i - 1)] = cj.BK(i, 1);
        float x = 0.0f;
        EXPECT_TRUE(Reflection_Position(job, c, r, x));
        PROFILE_POINT pp;
        float hwg = 0, hwl = 0;
        Mixing_Values(job, 1, 1, r, shapes, hwg, hwl);
        Reflection_Result res;
        PARTITION_REFLECTION(job, c, b.data(), r, x, pp, shapes, res);
        return res;
    }
};

TEST(Partition, ObservedEqualToCalculatedGivesIcalcAndZeroRFactors) {
    Peak_Job p;
    p.Observed_Background();
    const int r1 = p.Add(25.0f, 0.4f, 100.0f), r2 = p.Add(35.0f, 0.5f, 60.0f);
    Phase_Sums sums;
    const Partition_Context c = Make_Partition_Context(p.job, 1, 1, 0.0f);
    for (int r : {r1, r2}) {
        const Reflection_Result res = p.Run(r);
        EXPECT_NEAR(res.Iobs, res.Icalc, 1e-4 * res.Icalc);
        EXPECT_NEAR(res.Fobs, res.Fcalc, 1e-4 * res.Fcalc);
        Add_To_Phase_Sums(c, res, sums);
    }
    PHASE_R_FACTORS_FINAL(p.job, 1, 1, sums);
    EXPECT_NEAR(p.job.output.RB[0], 0.0f, 1e-3);
    EXPECT_NEAR(p.job.output.RF[0], 0.0f, 1e-3);
    EXPECT_EQ(p.job.output.BRAGG_R[0], p.job.output.RB[0]);
}

TEST(Partition, ScaledIsolatedPeakGivesScaledIobsAndItsBraggR) {
    Peak_Job p;
    // Gaussian peaks, so that no tail reaches the other window.
    p.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Shape1, 1)] = 0.0f;
    p.Observed_Background();
    const int r1 = p.Add(20.0f, 0.4f, 100.0f, 1.3f), r2 = p.Add(40.0f, 0.4f, 50.0f);
    const Reflection_Result a = p.Run(r1), b = p.Run(r2);
    // Single-precision profiles: a few 1e-4 of the intensity.
    EXPECT_NEAR(a.Iobs, 1.3 * a.Icalc, 1e-3 * a.Icalc);
    EXPECT_NEAR(b.Iobs, b.Icalc, 1e-3 * b.Icalc);
    Phase_Sums sums;
    const Partition_Context c = Make_Partition_Context(p.job, 1, 1, 0.0f);
    Add_To_Phase_Sums(c, a, sums);
    Add_To_Phase_Sums(c, b, sums);
    PHASE_R_FACTORS_FINAL(p.job, 1, 1, sums);
    const double expected = 100.0 * 0.3 * a.Icalc / (1.3 * a.Icalc + b.Icalc);
    EXPECT_NEAR(p.job.output.RB[0], expected, 1e-3 * expected);
}

// Counts in any unit (1E-8 to 1E8 times the counts above, background and
// peaks alike) share out alike: Iobs and Icalc follow the unit, the Bragg R
// stays.
TEST(Partition, CountsOnAnyScaleGiveTheSameSharesAndBraggR) {
    std::vector<std::array<double, 3>> seen;
    for (const float f : {1.0f, 1.0e-8f, 1.0e8f}) {
        SCOPED_TRACE(f);
        Peak_Job p;
        p.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Shape1, 1)] = 0.0f;
        p.Observed_Background();
        for (int i = 1; i <= 400; ++i) p.cj.BK(i, 1) *= f, p.cj.YC(i, 1) *= f, p.cj.Y(i, 1) *= f;
        p.job.data.pattern[0].YMAX *= f;
        const int r1 = p.Add(20.0f, 0.4f, 100.0f * f, 1.3f), r2 = p.Add(40.0f, 0.4f, 50.0f * f);
        const Reflection_Result a = p.Run(r1), b = p.Run(r2);
        Phase_Sums sums;
        const Partition_Context c = Make_Partition_Context(p.job, 1, 1, 0.0f);
        Add_To_Phase_Sums(c, a, sums);
        Add_To_Phase_Sums(c, b, sums);
        PHASE_R_FACTORS_FINAL(p.job, 1, 1, sums);
        seen.push_back({a.Iobs / f, b.Iobs / f, p.job.output.RB[0]});
    }
    for (std::size_t k = 1; k < seen.size(); ++k)
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(seen[k][q], seen[0][q], 1e-3 * seen[0][q]) << k << " " << q;
}

TEST(Partition, IsolatedPeakIobsIsTheIntegralOfYMinusBackgroundOverItsWindow) {
    Peak_Job p;
    p.Observed_Background();
    const int r = p.Add(30.0f, 0.5f, 80.0f);
    // An observed peak of another shape and position: the partition shares
    // it by the calculated one, so Iobs = sum (Y - b) dx over the window.
    for (int i = 1; i <= 400; ++i) {
        const double x = p.cj.TXV(i, 1);
        p.cj.Y(i, 1) = p.cj.BK(i, 1) + float(300.0 / (1.0 + (x - 30.2) * (x - 30.2) / 0.09));
    }
    const Reflection_Result res = p.Run(r);
    double integral = 0.0, s2 = 0.0;
    for (int i = 1; i <= 400; ++i) {
        const double d = p.cj.TXV(i, 1) - 30.0;
        if (d * d / 0.25 > 64.0) continue;
        integral += (p.cj.Y(i, 1) - p.cj.BK(i, 1)) * 0.1;
        const double dc = p.cj.YC(i, 1) - p.cj.BK(i, 1);
        s2 += (0.1 / (1.5 * 2.0 * 80.0)) * (0.1 / (1.5 * 2.0 * 80.0)) * p.cj.VAR(i, 1) / 1.0 * (dc > 0 ? 1.0 : 1.0);
    }
    EXPECT_NEAR(res.Iobs, integral, 2e-3 * integral);
    // Fobs from Iobs: sqrt(Iobs / (L S)).
    EXPECT_NEAR(res.Fobs, std::sqrt(res.Iobs / 3.0), 1e-4 * res.Fobs);
    // s2 = sum (w/dc)^2 VAR with w/dc = dx / Icalc0 at every point.
    EXPECT_NEAR(res.s2, s2, 1e-3 * s2);
    const double sI = std::sqrt(s2) * res.Icalc;
    EXPECT_NEAR(res.sIobs, sI, 1e-3 * sI);
    const double sF = std::sqrt(s2 / 3.0 + res.Fcalc * res.Fcalc) - res.Fcalc;
    EXPECT_NEAR(res.sFobs, sF, 1e-3 * sF);
}

TEST(Partition, SimulatedPatternListsZeroRFactors) {
    Peak_Job p;
    p.job.patt.pattern[0].Job = 2;
    const int r = p.Add(25.0f, 0.4f, 100.0f, 1.7f);
    const Reflection_Result res = p.Run(r);
    EXPECT_FLOAT_EQ(res.Iobs, res.Icalc);
    EXPECT_FLOAT_EQ(res.Icalc, 1.5f * 2.0f * 100.0f);
    Phase_Sums sums;
    Add_To_Phase_Sums(Make_Partition_Context(p.job, 1, 1, 0.0f), res, sums);
    PHASE_R_FACTORS_FINAL(p.job, 1, 1, sums);
    EXPECT_EQ(p.job.output.RB[0], 0.0f);
    EXPECT_EQ(p.job.output.RF[0], 0.0f);
}

TEST(Partition, SmallIntensityScaleKeepsItsBraggR) {
    // Sums below 1 are divided by themselves, not by 1.
    Peak_Job p;
    Phase_Sums sums;
    sums.Iobs = 0.5;
    sums.dI = 0.05;
    sums.Fobs = 0.2;
    sums.dF = 0.01;
    PHASE_R_FACTORS_FINAL(p.job, 1, 1, sums);
    EXPECT_NEAR(p.job.output.RB[0], 10.0f, 1e-4);
    EXPECT_NEAR(p.job.output.RF[0], 5.0f, 1e-4);
}

TEST(Partition, PhaseWithoutReflectionsWritesZeroAndTheMessage) {
    Peak_Job p;
    PHASE_R_FACTORS_FINAL(p.job, 1, 1, Phase_Sums{});
    EXPECT_EQ(p.job.output.RB[0], 0.0f);
    ASSERT_FALSE(p.cj.hooks->lines.empty());
    EXPECT_NE(p.cj.hooks->lines.back().find("Sum(Iobs)=0 for one of the phases: have you really reflections?"),
              std::string::npos);
}

TEST(Partition, ThmaxIsKeptAndAnExcludedLimitSkipped) {
    Peak_Job p;
    auto& pf = p.job.patt.pattern[0];
    pf.Thmax = 30.0f;
    pf.Nex = 1;
    pf.Exc_Low[0] = 40.0f;
    pf.Exc_High[0] = 45.0f;
    const int at_max = p.Add(30.0f, 0.4f, 10.0f), beyond = p.Add(30.5f, 0.4f, 10.0f),
              at_limit = p.Add(40.0f, 0.4f, 10.0f);
    const Partition_Context c = Make_Partition_Context(p.job, 1, 1, 0.0f);
    float x = 0.0f;
    EXPECT_TRUE(Reflection_Position(p.job, c, at_max, x));
    EXPECT_FALSE(Reflection_Position(p.job, c, beyond, x));
    EXPECT_FALSE(Reflection_Position(p.job, c, at_limit, x));
}

TEST(Partition, PointsWithoutCalculatedIntensityGiveNoShare) {
    Peak_Job p;
    const int r = p.Add(30.0f, 0.5f, 80.0f);
    // No calculated peak at all: YC = b, so every point falls below 1e-6 Ymax
    // and none has a share of its counts to give (counts, not ratios, would
    // enter R in another unit): R stays at its floor.
    for (int i = 1; i <= 400; ++i) p.cj.YC(i, 1) = p.cj.BK(i, 1);
    for (int i = 1; i <= 400; ++i) p.cj.Y(i, 1) = p.cj.BK(i, 1) + 2.0f;
    const Reflection_Result res = p.Run(r);
    EXPECT_FLOAT_EQ(res.R, 1.0e-8f);
    EXPECT_GT(res.N, 0.0f);
}

TEST(Partition, LastPointTakesTheStepBeforeIt) {
    Peak_Job p;
    p.Observed_Background();
    const int r = p.Add(49.8f, 0.5f, 80.0f);
    p.job.patt.pattern[0].Thmax = 60.0f;
    const Reflection_Result res = p.Run(r);
    EXPECT_TRUE(std::isfinite(res.N));
    EXPECT_NEAR(res.Iobs, res.Icalc, 1e-4 * res.Icalc);
}

// ---- weight fractions --------------------------------------------------------------

TEST(WeightFractions, EqualPhasesShareAndMagneticPhaseGetsNothing) {
    Peak_Job p;
    Job_State& job = p.job;
    job.kvc.Nph = 3;
    for (int ph = 1; ph <= 3; ++ph) {
        job.phase.In_Pattern(ph, 1).Contribution = 1;
        job.phase.In_Pattern(ph, 1).Brind = 0.0f;
        job.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Scale, 1)] = 0.01f;
        job.phase.phase[std::size_t(ph - 1)].ATZ = 250.0f;
        job.output.VOL[Output_Tables::Index(ph, 1)] = 160.0f;
    }
    // Scales 1 and 2 refined as parameters 1 and 2: sigma S / S 0.01 and
    // 0.02, correlation 0.5.
    for (int ph = 1; ph <= 2; ++ph) {
        job.phase_params.number[Phase_Params::Index(ph, Phase_Params::Scale, 1)] = ph;
        job.phase_params.code[Phase_Params::Index(ph, Phase_Params::Scale, 1)] = 1.0f;
    }
    p.cj.RJAC(1, 1) = 1.0e-8f;
    p.cj.RJAC(2, 2) = 4.0e-8f;
    p.cj.RJAC(1, 2) = p.cj.RJAC(2, 1) = 1.0e-8f;
    job.stfac.phase[2].Jbt = 1;
    std::array<float, NPHT> W{}, sW{};
    // A fourth phase that does not contribute to the pattern gets nothing.
    job.kvc.Nph = 4;
    job.phase.phase[3] = job.phase.phase[0];
    job.phase.In_Pattern(4, 1).Contribution = 0;
    WEIGHT_FRACTIONS(job, 1, W, sW);
    EXPECT_EQ(W[3], 0.0f);
    job.kvc.Nph = 3;
    WEIGHT_FRACTIONS(job, 1, W, sW);
    EXPECT_NEAR(W[0], 50.0f, 1e-4);
    EXPECT_NEAR(W[1], 50.0f, 1e-4);
    EXPECT_EQ(W[2], 0.0f);
    EXPECT_EQ(sW[2], 0.0f);
    // W1 = S1 / (S1 + S2), so sigma W1 = W1 W2 sigma(ln S1 - ln S2) =
    // 0.25 sqrt(1e-4 + 4e-4 - 2 * 1e-4) (100 %); W2 = 1 - W1 has the same.
    EXPECT_NEAR(sW[0], 25.0 * std::sqrt(3.0e-4), 1e-4);
    EXPECT_NEAR(sW[1], sW[0], 1e-5);
    EXPECT_EQ(job.phase.In_Pattern(1, 1).Brind, 1.0f);
    std::ostringstream out, sum, rpa;
    job.kvc.Rpa = 1;
    WRITE_BRAGG_BLOCK(job, 1, W, sW, out, sum, rpa);
    EXPECT_NE(out.str().find("Fract(%):   50.00( 0.43)"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" => Magnetic R-factor: "), std::string::npos);
    EXPECT_EQ(out.str(), sum.str());
}

TEST(WeightFractions, BragLineWritesPhaseNumbersAboveNineInFull) {
    Peak_Job p;
    p.job.kvc.Nph = 12;
    p.job.kvc.Rpa = 1;
    std::array<float, NPHT> W{}, sW{};
    std::ostringstream out, sum, rpa;
    WRITE_BRAGG_BLOCK(p.job, 1, W, sW, out, sum, rpa);
    std::istringstream lines(rpa.str());
    std::string line;
    std::vector<std::string> heads;
    while (std::getline(lines, line)) heads.push_back(line.substr(0, 6));
    ASSERT_EQ(heads.size(), 12u);
    EXPECT_EQ(heads[8], "BRAG9 ");
    EXPECT_EQ(heads[9], "BRAG10");
    EXPECT_EQ(heads[11], "BRAG12");
}

// ---- the reflection listing ------------------------------------------------------------

TEST(ReflectionListing, LayoutChoiceFollowsFunctionVectorsAndMagneticDescription) {
    struct Case { int npr, nvk, jbt; Listing_Layout layout; };
    using L = Listing_Layout;
    for (const Case c : {Case{7, 1, 0, L::A1}, Case{9, 0, 10, L::A2}, Case{13, 0, -6, L::A2}, Case{10, 0, 0, L::A3},
                         Case{11, 2, 0, L::B1}, Case{11, 0, -10, L::B2}, Case{11, 0, -6, L::B3},
                         Case{5, 1, 0, L::C1}, Case{5, 0, 10, L::C2}, Case{0, 0, -6, L::C3}})
        EXPECT_EQ(Choose_Layout(c.npr, c.nvk, c.jbt), c.layout) << c.npr << " " << c.nvk << " " << c.jbt;
}

TEST(ReflectionListing, LinesKeepTheirColumns) {
    Listing_Values v;
    v.number = 3, v.code = 0, v.h = 1, v.k = -1, v.l = 2, v.mult = 12;
    v.hw = 0.123456f, v.eta = 0.5f, v.x0 = 35.25f, v.Icalc = 1234.5f, v.Iobs = 1200.25f, v.sigma = 12.5f;
    v.ff = 99.5f, v.d = 2.5f, v.corr = 1.25f, v.tof_alpha = 0.1f, v.tof_beta = 0.05f;
    std::ostringstream c3, a3;
    Write_Listing_Line(c3, Listing_Layout::C3, 0, v);
    EXPECT_EQ(c3.str(), "      3   0      1  -1   2    12  0.123456  0.500000      35.250     1234.5     1200.3"
                        "     12.500         99.5000  2.500000      1.250000\n");
    // The time-of-flight layout A3 ends with CORR, as its header says.
    Write_Listing_Line(a3, Listing_Layout::A3, 1, v);
    EXPECT_EQ(a3.str(), "      3   0      1  -1   2    12     0.123      35.250     1234.5     1200.3     12.500"
                        "   0.000   0.000   0.500  2.500000  0.100000  0.050000      1.250000\n");
    std::ostringstream h;
    Write_Listing_Header(h, Listing_Layout::A3, 1);
    EXPECT_NE(h.str().find("TOF_alpha  TOF_beta     CORR"), std::string::npos);
}

TEST(ReflectionListing, EveryLayoutHasTheWidthOfItsEditDescriptors) {
    // 1X,I6,I4,3X,3I4 and then the fields of each layout's descriptors.
    struct Case { Listing_Layout layout; int uni, width; };
    using L = Listing_Layout;
    const int head = 1 + 6 + 4 + 3 + 12;
    for (const Case c : {Case{L::A1, 1, 5 + 6 + 8 + 12 + 22 + 11 + 24 + 24 + 10 + 14},
                         Case{L::A1, 0, 5 + 6 + 10 + 12 + 22 + 11 + 30 + 30 + 10 + 14},
                         Case{L::A2, 1, 6 + 10 + 12 + 33 + 11 + 24 + 10 + 14},
                         Case{L::A2, 0, 6 + 10 + 12 + 33 + 11 + 40 + 14},
                         Case{L::A3, 1, 6 + 10 + 12 + 22 + 11 + 24 + 30 + 14},
                         Case{L::A3, 0, 6 + 10 + 12 + 22 + 11 + 30 + 10 + 14},
                         Case{L::B1, 0, 5 + 6 + 8 + 12 + 22 + 11 + 32 + 24 + 10 + 14},
                         Case{L::B2, 0, 6 + 8 + 12 + 33 + 11 + 32 + 10 + 14},
                         Case{L::B3, 0, 6 + 8 + 12 + 22 + 11 + 32 + 10 + 14},
                         Case{L::C1, 0, 5 + 6 + 20 + 12 + 22 + 11 + 24 + 10 + 14},
                         Case{L::C2, 0, 6 + 20 + 12 + 33 + 11 + 10 + 14},
                         Case{L::C3, 0, 6 + 20 + 12 + 22 + 11 + 16 + 10 + 14}}) {
        std::ostringstream out;
        Write_Listing_Line(out, c.layout, c.uni, Listing_Values{});
        EXPECT_EQ(out.str().size(), std::size_t(head + c.width + 1)) << int(c.layout) << " " << c.uni;
    }
    // A2 carries IHKL in the Code column.
    Listing_Values v;
    v.code = 3;
    v.ivk = 1;
    std::ostringstream a2, b2;
    Write_Listing_Line(a2, L::A2, 0, v);
    Write_Listing_Line(b2, L::B2, 0, v);
    EXPECT_EQ(a2.str().substr(7, 4), "   1");
    EXPECT_EQ(b2.str().substr(7, 4), "   3");
}

// A point's sigma may reach any count below the readers' bound of 1E7, and
// the sigma of an integrated intensity may pass the F11.3 field: written in
// full then, never as asterisks; values that fit keep the field.
TEST(ReflectionListing, IntensitiesBeyondTheirFieldsAreWrittenInFull) {
    Listing_Values v;
    v.Icalc = 2.5e9f, v.Iobs = 1200.25f, v.sigma = 5.0e8f;
    for (const Listing_Layout layout : {Listing_Layout::A1, Listing_Layout::C1}) {
        std::ostringstream out;
        Write_Listing_Line(out, layout, 0, v);
        EXPECT_EQ(out.str().find('*'), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(" 2500000000.0     1200.3 500000000.000"), std::string::npos) << out.str();
    }
}

TEST(ReflectionListing, PhaseHeaderIsWrittenWithItsRules) {
    std::ostringstream out;
    Write_Phase_Header(out, 2, 1, "Silicon standard");
    const std::string rule(110, '-');
    EXPECT_EQ(out.str(), "\n " + rule + "\n Pattern#  2 Phase No.:   1 Phase name: Silicon standard              \n " +
                             rule + "\n");
}

// ---- the whole end-of-run on one pattern --------------------------------------------------

struct Exput_Job : Peak_Job {
    Testing::Temp_Folder dir{"exput"};
    Exput_Job(int nrefl, int ioc) {
        job.kvc.Kvc = 0;
        job.kvc.Nph = 1;
        job.phase.phase[0].Jvi = 1;   // no scene file
        job.stfac.phase[0].Jbt = 3;   // no magnetic CIF
        job.patt.pattern[0].Prf = 0;
        job.patt.pattern[0].Ioc = ioc;
        for (int i = 1; i <= 400; ++i) cj.YC(i, 1) = 0.0f;   // YC without background during the cycles
        Observed_Background();
        for (int j = 0; j < nrefl; ++j) Add(12.0f + 0.25f * float(j), 0.1f, 10.0f + float(j), 1.0f);
        job.work.refl.IREFS(1, 0) = Pack_IREFS({1, 1, 2, 2, 1});   // reflection 2 of code 2
    }
    std::string Listing() {
        auto file = std::make_unique<Run_Channel>("job.out", Run_Channel::Kind::write_kept);
        file->Open();
        job.run.files.Attach(7, std::move(file));
        EXPUT(job, NPHT);
        job.run.files.Close(7);
        return Testing::Read_File("job.out");
    }
};

int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(Exput, HeadersStandBeforeReflections1And61And121) {
    Exput_Job e(130, 2);
    const std::string out = e.Listing();
    EXPECT_EQ(Count(out, "StrFactor^2"), 3) << out.substr(0, 2000);
    EXPECT_EQ(Count(out, " Pattern#  1 Phase No.:   1"), 1);
    EXPECT_NE(out.find("\n    121   0"), std::string::npos);
    EXPECT_NE(out.find("BRAGG R-Factors and weight fractions for Pattern #  1"), std::string::npos);
    // FOBS = FF Iobs / Icalc: Y = YC gives FF itself.
    EXPECT_NEAR(e.job.work.refl.FOBS(4, 0), e.job.work.refl.FF(4, 0), 1e-3 * e.job.work.refl.FF(4, 0));
}

TEST(Exput, IocDecidesTheListingAndTheStoredFobs) {
    for (int ioc : {0, 1, 2}) {
        Exput_Job e(5, ioc);
        for (int r = 0; r < 5; ++r) e.job.work.refl.FOBS(std::size_t(r), 0) = -7.0f;
        const std::string out = e.Listing();
        EXPECT_EQ(Count(out, " Phase No.:   1"), 1) << ioc;
        EXPECT_EQ(Count(out, "StrFactor^2"), ioc == 0 ? 0 : 1) << ioc;
        // Reflection 2 (code 2) is listed and stored only for Ioc 2.
        EXPECT_EQ(e.job.work.refl.FOBS(1, 0) == -7.0f, ioc < 2) << ioc;
        EXPECT_EQ(e.job.work.refl.FOBS(0, 0) == -7.0f, ioc == 0) << ioc;
        EXPECT_EQ(out.find("\n      5   0") != std::string::npos, ioc == 2) << ioc;
        EXPECT_EQ(out.find("\n      4   0") != std::string::npos, ioc >= 1) << ioc;
    }
}

TEST(Exput, TimeOfFlightListingShowsTheGaussianWidth) {
    Exput_Job e(3, 1);
    e.job.patt.pattern[0].Uni = 1;
    e.job.patt.pattern[0].Res = 1;   // no look-up table
    e.job.phase.In_Pattern(1, 1).Npr = 9;
    for (int r = 1; r <= 3; ++r) {
        e.cj.REFS(r, 5, 1) = 2.0f;
        e.cj.REFS(r, 6, 1) = 1.0f;
        e.cj.Refl(e.job.work.refl.HALFG, r, 1) = 0.04f;   // the Gaussian variance
    }
    e.job.cycle_routines.GEN_KVW_FILE = nullptr;
    const std::string out = e.Listing();
    // HwG = sqrt(8 ln2 sigma^2) = sqrt(5.5451775 * 0.04) = 0.471.
    const auto at = out.find("\n      1   0");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    EXPECT_EQ(line.substr(1 + 6 + 4 + 3 + 12 + 6 + 10 + 12 + 33, 8), "   0.471") << line;
    // The line ends with CORR (F14.6) after TOF_alpha and TOF_beta.
    EXPECT_EQ(line.substr(line.size() - 34), "  2.000000  1.000000      1.000000") << line;
}

TEST(Exput, MagneticDescriptionChoosesTheExplainedLayoutOnlyInGroupA) {
    for (const int npr : {7, 11}) {
        Exput_Job e(3, 1);
        e.job.stfac.phase[0].Jbt = -6;
        e.job.phase.In_Pattern(1, 1).Npr = npr;
        e.job.phase.phase[0].Jvi = 1;
        const std::string out = e.Listing();
        EXPECT_EQ(out.find("Code=0 -> pure nuclear") != std::string::npos, npr == 7) << npr;
    }
}

// A profile file that cannot be put in place or made is named with its
// reason; the final output goes on to its end.
TEST(Exput, AProfileFileThatCannotBeWrittenIsNamedAndTheOutputGoesOn) {
    Exput_Job e(3, 1);
    e.job.patt.pattern[0].Prf = 3;
    std::filesystem::create_directory("job.prf");   // a folder where the file should go
    EXPECT_NO_THROW(e.Listing());
    EXPECT_TRUE(std::filesystem::is_directory("job.prf"));
    ASSERT_EQ(e.job.run.unwritten.size(), 1u);
    EXPECT_NE(e.job.run.unwritten[0].find("job.prf Unit:17 (Is a directory)"), std::string::npos);
    Exput_Job missing(3, 1);
    missing.job.patt.pattern[0].Prf = 3;
    missing.job.shell.CODEFIL[0] = "no_such_folder/job";
    EXPECT_NO_THROW(missing.Listing());
    // The phase's drawing file too: every file named, none left out.
    ASSERT_EQ(missing.job.run.unwritten.size(), 2u);
    EXPECT_NE(missing.job.run.unwritten[0].find("no_such_folder/job1.sch Unit:18 (No such file or directory)"),
              std::string::npos);
    EXPECT_NE(missing.job.run.unwritten[1].find("no_such_folder/job.prf Unit:17 (No such file or directory)"),
              std::string::npos);
    Exput_Job ok(3, 1);
    std::filesystem::remove("job.prf");
    ok.job.patt.pattern[0].Prf = 3;
    ok.Listing();
    EXPECT_NE(Testing::Read_File("job.prf").find(" 2Theta\tYobs"), std::string::npos);
}

TEST(Exput, StepsRunInTheirOrder) {
    Exput_Job e(3, 1);
    auto& pf = e.job.patt.pattern[0];
    pf.Ppl = 2;
    pf.Ipr = -1;
    pf.Prf = 1;
    e.job.stfac.phase[0].Jbt = 0;
    e.job.kvc.Mat = 1;
    e.job.codes.NUM_LSQ_PARAMS = 2;
    const std::string out = e.Listing();
    EXPECT_TRUE(e.job.run.pending.empty()) << e.job.run.pending.front();
    // Ipr -1: the profile-points file (step 8), named after the job.
    EXPECT_EQ(Testing::Read_File("job.spr").rfind("! Npoi  Neff x-unit\n", 0), 0u);
    // The background file (step 2), the fixed-column profile file (step 10)
    // and the structure-drawing file (Jvi 1) are built writers now.
    EXPECT_NE(Testing::Read_File("job.bac").find("  Background of: "), std::string::npos);
    EXPECT_EQ(Testing::Read_File("job.prf").find("3111   1.0000"), Testing::Read_File("job.prf").find('\n') + 1);
    EXPECT_TRUE(std::filesystem::exists("job1.sch"));
    // Correlations (step 7), the parameter table (13), the dimensions (19).
    const auto corr = out.find("Parameters with Correlation"), table = out.find("SYMBOLIC NAMES"),
               dims = out.find("Dimensions of fixed arrays");
    ASSERT_NE(dims, std::string::npos);
    EXPECT_LT(corr, table);
    EXPECT_LT(table, dims);
}

TEST(Exput, ProfileMatchingPhaseLeavesItsReflectionFilesAndExtractedIntensities) {
    Exput_Job e(4, 0);
    auto& pf = e.job.patt.pattern[0];
    pf.Fou = 1;
    pf.Hkl = 4;
    pf.Plot_Low = 0.0f;
    pf.Plot_High = 90.0f;
    e.job.kvc.Rpa = 2;
    e.job.stfac.phase[0].Jbt = 2;
    e.job.phase.phase[0].Jvi = 11;
    e.job.phase.In_Pattern(1, 1).Jtyp = 2;   // neutron data
    for (int r : {0, 2, 3}) e.job.work.refl.IREFS(std::size_t(r), 0) = Pack_IREFS({1, 1, r + 1, 1, 1});
    e.Listing();
    // Three reflections of code 1 (one of the four has code 2) in every file.
    const auto count_lines = [](const std::string& name) {
        return Testing::Lines(Testing::Read_File(name)).size();
    };
    EXPECT_EQ(count_lines("job.fou"), 1u + 3u);
    EXPECT_EQ(count_lines("job.hkl"), 4u + 3u);
    EXPECT_EQ(count_lines("job1.hkl"), 2u + 3u);
    EXPECT_EQ(count_lines("job.sav"), 2u + 3u + 1u);
    EXPECT_EQ(count_lines("job1_cltr.int"), 3u + 3u);
    EXPECT_EQ(e.job.output.EXTRACTED.size(), 3u);
    EXPECT_TRUE(e.job.run.pending.empty()) << e.job.run.pending.front();
}

TEST(Exput, OneReflectionFileHoldsThePhasesOfEveryPattern) {
    Testing::Temp_Folder dir{"exput_two"};
    Cycle_Job cj{2, 100, 0, 50};
    Job_State& job = *cj;
    job.kvc.Kvc = 0;
    job.kvc.Nph = 1;
    job.phase.phase[0].Jvi = 1;
    job.stfac.phase[0].Jbt = 3;
    for (int n = 1; n <= 2; ++n) {
        job.patt.pattern[std::size_t(n - 1)].Prf = 0;
        job.patt.pattern[std::size_t(n - 1)].Hkl = 2;
        job.patt.pattern[std::size_t(n - 1)].Fou = 2;
        job.phase.In_Pattern(1, n).Contribution = 1;
        job.phase.In_Pattern(1, n).Npr = 5;
        ++job.data.NREF(1, n);
        cj.REFS(1, 1, n) = 0.2f;
        cj.REFS(1, 2, n) = 15.0f;
        cj.REFS(1, 3, n) = 1.0f;
        cj.REFS(1, 4, n) = 3.0f;
        cj.Refl(job.work.refl.FF, 1, n) = 10.0f;
        cj.Refl(job.work.refl.CORR, 1, n) = 1.0f;
        cj.Refl(job.work.refl.MLT, 1, n) = 2;
        cj.Refl(job.work.refl.IREFS, 1, n) = Pack_IREFS({n, 0, 0, 1, 1});
    }
    EXPUT(job, NPHT);
    const auto hkl = Testing::Lines(Testing::Read_File("job.hkl"));
    ASSERT_EQ(hkl.size(), 2u * 4u);
    EXPECT_EQ(hkl[0].substr(0, 12), " Pattern#  1");
    EXPECT_EQ(hkl[4].substr(0, 12), " Pattern#  2");
    EXPECT_EQ(hkl[7].substr(0, 4), "   2");
    EXPECT_EQ(Testing::Lines(Testing::Read_File("job.fou")).size(), 2u * 2u);
}

TEST(Exput, SequentialRunsStartTheirSummaryThenAppend) {
    Exput_Job first(3, 0);
    first.job.kvc.Rpa = -3;
    first.Listing();
    EXPECT_EQ(first.job.kvc.Rpa, -2);
    const std::string one = Testing::Read_File("job.seq");
    EXPECT_EQ(one.rfind("NEW_REFINEMENT       data1\n", 0), 0u);
    Exput_Job second(3, 0);
    std::filesystem::copy_file(first.dir.Path() / "job.seq", "job.seq");
    second.job.kvc.Rpa = -2;
    second.Listing();
    EXPECT_EQ(Testing::Read_File("job.seq"), one + one);
}

TEST(Exput, ReportCifKeepsTheUsersFileOfItsNameThroughLaterRuns) {
    // Rpa -4 names the report after the data file, -1 after the job: the name
    // of the CIF that Phaseport started the control file from. The first run
    // keeps the user's file as .old; a later run finds its own report there and
    // replaces it, so .old still holds the user's file.
    struct Case { int rpa; const char* cif; };
    for (auto c : {Case{-4, "data1.cif"}, Case{-1, "job.cif"}}) {
        Exput_Job e(3, 1);
        e.job.shell.CODEFIL[0] = "job";
        e.job.shell.CODEFIL[1] = "data1";
        e.job.kvc.Rpa = c.rpa;
        std::ofstream(c.cif) << "user's cif\n";
        const std::string old = std::string(c.cif) + ".old";
        for (int run = 1; run <= 2; ++run) {
            e.Listing();
            EXPECT_EQ(Testing::Read_File(old), "user's cif\n") << c.cif << ", run " << run;
            EXPECT_NE(Testing::Read_File(c.cif).find("data_global"), std::string::npos) << c.cif;
        }
        EXPECT_NE(Testing::Read_File("data1_prof.cif").find("_pd_proc_number_of_points"), std::string::npos);
    }
}

TEST(Exput, YcCarriesTheBackgroundAndSimulatedYEqualsIt) {
    Exput_Job e(3, 1);
    e.job.patt.pattern[0].Job = 2;
    const float yc0 = e.cj.YC(100, 1), b = e.cj.BK(100, 1);
    e.Listing();
    EXPECT_FLOAT_EQ(e.cj.YC(100, 1), yc0 + b);
    EXPECT_FLOAT_EQ(e.cj.Y(100, 1), e.cj.YC(100, 1));
    EXPECT_LE(e.job.output.BMIN[0], 50.1f + 1e-4f);
}

// ---- the profile file ----------------------------------------------------------------

std::vector<std::vector<std::string>> Split_Tabs(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::size_t at = 0;
        for (auto t = line.find('\t'); t != std::string::npos; t = line.find('\t', at)) {
            f.push_back(line.substr(at, t - at));
            at = t + 1;
        }
        f.push_back(line.substr(at));
        rows.push_back(f);
    }
    return rows;
}

struct Prf_Job : Peak_Job {
    Prf_Job(int uni, int prf) {
        job.patt.pattern[0].Uni = uni;
        job.patt.pattern[0].Prf = prf;
        job.kvc.Title = "COMMENT silicon";
        Observed_Background();
        Add(20.0f, 0.3f, 100.0f);
        Add(30.0f, 0.3f, 50.0f);
        cj.Refl(job.work.refl.IREFS, 2, 1) = -Pack_IREFS({2, 0, 0, 3, 2});   // phase 10, s 3
        cj.Refl(job.work.refl.IHKL, 2, 1) = 1;
    }
    std::vector<std::vector<std::string>> Write(float ymax, float bmin = 50.0f) {
        std::ostringstream out;
        WRITE_PRF(job, out, 1, 2, 0, bmin, ymax);
        text = out.str();
        return Split_Tabs(text);
    }
    std::string text;
};

TEST(ProfileFile, SeparateLinesReproducePointsAndReflections) {
    Prf_Job p(0, 3);
    p.cj.Global(Global_Slot::Zero, 1) = 0.05f;
    const auto rows = p.Write(2.5e6f);
    EXPECT_EQ(p.text.substr(0, 11), "ENT silicon");
    // Title, counts, phase counts, titles, 400 points, 2 reflections.
    ASSERT_EQ(rows.size(), 4u + 400u + 2u);
    EXPECT_EQ(rows[3], (std::vector<std::string>{" 2Theta", "Yobs", "Ycal", "Yobs-Ycal", "Backg", "Posr", "(hkl)", "K"}));
    // b = 0.1, a = 250000: decimals 0, tick 15625, difference offset 62500.
    const auto& pt = rows[4 + 99];
    ASSERT_EQ(pt.size(), 5u);
    EXPECT_NEAR(std::stod(pt[1]), 0.1 * p.cj.Y(100, 1), 0.5);
    EXPECT_NEAR(std::stod(pt[2]), 0.1 * p.cj.YC(100, 1), 0.5);
    EXPECT_NEAR(std::stod(pt[3]), 0.1 * (p.cj.Y(100, 1) - p.cj.YC(100, 1)) - 62500.0, 0.5);
    EXPECT_NEAR(std::stod(pt[4]), 0.1 * p.cj.BK(100, 1) - 0.1 * 50.0 / 4.0, 0.5);
    const auto& r1 = rows[404];
    ASSERT_EQ(r1.size(), 8u);
    const double T = 20.0 / 57.2958;
    EXPECT_NEAR(std::stod(r1[0]), 20.0 + 0.05 + 0.0 * std::cos(T / 2), 1e-4);
    EXPECT_EQ(r1[5], "       0");
    EXPECT_EQ(r1[6], "(  1  1  1)");
    const auto& r2 = rows[405];
    EXPECT_EQ(r2[5], LTCX_Format::Fmt_I(-9 * 15625, 8));
    EXPECT_EQ(r2[6], "(  2  0  0)");
    EXPECT_EQ(r2[7], "  1  3");
}

// The decimals are those the largest intensity leaves, and one more for
// each power of ten the scale takes off: a count of 50 at 1E-02 is 0.50,
// where "1." read back as 100.
TEST(ProfileFile, ScaleDecimalsAndTicksFollowTheLargestIntensity) {
    struct Case { float ymax; double b; int decimals, tick; };
    for (const Case c : {Case{2.5e6f, 0.1, 1, 15625}, Case{5.0e7f, 0.01, 2, 31250}, Case{99.99f, 1.0, 4, 6}}) {
        Prf_Job p(0, 3);
        const auto rows = p.Write(c.ymax);
        EXPECT_EQ(rows[4][1], LTCX_Format::Fmt_F(c.b * p.cj.Y(1, 1), 8, c.decimals)) << c.ymax;
        EXPECT_EQ(rows[405][5], LTCX_Format::Fmt_I(-9 * c.tick, 8)) << c.ymax;
    }
}

// A largest intensity that is not finite (an overflowed calculation) keeps
// the scale of 1: the file ends, the observed counts are written as they
// are, and the tick of phase 10 is 0, never an integer made of infinity.
TEST(ProfileFile, NonFiniteMaximumKeepsTheScaleAndWritesNoStars) {
    for (const float ymax : {INFINITY, -INFINITY, NAN}) {
        Prf_Job p(0, 3);
        const auto rows = p.Write(ymax);
        EXPECT_EQ(p.text.find('*'), std::string::npos) << ymax;
        ASSERT_EQ(rows.size(), 4u + 400u + 2u) << ymax;
        EXPECT_EQ(p.text.find("YSCALE"), std::string::npos) << ymax;
        for (int i : {1, 400}) EXPECT_NEAR(std::stod(rows[std::size_t(3 + i)][1]), p.cj.Y(i, 1), 0.5) << ymax;
        EXPECT_EQ(rows[404][5], "       0") << ymax;
        EXPECT_EQ(rows[405][5], "       0") << ymax;
    }
}

// The power of ten the intensities are written times ends line 1 (none
// when it is 1), and the suite's reader gives back the run's intensities.
TEST(ProfileFile, IntensityScaleEndsTheTitleAndReadsBack) {
    struct Case { float ymax; const char* key; double b; };
    for (const Case c : {Case{2.5e6f, "   YSCALE: 1E-01", 0.1}, Case{5.0e7f, "   YSCALE: 1E-02", 0.01},
                         Case{0.025f, "   YSCALE: 1E+03", 1e3}, Case{1000.0f, "", 1.0}}) {
        Prf_Job p(0, 3);
        p.Write(c.ymax);
        const std::string line1 = p.text.substr(0, p.text.find('\n'));
        EXPECT_EQ(line1, Prf_Title_Line(p.job) + c.key) << c.ymax;
        if (c.b < 1.0) {
            std::istringstream in(p.text);
            LTCX_Diffraction_Patterns::Prf_Profile prf;
            std::string message;
            ASSERT_TRUE(LTCX_Diffraction_Patterns::Read_Prf_Profile(in, "p.prf", prf, message)) << message;
            EXPECT_NEAR(prf.y_scale, c.b, 1e-12 * c.b);
            for (int i : {1, 100, 400}) {
                // To half a count: the decimals the scale took off are written.
                EXPECT_NEAR(prf.yobs[std::size_t(i - 1)] / prf.y_scale, p.cj.Y(i, 1), 0.5) << c.ymax;
                EXPECT_NEAR(prf.ycalc[std::size_t(i - 1)] / prf.y_scale, p.cj.YC(i, 1), 0.5) << c.ymax;
            }
        }
    }
    // An old file, without the key, holds the intensities as they are.
    EXPECT_EQ(LTCX_Diffraction_Patterns::Prf_Intensity_Scale("Si  CELL: 5.43 SPGR: F d -3 m   TEMP:  295.00"), 1.0);
    EXPECT_EQ(LTCX_Diffraction_Patterns::Prf_Intensity_Scale("Si   TEMP:  295.00   YSCALE: 1E-06"), 1e-6);
    EXPECT_EQ(LTCX_Diffraction_Patterns::Prf_Intensity_Scale("Si   YSCALE: -1"), 0.0);
}

TEST(ProfileFile, CombinedLayoutAndItsFallBack) {
    Prf_Job p(0, -3);
    auto rows = p.Write(1000.0f);
    EXPECT_EQ(p.job.patt.pattern[0].Prf, -3);
    EXPECT_EQ(rows[3][5], "Bragg");
    ASSERT_EQ(rows.size(), 4u + 400u);
    EXPECT_EQ(rows[4].size(), 9u);    // point 1 with reflection 1
    EXPECT_EQ(rows[6].size(), 5u);    // point 3 alone
    // More reflections than points: layout 3, and Prf reads 3 afterwards.
    p.job.setup.pattern[0].NPTS = 1;
    rows = p.Write(1000.0f);
    EXPECT_EQ(p.job.patt.pattern[0].Prf, 3);
    EXPECT_EQ(rows.size(), 4u + 1u + 2u);
    EXPECT_EQ(rows[2][0], "     2     0     0");
}

TEST(ProfileFile, EnergyAndTimeOfFlightPositions) {
    for (int prf : {3, -3}) {
        Prf_Job p(2, prf);
        p.cj.Global(Global_Slot::Zero, 1) = 0.2f;
        p.cj.Global(Global_Slot::SySin, 1) = 4.0f;
        const auto rows = p.Write(1000.0f);
        EXPECT_EQ(rows[3][0], " Energy");
        const double P = 20.0 + 0.2 + 4.0 / (2.0 * 2.0);   // the zero in both layouts
        const auto& r = prf == 3 ? rows[404][0] : rows[4][5];
        EXPECT_NEAR(std::stod(r), P, 1e-4) << prf;
    }
    Prf_Job t(1, 3);
    t.cj.Global(Global_Slot::Zero, 1) = 1.0f;
    t.cj.Global(Global_Slot::SySin, 1) = -0.5f;
    t.job.irf.pattern[0].Zero_i = 2.0f;
    auto rows = t.Write(1000.0f);
    EXPECT_EQ(rows[3][0], " T.O.F.");
    EXPECT_NEAR(std::stod(rows[404][0]), 20.0 + 1.0 + 2.0 - 0.5 * 4.0, 1e-4);
    t.job.phase.In_Pattern(1, 1).Npr = 10;
    rows = t.Write(1000.0f);
    EXPECT_NEAR(std::stod(rows[404][0]), 20.0, 1e-4);
}

TEST(ProfileFile, NinePhasesTakeTwoCountLinesAndExcludedPointsNoDifference) {
    Prf_Job p(0, 3);
    p.job.kvc.Nph = 9;
    auto& pf = p.job.patt.pattern[0];
    pf.Nex = 1;
    pf.Exc_Low[0] = 10.0f;
    pf.Exc_High[0] = 10.1f;
    p.cj.Y(1, 1) += 10.0f;
    const auto rows = p.Write(1000.0f);
    EXPECT_EQ(rows[2][0].size(), 16u * 6u);
    EXPECT_EQ(rows[3][0], "     0     0     1");
    EXPECT_EQ(rows[4][0], "      10.00000      10.10000");
    // a = 1000: two decimals (the bound is strict); the offset 250 only.
    EXPECT_EQ(rows[6][3], " -250.00");
    EXPECT_EQ(rows[7][3], " -250.00");
}

TEST(ProfileFile, PropagationVectorsFollowTheCounts) {
    Prf_Job p(0, 3);
    p.job.phase.phase[0].Nvk = 1;
    p.job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.25f}};
    std::ostringstream with;
    WRITE_PRF(p.job, with, 1, 2, 1, 50.0f, 1000.0f);
    const auto rows = Split_Tabs(with.str());
    EXPECT_EQ(rows[2][0], "     2     1     0");
    EXPECT_EQ(rows[3][0], "   0.50000   0.00000   0.25000");
    EXPECT_EQ(rows[4][0], " 2Theta");
    std::ostringstream none;
    WRITE_PRF(p.job, none, 1, 2, 0, 50.0f, 1000.0f);   // no vector lines when the total is 0
    EXPECT_EQ(Split_Tabs(none.str())[3][0], " 2Theta");
}

// ---- the control file at the end -------------------------------------------------------

// The end of a least-squares run against the Chi2 of its own first cycle;
// the head's figure counts only for a run without a cycle.
TEST(ControlFileRule, NewFileOnlyForARunEndingWorseThanItsFirstCycle) {
    struct Case { float first, head, final_chi2; int kvc, cry, seq; bool simulation, expected; };
    const float nan = std::nanf("");
    for (const Case c : {Case{1.2f, 1.0e6f, 1240, 1, 0, 0, false, true}, Case{10, 1.0e8f, 12, 1, 0, 0, false, true},
                         Case{10, 1.0e8f, 11.9f, 1, 0, 0, false, false}, Case{10, 5, 11.9f, 1, 0, 0, false, false},
                         Case{0, 10, 13, 1, 0, 0, false, true}, Case{0, 1.0e8f, 5, 1, 0, 0, false, false},
                         Case{10, 1.0e8f, 13, 1, 0, 1, false, false}, Case{10, 1.0e8f, 13, 1, 0, 0, true, false},
                         Case{10, 1.0e8f, 13, 2, 0, 0, false, false}, Case{10, 1.0e8f, 13, 1, 3, 0, false, false},
                         Case{10, 1.0e8f, 13, 1, -1, 0, false, true}, Case{10, 1.0e8f, nan, 1, 0, 1, false, true},
                         Case{10, 1.0e8f, nan, 0, 0, 0, false, false}}) {
        Peak_Job p;
        p.job.kvc_frame.Chi2_Read = c.head;
        p.job.cycle.CHI2_INITIAL = c.first;
        p.job.cycle.CHI2 = c.final_chi2;
        p.job.kvc.Kvc = c.kvc;
        p.job.kvc.Cry = c.cry;
        p.job.shell.SEQ_MODE = c.seq;
        p.job.output.NO_SIMULATION = !c.simulation;
        EXPECT_EQ(Kvc_To_New(p.job), c.expected) << c.first << " " << c.head << " " << c.final_chi2 << " " << c.kvc
                                                 << " " << c.cry;
    }
    // The cycles' own verdict, judged on the figures the lines show, decides
    // when they gave one: a Bragg-point Chi2 below the start does not keep
    // a file whose values the lines show far worse, nor the reverse.
    for (const int worse : {0, 1}) {
        Peak_Job q;
        q.job.kvc.Kvc = 1;
        q.job.cycle.CHI2_INITIAL = 179;
        q.job.cycle.CHI2 = worse ? 30.8f : 1000.0f;
        q.job.cycle.ENDED_WORSE = worse;
        EXPECT_EQ(Kvc_To_New(q.job), worse == 1);
    }
    Peak_Job p;
    p.job.kvc_frame.Chi2_Read = 10;
    p.job.cycle.CHI2 = 5;
    p.job.shell.SEQ_MODE = 1;
    p.job.codes.NUM_LSQ_PARAMS = 1;
    p.job.work.param.VALX(1) = std::nanf("");
    EXPECT_TRUE(Kvc_To_New(p.job));
}

TEST(Exput, DivergedRunWritesNewAndLeavesTheControlFileAsItWas) {
    for (const float final_chi2 : {12.0f, 5.0f}) {
        Exput_Job e(3, 1);
        e.job.kvc_sections.WRITE_KVC_PHASE = [](Job_State&, std::ostream&, int) {};
        e.job.kvc_sections.WRITE_KVC_CLOSING = [](Job_State&, std::ostream&) {};
        e.job.kvc.Kvc = 1;
        e.job.kvc_frame.Chi2_Read = 1.0e6f;   // a head that would keep any end in place
        e.job.cycle.CHI2_INITIAL = 10.0f;
        e.job.cycle.CHI2 = final_chi2;
        std::ofstream("job.kvc") << "the user's control file\n";
        e.Listing();
        const auto& msgs = e.cj.hooks->messages;
        const bool warned =
            std::find(msgs.begin(), msgs.end(), " Current parameters are saved in a file of extension NEW ") != msgs.end();
        if (final_chi2 > 11.0f) {
            EXPECT_TRUE(warned);
            EXPECT_EQ(Testing::Read_File("job.kvc"), "the user's control file\n");
            EXPECT_TRUE(std::filesystem::exists("job.new"));
            EXPECT_EQ(e.job.kvc.Kvc, 2);
        } else {
            EXPECT_FALSE(warned);
            EXPECT_EQ(Testing::Read_File("job.kvc.old"), "the user's control file\n");
            EXPECT_NE(Testing::Read_File("job.kvc"), "the user's control file\n");
            EXPECT_FALSE(std::filesystem::exists("job.new"));
        }
    }
}

TEST(Exput, MulticellAndMagneticSceneHost) {
    bool failed = false;
    EXPECT_EQ(Multcell_Vector("#Cell Info: multcell 2 2 1", failed), (std::array<int, 3>{2, 2, 1}));
    EXPECT_FALSE(failed);
    EXPECT_EQ(Multcell_Vector("MULTCELL x", failed), (std::array<int, 3>{1, 1, 1}));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(Multcell_Vector("no vector", failed).has_value());
    Peak_Job p;
    p.job.phase.phase[0].Name = "Nuclear magph3";
    p.job.phase.phase[1].Name = "Other magph 31";
    EXPECT_EQ(Magph_Host(p.job, 3), 1);
    EXPECT_EQ(Magph_Host(p.job, 2), 0);
    p.job.phase.phase[0].Name = "Nuclear magph 3 done";
    EXPECT_EQ(Magph_Host(p.job, 3), 1);
    EXPECT_EQ(Magph_Host(p.job, 4), 0);
}

TEST(Exput, MonitorRescaleKeepsVarianceAndRefusesBadFiles) {
    Testing::Temp_Folder dir("monitor");
    Peak_Job p;
    p.job.shell.CODEFIL[1] = "counts";
    p.job.setup.pattern[0].NPTS = 6;
    for (int i = 1; i <= 6; ++i) p.cj.YC(i, 1) = 10.0f;
    auto write = [](const std::string& body) {
        std::ofstream f("counts.dat");
        f << "a\nb\nc\nd\n10.0 0.1 10.5\n" << body;
    };
    auto pair = [](double m, double c) { return LTCX_Format::Fmt_F(m, 6, 0) + LTCX_Format::Fmt_F(c, 10, 0); };
    write(pair(1, 100) + pair(3, 200) + pair(2, 300) + pair(2, 400) + pair(1, 500) + "\n" + pair(3, 600) + "\n");
    ASSERT_TRUE(RESCALE_BY_MONITOR(p.job, 1));
    EXPECT_FLOAT_EQ(p.cj.YC(2, 1), 10.0f * 3.0f / 2.0f);
    EXPECT_FLOAT_EQ(p.cj.Y(6, 1), 600.0f);
    EXPECT_FLOAT_EQ(p.cj.VAR(2, 1), 100.0f);
    write(pair(0, 100) + pair(0, 200) + "\n");
    EXPECT_FALSE(RESCALE_BY_MONITOR(p.job, 1));
    write(pair(1, 100) + "   xx." + "      200.\n");
    EXPECT_FALSE(RESCALE_BY_MONITOR(p.job, 1));
    EXPECT_NE(p.cj.hooks->messages.back().find("counts.dat, line 6"), std::string::npos) << p.cj.hooks->messages.back();
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// Phases 3 and 12 of the job abc are crystal phases: abc3.kvw and abc12.kvw
// (the number without blanks); the profile-matching phases get none.
TEST(Exput, SceneFilesOfTheCrystalPhasesMatchTheGoldenFiles) {
    Exput_Job e(3, 1);
    Job_State& job = e.job;
    job.cycle_routines.GEN_KVW_FILE = Default_Cycle_Routines().GEN_KVW_FILE;
    job.shell.CODEFIL[0] = "abc";
    job.kvc.Nph = 12;
    for (int ph = 2; ph <= 12; ++ph) job.stfac.phase[std::size_t(ph - 1)].Jbt = 2;
    auto phase = [&](int ph, const char* title, const char* symbol, const char* cell_info, float a, int first_atom) {
        job.stfac.phase[std::size_t(ph - 1)].Jbt = 0;
        auto& pe = job.phase.phase[std::size_t(ph - 1)];
        pe.Name = title;
        pe.SpaceGroup_Symbol = symbol;
        pe.Nat = 2;
        pe.Jvi = 0;
        job.profile.phase[std::size_t(ph - 1)].Cell_Info = cell_info;
        // After a run the cell slots of the phase parameters hold the
        // reciprocal metric (the file once took them for the cell): the
        // direct cell is the pattern's.
        for (int k = 0; k < 6; ++k)
            job.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Cell_A + k, 1)] =
                k < 3 ? 1.0f / (a * a) : 0.0f;
        job.profile.In_Pattern(ph, 1).Cell = {a, a, a, 90.0f, 90.0f, 90.0f};
        return first_atom;
    };
    auto atom = [&](int i, const char* label, const char* typ, float x, const char* comment) {
        job.atoms.Label[std::size_t(i - 1)] = label;
        job.atoms.Species[std::size_t(i - 1)] = typ;
        job.atoms.Comment_Text[std::size_t(i - 1)] = comment;
        for (int c = 1; c <= 3; ++c) job.atoms.value[Atom_Tables::Index(i, c)] = x;
    };
    // Phase 1 holds no atoms; the atoms of phase 3 come first.
    job.phase.phase[0].Nat = 0;
    phase(3, "NiO VIEW 1 1 0 BKG WHITE", "F m -3 m", "", 4.177f, 1);
    atom(1, "Ni", "NI+2", 0.0f, "# Ni site COLOR red BOND Ni O 0 2.5");
    atom(2, "O", "O2-", 0.5f, "");
    phase(12, "Fe3O4 ROTAX 1 0 0 VIEW 0 0 1 BKG 0.2 0.2 0.2 1", "F d -3 m", "# BOX -0.5 1.5 -0.5 1.5 -0.5 1.5",
          8.396f, 3);
    atom(3, "Fe1", "FE3+", 0.125f, "COLOR DeepPink");
    atom(4, "O1", "O", 0.2547f, "COLOR RED 2");
    e.Listing();
    const std::string data = std::string(KORVEL_TEST_DATA) + "/";
    EXPECT_EQ(Testing::Read_File("abc3.kvw"), Testing::Read_File(data + "abc3.kvw"));
    EXPECT_EQ(Testing::Read_File("abc12.kvw"), Testing::Read_File(data + "abc12.kvw"));
    for (const char* none : {"abc1.kvw", "abc2.kvw", "abc4.kvw"}) EXPECT_FALSE(std::filesystem::exists(none)) << none;
}

// A magnetic phase named by "magph2" in an earlier title joins that phase's
// file; "magph23" names phase 23, not 2.
TEST(Exput, MagneticPhaseJoinsTheSceneFileOfTheTitleThatNamesIt) {
    for (const char* title : {"Fe3O4 magph2 VIEW 0 0 1", "Fe3O4 magph23 VIEW 0 0 1"}) {
        Exput_Job e(3, 1);
        Job_State& job = e.job;
        job.cycle_routines.GEN_KVW_FILE = Default_Cycle_Routines().GEN_KVW_FILE;
        job.shell.CODEFIL[0] = "abc";
        job.kvc.Nph = 2;
        job.phase.phase[0].Name = title;
        job.phase.phase[0].Jvi = 0;
        job.stfac.phase[0].Jbt = 0;
        job.phase.phase[1].Name = "magnetic";
        job.stfac.phase[1].Jbt = 1;
        e.Listing();
        const bool joined = std::string(title).find("magph23") == std::string::npos;
        EXPECT_EQ(Testing::Read_File("abc1.kvw").rfind("!   FILE for Vistaro", 0), 0u) << title;
        EXPECT_EQ(std::filesystem::exists("abc2.kvw"), !joined) << title;
        // The magnetic block of phase 2 ends the file it joined, or its own.
        const std::string block = Testing::Read_File(joined ? "abc1.kvw" : "abc2.kvw");
        EXPECT_NE(block.find("\n{\nLATTICE "), std::string::npos) << title;
        EXPECT_EQ(block.substr(block.size() - 2), "}\n") << title;
        if (!joined) {
            EXPECT_EQ(Testing::Read_File("abc1.kvw").find("\n{\n"), std::string::npos) << title;
        }
        std::filesystem::remove("abc1.kvw");
        std::filesystem::remove("abc2.kvw");
    }
}

}  // namespace
}  // namespace Korvel
