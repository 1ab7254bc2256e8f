// The series of profiles on one grid and its contour, stack and surface
// pictures, on a kit that keeps the contours and polygons it is given.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "spectrel2006/plot/multi_grid.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Colour;
using LTCX_UI::Colour_From_RGB;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;

// Builds series of profiles with known values, puts them on the common grid and checks both the
// grid and the pictures drawn from it. Grid_Kit copies the contours, polygons and segments it is
// handed and passes them on, so the tests can read the geometry as well as the recorded call
// texts. Grid_Test supplies the profiles and wraps the preparation of the grid; Bump_Test adds a
// smooth peak whose grid is ready before the test body runs. Drawing relies on that grid, so it
// has to be prepared first, and the last test reaches the same code through menu commands and
// mouse messages.
class Grid_Kit : public LTCX_UI::Recording_Kit {
  public:
    std::vector<LTCX_UI::Contour_Level> contours;
    LTCX_UI::Polygon_Batch polygons;
    std::vector<LTCX_UI::Legend_Entry> key;
    std::vector<std::vector<LTCX_UI::Segment>> segment_calls;
    void Plot_Contours(std::span<const LTCX_UI::Contour_Level> levels) override {
        // A span does not own its elements, so the levels are copied here; the caller's storage
        // may be gone when the test looks. Contours and polygons hold the latest call only, while
        // segment calls pile up in order.
        contours.assign(levels.begin(), levels.end());
        Recording_Kit::Plot_Contours(levels);
    }
    void Plot_Polygons(const LTCX_UI::Polygon_Batch& b) override {
        polygons = b;
        Recording_Kit::Plot_Polygons(b);
    }
    void Plot_Segments(std::span<const LTCX_UI::Segment> s) override {
        segment_calls.emplace_back(s.begin(), s.end());
        Recording_Kit::Plot_Segments(s);
    }
};

class Grid_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        s->plot.XSpace = "2theta";
    }
    // Profiles of n points at x = 10, 11, ..., y(i) = base + i, the
    // temperatures given.
    void Profiles(const std::vector<double>& temperatures, int n = 20, float base = 0) {
        for (double t : temperatures) {
            // Slots are numbered from 1, so after the add nperfiles is the number of the new
            // profile.
            Add_Slot("2theta", "DATA", n, 10, base);
            s->store.Data(s->store.nperfiles).temp_sample = float(t);
        }
    }
    bool Grid(double xmin, double xmax, int first, int last, std::string_view mode = {}) {
        // Starts as true, so a preparation that never sets the flag counts as a failure.
        bool error = true;
        message.clear();
        Prepare_Grid_Multi(*s, xmin, xmax, first, last, error, message, mode);
        return !error;
    }
    std::string message;
    Grid_Kit gk;
};

