// The HPGL picture: the frame's ticks, grid and graduation labels, the
// minor ticks beyond the graduations, the patterns in the screen's order
// with the points left out, the extra lines and the texts. The frame is
// 4000 x 2000 units at (1000, 1000) with 100 units a degree and 10 a count,
// so every place is plain arithmetic.
#include <gtest/gtest.h>

#include <sstream>

#include "spectrel/export/export.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

struct Hp_Case {
    Fixture f{"hpgl_parts"};
    Hp_Frame box{1000, 5000, 1000, 3000, 4000, 2000, 100, 10};
    Hp_Case() {
        Spectrel_Params& st = f.s.st;
        Plot_State& g = f.s.plot;
        st.Xmin = 0, g.x_range_plot = 40, st.Ymin = -2, g.y_range_plot = 4;
        g.x_first_grad = 0, g.x_grad_step = 10, g.nb_x_grad = 4, g.x_last_grad = 40;
        g.y_first_grad = -2, g.y_grad_step = 1, g.nb_y_grad = 4, g.y_last_grad = 2;
        g.nb_x_minor = 2, g.nb_y_minor = 1;
        g.x_origin = 0, g.y_origin = 0, g.write_file_names = false;
    }
    template <class F>
    std::string Text(F write) {
        std::ostringstream o;
        write(f.s, box, o);
        return o.str();
    }
};

