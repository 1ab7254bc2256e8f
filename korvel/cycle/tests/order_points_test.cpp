#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "single_crystal/profile_agreement.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/setup_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Cycle_Job;

std::pair<int, int> Range(Cycle_Job& c, int i) {
    std::int64_t f = 0, l = 0;
    Unpack_KR(c.KR(i, 1), c.job->dims.MaxREFLX, f, l);
    return {int(f), int(l)};
}

// 101 points from 10 to 20 in steps of 0.1; Wdt 4.
struct Order : Cycle_Job {
    Order() : Cycle_Job(1, 101, 2) { job->kvc.Nph = 1; }
};

TEST(SortReflections, StableByPositionWithNanLastCarryingArrays) {
    Cycle_Job c(1, 10, 1);
    c.job->kvc.Nph = 2;
    const std::vector<float> pos = {5, 3, NAN, 3, 1};
    for (int j = 1; j <= 5; ++j) {
        c.Add_Reflection(1, j <= 3 ? 1 : 2, pos[std::size_t(j - 1)], 0.1f);
        c.Refl(c.job->work.refl.FHASEN, j, 1) = float(j);   // the phase read per reflection
        c.Refl(c.job->work.refl.MLT, j, 1) = 10 * j;
        c.Refl(c.job->work.refl.HALFL, j, 1) = float(j);
        c.Refl(c.job->work.refl.GGI, j, 1) = float(j);   // the resolution file's Gaussian term
    }
    c.job->patt.pattern[0].Res = 1;
    c.job->phase.In_Pattern(1, 1).Npr = 5;
    SORT_REFLECTIONS(*c.job, 1, c.job->dims.MaxREFLX, 1);   // phase 1: 5, 3, NaN
    std::vector<float> got;
    for (int j = 1; j <= 3; ++j) got.push_back(c.Refl(c.job->work.refl.FHASEN, j, 1));
    EXPECT_EQ(got, (std::vector<float>{2, 1, 3}));
    EXPECT_EQ(c.Refl(c.job->work.refl.MLT, 1, 1), 20);
    // Whatever the profile code, the widths and the resolution terms follow
    // their reflections (left in place they were another reflection's).
    EXPECT_EQ(c.Refl(c.job->work.refl.HALFL, 1, 1), 2.0f);
    EXPECT_EQ(c.Refl(c.job->work.refl.GGI, 1, 1), 2.0f);
    SORT_REFLECTIONS(*c.job, 1, c.job->dims.MaxREFLX, 1000);   // all: 3, 5, NaN, 3, 1
    std::vector<float> order;
    for (int j = 1; j <= 5; ++j) order.push_back(c.Refl(c.job->work.refl.FHASEN, j, 1));
    // Equal positions 3 keep their order (reflection 2 before 4); NaN last.
    EXPECT_EQ(order, (std::vector<float>{5, 2, 4, 1, 3}));
    EXPECT_EQ(c.Refl(c.job->work.refl.HALFL, 1, 1), 5.0f);
    EXPECT_EQ(c.Refl(c.job->work.refl.GGI, 1, 1), 5.0f);
    EXPECT_TRUE(std::isnan(c.REFS(5, 2, 1)));
}