TEST_F(Grid_Test, EveryRefusalOfTheGridKeepsTheFormerOne) {
    Profiles({10, 20, 30, 40, 50, 60});
    ASSERT_TRUE(Grid(0, 100, 1, 6));
    // A copy of a good grid, compared after each refusal: a preparation that wrote its results
    // before all checks had passed would change it.
    const std::vector<float> former = s->grid.Grid_X;
    struct Case {
        const char* what;
        std::function<void(S_State&)> change;
        double xmin, xmax;
        int first, last;
        const char* message;
    };
    // The limits are open at both ends, so 10 .. 20 leaves 11 to 19, nine points. Patterns 4 to 9
    // leave only 4, 5 and 6, one row short. NaN compares false with everything, so a test that
    // only asks whether a difference is too large would let it through.
    const std::vector<Case> cases = {
        {"d-spacing", [](S_State& t) { t.plot.XSpace = "d-spacing"; }, 0, 100, 1, 6,
         "Graphic type not permitted in present xspace"},
        {"sizes", [](S_State& t) { t.store.Data(3).x.push_back(99); }, 0, 100, 1, 6, "X Size mismatch data"},
        {"values", [](S_State& t) { t.store.Data(4).x[5] += 0.001f; }, 0, 100, 1, 6,
         "X-values of different patterns are not equal "},
        {"NaN", [](S_State& t) { t.store.Data(2).x[0] = std::nanf(""); }, 0, 100, 1, 6,
         "X-values of different patterns are not equal "},
        {"three rows", [](S_State&) {}, 0, 100, 2, 4, "Data points along Y < 4"},
        {"rows outside the store", [](S_State&) {}, 0, 100, 4, 9, "Data points along Y < 4"},
        {"nine points", [](S_State&) {}, 10, 20, 1, 6, "Data points along X < 10"},
        {"no point", [](S_State&) {}, 50, 60, 1, 6, "Data points along X < 10"},
    };
    for (const Case& c : cases) {
        S_State keep_store;  // the profiles are changed per case and restored
        // Only the six profiles are saved; XSpace, the other thing a case changes, is set back by
        // hand below.
        for (int k = 1; k <= 6; ++k) keep_store.store.Data(k) = s->store.Data(k);
        c.change(*s);
        EXPECT_FALSE(Grid(c.xmin, c.xmax, c.first, c.last)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(s->grid.Grid_X, former) << c.what;
        s->plot.XSpace = "2theta";
        for (int k = 1; k <= 6; ++k) s->store.Data(k) = keep_store.store.Data(k);
    }
    // Ten points strictly inside the window, the ends left out; four rows.
    ASSERT_TRUE(Grid(10, 21, 3, 6)) << message;
    // One point and one row more than the refused cases: 11 .. 20 are ten points and patterns 3 to
    // 6 four rows, the smallest grid accepted.
    EXPECT_EQ(s->grid.Grid_X.size(), 10u);
    EXPECT_EQ(s->grid.Grid_X.front(), 11.0f);
    EXPECT_EQ(s->grid.Grid_X.back(), 20.0f);
    EXPECT_EQ(s->grid.Grid_Z.cols(), 4u);
}

TEST_F(Grid_Test, RowsAreTemperaturesWhenMonotonicElsePatternNumbers) {
    struct Case {
        std::vector<double> t;
        const char* label;
        std::vector<float> y;
    };
    // A repeated 20 is enough to lose the temperature axis, since two rows would share a place. A
    // falling series is accepted and keeps its order.
    const std::vector<Case> cases = {{{10, 20, 30, 40, 50}, "Temperature", {10, 20, 30, 40, 50}},
                                     {{10, 20, 20, 40, 50}, "Pattern", {1, 2, 3, 4, 5}},
                                     {{300, 280, 260, 240, 220}, "Temperature", {300, 280, 260, 240, 220}}};
    for (const Case& c : cases) {
        // Setting the count to 0 makes the next profiles start again at slot 1, so each case sees
        // only its own five.
        s->store.nperfiles = 0;
        Profiles(c.t);
        ASSERT_TRUE(Grid(0, 100, 1, 5)) << message;
        EXPECT_EQ(s->grid.Grid_Y_Label, c.label);
        EXPECT_EQ(s->grid.Grid_Y, c.y);
    }
}

TEST_F(Grid_Test, LogarithmAndSaturationInCounts) {
    Profiles({1, 2, 3, 4}, 12);
    s->store.Data(1).y[1] = 0;
    s->store.Data(1).y[2] = float(std::numbers::e);
    s->store.Data(2).y[1] = 5000;
    ASSERT_TRUE(Grid(0, 100, 1, 4, "log"));
    // Indices are point, then profile, both from 0. A count of 0 has no logarithm and is stored as
    // 0 rather than as minus infinity.
    EXPECT_EQ(s->grid.Grid_Z(1, 0), 0.0f);
    EXPECT_NEAR(s->grid.Grid_Z(2, 0), 1.0, 1e-6);
    EXPECT_NEAR(s->grid.Grid_Z(1, 1), std::log(5000.0), 1e-5);
    s->prefs.Contour_Saturation = true;
    s->prefs.Contour_Saturation_Value = 1000;
    ASSERT_TRUE(Grid(0, 100, 1, 4));
    EXPECT_EQ(s->grid.Grid_Z(1, 1), 1000.0f);
    // The cap is in counts: ln 1000 in the log grid, not a log value of 1000.
    ASSERT_TRUE(Grid(0, 100, 1, 4, "log"));
    // The cap is applied first and the logarithm second: 5000 becomes 1000 and then about 6.91,
    // where capping afterwards would leave 8.52.
    EXPECT_NEAR(s->grid.Grid_Z(1, 1), std::log(1000.0), 1e-5);
}

TEST_F(Grid_Test, RangeOfAllProfilesTrimmedByTheExcludedSides) {
    Add_Slot("2theta", "DATA", 116, 5, 0);  // 5 .. 120
    Add_Slot("2theta", "DATA", 50, 20, 0);  // 20 .. 69
    Profile_Info& info = s->store.Info(1);
    // The first region covers the start at 5 and the second the end at 120, so both cut into the
    // outer sides of the data.
    info.nexcl = 2;
    info.excl_lo[0] = 0, info.excl_hi[0] = 10;
    info.excl_lo[1] = 110, info.excl_hi[1] = 130;
    Get_XRange_All(*s);
    // The union of both profiles, since the regions count only when the preference is on.
    EXPECT_EQ(s->plot.Data_Range.xmin, 5);
    EXPECT_EQ(s->plot.Data_Range.xmax, 120);
    s->prefs.Ignore_Excluded_Sides = true;
    Get_XRange_All(*s);
    // 5 lies in 0 .. 10, so the range starts at 10; 120 lies in 110 .. 130, so it ends at 110. The
    // second profile, 20 .. 69, is inside and has no say.
    EXPECT_EQ(s->plot.Data_Range.xmin, 10);
    EXPECT_EQ(s->plot.Data_Range.xmax, 110);
    EXPECT_EQ(s->plot.Plot_Limits.xmin, 10);
    EXPECT_EQ(s->plot.Plot_Limits.xmax, 110);
    double a = 0, b = 0;
    // Set to the opposite of the expected answer, so the first call must really clear it.
    bool empty = true;
    Get_XRange_Trimmed(*s, a, b, empty);
    EXPECT_FALSE(empty);
    s->store.nperfiles = 0;
    Get_XRange_Trimmed(*s, a, b, empty);
    EXPECT_TRUE(empty);
}

TEST(Custom_Contours, LevelsAndGranularityWithinTheirRanges) {
    // Levels are held to 4 .. 20 and come in fours: 10 falls back to 8, and 3 is raised to 4.
    for (const auto& [in, out] : {std::pair{10, 8}, {25, 20}, {3, 4}, {16, 16}, {4, 4}}) EXPECT_EQ(Custom_Contour_Levels(in), out);
    // Held to 3 .. 50 with no step, so 30 passes as it is.
    for (const auto& [in, out] : {std::pair{1, 3}, {30, 30}, {80, 50}}) EXPECT_EQ(Custom_Contour_Granularity(in), out);
}

// A Gaussian bump on 50 x 40 points: profile j holds
// z(x, j) = 1000 exp(-((x - 35)^2 / 50 + (j - 20)^2 / 40)).
class Bump_Test : public Grid_Test {
  protected:
    void SetUp() override {
        Grid_Test::SetUp();
        Set_Default_Preferences(s->prefs);
        for (int j = 1; j <= 40; ++j) {
            Add_Slot("2theta", "DATA", 50, 10, 0);
            Diffraction_Pattern& d = s->store.Data(j);
            // Equal temperatures give rows 1, 2, 3 and so on, which makes each grid cell one unit
            // wide and high; the cell arithmetic of the contour test depends on that.
            d.temp_sample = 0;  // not monotonic: rows by pattern number
            for (int i = 0; i < 50; ++i)
                d.y[std::size_t(i)] =
                    float(1000 * std::exp(-(std::pow(d.x[std::size_t(i)] - 35, 2) / 50 + std::pow(j - 20, 2) / 40.0)));
        }
        // A fatal failure in SetUp keeps the test body from running, so no test draws from a
        // missing grid.
        ASSERT_TRUE(Grid(0, 100, 1, 40)) << message;
    }
    double Z(int i, int j) const { return s->grid.Grid_Z(std::size_t(i), std::size_t(j)); }
};

TEST_F(Bump_Test, ContourSegmentEndsLieOnTheirLevels) {
    s->prefs.Contour_Type = 1;
    plot_graph2dcontour(gk, *s, 10, 59, 1, 40);
    ASSERT_EQ(gk.contours.size(), 10u);
    // The levels are taken as evenly spaced, and the gap between them is the scale for the
    // tolerance below.
    const double spacing = gk.contours[1].value - gk.contours[0].value;
    std::size_t ends = 0;
    // The contours follow the grid cut into four triangles a cell, meeting
    // at the cell's centre with the mean of its corners: the value at an
    // end, interpolated linearly on its triangle, is its level.
    auto value_at = [&](double x, double y) {
        // 50 points and 40 rows make 49 by 39 cells, so the last indices are 48 and 38. Without
        // the clamp an end on the outer edge, such as x = 59, would name a cell that does not
        // exist; with it, u is simply 1.
        const int i = std::clamp(int(std::floor(x - 10)), 0, 48), j = std::clamp(int(std::floor(y - 1)), 0, 38);
        const double u = x - 10 - i, v = y - 1 - j;
        const double z00 = Z(i, j), z10 = Z(i + 1, j), z11 = Z(i + 1, j + 1), z01 = Z(i, j + 1);
        const double c = 0.25 * (z00 + z10 + z11 + z01);
        // Triangle (a, b, centre) with a, b the corners of the side nearest.
        auto tri = [&](double ax, double ay, double za, double bx, double by, double zb) {
            // Weights of the corners a and b, with the rest going to the centre. Halfway along the
            // lower side, u = 0.5 and v = 0, both are 0.5 and the centre gets 0, so the result is
            // the mean of z00 and z10.
            const double det = (bx - ax) * (0.5 - ay) - (0.5 - ax) * (by - ay);
            const double l1 = ((bx - u) * (0.5 - v) - (0.5 - u) * (by - v)) / det;
            const double l2 = ((0.5 - u) * (ay - v) - (ax - u) * (0.5 - v)) / det;
            return l1 * za + l2 * zb + (1 - l1 - l2) * c;
        };
        // The two diagonals split the cell into lower, right, upper and left triangle. A point on
        // a diagonal fits two of them, but they share that edge and give the same value, so the
        // order of the tests does not matter.
        if (v <= u && v <= 1 - u) return tri(0, 0, z00, 1, 0, z10);
        if (u >= v && u >= 1 - v) return tri(1, 0, z10, 1, 1, z11);
        if (v >= u && v >= 1 - u) return tri(1, 1, z11, 0, 1, z01);
        return tri(0, 1, z01, 0, 0, z00);
    };
    for (const auto& level : gk.contours) {
        EXPECT_FALSE(level.segments.empty()) << level.value;
        for (const auto& seg : level.segments) {
            EXPECT_NEAR(value_at(seg.x1, seg.y1), level.value, 1e-3 * spacing) << seg.x1 << " " << seg.y1;
            EXPECT_NEAR(value_at(seg.x2, seg.y2), level.value, 1e-3 * spacing);
            ends += 2;
        }
    }
    // Guards against a picture with so few segments that the checks above mean little.
    EXPECT_GT(ends, 100u);
    // The levels rise from the "Minimun Z" colour to the "Maximum Z" one.
    EXPECT_EQ(gk.contours.front().colour, Colour_From_RGB(s->prefs.Contour_Colours[2]));
    EXPECT_EQ(gk.contours.back().colour, Colour_From_RGB(s->prefs.Contour_Colours[3]));
}

TEST_F(Bump_Test, CustomFillFollowsTheKeyOutwardsFromThePeak) {
    s->prefs.Contour_Type = 5;
    s->prefs.Contour_Levels = 10;  // eight bands
    // Out of range on purpose, as are the levels: the drawing writes the values it really used
    // back to the preferences.
    s->prefs.Contour_Granularity = 60;
    plot_graph2dcontour(gk, *s, 10, 59, 1, 40);
    EXPECT_EQ(s->prefs.Contour_Levels, 8);
    EXPECT_EQ(s->prefs.Contour_Granularity, 50);
    // The key: "1 Min", 2 .. 7, "8 Max", in the palette's colours.
    const auto texts = gk.Calls_Named("Text");
    auto has = [&](const std::string& l) {
        for (const auto& t : texts)
            if (t.find('"' + l + '"') != std::string::npos || t.find(l) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("1 Min"));
    EXPECT_TRUE(has("8 Max"));
    // Colour number of each block by its palette place; the block over the
    // peak has the last colour, the corners the first, and the number never
    // rises going outwards from the peak along the row of the peak.
    auto band = [&](Colour c) {
        for (int k = 0; k < 8; ++k)
            if (Colour_From_RGB(s->prefs.Contour_Palette[std::size_t(k)]) == c) return k + 1;
        // 0 stands for a colour outside the first eight of the palette, which the check on each
        // block rejects.
        return 0;
    };
    const auto& b = gk.polygons;
    ASSERT_FALSE(b.counts.empty());
    std::vector<std::pair<double, int>> along;  // x of the blocks crossing pattern 20, their band
    // The corners of all polygons lie in one flat list, so this running offset marks where the
    // current one starts. It moves on only after the bounding box below has been taken.
    std::size_t at = 0;
    int corner_band = -1, peak_band = -1;
    for (std::size_t k = 0; k < b.counts.size(); ++k) {
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (int v = 0; v < b.counts[k]; ++v) {
            x0 = std::min(x0, b.points[at + v].x), x1 = std::max(x1, b.points[at + v].x);
            y0 = std::min(y0, b.points[at + v].y), y1 = std::max(y1, b.points[at + v].y);
        }
        at += std::size_t(b.counts[k]);
        const int n = band(b.colours[k]);
        EXPECT_GE(n, 1);
        // The block in the lower left corner, where the bump has fallen to almost nothing.
        if (x0 <= 10 && y0 <= 1) corner_band = n;
        // Several blocks can touch the peak when it lies on their edges, so the highest band among
        // them counts.
        if (x0 <= 35 && 35 <= x1 && y0 <= 20 && 20 <= y1) peak_band = std::max(peak_band, n);
        // Open at the top, so of two blocks that meet at pattern 20 only the upper one is taken.
        if (y0 <= 20 && 20 < y1) along.push_back({0.5 * (x0 + x1), n});
    }
    EXPECT_EQ(corner_band, 1);
    EXPECT_EQ(peak_band, 8);
    // Blocks come in drawing order; the comparison of neighbours needs them from left to right.
    std::sort(along.begin(), along.end());
    for (std::size_t k = 1; k < along.size(); ++k) {
        // Right of the peak a band may not exceed its left neighbour, and left of it may not fall
        // below it. Blocks centred within 0.5 of the peak are passed over, as they belong to
        // neither side.
        if (along[k].first > 35.5) {
            EXPECT_LE(along[k].second, along[k - 1].second) << along[k].first;
        } else if (along[k].first < 34.5) {
            EXPECT_GE(along[k].second, along[k - 1].second) << along[k].first;
        }
    }
}

TEST_F(Grid_Test, StackDrawsTheShortestProfileLengthOfEach) {
    Set_Default_Preferences(s->prefs);
    // 480 is the shortest of the three, and 480 points join into 479 segments; the longer profiles
    // are cut to the same length.
    for (int n : {500, 480, 510}) Add_Slot("2theta", "DATA", n, 10, 0);
    Plot_Graph3D(gk, *s, 3, {10, 520, 0, 600}, 0, 22);
    // The box's twelve edges, then one line of 479 segments a profile, each
    // in the colour of its style.
    ASSERT_EQ(gk.segment_calls.size(), 4u);
    EXPECT_EQ(gk.segment_calls[0].size(), 12u);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(gk.segment_calls[std::size_t(k)].size(), 479u);
    EXPECT_FALSE(gk.Calls_Named("Copy_Image").empty());
}

TEST_F(Grid_Test, ScriptedContourZoomAndTurnedStack) {
    Write_Default_Preferences();
    Start();
    s->plot.XSpace = "2theta";
    // Temperatures rise, so the grid rows carry 10 .. 60 rather than pattern numbers.
    Profiles({10, 20, 30, 40, 50, 60}, 40);
    for (int k = 1; k <= 6; ++k)
        for (int i = 0; i < 40; ++i) s->store.Data(k).y[std::size_t(i)] = float(k * 100 + i);
    // The values just set name their origin: 100 times the profile plus the point index, so a
    // shifted or swapped grid shows at once.
    Plot_ReMake(kit, *s);
    Command(40031);
    ASSERT_FALSE(Box_Shown("ERROR")) << Boxes().front();
    EXPECT_EQ(s->plot.Plot_Mode, "graph2dcontour");
    EXPECT_EQ(s->grid.Grid_Z.cols(), 6u);
    // A zoom drag over patterns 2 to 5 and x 19.5 to 34.5.
    auto g = [&](double x, double y) {
        // The y axis is given in pattern numbers 1 .. 6 even though the rows are temperatures. The
        // window is read at the time of the call, so the lambda also serves after the zoom.
        kit.Set_Plot_Area(s->plot.Frame_X1, s->plot.Frame_X2, s->plot.Frame_Y1, s->plot.Frame_Y2);
        kit.Set_Plot_Units(s->plot.Graph_Window.xmin, s->plot.Graph_Window.xmax, 1, 6);
        return kit.Plot_To_Graphics(x, y);
    };
    // 2.2 and 4.8 round to patterns 2 and 5, and the half values in x keep the limits clear of the
    // data points, so 20 and 34 are the outer columns.
    const auto a = g(19.5, 2.2), b = g(34.5, 4.8);
    auto mouse = [&](Message_Type t, LTCX_UI::Point q) { Send(Message{t, LTCX_UI::Main_Window, 0, Mouse_Button::Left, q.x, q.y}); };
    mouse(Message_Type::Mouse_Down, a);
    mouse(Message_Type::Mouse_Move, b);
    mouse(Message_Type::Mouse_Up, b);
    EXPECT_FALSE(Box_Shown("ERROR"));
    EXPECT_EQ(s->grid.Grid_Z.cols(), 4u);
    EXPECT_EQ(s->grid.Grid_Y.front(), 20.0f);  // the temperatures of patterns 2 .. 5
    EXPECT_EQ(s->grid.Grid_X.front(), 20.0f);
    EXPECT_EQ(s->grid.Grid_X.back(), 34.0f);
    // 2 * 100 + 10, as x = 20 is the point with index 10.
    EXPECT_EQ(s->grid.Grid_Z(0, 0), 210.0f);  // profile 2 at x = 20
    // The stack turned by two mouse moves: the angles in the status bar.
    Command(40028);
    EXPECT_EQ(s->plot.Plot_Mode, "graph3d");
    const auto c = g(30, 3);
    mouse(Message_Type::Mouse_Down, c);
    // Two separate moves, so the angles must build up from one to the next; together they end at
    // rotation 2 and elevation 24.
    mouse(Message_Type::Mouse_Move, {c.x + 10, c.y + 10});
    mouse(Message_Type::Mouse_Move, {c.x + 20, c.y + 20});
    mouse(Message_Type::Mouse_Up, {c.x + 20, c.y + 20});
    EXPECT_EQ(s->plot.Rotation_3D, 2);
    EXPECT_EQ(s->plot.Elevation_3D, 24);
    EXPECT_EQ(kit.Status_Text(3), " Rotation : 2.0");
    EXPECT_EQ(kit.Status_Text(4), " Elevation : 24.0");
    // The surface of the whole series.
    Command(40125);
    EXPECT_EQ(s->plot.Plot_Mode, "graph3dsurf");
    // Six rows again: the surface takes the whole series and not the four rows of the earlier
    // zoom.
    EXPECT_EQ(s->grid.Grid_Z.cols(), 6u);
    EXPECT_FALSE(Box_Shown("Not yet built"));
}

}  // namespace
}  // namespace Spectrel2006::Testing