TEST(HpglFrame, TicksLabelsGridAndMinorTicks) {
    Hp_Case c;
    std::string t = c.Text(trace_cadre_hp);
    const std::string head =
        " PU 1000., 1000.\n PD 1000., 3000.\n PD 5000., 3000.\n PD 5000., 1000.\n PD 1000., 1000.\n"
        " DI1.0000, 0.0000; \n SI 0.285, 0.375\n"
        // Graduation 0: ticks of 80 at both sides, its label 100 a character left, 500 below.
        " PU 1000., 1000.\n PD 1000., 1080.\n PU 1000., 3000.\n PD 1000., 2920.\n PU  900.,  500.\n LB 0\x03;\n"
        // Graduation 10, then the minor tick half-way back to 0.
        " PU 2000., 1000.\n PD 2000., 1080.\n PU 2000., 3000.\n PD 2000., 2920.\n PU 1800.,  500.\n LB 10\x03;\n"
        " PU 1500., 1000.\n PD 1500., 1040.\n PU 1500., 3000.\n PD 1500., 2960.\n";
    EXPECT_EQ(t.rfind(head, 0), 0u) << t;
    // Y: -2 and -1 get ticks and no labels; 0 its label left of the frame.
    EXPECT_NE(t.find(" PU 1000., 1000.\n PD 1080., 1000.\n PU 4920., 1000.\n PD 5000., 1000.\n"
                     " PU 1000., 1500.\n PD 1080., 1500.\n PU 4920., 1500.\n PD 5000., 1500.\n"
                     " PU 1000., 2000.\n PD 1080., 2000.\n PU 4920., 2000.\n PD 5000., 2000.\n PU  650., 1950.\n LB 0\x03;\n"),
              std::string::npos)
        << t;
    EXPECT_EQ(t.find("LB -"), std::string::npos);
    c.f.s.st.write_y_negative_graduations = true;
    EXPECT_NE(c.Text(trace_cadre_hp).find(" PU  550., 1450.\n LB -1\x03;\n"), std::string::npos);
    // Grids: one line across; no graduation labels.
    c.f.s.plot.x_grid = c.f.s.plot.y_grid = true;
    c.f.s.st.write_X_graduations = c.f.s.st.write_Y_graduations = false;
    t = c.Text(trace_cadre_hp);
    EXPECT_NE(t.find(" PU 3000., 1000.\n PD 3000., 3000.\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" PU 1000., 2500.\n PD 5000., 2500.\n"), std::string::npos) << t;
    EXPECT_EQ(t.find(" LB "), std::string::npos);
}

TEST(HpglFrame, MinorTicksBeyondTheGraduations) {
    Hp_Case c;
    Plot_State& g = c.f.s.plot;
    // Graduations from 5 to 35 in a window 0 .. 40 (not even), 4 minor
    // intervals of the 1000-unit step: 250 apart.
    g.x_first_grad = 5, g.x_last_grad = 35, g.nb_x_grad = 3, g.x_grad_min_auto = false, g.nb_x_minor = 4;
    g.x_extra_minor_tics = true, g.frame_top_side = false;
    std::ostringstream o;
    draw_hp_extra_minor_tics(c.f.s, c.box, o, "x", 1000);
    // Before 5 (x 1500): 1250 only (1000 is the edge and drawn, 750 is not);
    // after 35 (x 4500): 4750 and 5000, then 5250 stops.
    EXPECT_EQ(o.str(), " PU 1250., 1000.\n PD 1250., 1040.\n PU 1000., 1000.\n PD 1000., 1040.\n"
                       " PU 4750., 1000.\n PD 4750., 1040.\n PU 5000., 1000.\n PD 5000., 1040.\n");
}

TEST(HpglPatterns, OrderPointsLeftOutSticksAndBars) {
    Hp_Case c;
    Spectrel_Params& st = c.f.s.st;
    // Pattern 1: the last point beyond the right edge, the second above the top.
    st.X = {{0, 10, 20, 50}, {0, 10, 20, 30}};
    st.Y = {{5, 300, 50, 60}, {2, 3, 4, 5}};
    st.nb_patterns = 2, st.trace_pattern = {true, true};
    st.pattern = {{255, 0, 0, 1, 2}, {65280, 1, 1.0f, 4, 2}};
    st.plot_first = 2, st.plot_last = 1, st.plot_step = -1;
    st.excluded = {{8, 12}}, st.nb_excluded = 1;
    std::string t = c.Text(plot_hp);
    // Pattern 2 first: plus markers of radius 20 and sticks, the point in
    // the excluded region left out of both.
    EXPECT_EQ(t.rfind(" PU  980., 1020.\n PD 1020., 1020.\n PU 1000., 1000.\n PD 1000., 1040.\n", 0), 0u) << t;
    EXPECT_EQ(t.find(" PU 2000., 1030.\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" PU 3000., 1040.\n PD 3000., 1000.\n"), std::string::npos) << t;
    // Then pattern 1's line: the top clamps, the hidden and the far points are bridged.
    EXPECT_NE(t.find(" PU 1000., 1050.\n PD 3000., 1500.\n"), std::string::npos) << t;
    EXPECT_EQ(t.substr(t.size() - 17), " PD 3000., 1500.\n");
    // Error bars: with one sigma column, only the last pattern (slot 1 in
    // this order) gets them, caps 25 units each side.
    st.excluded.clear(), st.nb_excluded = 0;
    st.error_bars = true, st.sigma = {1, 1}, st.sigY = {{1, 1, 2, 2}};
    t = c.Text(plot_hp);
    EXPECT_NE(t.find(" PU 1000., 1040.\n PD 1000., 1060.\n PU  975., 1060.\n PD 1025., 1060.\n PU  975., 1040.\n PD 1025., 1040.\n"),
              std::string::npos)
        << t;
    EXPECT_EQ(t.find(" PU  975., 1010.\n"), std::string::npos) << t;
}

TEST(HpglTexts, LegendsFileListAndJoinedReflectionLabels) {
    Hp_Case c;
    Spectrel_Params& st = c.f.s.st;
    Plot_State& g = c.f.s.plot;
    st.y_legend = "Counts", st.main_title.clear();
    g.write_file_names = true;
    st.nb_patterns = 2, st.nb_plotted = 2, st.trace_pattern = {true, true};
    st.plot_first = 1, st.plot_last = 2, st.plot_step = 1;
    st.data_file.resize(2);
    st.data_file[0].title = "First scan", st.data_file[1].title = "Second scan";
    std::string t = c.Text(ecrire_texte_hp);
    // The Y legend upwards left of the labels; the file list horizontal
    // again, 250 units a line.
    EXPECT_EQ(t, " PU -500., 2350.\n DI0.0000, 1.0000; \n LB Counts\x03;\n DI1.0000, 0.0000; \n"
                 " PU 3000., 2250.\n LB First scan\x03;\n PU 3000., 2000.\n LB Second scan\x03;\n");
    // Reflection labels: two reflections 0.000005 apart share one label.
    st.y_legend.clear(), g.write_file_names = false, g.write_hkl_text = true;
    st.X = {{10, 20, 30, 40}, {10, 20, 30, 40}, {25, 25.000005f, 30, 45}};
    st.Y = {{50, 80, 60, 40}, {55, 70, 65, 45}, {0, 0, 0, 0}};
    st.H_ref.resize(4);
    const char* hkl[] = {"(1 1 0)", "(0 1 1)", "(2 0 0)", "(2 1 0)"};
    for (int i = 0; i < 4; ++i) st.H_ref[std::size_t(i)].phase = 1, st.H_ref[std::size_t(i)].hkl_label = hkl[i];
    t = c.Text(ecrire_texte_hp);
    EXPECT_EQ(t, " PU 3500., 1800.\n DI0.0000, 1.0000; \n LB (1 1 0) (0 1 1)\x03;\n"
                 " PU 4000., 1800.\n DI0.0000, 1.0000; \n LB (2 0 0)\x03;\n");
}

TEST(HpglLines, ZeroHorizontalVerticalAndDiagonal) {
    Hp_Case c;
    Spectrel_Params& st = c.f.s.st;
    Plot_State& g = c.f.s.plot;
    g.frame_width_used = g.frame_height = 0.7, g.x_scale = 0.7 / 40, g.y_scale = 0.7 / 4;
    g.x_origin = 0, g.y_origin = -2, g.x_end = 40, g.y_end = 2;
    g.write_file_names = false;
    st.X = {{0, 10, 20}, {0, 10, 20}, {0, 10, 20}};
    st.zero_line = true, g.first_drawn_point = 2, g.last_drawn_point = 3, g.zero_difference_offset = 1;
    g.horizontal_line = true, g.horizontal_line_y = 0;
    g.vertical_line = true, g.vertical_line_x = 20;
    std::ostringstream o;
    Write_Hpgl(c.f.s, o);
    const std::string t = o.str();
    // 225 units a degree and 1325 a count on the 9000 x 5300 frame from
    // (1500, 1200): the zero line at the data value -1.
    EXPECT_NE(t.find(" PU 3750., 2525.\n PD 6000., 2525.\n PU 1500., 3850.\n PD10500., 3850.\n"
                     " PU 6000., 1200.\n PD 6000., 6500.\n"),
              std::string::npos)
        << t;
}

}  // namespace
}  // namespace Spectrel
