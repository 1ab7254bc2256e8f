#include "cycle/phase_r_factors.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "cycle/cw_general.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "data/data.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

// Two profile-matching phases of well separated peaks (code 5) on a
// constant-step pattern from 20 to 60 degrees.
struct Two_Phases {
    static constexpr int Npts = 2001;
    Testing::Cycle_Job cj{1, Npts, 0, 40, 2};
    int nref = 0;
    Job_State& j = *cj;

    Two_Phases() {
        auto& pf = j.patt.pattern[0];
        pf.Job = 0;
        pf.Wdt = 10.0f;
        pf.Thmin = 20.0f;
        pf.Step = 0.02f;
        pf.Lambda1 = 1.54056f;
        j.kvc.Nph = 2;
        j.data.pattern[0].YMAX = 1000.0f;
        for (int i = 1; i <= Npts; ++i) cj.TXV(i, 1) = 20.0f + 0.02f * float(i - 1);
        for (int ph = 1; ph <= 2; ++ph) {
            j.phase.In_Pattern(ph, 1).Contribution = 1;
            j.phase.In_Pattern(ph, 1).Npr = 5;
            j.stfac.phase[std::size_t(ph - 1)].Jbt = 2;
            const float a = ph == 1 ? 5.431f : 4.05f;
            P(ph, Phase_Slot::Cell_A) = P(ph, Phase_Slot::Cell_B) = P(ph, Phase_Slot::Cell_C) =
                1.0f / (a * a);
            P(ph, Phase_Slot::Scale) = 1.0f;
            P(ph, Phase_Slot::W) = 0.01f;
            P(ph, Phase_Slot::Shape1) = 0.5f;
        }
        // Si (111), (220) at 28.4 and 47.3; Al (111), (200) at 38.5 and 44.7.
        Add(1, 1, 1, 1, 500.0f);
        Add(1, 2, 2, 0, 300.0f);
        Add(2, 1, 1, 1, 400.0f);
        Add(2, 2, 0, 0, 200.0f);
    }
    float& P(int ph, int s) { return j.phase_params.value[Phase_Params::Index(ph, s, 1)]; }
    void Add(int ph, int h, int k, int l, float ff) {
        const int r = ++nref;
        ++j.data.NREF(ph, 1);
        cj.Refl(j.work.refl.IREFS, r, 1) = Reflection_Code(h, k, l, 1, ph);
        cj.Refl(j.work.refl.FF, r, 1) = ff;
        cj.REFS(r, 3, 1) = 1.0f;
    }
    // YC of the current parameters into `out` (YC or Y).
    void Pattern_Into(bool observed) {
        std::vector<Width_Result> w(static_cast<std::size_t>(nref));
        for (int k = 1; k <= nref; ++k) REFL_WIDTHS_CW(j, k, 1, w[std::size_t(k - 1)]);
        Point_Context ctx;
        ctx.widths = w.data();
        ctx.nwidths = nref;
        for (int i = 1; i <= Npts; ++i) {
            const float y = PROFILE_CW(j, i, 1, cj.TXV(i, 1), 1, nref, ctx);
            (observed ? cj.Y(i, 1) : cj.YC(i, 1)) = y;
            cj.KR(i, 1) = Pack_KR(1, nref, j.dims.MaxREFLX);
        }
    }
    float R(int ph) const { return j.cycle.phase_r.RBRAGG[Phase_R_Table::Index(ph, 1)]; }
    float RF(int ph) const { return j.cycle.phase_r.RF[Phase_R_Table::Index(ph, 1)]; }
};

TEST(PhaseRFactors, PerfectFitGivesZero) {
    Two_Phases t;
    t.Pattern_Into(true);
    t.Pattern_Into(false);
    PHASE_R_FACTORS(t.j, true, 0);
    EXPECT_NEAR(t.R(1), 0.0f, 1e-4f);
    EXPECT_NEAR(t.R(2), 0.0f, 1e-4f);
    EXPECT_NEAR(t.RF(1), 0.0f, 1e-4f);
}

TEST(PhaseRFactors, WrongScaleOfOnePhaseGivesTwentyPercentWhateverTheWindow) {
    for (float wdt : {4.0f, 8.0f, 12.0f}) {
        Two_Phases t;
        t.j.patt.pattern[0].Wdt = wdt;
        t.Pattern_Into(true);
        t.P(2, Phase_Slot::Scale) = 1.2f;
        t.Pattern_Into(false);
        PHASE_R_FACTORS(t.j, false, 0);
        EXPECT_NEAR(t.R(1), 0.0f, 1e-3f) << wdt;
        EXPECT_NEAR(t.R(2), 20.0f, 1e-3f) << wdt;
    }
}