TEST(OrderReflections, RangesExclusionsAndFirstPointRule) {
    Order c;
    auto& pf = c.job->patt.pattern[0];
    // Half-ranges Wdt * H = 2.
    c.Add_Reflection(1, 1, 5.0f, 0.5f);    // 3 to 7, wholly below: no point
    c.Add_Reflection(1, 1, 12.0f, 0.5f);   // 10 to 14: points 1 to 41
    c.Add_Reflection(1, 1, 13.0f, 0.5f);   // 11 to 15: points 11 to 51
    c.Add_Reflection(1, 1, 30.0f, 0.5f);   // wholly above: clamped to the last point
    pf.Nex = 1;
    pf.Exc_Low[0] = 13.0f, pf.Exc_High[0] = 13.5f;
    ORDER_REFLECTIONS(*c.job, 1, 101);
    EXPECT_EQ(Range(c, 1), std::make_pair(1, 2));    // the first first > 1 becomes 1
    EXPECT_EQ(Range(c, 2), std::make_pair(2, 2));    // ... and only that one
    EXPECT_EQ(Range(c, 21), std::make_pair(2, 3));
    EXPECT_EQ(Range(c, 45), std::make_pair(3, 3));
    EXPECT_EQ(c.KR(33, 1), c.job->dims.MaxREFLX);    // excluded (points 31 to 36): the region wins
    EXPECT_EQ(Range(c, 30), std::make_pair(2, 3));
    EXPECT_EQ(Range(c, 37), std::make_pair(2, 3));
    EXPECT_EQ(Range(c, 101), std::make_pair(4, 4));
    EXPECT_EQ(Range(c, 90), std::make_pair(0, 0));
}

// A range is centred where the profile puts the peak: with a displacement
// term SyCos of 4 degrees at 2theta 12, at 12 + 4 cos(12) = 15.913 in
// Debye-Scherrer geometry (neutrons) and at 12 + 4 cos(6) = 15.978 in
// Bragg-Brentano geometry; 2 degrees each side: points 40 to 80, or 41 to
// 81 (a range centred by cos(theta) in Debye-Scherrer geometry cut the
// peak's low tail there).
TEST(OrderReflections, RangeCentredWhereTheProfilePlacesThePeak) {
    for (const bool ds : {true, false}) {
        SCOPED_TRACE(ds ? "Debye-Scherrer" : "Bragg-Brentano");
        Order c;
        c.Add_Reflection(1, 1, 12.0f, 0.5f);
        c.job->patt.pattern[0].Debye_Scherrer = ds;
        c.Global(Global_Slot::SyCos, 1) = 4.0f;
        ORDER_REFLECTIONS(*c.job, 1, 101);
        const int first = ds ? 40 : 41, last = ds ? 80 : 81;
        EXPECT_EQ(Range(c, first - 1), std::make_pair(0, 0));
        EXPECT_EQ(Range(c, first), std::make_pair(1, 1));
        EXPECT_EQ(Range(c, last), std::make_pair(1, 1));
        EXPECT_EQ(Range(c, last + 1), std::make_pair(0, 0));
    }
}

// Ranges in any order, nested and overlapping: each point takes the lowest
// and the highest number among the reflections covering it.
TEST(OrderReflections, FirstAndLastOfOverlappingRangesInAnyOrder) {
    Order c;
    std::mt19937 gen(4);
    std::vector<std::pair<int, int>> ranges;   // points covered, 1-based
    c.Add_Reflection(1, 1, 10.0f, 0.25f);      // half-range Wdt * H = 1: points 1 to 11
    ranges.emplace_back(1, 11);
    for (int j = 2; j <= 40; ++j) {
        const int k = int(gen() % 101), m = 1 + int(gen() % 6);   // on point k + 1, half-range 2m points
        c.Add_Reflection(1, 1, 10.0f + 0.1f * float(k), 0.05f * float(m));
        ranges.emplace_back(std::max(1, k + 1 - 2 * m), std::min(101, k + 1 + 2 * m));
    }
    ORDER_REFLECTIONS(*c.job, 1, 101);
    bool first_rule = false;   // the first point whose first is above 1 takes 1
    for (int i = 1; i <= 101; ++i) {
        int first = 0, last = 0;
        for (int j = 1; j <= 40; ++j)
            if (ranges[std::size_t(j - 1)].first <= i && i <= ranges[std::size_t(j - 1)].second) {
                if (first == 0) first = j;
                last = j;
            }
        if (first > 1 && !first_rule) first = 1, first_rule = true;
        EXPECT_EQ(Range(c, i), std::make_pair(first, last)) << i;
    }
}

