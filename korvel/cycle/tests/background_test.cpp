#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/setup_tables.hpp"

namespace Korvel {
namespace {

using Testing::Cycle_Job;

// 11 points at 10, 10.1, ..., 11.
struct Points : Cycle_Job {
    Points() : Cycle_Job(1, 11, 40) {}
    Pattern_Entry& pf() { return job->patt.pattern[0]; }
    void Bkg_Points(std::vector<float> pos, std::vector<float> h) {
        pf().Bkg_Refined = true;
        pf().Nba = int(pos.size());
        for (std::size_t j = 0; j < pos.size(); ++j) {
            pf().Bkg_Pos[j] = pos[j];
            Global(Global_Slot::Bck(int(j)), 1) = h[j];
        }
    }
    // The Chebyshev series over thmin .. thmax with every term refined.
    void Chebyshev(float thmin, float thmax) {
        job->cycle.pattern[0].BKG_ANALYTIC = true;
        for (int g = 14; g <= 37; ++g) Global_Number(g, 1) = g - 13;
        pf().Nba = 5, pf().Nba_Sign = -1;
        pf().Thmin = thmin, pf().Thmax = thmax;
    }
    std::vector<float> Deriv(int i) {
        std::vector<float> d(40, 0.0f);
        Background_Derivatives(*job, i, 1, TXV(i, 1), d);
        return d;
    }
};

TEST(CycleBackground, InterpolationBetweenPoints) {
    Points p;
    p.Bkg_Points({10.0f, 10.5f, 10.50005f, 12.0f}, {1.0f, 2.0f, 9.0f, 3.0f});
    CYCLE_BACKGROUND(*p.job, 1);
    EXPECT_FLOAT_EQ(p.BK(1, 1), 1.0f);    // first point at THMIN: b = 1
    EXPECT_FLOAT_EQ(p.BK(3, 1), 1.4f);    // 10.2 between heights 1 and 2
    // 10.50005 lies within 1.0e-4 of 10.5: the segment between them is flat
    // at the lower height; 10.6 is in the segment to 12.
    EXPECT_NEAR(p.BK(7, 1), 9.0f + (10.6f - 10.50005f) * (3.0f - 9.0f) / (12.0f - 10.50005f), 1e-4f);
    EXPECT_EQ(p.pf().Nba, 4);
    EXPECT_FLOAT_EQ(p.Global(Global_Slot::Bck(4), 1), 0.0f);  // last point beyond THMAX: no extension
}

TEST(CycleBackground, ExtensionPointAndThePointAtTheLastPosition) {
    Points p;
    p.Bkg_Points({10.0f, 10.5f}, {1.0f, 2.0f});
    p.BK(11, 1) = -5.0f;
    p.job->patt.pattern[0].Job = 2;   // no clipping, so the values show
    CYCLE_BACKGROUND(*p.job, 1);
    EXPECT_FLOAT_EQ(p.Global(Global_Slot::Bck(2), 1), 2.0f);  // extension height written back
    EXPECT_FLOAT_EQ(p.BK(8, 1), 2.0f);        // flat out to the extension at 11
    EXPECT_FLOAT_EQ(p.BK(11, 1), 2.0f);       // x = THMAX = last position: last height
}

TEST(CycleBackground, PolynomialDebyeAndUserProfiles) {
    Points p;
    auto& pf = p.pf();
    pf.Nba = 1;
    pf.Nba_Sign = -1;
    pf.Bkpos = 5.0f;
    pf.Job = 2;
    p.TXV(1, 1) = 0.0f;   // 2theta 0: evaluated at 0.1, and q = 0 gives no Debye term
    p.Global(Global_Slot::Bck_0, 1) = 1.0f;
    p.Global(Global_Slot::Bck(1), 1) = 2.0f;   // Bck_1 t
    p.Global(Global_Slot::Bck(9), 1) = 0.5f;   // Bck_9 / x
    p.Global(Global_Slot::Bck(12), 1) = 3.0f;  // A_1 with r_1 = 0: the limit A_1
    p.Global(Global_Slot::Bck(13), 1) = 4.0f;  // A_2 ...
    p.Global(Global_Slot::Bck(19), 1) = 2.0f;  // ... with r_2 = 2
    pf.MORE = 2;
    pf.Nadd_Back = 1;
    auto& ab = p.job->setup.add_back;
    ab.max_points = 11, ab.max_profiles = 1, ab.npatt = 1;
    ab.value.assign(11, 1.0f);
    p.Global(Global_Slot::Bck_Profile_1, 1) = 0.25f;
    CYCLE_BACKGROUND(*p.job, 1);
    EXPECT_FLOAT_EQ(p.BK(1, 1), 1.0f + 2.0f * (0.1f / 5.0f - 1.0f) + 0.5f / 0.1f + 0.25f);
    const float x = 10.5f, q = 12.566371f * std::sin(x / 114.59156f) / 1.54056f;
    EXPECT_NEAR(p.BK(6, 1), 1.0f + 2.0f * (x / 5.0f - 1.0f) + 0.5f / x + 3.0f + 4.0f * std::sin(2 * q) / (2 * q) + 0.25f,
                1e-5f);
}

TEST(CycleBackground, ScatteringVariableByAxis) {
    Points p;
    auto& pf = p.pf();
    struct Case { int uni; float x, q; };
    pf.Dtt1_Eff = 2.0f;
    for (Case c : {Case{0, 60.0f, 12.566371f * 0.5f / 1.54056f}, Case{1, 4.0f, 3.14159265f},
                   Case{2, 4.0f, 12.566371f}, Case{3, 2.5f, 2.5f}, Case{4, 0.5f, 3.14159265f}}) {
        pf.Uni = c.uni;
        EXPECT_NEAR(Debye_Q(*p.job, 1, c.x), c.q, 1e-5f) << c.uni;
    }
}

TEST(CycleBackground, ClippingOnlyInRefinementJobs) {
    for (int job : {0, 2}) {
        Points p;
        p.pf().Job = job;
        p.job->data.pattern[0].YMAX = 5.0f;
        p.Global(Global_Slot::Bck_0, 1) = 7.0f;  // constant polynomial above YMAX
        p.BK(20, 1) = -1.0f;      // a slot past NPTS
        CYCLE_BACKGROUND(*p.job, 1);
        EXPECT_FLOAT_EQ(p.BK(3, 1), job == 0 ? 0.0f : 7.0f);
        EXPECT_FLOAT_EQ(p.BK(20, 1), job == 0 ? 0.0f : -1.0f);
    }
}

TEST(BackgroundAtPoint, TransformOfABackgroundFromFile) {
    Points p;
    p.pf().Nba = 1;
    p.pf().Nba_Sign = 1;
    for (int i = 1; i <= 11; ++i) p.BK(i, 1) = float(i * i);
    p.Global(Global_Slot::Bck_0, 1) = 1.0f;
    EXPECT_NEAR(BACKGROUND_AT_POINT(*p.job, 4, 1), 16.0f, 1e-3f);   // identity (r from x in float)
    p.Global(Global_Slot::Bck(3), 1) = 0.1f;                        // one step
    p.Global(Global_Slot::Bck_0, 1) = 2.0f;
    p.Global(Global_Slot::Bck(1), 1) = 1.0f;
    EXPECT_NEAR(BACKGROUND_AT_POINT(*p.job, 4, 1), 2.0f * 25.0f + 1.0f, 1e-3f);
    // Past the last point: the last interval extrapolates (100 to 121).
    EXPECT_NEAR(BACKGROUND_AT_POINT(*p.job, 11, 1), 2.0f * (121.0f + 21.0f) + 1.0f, 1e-2f);
    p.pf().Nba_Sign = -1;
    EXPECT_FLOAT_EQ(BACKGROUND_AT_POINT(*p.job, 4, 1), 16.0f);
    EXPECT_FLOAT_EQ(POINT_INDEX(*p.job, 4, 1), 16.0f);
}

TEST(BackgroundDerivatives, PointsFindTheirIntervalInAnyOrder) {
    Points p;
    p.Bkg_Points({9.0f, 10.25f, 10.5f, 10.75f, 12.0f}, {1, 1, 1, 1, 1});
    p.job->cycle.pattern[0].BKG_ANALYTIC = true;
    for (int g = 14; g <= 19; ++g) p.Global_Number(g, 1) = g - 13;
    // Point 9 (10.8) after point 1 (10.0): interval 4, not interval 2.
    const auto first = p.Deriv(1);
    const auto later = p.Deriv(9);
    EXPECT_NEAR(first[0], 1.0f - 1.0f / 1.25f, 1e-5f);
    EXPECT_NEAR(first[1], 1.0f / 1.25f, 1e-5f);
    EXPECT_NEAR(later[3], 1.0f - 0.05f / 1.25f, 1e-4f);
    EXPECT_NEAR(later[4], 0.05f / 1.25f, 1e-4f);
    EXPECT_FLOAT_EQ(later[0] + later[1] + later[2], 0.0f);
    // Exactly on background point 3 (10.5): the whole derivative to its height.
    const auto on = p.Deriv(6);
    EXPECT_FLOAT_EQ(on[2], 1.0f);
    EXPECT_FLOAT_EQ(on[1], 0.0f);
}

TEST(BackgroundDerivatives, SeriesTakeTheValuesOwnArguments) {
    Points p;
    auto& pf = p.pf();
    p.Chebyshev(10.0f, 11.0f);
    p.TXV(1, 1) = 9.0f;   // outside: t = -1
    auto d = p.Deriv(1);
    EXPECT_FLOAT_EQ(d[0], 1.0f);
    for (int j = 1; j <= 23; ++j) EXPECT_NEAR(d[std::size_t(j)], j % 2 ? -1.0f : 1.0f, 1e-5f) << j;
    pf.Nba = 0, pf.Nba_Sign = 1;
    pf.Bkpos = 5.0f;
    p.TXV(1, 1) = 0.0f;   // x < 0.1: the derivative at 0.1, like the value
    d = p.Deriv(1);
    EXPECT_FLOAT_EQ(d[1], 0.1f / 5.0f - 1.0f);
    EXPECT_FLOAT_EQ(d[9], 1.0f / 0.1f);
}

// The Chebyshev terms kept from pass to pass give the derivatives formed at
// each point (T_j(u) = cos(j arccos u) against the three-term recurrence),
// and follow the points and the range when they change.
TEST(BackgroundDerivatives, ChebyshevTermsKeptFollowThePointsAndTheRange) {
    Points p;
    auto& pf = p.pf();
    p.Chebyshev(10.0f, 11.0f);
    auto expect_terms = [&](const char* when) {
        for (int i = 1; i <= 11; ++i) {
            const auto d = p.Deriv(i);
            const double u = std::clamp(2.0 * (double(p.TXV(i, 1)) - 0.5 * (pf.Thmin + pf.Thmax)) /
                                            (double(pf.Thmax) - pf.Thmin), -1.0, 1.0);
            double t0 = 1.0, t1 = u;
            for (int j = 1; j <= 23; ++j) {
                EXPECT_NEAR(d[std::size_t(j)], t1, 2e-5) << when << ", point " << i << ", T_" << j;
                const double t2 = 2.0 * u * t1 - t0;
                t0 = t1, t1 = t2;
            }
        }
    };
    Prepare_Background_Terms(*p.job, 1);
    EXPECT_EQ(p.job->cycle.room.terms_pattern, 1);
    expect_terms("kept");
    // Points moved and a new range: the kept terms are not those of the
    // points any longer, whether or not they are prepared again.
    for (int i = 1; i <= 11; ++i) p.TXV(i, 1) = 10.0f + 0.05f * float(i - 1);
    expect_terms("points moved");
    pf.Thmax = 10.5f;
    expect_terms("range changed");
    Prepare_Background_Terms(*p.job, 1);
    expect_terms("prepared again");
}

}  // namespace
}  // namespace Korvel
