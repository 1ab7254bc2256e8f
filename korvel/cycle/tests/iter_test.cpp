#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/cycle_listing.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/kvc_frame.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Cycle_Job;

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}
bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::any_of(v.begin(), v.end(), [&](const std::string& m) { return m.find(s) != std::string::npos; });
}
bool Has_Prefix(const std::vector<std::string>& v, const std::string& s) {
    return std::any_of(v.begin(), v.end(), [&](const std::string& m) { return m.rfind(s, 0) == 0; });
}

// A job whose normal equations come from a scripted "restraint" (diagonal
// d_i and right-hand side b_i per cycle) and whose S per cycle is scripted.
struct Scripted : Cycle_Job {
    std::vector<std::vector<float>> diag, rhs;
    std::vector<float> S;
    // Upper off-diagonal entries (i < j) of the scripted matrix, every cycle.
    struct Entry { int i, j; float v; };
    std::vector<Entry> off;
    // Values the update leaves, by cycle: parameter number and value.
    std::vector<std::pair<int, float>> value_after;
    std::vector<std::vector<float>> shifts;   // VX seen by UPDATE_PARAMETERS per call
    int points = 0;

    explicit Scripted(int nparam, int npatt = 1) : Cycle_Job(npatt, 200, nparam) {
        Job_State& j = *job;
        for (int n = 1; n <= npatt; ++n) Add_Reflection(n, 1, 20.0f, 1.0f);   // points 61 to 141
        j.kvc.Nph = 1;
        j.kvc.NCY = 5;
        j.kvc.Eps = 1.0f;
        j.phase.Soft_Constraints_Present = true;
        auto& r = j.cycle_routines;
        r.DISTANCE_CONSTRAINTS = [this](Job_State& jj, float) {
            const std::size_t c = std::size_t(jj.cycle.ICYCLE - 1);
            for (int i = 1; i <= jj.codes.NUM_LSQ_PARAMS; ++i) {
                RJAC(i, i) += diag.empty() ? 1.0f : diag[std::min(c, diag.size() - 1)][std::size_t(i - 1)];
                VX(i) += rhs.empty() ? 0.0f : rhs[std::min(c, rhs.size() - 1)][std::size_t(i - 1)];
            }
            for (const Entry& e : off) RJAC(e.i, e.j) += e.v;
        };
        r.CALC_SCOR = [this](Job_State& jj, int, int c, int) {
            points = jj.cycle.pattern[0].N_POINTS_REFL;
            return S.empty() ? 1.0f : S[std::min(std::size_t(c - 1), S.size() - 1)];
        };
        r.UPDATE_PARAMETERS = [this](Job_State& jj, int c, int f) {
            calls.push_back("UPDATE " + std::to_string(c) + " " + std::to_string(f));
            std::vector<float> v;
            for (int i = 1; i <= jj.codes.NUM_LSQ_PARAMS; ++i) v.push_back(VX(i));
            shifts.push_back(v);
            if (std::size_t(c) <= value_after.size() && value_after[std::size_t(c - 1)].first > 0)
                jj.work.param.VALX(std::size_t(value_after[std::size_t(c - 1)].first)) = value_after[std::size_t(c - 1)].second;
        };
    }
    int Run() {
        int abort = 0;
        ITER(*job, abort, job->codes.NUM_LSQ_PARAMS);
        return abort;
    }
};

TEST(Iter, NoCycleWhenNcyIsZero) {
    Scripted s(2);
    s.job->kvc.NCY = 0;
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(s.hooks->messages.back(), "Normal end, final calculations and writing...");
}

TEST(Iter, NoParametersConvergesInTheFirstCycle) {
    Scripted s(0);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"UPDATE 1 0", "UPDATE 1 123"}));
    EXPECT_FALSE(Has(s.hooks->messages, " Solving L.S. equations..."));
    EXPECT_EQ(s.job->cycle.ICYCLE, 5);   // NCY after the final pass
}

TEST(Iter, ChiSquareRuleWithoutShiftTest) {
    // CONV_TEST false: cycle 1 never converges; cycle 2 does when chi2 moved
    // by at most 0.001, and the shifts of the final pass are zero.
    Scripted s(1);
    s.job->cycle.CONV_TEST = false;
    s.rhs = {{1.0f}};
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"UPDATE 1 0", "UPDATE 2 0", "UPDATE 2 123"}));
    EXPECT_EQ(s.shifts.back(), std::vector<float>{0.0f});
}