TEST(OrderReflections, StopsOnOverlapNoReflectionsAndInvalidSettings) {
    {
        Order c;
        c.job->dims.MaxOVERL = 2;
        for (int j = 0; j < 3; ++j) c.Add_Reflection(1, 1, 15.0f, 0.5f);
        ORDER_REFLECTIONS(*c.job, 1, 101);   // last - first = 2 = MaxOVERL passes
        c.Add_Reflection(1, 1, 15.0f, 0.5f);
        EXPECT_THROW(ORDER_REFLECTIONS(*c.job, 1, 101), Run_Stop);
        EXPECT_EQ(c.job->run.stop_text, " Excessive peak overlap");
    }
    {
        Order c;
        EXPECT_THROW(ORDER_REFLECTIONS(*c.job, 1, 101), Run_Stop);
        EXPECT_EQ(c.job->run.stop_text, " NO REFLECTIONS FOUND -> Check your input data");
    }
    {
        Order c;
        c.Add_Reflection(1, 1, 15.0f, 0.5f);
        c.job->phase_params.number[Phase_Params::Index(1, Phase_Slot::Or2, 1)] =
            3;  // Pref2 refined from zero
        EXPECT_THROW(ORDER_REFLECTIONS(*c.job, 1, 101), Run_Stop);
        EXPECT_EQ(c.job->run.stop_text, " Preferred orientation usage invalid !!");
    }
    {
        Order c;
        c.Add_Reflection(1, 1, 15.0f, 0.5f);
        c.job->patt.pattern[0].AsyLim = 10.0f;
        c.job->phase_params.number[Phase_Params::Index(1, Phase_Slot::Asym1, 1)] = 1;
        EXPECT_THROW(ORDER_REFLECTIONS(*c.job, 1, 101), Run_Stop);
        EXPECT_EQ(c.job->run.stop_text, " Asymmetry parameters usage invalid !!");
    }
}

TEST(PointPass, CountersExcludedPointsAndWeights) {
    Order c;
    Job_State& j = *c.job;
    c.Add_Reflection(1, 1, 15.0f, 0.5f);   // 13 to 17: points 31 to 71
    auto& pf = j.patt.pattern[0];
    pf.Nex = 1;
    pf.Exc_Low[0] = 10.0f, pf.Exc_High[0] = 10.45f;   // points 1 to 5
    ORDER_REFLECTIONS(j, 1, 101);
    j.cycle.pattern[0].BKG_ANALYTIC = true;
    c.Global_Number(Global_Slot::Bck_0, 1) = 1;  // Bck_0 refined
    c.Global(Global_Slot::Bck_0, 1) = 10.0f;
    CYCLE_BACKGROUND(j, 1);
    int widths = 0;
    j.cycle_routines.cw_general.width = [&](Job_State&, int, int, Width_Result&) {
#pragma omp atomic
        ++widths;
    };
    j.cycle_routines.cw_general.profile = [](const Job_State&, int, int, float, int first, int, Point_Context& ctx) {
        ctx.deriv[1] += first != 0 ? 1.0f : 0.0f;
        return first != 0 ? 30.0f : 0.0f;
    };
    c.VAR(50, 1) = 0.0f;   // no positive denominator: skipped and counted
    bool g = false, l = false;
    POINTS_PROFILE_CW(j, 1, g, l);
    const auto& cp = j.cycle.pattern[0];
    EXPECT_EQ(cp.N_POINTS_SEEN, 96);
    EXPECT_EQ(cp.N_POINTS_REFL, 41);
    EXPECT_EQ(widths, 1);
    EXPECT_EQ(cp.Bad_Weights, 1);
    EXPECT_FLOAT_EQ(c.YC(45, 1), 30.0f);
    // RJAC(1,1) = sum of w over the 95 weighted points, w = 1/100.
    EXPECT_NEAR(c.RJAC(1, 1), 95.0f / 100.0f, 1e-5f);
    EXPECT_NEAR(c.RJAC(1, 2), 40.0f / 100.0f, 1e-5f);
    EXPECT_NEAR(c.VX(1), (55.0f * 90.0f + 40.0f * 60.0f) / 100.0f, 1e-3f);   // r = 100 - yc - 10
    // Iwg 1: VAR becomes |yc + b| / IWW.
    pf.Iwg = 1;
    POINTS_PROFILE_CW(j, 1, g, l);
    EXPECT_FLOAT_EQ(c.VAR(45, 1), 40.0f);
    EXPECT_FLOAT_EQ(c.VAR(80, 1), 10.0f);
}

