// The drawings of both views as the recording kit writes them down: node
// dots, intensity discs by level, absence rings and resolution circles of a
// plane; the far-to-near order, the cell lines and the mouse steps of the
// 3D view; the node plot of the spots near a node.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstdio>

#include "orvane/tests/fixture.hpp"

namespace {

using Orvane::RGB;
using Orvane::Vec3;
using Orvane::Vec3f;
using Orvane_Test::Scratch;
using Orvane_Test::Session;

struct Drawn_Disc {
    double x, y, r;
    long colour;
    bool solid;
};

// The discs drawn since the calls were last cleared, each with the colour
// and fill it was drawn in.
std::vector<Drawn_Disc> Discs(const LTCX_UI::Recording_Kit& kit) {
    std::vector<Drawn_Disc> out;
    long colour = 0;
    bool solid = false;
    for (const std::string& c : kit.calls) {
        double x, y, r, a;
        long rgb;
        if (std::sscanf(c.c_str(), "Set_Colour(%ld)", &rgb) == 1) colour = rgb;
        if (c == "Set_Fill(solid)") solid = true;
        if (c == "Set_Fill(outline)") solid = false;
        if (std::sscanf(c.c_str(), "Plot_Disc(%lf, %lf, %lf, %lf)", &x, &y, &r, &a) == 4)
            out.push_back({x, y, r, colour, solid});
    }
    return out;
}

const Drawn_Disc* Disc_At(const std::vector<Drawn_Disc>& discs, double x, double y, double r, bool solid) {
    for (const Drawn_Disc& d : discs)
        if (std::abs(d.x - x) < 1e-3 * (1 + std::abs(x)) && std::abs(d.y - y) < 1e-3 * (1 + std::abs(y)) &&
            std::abs(d.r - r) < 1e-3 * (1 + r) && d.solid == solid)
            return &d;
    return nullptr;
}

// A crystal read from an input file, shown as the c* plane of layer 0.
void Open_Plane(Session& s, Scratch& dir, const std::string& cell, const std::string& group, float d_min) {
    dir.Write("job.lcf", "TITLE test\nCell " + cell + "\nSpgr " + group + "\nAtom Fe1 Fe 0 0 0 0.5 1.0\nD_MIN " +
                             std::to_string(d_min) + "\n");
    Orvane::Open_Main_Window(s.v);
    s.Read_Input("job.lcf");
    ASSERT_FALSE(s.v.view.Input_Error);
    s.v.view.Mode_2D = true;
    s.v.view.View_Direction = 3;
    s.v.view.Plane_Basis = {Vec3f{1, 0, 0}, Vec3f{0, 1, 0}};
    Orvane::Generate_Plane_Nodes(s.v, s.v.view.Plane_Basis[0], s.v.view.Plane_Basis[1]);
    Orvane::Fit_Plot_To_Window(s.v);
}

void Add_Reflection(Orvane::Visualiser& v, Vec3<int> h, float obs, float calc = 0) {
    LTCX_Reflections_Utilities::Reflection_Type r;
    r.H = h, r.Fobs = obs, r.Fc = calc;
    v.refl.Reflections.Ref.push_back(r);
    v.refl.Reflections.NRef = int(v.refl.Reflections.Ref.size());
}

bool Has(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// The cubic crystal in the 3D view with these points, all visible.
void Points_View(Session& s, Scratch& dir, std::vector<std::array<float, 5>> points) {
    Open_Plane(s, dir, "5 5 5 90 90 90", "P m -3 m", 1.0f);
    Orvane::Visualiser& v = s.v;
    v.view.Mode_2D = false, v.view.Mode_3D = true;
    Orvane::Set_Cell_Axes(v);
    v.points.Num_Points = int(points.size());
    v.points.Point_Table = std::move(points);
    v.points.Point_Visible.assign(v.points.Point_Table.size(), true);
    v.view.Show_Intensities = true;
}

}  // namespace

// A hexagonal cell (gamma* = 60 degrees): the node (h, k, 0) lies at
// a* (h + k/2, k sqrt(3)/2) in the plane frame, a* = 2 / (a sqrt 3).
TEST(PlaneView, NodesIntensityLevelsCirclesLegendAndLabel) {
    Scratch dir("plane");
    Session s;
    Open_Plane(s, dir, "4 4 6 90 90 120", "P 6/m m m", 1.2f);
    Orvane::Visualiser& v = s.v;
    const double astar = 2.0 / (4.0 * std::sqrt(3.0));
    // The fit: the data box of the nodes scaled into 90 % of the window.
    const LTCX_UI::Pixel_Size w = s.kit.Window_Size(LTCX_UI::Main_Window);
    const auto& lim = v.view.Plot_Limits;
    EXPECT_NEAR(v.view.Zoom, std::min(0.9 * w.width / (lim[1] - lim[0]), 0.9 * w.height / (lim[3] - lim[2])), 1e-3);
    const double z = v.view.Zoom;

    // Values 0, 97, 50 and 100: levels 1, nint(17.46) = 17, nint(9.0) = 9
    // and 18 (step 100/18); a reflection off the layer is not drawn.
    v.refl.Reflections = {};
    Add_Reflection(v, {1, 0, 0}, 0), Add_Reflection(v, {0, 1, 0}, 97), Add_Reflection(v, {2, 0, 0}, 50);
    Add_Reflection(v, {1, 1, 0}, 100), Add_Reflection(v, {1, 0, 1}, 60);
    v.view.Show_Intensities = v.view.Show_Circles = true;
    // One circle through the nodes of d = a/2 (the (1 1 0) ring, radius 1/d
    // = 0.5); an unset slot is never drawn.
    v.plot.Circle_List[0] = {RGB(0, 0, 255), 2.0f};
    v.plot.Circle_Count = 2;
    s.kit.calls.clear();
    Orvane::Draw_Reciprocal_Plane(v);
    const auto discs = Discs(s.kit);

    // Every node of the plane as a white dot at its frame position.
    int dots = 0;
    for (int n = 0; n < v.refl.Plane_Nodes.NRef; ++n) {
        const Vec3<int> h = v.refl.Plane_Nodes.Ref[n].H;
        const double x = astar * (h[0] + 0.5 * h[1]), y = astar * h[1] * std::sqrt(3.0) / 2;
        const Drawn_Disc* d = Disc_At(discs, x * z, y * z, 0.1, true);
        ASSERT_NE(d, nullptr) << h[0] << " " << h[1];
        EXPECT_EQ(d->colour, RGB(255, 255, 255));
        ++dots;
    }
    EXPECT_GT(dots, 20);
    const double mss = 0.7 * astar;
    struct Case {
        Vec3<int> h;
        int level;
    };
    for (const Case& c : {Case{{1, 0, 0}, 1}, Case{{0, 1, 0}, 17}, Case{{2, 0, 0}, 9}, Case{{1, 1, 0}, 18}}) {
        const double x = astar * (c.h[0] + 0.5 * c.h[1]), y = astar * c.h[1] * std::sqrt(3.0) / 2;
        const Drawn_Disc* d = Disc_At(discs, x * z, y * z, c.level * mss / 36 * z, true);
        ASSERT_NE(d, nullptr) << c.h[0] << c.h[1] << " level " << c.level;
        EXPECT_EQ(d->colour, Orvane::Level_Colour_Table[c.level - 1]);
    }
    int level_discs = 0;
    for (const Drawn_Disc& d : discs) level_discs += d.solid && d.r > 0.2;
    EXPECT_EQ(level_discs, 4);
    const Drawn_Disc* ring = Disc_At(discs, 0, 0, 0.5 * z, false);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->colour, RGB(0, 0, 255));
    EXPECT_EQ(std::count_if(discs.begin(), discs.end(), [](const Drawn_Disc& d) { return !d.solid; }), 1);