TEST(Iter, StrongDivergenceEndsAbnormallyOnlyAboveFiveThousandTimesCycleOne) {
    // Cycle 3 comes back to the start, so only the strong test can end it.
    struct Case { float s2; int abort; };
    for (Case c : {Case{5000.0f, 0}, Case{5001.0f, 1}}) {
        Scripted s(1);
        s.job->cycle.CONV_TEST = false;
        s.job->kvc.NCY = 3;
        s.S = {1.0f, c.s2, 1.0f};
        EXPECT_EQ(s.Run(), c.abort) << c.s2;
        EXPECT_EQ(Has(s.hooks->stop_boxes, "Unrecoverable divergence!!"), c.abort == 1);
        EXPECT_EQ(Has(s.hooks->messages, "WARNING: Abnormal end, final calculations and writing..."), c.abort == 1);
        EXPECT_EQ(Contains(s.hooks->lines, "Strong DIVERGENCE!!, at cycle no.:"), c.abort == 1);
        // Without the divergence, the values written keep cycle 3's Chi2,
        // but it fell by 4999 over the last two changes: under the Chi2 test
        // that is no convergence yet, and the cycles run out.
        const std::vector<std::string> calls = c.abort == 1
            ? std::vector<std::string>{"UPDATE 1 0"}
            : std::vector<std::string>{"UPDATE 1 0", "UPDATE 2 0", "UPDATE 3 0"};
        EXPECT_EQ(s.calls, calls);
    }
}

// Parameters 1 and 2 with normal matrix [[1, r], [r, 1]] and the right-hand
// side that makes their shifts -1 and +1: the first negative shift is
// halved; beyond a correlation of 0.99 the second is halved with it. Below
// that, the step (-1/2, 1) changes the sum of squares by d'N d - 2 g'd =
// 2 r - 7/4 (g = N s), a climb for r above 7/8, where the whole step halved
// falls by 3/4 s'N s = 3/2 (1 - r): the second is halved too. So in a
// later cycle, after an accepted step, where the first turns and the second
// does not: (-1/2, 1) climbs there as in the first cycle.
TEST(Iter, DampingHalvesAStronglyCorrelatedPairTogether) {
    struct Case { float r; float second; };
    for (const Case c : {Case{0.995f, 0.5f}, Case{-0.995f, 0.5f}, Case{0.98f, 0.5f}, Case{0.9f, 0.5f},
                         Case{0.85f, 1.0f}, Case{0.5f, 1.0f}}) {
        SCOPED_TRACE(c.r);
        Scripted s(2);
        s.job->kvc.NCY = 1;
        s.job->kvc.Eps = 1.0e-6f;
        s.off = {{1, 2, c.r}};
        // A x = b for x = (-1, 1).
        s.rhs = {{c.r - 1.0f, 1.0f - c.r}};
        EXPECT_EQ(s.Run(), 0);
        ASSERT_EQ(s.shifts.size(), 1u);
        EXPECT_NEAR(s.shifts[0][0], -0.5f, 1.0e-4f);
        EXPECT_NEAR(s.shifts[0][1], c.second, 1.0e-4f);
    }
    // Cycle 1: x = (1, 1), both kept; cycle 2: x = (-1, 1), the first
    // reversed and halved, the second halved with it where the step would
    // climb (r = 0.98), kept where it falls (r = 0.5).
    for (const Case c : {Case{0.98f, 0.5f}, Case{0.5f, 1.0f}}) {
        SCOPED_TRACE(c.r);
        Scripted s(2);
        s.job->kvc.NCY = 2;
        s.job->kvc.Eps = 1.0e-6f;
        s.off = {{1, 2, c.r}};
        s.rhs = {{1.0f + c.r, 1.0f + c.r}, {c.r - 1.0f, 1.0f - c.r}};
        EXPECT_EQ(s.Run(), 0);
        ASSERT_EQ(s.shifts.size(), 2u);
        EXPECT_NEAR(s.shifts[0][0], 1.0f, 1.0e-4f);
        EXPECT_NEAR(s.shifts[1][0], -0.5f, 1.0e-4f);
        EXPECT_NEAR(s.shifts[1][1], c.second, 1.0e-4f);
    }
}

// The partner halved with a pair keeps the shift its own rule accepted: in
// cycle 2 its -0.5 after that +1 is no reversal (0.5 < 0.75), and the
// parameter on its own is damped as before.
TEST(Iter, APartnerHalvedWithItsPairKeepsItsOwnAcceptedShift) {
    Scripted s(3);
    s.job->kvc.NCY = 2;
    s.job->kvc.Eps = 1.0e-6f;
    const float r = 0.995f;
    s.off = {{1, 2, r}};
    // Cycle 1: x = (-1, 1, -1); cycle 2: x = (1, -0.5, 1).
    s.rhs = {{r - 1.0f, 1.0f - r, -1.0f}, {1.0f - 0.5f * r, r - 0.5f, 1.0f}};
    EXPECT_EQ(s.Run(), 0);
    ASSERT_EQ(s.shifts.size(), 2u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.shifts[0][std::size_t(k)], k == 1 ? 0.5f : -0.5f, 1.0e-4f) << k;
    // Parameter 1: +1 against its accepted 0 (counted positive), parameter
    // 3 likewise: kept.
    const std::vector<float> second = {1.0f, -0.5f, 1.0f};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.shifts[1][std::size_t(k)], second[std::size_t(k)], 1.0e-4f) << k;
}