// The TCH pseudo-Voigt (code 7) with a Lorentzian part: without asymmetry
// the window of a reflection is evaluated at once, with the asymmetry limit
// above the peaks (and no asymmetry to apply) point by point. Observed peaks
// narrower than the calculated ones make the agreement depend on the shape:
// both paths give the same R-factors and profile-matching intensities.
TEST(PhaseRFactors, TchPeaksGiveTheSameAgreementWithAndWithoutTheAsymmetryPath) {
    float ff[2][4] = {}, r[2][2] = {};
    for (int pass = 0; pass < 2; ++pass) {
        Two_Phases t;
        t.j.patt.pattern[0].AsyLim = pass == 0 ? 0.0f : 180.0f;
        for (int ph = 1; ph <= 2; ++ph) {
            t.j.phase.In_Pattern(ph, 1).Npr = 7;
            t.P(ph, Phase_Slot::X) = 0.02f;  // X, Lorentzian width
        }
        t.Pattern_Into(true);
        for (int ph = 1; ph <= 2; ++ph) {
            t.P(ph, Phase_Slot::W) = 0.02f;
            t.P(ph, Phase_Slot::X) = 0.05f;
        }
        t.P(2, Phase_Slot::Scale) = 1.2f;
        t.Pattern_Into(false);
        PHASE_R_FACTORS(t.j, false, 0);
        r[pass][0] = t.R(1);
        r[pass][1] = t.R(2);
        for (int k = 1; k <= t.nref; ++k) ff[pass][k - 1] = t.cj.Refl(t.j.work.refl.FF, k, 1);
    }
    EXPECT_GT(r[1][0], 0.05f);
    EXPECT_GT(r[1][1], r[1][0]);
    for (int ph = 0; ph < 2; ++ph) EXPECT_NEAR(r[0][ph], r[1][ph], 1e-4f * r[1][ph]) << ph;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(ff[0][k], ff[1][k], 1e-5f * ff[1][k]) << k;
}

// A Shubnikov phase: (111) magnetic only (IHKL 1, F^2 all magnetic), (220)
// nuclear and magnetic (IHKL 2, 100 of its 300 magnetic). A perfect fit gives
// 0 everywhere; 20 % too much observed on the magnetic-only peak gives a pure
// magnetic R of 20 and a magnetic R of 20 times its share of the magnetic sum.
TEST(PhaseRFactors, MagneticPartsOfAShubnikovPhase) {
    for (float excess : {1.0f, 1.2f}) {
        Two_Phases t;
        t.j.phase.phase[0].Magnetic_SG_Phase = true;
        t.cj.Refl(t.j.work.refl.IHKL, 1, 1) = 1;
        t.cj.Refl(t.j.work.refl.IHKL, 2, 1) = 2;
        const int base = t.j.dims.MaxPOINT - t.j.dims.MaxREFLX;
        t.j.work.point.BK(std::size_t(base), 0) = 500.0f;
        t.j.work.point.BK(std::size_t(base + 1), 0) = 100.0f;
        t.cj.Refl(t.j.work.refl.FF, 1, 1) = 500.0f * excess;
        t.Pattern_Into(true);
        t.cj.Refl(t.j.work.refl.FF, 1, 1) = 500.0f;
        t.Pattern_Into(false);
        PHASE_R_FACTORS(t.j, false, 0);
        const auto& r = t.j.cycle.phase_r;
        const std::size_t ix = Phase_R_Table::Index(1, 1);
        const float pure = 100.0f * (excess - 1.0f);
        EXPECT_NEAR(r.RPMAG[ix], pure, 1e-2f) << excess;
        EXPECT_NEAR(r.RMAG[ix], pure * 500.0f / 600.0f, 0.05f * pure + 1e-3f) << excess;
        EXPECT_NEAR(r.RNUC[ix], 0.0f, 1e-3f) << excess;
    }
}

