// The live plot's limits, marks and caption on a hand-made pattern, and
// its set-up and drawing calls on the recording kit.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/data.hpp"
#include "gui/live_plot.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "ui/recording_kit.hpp"

namespace Korvel {
namespace {

using LTCX_UI::Recording_Kit;
using LTCX_UI::Segment;

// Pattern 1 with points x = 10, 11, ..., 20 and y = x unless given.
struct Plot_Job {
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    Plot_State plot;

    explicit Plot_Job(std::vector<float> y = {}) {
        job->dims = Run_Dimensions{1, 64, 16, 8, 8};
        // The dimensions are set before this call and the arrays are filled after it; the point
        // loop below relies on both.
        ALLOCATE_WORK_ARRAYS(*job);
        if (y.empty())
            for (int i = 0; i <= 10; ++i) y.push_back(10.0f + i);
        job->setup.pattern[0].NPTS = int(y.size());
        for (std::size_t i = 0; i < y.size(); ++i) {
            job->work.point.TXV(i, 0) = 10.0f + float(i);
            job->work.point.Y(i, 0) = y[i];
            // The calculation is half the observation and the background is 1, so the three
            // columns cannot be mistaken for one another: the point at x = 12 has y = 12 and yc =
            // 6.
            job->work.point.YC(i, 0) = 0.5f * y[i];
            job->work.point.BK(i, 0) = 1.0f;
        }
        Pattern_Entry& p = Pattern();
        p.Plot_Low = 10.0f, p.Plot_High = 20.0f;
        job->kvc.Pattern_to_plot = 1;
    }
    Pattern_Entry& Pattern() { return job->patt.pattern[0]; }
    void Exclude(float lo, float hi) {
        Pattern_Entry& p = Pattern();
        // Nex is both the number of regions and the next free slot, so it is raised only after
        // both limits are stored.
        p.Exc_Low[std::size_t(p.Nex)] = lo;
        p.Exc_High[std::size_t(p.Nex)] = hi;
        ++p.Nex;
    }
    void Reflection(int phase, float x) {
        // Slots are filled in the order of the calls, whatever the phase, while NREF counts by
        // phase. Reflection_Marks uses only the sum of those counts, so a test may mix phases
        // freely.
        const int j = ++count;
        job->data.NREF(phase, 1) += 1;
        job->work.refl.IREFS(std::size_t(j - 1), 0) = Reflection_Code(1, 0, 0, 1, phase);
        // Column 1 holds the position that Reflection_Marks compares with the plot limits.
        job->work.refl.REFS(std::size_t(j - 1), 1, 0) = x;
        job->work.refl.REFS(std::size_t(j - 1), 3, 0) = 2.0f;
    }
    int count = 0;
};

// The first members set up a case; the last four are the limits expected from PLOT_RANGE.
struct Range_Case {
    const char* what;
    std::vector<float> y;                       // empty: y = x
    std::vector<std::pair<float, float>> excluded;
    float low, high;                            // plot limits
    double xmin, xmax, ymin, ymax;
};

TEST(Live_Plot, RangeOfTheProfileForm) {
    std::vector<float> negative{-5, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // The value of 1000 stands at x = 15, inside the region 14.5 to 15.5 of its case, so the
    // expected maximum stays 20.
    std::vector<float> tall{10, 11, 12, 13, 14, 1000, 16, 17, 18, 19, 20};
    // In the second case ymin is 12 although xmin is 12.5, because the point just below the low
    // limit is still searched. In the third, ymax is 18, since the points at 19 and 20 are
    // excluded. In the last, 30 to 40 lies beyond every point and the fallback applies.
    const Range_Case cases[] = {
        {"whole range", {}, {}, 10, 20, 10, 20, 10, 20},
        {"plot limits inside the points", {}, {}, 12.5f, 17.5f, 12.5, 17, 12, 17},
        {"upper end inside a region stops at its lower limit", {}, {{18.5f, 25}}, 10, 20, 10, 18.5, 10, 18},
        {"lower end inside a region starts at its upper limit", {}, {{5, 12.5f}}, 10, 20, 12.5, 20, 10, 20},
        {"negative intensities leave the minimum at 0", negative, {}, 10, 20, 10, 20, 0, 20},
        {"points in a region do not raise the maximum", tall, {{14.5f, 15.5f}}, 10, 20, 10, 20, 10, 20},
        {"a range without points plots the whole pattern", {}, {}, 30, 40, 10, 20, 10, 20},
    };
    for (const Range_Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh job for each case, so that regions do not pile up from one to the next.
        Plot_Job p(c.y);
        for (auto [lo, hi] : c.excluded) p.Exclude(lo, hi);
        p.Pattern().Plot_Low = c.low, p.Pattern().Plot_High = c.high;
        PLOT_RANGE(*p.job, p.plot);
        EXPECT_DOUBLE_EQ(p.plot.PLOT_XMIN, c.xmin);
        EXPECT_DOUBLE_EQ(p.plot.PLOT_XMAX, c.xmax);
        EXPECT_DOUBLE_EQ(p.plot.PLOT_YMIN, c.ymin);
        EXPECT_DOUBLE_EQ(p.plot.PLOT_YMAX, c.ymax);
        EXPECT_DOUBLE_EQ(p.plot.PLOT_YSTEP, 0.08 * (c.ymax - c.ymin));
    }
}

TEST(Live_Plot, RangeOfTheIntegratedFormIgnoresLimitsAndRegions) {
    Plot_Job p;
    // A positive Cry selects the integrated form. In the profile form the limits set below would
    // narrow the range to 12 to 14; here all points count and 0.02 is added on both sides.
    p.job->kvc.Cry = 1;
    p.Exclude(15, 25);
    p.Pattern().Plot_Low = 12, p.Pattern().Plot_High = 14;
    PLOT_RANGE(*p.job, p.plot);
    EXPECT_NEAR(p.plot.PLOT_XMIN, 9.98, 1e-6);
    EXPECT_NEAR(p.plot.PLOT_XMAX, 20.02, 1e-6);
    EXPECT_EQ(p.plot.PLOT_YMIN, 0);
    EXPECT_EQ(p.plot.PLOT_YMAX, 20);
}

TEST(Live_Plot, MarksStandBelowTheDataByPhase) {
    // Two phases: h = step / 4; phase p spans from ymin - p h to ymin - (p + 2) h.
    Plot_Job p;
    p.job->kvc.Nph = 2;
    p.Reflection(1, 12);
    p.Reflection(2, 15);
    p.Reflection(1, 25);  // outside the range: no mark
    p.Reflection(2, 10);  // at the lower limit: not strictly inside
    // The limits and the step must exist before the marks are built, since both the range test and
    // the heights depend on them. Here the step is 0.8, so h is 0.2: the first mark runs from 9.8
    // to 9.4 and the second from 9.6 to 9.2.
    PLOT_RANGE(*p.job, p.plot);
    std::vector<Segment> marks;
    Reflection_Marks(*p.job, p.plot, marks);
    const double h = p.plot.PLOT_YSTEP / 4, y0 = p.plot.PLOT_YMIN;
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_DOUBLE_EQ(marks[0].x1, 12);
    EXPECT_DOUBLE_EQ(marks[0].x2, 12);
    EXPECT_DOUBLE_EQ(marks[0].y1, y0 - h);
    EXPECT_DOUBLE_EQ(marks[0].y2, y0 - 3 * h);
    EXPECT_DOUBLE_EQ(marks[1].x1, 15);
    EXPECT_DOUBLE_EQ(marks[1].y1, y0 - 2 * h);
    EXPECT_DOUBLE_EQ(marks[1].y2, y0 - 4 * h);

    // The zero shift of the pattern moves every mark.
    p.job->globals.value[Pattern_Globals::Index(Global_Slot::Zero, 1)] = 0.25f;
    // The same vector is passed again, so this also shows that the marks are rebuilt: segments
    // added behind the old ones would leave marks[0] at 12.
    Reflection_Marks(*p.job, p.plot, marks);
    EXPECT_DOUBLE_EQ(marks[0].x1, 12.25);
}

TEST(Live_Plot, PhaseTwelveMarksAtItsOwnHeight) {
    // Phases 9 to 16 are stored negated: their marks still find their band.
    Plot_Job p;
    p.job->kvc.Nph = 12;
    // Phase 12 is entered before phase 3, and the marks are expected in that order: they follow
    // the slots, not the phase numbers.
    p.Reflection(12, 14);
    p.Reflection(3, 16);
    PLOT_RANGE(*p.job, p.plot);
    std::vector<Segment> marks;
    Reflection_Marks(*p.job, p.plot, marks);
    // Twelve phases give the divisor 12 + 1, above the minimum of 4 that the two-phase test meets.
    const double h = p.plot.PLOT_YSTEP / 13, y0 = p.plot.PLOT_YMIN;
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_DOUBLE_EQ(marks[0].y1, y0 - 12 * h);
    EXPECT_DOUBLE_EQ(marks[0].y2, y0 - 14 * h);
    EXPECT_DOUBLE_EQ(marks[1].y1, y0 - 3 * h);
}

TEST(Live_Plot, Captions) {
    Plot_Job p;
    // Index 1 here and index 0 in the setup tables below both mean pattern 1.
    p.job->shell.CODEFIL[1] = "abc";
    p.job->shell.DATA_EXT[1] = ".dat";
    p.job->setup.agreement[0].A.Chi2 = 1.2345f;
    // The statistic fills ten columns with three decimals, and the file name follows it with no
    // blank between.
    EXPECT_EQ(Plot_Caption(*p.job, 3), "Cycle:  3     Chi2:     1.235abc.dat");
    p.job->setup.pattern[0].SAMPLE_TEMP = 295.5f;
    EXPECT_EQ(Plot_Caption(*p.job, 12), "Temperature:   295.50    Cycle: 12     Chi2:     1.235abc.dat");
    // The temperature is still set, so this also shows that the evaluation caption takes
    // precedence.
    p.job->kvc.Cry = 3;
    EXPECT_EQ(Plot_Caption(*p.job, 4711), "Function evaluations:       4711           abc.dat");
}

TEST(Live_Plot, FirstCallSetsUpOnlyAndLaterRunsRecomputeTheLimits) {
    Plot_Job p;
    Recording_Kit kit;
    kit.Open_Main_Window({"t", 0.5, true, {}});
    p.plot.PLOT_WINDOW = kit.Split_Window(LTCX_UI::Main_Window, LTCX_UI::Split_Direction::Stacked, 2)[1];

    // Cycle 0 must set the units and leave the window without a drawing, so no image exists yet.
    PLOT_CYCLE(kit, *p.job, p.plot, 0);
    EXPECT_TRUE(p.plot.PLOT_READY);
    EXPECT_EQ(kit.Calls_Named("Set_Plot_Units").size(), 1u);
    EXPECT_TRUE(kit.Calls_Named("Create_Image").empty());

    PLOT_CYCLE(kit, *p.job, p.plot, 1);
    EXPECT_EQ(kit.Calls_Named("Create_Image").size(), 1u);
    EXPECT_EQ(kit.Calls_Named("Copy_Image").size(), 1u);
    EXPECT_EQ(kit.Calls_Named("Plot_Title").back(), "Plot_Title(\"Cycle:  1     Chi2:     0.000\")");

    // The same run: limits kept even when the intensities grow.
    p.job->work.point.Y(3, 0) = 500;
    PLOT_CYCLE(kit, *p.job, p.plot, 2);
    EXPECT_EQ(kit.Calls_Named("Set_Plot_Units").size(), 1u);
    EXPECT_EQ(p.plot.PLOT_YMAX, 20);
    // The second drawing releases the image of the first; the first had none to release.
    EXPECT_EQ(kit.Calls_Named("Destroy_Image").size(), 1u);  // one image at a time

    // After a run the next one sets the plot up from its own data.
    p.plot.PLOT_REDO = true;
    PLOT_CYCLE(kit, *p.job, p.plot, 1);
    EXPECT_EQ(kit.Calls_Named("Set_Plot_Units").size(), 2u);
    EXPECT_EQ(p.plot.PLOT_YMAX, 500);
    EXPECT_FALSE(p.plot.PLOT_REDO);
}

TEST(Live_Plot, AxisTitlesByUnit) {
    // The last case differs from the first only in cry, so it shows that the integrated title wins
    // over the one chosen by the unit.
    struct Case {
        int uni, cry;
        const char* titles;
    } cases[] = {
        {0, 0, "Axis_Titles(\"2Theta\", \"Intensity (arb. units)\")"},
        {1, 0, "Axis_Titles(\"TOF (usec)\", \"Intensity (arb. units)\")"},
        {2, 0, "Axis_Titles(\"Energy (KeV)\", \"\")"},
        {0, 1, "Axis_Titles(\"sin(Theta)/Lambda\", \"Intensity (arb. units)\")"},
    };
    for (const Case& c : cases) {
        Plot_Job p;
        p.Pattern().Uni = c.uni;
        p.job->kvc.Cry = c.cry;
        Recording_Kit kit;
        kit.Open_Main_Window({"t", 0.5, true, {}});
        p.plot.PLOT_WINDOW = kit.Split_Window(LTCX_UI::Main_Window, LTCX_UI::Split_Direction::Stacked, 2)[1];
        // Cycle 1 on a fresh plot does the set-up and one drawing in a single call, hence exactly
        // one title call.
        PLOT_CYCLE(kit, *p.job, p.plot, 1);
        ASSERT_EQ(kit.Calls_Named("Axis_Titles").size(), 1u);
        EXPECT_EQ(kit.Calls_Named("Axis_Titles")[0], c.titles);
    }
}

TEST(Live_Plot, ExcludedRegionsAreMaskedInWhite) {
    Plot_Job p;
    // This region touches neither end of the range 10 to 20, so the limits stay as they are and
    // the mask is its only effect.
    p.Exclude(14, 15);
    p.Exclude(30, 40);  // beyond the range: no mask
    Recording_Kit kit;
    kit.Open_Main_Window({"t", 0.5, true, {}});
    p.plot.PLOT_WINDOW = kit.Split_Window(LTCX_UI::Main_Window, LTCX_UI::Split_Direction::Stacked, 2)[1];
    PLOT_CYCLE(kit, *p.job, p.plot, 1);
    const auto rects = kit.Calls_Named("Plot_Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    const double s = p.plot.PLOT_YSTEP;
    // With a step of 0.8 the mask runs from 7.6 to 20.8, the full height of the plot units.
    // Record_Number writes the expected numbers, so the texts can be compared exactly.
    EXPECT_EQ(rects[0], "Plot_Rectangle(" + LTCX_UI::Record_Number(14) + ", " + LTCX_UI::Record_Number(10 - 3 * s) +
                            ", " + LTCX_UI::Record_Number(15) + ", " + LTCX_UI::Record_Number(20 + s) + ")");
}

}  // namespace
}  // namespace Korvel