// A chi2, a derivative or a value that is not a number ends the run as a
// divergence at that cycle, naming what went wrong, never as a singular
// matrix blamed on the first parameter.
TEST(Iter, NonFiniteChi2DerivativeOrValueEndsAsADivergence) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<float> S;
        std::vector<std::vector<float>> diag;
        int value_of;
        std::string line;
        std::size_t updates;
    };
    for (const Case& c :
         {Case{"chi2", {1.0f, nan}, {}, 0, "==> Refinement diverged at cycle no.: 2: Chi2 is not a finite number", 1},
          Case{"chi2 and a value", {1.0f, nan}, {}, 2,
               "==> Refinement diverged at cycle no.: 1: the value of Par_2 is not a finite number", 1},
          Case{"derivative", {1.0f}, {{1.0f, 1.0f}, {1.0f, nan}}, 0,
               "==> Refinement diverged at cycle no.: 2: the derivatives of Par_2 are not finite numbers", 1}}) {
        SCOPED_TRACE(c.what);
        Scripted s(2);
        s.job->kvc.Eps = 1.0e-6f;
        s.rhs = {{1.0f, 1.0f}};
        s.S = c.S;
        s.diag = c.diag;
        if (c.value_of > 0) s.value_after = {{c.value_of, nan}};
        EXPECT_EQ(s.Run(), 1);
        EXPECT_TRUE(Has(s.hooks->messages, c.line)) << s.hooks->messages.back();
        EXPECT_FALSE(Contains(s.hooks->messages, "Singular"));
        EXPECT_TRUE(Has(s.hooks->stop_boxes, "Unrecoverable divergence!!"));
        EXPECT_EQ(s.calls.size(), c.updates);
    }
}

// Chi2 ten times its first value or more: no convergence is reported on it.
// Below that the run ends as it did, saying that it ended worse; so does a
// last cycle there, judged as the others are (no climb, no strong
// divergence), its control file kept. (S = 100 makes a Chi2 of about 1.25
// over the 81 points.)
TEST(Iter, ConvergenceFarBeyondTheFirstChi2IsADivergence) {
    struct Case { float s2; int ncy; int abort; std::vector<std::string> calls; };
    for (const Case& c : {Case{2000.0f, 5, 1, {"UPDATE 1 0", "UPDATE 2 0"}},
                          Case{900.0f, 5, 0, {"UPDATE 1 0", "UPDATE 2 0", "UPDATE 2 123"}},
                          Case{2000.0f, 2, 0, {"UPDATE 1 0", "UPDATE 2 0"}}}) {
        SCOPED_TRACE(std::to_string(c.s2) + " " + std::to_string(c.ncy));
        Scripted s(2);
        s.job->kvc.NCY = c.ncy;
        s.off = {{1, 2, 0.5f}};
        // Cycle 1 moves (no convergence), cycle 2 does not (converged) unless
        // the last cycle comes first.
        s.rhs = {{10.0f, 0.0f}, {c.ncy == 2 ? 10.0f : 0.0f, 0.0f}};
        s.S = {100.0f, c.s2};
        EXPECT_EQ(s.Run(), c.abort);
        EXPECT_EQ(s.calls, c.calls);
        EXPECT_EQ(Has_Prefix(s.hooks->messages, "==> Refinement diverged at cycle no.: 2: Chi2 from "), c.abort == 1);
        // The pair that moves together most, from the inverted matrix: with
        // the divergence, or beside the end of a run that ended worse than
        // it started (a Chi2 nine times the first).
        EXPECT_TRUE(Has(s.hooks->messages, "==> Most correlated parameters: Par_1 and Par_2 (correlation -0.50000)"));
        EXPECT_EQ(Has_Prefix(s.hooks->messages,
                             "==> W A R N I N G: the refinement ended worse than it started: Chi2 from "),
                  c.abort == 0);
    }
}

// The cycles running out while chi2 still falls fast is a normal end: the
// last update is the result, and the screen says that
// convergence was not reached. (S 1000 then 100 over the 81 points; the
// values written get the last cycle's 100: their own step did not fall, so
// the end is not said to be still falling.)
TEST(Iter, CyclesRunningOutWhileChiSquareFallsEndNormally) {
    Scripted s(1);
    s.job->kvc.NCY = 2;
    s.job->kvc.Eps = 1.0e-6f;   // the shift test never passes
    s.rhs = {{1.0f}};
    s.S = {1000.0f, 100.0f};
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"UPDATE 1 0", "UPDATE 2 0"}));
    EXPECT_TRUE(Has_Prefix(s.hooks->messages, "==> Convergence not reached in 2 cycles, Chi2 from "));
    EXPECT_EQ(s.hooks->messages.back(), "Normal end, final calculations and writing...");
    EXPECT_TRUE(s.hooks->stop_boxes.empty());
}

// A chi2 rising for three cycles to beyond ten times the first stops the
// run there; an overshoot that falls back does not, nor a rise from a
// start far below 1 that stays below 10.
TEST(Iter, SustainedClimbFarBeyondTheStartStopsTheRun) {
    struct Case { std::vector<float> S; int abort; std::size_t updates; };
    for (const Case& c : {Case{{100, 200, 400, 800, 1600, 3200, 6400, 12800}, 1, 4u},
                          Case{{100, 5000, 2000, 3000, 4000, 500, 500, 500}, 0, 8u},
                          Case{{1, 2, 4, 8, 16, 32, 64, 128}, 0, 8u}}) {
        Scripted s(1);
        s.job->kvc.NCY = 8;
        s.job->kvc.Eps = 1.0e-6f;
        s.rhs = {{1.0f}};
        s.S = c.S;
        EXPECT_EQ(s.Run(), c.abort);
        EXPECT_EQ(s.calls.size(), c.updates);
        EXPECT_EQ(Has_Prefix(s.hooks->messages, "==> Refinement diverged at cycle no.: 5: Chi2 from "), c.abort == 1);
    }
}

