// The final set-up checks: holes in the numbering, zero variances, the room
// of the point arrays and the rescale of intensity phases.
#include <gtest/gtest.h>

#include "state/int_data.hpp"
#include "state/work_arrays.hpp"

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {
namespace {

using Testing::Stop_Of;

// Checks the last pass over a filled job before refinement: unused parameter numbers, points
// without a variance, room in the point arrays, and the rescaling of intensity phases. The fixture
// prepares one refined pattern with one phase of two atoms, and its helpers give direct access to
// the parameter numbers. Most tests run FINAL_SETUP_CHECKS and look at the stop text, the listing
// or the changed arrays. Find_Holes is compared with a slow search written here, and
// RESCALE_INTENSITY_PHASES is called directly with chosen ratios.
struct Final_Checks_Test : ::testing::Test, Testing::Setup_Job {
    Final_Checks_Test() {
        job.dims.NumPATT = 1;
        job.kvc.Nph = 1;
        P().Job = 1;
        job.phase.phase[0].Nat = 2;
    }
    // This and the next two helpers return references, so a test assigns a parameter number
    // straight into the table. Slots, patterns, phases and atoms all count from 1.
    std::int32_t& Global(int k, int n = 1) { return job.globals.number[Pattern_Globals::Index(k, n)]; }
    std::int32_t& Phase_Number(int ph, int k, int n = 1) {
        return job.phase_params.number[Phase_Params::Index(ph, k, n)];
    }
    std::int32_t& Atom_Number(int a, int k) { return job.atoms.number[Atom_Tables::Index(a, k)]; }
    // Counts the captured console lines that contain the text; a line holding it twice counts
    // once.
    int Console_Count(const std::string& part) const {
        return int(std::count_if(hooks->lines.begin(), hooks->lines.end(),
                                 [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    bool Pending(const std::string& name) const {
        return std::find(job.run.pending.begin(), job.run.pending.end(), name) != job.run.pending.end();
    }
};

// The search as a literal scan, number by number, for comparison.
Hole_Result Literal_Holes(const Job_State& job, int N) {
    // Looks for each number from 1 to N in a fixed order: pattern slots, phase slots, atoms,
    // propagation vectors, domain populations. The first hit ends the search, and this order
    // decides whether a number counts as an atom parameter.
    Hole_Result r;
    const int npatt = job.dims.NumPATT, nphase = job.kvc.Nph;
    for (int k = 1; k <= N; ++k) {
        bool found = false;
        for (int n = 1; n <= npatt && !found; ++n) {
            for (int s = 1; s <= NGL && !found; ++s) found = job.globals.number[Pattern_Globals::Index(s, n)] == k;
            for (int ph = 1; ph <= nphase && !found; ++ph)
                for (int s = 1; s <= MPAR && !found; ++s)
                    found = job.phase_params.number[Phase_Params::Index(ph, s, n)] == k;
        }
        // Atoms are numbered on through the phases and not per phase: with four atoms each, phase
        // 2 starts at atom 5. The counter must therefore restart for each k but not for each
        // phase.
        int atom = 0;
        for (int ph = 1; ph <= nphase && !found; ++ph)
            for (int i = 0; i < job.phase.phase[std::size_t(ph - 1)].Nat && !found; ++i) {
                ++atom;
                for (int s = 1; s <= NAT_P && !found; ++s)
                    if (job.atoms.number[Atom_Tables::Index(atom, s)] == k) {
                        found = true;
                        // Reached at most once per number, so a number shared by several atoms is
                        // credited to the phase of the first one.
                        ++r.atom_params[std::size_t(ph - 1)];
                    }
            }
        for (int ph = 1; ph <= nphase && !found; ++ph) {
            const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
            for (int j = 0; j < pe.Nvk && !found; ++j)
                for (int c = 0; c < 3 && !found; ++c) found = job.codes.Kvec[std::size_t(ph - 1)].number[std::size_t(j)][std::size_t(c)] == k;
            // Domain_Set counts from 1, and 0 means that the phase has no domains.
            if (pe.Domain_Set > 0) {
                const Mag_Domain_Set& set = job.domains.Set[std::size_t(pe.Domain_Set - 1)];
                // The population numbers are stored as floats, and comparing them as floats means
                // that a value such as 7.5 matches no k.
                for (int d = 0; d < set.N_Dom && !found; ++d)
                    for (float code : set.Domain[std::size_t(d)].Pop_Number) found = found || code == float(k);
            }
        }
        if (!found) r.missing.push_back(k);
    }
    return r;
}

TEST_F(Final_Checks_Test, HolesAreAllReportedBeforeOneStop) {
    // Of the numbers 1 to 6, the lines below place 1, 2, 4 and 6, which leaves 3 and 5 as the two
    // holes.
    job.codes.NUM_LSQ_PARAMS = 6;
    Global(1) = 1;
    Phase_Number(1, 1) = 2;
    Atom_Number(1, 1) = 4;
    Atom_Number(2, 3) = 4;   // shared: counted once, for the first atom
    Atom_Number(2, 2) = 1;   // met first in the pattern slots: not an atom parameter
    // 6 only as a domain population code.
    job.phase.phase[0].N_Domains = 1;
    job.phase.phase[0].Domain_Set = 1;
    job.domains.Set[0].N_Dom = 2;
    job.domains.Set[0].Domain[1].Pop_Number[1] = 6.0f;
    EXPECT_EQ(Stop_Of([&] { FINAL_SETUP_CHECKS(job); }), " Hole(s) in the Normal Matrix");
    EXPECT_EQ(Console_Count(" => Hole in the matrix!, missing element:"), 2);
    const std::string out = Out();
    EXPECT_NE(out.find(" => Hole in the matrix!, element   3in the Normal matrix is missing\n"
                       " => Hole in the matrix!, element   5in the Normal matrix is missing\n"),
              std::string::npos) << out;
    // Only 4 counts: number 1 of atom 2 was already met in a pattern slot, and 4 is held by both
    // atoms but is one parameter.
    EXPECT_EQ(job.setup.Refined_Atom_Params[0], 1);
    EXPECT_EQ(hooks->stop_boxes.size(), 1u);
}

TEST_F(Final_Checks_Test, MarkingPassAgreesWithALiteralSearch) {
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 rng(40);
    job.dims.NumPATT = 3;
    job.kvc.Nph = 3;
    for (int ph = 1; ph <= 3; ++ph) {
        job.phase.phase[std::size_t(ph - 1)].Nat = 4;
        job.phase.phase[std::size_t(ph - 1)].Nvk = 1;
        job.codes.Kvec[std::size_t(ph - 1)].number.assign(1, {0, 0, 0});
    }
    job.phase.phase[1].Domain_Set = 1;
    job.domains.Set[0].N_Dom = 3;
    const int N = 120;
    // The range reaches below 1 and above N on purpose: 0 and 121 to 130 name no parameter under
    // test, and the marking pass has to ignore them.
    std::uniform_int_distribution<int> number(0, N + 10), slot(1, 40);
    for (int t = 0; t < 25; ++t) {
        for (int n = 1; n <= 3; ++n) Global(slot(rng), n) = number(rng);
        // Multiples of 40 spread the numbers over phase slots 40 to 1600, so MPAR must not be
        // smaller than that.
        for (int n = 1; n <= 3; ++n) Phase_Number(1 + t % 3, slot(rng) * 40, n) = number(rng);
        // The two atom lines run through the twelve atoms from opposite ends, so that numbers land
        // in all three phases.
        Atom_Number(1 + t % 12, 1 + t % NAT_P) = number(rng);
        Atom_Number(12 - t % 12, 2 + t % 9) = number(rng);
        job.codes.Kvec[std::size_t(t % 3)].number[0][std::size_t(t % 3)] = number(rng);
        job.domains.Set[0].Domain[std::size_t(t % 3)].Pop_Number[std::size_t(t % 2)] = float(number(rng));
    }
    job.domains.Set[0].Domain[0].Pop_Number[0] = 7.5f;   // not a whole number: names nothing
    const Hole_Result fast = Find_Holes(job, N), literal = Literal_Holes(job, N);
    EXPECT_EQ(fast.missing, literal.missing);
    EXPECT_EQ(fast.atom_params, literal.atom_params);
    // Guards the comparison itself: two searches that found no holes, or no atom parameters, would
    // agree without proving anything.
    EXPECT_FALSE(fast.missing.empty());
    EXPECT_GT(fast.atom_params[0] + fast.atom_params[1] + fast.atom_params[2], 0);
}

TEST_F(Final_Checks_Test, ZeroVariancesAreRepaired) {
    S().NPTS = 4;
    // These are views into the work arrays, so the values set here are the ones the checks see,
    // and the repairs are read back through the same names.
    auto y = Point_Column(job.work.point.Y, 1, 4), var = Point_Column(job.work.point.VAR, 1, 4);
    auto x = Point_Column(job.work.point.TXV, 1, 4);
    // A variance of no size is zero counts; a small one is the variance of
    // counts on a small scale (a sigma of 1E-5 for counts of 1E-4).
    const float ys[] = {12, 0, 7, 1.0e-4f}, vs[] = {0, 1, -2, 1e-10f};
    for (int i = 0; i < 4; ++i) y[i] = ys[i], var[i] = vs[i], x[i] = 10.0f + float(i);
    FINAL_SETUP_CHECKS(job);
    // A variance of 0 replaces the count as well: 12 becomes 1 with variance 1E6. The third point
    // shows the same for a negative variance.
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(var[0], 1.0e6f);
    EXPECT_EQ(y[1], 0.0f);   // the test is on the variance
    EXPECT_EQ(var[1], 1.0f);
    EXPECT_EQ(y[2], 1.0f);
    EXPECT_EQ(var[2], 1.0e6f);
    // A variance of 1E-10 is small but positive, so the point keeps both its values.
    EXPECT_EQ(y[3], 1.0e-4f);
    EXPECT_EQ(var[3], 1.0e-10f);
    EXPECT_NE(Out().find(" => Zero counts at step no.      1 at 2theta/TOF/E(KeV):        10.0000"
                         "  Intensity fixed to 1.0 and variance to 1E6\n"),
              std::string::npos) << Out();
}

TEST_F(Final_Checks_Test, ACalculatedPatternLeavesTheRefinedOneChecked) {
    job.dims.NumPATT = 2;
    P(2).Job = 2;   // a pattern calculation
    S(1).NPTS = 2;
    S(2).NPTS = 2;
    auto var1 = Point_Column(job.work.point.VAR, 1, 2), var2 = Point_Column(job.work.point.VAR, 2, 2);
    var1[0] = 0.0f, var1[1] = 4.0f, var2[0] = 0.0f;
    job.codes.NUM_LSQ_PARAMS = 3;   // numbers nowhere: the hole test is skipped
    EXPECT_EQ(Stop_Of([&] { FINAL_SETUP_CHECKS(job); }), "");
    EXPECT_EQ(var1[0], 1.0e6f);
    EXPECT_EQ(var2[0], 0.0f);   // generated points are not repaired
    // The room of the point arrays is checked for the refined pattern too.
    S(1).NPTS = job.dims.MaxPOINT - 5;
    job.data.NREF(1, 1) = 5;
    EXPECT_EQ(Stop_Of([&] { FINAL_SETUP_CHECKS(job); }), " Too many reflections or too many points!");
}

TEST_F(Final_Checks_Test, TooManyPointsAndReflections) {
    S().NPTS = job.dims.MaxPOINT - 10;
    // Reflections and observations add up: 6 + 3 = 9 fits into the 10 places left free, and one
    // more observation reaches the limit.
    job.data.NREF(1, 1) = 6;
    job.int_data.At(1, 1).Nobs = 3;
    EXPECT_EQ(Stop_Of([&] { FINAL_SETUP_CHECKS(job); }), "");
    job.int_data.At(1, 1).Nobs = 4;   // NPTS = MaxPOINT - sums stops
    EXPECT_EQ(Stop_Of([&] { FINAL_SETUP_CHECKS(job); }), " Too many reflections or too many points!");
}

TEST_F(Final_Checks_Test, IntensityPhasesAreRescaledOnlyFarFromTheObservations) {
    job.phase.In_Pattern(1, 1).Irf = 4;
    job.codes.NUM_LSQ_PARAMS = 1;
    const std::size_t scale = Phase_Params::Index(1, Phase_Slot::Scale, 1);
    // A number other than 0 marks the scale as refined, and then the scale takes up the ratio.
    Phase_Number(1, 1) = 1;
    struct Case { float ratio, scale; };
    // From a scale of 2, ratio 1.8 gives 3.6 and 0.4 gives 0.8. The limits 1.5 and 0.5 themselves
    // still leave it alone.
    for (const Case c : {Case{1.8f, 3.6f}, Case{1.4f, 2.0f}, Case{1.5f, 2.0f}, Case{0.5f, 2.0f}, Case{0.4f, 0.8f}}) {
        // The call changes the scale in place, so each case has to start from 2 again.
        job.phase_params.value[scale] = 2.0f;
        const float ratio[] = {c.ratio};
        RESCALE_INTENSITY_PHASES(job, 1, ratio);
        EXPECT_FLOAT_EQ(job.phase_params.value[scale], c.scale) << c.ratio;
    }
    // Both measures: replaced only when both are more than 50 % off on one
    // side, by the one nearer 1.
    struct Both { float sums, fitted, scale; };
    // 2.0 and 3.0 are both too high, and 2.0 is nearer 1, so the scale becomes 4. For 0.25 and 0.4
    // the nearer one gives 0.8. The pair 2.0 and 0.3 lies on opposite sides and changes nothing,
    // as does a pair with one value inside the limits.
    for (const Both c : {Both{1.06f, 0.0872f, 2.0f}, Both{3.3f, 1.0f, 2.0f}, Both{2.0f, 3.0f, 4.0f}, Both{0.25f, 0.4f, 0.8f},
                         Both{2.0f, 0.3f, 2.0f}}) {
        job.phase_params.value[scale] = 2.0f;
        const float sums[] = {c.sums}, fitted[] = {c.fitted};
        RESCALE_INTENSITY_PHASES(job, 1, sums, fitted);
        EXPECT_FLOAT_EQ(job.phase_params.value[scale], c.scale) << c.sums << " " << c.fitted;
    }
    // A magnetic phase with a fixed scale: its refined moments by sqrt(ratio).
    Phase_Number(1, 1) = 0;
    job.stfac.phase[0].Jbt = -1;
    job.atoms.N_t[1] = 1;
    // All six slots get the same value and a number of their own, so any difference afterwards
    // comes from the slot alone.
    for (int k = 6; k <= 11; ++k) {
        job.atoms.value[Atom_Tables::Index(2, k)] = 2.0f;
        Atom_Number(2, k) = k;
    }
    const float ratio[] = {2.25f};
    RESCALE_INTENSITY_PHASES(job, 1, ratio);
    // The square root of 2.25 is 1.5, which takes 2 to 3. Only slots 6 and 9 are scaled, though
    // the others are refined too.
    for (int k = 6; k <= 11; ++k)
        EXPECT_FLOAT_EQ(job.atoms.value[Atom_Tables::Index(2, k)], k == 6 || k == 9 ? 3.0f : 2.0f) << k;
    // Jbt 1 with a refined scale: nothing.
    job.stfac.phase[0].Jbt = 1;
    // The ratio is still 2.25, far enough off to turn the scale into 4.5 if this kind of phase
    // were rescaled.
    Phase_Number(1, 1) = 1;
    job.phase_params.value[scale] = 2.0f;
    RESCALE_INTENSITY_PHASES(job, 1, ratio);
    EXPECT_EQ(job.phase_params.value[scale], 2.0f);
}

TEST_F(Final_Checks_Test, OnlyASinglePatternAsksForTheCalculatedIntensities) {
    // One excluded intensity reflection: the calculation sets its correction
    // factor to 1, which shows that it ran.
    if (job.work.refl.CORR.data.empty()) {
        // The arrays may not exist yet, and their sizes must be settled before the allocation.
        // Taking the maximum never shrinks a larger setting.
        job.dims.MaxREFLX = std::max(job.dims.MaxREFLX, 10);
        job.dims.MaxPOINT = std::max(job.dims.MaxPOINT, 100);
        ALLOCATE_WORK_ARRAYS(job);
    }
    // The single intensity reflection sits in the last row of the reflection arrays, where the
    // calculation picks it up.
    const std::size_t top = std::size_t(job.dims.MaxREFLX - 1);
    job.int_data.At(1, 1).Nref = 1;
    job.work.refl.IREFS(top, 0) = Pack_Int_Reflection(1, 0, 0, 1);
    job.work.refl.ICOD(top, 0) = 0;
    // 5 is a marker that the calculation would overwrite with 1.
    job.work.refl.CORR(top, 0) = 5.0f;
    job.phase.In_Pattern(1, 1).Irf = 4;
    // This table is indexed by the pattern number itself, so pattern 1 is element 1.
    job.shell.INTEGRATED_DATA[1] = true;
    FINAL_SETUP_CHECKS(job);
    EXPECT_EQ(job.work.refl.CORR(top, 0), 1.0f);
    // The first run left 1 here, so the marker is set again; with two patterns it has to survive.
    job.work.refl.CORR(top, 0) = 5.0f;
    job.dims.NumPATT = 2;
    job.phase.In_Pattern(1, 2).Irf = 4;
    job.shell.INTEGRATED_DATA[2] = true;
    FINAL_SETUP_CHECKS(job);
    EXPECT_EQ(job.work.refl.CORR(top, 0), 5.0f);
}

}  // namespace
}  // namespace Korvel