    // The legend: a* along x, b* at 60 degrees on the screen (the units
    // run 0 to 1 across a window that is not square), heads of 0.015; the
    // label. (It was drawn at 60 degrees in the units, 42 on the screen.)
    EXPECT_TRUE(Has(s.kit.calls, "Plot_Arrow(0.02, 0.02, 0.08, 0.02, 0.015)"));
    int arrows = 0;
    for (const std::string& c : s.kit.calls) {
        double x0, y0, x1, y1, head;
        if (std::sscanf(c.c_str(), "Plot_Arrow(%lf, %lf, %lf, %lf, %lf)", &x0, &y0, &x1, &y1, &head) != 5 || y1 == y0)
            continue;
        ++arrows;
        EXPECT_NEAR(std::atan2((y1 - y0) * w.height, (x1 - x0) * w.width) * 180 / std::numbers::pi, 60.0, 0.01) << c;
    }
    EXPECT_EQ(arrows, 1);
    EXPECT_TRUE(Has(s.kit.calls, "Text(0.09, 0.02, \"a*\")"));
    EXPECT_TRUE(Has(s.kit.calls, "Text(0.95, 0.95, \"L= 0\")"));

    // The difference mode writes I_obs - I_calc into every reflection.
    v.view.Intensity_Mode = 2;
    v.refl.Reflections.Ref[1].Fc = 7;
    Orvane::Draw_Reciprocal_Plane(v);
    EXPECT_FLOAT_EQ(v.refl.Reflections.Ref[1].Aux1, 90);
    EXPECT_FLOAT_EQ(v.refl.Reflections.Ref[4].Aux1, 60);
}