// A matrix that turns singular while chi2 is far beyond its start is the
// divergence, not the parameter that lost its effect on the way.
TEST(Iter, SingularMatrixFarFromTheStartIsADivergence) {
    Scripted s(2);
    s.job->kvc.Eps = 1.0e-6f;
    s.rhs = {{1.0f, 1.0f}};
    s.diag = {{1.0f, 1.0f}, {1.0f, 0.0f}};
    s.S = {100.0f, 2000.0f};
    EXPECT_EQ(s.Run(), 1);
    EXPECT_TRUE(Has_Prefix(s.hooks->messages, "==> Refinement diverged at cycle no.: 2: Chi2 from "));
    EXPECT_TRUE(Contains(s.hooks->messages, "and the matrix became singular at Par_2"));
    EXPECT_FALSE(Contains(s.hooks->messages, "problem with"));
}

// Each run compares its end with its own first cycle: a value an earlier
// run left is replaced.
TEST(Iter, FirstCycleChi2IsTheRunsOwn) {
    Scripted s(1);
    s.job->kvc.NCY = 1;
    s.job->cycle.CHI2_INITIAL = 7.0f;
    s.S = {3.0f};
    EXPECT_EQ(s.Run(), 0);
    EXPECT_FLOAT_EQ(s.job->cycle.CHI2_INITIAL, 3.0f / float(s.points - 1));
}

TEST(Iter, DumTwoStopsWhenChiSquareDoesNotDecrease) {
    Scripted s(1);
    s.job->kvc.Dum = 2;
    s.job->kvc.Eps = 1.0e-6f;   // the shift test never converges
    s.rhs = {{1.0f}};
    s.S = {4.0f, 3.0f, 3.0f};
    EXPECT_THROW(s.Run(), Run_Stop);
    EXPECT_EQ(s.calls.size(), 3u);   // cycles 1 and 2 pass, cycle 3 stops after its update
    EXPECT_TRUE(Has(s.hooks->stop_boxes, " STOP because of divergence"));
}

TEST(Iter, ShiftRatioOfExactlyOneConverges) {
    // RJAC 4, VX 2: shift 0.5, variance 0.25, ratio 0.5/(1 * 0.5) = 1.
    Scripted s(1);
    s.S = {0.5f};
    s.diag = {{4.0f}};
    s.rhs = {{2.0f}};
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"UPDATE 1 0", "UPDATE 1 123"}));
    EXPECT_FLOAT_EQ(s.shifts[0][0], 0.5f);
    EXPECT_FLOAT_EQ(s.job->cycle.COND_NUMBER, 1.0f);
}

TEST(Iter, DampingHalvesShiftsAgainstThePreviousDirection) {
    // Parameter 1: -1 first (halved, previous 0 counts positive), parameter
    // 2: 1 then -1 (halved) then -0.5 after the accepted 1 (0.5 < 0.75: kept).
    Scripted s(2);
    s.job->kvc.Eps = 1.0e-6f;
    s.job->kvc.NCY = 3;
    s.rhs = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {-1.0f, -0.5f}};
    EXPECT_EQ(s.Run(), 0);
    ASSERT_EQ(s.shifts.size(), 3u);
    EXPECT_EQ(s.shifts[0], (std::vector<float>{-0.5f, 1.0f}));
    EXPECT_EQ(s.shifts[1], (std::vector<float>{-0.5f, -0.5f}));
    EXPECT_EQ(s.shifts[2], (std::vector<float>{-0.5f, -0.5f}));
    EXPECT_TRUE(Has_Prefix(s.hooks->messages, " Conv. not yet reached -> [Max] Shift(Par_"));
}

TEST(Iter, ChiSquareSubtractsIntegerShareOfParametersPerPattern) {
    // 10 parameters over 3 patterns: 3 per pattern, not 3.33.
    Scripted s(10, 3);
    s.job->dims.NumPATT = 3;
    s.job->kvc.NCY = 1;
    s.S = {100.0f};
    s.Run();
    const int npr = s.job->cycle.pattern[0].N_POINTS_REFL;
    ASSERT_GT(npr, 3);
    EXPECT_FLOAT_EQ(s.job->cycle.CHI2, 3.0f * 100.0f / float(npr - 3));
    EXPECT_FLOAT_EQ(s.job->cycle.CHI2_WSUM, 300.0f);
}

TEST(Iter, TooFewPointsForTheParametersEndsTheRun) {
    Scripted s(200);
    EXPECT_THROW(s.Run(), Run_Stop);
    EXPECT_TRUE(Has_Prefix(s.hooks->stop_boxes, " Too few points with reflections in pattern 1"));
}

