// The 2D profile plot, on a kit that keeps the data of every curve, mark
// and text it is given.
#include <cmath>
#include <map>

#include "spectrel2006/io/io.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Colour;
using LTCX_UI::Colour_From_RGB;

// Each override stores a copy of what it is given and then calls the base method, so the recorded
// call list that some tests search stays complete. Captured data pile up over successive plots
// until Reset.
class Capture_Kit : public LTCX_UI::Recording_Kit {
  public:
    struct Curve {
        bool markers;
        Colour colour;
        std::vector<double> x, y;
    };
    struct Marks {
        Colour colour;
        std::vector<LTCX_UI::Segment> segments;
    };
    std::vector<Curve> curves;
    std::vector<Marks> marks;
    std::vector<std::string> texts;

    std::vector<Marks> error_bars;  // each bar from its low to its high end

    // Error bars take the early return, so they never show up among the curves. Both branches stop
    // at the shorter of x and y.
    void Plot_Data(const LTCX_UI::Data_Set& set) override {
        if (set.style == LTCX_UI::Plot_Style::Error_Bars) {
            Marks m{set.colour, {}};
            for (std::size_t i = 0; i < std::min(set.x.size(), set.y.size()); ++i) {
                // A point without an error value gets a bar of zero length. With y 16, error 3 and
                // scale 1 the bar runs from 13 to 19.
                const double e = i < set.error.size() ? set.error_scale * set.error[i] : 0.0;
                m.segments.push_back({set.x[i], set.y[i] - e, set.x[i], set.y[i] + e});
            }
            error_bars.push_back(std::move(m));
            return Recording_Kit::Plot_Data(set);
        }
        Curve c{set.style == LTCX_UI::Plot_Style::Markers, set.colour, {}, {}};
        for (std::size_t i = 0; i < std::min(set.x.size(), set.y.size()); ++i) {
            c.x.push_back(set.x[i]);
            c.y.push_back(set.y[i]);
        }
        curves.push_back(std::move(c));
        Recording_Kit::Plot_Data(set);
    }
    void Plot_Segments(std::span<const LTCX_UI::Segment> s) override {
        // Segments arrive without a colour, so the kit's current one is stored. It has to be read
        // at this moment, since later drawing may change it.
        marks.push_back({State().colour, {s.begin(), s.end()}});
        Recording_Kit::Plot_Segments(s);
    }
    void Text(double x, double y, std::string_view t) override {
        texts.emplace_back(t);
        Recording_Kit::Text(x, y, t);
    }
    // Empties the captured data only. The inherited call list stays, and tests that search it
    // clear it themselves.
    void Reset() {
        curves.clear();
        marks.clear();
        error_bars.clear();
        texts.clear();
    }
};

class Graph_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Set_Default_Preferences(s->prefs);
        LTCX_UI::Main_Window_Spec w;
        w.width = 1200;
        w.height = 800;
        cap.Open_Main_Window(w);
    }
    // A profile-file profile in slot 1: points 10, 11, ... with y as given.
    void Prf_Slot(std::vector<float> y, std::vector<std::string> labels, int nphases = 1) {
        // The lines below always fill slot 1, so this must be the first slot a test adds. y must
        // hold at least one value, because its smallest and largest elements are read.
        Add_Slot("2theta", "PRF", int(y.size()));
        Diffraction_Pattern& d = s->store.Data(1);
        d.y = y;
        // Calculated equals observed, so the difference is zero unless a test sets its own ycalc.
        d.ycalc = y;
        d.bgr.assign(y.size(), 1);
        d.y_min = *std::min_element(y.begin(), y.end());
        d.y_max = *std::max_element(y.begin(), y.end());
        Profile_Info& info = s->store.Info(1);
        info.nphases = nphases;
        info.nrefl = int(labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // Reflections stand midway between points: 10.5, 11.5 and so on.
            info.refl_pos.push_back(10.5f + float(i));
            // Phases are dealt out in turn, counted from 1: four labels with two phases give 1, 2,
            // 1, 2. nphases must not be zero.
            info.refl_phase.push_back(int(i % std::size_t(nphases)) + 1);
            info.refl_code.push_back(Reflection_Code(info.refl_phase.back(), 1, 1, 0, 0));
            info.refl_kvec.push_back(0);
            info.refl_label.push_back(labels[i]);
        }
    }
    void Remake() { Plot_ReMake(cap, *s); }
    Capture_Kit cap;
};

TEST_F(Graph_Test, LogScaleDrawsIntensitiesUpToOneAtZero) {
    Add_Slot("2theta", "DATA", 4, 10, 0.5f);  // y 0.5 1.5 2.5 3.5
    // The natural logarithms are -0.69, 0, 1 and 2. The first must be drawn as 0, not below it.
    s->store.Data(1).y = {0.5f, 1.0f, std::exp(1.0f), std::exp(2.0f)};
    plot_graph2d(cap, *s, 1, 10, 13, 0, 3, true);
    ASSERT_FALSE(cap.curves.empty());
    const auto& y = cap.curves[0].y;
    ASSERT_EQ(y.size(), 4u);
    EXPECT_EQ(y[0], 0);
    EXPECT_EQ(y[1], 0);
    EXPECT_NEAR(y[2], 1, 1e-6);
    EXPECT_NEAR(y[3], 2, 1e-6);
}

