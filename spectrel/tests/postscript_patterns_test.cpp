// The patterns in the PostScript file: the hiding and filled areas, the
// drawing order, the points left out, the error bars and the zero line of
// a difference curve. The frame is 400 x 200 points at (100, 100) with 10
// points a degree and 1 point a count, so every place is plain arithmetic.
#include <gtest/gtest.h>

#include <sstream>

#include "spectrel/export/export.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

std::size_t Count(const std::string& t, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
}

struct Patterns_Case {
    Fixture f{"ps_patterns"};
    Ps_Frame box{100, 500, 100, 300, 400, 200, 10, 1};
    Patterns_Case() {
        Spectrel_Params& st = f.s.st;
        f.s.plot.x_origin = 0, f.s.plot.y_origin = 0;
        st.plot_background = {255, 255, 255};
        // Pattern 1: the last point lies beyond the right edge, the second
        // above the top. Pattern 2 lies lower.
        st.X = {{0, 10, 20, 50}, {0, 10, 20, 30}};
        st.Y = {{5, 300, 50, 60}, {2, 3, 4, 5}};
        st.nb_patterns = 2, st.trace_pattern = {true, true};
        st.pattern = {{255, 0, 0, 1, 2}, {65280, 0, 0, 1, 2}};
        st.set_pattern = st.pattern;
        st.plot_first = 1, st.plot_last = 2, st.plot_step = 1;
    }
    std::string Patterns() {
        std::ostringstream o;
        plot_ps(f.s, box, o);
        return o.str();
    }
    std::string Area(int p) {
        std::ostringstream o;
        gestion_parties_cachees_ps(f.s, box, o, p);
        return o.str();
    }
};

TEST(PostscriptPatterns, HidingAreaClosesAlongTheFrameBottom) {
    Patterns_Case c;
    c.f.s.plot.current_style = 1;
    EXPECT_EQ(c.Area(1), " 1.00 1.00 1.00  setrgbcolor\n"
                         "   100.00   105.00 moveto\n   200.00   300.00 lineto\n   300.00   150.00 lineto\n"
                         "   500.00   100.00 lineto\n   100.00   100.00 lineto\n   100.00   105.00 lineto fill\nstroke\n");
    // Filled style: the pattern's own colour.
    c.f.s.plot.current_style = 5, c.f.s.plot.current_color = 255;
    EXPECT_EQ(c.Area(1).rfind(" 1.00 0.00 0.00  setrgbcolor\n   100.00   105.00 moveto\n", 0), 0u);
    // Every point in a hidden excluded region: no polygon at all.
    Spectrel_Params& st = c.f.s.st;
    st.excluded = {{-1, 60}}, st.nb_excluded = 1, st.hide_excluded = true;
    EXPECT_EQ(c.Area(1), "");
    // Regions drawn in their colour: the area covers them.
    st.hide_excluded = false;
    EXPECT_NE(c.Area(1), "");
}