TEST(Iter, SingularDiagonalAndSingularPivotEndAbnormally) {
    // A pivot that vanishes names the pair whose derivatives are the same.
    struct Case { std::vector<float> diag; std::vector<float> off; std::string message; };
    for (const Case& c : {Case{{1.0f, 0.0f}, {0.0f}, " ==> Singular matrix!!, problem with parameter no.:    2 ->Par_2"},
                          Case{{1.0f, 1.0f}, {1.0f}, " Singular matrix!!, fix some parameters!"},
                          Case{{1.0f, 1.0f}, {1.0f},
                               "==> Par_1 and Par_2 cannot be refined together: their derivatives are correlated at "
                               "1.000000"}}) {
        Scripted s(2);
        s.diag = {c.diag};
        auto restraint = s.job->cycle_routines.DISTANCE_CONSTRAINTS;
        s.job->cycle_routines.DISTANCE_CONSTRAINTS = [&, restraint](Job_State& j, float chi2) {
            restraint(j, chi2);
            s.RJAC(1, 2) += c.off[0];
        };
        EXPECT_EQ(s.Run(), 1);
        EXPECT_TRUE(Has(s.hooks->messages, c.message) || Contains(s.hooks->lines, c.message)) << c.message;
        EXPECT_TRUE(Has(s.hooks->stop_boxes, " Singular Matrix!!"));
        EXPECT_TRUE(s.calls.empty());   // no shift reaches the update
    }
}

TEST(Iter, UserFinishAndCalculationOnlyJobs) {
    {
        Scripted s(1);
        s.job->kvc.Eps = 1.0e-6f;
        s.rhs = {{1.0f}};
        s.job->patt.pattern[0].Ls2 = -4;
        s.job->cycle_routines.CHECK_STOP_REQUEST = [&](Job_State& j, int& c) {
            s.calls.push_back("POLL " + std::to_string(c));
            if (c == 2) c = j.kvc.NCY + 1;
        };
        EXPECT_EQ(s.Run(), 0);
        EXPECT_EQ(s.calls, (std::vector<std::string>{"UPDATE 1 0", "PLOT 1", "POLL 1", "UPDATE 2 0", "PLOT 2", "POLL 2"}));
        EXPECT_TRUE(Has_Prefix(s.hooks->lines, " => Termination forced by user at cycle"));
    }
    {
        // Job 2 with the live plot: no solution, and Y of pattern 1 shows YC + BK.
        Scripted s(1);
        s.job->patt.pattern[0].Job = 2;
        s.job->patt.pattern[0].Ls2 = 4;
        s.job->patt.pattern[0].Nba = 2;   // fixed background points: BK stays
        s.BK(5, 1) = 7.0f;
        EXPECT_EQ(s.Run(), 0);
        EXPECT_EQ(s.calls, (std::vector<std::string>{"PLOT 1"}));
        EXPECT_FLOAT_EQ(s.Y(5, 1), 7.0f);
    }
}

TEST(Iter, SceneFilesWriteAMagneticPhaseIntoItsHost) {
    Testing::Temp_Folder folder("iter_scene");
    Scripted s(1);
    Job_State& j = *s.job;
    j.kvc.NCY = 1;
    j.kvc.Nph = 3;
    j.patt.pattern[0].Ls2 = 5;
    j.phase.phase[0].Name = "nuclear and magph3 together";
    j.phase.phase[0].Nat = 4;
    j.phase.phase[1].Nat = 2;
    j.stfac.phase[2].Jbt = -1;
    s.Run();
    EXPECT_TRUE(Has(s.calls, "KVW 1 0 0"));
    EXPECT_TRUE(Has(s.calls, "KVW 2 4 0"));
    EXPECT_TRUE(Has(s.calls, "KVW 3 6 1"));
    EXPECT_EQ(Testing::Read_File("job1.kvw"), "phase 1\nphase 3\n");
    EXPECT_TRUE(Testing::Exists("job2.kvw"));
    EXPECT_FALSE(Testing::Exists("job3.kvw"));
}