TEST_F(Graph_Test, CurveStylesRepeatAfterTwelveAndNoLegendBeyondThirtyTwo) {
    s->prefs.Legend_Font.position = 2;
    for (int i = 0; i < 13; ++i) Add_Slot("2theta", "DATA", 3);
    plot_graph2d(cap, *s, 13, 10, 13, 0, 5);
    std::vector<Colour> marker_colours;
    // Only curves drawn with markers are compared, so other lines in the plot cannot shift the
    // index.
    for (const auto& c : cap.curves)
        if (c.markers) marker_colours.push_back(c.colour);
    ASSERT_EQ(marker_colours.size(), 13u);
    EXPECT_EQ(marker_colours[12], marker_colours[0]);
    EXPECT_NE(marker_colours[1], marker_colours[0]);
    EXPECT_NE(std::find(cap.texts.begin(), cap.texts.end(), "f13.dat"), cap.texts.end());
    // Twenty more slots make 33, one past the legend's limit.
    for (int i = 13; i < 33; ++i) Add_Slot("2theta", "DATA", 3);
    // Without this, legend texts left from the plot of 13 curves could still be found below.
    cap.Reset();
    plot_graph2d(cap, *s, 33, 10, 13, 0, 5);
    EXPECT_EQ(std::find(cap.texts.begin(), cap.texts.end(), "f1.dat"), cap.texts.end());
}

TEST_F(Graph_Test, TitleFallsBackToTheProfileTitleBeforeCell) {
    Add_Slot();
    s->store.Data(1).title = "Corundum  CELL: 4.7 4.7 13";
    s->prefs.Graph2D_Single_Title = "abcd";
    plot_graph2d(cap, *s, 1, 10, 13, 0, 5);
    // The match is on the whole text, so the blanks before CELL must be gone too.
    EXPECT_NE(std::find(cap.texts.begin(), cap.texts.end(), "Corundum"), cap.texts.end());
}

TEST_F(Graph_Test, YLabelPlacementsAndTitleFont) {
    Add_Slot();
    s->plot.Y_Axis_Label = "Counts";
    struct Case {
        int position;
        const char* style;  // the text style the label is written in
    };
    for (const Case& c : {Case{2, "Set_Text_Style(family 1, left, -90)"}, Case{4, "Set_Text_Style(family 1, right, 90)"},
                          Case{6, "Set_Text_Style(family 1, centre, 0)"}, Case{8, "Set_Text_Style(family 1, right, -90)"},
                          Case{10, "Set_Text_Style(family 1, left, 90)"}}) {
        s->prefs.LabelY_Font = {0, c.position, 1, 1, 15};
        // The search below takes the first match, so calls from the previous case must not remain.
        cap.calls.clear();
        plot_graph2d(cap, *s, 1, 10, 13, 0, 5);
        // The label must be the very next call after its style is set. Finding the style alone
        // would not show which text it applied to.
        const auto at = std::find(cap.calls.begin(), cap.calls.end(), c.style);
        ASSERT_NE(at, cap.calls.end()) << c.position;
        ASSERT_NE(at + 1, cap.calls.end());
        EXPECT_NE(at[1].find("\"Counts\""), std::string::npos) << at[1];  // the label, in that style
    }
    // Styles by their table: 6 "B+I"; 4 "Underline" is neither bold nor italic.
    s->prefs.Title_Font = {0, 3, 3, 6, 20};  // Times, bold italic, centred
    s->store.Data(1).title = "A title";
    cap.calls.clear();
    plot_graph2d(cap, *s, 1, 10, 13, 0, 5);
    EXPECT_NE(std::find(cap.calls.begin(), cap.calls.end(), "Set_Text_Style(family 3, bold, italic, centre, 0)"),
              cap.calls.end());
    s->prefs.Title_Font = {0, 3, 3, 4, 20};
    cap.calls.clear();
    plot_graph2d(cap, *s, 1, 10, 13, 0, 5);
    EXPECT_NE(std::find(cap.calls.begin(), cap.calls.end(), "Set_Text_Style(family 3, centre, 0)"),
              cap.calls.end());
}

