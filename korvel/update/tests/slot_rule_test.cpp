// The slot rule: free shifts, the box limits, constrained slots following
// the clamped shift, and which occurrence records VALX, SVALX, DVX.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/slot_rule.hpp"

namespace Korvel {
namespace {

// Applies single parameter shifts to slots through Update_Slot and checks the slot values, the
// recorded parameter data and the list of clamped parameters. Slot_Job prepares a small job: Param
// sets a parameter's raw shift and variance, and Limits gives it a box. Slots tied to one
// parameter must be passed in order with the same job and cycle, because an earlier call settles
// the clamped shift and the recording for later ones.
struct Slot_Job {
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    Update_Cycle uc;
    Slot_Job(int npar, int nre) {
        // The dimensions have to be set before the work arrays are allocated.
        job->dims.MaxPARAM = 10;
        job->dims.MaxPOINT = 10;
        job->dims.MaxREFLX = 10;
        job->dims.MaxOVERL = 10;
        ALLOCATE_WORK_ARRAYS(*job);
        job->codes.NUM_LSQ_PARAMS = npar;
        job->kvc.Nre = nre;
        // The extra entry lets the flags be indexed by parameter number from 1; zero means not yet
        // recorded in this cycle.
        uc.recorded.assign(std::size_t(job->dims.MaxPARAM) + 1, 0);
    }
    auto& pa() { return job->work.param; }
    void Param(int n, float vx, float var) {
        pa().VX(std::size_t(n - 1)) = vx;
        job->work.lsq.RJAC(std::size_t(n - 1), std::size_t(n - 1)) = var;
    }
    void Limits(int n, float lo, float hi) {
        pa().NUMPAR(std::size_t(n - 1)) = 1;
        pa().VLIM1(std::size_t(n - 1)) = lo;
        pa().VLIM2(std::size_t(n - 1)) = hi;
    }
};

struct Slot_Case {
    const char* what;
    int nre;
    float lo, hi;          // limits of parameter 1 (lo > hi: none)
    float vx, r;
    std::vector<float> values, multipliers;
    std::vector<float> expected;   // values after the cycle
    float valx, dvx;               // recorded for parameter 1
    int out;                       // out-of-limits events
};

TEST(Slot_Rule, Cases) {
    // A slot moves by vx times r times its multiplier. In the upper clamp case the first slot
    // stops at 0.3, so the -1 slot goes to 1 - 0.3 = 0.7 and their sum stays 1; it passes the
    // limit of 0.3 without a second event. With a first multiplier of 0.5, the clamp at 0.1 means
    // a parameter shift of 0.1 / 0.5 = 0.2, which the second slot takes whole, while DVX records
    // the slot's own 0.1.
    const std::vector<Slot_Case> cases{
        {"Nre 0 ignores limits", 0, 0.0f, 0.1f, 1.0f, 0.5f, {0.0f, 1.0f}, {1.0f, -1.0f}, {0.5f, 0.5f}, 0.5f, 0.5f, 0},
        {"free shift inside the box", 1, -5.0f, 5.0f, 1.0f, 1.0f, {0.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 0.0f}, 1.0f, 1.0f, 0},
        {"upper clamp, the -1 slot follows it", 1, -5.0f, 0.3f, 1.0f, 1.0f, {0.0f, 1.0f}, {1.0f, -1.0f},
         {0.3f, 0.7f}, 0.3f, 0.3f, 1},
        {"lower clamp", 1, -0.2f, 5.0f, -1.0f, 1.0f, {0.0f, 1.0f}, {1.0f, -1.0f}, {-0.2f, 1.2f}, -0.2f, -0.2f, 1},
        {"exactly on the limit is kept", 1, -5.0f, 0.5f, 0.5f, 1.0f, {0.0f}, {1.0f}, {0.5f}, 0.5f, 0.5f, 0},
        {"first multiplier 0.5 clamped keeps the tie", 1, -5.0f, 0.1f, 1.0f, 1.0f, {0.0f, 0.0f}, {0.5f, 1.0f},
         {0.1f, 0.2f}, 0.1f, 0.1f, 1},
        {"first negative multiplier: the second slot records", 1, -5.0f, 5.0f, 1.0f, 1.0f, {0.0f, 2.0f},
         {-1.0f, 1.0f}, {-1.0f, 3.0f}, 3.0f, 1.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Slot_Job s(2, c.nre);
        s.Param(1, c.vx, 0.04f);
        if (c.lo <= c.hi) s.Limits(1, c.lo, c.hi);
        std::vector<float> v = c.values;
        for (std::size_t k = 0; k < v.size(); ++k) Update_Slot(*s.job, s.uc, v[k], 1, c.multipliers[k], c.r);
        for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], c.expected[k], 1e-6f) << k;
        EXPECT_NEAR(s.pa().VALX(1), c.valx, 1e-6f);
        EXPECT_NEAR(s.pa().DVX(0), c.dvx, 1e-6f);
        // The deviation is the root of the variance, 0.2, times the size of the recording slot's
        // multiplier. That slot is the first with a positive multiplier, hence the choice of
        // index.
        EXPECT_NEAR(s.pa().SVALX(1), 0.2f * std::fabs(c.multipliers[c.multipliers[0] > 0 ? 0 : 1]), 1e-6f);
        EXPECT_EQ(s.uc.out_of_limits_count, c.out);
    }
}

// Parameter number 0 means the slot is tied to nothing, so the multiplier of 1 has no effect.
TEST(Slot_Rule, UnrefinedSlotIsLeftAlone) {
    Slot_Job s(2, 1);
    float v = 3.0f;
    const Slot_Change c = Update_Slot(*s.job, s.uc, v, 0, 1.0f, 1.0f);
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(c.shift, 0.0f);
    EXPECT_EQ(c.sigma, 0.0f);
}

// The root is taken of the variance's size, since the root of -0.09 itself would be NaN: 0.3 times
// the multiplier's size of 2 gives 0.6.
TEST(Slot_Rule, NegativeVarianceGivesTheRootOfItsSize) {
    Slot_Job s(1, 0);
    s.Param(1, 0.0f, -0.09f);
    float v = 0.0f;
    EXPECT_NEAR(Update_Slot(*s.job, s.uc, v, 1, -2.0f, 1.0f).sigma, 0.6f, 1e-6f);
}

TEST(Slot_Rule, TwoClampsAreListedWithTheirLimits) {
    // Nre is 1 although two parameters have boxes, and both are still clamped.
    Slot_Job s(7, 1);
    s.Param(3, -10.0f, 0.0f);
    s.Param(7, 10.0f, 0.0f);
    s.Limits(3, -1.0f, 1.0f);
    s.Limits(7, -2.0f, 2.0f);
    float a = 0.0f, b = 0.0f;
    Update_Slot(*s.job, s.uc, a, 3, 1.0f, 1.0f);
    Update_Slot(*s.job, s.uc, b, 7, 1.0f, 1.0f);
    ASSERT_EQ(s.uc.out_of_limits_count, 2);
    // Entries follow the order of the clamps, and the sign tells the side: -3 is parameter 3 at
    // its lower limit, 7 is parameter 7 at its upper one.
    EXPECT_EQ(s.pa().JPOUT(0), -3);
    EXPECT_EQ(s.pa().JPOUT(1), 7);
    EXPECT_EQ(a, -1.0f);
    EXPECT_EQ(b, 2.0f);
}

}  // namespace
}  // namespace Korvel