// The points with a Bragg contribution are those a reflection of their
// range reaches at its width of the pass, whatever width the ranges were
// ordered with: the pass's count, the agreement sums of those points and
// their N are of the same points. Two reflections ordered at a width of 0.5
// (13.025: points 11 to 51, 17.075: points 52 to 92), then reached at other
// widths: shrunk, held at a width of no size, grown past the range (whose
// points beyond it the pass does not compute).
TEST(PointPass, BraggPointsAreThoseAReflectionReachesAtItsWidth) {
    struct Case {
        const char* what;
        float lo1, hi1, lo2, hi2;
        int bragg;   // points x with lo <= x <= hi within the reflection's range
    };
    const Case cases[] = {
        {"as ordered", 10.975f, 15.075f, 15.075f, 19.175f, 82},
        {"both narrower", 12.475f, 13.575f, 16.575f, 17.575f, 11 + 10},
        {"the second held at no width", 12.475f, 13.575f, 17.075f, 17.075f, 11},
        // (point 52, the first of the second range, takes the first
        // reflection into its range too: the first-point rule)
        {"the first grown past its range", 9.025f, 17.025f, 16.575f, 17.575f, 41 + 1 + 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Order c;
        Job_State& j = *c.job;
        c.Add_Reflection(1, 1, 13.025f, 0.5f);
        c.Add_Reflection(1, 1, 17.075f, 0.5f);
        ORDER_REFLECTIONS(j, 1, 101);
        Record_Pattern_Points(j, 1);
        auto& pair = j.cycle_routines.cw_general;
        pair.width = [](Job_State&, int, int, Width_Result&) {};
        pair.reach = [&k](const Job_State&, int r, int, const Width_Result&, float& lo, float& hi) {
            lo = r == 1 ? k.lo1 : k.lo2;
            hi = r == 1 ? k.hi1 : k.hi2;
        };
        pair.block = {};
        pair.profile = [](const Job_State&, int, int, float, int, int, Point_Context& ctx) {
            return ctx.nreaching > 0 ? 30.0f : 0.0f;
        };
        bool g = false, l = false;
        POINTS_PROFILE_CW(j, 1, g, l);
        EXPECT_EQ(j.cycle.pattern[0].N_POINTS_REFL, k.bragg);
        CALC_SCOR(j, 1, 1, 0);
        // Y 100 and VAR 100 everywhere, YC 30 where reached, no background.
        EXPECT_EQ(j.setup.agreement[0].B.N, k.bragg);
        EXPECT_NEAR(j.profile_agreement.row[0].Residual_B, 49.0 * k.bragg, 1e-3 * k.bragg);
        EXPECT_NEAR(j.profile_agreement.row[0].Residual, 49.0 * k.bragg + 100.0 * (101 - k.bragg), 0.05);
    }
}

TEST(PointPass, WidthRowsReachTheProfileAndStopsComeFirst) {
    Order c;
    Job_State& j = *c.job;
    for (float pos : {12.0f, 15.0f, 18.0f}) c.Add_Reflection(1, 1, pos, 0.5f);
    ORDER_REFLECTIONS(j, 1, 101);
    j.cycle_routines.cw_general.width = [](Job_State&, int r, int, Width_Result& w) {
        w.deriv_number = {2};
        w.deriv_value = {float(r)};
        w.listing = "refl " + std::to_string(r) + "\n";
    };
    j.cycle_routines.cw_general.profile = [](const Job_State&, int, int, float, int first, int last, Point_Context& ctx) {
        for (int r = first; r <= last && first > 0; ++r) {
            const Width_Result& w = ctx.widths[r - 1];
            for (std::size_t k = 0; k < w.deriv_number.size(); ++k) ctx.deriv[w.deriv_number[k] - 1] += w.deriv_value[k];
        }
        return 1.0f;
    };
    bool g = false, l = false;
    POINTS_PROFILE_CW(j, 1, g, l);
    // RJAC(2,2) = sum over points of (sum of r over the point's reflections)^2 / 100.
    double expect = 0.0;
    for (int i = 1; i <= 101; ++i) {
        const auto [f, la] = Range(c, i);
        double s = 0.0;
        for (int r = f; r <= la && f > 0; ++r) s += r;
        expect += s * s / 100.0;
    }
    EXPECT_NEAR(c.RJAC(2, 2), expect, 1e-3 * expect);
    // A refused width stops the pass before any point is touched.
    j.cycle_routines.cw_general.width = [](Job_State&, int r, int, Width_Result& w) {
        if (r >= 2) w.stop = " Refused at reflection " + std::to_string(r);
    };
    c.YC(60, 1) = -3.0f;
    EXPECT_THROW(POINTS_PROFILE_CW(j, 1, g, l), Run_Stop);
    EXPECT_EQ(j.run.stop_text, " Refused at reflection 2");
    EXPECT_EQ(c.YC(60, 1), -3.0f);
}

// A pass stopped before its points leaves none of the Chebyshev terms it
// was to make marked as made: the background derivatives after it are
// still each point's (T_1(u) = u).
TEST(PointPass, StoppedPassLeavesNoUnmadeChebyshevTerms) {
    Order c;
    Job_State& j = *c.job;
    for (float pos : {12.0f, 15.0f, 18.0f}) c.Add_Reflection(1, 1, pos, 0.5f);
    ORDER_REFLECTIONS(j, 1, 101);
    auto& pf = j.patt.pattern[0];
    pf.Nba = 5, pf.Nba_Sign = -1;
    j.cycle.pattern[0].BKG_ANALYTIC = true;
    c.Global_Number(Global_Slot::Bck(1), 1) = 2;
    j.cycle_routines.cw_general.width = [](Job_State&, int r, int, Width_Result& w) {
        if (r >= 2) w.stop = " Refused at reflection " + std::to_string(r);
    };
    bool g = false, l = false;
    EXPECT_THROW(POINTS_PROFILE_CW(j, 1, g, l), Run_Stop);
    for (int i : {1, 30, 101}) {
        std::vector<float> d(2, 0.0f);
        const float x = c.TXV(i, 1);
        Background_Derivatives(j, i, 1, x, d);
        EXPECT_NEAR(d[1], 2.0 * (x - 0.5 * (pf.Thmin + pf.Thmax)) / (pf.Thmax - pf.Thmin), 1e-5) << i;
    }
}

// A fake job of the size: 20,000 points, 2,000 reflections, 150
// parameters, each reflection with a Gaussian and a dense derivative row.
// npts points (from 10 degrees in steps of 0.1) and np parameters: the
// reflections' np - 6 and six Chebyshev terms.
struct Big : Cycle_Job {
    Big(int npts = 20000, int np = 150, int nrefl = 2000, float last_peak = 2009.0f)
        : Cycle_Job(1, npts, np, nrefl + 100, np) {
        Job_State& j = *job;
        j.kvc.Nph = 1;
        std::mt19937 gen(11);
        std::uniform_real_distribution<float> u(10.0f, last_peak);
        for (int r = 0; r < nrefl; ++r) Add_Reflection(1, 1, u(gen), 0.4f);
        job->patt.pattern[0].Wdt = 6.0f;
        SORT_REFLECTIONS(j, 1, j.dims.MaxREFLX, 1);
        auto& pf = j.patt.pattern[0];
        pf.Nba = 5, pf.Nba_Sign = -1;
        for (int g = 14; g <= 37; ++g) Global(g, 1) = 1.0f / float(g);
        for (int g = 14; g <= 19; ++g) Global_Number(g, 1) = np - 5 + (g - 14);
        j.cycle.pattern[0].BKG_ANALYTIC = true;
        for (int i = 1; i <= npts; ++i) Y(i, 1) = 50.0f + float(i % 13);
        j.cycle_routines.cw_general.profile = &Profile;
    }
    static float Profile(const Job_State& j, int, int n, float x, int first, int last, Point_Context& ctx) {
        float y = 0.0f;
        const std::size_t R = j.work.refl.MLT.extent[0];
        const int np = j.codes.NUM_LSQ_PARAMS - 6;
        for (int r = first; r <= last && first > 0; ++r) {
            const float pos = j.work.refl.REFS.data[std::size_t(r - 1) + R * (1 + 6 * std::size_t(n - 1))];
            const float t = (x - pos) / 0.4f;
            const float g = 100.0f * std::exp(-2.7725887f * t * t);
            y += g;
            for (int p = 0; p < np; ++p) ctx.deriv[p] += g * std::cos(float(r * (p + 1)) * 0.01f);
        }
        return y;
    }
};

TEST(PointPass, SameBitsForAnyThreadCountAndCloseToThePlainLoops) {
    Big ref;
    Job_State& rj = *ref.job;
    ORDER_REFLECTIONS(rj, 1, 20000);
    CYCLE_BACKGROUND(rj, 1);
    // The plain loops of the Parts: point after point, rank-1 updates.
    const int np = 150;
    // In single precision, as the Parts hold RJAC and VX; a double sum
    // bounds the rounding of both.
    std::vector<float> rjac(np * np, 0.0f), vx(np, 0.0f);
    std::vector<double> rjac_dp(np * np, 0.0);
    std::vector<float> d(np);
    for (int i = 1; i <= 20000; ++i) {
        std::int64_t f = 0, l = 0;
        Unpack_KR(ref.KR(i, 1), rj.dims.MaxREFLX, f, l);
        std::fill(d.begin(), d.end(), 0.0f);
        Point_Context ctx;
        ctx.deriv = d.data();
        const float x = ref.TXV(i, 1);
        const float yc = Big::Profile(rj, i, 1, x, int(f), int(l), ctx);
        const float t = std::clamp(2.0f * (x - 0.5f * (10.0f + 2009.9f)) / (2009.9f - 10.0f), -1.0f, 1.0f);
        d[144] += 1.0f;
        for (int k = 1; k <= 5; ++k) d[std::size_t(144 + k)] += std::cos(float(k) * std::acos(t));
        const float r = ref.Y(i, 1) - yc - ref.BK(i, 1);
        const float w = 1.0f / ref.VAR(i, 1);
        for (int p = 0; p < np; ++p) {
            const float gp = d[std::size_t(p)] * w * 1.0f;   // DERIV(p) w W_PAT
            vx[std::size_t(p)] += r * gp;
            for (int q = p; q < np; ++q) {
                rjac[std::size_t(p + np * q)] += gp * d[std::size_t(q)];
                rjac_dp[std::size_t(p + np * q)] += double(w) * d[std::size_t(p)] * d[std::size_t(q)];
            }
        }
    }
    std::vector<float> first_rjac, first_vx, first_yc, first_bk;
    for (int threads : {1, 2, 4, 8, 15}) {
        Big b;
        omp_set_num_threads(threads);
        ORDER_REFLECTIONS(*b.job, 1, 20000);
        CYCLE_BACKGROUND(*b.job, 1);
        bool g = false, l = false;
        POINTS_PROFILE_CW(*b.job, 1, g, l);
        const auto& lsq = b.job->work.lsq.RJAC.data;
        const auto& v = b.job->work.param.VX.data;
        const auto& yc = b.job->work.point.YC.data;
        const auto& bk = b.job->work.point.BK.data;
        if (first_rjac.empty()) {
            first_rjac = lsq, first_vx = v, first_yc = yc, first_bk = bk;
            double worst = 0.0, worst_dp = 0.0, plain_dp = 0.0;
            for (int p = 0; p < np; ++p)
                for (int q = p; q < np; ++q) {
                    const std::size_t k = std::size_t(p + np * q);
                    const double scale = std::sqrt(rjac_dp[std::size_t(p + np * p)] * rjac_dp[std::size_t(q + np * q)]);
                    worst = std::max(worst, std::fabs(lsq[k] - double(rjac[k])) / scale);
                    worst_dp = std::max(worst_dp, std::fabs(lsq[k] - rjac_dp[k]) / scale);
                    plain_dp = std::max(plain_dp, std::fabs(double(rjac[k]) - rjac_dp[k]) / scale);
                }
            // The pass sums its points by blocks and then adds the blocks:
            // within 1e-5 of the double sum, and no farther from the plain
            // float loop than that loop's own rounding (one running sum of
            // 20,000 points rounds some 1e-4 away).
            EXPECT_LT(worst_dp, 1e-5);
            EXPECT_LT(worst, plain_dp + 1e-5);
            double vworst = 0.0, vmax = 0.0;
            for (int p = 0; p < np; ++p) {
                vworst = std::max(vworst, double(std::fabs(v[std::size_t(p)] - vx[std::size_t(p)])));
                vmax = std::max(vmax, double(std::fabs(vx[std::size_t(p)])));
            }
            EXPECT_LT(vworst / vmax, 1e-5);
        } else {
            EXPECT_EQ(std::memcmp(lsq.data(), first_rjac.data(), lsq.size() * sizeof(float)), 0) << threads;
            EXPECT_EQ(std::memcmp(v.data(), first_vx.data(), v.size() * sizeof(float)), 0) << threads;
            EXPECT_EQ(std::memcmp(yc.data(), first_yc.data(), yc.size() * sizeof(float)), 0) << threads;
            EXPECT_EQ(std::memcmp(bk.data(), first_bk.data(), bk.size() * sizeof(float)), 0) << threads;
        }
    }
    omp_set_num_threads(omp_get_num_procs());
}

// A team's roads for many parameters give the one thread's bits: windows
// of kept block sums (two windows of blocks on 2 and 8 threads) and the
// panels of runs of blocks (15 threads, whose window would be too small to
// share).
TEST(PointPass, TeamRoadsForManyParametersGiveTheOneThreadBits) {
    const int npts = 5000, np = 420, nblocks = (npts + 63) / 64;
    ASSERT_GT(Kept_Sums_Window(np, nblocks, 2), 0);
    ASSERT_LT(Kept_Sums_Window(np, nblocks, 8), nblocks);
    ASSERT_GT(Kept_Sums_Window(np, nblocks, 8), 0);
    ASSERT_EQ(Kept_Sums_Window(np, nblocks, 15), 0);
    std::vector<float> first_rjac, first_vx;
    for (int threads : {1, 2, 8, 15}) {
        Big b(npts, np, 500, 509.0f);
        omp_set_num_threads(threads);
        ORDER_REFLECTIONS(*b.job, 1, npts);
        CYCLE_BACKGROUND(*b.job, 1);
        bool g = false, l = false;
        POINTS_PROFILE_CW(*b.job, 1, g, l);
        const auto& lsq = b.job->work.lsq.RJAC.data;
        const auto& v = b.job->work.param.VX.data;
        if (first_rjac.empty()) {
            first_rjac = lsq, first_vx = v;
            ASSERT_NE(*std::max_element(lsq.begin(), lsq.end()), 0.0f);
            continue;
        }
        EXPECT_EQ(std::memcmp(lsq.data(), first_rjac.data(), lsq.size() * sizeof(float)), 0) << threads;
        EXPECT_EQ(std::memcmp(v.data(), first_vx.data(), v.size() * sizeof(float)), 0) << threads;
    }
    omp_set_num_threads(omp_get_num_procs());
}

// The pass keeps the logarithm of the agreement sums of every point it
// reached, the same bits as made from the point's values afterwards, and
// marks them as those of its pattern (for one reading only).
TEST(PointPass, KeepsEachPointsAgreementLogarithm) {
    Big b;
    Job_State& j = *b.job;
    ORDER_REFLECTIONS(j, 1, 20000);
    CYCLE_BACKGROUND(j, 1);
    b.Y(7, 1) = 0.0f;   // a vanishing observation takes 0
    bool g = false, l = false;
    POINTS_PROFILE_CW(j, 1, g, l);
    const Point_Pass_Room& room = j.cycle.room;
    EXPECT_EQ(room.log_pattern, 1);
    ASSERT_EQ(room.log_ratio.size(), 20000u);
    int reached = 0;
    for (int i = 1; i <= 20000; ++i) {
        if (!room.log_set[std::size_t(i - 1)]) continue;
        ++reached;
        const float direct = Agreement_Log(b.Y(i, 1), b.YC(i, 1), b.BK(i, 1));
        EXPECT_EQ(std::memcmp(&room.log_ratio[std::size_t(i - 1)], &direct, sizeof direct), 0) << i;
    }
    EXPECT_EQ(reached, 20000);   // an analytic background: every point
    EXPECT_EQ(room.log_ratio[6], 0.0f);
    EXPECT_FLOAT_EQ(Agreement_Log(200.0, 90.0f, 10.0f), std::log(2.0f));
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST(OrderReflections, ReflectionAndPointListings) {
    Testing::Temp_Folder folder("order_listing");
    Testing::Cycle_Job c(1, 5, 1);
    Job_State& j = *c.job;
    j.kvc.Nph = 1;
    auto& pf = j.patt.pattern[0];
    pf.Ls2 = 1, pf.Ls3 = 1, pf.Nba = 2;
    c.Add_Reflection(1, 1, 10.2f, 0.05f);
    auto channel = std::make_unique<Run_Channel>("job.out", Run_Channel::Kind::write_kept);
    ASSERT_TRUE(channel->Open());
    j.run.files.Attach(7, std::move(channel));
    ORDER_REFLECTIONS(j, 1, 5);
    j.run.files.Close(7);
    EXPECT_EQ(Testing::Read_File("job.out"), Testing::Read_File(std::string(KORVEL_TEST_DATA) + "/order_listing.lst"));
}

TEST(PointPass, WeightingSchemes) {
    // One point: Y 100, VAR 50, yc 30, background 10 (yt 40); RJAC(1,1) = w.
    // Unit weights (Iwg 2) take the variance the set-up gave every point,
    // the one the Chi2 weighs with.
    struct Case { int iwg, job; std::array<float, 6> c; float w; };
    for (const Case& k : {Case{0, 0, {}, 1 / 50.0f}, Case{2, 0, {}, 1 / 50.0f},
                          Case{3, 0, {0, 0, 0, 0, 0, 1}, 1 / 50.0f},
                          Case{3, 0, {0.1f, 2, 0, 3, 0, 0.5f}, 1 / (7.0f * 7.0f + 50 + 2 * 70 + 3)},
                          Case{0, 2, {}, 0.0f}}) {
        Testing::Cycle_Job c(1, 20, 1);
        Job_State& j = *c.job;
        j.kvc.Nph = 1;
        auto& pf = j.patt.pattern[0];
        pf.Iwg = k.iwg, pf.Job = k.job, pf.Wght = k.c;
        c.Add_Reflection(1, 1, 10.0f, 0.01f);   // point 1 only
        ORDER_REFLECTIONS(j, 1, 20);
        c.VAR(1, 1) = 50.0f;
        c.BK(1, 1) = 10.0f;
        pf.Nba = 2;   // the background stays as set
        j.cycle_routines.cw_general.profile = [](const Job_State&, int, int, float, int, int, Point_Context& x) {
            x.deriv[0] = 1.0f;
            return 30.0f;
        };
        bool g = false, l = false;
        POINTS_PROFILE_CW(j, 1, g, l);
        EXPECT_NEAR(c.RJAC(1, 1), k.w, 1e-7f) << k.iwg << " " << k.job;
        EXPECT_FLOAT_EQ(c.YC(1, 1), 30.0f);
    }
}

}  // namespace
}  // namespace Korvel