// A matrix singular in U and V of a phase whose pass held its Gaussian
// width at the floor: the cycle goes on with U and V held (no shift, no
// variance) and the rest solved, and the end names them. The same matrix
// with a real Gaussian width, or singular in a pair that is not those
// terms, is refused as before.
TEST(Iter, SingularGaussianTermsOfAHeldWidthAreHeldNotRefused) {
    // (Of time of flight, Sig-2 and Sig-1 of the Gaussian variance, in the
    // slots of U and V.)
    struct Case { float halfg; int pair_i, pair_j; bool held; int uni; };
    for (const Case& c : {Case{1.0e-10f, 1, 2, true, 0}, Case{0.5f, 1, 2, false, 0}, Case{1.0e-10f, 3, 4, false, 0},
                          Case{1.0e-10f, 1, 2, true, 1}}) {
        Scripted s(4);
        s.job->kvc.NCY = 1;
        s.job->patt.pattern[0].Uni = c.uni;
        s.job->phase_params.number[Phase_Params::Index(1, Phase_Slot::U, 1)] = 1;
        s.job->phase_params.number[Phase_Params::Index(1, Phase_Slot::V, 1)] = 2;
        s.diag = {{1.0f, 1.0f, 1.0f, 1.0f}};
        s.rhs = {{1.0f, 1.0f, 2.0f, 3.0f}};
        // Two parameters of the same derivatives.
        s.off = {{c.pair_i, c.pair_j, 1.0f}};
        auto restraint = s.job->cycle_routines.DISTANCE_CONSTRAINTS;
        s.job->cycle_routines.DISTANCE_CONSTRAINTS = [&, restraint](Job_State& j, float chi2) {
            restraint(j, chi2);
            j.work.refl.HALFG(0, 0) = c.halfg;
        };
        const int abort = s.Run();
        const std::string said = "==> Par_1 and Par_2 held from cycle 1 on: the Gaussian width of phase 1 in pattern 1 "
                                 "is held at its floor at 1 of its 1 reflections";
        if (c.held) {
            EXPECT_EQ(abort, 0);
            ASSERT_FALSE(s.shifts.empty());
            EXPECT_EQ(s.shifts[0], (std::vector<float>{0.0f, 0.0f, 2.0f, 3.0f}));
            EXPECT_TRUE(Contains(s.hooks->messages, said));
            EXPECT_FALSE(Has(s.hooks->stop_boxes, " Singular Matrix!!"));
        } else {
            EXPECT_EQ(abort, 1) << c.halfg << " " << c.pair_i;
            EXPECT_TRUE(Has(s.hooks->stop_boxes, " Singular Matrix!!"));
            EXPECT_FALSE(Contains(s.hooks->messages, "held from cycle"));
        }
    }
}

// One cycle of a time-of-flight pattern whose only parameter is Sig-0 of
// phase 1, its step whole.
void Refine_Tof_Sig0(Scripted& s) {
    s.job->kvc.NCY = 1;
    s.job->kvc.R_pr = 1.0f;
    s.job->patt.pattern[0].Uni = 1;
    s.job->codes.Codes_Split = true;
    const std::size_t slot = Phase_Params::Index(1, Phase_Slot::Sig0, 1);
    s.job->phase_params.number[slot] = 1;
    s.job->phase_params.code[slot] = 1.0f;
}

// A whole step of a time-of-flight Gaussian variance that would take a
// reflection's width to several times its size is cut, as a
// constant-wavelength width's is, to the share that doubles it: sigma^2
// from (1/sqrt(8 ln 2))^2 by at most three times itself.
TEST(Iter, TimeOfFlightWidthStepIsCutToItsLinearRange) {
    Scripted s(1);
    Refine_Tof_Sig0(s);
    const float sigma2 = 1.0f / (2.35482f * 2.35482f);
    s.rhs = {{10.0f}};
    auto restraint = s.job->cycle_routines.DISTANCE_CONSTRAINTS;
    s.job->cycle_routines.DISTANCE_CONSTRAINTS = [&, restraint](Job_State& j, float chi2) {
        restraint(j, chi2);
        s.REFS(1, 1, 1) = 1.0f;   // FWHM
        s.REFS(1, 4, 1) = 1.5f;   // d
        j.work.refl.HALFG(0, 0) = sigma2;
        j.work.refl.HALFL(0, 0) = 0.0f;
    };
    s.Run();
    ASSERT_FALSE(s.shifts.empty());
    const float shift = s.shifts[0][0];
    EXPECT_LE(shift, 3.0f * sigma2 * 1.0001f);
    EXPECT_GE(shift, 3.0f * sigma2 - 0.1f);   // the share is found to a hundredth of the step
    EXPECT_TRUE(Contains(s.hooks->messages, "Peak widths beyond their linear range: the step of cycle 1 is cut to"));
}

// A reflection held at its floor gives the equations no derivative of its
// Gaussian width: a step may take no more of a phase's held reflections to a
// Gaussian width beyond half their full width than the phase has real ones.
// One real and one held reflection: the step goes as far as the widths'
// factor of two lets it (sigma^2 up by about twice itself); with a second
// held one, to where the held ones' Gaussian FWHM reaches half their full
// width of 1 (sigma^2 from 0 to a quarter of (1/sqrt(8 ln 2))^2).
TEST(Iter, StepTakesNoMoreHeldGaussianWidthsFarOffTheFloorThanThereAreRealOnes) {
    const float sigma2 = 1.0f / (2.35482f * 2.35482f);
    for (const int held : {1, 2}) {
        Scripted s(1);
        Refine_Tof_Sig0(s);
        for (int k = 0; k < held; ++k) s.Add_Reflection(1, 1, 22.0f + float(k), 1.0f);
        s.rhs = {{1.0f}};
        auto restraint = s.job->cycle_routines.DISTANCE_CONSTRAINTS;
        s.job->cycle_routines.DISTANCE_CONSTRAINTS = [&, restraint](Job_State& j, float chi2) {
            restraint(j, chi2);
            for (int r = 1; r <= held + 1; ++r) {
                s.REFS(r, 1, 1) = 1.0f;   // FWHM
                s.REFS(r, 4, 1) = 1.5f;   // d
                j.work.refl.HALFG(std::size_t(r - 1), 0) = r == 1 ? sigma2 : 1.0e-10f;
                j.work.refl.HALFL(std::size_t(r - 1), 0) = r == 1 ? 0.0f : 1.0f;
            }
        };
        s.Run();
        ASSERT_FALSE(s.shifts.empty());
        const float shift = s.shifts[0][0];
        if (held == 1) {
            EXPECT_GT(shift, 1.5f * sigma2);
        } else {
            EXPECT_LE(shift, 0.25f * sigma2 * 1.0001f);
            EXPECT_GE(shift, 0.25f * sigma2 - 0.01f);   // the share is found to a hundredth of the step
        }
    }
}

