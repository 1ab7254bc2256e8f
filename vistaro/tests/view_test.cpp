// The view: trackball points and rotations, the viewport, the zoomed box,
// and what one frame draws.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/recording_kit.hpp"
#include "vistaro/view.hpp"

using namespace Vistaro;

namespace {

constexpr double Deg = std::numbers::pi / 180;

TEST(Trackball, PointsOnAndAroundTheSphere) {
    struct Case {
        double x, y;
        Vec3<double> expected;
    } cases[] = {
        {400, 300, {0, 0, 1}},                      // the centre
        {0, 300, {-1, 0, 0}},                       // middle of the left edge
        {800, 0, {std::sqrt(0.5), std::sqrt(0.5), 0}},  // a corner: on the rim
        {-50, 700, {-std::sqrt(0.5), -std::sqrt(0.5), 0}},  // outside: clamped to the corner
        {600, 300, {0.5, 0, std::sqrt(0.75)}},
    };
    for (const auto& c : cases) {
        const auto p = Trackball_Point(c.x, c.y, 800, 600);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.expected[i], 1e-12) << c.x << " " << c.y;
    }
}

TEST(Trackball, RotationFromTheChord) {
    EXPECT_EQ(Trackball_Rotation({0, 0, 1}, {0, 0, 1}), (Quaternion{1, 0, 0, 0}));
    EXPECT_EQ(Trackball_Rotation({0, 0, 1}, {0, 0, -1}), (Quaternion{1, 0, 0, 0}));  // opposite: no axis
    const Vec3<double> p{0, 0, 1}, q{std::sin(10 * Deg), 0, std::cos(10 * Deg)};
    const double chord = std::hypot(q[0] - p[0], q[2] - p[2]);
    EXPECT_NEAR(chord, 0.17431, 5e-6);
    const Quaternion r = Trackball_Rotation(p, q);
    EXPECT_NEAR(2 * std::acos(r[0]) / Deg, 19.61, 0.005);
    // About +y: p x q = (0, sin 10, 0).
    EXPECT_NEAR(r[1], 0, 1e-15);
    EXPECT_GT(r[2], 0);
    EXPECT_NEAR(r[3], 0, 1e-15);
    EXPECT_NEAR(r[0] * r[0] + r[2] * r[2], 1, 1e-12);
}

TEST(View, ViewportPanAndZoomedBox) {
    View_Transform v;
    v.draw_width = 800, v.draw_height = 400;
    Viewport port = View_Viewport(v);
    EXPECT_EQ(port.x, 0);
    EXPECT_EQ(port.y, -200);
    EXPECT_EQ(port.size, 800);
    v.draw_width = 401, v.draw_height = 800;  // (401 - 800) / 2 truncates towards zero
    EXPECT_EQ(View_Viewport(v).y, -199);
    Pan_View(v, 10, 10, 25, 4);  // right 15, up 6
    EXPECT_EQ(v.pan_offset, (std::array<int, 2>{15, 6}));
    EXPECT_EQ(View_Viewport(v).x, 15);

    LTCX_UI::Recording_Kit kit;
    Viewer_State s(kit);
    View_State vs;
    s.view_size = 10;
    auto f = Frame_View(s, vs);
    EXPECT_DOUBLE_EQ(f.right, 10);
    EXPECT_DOUBLE_EQ(f.left, -10);
    EXPECT_DOUBLE_EQ(f.far, 100);
    for (int i = 0; i < 10; ++i) vs.view.zoom_factor *= 1.05;
    f = Frame_View(s, vs);
    EXPECT_NEAR(f.right, 16.29, 0.005);
    EXPECT_EQ(f.light_direction, (LTCX_UI::Vec3d{0, 0, 50}));
    EXPECT_EQ(f.shininess, 80);
}

TEST(View, FrameDrawsCellAndAxesUnlessAMolecule) {
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    kit.Open_Main_Window({});
    Viewer_State s(kit);
    View_State v;
    Init_View(s, v);
    const auto size = kit.Window_Size(LTCX_UI::Main_Window);
    v.view.draw_width = size.width, v.view.draw_height = size.height;
    Set_Cell(s, 4, 4, 4, 90, 90, 90);
    Reset_Box(s);
    Add_Atom(s, "Fe1", "Fe", {0.5f, 0.5f, 0.5f}, 0.5f, 1.0f, false);
    auto r = Redraw_Scene(s, v);
    EXPECT_EQ(r.spheres, 1u);
    EXPECT_GE(r.lines, 12u);  // the twelve cell edges at least
    EXPECT_FALSE(s.box_changed || s.cell_changed || s.group_changed);
    s.molecule_mode = true;
    r = Redraw_Scene(s, v);
    EXPECT_EQ(r.lines, 0u);
    EXPECT_EQ(r.spheres, 1u);
    // The atom at the box centre lies in the middle of the window, in its colour.
    const auto& px = kit.window_views.at(LTCX_UI::Main_Window);
    EXPECT_NE(px.At(size.width / 2, size.height / 2) & 0xFFFFFFu, px.At(2, 2) & 0xFFFFFFu);
}

}  // namespace