// F-centred cubic: on l = 0 a node is allowed when h and k are both even;
// the others carry the absence ring and no dot.
TEST(PlaneView, AbsencesOfAnFCentredLayer) {
    Scratch dir("absent");
    Session s;
    Open_Plane(s, dir, "5 5 5 90 90 90", "F m -3 m", 1.0f);
    Orvane::Visualiser& v = s.v;
    v.view.Show_Absences = true;
    s.kit.calls.clear();
    Orvane::Draw_Reciprocal_Plane(v);
    const auto discs = Discs(s.kit);
    const double z = v.view.Zoom, ring = 0.15 * 0.7 * 0.2 * z;
    int absent = 0;
    for (int n = 0; n < v.refl.Plane_Nodes.NRef; ++n) {
        const Vec3<int> h = v.refl.Plane_Nodes.Ref[n].H;
        const bool allowed = h[0] % 2 == 0 && h[1] % 2 == 0;
        const double x = 0.2 * h[0] * z, y = 0.2 * h[1] * z;
        EXPECT_EQ(Disc_At(discs, x, y, 0.1, true) != nullptr, allowed) << h[0] << " " << h[1];
        const Drawn_Disc* r = Disc_At(discs, x, y, ring, false);
        EXPECT_EQ(r != nullptr, !allowed) << h[0] << " " << h[1];
        if (r) {
            EXPECT_EQ(r->colour, RGB(255, 0, 255));
        }
        absent += !allowed;
    }
    EXPECT_GT(absent, 30);
}

// No node to scale the plane by: the title screen says so, and nothing of
// the plane is drawn; a circle has no node to be measured by.
TEST(PlaneView, NoNodeGivesTheTitleScreenWithANote) {
    Scratch dir("empty");
    Session s;
    Open_Plane(s, dir, "5 5 5 90 90 90", "P m -3 m", 1.0f);
    s.v.refl.Plane_Nodes = {};
    s.v.refl.Node_Coords.clear();
    s.v.view.Show_Circles = true;
    s.v.plot.Circle_List[0] = {RGB(0, 0, 255), 2.0f};
    s.v.plot.Circle_Count = 1;
    const float zoom = s.v.view.Zoom;
    Orvane::Fit_Plot_To_Window(s.v);
    EXPECT_EQ(s.v.view.Zoom, zoom);  // no division by an empty range
    s.kit.calls.clear();
    Orvane::Draw_Reciprocal_Plane(s.v);
    EXPECT_TRUE(Has(s.kit.calls, "Text(0.5, 0.65, \"Reciprocal Lattice Visualizer\")"));
    EXPECT_TRUE(Has(s.kit.calls, "Text(0.5, 0.2, \"No nodes spanning a plane to draw\")"));
    EXPECT_TRUE(Discs(s.kit).empty());
}