// Five reflections of one phase, each its own (h 1 to 5), of full width 1 at
// d 1.5, Sig-0 refined for three cycles, its whole step the scripted
// right-hand side `rhs`: reflection r is held at the floor in cycle c (its
// width all Lorentzian) where `held(c, r)`, else real (all Gaussian). The
// shifts of the cycles.
template <class Held>
std::vector<std::vector<float>> Lift_Shifts(std::vector<std::vector<float>> rhs, const Held& held) {
    const float sigma2 = 1.0f / (2.35482f * 2.35482f);
    Scripted s(1);
    Refine_Tof_Sig0(s);
    s.job->kvc.NCY = 3;
    s.job->kvc.Eps = 1.0e-6f;
    for (int k = 0; k < 4; ++k) s.Add_Reflection(1, 1, 22.0f + float(k), 1.0f);
    for (int r = 1; r <= 5; ++r) s.Refl(s.job->work.refl.IREFS, r, 1) = Pack_IREFS({r, 0, 0, 0, 1});
    s.rhs = std::move(rhs);
    auto restraint = s.job->cycle_routines.DISTANCE_CONSTRAINTS;
    s.job->cycle_routines.DISTANCE_CONSTRAINTS = [&, restraint](Job_State& j, float chi2) {
        restraint(j, chi2);
        for (int r = 1; r <= 5; ++r) {
            const bool at_floor = held(j.cycle.ICYCLE, r);
            s.REFS(r, 1, 1) = 1.0f;   // FWHM
            s.REFS(r, 4, 1) = 1.5f;   // d
            j.work.refl.HALFG(std::size_t(r - 1), 0) = at_floor ? 1.0e-10f : sigma2;
            j.work.refl.HALFL(std::size_t(r - 1), 0) = at_floor ? 1.0f : 0.0f;
        }
    };
    s.Run();
    return s.shifts;
}

// Held reflections a step took off the floor and the next took back tell
// that the lift went against the data: while so, the step takes no more of
// them off the floor at all than there are real ones. Two real and three
// held reflections (Lift_Shifts): cycle 1 lifts the held ones to half their
// full width (as above), cycle 2 sees them off the floor and goes down (a
// turn, halved), cycle 3 sees them held again and goes up (halved). Back at
// the floor, any lift of the three is more than the two real ones: the step
// is cut to its least share, a hundredth. Held in cycle 3 only (not lifted
// before), they are taken to half their full width again.
TEST(Iter, HeldWidthsThatFellBackAreNotLiftedAgainBeyondTheRealOnes) {
    const float sigma2 = 1.0f / (2.35482f * 2.35482f);
    for (const bool lifted_first : {true, false}) {
        SCOPED_TRACE(lifted_first);
        const auto shifts = Lift_Shifts({{1.0f}, {-1.0f}, {1.0f}}, [&](int c, int r) {
            return r > 2 && (c == 3 || (c == 1 && lifted_first));
        });
        ASSERT_EQ(shifts.size(), 3u);
        if (lifted_first) {
            EXPECT_LE(shifts[0][0], 0.25f * sigma2 * 1.0001f);
            EXPECT_GE(shifts[0][0], 0.25f * sigma2 - 0.01f);
        }
        EXPECT_LT(shifts[1][0], 0.0f);
        if (lifted_first) {
            EXPECT_NEAR(shifts[2][0], 0.01f * 0.5f, 1.0e-6f);
        } else {
            EXPECT_LE(shifts[2][0], 0.25f * sigma2 * 1.0001f);
            EXPECT_GE(shifts[2][0], 0.25f * sigma2 - 0.01f);
        }
    }
}

// A lift is judged at the pass after the step that follows it, and a lift
// the step after it joins does not hide it. Reflection 1 real throughout;
// 2 to 4 held in cycle 1 (lifted to half their full width), off the floor
// in cycle 2 and held again in cycle 3; 5 real in cycles 1 and 3 and held in
// cycle 2, where the step (up again, a whole step of 1 every cycle) takes
// it off. In cycle 3 most of the lifted ones are back at the floor whether
// or not 5 was lifted with them: three held against two real, the step is
// cut to its least share, a hundredth.
TEST(Iter, ALiftTheNextStepJoinsStillCountsAsFallenBack) {
    const float sigma2 = 1.0f / (2.35482f * 2.35482f);
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined);
        const auto shifts = Lift_Shifts({{1.0f}}, [&](int c, int r) {
            return (r >= 2 && r <= 4 && c != 2) || (r == 5 && c == 2 && joined);
        });
        ASSERT_EQ(shifts.size(), 3u);
        EXPECT_LE(shifts[0][0], 0.25f * sigma2 * 1.0001f);
        EXPECT_GE(shifts[0][0], 0.25f * sigma2 - 0.01f);
        EXPECT_GT(shifts[1][0], 0.25f * sigma2);
        EXPECT_NEAR(shifts[2][0], 0.01f, 1.0e-6f);
    }
}