TEST_F(Graph_Test, MonoErrorBarsStayLinearAndExcludedDifferencesLieOnTheOffset) {
    // No labels means no reflections, which is why no marks are expected further down.
    Prf_Slot({4, 9, 16, 25}, {});
    s->store.Info(1).profile_kind = "MONO";
    Diffraction_Pattern& d = s->store.Data(1);
    d.sigma = {1, 2, 3, 4};
    d.ycalc = {3, 7, 13, 20};
    s->store.Info(1).nexcl = 1;
    s->store.Info(1).excl_lo[0] = 10.5f;
    s->store.Info(1).excl_hi[0] = 11.5f;  // the point at 11
    Remake();
    // Remake has drawn into the kit as well. Dropping that leaves exactly one set of error bars to
    // count.
    cap.Reset();
    plot_graph2d(cap, *s, 1, 10, 13, 0, 3, true);
    ASSERT_EQ(cap.error_bars.size(), 1u);
    EXPECT_TRUE(cap.marks.empty());
    const auto& bars = cap.error_bars[0].segments;
    ASSERT_EQ(bars.size(), 4u);
    // 16 - 3 and 16 + 3, although the plot is asked for on a log scale.
    EXPECT_DOUBLE_EQ(bars[2].y1, 13);
    EXPECT_DOUBLE_EQ(bars[2].y2, 19);
    // The difference curve: Diff_Offset + y - ycalc, 0 inside the region.
    const double off = s->plot.Diff_Offset;
    bool found = false;
    // The difference curve is recognised by its first point, 4 - 3 = 1 above the offset.
    for (const auto& c : cap.curves)
        if (!c.markers && c.y.size() == 4 && std::abs(c.y[0] - (off + 1)) < 1e-4) {
            found = true;
            // Outside an excluded region this point would lie at 9 - 7 = 2 above the offset.
            EXPECT_NEAR(c.y[1], off, 1e-4);
            EXPECT_NEAR(c.y[2], off + 3, 1e-4);
        }
    EXPECT_TRUE(found);
}

TEST_F(Graph_Test, TickRowsStandWhereTheLayoutPutsThem) {
    Prf_Slot({0, 100, 50, 200, 20}, {"a", "b", "c", "d"}, 2);
    Remake();
    const auto& m = cap.marks;
    // Both phases come in one batch of segments, in a single colour.
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(m[0].segments.size(), 4u);
    EXPECT_EQ(m[0].colour, Colour_From_RGB(s->prefs.Refl_Colour));
    // Data 0 to 200: band 28 below 0, unit 28 / (8*2 + 20).
    const double unit = 28.0 / 36.0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int ph = int(i % 2) + 1;
        EXPECT_DOUBLE_EQ(m[0].segments[i].x1, 10.5 + double(i));
        // Phase 1 runs from -10 to -17 units, about -7.78 to -13.22, and phase 2 from -18 to -25,
        // about -14 to -19.44. One unit separates the rows.
        EXPECT_NEAR(m[0].segments[i].y1, -(8 * ph + 2) * unit, 1e-9) << i;
        EXPECT_NEAR(m[0].segments[i].y2, -(8 * ph + 9) * unit, 1e-9) << i;
    }
}

TEST_F(Graph_Test, MagneticMarksAreColouredByTheirLabel) {
    Prf_Slot({0, 100, 50, 200, 20}, {" (1 0 0) -> Nuc.+Mag.", " (1 0 1) -> Mag.", " (2 0 0) ph: 1", " (1 1 0) -> Mag."});
    Remake();
    std::map<long, std::size_t> by;
    // Segments are summed by colour number, so the result does not depend on how the marks are
    // split into batches. A colour never drawn counts as 0.
    for (const auto& k : cap.marks) by[LTCX_UI::RGB_Number(k.colour)] += k.segments.size();
    EXPECT_EQ(by[255], 1u);                 // red
    // Red sits in the lowest byte and blue in the third, hence the factor 65536.
    EXPECT_EQ(by[255 * 65536], 2u);         // blue
    EXPECT_EQ(by[s->prefs.Refl_Colour], 1u);
}

TEST_F(Graph_Test, RowsOfTheExampleFile) {
    // Three profile points come first, then two reflection rows whose intensity columns are blank.
    const std::string text =
        "Corundum  CELL:    4.75900\n  1      3     1.54056     1.54439     0.00000     0.00000     0.00000    0\n"
        "     2     0     0\n 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n"
        "     10.0000\t  100.00\t   90.00\t   10.00\t   50.00\n     11.0000\t  200.00\t  210.00\t  -10.00\t   50.00\n"
        "     12.0000\t  150.00\t  150.00\t    0.00\t   50.00\n"
        "     10.5000\t        \t        \t        \t        \t       0\t(  1  0  0)\t  0  1\n"
        "     11.5000\t        \t        \t        \t        \t       0\t(  1  1  0)\t  0  1\n";
    Write(root_ / "data" / "x.prf", text);
    Open_Prf_File(cap, *s, (root_ / "data" / "x.prf").string());
    // Stops here if the file was not read as one profile, as the checks below would mean nothing.
    ASSERT_EQ(s->store.nperfiles, 1);
    Remake();
    EXPECT_EQ(s->plot.Plot_Mode, "single");
    ASSERT_EQ(cap.marks.size(), 1u);
    // One tick for each reflection row of the text.
    EXPECT_EQ(cap.marks[0].segments.size(), 2u);
    EXPECT_TRUE(cap.Calls_Named("Copy_Image").size() >= 1);
}

}  // namespace
}  // namespace Spectrel2006::Testing