// The 3D view: discs from far to near, the axes and the twelve edges of a
// cell of range 0 to 1, nothing before the bitmap exists.
TEST(LatticeView, DiscsFarToNearAxesAndCellEdges) {
    Scratch dir("3d");
    Session s;
    Points_View(s, dir, {{0.1f, 0, 0.3f, 1, 2}, {0.2f, 0, -0.5f, 2, 2}, {0.3f, 0, 0.9f, 3, 2},
                         {0.4f, 0, 0.0f, 4, 2}, {0.5f, 0, 0.1f, 5, 0.5f}});
    Orvane::Visualiser& v = s.v;
    v.view.Cell_Plot_Flags[0] = true;
    s.kit.calls.clear();
    Orvane::Draw_Lattice_3D(v);
    EXPECT_TRUE(s.kit.calls.empty());  // no bitmap yet: nothing drawn
    Orvane::Fit_Plot_To_Window(v);
    v.view.Plot_Bitmap = s.kit.Create_Image(s.kit.Window_Size(LTCX_UI::Main_Window));
    s.kit.calls.clear();
    Orvane::Draw_Lattice_3D(v);
    const auto discs = Discs(s.kit);
    // By z: -0.5, 0.0, 0.3, 0.9; the fifth lies below d_min.
    ASSERT_EQ(discs.size(), 4u);
    const double z = v.view.Zoom;
    const double xs[4] = {0.2, 0.4, 0.1, 0.3};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(discs[k].x, xs[k] * z, 1e-3 * z);
        EXPECT_NEAR(discs[k].r, 0.007 * z, 1e-4 * z);
    }
    // Values 1 to 4 of a range 1 to 5 in steps of 0.2: levels 1, 5, 10, 15.
    EXPECT_EQ(discs[0].colour, Orvane::Level_Colour_Table[4]);
    EXPECT_EQ(discs[2].colour, Orvane::Level_Colour_Table[0]);
    EXPECT_EQ(s.kit.Calls_Named("Line").size(), 3u + 12u);
    EXPECT_EQ(s.kit.Calls_Named("Copy_Image").size(), 1u);
}

// A chain of mouse steps turns the points as the same steps of right-handed
// rotations about y, then x, composed here by hand; ten zoom steps down
// scale by 0.9^10; a translation moves the picture by the step over Zoom.
TEST(LatticeView, MouseStepsRotateZoomAndTranslate) {
    Scratch dir("mouse3d");
    Session s;
    Points_View(s, dir, {{0.3f, -0.2f, 0.5f, 1, 2}});
    Orvane::Visualiser& v = s.v;
    Orvane::Fit_Plot_To_Window(v);
    v.view.Plot_Bitmap = s.kit.Create_Image(s.kit.Window_Size(LTCX_UI::Main_Window));
    v.view.Mouse_Tool = {true, false, false, false};
    const LTCX_UI::Pixel_Size size = s.kit.Window_Size(LTCX_UI::Main_Window);
    const LTCX_UI::Drawing_State& st = s.kit.State();
    auto at_pixel = [&](double px, double py) {
        LTCX_UI::Message m{LTCX_UI::Message_Type::Mouse_Move};
        const LTCX_UI::Point g = st.Pixel_To_Graphics({px + 0.5, py + 0.5}, size);
        m.x = g.x, m.y = g.y;
        return m;
    };
    v.view.Drag_Active = true;
    v.view.Drag_Start = Orvane::Drag_Point(v, at_pixel(100, 100));
    v.view.Drag_Code = 4;
    double p[3] = {0.3, -0.2, 0.5};
    auto turn = [&p](int axis, double deg) {
        const double c = std::cos(deg * M_PI / 180), sn = std::sin(deg * M_PI / 180);
        const int i = axis == 0 ? 1 : axis == 1 ? 2 : 0, j = axis == 0 ? 2 : axis == 1 ? 0 : 1;
        const double a = p[i], b = p[j];
        p[i] = c * a - sn * b, p[j] = sn * a + c * b;
    };
    const int steps[3][2] = {{130, 100}, {130, 140}, {90, 120}};
    int px = 100, py = 100;
    for (const auto& st2 : steps) {
        const int dx = st2[0] - px, dy = st2[1] - py;
        if (dx != 0) turn(1, 180.0 * dx / size.width);
        if (dy != 0) turn(0, 180.0 * dy / size.height);
        Orvane::Mouse_Move(v, at_pixel(st2[0], st2[1]));
        px = st2[0], py = st2[1];
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.points.Point_Table[0][k], p[k], 1e-5) << k;
    // Code 5: the drawn cell turns, the points stay.
    const auto before = v.points.Point_Table[0];
    v.view.Drag_Code = 5;
    const float a_star_x = v.axes.Cell_Axes_View[0][3];
    Orvane::Mouse_Move(v, at_pixel(px + 40, py));
    EXPECT_EQ(v.points.Point_Table[0], before);
    EXPECT_NE(v.axes.Cell_Axes_View[0][3], a_star_x);

    v.view.Mouse_Tool = {false, false, false, true};
    v.view.Drag_Start = Orvane::Drag_Point(v, at_pixel(200, 200));
    for (int k = 1; k <= 10; ++k) Orvane::Mouse_Move(v, at_pixel(200, 200 + 3 * k));
    EXPECT_NEAR(v.view.View_Scale, std::pow(0.9, 10), 1e-5);

    v.view.Mouse_Tool = {false, false, true, false};
    v.view.Drag_Start = Orvane::Drag_Point(v, at_pixel(200, 200));
    const float pan = v.view.Pan_X;
    Orvane::Mouse_Move(v, at_pixel(250, 200));
    EXPECT_NEAR(v.view.Pan_X - pan, 50 / v.view.Zoom, 1e-4);
    // The keys held at the press choose what a rotation turns.
    LTCX_UI::Message m;
    EXPECT_EQ(Orvane::Drag_Code(m), 4);
    m.shift = true;
    EXPECT_EQ(Orvane::Drag_Code(m), 5);
    m.shift = false, m.control = true;
    EXPECT_EQ(Orvane::Drag_Code(m), 6);
}

