/*
 * Checks the start values of a Job_State and that INIT_ALL_VALUES brings a used job back to them.
 * The numbers themselves are pinned on a job that has only been constructed. For the reset, one
 * job is filled with leftovers in many tables and then compared, table by table, with a second job
 * that went through the same allocation and reset without the leftovers. Two smaller tests cover a
 * work array that is not allocated and a job built with another number of pattern slots.
 */
#include "state/init_values.hpp"

#include <gtest/gtest.h>

#include "state/atom_tables.hpp"
#include "state/calc_mode.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/formf_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/listed_reflections.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/slack_constraints.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

// Phase, slot and pattern are passed on to Index counted from 1, unlike the vectors elsewhere in
// these tests, which need the - 1.
float Phase_Value(const Job_State& job, int phase, int k, int pattern) {
    return job.phase_params.value[Phase_Params::Index(phase, k, pattern)];
}

// INIT_ALL_VALUES is not called here, so these are the values the constructor alone gives.
TEST(Defaults, NonZeroValuesOfAFreshJob) {
    Job_State job;
    EXPECT_EQ(job.kvc.Nph, 1);
    EXPECT_EQ(job.kvc.Kvc, 1);
    EXPECT_EQ(job.kvc.NCY, 1);
    EXPECT_FLOAT_EQ(job.kvc.Eps, 0.1f);
    EXPECT_EQ(job.kvc.R_at + job.kvc.R_an + job.kvc.R_pr + job.kvc.R_gl, 4.0f);
    EXPECT_EQ(job.kvc.Pattern_to_plot, 1);
    EXPECT_EQ(job.kvc.Cry, 0);
    for (int n = 1; n <= NPATT; ++n) {
        const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
        EXPECT_EQ(std::tuple(p.Job, p.Npr, p.Ioc, p.Prf, p.Iabscor), std::tuple(2, 7, 1, 1, 2)) << n;
        // The comparison is exact, so the literals need their f: 0.02 as a double is not equal to
        // the float 0.02f.
        EXPECT_EQ(std::tuple(p.Thmin, p.Step, p.Thmax), std::tuple(1.0f, 0.02f, 150.0f)) << n;
        EXPECT_EQ(std::tuple(p.Bkpos, p.Wdt, p.Cthm, p.Yc_Multiplier), std::tuple(40.0f, 8.0f, 0.91f, 1.0f)) << n;
        // Only pattern 1 has wavelengths: Cu K-alpha1 and K-alpha2, ratio 0.5.
        const auto wave = std::tuple(p.Lambda1, p.Lambda2, p.Lambda1_Weight, p.Ratio);
        EXPECT_EQ(wave, n == 1 ? std::tuple(1.54056f, 1.54439f, 1.0f, 0.5f) : std::tuple(0.0f, 0.0f, 0.0f, 0.0f)) << n;
        const Correction_Table& c = job.setup.correction[std::size_t(n - 1)];
        EXPECT_EQ(c.Header, (std::array<int, 3>{0, 1, 1}));
        // Reading the pair at NPRC - 1 rather than the first one shows a fill that stops early.
        EXPECT_EQ(c.Pair[NPRC - 1], (std::array<float, 2>{1.0f, 1.0f}));
    }
    for (int ph = 1; ph <= NPHT; ++ph) {
        const Phase_Entry& e = job.phase.phase[std::size_t(ph - 1)];
        EXPECT_EQ(std::tuple(e.Max_dst, e.Max_ang, e.Max_Amplitude), std::tuple(2.5f, 0.0f, 2.0f)) << ph;
        EXPECT_EQ(std::tuple(e.HKL_Check_Phase, e.N_phase_params), std::tuple(1, 97)) << ph;
        for (int n = 1; n <= NPATT; ++n) {
            EXPECT_EQ(job.phase.In_Pattern(ph, n).Jtyp, ph == 1 && n == 1 ? 2 : 0);
            // Phase 1 of pattern 1: scale and half widths; everything else 0.
            for (int k : {1, 2, 3, 4, 5, 15, 97, 1800}) {
                // The first condition settles every pair but phase 1 in pattern 1, so phase 2 with
                // k = 1 expects 0, while phase 1, pattern 1 with k = 4 expects -0.007618. Slots 2,
                // 97 and 1800 fall through to 0 even there.
                const float expected = ph != 1 || n != 1 ? 0.0f
                                       : k == 1          ? 0.001f
                                       : k == 3          ? 0.004133f
                                       : k == 4          ? -0.007618f
                                       : k == 5          ? 0.006255f
                                       : k == 15         ? 0.018961f
                                                         : 0.0f;
                // ASSERT ends the test at the first wrong slot; EXPECT would go on and could
                // report eight failures for each phase and pattern.
                ASSERT_EQ(Phase_Value(job, ph, k, n), expected) << ph << " " << k << " " << n;
            }
        }
    }
}