TEST(Iter, NegativeWidthWarningsOfEveryPatternReachTheClosingLines) {
    // Pattern 1 has a negative width, pattern 2 none: the closing warning stays.
    Scripted s(1, 2);
    s.job->dims.NumPATT = 2;
    s.job->kvc.NCY = 1;
    s.job->cycle_routines.cw_general.width = [](Job_State&, int, int n, Width_Result& r) { r.neg_gauss = n == 1; };
    s.Run();
    EXPECT_TRUE(Has_Prefix(s.hooks->lines, " => W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:"));
    EXPECT_TRUE(Has(s.hooks->messages, "Negative GAUSSIAN and/or LORENTZIAN FWHM detected ..."));
}

// A time-of-flight pattern whose rise or decay constant is not positive at
// a reflection among the points: the warning names the pattern and the
// parameters of the phase's code that make the constant.
TEST(Iter, TimeOfFlightConstantsAtOrBelowZeroNameTheirParameters) {
    struct Case {
        int npr;
        bool alpha, beta;
        const char* names;
    };
    for (const Case c : {Case{9, true, false, " Made by the parameters alph0, alph1 of phase 1 (Npr 9)"},
                         Case{10, false, true, " Made by the parameters beta0, beta1, beta0t, beta1t of phase 1 (Npr 10)"},
                         Case{13, false, true, " Made by the parameters beta0 of phase 1 (Npr 13)"}}) {
        SCOPED_TRACE(c.npr);
        Scripted s(1);
        s.job->kvc.NCY = 1;
        s.job->patt.pattern[0].Uni = 1;
        s.job->phase.In_Pattern(1, 1).Npr = c.npr;
        s.job->cycle_routines.tof.width = [c](Job_State&, int, int, Width_Result& r) {
            r.phase = 1;
            r.position = 20.0f;   // among the points
            r.neg_alpha = c.alpha;
            r.neg_beta = c.beta;
        };
        s.Run();
        const std::string what = c.alpha ? "rise constant alpha" : "decay constant beta";
        EXPECT_TRUE(Has_Prefix(s.hooks->lines, " => W A R N I N G: TOF " + what + " <= 0 somewhere in pattern:"));
        EXPECT_TRUE(Contains(s.hooks->lines, c.names));
        EXPECT_FALSE(Contains(s.hooks->lines, c.alpha ? "decay constant" : "rise constant"));
    }
}

TEST(Iter, IntegratedIntensityPatternsAddTheirPhaseChiSquare) {
    // Pattern 1 a profile, pattern 2 integrated intensities of phase 1.
    Scripted s(1, 2);
    Job_State& j = *s.job;
    j.kvc.NCY = 1;
    j.shell.INTEGRATED_DATA[2] = true;
    j.phase.In_Pattern(1, 2).Contribution = 1;
    j.phase.In_Pattern(1, 2).Irf = 4;
    j.kvc_frame.Pattern_Weight[1] = 0.5f;
    auto& r = j.cycle_routines;
    r.CALC_INTINT = [&](Job_State&, int n, int np) { s.calls.push_back("INTINT " + std::to_string(n) + " " + std::to_string(np)); };
    r.RFACT_INTINT = [&](Job_State& jj, int n, int k, int mode, int c) {
        s.calls.push_back("RFACT " + std::to_string(n) + " " + std::to_string(k) + " " + std::to_string(mode) + " " +
                          std::to_string(c));
        jj.cycle.Phase_Chi2(k, n) = 8.0f;
    };
    s.S = {0.0f};
    s.Run();
    EXPECT_EQ(s.calls[0], "INTINT 2 1");
    EXPECT_EQ(s.calls[1], "RFACT 2 1 2 1");
    EXPECT_FLOAT_EQ(j.cycle.CHI2, 4.0f);   // W_PAT 0.5 times 8
}

TEST(MatrixDumps, GoldenListings) {
    // RJAC before the symmetric fill: upper triangle only.
    const std::vector<float> rjac = {4.0f, 0.0f, 2.0f, 3.0f};
    const std::vector<float> vx = {2.0f, 0.5f};
    std::ostringstream out;
    Write_Matrix_Dump(out, " => LSQ matrix and vector before inversion at cycle:", 3, rjac.data(), 2, vx.data(), 2);
    Write_Diagonal_Dump(out, 3, rjac.data(), 2, 2);
    EXPECT_EQ(out.str(), Testing::Read_File(std::string(KORVEL_TEST_DATA) + "/matrix_dumps.lst"));
}

}  // namespace
}  // namespace Korvel