TEST(PostscriptPatterns, OrderHidingFilledStyleAndPointsLeftOut) {
    Patterns_Case c;
    Spectrel_Params& st = c.f.s.st;
    const std::string red = " 1.00 0.00 0.00  setrgbcolor\n", green = " 0.00 1.00 0.00  setrgbcolor\n";
    // Lines only (no marker size): width, colour, the walk, no "newpath".
    std::string t = c.Patterns();
    EXPECT_EQ(t.rfind(" 1.0 setlinewidth\n" + red +
                          "   100.00   105.00 moveto\n   200.00   300.00 lineto\n   300.00   150.00 lineto\nstroke\n",
                      0),
              0u)
        << t;
    EXPECT_EQ(Count(t, "newpath"), 0u);
    EXPECT_EQ(Count(t, "fill"), 0u);
    // Reverse order with the hiding areas: pattern 2 first, each pattern's
    // area (in the plot's background) before its line.
    st.plot_first = 2, st.plot_last = 1, st.plot_step = -1, st.hidden_parts = false;
    t = c.Patterns();
    const std::size_t g = t.find(green), r = t.find(red), white = t.find(" 1.00 1.00 1.00  setrgbcolor\n");
    ASSERT_NE(g, std::string::npos);
    ASSERT_NE(r, std::string::npos);
    EXPECT_LT(white, g);
    EXPECT_LT(g, r);
    EXPECT_EQ(Count(t, " lineto fill\n"), 2u);
    // Filled style with hiding: filled twice in its colour, before and
    // after its markers.
    st.pattern[0] = {255, 2, 3.0f, 5, 2}, st.plot_first = 1, st.plot_last = 1, st.plot_step = 1;
    t = c.Patterns();
    EXPECT_EQ(Count(t, red + "   100.00   105.00 moveto\n"), 2u) << t;
    EXPECT_EQ(Count(t, " lineto fill\n"), 2u);
    const std::size_t markers = t.find("newpath\n    97.00   102.00 moveto\n");
    ASSERT_NE(markers, std::string::npos) << t;
    EXPECT_LT(t.find(" lineto fill\n"), markers);
    EXPECT_GT(t.rfind(" lineto fill\n"), markers);
    // A point in an excluded region: no marker, and the line bridges it.
    st.pattern[0] = {255, 0, 0, 1, 2}, st.hidden_parts = true;
    st.excluded = {{8, 12}}, st.nb_excluded = 1;
    t = c.Patterns();
    EXPECT_EQ(t.find("   200.00   300.00"), std::string::npos) << t;
    EXPECT_NE(t.find("   100.00   105.00 moveto\n   300.00   150.00 lineto\n"), std::string::npos) << t;
    // Sticks from every point in range down to the frame bottom.
    st.excluded.clear(), st.nb_excluded = 0;
    st.pattern[0].style = 4;
    t = c.Patterns();
    EXPECT_NE(t.find("   300.00   150.00 moveto\n   300.00   100.00 lineto\nstroke\n"), std::string::npos) << t;
}

TEST(PostscriptPatterns, JanaProfileLeavesOutTheEmptyPoints) {
    Patterns_Case c;
    Spectrel_Params& st = c.f.s.st;
    st.jana_prf_loaded = true;
    st.PRF_pattern = {{255, 0, 0, 1, 2}, {65280, 0, 0, 1, 2}};
    st.X = {{0, 10, 20}, {0, 10, 20}}, st.Y = {{5, 0, 50}, {2, 0, 4}};
    st.plot_last = 1;
    const std::string t = c.Patterns();
    EXPECT_NE(t.find("   100.00   105.00 moveto\n   300.00   150.00 lineto\nstroke\n"), std::string::npos) << t;
}

TEST(PostscriptPatterns, ErrorBarsOfTheLastPatternFromTheFirstColumn) {
    Patterns_Case c;
    Spectrel_Params& st = c.f.s.st;
    st.error_bars = true, st.sigma = {1, 1};
    st.sigY = {{1, 2, 3, 4}, {10, 10, 10, 10}};
    const std::string t = c.Patterns();
    // Pattern 2's first point (100, 102) with the first column's sigma 1.
    EXPECT_NE(t.find(" 1.0 setlinewidth\n   100.00   101.00 moveto\n   100.00   103.00 lineto\n"
                     "    98.00   103.00 moveto\n   102.00   103.00 lineto\n"
                     "    98.00   101.00 moveto\n   102.00   101.00 lineto\n"),
              std::string::npos)
        << t;
    // The two lines' moves, three a bar of pattern 2's four points, one stroke.
    EXPECT_EQ(Count(t, "   102.00   101.00 lineto\n"), 1u);
    EXPECT_EQ(Count(t, " moveto\n"), 2u + 4u * 3u) << t;
    EXPECT_EQ(t.substr(t.size() - 7), "stroke\n");
}

TEST(PostscriptPatterns, ZeroLineOfTheDifferenceCurve) {
    Patterns_Case c;
    Spectrel_Params& st = c.f.s.st;
    Plot_State& g = c.f.s.plot;
    st.X = {{0, 10, 20, 30}, {0, 10, 20, 30}, {0, 10, 20, 30}};
    st.PRF_pattern = {{0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, {16711680, 0, 0, 1, 1}};
    g.first_drawn_point = 2, g.last_drawn_point = 3;
    // The data value -offset, 5 above a window that starts at -10.
    g.zero_difference_offset = 5, g.y_origin = -10;
    std::ostringstream o;
    trace_zero_difference_ps(c.f.s, c.box, o);
    EXPECT_EQ(o.str(), " 0.00 0.00 1.00  setrgbcolor\n1 setlinewidth\n   200.00   105.00 moveto\n   300.00   105.00 lineto\nstroke\n");
}

}  // namespace
}  // namespace Spectrel