// Everything a job with three phases and 40 atoms might leave behind.
void Fill_Like_A_Three_Phase_Job(Job_State& job) {
    // The job it is compared with also sets NumPATT to 2 before allocating, so keep the two in
    // step. The allocation has to come before the writes to the work arrays further down.
    job.dims.NumPATT = 2;
    ALLOCATE_WORK_ARRAYS(job);
    job.kvc.Nph = 3;
    job.kvc.Cry = -3;
    job.kvc.Title = "three phases";
    job.patt.pattern[1].Lambda1 = 0.7f;
    job.patt.pattern[0].Ls2 = 4;
    job.patt.pattern[1].Scatt_Names[2] = "O2-";
    job.globals.value[Pattern_Globals::Index(NGL, 2)] = 5.0f;
    job.vary_fix.pattern[0] = {true, true, "VARY all", "FIX x"};
    // Entry 1200 is filled although the count set below is only 1, so a reset that went by the
    // counts would leave this text behind.
    job.slack.entry[1200].Text = "d(a,b)";
    job.slack.Count[2] = 1;
    for (int ph = 1; ph <= 3; ++ph) {
        Phase_Entry& e = job.phase.phase[std::size_t(ph - 1)];
        e.Name = "phase " + std::to_string(ph);
        // Integer division gives 13, so the three phases count 39 of the 40 atoms filled below.
        // For the reset it matters only that the value is not the default.
        e.Nat = 40 / 3;
        e.Command_Lines[0] = "DLIM 1 3.0";
        e.Magnetic_SG_Lines.assign(5, "x,y,z,+1");
        e.N_phase_params = 110;
        job.stfac.phase[std::size_t(ph - 1)].Jbt = -6;
        job.phase.In_Pattern(ph, 2).HKL_Check_File = "check.hkl";
        job.phase_params.code[Phase_Params::Index(ph, Phase_Slot::Cell_A, 2)] = 21.0f;
        job.modes.phase[std::size_t(ph - 1)].N_amplitudes = 4;
        job.modes.phase[std::size_t(ph - 1)].Vector_Modes.resize(4);
    }
    // Atom i has its label at i - 1 but its values at Index(i, ...): "Fe1" goes to Label[0] and
    // "Fe40" to Label[39].
    for (int i = 1; i <= 40; ++i) {
        job.atoms.Label[std::size_t(i - 1)] = "Fe" + std::to_string(i);
        job.atoms.value[Atom_Tables::Index(i, 64)] = 0.25f;
        job.atoms.number[Atom_Tables::Index(i, 1)] = i;
    }
    job.domains.N_Sets = 1;
    job.domains.Set[0].N_Dom = 4;
    job.formf.N_Sash = 2;
    job.formf.Sash[1].Kind = "ylmp";
    job.irf.pattern[0].U_inst = {0.1f, 0.2f};
    job.irf.pattern[0].IRF_Title = "resolution";
    job.irf.pattern[0].N_List = 2;
    job.irf.pattern[0].List_X = {1, 2};
    job.irf.IRF_Open = true;
    job.special_refl = {200, 3, 2, std::vector<std::array<int, 4>>(1200, {1, 0, 0, 1})};
    job.profile.phase[2].ModS = 101;
    job.profile.In_Pattern(3, 2).Cell = {5, 5, 5, 90, 90, 90};
    job.closing.soft[1].Dist.resize(3);
    job.closing.search.Accept_Negative = true;
    job.setup.agreement[1].B.Chi2 = 3.0f;
    job.setup.profiles.Shape[24][149] = 1.0f;
    job.calc_mode.mode[0] = 5;
    // This replaces the whole table, so it must stay ahead of the two assignments that follow,
    // which it would otherwise wipe out.
    job.codes = {};
    job.codes.Codes_Split = true;
    job.codes.NUM_LSQ_PARAMS = 17;
    job.run.RUN_ERROR = true;
    job.run.RUN_ERROR_TEXT = "old";
    // The work arrays, WGHT and Aux_Arr included.
    auto& w = job.work;
    w.param.NAMPAR(3) = "Scale_ph1_pat1";
    // High indices such as this one and RJAC(499, 499) catch a reset that clears only the part a
    // small job uses.
    w.param.VALX(500) = 2.0f;
    w.lsq.RJAC(499, 499) = 1.0f;
    w.refl.IREFS(7, 1) = 12345;
    w.refl.extraSXinfo(0, 0) = "rest of line";
    w.refl.Code_ph(3, 79) = 9;
    w.refl.Mhv(2, 5, 1) = {1.0f, -1.0f};
    // This mark and the one in Aux_Arr are expected to outlive the reset, unlike the other work
    // array values set here.
    w.refl.WGHT(1).refine = true;
    w.refl.Aux_Arr(3, 19999) = 4.0f;
    w.point.KR(69999, 1) = 99;
    w.point.TXV(5, 0) = 10.0f;
}

