// The surface model store, its render methods, the observer's view and its
// text form, drawn by the rasteriser on the recording kit.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "ui/recording_kit.hpp"
#include "ui/surface_model.hpp"

namespace LTCX_UI {
namespace {

// A unit cube about the origin: six facets turning outwards.
Surface_Model Cube(RGBA colour) {
    Surface_Model m;
    Model_Create(m, 8, 6, 2);
    std::vector<Vec3d> v;
    for (int k = 0; k < 8; ++k) v.push_back({k & 1 ? 0.5 : -0.5, k & 2 ? 0.5 : -0.5, k & 4 ? 0.5 : -0.5});
    EXPECT_TRUE(Model_Vertices(m, v));
    // Corners counted anticlockwise seen from outside (numbers from 1).
    const int faces[6][4] = {{2, 4, 8, 6}, {1, 5, 7, 3}, {3, 7, 8, 4}, {1, 2, 6, 5}, {5, 6, 8, 7}, {1, 3, 4, 2}};
    for (const auto& f : faces) EXPECT_TRUE(Model_Facet(m, {{f[0], f[1], f[2], f[3]}, 1}));
    EXPECT_TRUE(Model_Set_Material(m, 1, colour));
    return m;
}

TEST(Surface_Model, CapacitiesAndReferencesAreChecked) {
    Surface_Model m = Cube({1, 0, 0, 1});
    EXPECT_FALSE(Model_Vertices(m, {{0, 0, 0}}));        // full
    EXPECT_FALSE(Model_Facet(m, {{1, 2, 3, 4}, 1}));     // full
    Model_Create(m, 4, 2, 1);
    EXPECT_TRUE(Model_Vertices(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    EXPECT_FALSE(Model_Facet(m, {{1, 2, 3, 5}, 1}));     // no vertex 5
    EXPECT_FALSE(Model_Facet(m, {{1, 2, 3, 4}, 2}));     // no material 2
    EXPECT_FALSE(Model_Vertices(m, {{std::nan(""), 0, 0}}));
    EXPECT_FALSE(Model_Set_Material(m, 0, {}));
    EXPECT_TRUE(Model_Facet(m, {{1, 2, 3, 4}, 1}));
}

TEST(Surface_Model, ObserverStandsAtItsAngles) {
    const double d = 7, e = 30, r = 50, k = std::acos(-1.0) / 180;
    const Vec3d p = Observer_Eye(d, e, r);
    EXPECT_NEAR(p[0], d * std::cos(e * k) * std::sin(r * k), 1e-12);
    EXPECT_NEAR(p[1], d * std::sin(e * k), 1e-12);
    EXPECT_NEAR(p[2], d * std::cos(e * k) * std::cos(r * k), 1e-12);
}

// The cube seen from (+x, +y, +z), lit from beside it: each visible face
// filled in the material colour times the cosine of its normal to the
// light, the nearest face in front.
TEST(Surface_Model, CubeFacesTakeTheLambertFactorOfTheirNormals) {
    const RGBA colour{160 / 255.0f, 50 / 255.0f, 192 / 255.0f, 1};
    const Surface_Model cube = Cube(colour);
    Recording_Kit kit;
    const List_Id list = kit.New_Model_List();
    const Image_Id image = kit.Create_Image({200, 200});
    kit.Select_Image(image);
    const Vec3d eye = Observer_Eye(10, 30, 40), light{10, 3, 2};
    const double inv = 1 / std::sqrt(100.0 + 9 + 4);
    const Vec3d l{10 * inv, 3 * inv, 2 * inv};
    for (Render_Method method : {Render_Method::Flat, Render_Method::Solid_Unlit}) {
        ASSERT_TRUE(Compile_Surface_Model(kit, cube, method, list));
        const View_3D v = Observer_View(eye, {0, 0, 0}, light, 1.0, 200, 200, method, {1, 1, 1, 1});
        kit.Draw_Model_View(list, v);
        const auto& px = kit.image_views[image];
        // The pixel of a point: the eye frame, then the box onto the viewport.
        auto pixel = [&](const Vec3d& p) {
            const Matrix4& m = v.model_view;
            const double ex = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
            const double ey = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
            return std::pair<int, int>{int((ex - v.left) / (v.right - v.left) * 200),
                                       int((v.top - ey) / (v.top - v.bottom) * 200)};
        };
        const Vec3d normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const Vec3d& n : normals) {
            // A point a little off the face's centre, within the face.
            const Vec3d c{0.5 * n[0] + 0.1 * n[1], 0.5 * n[1] + 0.1 * n[2], 0.5 * n[2] + 0.1 * n[0]};
            const auto [x, y] = pixel(c);
            const double lambert = method == Render_Method::Solid_Unlit ? 1.0 : std::max(0.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
            const std::uint32_t got = px.At(x, y);
            const int want[3] = {int(std::lround(160 * lambert)), int(std::lround(50 * lambert)),
                                 int(std::lround(192 * lambert))};
            EXPECT_NEAR(int((got >> 16) & 255), want[0], 1) << n[0] << n[1] << n[2];
            EXPECT_NEAR(int((got >> 8) & 255), want[1], 1) << n[0] << n[1] << n[2];
            EXPECT_NEAR(int(got & 255), want[2], 1) << n[0] << n[1] << n[2];
        }
    }
    // Gouraud: the corner normals are the means of three faces, so a face
    // shades across itself; still the material colour scaled, never above it.
    ASSERT_TRUE(Compile_Surface_Model(kit, cube, Render_Method::Gouraud, list));
    kit.Draw_Model_View(list, Observer_View(eye, {0, 0, 0}, light, 1.0, 200, 200, Render_Method::Gouraud, {1, 1, 1, 1}));
    std::set<std::uint32_t> shades;
    for (std::uint32_t p : kit.image_views[image].pixels)
        if (p != 0xFFFFFFFFu) {
            shades.insert(p);
            EXPECT_LE(int((p >> 16) & 255), 161);
            EXPECT_LE(int(p & 255), 193);
        }
    EXPECT_GT(shades.size(), 20u);
    // The wireframe: edges only, the face's middle shows the background.
    ASSERT_TRUE(Compile_Surface_Model(kit, cube, Render_Method::Wireframe, list));
    kit.Draw_Model_View(list, Observer_View(eye, {0, 0, 0}, light, 1.0, 200, 200, Render_Method::Wireframe, {1, 1, 1, 1}));
    EXPECT_EQ(kit.last_view.triangles, 0u);
    EXPECT_EQ(kit.last_view.lines, 24u);
}

TEST(Surface_Model, TextFormRoundTripsAndNamesABadLine) {
    Surface_Model m = Cube({0.5f, 0.25f, 1, 1});
    m.rods.push_back({{-1, 0, 0}, {1, 0, 0}, 0.005, 0.025, {{0, 0.005}, {1, 1.005}}, 2});
    m.labels.push_back({{0, -0.5, 1}, "12.5 deg", 0.05, 0.12, 2});
    std::stringstream io;
    Write_Surface_Model(io, m);
    Surface_Model back;
    std::string why;
    ASSERT_TRUE(Read_Surface_Model(io, back, why)) << why;
    EXPECT_EQ(back.vertices, m.vertices);
    EXPECT_EQ(back.facets.size(), 6u);
    EXPECT_EQ(back.materials[0], m.materials[0]);
    ASSERT_EQ(back.rods.size(), 1u);
    EXPECT_EQ(back.rods[0].rings.size(), 2u);
    ASSERT_EQ(back.labels.size(), 1u);
    EXPECT_EQ(back.labels[0].text, "12.5 deg");
    std::istringstream bad("SURFACE_MODEL 1\ncapacity 2 1 1\nvertex 0 0 0\nfacet 1 2 3 4 1\n");
    EXPECT_FALSE(Read_Surface_Model(bad, back, why));
    EXPECT_EQ(why, "line 4: bad facet or too many");
    EXPECT_EQ(back.labels.size(), 1u);  // a refused text leaves the model
}

// Colours are single precision: written with the figures the float holds
// (nine significant digits would give 0.304800004 for 0.3048), and read
// back as the same floats.
TEST(Surface_Model, ColoursAreWrittenWithTheFiguresTheyHold) {
    const RGBA colour{0.3048f, 0.1f, 1.0f / 3.0f, 1};
    Surface_Model m = Cube(colour);
    m.edge_colour = {0.7f, 0, 1, 1};
    std::stringstream io;
    Write_Surface_Model(io, m);
    const std::string text = io.str();
    EXPECT_NE(text.find("\nmaterial 1 0.30480 0.10000 0.33333334\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nedge 0.70000 0.00000 1.00000\n"), std::string::npos) << text;
    Surface_Model back;
    std::string why;
    ASSERT_TRUE(Read_Surface_Model(io, back, why)) << why;
    EXPECT_EQ(back.materials[0], m.materials[0]);
    EXPECT_EQ(back.edge_colour, m.edge_colour);
}

}  // namespace
}  // namespace LTCX_UI
