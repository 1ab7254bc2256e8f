// The shared rasteriser of the 3D views, through the recording kit: sizes
// and places of projected spheres, the depth test, blending, the lamp,
// line widths; and the wait with a time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "ui/recording_kit.hpp"

using namespace LTCX_UI;

namespace {

struct View3D : ::testing::Test {
    Recording_Kit kit;
    Image_Id image = 0;
    View_3D view;
    void SetUp() override {
        kit.record_model_calls = false;
        image = kit.Create_Image({400, 400});
        kit.Select_Image(image);
        // 50 pixels a unit, no lamp but a plain ambient one: colours stand as given.
        view.viewport_width = view.viewport_height = 400;
        view.left = view.bottom = -4, view.right = view.top = 4, view.near = -10, view.far = 10;
        view.global_ambient = {0, 0, 0, 1};
        view.ambient = {1, 1, 1, 1};
        view.diffuse = {0, 0, 0, 1};
    }
    const Recording_Kit::View_Pixels& Pixels() { return kit.image_views.at(image); }
    static std::uint32_t Rgb(std::uint32_t px) { return px & 0xFFFFFFu; }
};

List_Id Sphere_List(Kit& k, RGBA c, double x, double y, double z, double r) {
    const List_Id id = k.New_Model_List();
    k.Begin_Model_List(id);
    k.Model_Material({c, {0, 0, 0, 1}, 0});
    k.Model_Push();
    k.Model_Translate(x, y, z);
    k.Model_Sphere(r, 20, 20);
    k.Model_Pop();
    k.End_Model_List();
    return id;
}

TEST_F(View3D, SphereCoversItsDiscWhereItsCentreProjects) {
    // Radius 1 is 50 pixels; the centre (1, -2) lands on pixel position (250, 300).
    const List_Id id = Sphere_List(kit, {1, 0, 0, 1}, 1, -2, 0, 1);
    const View_Result r = kit.Draw_Model_View(id, view);
    EXPECT_EQ(r.spheres, 1u);
    const auto& px = Pixels();
    double n = 0, sx = 0, sy = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            if (Rgb(px.At(x, y)) != 0xFFFFFFu) n += 1, sx += x + 0.5, sy += y + 0.5;
    EXPECT_NEAR(n, std::numbers::pi * 2500, 0.02 * std::numbers::pi * 2500);
    EXPECT_NEAR(sx / n, 250, 0.5);
    EXPECT_NEAR(sy / n, 300, 0.5);
    EXPECT_EQ(Rgb(px.At(250, 300)), 0xFF0000u);
}

TEST_F(View3D, NearerSphereHidesFartherWhateverTheOrder) {
    // The viewer looks down -z: z = 1 is nearer than z = 0.
    for (int order = 0; order < 2; ++order) {
        const List_Id near = Sphere_List(kit, {0, 0, 1, 1}, 0, 0, 1, 1);
        const List_Id far = Sphere_List(kit, {1, 0, 0, 1}, 0.5, 0, 0, 1.5);
        const List_Id both = kit.New_Model_List();
        kit.Begin_Model_List(both);
        kit.Call_Model_List(order == 0 ? near : far);
        kit.Call_Model_List(order == 0 ? far : near);
        kit.End_Model_List();
        kit.Draw_Model_View(both, view);
        EXPECT_EQ(Rgb(Pixels().At(200, 200)), 0x0000FFu) << order;
        // Beyond the near one's rim the far one shows.
        EXPECT_EQ(Rgb(Pixels().At(200 + 90, 200)), 0xFF0000u) << order;
    }
}

TEST_F(View3D, HalfTransparentFaceOverWhiteIsHalfWay) {
    const List_Id id = kit.New_Model_List();
    kit.Begin_Model_List(id);
    kit.Model_Material({{0.2f, 0.4f, 0.6f, 0.5f}, {0, 0, 0, 1}, 0});
    kit.Model_Triangles({{-3, -3, 0}, {3, -3, 0}, {0, 3, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    kit.End_Model_List();
    kit.Draw_Model_View(id, view);
    const std::uint32_t p = Pixels().At(200, 200);
    // (0.2 + 1) / 2 = 0.6, (0.4 + 1) / 2 = 0.7, (0.6 + 1) / 2 = 0.8 of 255.
    EXPECT_NEAR(double((p >> 16) & 255), 153, 1);
    EXPECT_NEAR(double((p >> 8) & 255), 178.5, 1);
    EXPECT_NEAR(double(p & 255), 204, 1);
}

TEST_F(View3D, TransparentItemsBlendBackToFront) {
    // Two half-transparent faces, the nearer (red) given first: drawn far
    // to near, red lies on top: 0.5 red + 0.25 blue + 0.25 white.
    const List_Id id = kit.New_Model_List();
    kit.Begin_Model_List(id);
    kit.Model_Material({{1, 0, 0, 0.5f}, {0, 0, 0, 1}, 0});
    kit.Model_Triangles({{-3, -3, 1}, {3, -3, 1}, {0, 3, 1}});
    kit.Model_Material({{0, 0, 1, 0.5f}, {0, 0, 0, 1}, 0});
    kit.Model_Triangles({{-3, -3, 0}, {3, -3, 0}, {0, 3, 0}});
    kit.End_Model_List();
    kit.Draw_Model_View(id, view);
    const std::uint32_t p = Pixels().At(200, 200);
    EXPECT_NEAR(double((p >> 16) & 255), 0.75 * 255, 1.5);
    EXPECT_NEAR(double((p >> 8) & 255), 0.25 * 255, 1.5);
    EXPECT_NEAR(double(p & 255), 0.5 * 255, 1.5);
}

// A model of many pieces (more items than one thread takes) comes out as
// drawn one by one: each sphere where it projects, a half-transparent one
// half way over white, the texts in the order drawn; a transparent sphere
// behind an opaque one it overlaps stays hidden whatever piece holds it.
TEST_F(View3D, BigModelsDrawAsTheirItemsOneByOne) {
    const int side = 30;  // 900 spheres of radius 0.1 (5 pixels) 0.25 apart
    const List_Id all = kit.New_Model_List();
    std::vector<List_Id> items;
    for (int i = 0; i < side * side; ++i) {
        const double x = -3.6 + 0.25 * (i % side), y = -3.6 + 0.25 * (i / side);
        const bool red = i % 2 == 0;
        items.push_back(Sphere_List(kit, red ? RGBA{1, 0, 0, 1} : RGBA{0, 1, 0, 0.5f}, x, y, 0, 0.1));
        const List_Id label = kit.New_Model_List();
        kit.Begin_Model_List(label);
        kit.Model_Push();
        kit.Model_Translate(x, y, 1);
        kit.Model_Text(std::to_string(i));
        kit.Model_Pop();
        kit.End_Model_List();
        items.push_back(label);
    }
    // An opaque blue sphere in front of item 1's place, given last.
    items.push_back(Sphere_List(kit, {0, 0, 1, 1}, -3.35, -3.6, 2, 0.12));
    kit.Begin_Model_List(all);
    for (List_Id id : items) kit.Call_Model_List(id);
    kit.End_Model_List();
    const View_Result r = kit.Draw_Model_View(all, view);
    EXPECT_EQ(r.spheres, std::size_t(side * side + 1));
    ASSERT_EQ(r.texts.size(), std::size_t(side * side));
    for (int i = 0; i < side * side; ++i) ASSERT_EQ(r.texts[std::size_t(i)].text, std::to_string(i));
    const auto& px = Pixels();
    for (int i = 2; i < side * side; ++i) {
        // The centre (x, y) at pixel (200 + 50 x, 200 - 50 y).
        const int cx = int(200 + 50 * (-3.6 + 0.25 * (i % side))), cy = int(200 - 50 * (-3.6 + 0.25 * (i / side)));
        ASSERT_EQ(Rgb(px.At(cx, cy - 1)), i % 2 == 0 ? 0xFF0000u : 0x80FF80u) << i;
    }
    EXPECT_EQ(Rgb(px.At(int(200 + 50 * -3.35), int(200 - 50 * -3.6) - 1)), 0x0000FFu);
    // The opaque ones alone (no sorting of transparent ones): the places between stay white.
    const List_Id reds = kit.New_Model_List();
    kit.Begin_Model_List(reds);
    for (std::size_t k = 0; k < items.size() - 1; k += 4) kit.Call_Model_List(items[k]);
    kit.End_Model_List();
    EXPECT_EQ(kit.Draw_Model_View(reds, view).spheres, std::size_t(side * side / 2));
    for (int i = 0; i < side * side; ++i) {
        const int cx = int(200 + 50 * (-3.6 + 0.25 * (i % side))), cy = int(200 - 50 * (-3.6 + 0.25 * (i / side)));
        ASSERT_EQ(Rgb(px.At(cx, cy - 1)), i % 2 == 0 ? 0xFF0000u : 0xFFFFFFu) << i;
    }
}

TEST_F(View3D, BrightestPixelOfLitSphereFacesTheLamp) {
    view.ambient = {0, 0, 0, 1};
    view.diffuse = {1, 1, 1, 1};
    view.light_direction = {1, 1, 1};  // up, right and towards the viewer
    const List_Id id = Sphere_List(kit, {1, 1, 1, 1}, 0, 0, 0, 2);  // 100 pixels
    kit.Draw_Model_View(id, view);
    const auto& px = Pixels();
    int best = -1;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            if (Rgb(px.At(x, y)) != 0xFFFFFFu) best = std::max(best, int((px.At(x, y) >> 8) & 255));
    // The brightest level covers a small cap: its centre.
    double n = 0, bx = 0, by = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            if (Rgb(px.At(x, y)) != 0xFFFFFFu && int((px.At(x, y) >> 8) & 255) == best) n += 1, bx += x, by += y;
    bx /= n, by /= n;
    // The normal (1, 1, 1) / sqrt 3 meets the rim's disc at 100 / sqrt 3 right and up.
    const double off = 100 / std::sqrt(3.0);
    EXPECT_NEAR(bx + 0.5, 200 + off, 1.5);
    EXPECT_NEAR(by + 0.5, 200 - off, 1.5);
    EXPECT_GE(best, 253);
}

TEST_F(View3D, LinesKeepTheirWidthAndTextsTheirPlace) {
    const List_Id id = kit.New_Model_List();
    kit.Begin_Model_List(id);
    kit.Model_Colour({0, 1, 0, 1});
    kit.Model_Line_Width(3);
    kit.Model_Lines({{-2, 0.01, 0}, {2, 0.01, 0}});  // on the row centre 199.5
    kit.Model_Translate(1, 1, 0);
    kit.Model_Text("a");
    kit.End_Model_List();
    const View_Result r = kit.Draw_Model_View(id, view);
    int rows = 0;
    for (int y = 0; y < 400; ++y) rows += Rgb(Pixels().At(150, y)) == 0x00FF00u;
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(Rgb(Pixels().At(90, 199)), 0xFFFFFFu);  // beyond the end at x = 100
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_DOUBLE_EQ(r.texts[0].x, 250);
    EXPECT_DOUBLE_EQ(r.texts[0].y, 150);
}

TEST_F(View3D, ViewportAndBoxPlaceTheView) {
    // A square viewport of 800 in a 800 x 400 image, origin (0, -200):
    // the box centre lands at the image centre.
    const Image_Id wide = kit.Create_Image({800, 400});
    kit.Select_Image(wide);
    view.viewport_x = 0, view.viewport_y = -200, view.viewport_width = view.viewport_height = 800;
    kit.Draw_Model_View(Sphere_List(kit, {0, 0, 1, 1}, 0, 0, 0, 0.5), view);
    const auto& px = kit.image_views.at(wide);
    EXPECT_EQ(Rgb(px.At(400, 200)), 0x0000FFu);
    EXPECT_EQ(Rgb(px.At(400 + 52, 200)), 0xFFFFFFu);  // 0.5 is 50 pixels
    EXPECT_EQ(Rgb(px.At(400 + 48, 200)), 0x0000FFu);
}

TEST_F(View3D, FarOffAndUndefinedGeometryDrawsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const List_Id id = kit.New_Model_List();
    kit.Begin_Model_List(id);
    kit.Model_Material({{1, 0, 0, 1}, {0, 0, 0, 1}, 0});
    kit.Model_Triangles({{-1e30, -3, 0}, {1e30, -3, 0}, {0, nan, 0}});
    kit.Model_Lines({{nan, 0, 0}, {1e300, 0, 0}});
    kit.Model_Translate(1e30, 0, 0);
    kit.Model_Sphere(1e29, 10, 10);
    kit.Model_Cylinder(1e30, 1e30, 1, 20, 1);
    kit.End_Model_List();
    kit.Draw_Model_View(id, view);
    for (std::uint32_t px : Pixels().pixels) ASSERT_EQ(Rgb(px), 0xFFFFFFu);
}

TEST(Wait_With_Time_Out, TimeOutsComeBackAsNoMessage) {
    Recording_Kit kit;
    int idle = 0;
    kit.on_time_out = [&] { ++idle; };
    kit.messages = {Recording_Kit::Time_Out(), Message{Message_Type::Menu_Command, Main_Window, 7},
                    Recording_Kit::Time_Out(), Message{Message_Type::Menu_Command, Main_Window, 8}};
    EXPECT_FALSE(kit.Wait_Message_For(500).has_value());
    EXPECT_EQ(idle, 1);
    auto m = kit.Wait_Message_For(500);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->command, 7);
    // The plain wait passes over a time-out.
    EXPECT_EQ(kit.Wait_Message().command, 8);
    EXPECT_EQ(idle, 1);
}

}  // namespace