// The spots near a node: the layer window of 0.05 and the in-plane window
// of 0.5; the gridding's inverse-square weights inside the search window.
TEST(NodePlot, SpotsNearTheNodeAndTheirGridding) {
    Session s;
    Orvane::Visualiser& v = s.v;
    v.view.View_Direction = 1;
    v.refl.Spot_List = {{1.04f, 0.1f, 0.2f, 0, 0, 0, 10}, {1.06f, 0.0f, 0.0f, 0, 0, 0, 20},
                        {0.99f, -0.4f, 0.3f, 0, 0, 0, 30}, {1.0f, 0.6f, 0.0f, 0, 0, 0, 40}};
    v.refl.Num_Observations = 4;
    Orvane::Node_Plot_Work w;
    ASSERT_EQ(Orvane::Gather_Node_Spots(v, {1, 0, 0}, w), 2);
    EXPECT_FLOAT_EQ(float(w.x[0]), 0.1f);
    EXPECT_FLOAT_EQ(float(w.y[0]), 0.2f);
    EXPECT_EQ(w.z[1], 30);

    const std::vector<double> x = {0, 1, 0.25}, y = {0, 0, 0.5}, val = {10, 20, 40};
    LTCX_UI::Grid_Values grid;
    grid.nx = 3, grid.ny = 2, grid.x0 = 0, grid.y0 = 0, grid.dx = 0.5, grid.dy = 0.5;
    std::vector<double> out;
    LTCX_UI::Grid_Scattered_Points(x, y, val, 0.6, 0.3, grid, out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_DOUBLE_EQ(out[0], 10);  // a point on the node
    // Node (0.5, 0): the points at distance 0.5 and 0.5 weigh alike.
    EXPECT_NEAR(out[1], 15, 1e-12);
    // Node (0, 0.5): only the third point lies within 0.3 in y.
    EXPECT_NEAR(out[3], 40, 1e-12);
    // Node (1, 0.5): no point inside its window.
    EXPECT_EQ(out[5], LTCX_UI::Missing_Grid_Value);
}

// Moves over the node-plot window turn its surface (a step left from
// azimuth 0 gives -2; no rise lowers the elevation, down to 0); moves over
// the main window only follow the node under the pointer.
TEST(NodePlot, DragsInTheChildWindowTurnTheSurface) {
    Scratch dir("child");
    Session s;
    Open_Plane(s, dir, "5 5 5 90 90 90", "P m -3 m", 1.0f);
    Orvane::Visualiser& v = s.v;
    v.refl.Spot_List = {{0.1f, 0.2f, 0.0f, 0, 0, 0, 10}, {-0.2f, 0.1f, 0.01f, 0, 0, 0, 30},
                        {0.3f, -0.3f, 0.0f, 0, 0, 0, 20}};
    v.refl.Num_Observations = 3;
    Orvane::Plot_Node_Data(v, {0, 0, 0}, 0);
    ASSERT_GT(v.view.Child_Window, 0);
    // Ten levels between the smallest and largest intensity, with lines.
    ASSERT_EQ(s.kit.contour_levels.size(), 10u);
    std::size_t segments = 0;
    for (const auto& level : s.kit.contour_levels) segments += level.segments.size();
    EXPECT_GT(segments, 0u);
    v.view.Drag_Active = true;
    LTCX_UI::Message m{LTCX_UI::Message_Type::Mouse_Move, v.view.Child_Window};
    m.x = 0.5, m.y = 0.5;
    v.view.Drag_Start = Orvane::Drag_Point(v, m);
    for (int k = 0; k < 12; ++k) Orvane::Mouse_Move(v, m);
    EXPECT_FLOAT_EQ(v.plot.Surface_Azimuth, -24);
    EXPECT_FLOAT_EQ(v.plot.Surface_Elevation, 0);
    EXPECT_FALSE(s.kit.Calls_Named("Plot_Polygons").empty());  // the surface drawn
    const float azimuth = v.plot.Surface_Azimuth;
    LTCX_UI::Message main{LTCX_UI::Message_Type::Mouse_Move, LTCX_UI::Main_Window};
    Orvane::Mouse_Move(v, main);
    EXPECT_EQ(v.plot.Surface_Azimuth, azimuth);
    EXPECT_EQ(v.view.Hover_HKL, (Vec3<int>{0, 0, 0}));
    // The main window's drawing frame is back after the child's plot.
    EXPECT_EQ(s.kit.State().units_x1, s.kit.State().user_x1);
}

// Along a* on layer 2 the reflection (2 1 0) is drawn at the node k = 1,
// l = 0 and (1 1 0) nowhere; the labels of a layer and of a zone axis.
TEST(PlaneView, LayerAlongAStarAndTheLabels) {
    Scratch dir("layer");
    Session s;
    Open_Plane(s, dir, "5 5 5 90 90 90", "P m -3 m", 1.0f);
    Orvane::Visualiser& v = s.v;
    v.view.View_Direction = 1;
    v.view.Plane_Basis = {Vec3f{0, 1, 0}, Vec3f{0, 0, 1}};
    Orvane::Generate_Plane_Nodes(v, v.view.Plane_Basis[0], v.view.Plane_Basis[1]);
    Orvane::Fit_Plot_To_Window(v);
    v.view.Layer[0] = 2;
    v.refl.Reflections = {};
    Add_Reflection(v, {2, 1, 0}, 10), Add_Reflection(v, {1, 1, 0}, 20);
    v.view.Show_Intensities = true;
    s.kit.calls.clear();
    Orvane::Draw_Reciprocal_Plane(v);
    const auto discs = Discs(s.kit);
    const double z = v.view.Zoom, r1 = 0.7 * 0.2 / 36 * z;
    EXPECT_NE(Disc_At(discs, 0.2 * z, 0, r1, true), nullptr);  // level 1: the smallest value
    int level_discs = 0;
    for (const Drawn_Disc& d : discs) level_discs += d.solid && d.r > 0.2;
    EXPECT_EQ(level_discs, 1);
    EXPECT_TRUE(Has(s.kit.calls, "Text(0.95, 0.95, \"H= 2\")"));
    EXPECT_TRUE(Has(s.kit.calls, "Text(0.09, 0.02, \"b*\")"));
    v.view.View_Direction = 4;
    v.plot.Zone_UVW = {1, -1, 0};
    s.kit.calls.clear();
    Orvane::Draw_Reciprocal_Plane(v);
    EXPECT_TRUE(Has(s.kit.calls, "Text(0.95, 0.95, \"View [uvw]= 1  -1   0\")"));
    EXPECT_TRUE(Has(s.kit.calls, "Text(0.09, 0.02, \"   1   0   0\")"));
}