// Both jobs pass through INIT_ALL_VALUES, so equality shows that the result does not depend on
// what a job held before.
TEST(Defaults, AResetJobEqualsAFreshOneTableByTable) {
    Job_State fresh;
    fresh.dims.NumPATT = 2;
    ALLOCATE_WORK_ARRAYS(fresh);
    INIT_ALL_VALUES(fresh);

    Job_State job;
    Fill_Like_A_Three_Phase_Job(job);
    INIT_ALL_VALUES(job);

    // With a check for each table, a failure names the table that kept something. EXPECT_TRUE on
    // == also keeps the contents of these large tables out of the message.
    EXPECT_TRUE(job.kvc == fresh.kvc);
    EXPECT_TRUE(job.patt == fresh.patt);
    EXPECT_TRUE(job.globals == fresh.globals);
    EXPECT_TRUE(job.vary_fix == fresh.vary_fix);
    EXPECT_TRUE(job.slack == fresh.slack);
    EXPECT_TRUE(job.phase == fresh.phase);
    EXPECT_TRUE(job.phase_params == fresh.phase_params);
    EXPECT_TRUE(job.atoms == fresh.atoms);
    EXPECT_TRUE(job.domains == fresh.domains);
    EXPECT_TRUE(job.modes == fresh.modes);
    EXPECT_TRUE(job.special_refl == fresh.special_refl);
    EXPECT_TRUE(job.profile == fresh.profile);
    EXPECT_TRUE(job.closing == fresh.closing);
    EXPECT_TRUE(job.irf == fresh.irf);
    EXPECT_TRUE(job.setup == fresh.setup);
    EXPECT_TRUE(job.calc_mode == fresh.calc_mode);
    EXPECT_TRUE(job.codes == fresh.codes);
    EXPECT_TRUE(job.formf == fresh.formf);
    EXPECT_TRUE(job.stfac == fresh.stfac);
    EXPECT_FALSE(job.run.RUN_ERROR);
    EXPECT_TRUE(job.work.param == fresh.work.param);
    EXPECT_TRUE(job.work.lsq == fresh.work.lsq);
    EXPECT_TRUE(job.work.point == fresh.work.point);
    // The reset value of this array is 1, not 0; the fill had put 9 here.
    EXPECT_EQ(job.work.refl.Code_ph(3, 79), 1);
    EXPECT_EQ(job.work.refl.IREFS(7, 1), 0);
    EXPECT_EQ(job.work.refl.extraSXinfo(0, 0), "");
    EXPECT_EQ(job.work.refl.Mhv(2, 5, 1), std::complex<float>{});
    // WGHT and Aux_Arr keep what the allocation or the reader gave them.
    EXPECT_TRUE(job.work.refl.WGHT(1).refine);
    EXPECT_EQ(job.work.refl.Aux_Arr(3, 19999), 4.0f);
    // The two surviving marks are taken out by hand, after they have been checked and before the
    // whole of refl is compared, because the fresh job never had them.
    job.work.refl.WGHT(1).refine = false;
    job.work.refl.Aux_Arr(3, 19999) = 0.0f;
    EXPECT_TRUE(job.work.refl == fresh.work.refl);
}

TEST(Defaults, ArraysNotAllocatedStaySo) {
    Job_State job;
    // Y is released explicitly, so the test starts from an unallocated array whatever the
    // constructor did. The reset must neither allocate it nor give it a size.
    job.work.point.Y.Release();
    INIT_ALL_VALUES(job);
    EXPECT_FALSE(job.work.point.Y.allocated);
    EXPECT_EQ(job.work.point.Y.size(), 0u);
}

TEST(Defaults, TheEditorsBuildHasSevenPatternSlots) {
    Job_State job(NPATT_EDITOR);
    EXPECT_EQ(job.patt.pattern.size(), 7u);
    // The table grows with the pattern slots: NPHT * MPAR values for each of the 7. The cast comes
    // first so that the product is formed in std::size_t, not int.
    EXPECT_EQ(job.phase_params.value.size(), std::size_t(NPHT) * MPAR * 7);
    // CODEFIL has one element more than there are pattern slots.
    EXPECT_EQ(job.shell.CODEFIL.size(), 8u);
    EXPECT_EQ(job.patt.pattern[0].Lambda1, 1.54056f);
}

}  // namespace
}  // namespace Korvel