// Time of flight and energy: the position of a reflection by its data kind.
// Y is 1.25 times YC over the whole peak, so whatever the profile values in
// the window, Io = 1.25 Ic and R_Bragg = 100 (1 - 1/1.25) = 20; a position
// that the kind's shift moves into an excluded region leaves the phase at 0.
TEST(PhaseRFactors, TimeOfFlightAndEnergyPositions) {
    struct Case { int uni, code; float d, dtt2, zero_irf; bool excluded; };
    for (const Case c : {Case{1, 9, 2.0f, 0.0f, 0.0f, false}, Case{1, 9, 2.0f, 12.5f, 0.0f, true},
                         Case{1, 9, 2.0f, 0.0f, 50.0f, true}, Case{2, 5, 0.5f, 0.0f, 0.0f, false},
                         Case{2, 5, 0.5f, 12.5f, 0.0f, true}}) {
        constexpr int Npts = 1001;
        Testing::Cycle_Job cj{1, Npts, 0, 10, 2};
        Job_State& j = *cj;
        auto& pf = j.patt.pattern[0];
        pf.Job = 1;
        pf.Uni = c.uni;
        pf.Wdt = 8.0f;
        pf.Thmin = 9000.0f;
        pf.Step = 2.0f;
        pf.Nex = 1;
        pf.Exc_Low[0] = 10045.0f, pf.Exc_High[0] = 10055.0f;
        j.kvc.Nph = 1;
        j.data.pattern[0].YMAX = 1000.0f;
        j.irf.pattern[0].Zero_i = c.zero_irf;
        cj.Global(Global_Slot::Dtt2, 1) = c.dtt2;
        j.phase.In_Pattern(1, 1).Contribution = 1;
        j.phase.In_Pattern(1, 1).Npr = c.code;
        j.stfac.phase[0].Jbt = 2;
        j.phase_params.value[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 1.0f;
        for (int slot : {15, 17, 33}) j.phase_params.value[Phase_Params::Index(1, slot, 1)] = 0.0f;   // eta 0
        ++j.data.NREF(1, 1);
        cj.Refl(j.work.refl.IREFS, 1, 1) = Reflection_Code(1, 1, 1, 1, 1);
        cj.Refl(j.work.refl.FF, 1, 1) = 100.0f;
        cj.Refl(j.work.refl.GAM, 1, 1) = 0.5f;
        cj.Refl(j.work.refl.CORR, 1, 1) = 1.0f;
        cj.REFS(1, 1, 1) = 20.0f;      // FWHM
        cj.REFS(1, 2, 1) = 10000.0f;   // position before the kind's shift
        cj.REFS(1, 3, 1) = 1.0f;
        cj.REFS(1, 4, 1) = c.d;
        cj.REFS(1, 5, 1) = 0.1f;       // alpha, beta of the exponentials
        cj.REFS(1, 6, 1) = 0.05f;
        for (int i = 1; i <= Npts; ++i) {
            const float x = 9000.0f + 2.0f * float(i - 1);
            cj.TXV(i, 1) = x;
            cj.YC(i, 1) = 1.0f + 500.0f * std::exp(-0.5f * (x - 10000.0f) * (x - 10000.0f) / 400.0f);
            cj.Y(i, 1) = 1.25f * cj.YC(i, 1);
            cj.KR(i, 1) = Pack_KR(1, 1, j.dims.MaxREFLX);
        }
        PHASE_R_FACTORS(j, false, 0);
        const float r = j.cycle.phase_r.RBRAGG[Phase_R_Table::Index(1, 1)];
        EXPECT_NEAR(r, c.excluded ? 0.0f : 20.0f, 1e-3f) << c.uni << " " << c.dtt2 << " " << c.zero_irf;
    }
}

TEST(PhaseRFactors, ProfileMatchingTakesTheObservedShareAndKeepsAnEmptyWindow) {
    Two_Phases t;
    t.Pattern_Into(true);
    t.P(2, Phase_Slot::Scale) = 1.2f;
    // A reflection of phase 1 beyond the pattern's end.
    t.Add(1, 4, 4, 4, 77.0f);
    t.Pattern_Into(false);
    PHASE_R_FACTORS(t.j, false, 0);
    // A cycle takes the ratio to the observed share, 1 / 1.2, whole (the
    // first step of the reflection this run).
    EXPECT_NEAR(t.cj.Refl(t.j.work.refl.FF, 3, 1), 400.0f / 1.2f, 0.05f);
    EXPECT_NEAR(t.cj.Refl(t.j.work.refl.FF, 1, 1), 500.0f, 0.05f);
    EXPECT_EQ(t.cj.Refl(t.j.work.refl.FF, 5, 1), 77.0f);
}

// A reflection's ratio after its last step: whole after a step the same way
// (or none), its square root after a turn against a real step. A last step
// of the rounding of a settled reflection's sums (a ratio of 1 +- 2E-8),
// of either sign, leaves the new ratio whole: that sign alone had halved
// it or not.
TEST(PhaseRFactors, ProfileMatchingHalvesAStepThatTurnsAgainstARealOne) {
    struct Case { float last; double ratio; };
    const double whole = 1.0 / 1.2, half = 1.0 / std::sqrt(1.2);
    for (const Case c : {Case{0.0f, whole}, Case{-0.05f, whole}, Case{0.05f, half}, Case{2e-8f, whole},
                         Case{-2e-8f, whole}}) {
        Two_Phases t;
        t.Pattern_Into(true);
        t.P(2, Phase_Slot::Scale) = 1.2f;
        t.Pattern_Into(false);
        auto& steps = t.j.cycle.matching_steps;
        steps.assign(1, std::vector<float>(std::size_t(t.nref), 0.0f));
        steps[0][2] = c.last;
        PHASE_R_FACTORS(t.j, false, 0);
        EXPECT_NEAR(t.cj.Refl(t.j.work.refl.FF, 3, 1), 400.0 * c.ratio, 5e-3 * 400.0 * c.ratio) << c.last;
    }
}

// A cycle of profile matching starts at the pass's Chi2 (its intensities and
// background) and ends at the shared-out intensities with the background
// the step left. The share-out takes every count above the background in a
// window: an unmodelled bump in Si (111)'s tail goes to that reflection,
// whose peak then overshoots, and the cycle would end above its start; a
// background the step raised gives the share-out back what it took off.
TEST(PhaseRFactors, ProfileMatchingCycleNeverEndsAboveItsStart) {
    struct Case { float bump, drop, counts; };
    std::vector<float> taken;
    for (const Case c : {Case{0.0f, 0.0f, 1.0f}, Case{40.0f, 0.0f, 1.0f}, Case{40.0f, 0.0f, 10.0f},
                         Case{0.0f, 5.0f, 1.0f}, Case{40.0f, 5.0f, 1.0f}}) {
        double start[2] = {}, end[2] = {};
        for (const Matching_Carry carry : {Matching_Carry::Whole, Matching_Carry::Step}) {
            Two_Phases t;
            auto& j = t.j;
            auto FF = [&](int k) -> float& { return t.cj.Refl(j.work.refl.FF, k, 1); };
            for (int k = 1; k <= t.nref; ++k) FF(k) *= c.counts;
            t.Pattern_Into(true);
            const float back = 30.0f * c.counts, column = back - c.drop * c.counts;
            for (int i = 1; i <= Two_Phases::Npts; ++i) {
                const double x = (t.cj.TXV(i, 1) - 28.9f) / 0.06f;   // in Si (111)'s window
                t.cj.Y(i, 1) += back + float(c.bump * c.counts * std::exp(-0.5 * x * x));
                t.cj.VAR(i, 1) = t.cj.Y(i, 1);
                t.cj.BK(i, 1) = column;
            }
            Cycle_Access::Cycle(j, 1).BKG_ANALYTIC = true;
            j.globals.value[Pattern_Globals::Index(Global_Slot::Bck_0, 1)] = back;
            auto Chi2 = [&](float b) {
                t.Pattern_Into(false);
                double s = 0.0;
                for (int i = 1; i <= Two_Phases::Npts; ++i) {
                    const double r = double(t.cj.Y(i, 1)) - b - t.cj.YC(i, 1);
                    s += r * r / t.cj.VAR(i, 1);
                }
                return s;
            };
            std::vector<float> was;
            for (int k = 1; k <= t.nref; ++k) was.push_back(FF(k));
            const int m = carry == Matching_Carry::Step;
            start[m] = Chi2(column);
            PHASE_R_FACTORS(j, false, 0, carry);
            // The pass's background column is left as the pass made it.
            EXPECT_EQ(t.cj.BK(100, 1), column);
            end[m] = Chi2(back);
            if (m == 1 && c.bump == 0.0f && c.drop == 0.0f) {
                for (int k = 1; k <= t.nref; ++k) EXPECT_EQ(FF(k), was[std::size_t(k - 1)]) << k;
            }
            if (m == 1 && c.bump > 0.0f && c.drop == 0.0f) taken.push_back(FF(1) / was[0]);
        }
        EXPECT_LE(end[1], start[1] * (1.0 + 1e-6)) << c.bump << " " << c.drop << " " << c.counts;
        // The whole share-out (a run's first) climbs where the bump is.
        if (c.bump > 0.0f && c.drop == 0.0f) {
            EXPECT_GT(end[0], start[0]) << c.counts;
        }
    }
    // The share taken is the same whatever the unit of the counts.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_GT(taken[0], 1.0f);
    EXPECT_NEAR(taken[0], taken[1], 1e-5f);
}

TEST(PhaseRFactors, ExcludedReflectionsAndTheMargin) {
    // Phase 2 wrong by 20 %; its (200) at 44.7 lies just outside an excluded
    // region that its window overlaps.
    for (float margin : {0.0f, 1.0f}) {
        Two_Phases t;
        auto& pf = t.j.patt.pattern[0];
        t.Pattern_Into(true);
        t.P(2, Phase_Slot::Scale) = 1.2f;
        t.Pattern_Into(false);
        pf.Nex = 2;
        pf.Exc_Low[0] = 35.0f, pf.Exc_High[0] = 40.0f;   // phase 2's (111)
        pf.Exc_Low[1] = 44.0f, pf.Exc_High[1] = 44.6f;
        pf.Dum_Factor = margin;
        PHASE_R_FACTORS(t.j, false, 0);
        EXPECT_NEAR(t.R(2), margin == 0.0f ? 20.0f : 0.0f, 1e-3f) << margin;
    }
}


}  // namespace
}  // namespace Korvel
