// The fitting job picked on the plot: background ends, peak tops and half
// heights, the start values of the right click, the refusals.
#include <gtest/gtest.h>

#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/mouse/mouse_state.hpp"
#include "spectrel/rendering/plot_state.hpp"
#include "spectrel/tests/fixture.hpp"
#include "spectrel/tests/form_answer.hpp"

namespace Spectrel {
namespace {

using Testing::Boxed;
using Testing::Fixture;

// A frame whose window portions are the data values (y upside down).
void Frame(Fixture& f) {
    // With scale 1 and origin 0 a click position equals the data value, so expected results can be
    // worked out directly from the clicks. The frame ends at x = 100 and y = 1000.
    Plot_State& g = f.s.plot;
    g.x_left_frame = 0, g.x_scale = 1, g.x_origin = 0, g.x_end = 100;
    g.y_bottom_frame = 0, g.y_scale = 1, g.y_origin = 0, g.y_end = 1000;
    f.s.fitter.fit_requested = true;
    f.s.fitter.picked_points_count = 0;
}

// The height is negated because the window's y runs against the data's: a click meant for 300 is
// stored as -300.
void Event(Fixture& f, int code, double x, double y, void (*handler)(Session&)) {
    f.s.plot.mouse.event.code = code;
    f.s.plot.mouse.event.x = x, f.s.plot.mouse.event.y = -y;
    handler(f.s);
}

TEST(Fit_Picks, ThreePeaksGiveTheirStartValues) {
    Fixture f("picks_cw");
    Frame(f);
    f.Fake("cwl_quenta_procedure");
    // The first two clicks are the background ends, then each peak takes two: top and half height.
    // Of the half height click just the distance in x counts, on either side: 15 and 15.1 give the
    // width 0.2, 20 and 19.85 give 0.3, 25 and 25.05 give 0.1.
    const double clicks[][2] = {{10, 100}, {30, 140},  {15, 300},  {15.1, 0}, {20, 520},
                                {19.85, 0}, {25, 230}, {25.05, 0}};
    for (const auto& c : clicks) Event(f, Mouse_Left_Click, c[0], c[1], cwl_quenta_proc);
    // Outside the frame: nothing.
    Event(f, Mouse_Left_Click, 150, 10, cwl_quenta_proc);
    // Two ends and three pairs make 8; the click at x = 150 lies beyond the frame and adds
    // nothing.
    EXPECT_EQ(f.s.fitter.picked_points_count, 8);
    Event(f, Mouse_Right_Click, 0, 0, cwl_quenta_proc);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"cwl_quenta_procedure"}));
    const Cw_Diffraction_Pv& m = f.s.fitter.cw;
    ASSERT_EQ(m.nb_peaks, 3);
    EXPECT_EQ(m.nb_bg, 2);
    EXPECT_FLOAT_EQ(m.Ang_init, 10.0f);
    EXPECT_FLOAT_EQ(m.Ang_fin, 30.0f);
    // Mean picked width 0.2: W = 0.04; heights above the line 2x + 80.
    EXPECT_NEAR(m.vs.pv[5], 0.04, 1e-5);
    // The line through (10, 100) and (30, 140) gives 110, 120 and 130 under the peaks, so the
    // heights are 190, 400 and 100; each is multiplied by its own width.
    const float intensity[3] = {190 * 0.2f, 400 * 0.3f, 100 * 0.1f}, position[3] = {15, 20, 25};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(m.vs.pv[std::size_t(11 + 4 * k)], position[k], 1e-5) << k;
        EXPECT_NEAR(m.vs.pv[std::size_t(12 + 4 * k)], intensity[k], 2e-3) << k;
        EXPECT_EQ(m.vs.pv[std::size_t(13 + 4 * k)], 0.0f) << k;
    }
}

TEST(Fit_Picks, OnePeakKeepsItsWidthAndSixteenIsRefused) {
    Fixture f("picks_one");
    Frame(f);
    f.Fake("cwl_quenta_procedure");
    for (const auto& c : {std::pair{10.0, 100.0}, {30.0, 100.0}, {20.0, 300.0}, {19.9, 0.0}})
        Event(f, Mouse_Left_Click, c.first, c.second, cwl_quenta_proc);
    Event(f, Mouse_Right_Click, 0, 0, cwl_quenta_proc);
    const Cw_Diffraction_Pv& m = f.s.fitter.cw;
    EXPECT_EQ(m.vs.pv[5], 0.0f);
    // A single peak keeps its width as its own value, 2 * (20 - 19.9) = 0.2, and the common term
    // stays 0; with several peaks it is the other way round.
    EXPECT_NEAR(m.vs.pv[13], 0.2, 1e-5);
    EXPECT_NEAR(m.vs.pv[12], 200 * 0.2, 1e-3);

    Fixture g("picks_sixteen");
    Frame(g);
    // The peak count is set directly to the limit, so the next click meets the refusal.
    g.s.fitter.cw.nb_peaks = 15;
    Event(g, Mouse_Left_Click, 20, 20, cwl_quenta_proc);
    EXPECT_TRUE(Boxed(g, "!! Maximum peaks number = 15 !!"));
}

TEST(Fit_Picks, TimeOfFlightOneClickAPeakAndARightClickWithoutPeak) {
    Fixture f("picks_tof");
    Frame(f);
    f.Fake("tof_quenta_procedure");
    for (const auto& c : {std::pair{10.0, 100.0}, {30.0, 140.0}, {15.0, 300.0}, {20.0, 520.0}, {25.0, 230.0}})
        Event(f, Mouse_Left_Click, c.first, c.second, tof_quenta_proc);
    Event(f, Mouse_Right_Click, 0, 0, tof_quenta_proc);
    const Tof_Diffraction& m = f.s.fitter.tof;
    ASSERT_EQ(m.nb_peaks, 3);
    // No width is picked here, so the start value is the bare height, 300 - 110 = 190.
    EXPECT_NEAR(m.vs.pv[9], 190.0, 1e-3);
    EXPECT_NEAR(m.vs.pv[14], 20.0, 1e-5);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"tof_quenta_procedure"}));

    Fixture g("picks_tof_none");
    Frame(g);
    g.s.kit.Set_Menu_Enabled(612, false);
    // A right click before any pick gives the job up: the request is dropped and the menu entry
    // disabled above is enabled again.
    Event(g, Mouse_Right_Click, 0, 0, tof_quenta_proc);
    EXPECT_FALSE(g.s.fitter.fit_requested);
    EXPECT_TRUE(g.kit.Menu_Enabled(612));
}

}  // namespace
}  // namespace Spectrel
