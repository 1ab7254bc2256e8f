// The map routines: interpolation and cube helpers, sections, contours, the
// mesh and its case table, extended maps, peaks and statistics, the density
// synthesis. The numpy,
// scipy and scikit-image comparisons are in maps_reference.py and
// contour_reference.py.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "maps/maps_calculations.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/space_group_builder.hpp"

namespace LTCX_Maps_Calculations {
namespace {

using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

// The cube as the tests know it: corner offsets and the corners of each edge.
constexpr int Corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int Edge_Corners[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                     {7, 8}, {8, 5}, {1, 5}, {2, 6}, {4, 8}, {3, 7}};

// The corner values of the cube in the interpolation order (x the highest digit).
std::array<float, 8> Interpolation_Order(const std::array<float, 8>& corner) {
    std::array<float, 8> f{};
    for (int c = 0; c < 8; ++c) f[Corner[c][0] * 4 + Corner[c][1] * 2 + Corner[c][2]] = corner[c];
    return f;
}

std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_Maps_Mess)); }

struct Map3 {
    Vec3<int> n;
    std::vector<float> v;
    Map3(int nx, int ny, int nz, float value = 0.0f) : n{nx, ny, nz}, v(std::size_t(nx * ny * nz), value) {}
    float& at(int i, int j, int k) { return v[std::size_t((i - 1) + n[0] * ((j - 1) + n[1] * (k - 1)))]; }
};

// ---- Interpolation and cube helpers -------------------------------------

TEST(MapInterpolation, LinearBilinearAndTrilinearReproduceCornersAndLinearFields) {
    EXPECT_EQ(Interpolate_Linear(0.0f, 2.0f, 5.0f), 2.0f);
    EXPECT_EQ(Interpolate_Linear(1.0f, 2.0f, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(Bilinear_Interpolation(0.5f, 0.5f, 1.0f, 2.0f, 4.0f, 9.0f), 4.0f);
    // The corners in their order f(0,0), f(0,1), f(1,0), f(1,1).
    EXPECT_EQ(Bilinear_Interpolation(0, 1, 1.0f, 2.0f, 4.0f, 9.0f), 2.0f);
    EXPECT_EQ(Bilinear_Interpolation(1, 0, 1.0f, 2.0f, 4.0f, 9.0f), 4.0f);
    // A linear field is reproduced exactly, also outside the cube.
    auto linear = [](float x, float y, float z) { return 1.5f + 2.0f * x - 3.0f * y + 0.5f * z; };
    std::array<float, 8> f{};
    for (int n = 0; n < 8; ++n) f[n] = linear(float(n / 4), float((n / 2) % 2), float(n % 2));
    for (auto p : {std::array<float, 3>{0.25f, 0.5f, 0.75f}, {0.0f, 1.0f, 1.0f}, {1.5f, -0.5f, 0.2f}})
        EXPECT_NEAR(Trilinear_Interpolation(p[0], p[1], p[2], f), linear(p[0], p[1], p[2]), 1e-5f);
    EXPECT_FLOAT_EQ(Trilinear_Interpolation(0.5f, 0.5f, 0.5f, {1, 2, 3, 4, 5, 6, 7, 8}), 4.5f);
}

TEST(CubeHelpers, CaseIndexFoldsAndFlagsAreItsDigits) {
    std::array<int, 8> one{1, 0, 0, 0, 0, 0, 0, 0}, all{1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(Cube_Case_Index(one, false), 1);
    EXPECT_EQ(Cube_Case_Index(one, true), 254);
    EXPECT_EQ(Cube_Case_Index(all, false), 0);
    EXPECT_EQ(Cube_Case_Index(all, true), 255);
    EXPECT_EQ(Case_Vertex_Flags(5), (std::array<int, 8>{1, 0, 1, 0, 0, 0, 0, 0}));
    for (int c = 0; c < 256; ++c) {
        const auto flags = Case_Vertex_Flags(c);
        EXPECT_EQ(Cube_Case_Index(flags, false), c <= 127 ? c : 255 - c);
        EXPECT_EQ(Cube_Case_Index(flags, true), c >= 128 ? c : 255 - c);
    }
}

TEST(CubeHelpers, EdgeCrossingLiesOnItsEdgeWhereTheTrilinearFieldEqualsTheLevel) {
    std::array<float, 8> corner{0, 0, 0, 1, 0, 0, 0, 0};  // corner 3 = 0, corner 4 = 1
    EXPECT_EQ(Edge_Crossing_Point(3, 0.25f, corner), (Vec3<float>{0.75f, 1.0f, 0.0f}));
    corner[3] = 0.0f;
    EXPECT_EQ(Edge_Crossing_Point(3, 0.25f, corner), (Vec3<float>{0.5f, 1.0f, 0.0f}));
    EXPECT_EQ(Edge_Crossing_Point(13, 0.25f, corner), (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(Edge_Midpoint(0), (Vec3<float>{0, 0, 0}));
    const std::array<float, 8> values{0.1f, 0.9f, 0.3f, 0.7f, 0.8f, 0.2f, 0.6f, 0.4f};
    for (int e = 1; e <= 12; ++e) {
        const int a = Edge_Corners[e - 1][0] - 1, b = Edge_Corners[e - 1][1] - 1;
        const float level = 0.5f * (values[a] + values[b]) + 0.05f;
        const Vec3<float> p = Edge_Crossing_Point(e, level, values);
        const Vec3<float> m = Edge_Midpoint(e);
        for (int k = 0; k < 3; ++k) {
            if (Corner[a][k] == Corner[b][k]) {
                EXPECT_EQ(p[k], float(Corner[a][k])) << "edge " << e;
            }
            EXPECT_EQ(m[k], 0.5f * float(Corner[a][k] + Corner[b][k])) << "edge " << e;
        }
        EXPECT_NEAR(Trilinear_Interpolation(p[0], p[1], p[2], Interpolation_Order(values)), level, 1e-6f)
            << "edge " << e;
    }
}

// ---- Sections --------------------------------------------------------------

TEST(MapSection, PlanesNodesPeriodicWindowAndSinglePoint) {
    Map3 map(4, 3, 2);
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i) map.at(i, j, k) = float(100 * k + 10 * j + i);
    Matrix<float> s(5, 4, -1.0f);
    // Plane index nz + 1 is plane 1; the window covers one cell along u, so
    // the last point repeats the first. Points on nodes give the node values.
    ASSERT_TRUE(Map_Section(map.v, map.n, 1, 3, {{{0.0f, 1.0f}, {0.0f, 1.0f}}}, {5, 4}, s));
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(s(4, j), s(0, j));
        EXPECT_NEAR(s(2, j), s(0, j) + 2.0f, 1e-4f);  // u = 0.5 is node 3
    }
    EXPECT_NEAR(s(0, 0), 111.0f, 1e-4f);
    EXPECT_NEAR(s(1, 0), 111.0f + 1.0f, 1e-4f);  // u = 0.25 is node 2
    // Code 2 (yz at x index 2), code 3 (zx at y index 3), one point each way.
    Matrix<float> one(1, 1);
    ASSERT_TRUE(Map_Section(map.v, map.n, 2, 2, {{{1.0f / 3.0f, 0.9f}, {0.5f, 0.2f}}}, {1, 1}, one));
    EXPECT_NEAR(one(0, 0), map.at(2, 2, 2), 1e-4f);
    ASSERT_TRUE(Map_Section(map.v, map.n, 3, 3, {{{0.5f, 0.0f}, {0.75f, 0.0f}}}, {1, 1}, one));
    EXPECT_NEAR(one(0, 0), map.at(4, 3, 2), 1e-4f);
    EXPECT_TRUE(std::isfinite(one(0, 0)));
}

TEST(MapSection, RefusesBadCodesAndArraysTooSmall) {
    Map3 map(4, 4, 4, 1.0f);
    struct Case { int code; std::size_t values; std::array<int, 2> points; std::size_t rows, cols; };
    for (const Case& c : {Case{4, 64, {2, 2}, 2, 2}, Case{0, 64, {2, 2}, 2, 2}, Case{1, 63, {2, 2}, 2, 2},
                          Case{1, 64, {3, 2}, 2, 2}, Case{1, 64, {2, 3}, 2, 2}}) {
        Init_Err_Maps();
        Matrix<float> s(c.rows, c.cols, 7.0f);
        EXPECT_FALSE(Map_Section(std::span<const float>(map.v).first(c.values), map.n, c.code, 1,
                                 {{{0, 1}, {0, 1}}}, c.points, s));
        EXPECT_TRUE(ERR_Maps);
        EXPECT_EQ(s, Matrix<float>(c.rows, c.cols, 0.0f));
    }
}

// ---- Contours ----------------------------------------------------------------

struct Contour_Run {
    int n = 0;
    Matrix<float> points{3, std::size_t(Max_Points)};
    bool ok = true;
};

Contour_Run Contours(const Matrix<float>& d, std::vector<float> levels, std::size_t room = Max_Points) {
    std::vector<float> x(d.rows()), y(d.cols());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(i);
    for (std::size_t j = 0; j < y.size(); ++j) y[j] = float(j);
    Contour_Run r;
    r.points.resize(3, room);
    r.ok = Contour_Lines(d, {1, int(d.rows()), 1, int(d.cols())}, x, y, levels, int(levels.size()), r.n, r.points);
    return r;
}

TEST(ContourLines, CaseTableAndCellCases) {
    // The classic table: sign at corner m fastest, then centre, then corner m+1.
    const int expected[27] = {0, 0, 9, 0, 1, 5, 7, 4, 8, 0, 3, 6, 2, 3, 2, 6, 3, 0, 8, 4, 7, 5, 1, 0, 9, 0, 0};
    for (int n = 0; n < 27; ++n) EXPECT_EQ(Contour_Case_Table[n / 9][(n / 3) % 3][n % 3], expected[n]);
    // A flat cell at the level: each triangle joins its two corners.
    Matrix<float> flat(2, 2, 1.0f);
    Contour_Run r = Contours(flat, {1.0f});
    ASSERT_EQ(r.n, 8);
    std::set<std::array<float, 4>> sides;
    for (int s = 0; s < 4; ++s) sides.insert({r.points(0, 2 * s), r.points(1, 2 * s), r.points(0, 2 * s + 1), r.points(1, 2 * s + 1)});
    EXPECT_EQ(sides, (std::set<std::array<float, 4>>{{1, 0, 0, 0}, {1, 1, 1, 0}, {0, 1, 1, 1}, {0, 0, 0, 1}}));
    // Levels outside the cell's range add nothing; decreasing levels are seen
    // only where the range covers all of them.
    Matrix<float> ramp(2, 2);
    ramp(0, 0) = 0.0f, ramp(1, 0) = 1.0f, ramp(0, 1) = 1.0f, ramp(1, 1) = 2.0f;
    EXPECT_EQ(Contours(ramp, {-1.0f, 3.0f}).n, 0);
    EXPECT_EQ(Contours(ramp, {2.5f, 0.5f}).n, 0);
    Contour_Run down = Contours(ramp, {1.5f, 0.5f});
    EXPECT_GT(down.n, 0);
    // The diagonal level 1 of the ramp: every end on x + y = 1, the third row the level number.
    Contour_Run mid = Contours(ramp, {0.25f, 1.0f});
    for (int p = 0; p < mid.n; ++p) {
        const bool first = mid.points(2, p) == 1.0f;
        EXPECT_NEAR(mid.points(0, p) + mid.points(1, p), first ? 0.25f : 1.0f, 1e-6f);
    }
}

TEST(ContourLines, OverflowStopsWithAMessageAndKeepsACompletePrefix) {
    Matrix<float> d(40, 40);
    for (std::size_t j = 0; j < 40; ++j)
        for (std::size_t i = 0; i < 40; ++i) d(i, j) = std::cos(0.4f * float(i)) * std::cos(0.3f * float(j));
    const std::vector<float> levels{-0.5f, 0.0f, 0.5f};
    Init_Err_Maps();
    const Contour_Run full = Contours(d, levels);
    ASSERT_TRUE(full.ok);
    ASSERT_FALSE(ERR_Maps);
    ASSERT_GT(full.n, 20);
    for (std::size_t room : {std::size_t(7), std::size_t(20)}) {
        Init_Err_Maps();
        const Contour_Run part = Contours(d, levels, room);
        EXPECT_FALSE(part.ok);
        EXPECT_TRUE(ERR_Maps);
        EXPECT_EQ(part.n, int(room / 2 * 2));
        for (int p = 0; p < part.n; ++p)
            for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(part.points(r, p), full.points(r, p));
    }
    // The full array: a count that leaves room for no segment.
    Contour_Run r;
    r.n = Max_Points - 1;
    std::vector<float> x(40), y(40);
    for (int i = 0; i < 40; ++i) x[i] = y[i] = float(i);
    Init_Err_Maps();
    EXPECT_FALSE(Contour_Lines(d, {1, 40, 1, 40}, x, y, levels, 3, r.n, r.points));
    EXPECT_EQ(r.n, Max_Points - 1);
    EXPECT_EQ(Message(), "The number of points (ntr+2) is higher than Max_Points: 500000!");
    // Extents beyond the arrays are refused.
    Init_Err_Maps();
    r.n = 0;
    EXPECT_FALSE(Contour_Lines(d, {1, 41, 1, 40}, x, y, levels, 3, r.n, r.points));
    EXPECT_TRUE(ERR_Maps);
    EXPECT_EQ(r.n, 0);
}

// ---- Mesh ------------------------------------------------------------------

std::set<int> Crossed_Edges(int c) {
    std::set<int> edges;
    for (int e = 0; e < 12; ++e)
        if (((c >> (Edge_Corners[e][0] - 1)) & 1) != ((c >> (Edge_Corners[e][1] - 1)) & 1)) edges.insert(e + 1);
    return edges;
}

TEST(MeshCaseTable, EveryRowUsesExactlyTheCrossedEdgesInGroupsOfItsType) {
    for (int c = 0; c < 256; ++c) {
        const Mesh_Case_Row& row = Mesh_Case_Table[std::size_t(c)];
        const int size = Mesh_Group_Size[std::size_t(row.type)];
        std::set<int> used;
        int count = 0;
        for (int8_t e : row.edges)
            if (e != 0) {
                used.insert(e);
                ++count;
            }
        EXPECT_EQ(used, Crossed_Edges(c)) << "row " << c;
        EXPECT_EQ(count, row.groups * size) << "row " << c;
        for (int p = count; p < 12; ++p) EXPECT_EQ(row.edges[std::size_t(p)], 0) << "row " << c;
        if (c >= 128) {
            EXPECT_TRUE(row.groups == 0 || row.type == 1) << "row " << c;
        }
        if (row.type == 2) {
            EXPECT_TRUE(row.groups == 1 || row.groups == 2) << "row " << c;
        }
        if (row.type == 5) {
            EXPECT_EQ(row.groups, 2) << "row " << c;
        }
        if (row.type == 3 || row.type == 4 || row.type == 6) {
            EXPECT_EQ(row.groups, 1) << "row " << c;
        }
        if (row.type == 1) {
            EXPECT_TRUE(row.groups >= 1 && row.groups <= 4) << "row " << c;
        }
        EXPECT_EQ(row.groups == 0, c == 0 || c == 255) << "row " << c;
        EXPECT_EQ(used, Crossed_Edges(255 - c)) << "row " << c;
    }
}

struct Mesh_Run {
    bool ok = true;
    std::vector<int> counts;
    Matrix<float> points{4, std::size_t(Max_Points)};
    int total() const {
        int t = 0;
        for (int c : counts) t += c;
        return t;
    }
};

Mesh_Run Mesh(const Map3& map, std::vector<float> levels, std::string_view mode,
              std::optional<Map_Limits> limits = std::nullopt, std::optional<Vec3<int>> steps = std::nullopt,
              std::size_t room = Max_Points) {
    Mesh_Run r;
    r.counts.assign(levels.size(), -1);
    r.points.resize(4, room);
    r.ok = Calculate_Mesh(map.v, map.n, int(levels.size()), levels, mode, r.counts, r.points, {limits, steps});
    return r;
}

TEST(CalculateMesh, UniformMapsGiveNoPoints) {
    for (float value : {0.0f, 1.0f, 2.0f}) {
        const Mesh_Run r = Mesh(Map3(4, 4, 4, value), {1.0f}, "TR");
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.counts, std::vector<int>{0});
    }
}

TEST(CalculateMesh, OneHighPointGivesTrianglesRoundItInBothForms) {
    Map3 map(4, 4, 4, 0.0f);
    map.at(2, 3, 3) = 1.0f;
    const Mesh_Run polygons = Mesh(map, {0.5f}, "polygons");
    const Mesh_Run triangles = Mesh(map, {0.5f}, "  tr");
    // Cubes -1..5 along each axis: the point (and its images at indices 2 +- 4
    // that fall in the range) is a corner of 8 cubes per image.
    ASSERT_TRUE(polygons.ok);
    ASSERT_EQ(polygons.counts, triangles.counts);
    const int n = polygons.total();
    ASSERT_EQ(n % 3, 0);
    ASSERT_GT(n, 0);
    for (int p = 0; p < n; ++p) {
        EXPECT_EQ(polygons.points(3, p), 1.0f);
        EXPECT_EQ(triangles.points(3, p), 1.0f);
        // Half a grid step from an image of the high point along one axis.
        float off = 0.0f;
        int along = 0;
        const float node[3] = {0.25f, 0.5f, 0.5f};
        for (int a = 0; a < 3; ++a) {
            float d = polygons.points(a, p) - node[a];
            d -= std::round(d);
            if (std::fabs(d) > 1e-6f) {
                off = std::fabs(d);
                ++along;
            }
        }
        EXPECT_EQ(along, 1) << p;
        EXPECT_NEAR(off, 0.125f, 1e-6f) << p;
    }
    // Same points in both forms, triangle by triangle as sets.
    for (int t = 0; t < n / 3; ++t) {
        std::set<std::array<float, 3>> a, b;
        for (int p = 3 * t; p < 3 * t + 3; ++p) {
            a.insert({polygons.points(0, p), polygons.points(1, p), polygons.points(2, p)});
            b.insert({triangles.points(0, p), triangles.points(1, p), triangles.points(2, p)});
        }
        EXPECT_EQ(a, b);
    }
    // Mode letters of mixed case, or one letter, are the polygon form.
    for (std::string_view mode : {"Tr", "tR", "T", ""}) {
        Map3 slab(4, 4, 4, 0.0f);
        for (int j = 1; j <= 4; ++j)
            for (int k = 1; k <= 4; ++k) slab.at(1, j, k) = 1.0f;
        const Mesh_Run m = Mesh(slab, {0.5f}, mode);
        EXPECT_EQ(m.points(3, 0), 2.0f) << mode;  // quadrilaterals
    }
}

TEST(CalculateMesh, CubesCoverTheCellWithOneToSpareAndStepsScaleThem) {
    Map3 slab(8, 4, 4, 0.0f);
    for (int j = 1; j <= 4; ++j)
        for (int k = 1; k <= 4; ++k) slab.at(1, j, k) = 1.0f;
    const Mesh_Run m = Mesh(slab, {0.5f}, "");
    ASSERT_TRUE(m.ok);
    std::set<float> xs;
    for (int p = 0; p < m.total(); ++p) xs.insert(m.points(0, p));
    // Cubes from index -1 (x = -2/8) to nx + 1: the plane x = 0 appears with
    // its images at x = 1 (cube corners 8 and 1 along x, wrapped).
    EXPECT_EQ(xs, (std::set<float>{-0.0625f, 0.0625f, 0.9375f, 1.0625f}));
    // Steps of 2: cube edges of two grid steps, corners on every other node.
    const Mesh_Run s = Mesh(slab, {0.5f}, "", std::nullopt, Vec3<int>{2, 2, 2});
    ASSERT_TRUE(s.ok);
    std::set<float> sx;
    for (int p = 0; p < s.total(); ++p) sx.insert(s.points(0, p));
    EXPECT_EQ(sx, (std::set<float>{-0.125f, 0.125f, 0.875f, 1.125f}));
    // Limits pick a box in either order.
    const Map_Limits box{{{0.5f, 0.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
    const Mesh_Run l = Mesh(slab, {0.5f}, "", box);
    std::set<float> lx;
    for (int p = 0; p < l.total(); ++p) lx.insert(l.points(0, p));
    EXPECT_EQ(lx, (std::set<float>{-0.0625f, 0.0625f}));
}

TEST(CalculateMesh, LevelsFollowEachOtherAndCountersAddUp) {
    Map3 map(6, 5, 4);
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i)
                map.at(i, j, k) = std::cos(6.2831853f * float(i - 1) / 6) + std::cos(6.2831853f * float(j - 1) / 5) +
                                  0.5f * std::cos(6.2831853f * float(k - 1) / 4);
    const Mesh_Run both = Mesh(map, {0.3f, -0.7f}, "");
    const Mesh_Run first = Mesh(map, {0.3f}, ""), second = Mesh(map, {-0.7f}, "");
    ASSERT_EQ(both.counts, (std::vector<int>{first.total(), second.total()}));
    for (int p = 0; p < both.total(); ++p)
        for (std::size_t r = 0; r < 4; ++r)
            EXPECT_EQ(both.points(r, p), p < first.total() ? first.points(r, p) : second.points(r, p - first.total()));
}

TEST(CalculateMesh, FirstOverflowEndsTheMeshWithACompletePrefix) {
    Map3 map(6, 5, 4);
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i)
                map.at(i, j, k) = std::cos(6.2831853f * float(i - 1) / 6) * std::cos(6.2831853f * float(j - 1) / 5) +
                                  0.3f * std::cos(6.2831853f * float(k - 1) / 4);
    const Mesh_Run full = Mesh(map, {0.1f}, "");
    ASSERT_TRUE(full.ok);
    // Every room up to 80 points: the stored points are the full mesh's first
    // ones, ending where the first group did not fit.
    for (std::size_t room = 1; room <= 80; ++room) {
        Init_Err_Maps();
        const Mesh_Run part = Mesh(map, {0.1f}, "", std::nullopt, std::nullopt, room);
        ASSERT_FALSE(part.ok) << room;
        ASSERT_TRUE(ERR_Maps);
        const int n = part.total();
        ASSERT_LE(n, int(room));
        for (int p = 0; p < n; ++p)
            for (std::size_t r = 0; r < 4; ++r) ASSERT_EQ(part.points(r, p), full.points(r, p)) << room;
        // The next group of the full mesh would not have fitted.
        const int next = Mesh_Group_Size[std::size_t(full.points(3, n))];
        EXPECT_GT(n + next, int(room)) << room;
        EXPECT_EQ(Message(), "The number of points (ntr+" + std::to_string(next) +
                                 ") is higher than the points array holds: " + std::to_string(room) + "!");
    }
}

TEST(CalculateMesh, FullArrayStopsAtTheTriangleThatDoesNotFit) {
    // High nodes on every other grid point: each unit cube holds exactly one,
    // so every cube gives one triangle.
    Map3 map(56, 56, 56, 0.0f);
    for (int k = 1; k <= 56; k += 2)
        for (int j = 1; j <= 56; j += 2)
            for (int i = 1; i <= 56; i += 2) map.at(i, j, k) = 1.0f;
    Init_Err_Maps();
    const Mesh_Run r = Mesh(map, {0.5f}, "TR");
    EXPECT_FALSE(r.ok);
    // 166666 triangles leave ntr = 499998: the next one does not fit.
    EXPECT_EQ(r.total(), 499998);
    EXPECT_EQ(Message(), "The number of points (ntr+3) is higher than Max_Points: 500000!");
}

TEST(CalculateMesh, RefusesBadArguments) {
    Map3 map(4, 4, 4, 0.0f);
    std::vector<int> counts(1, 5);
    Matrix<float> points(4, 10);
    const std::vector<float> level{0.5f};
    EXPECT_TRUE(Calculate_Mesh(map.v, map.n, 0, level, "", counts, points));
    EXPECT_EQ(counts[0], 5);  // nothing touched
    Init_Err_Maps();
    EXPECT_FALSE(Calculate_Mesh(map.v, map.n, 1, level, "", counts, points, {std::nullopt, Vec3<int>{1, 0, 1}}));
    EXPECT_TRUE(ERR_Maps);
    Init_Err_Maps();
    EXPECT_FALSE(Calculate_Mesh(map.v, map.n, 2, std::vector<float>{0.1f, 0.2f}, "", counts, points));
    EXPECT_TRUE(ERR_Maps);
    Init_Err_Maps();
    EXPECT_FALSE(Calculate_Mesh(std::span<const float>(map.v).first(63), map.n, 1, level, "", counts, points));
    EXPECT_TRUE(ERR_Maps);
}

// ---- Extended maps -----------------------------------------------------------

TEST(LoadExtendedMap, ClosedCopyHalfBoxAndFoldedLimits) {
    Map3 map(4, 3, 2);
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i) map.at(i, j, k) = float(100 * k + 10 * j + i);
    std::vector<float> ext(5 * 4 * 3, -1.0f);
    auto at = [&](int i, int j, int k) { return ext[std::size_t((i - 1) + 5 * ((j - 1) + 4 * (k - 1)))]; };
    ASSERT_TRUE(LOAD_EXTENDEDMAP(map.v, map.n, {{{0, 1}, {0, 1}, {0, 1}}}, ext));
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 5; ++i)
                EXPECT_EQ(at(i, j, k), map.at(i == 5 ? 1 : i, j == 4 ? 1 : j, k == 3 ? 1 : k));
    // x from 0 to 0.5 in steps of 0.5/4: nodes 1, 2, 3 and the midpoints between.
    ASSERT_TRUE(LOAD_EXTENDEDMAP(map.v, map.n, {{{0, 0.5f}, {0, 1}, {0, 1}}}, ext));
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(at(i, 1, 1), 111.0f + 0.5f * float(i - 1), 1e-4f);
    // -0.5 to 1.5 along x: steps of 0.5 fold onto x = 0.5, 0, 0.5, 0, 0.5.
    ASSERT_TRUE(LOAD_EXTENDEDMAP(map.v, map.n, {{{-0.5f, 1.5f}, {0, 1}, {0, 1}}}, ext));
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(at(i, 2, 1), i % 2 == 1 ? 123.0f : 121.0f, 1e-4f) << i;
    // A box beyond the next cell reads the map periodically.
    ASSERT_TRUE(LOAD_EXTENDEDMAP(map.v, map.n, {{{2.0f, 3.0f}, {0, 1}, {-3.0f, -2.0f}}}, ext));
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(at(i, 1, 1), map.at(i == 5 ? 1 : i, 1, 1), 1e-4f);
    Init_Err_Maps();
    std::vector<float> small(59);
    EXPECT_FALSE(LOAD_EXTENDEDMAP(map.v, map.n, {{{0, 1}, {0, 1}, {0, 1}}}, small));
    EXPECT_TRUE(ERR_Maps);
}

TEST(MapBounds, LimitsAndWindowsThatAreNotFiniteOrFarOutAreRefused) {
    Map3 map(4, 4, 4, 1.0f);
    std::vector<float> ext(125);
    std::vector<int> counts(1);
    Matrix<float> points(4, 10), section(2, 2);
    const std::vector<float> level{0.5f};
    for (float bad : {std::nanf(""), INFINITY, -2000.0f, 1.0e9f}) {
        const Map_Limits limits{{{0.0f, bad}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
        Init_Err_Maps();
        EXPECT_FALSE(LOAD_EXTENDEDMAP(map.v, map.n, limits, ext)) << bad;
        EXPECT_TRUE(ERR_Maps);
        Init_Err_Maps();
        EXPECT_FALSE(Calculate_Mesh(map.v, map.n, 1, level, "", counts, points, {limits, std::nullopt})) << bad;
        EXPECT_TRUE(ERR_Maps);
        Init_Err_Maps();
        EXPECT_FALSE(Map_Section(map.v, map.n, 1, 1, {{{bad, 1.0f}, {0.0f, 1.0f}}}, {2, 2}, section)) << bad;
        EXPECT_TRUE(ERR_Maps);
    }
}

// ---- Peaks -------------------------------------------------------------------

Space_Group_Type Group(const char* symbol) {
    Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
    return g;
}

Cell_Type Cell(float a, float b, float c, float beta = 90.0f) {
    Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {90.0f, beta, 90.0f}, cell);
    return cell;
}

TEST(RefinePeakPosition, SymmetricNeighboursGiveTheGridPoint) {
    const Vec3<int> n{8, 6, 4};
    std::vector<int> map(8 * 6 * 4, 10);
    auto set = [&](int i, int j, int k, int v) { map[std::size_t((i - 1) + 8 * ((j - 1) + 6 * (k - 1)))] = v; };
    // Centre at (1, 3, 2); the neighbours at i = 0 wrap to i = 8.
    set(1, 3, 2, 900);
    for (int d : {-1, 1}) {
        set(1 + d == 0 ? 8 : 1 + d, 3, 2, 500);
        set(1, 3 + d, 2, 400);
        set(1, 3, 2 + d, 300);
    }
    const Vec3<float> p = Refine_Peak_Position(map, n, 1, 3, 2);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_FLOAT_EQ(p[1], 2.0f / 6.0f);
    EXPECT_FLOAT_EQ(p[2], 0.25f);
}

TEST(AddMapPeak, ImagesOnOppositeFacesAreOnePeak) {
    const Space_Group_Type p1 = Group("P 1");
    const Cell_Type cell = Cell(10, 10, 10);
    Matrix<float> peaks(4, 3);
    int n = 0;
    ASSERT_TRUE(Add_Map_Peak({0.999f, 0.5f, 0.5f, 5.0f}, p1, cell, n, peaks));
    ASSERT_TRUE(Add_Map_Peak({0.001f, 0.5f, 0.5f, 4.0f}, p1, cell, n, peaks));
    EXPECT_EQ(n, 1);
    // A P 21/c image of a listed peak, across the cell face, is that peak.
    const Space_Group_Type p21c = Group("P 21/c");
    Matrix<float> list(4, 2);
    int m = 0;
    ASSERT_TRUE(Add_Map_Peak({0.2f, 0.001f, 0.3f, 5.0f}, p21c, cell, m, list));
    // The inversion image of (0.2, -0.001, 0.3), 0.02 A from the listed peak.
    ASSERT_TRUE(Add_Map_Peak({0.8f, 0.001f, 0.7f, 5.0f}, p21c, cell, m, list));
    EXPECT_EQ(m, 1);
    ASSERT_TRUE(Add_Map_Peak({0.4f, 0.2f, 0.1f, 3.0f}, p21c, cell, m, list));
    EXPECT_EQ(m, 2);
    Init_Err_Maps();
    EXPECT_FALSE(Add_Map_Peak({0.1f, 0.1f, 0.1f, 1.0f}, p21c, cell, m, list));
    EXPECT_TRUE(ERR_Maps);
    EXPECT_EQ(m, 2);
    // A count beyond the list, or a position that is not finite.
    int beyond = 3;
    Init_Err_Maps();
    EXPECT_FALSE(Add_Map_Peak({0.1f, 0.1f, 0.1f, 1.0f}, p21c, cell, beyond, list));
    EXPECT_TRUE(ERR_Maps);
    Init_Err_Maps();
    Matrix<float> room(4, 3);
    int none = 0;
    EXPECT_FALSE(Add_Map_Peak({std::nanf(""), 0.1f, 0.1f, 1.0f}, p21c, cell, none, room));
    EXPECT_TRUE(ERR_Maps);
    EXPECT_EQ(none, 0);
}

TEST(SearchPeaks, SinglePeakTiesAbsoluteValuesAndErrors) {
    const Space_Group_Type p1 = Group("P 1");
    const Cell_Type cell = Cell(8, 8, 8);
    Map3 map(8, 8, 8, 0.0f);
    map.at(3, 4, 5) = 10.0f;
    Matrix<float> peaks(5, 4, 9.0f);
    int n = 4;
    ASSERT_TRUE(SEARCH_PEAKS(map.v, map.n, p1, cell, n, peaks));
    ASSERT_EQ(n, 1);  // more wanted than exist
    EXPECT_NEAR(peaks(0, 0), 0.25f, 1e-6f);
    EXPECT_NEAR(peaks(1, 0), 0.375f, 1e-6f);
    EXPECT_NEAR(peaks(2, 0), 0.5f, 1e-6f);
    EXPECT_EQ(peaks(3, 0), 10.0f);
    EXPECT_EQ(peaks(4, 0), 0.0f);  // rows beyond the fourth zeroed
    EXPECT_EQ(peaks(0, 1), 0.0f);
    // Two equal neighbours: only the one earlier in scan order is a maximum;
    // a deeper hole is found with absolute values, its value negative.
    map.at(4, 4, 5) = 10.0f;
    map.at(6, 6, 2) = -20.0f;
    n = 4;
    ASSERT_TRUE(SEARCH_PEAKS(map.v, map.n, p1, cell, n, peaks));
    ASSERT_EQ(n, 1);
    n = 4;
    ASSERT_TRUE(SEARCH_PEAKS(map.v, map.n, p1, cell, n, peaks, true));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(peaks(3, 0), -20.0f);
    EXPECT_NEAR(peaks(0, 0), 0.625f, 1e-6f);
    EXPECT_EQ(peaks(3, 1), 10.0f);
    // An all-zero map has no peak.
    Map3 zero(4, 4, 4, 0.0f);
    n = 2;
    EXPECT_TRUE(SEARCH_PEAKS(zero.v, zero.n, p1, cell, n, peaks));
    EXPECT_EQ(n, 0);
    // Errors: none wanted, a list too small, a value that is not finite.
    struct Case { int wanted; std::size_t cols; bool nan; };
    for (const Case& c : {Case{0, 4, false}, Case{5, 4, false}, Case{2, 4, true}}) {
        Map3 m = map;
        if (c.nan) m.at(1, 1, 1) = std::nanf("");
        Matrix<float> list(4, c.cols);
        n = c.wanted;
        EXPECT_FALSE(SEARCH_PEAKS(m.v, m.n, p1, cell, n, list));
        EXPECT_TRUE(ERR_Maps);
        EXPECT_EQ(n, 0);
    }
}

TEST(MapStatistics, OnesKnownSeriesLargeOffsetAndEmptyMaps) {
    float mx = 0, mn = 0, mean = 0, sd = 0;
    ASSERT_TRUE(Map_Statistics(std::vector<float>(27, 1.0f), {3, 3, 3}, mx, mn, mean, sd));
    EXPECT_EQ(mx, 1.0f);
    EXPECT_EQ(mn, 1.0f);
    EXPECT_EQ(mean, 1.0f);
    EXPECT_EQ(sd, 0.0f);
    // 1 .. 60: mean 30.5, population variance (60^2 - 1) / 12.
    std::vector<float> series(60);
    for (int i = 0; i < 60; ++i) series[std::size_t(i)] = float(i + 1);
    ASSERT_TRUE(Map_Statistics(series, {5, 4, 3}, mx, mn, mean, sd));
    EXPECT_EQ(mx, 60.0f);
    EXPECT_EQ(mn, 1.0f);
    EXPECT_FLOAT_EQ(mean, 30.5f);
    EXPECT_FLOAT_EQ(sd, std::sqrt(3599.0f / 12.0f));
    // A million values 1000 +- 1: standard deviation 1 exactly, which sums of
    // squares in single precision would lose.
    std::vector<float> offset(100 * 100 * 100);
    for (std::size_t i = 0; i < offset.size(); ++i) offset[i] = i % 2 ? 1001.0f : 999.0f;
    ASSERT_TRUE(Map_Statistics(offset, {100, 100, 100}, mx, mn, mean, sd));
    EXPECT_FLOAT_EQ(mean, 1000.0f);
    EXPECT_NEAR(sd, 1.0f, 1e-5f);
    // An empty extent leaves the outputs.
    mx = mn = mean = sd = 7.0f;
    EXPECT_FALSE(Map_Statistics({}, {0, 3, 3}, mx, mn, mean, sd));
    EXPECT_TRUE(ERR_Maps);
    EXPECT_EQ(Message(), "Some dimension on Rho is zero");
    EXPECT_EQ(mx + mn + mean + sd, 28.0f);
    EXPECT_FALSE(Map_Statistics(std::vector<float>(26, 1.0f), {3, 3, 3}, mx, mn, mean, sd));
    EXPECT_EQ(mx, 7.0f);
}

// ---- Density synthesis ---------------------------------------------------

using CD = std::complex<double>;
constexpr double Two_Pi = 2.0 * std::numbers::pi;

// Point atoms at every image of a few sites: F(h) = sum exp(+2 pi i h.x)
// over the images, worked out for each h on its own (no symmetry used).
struct Point_Structure {
    std::vector<Vec3<double>> images;
    Point_Structure(const Space_Group_Type& g, const std::vector<Vec3<float>>& sites) {
        for (const auto& s : sites)
            for (int o = 0; o < g.Multiplicity; ++o) {
                const Vec3<float> p = LTCX_Crystallographic_Symmetry::ApplySO(g.SymOp[std::size_t(o)], s);
                images.push_back({p[0], p[1], p[2]});
            }
    }
    CD F(const Vec3<int>& h) const {
        CD f = 0;
        for (const auto& x : images) f += std::polar(1.0, Two_Pi * (h[0] * x[0] + h[1] * x[1] + h[2] * x[2]));
        return f;
    }
};

// The largest difference, relative to the largest value, between the map and
// the direct sum of coef(h) exp(-2 pi i h.x) over every h of the box
// |h_i| <= reach; the synthesis gets one index of each set {+-h R} only.
double Synthesis_Error(const Space_Group_Type& g, const std::function<CD(const Vec3<int>&)>& coef, int reach,
                       const Vec3<int>& n, bool shifts, float f0 = 0.0f, float scale = 1.0f) {
    const int side = 2 * reach + 1;
    std::vector<CD> table(std::size_t(side) * side * side);
    auto at = [&](int h, int k, int l) -> CD& {
        return table[std::size_t((h + reach) + side * ((k + reach) + side * (l + reach)))];
    };
    for (int h = -reach; h <= reach; ++h)
        for (int k = -reach; k <= reach; ++k)
            for (int l = -reach; l <= reach; ++l) at(h, k, l) = coef({h, k, l});
    std::vector<Fourier_Coefficient> list;
    std::set<std::array<int, 3>> seen;
    for (int h = -reach; h <= reach; ++h)
        for (int k = -reach; k <= reach; ++k)
            for (int l = -reach; l <= reach; ++l) {
                const Vec3<int> hkl{h, k, l};
                if (seen.count(hkl)) continue;
                for (int o = 0; o < g.Multiplicity; ++o) {
                    const auto& R = g.SymOp[std::size_t(o)].Rotation;
                    Vec3<int> e{};
                    for (int j = 0; j < 3; ++j) e[j] = h * R[0][j] + k * R[1][j] + l * R[2][j];
                    seen.insert(e);
                    seen.insert({-e[0], -e[1], -e[2]});
                }
                const CD c = at(h, k, l);
                list.push_back({hkl, std::complex<float>(float(c.real()), float(c.imag()))});
            }
    std::vector<float> rho(std::size_t(n[0]) * n[1] * n[2], -99.0f);
    EXPECT_TRUE(Fourier_Synthesis(list, g, shifts, n, f0, scale, rho)) << Message();
    double err = 0, big = 0;
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x) {
                CD sum = 0;
                for (int h = -reach; h <= reach; ++h)
                    for (int k = -reach; k <= reach; ++k)
                        for (int l = -reach; l <= reach; ++l)
                            sum += at(h, k, l) *
                                   std::polar(1.0, -Two_Pi * (double(h * x) / n[0] + double(k * y) / n[1] +
                                                               double(l * z) / n[2]));
                const double want = scale * (f0 + sum.real());
                err = std::max(err, std::abs(rho[std::size_t(x + n[0] * (y + n[1] * z))] - want));
                big = std::max(big, std::abs(want));
            }
    return err / big;
}

TEST(FourierSynthesis, PointAtomsGiveTheDirectSumOverAllIndices) {
    // Coefficients spread by the group, their phase shifts (screw axes, glide
    // planes, the diamond glides' quarter translations) and the Patterson's
    // unshifted |F|^2, on grids with unequal sides; one box is cut just
    // short of half the grid on every side.
    struct Case {
        const char* symbol;
        std::vector<Vec3<float>> sites;
        int reach;
        Vec3<int> n;
    };
    for (const Case& c : {Case{"P 21/c", {{0.11f, 0.23f, 0.37f}, {0.41f, 0.07f, 0.19f}}, 3, {8, 16, 32}},
                          Case{"P 21/c", {{0.31f, 0.13f, 0.77f}}, 3, {8, 8, 8}},
                          Case{"F d -3 m", {{0.13f, 0.02f, 0.29f}}, 4, {16, 16, 16}},
                          Case{"P 43 21 2", {{0.21f, 0.34f, 0.06f}}, 3, {16, 8, 8}}}) {
        Space_Group_Type g;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(c.symbol, g);
        const Point_Structure atoms(g, c.sites);
        auto F = [&](const Vec3<int>& h) { return atoms.F(h); };
        auto F2 = [&](const Vec3<int>& h) { return CD(std::norm(atoms.F(h))); };
        EXPECT_LT(Synthesis_Error(g, F, c.reach, c.n, true), 2e-6) << c.symbol;
        EXPECT_LT(Synthesis_Error(g, F2, c.reach, c.n, false, 3.0f, 0.5f), 2e-6) << c.symbol << " Patterson";
    }
}

TEST(FourierSynthesis, LaterValuesReplaceEarlierOnesAndIndicesWrapRound) {
    // P 1 on an 8 x 4 x 4 grid, x = i/8, y = j/4: two values for one point
    // (the later one and its mate stay), an index beyond the grid (9 is 1),
    // the Nyquist index 4 (its own mate: the conjugate is written last, only
    // the real part shows; off the axis its mate is another point) and F000
    // with an imaginary part that no real map has.
    Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", g);
    const Vec3<int> n{8, 4, 4};
    using C = std::complex<float>;
    struct Case {
        std::vector<Fourier_Coefficient> list;
        std::function<double(int, int)> rho;  // the same for every z
    };
    const C a(1.0f, 2.0f), b(-0.5f, 1.5f);
    auto wave = [](C c, double phase) { return 2 * (CD(c) * std::polar(1.0, phase)).real(); };
    const std::vector<Case> cases = {
        {{{{1, 0, 0}, a}, {{-1, 0, 0}, b}}, [&](int i, int) { return wave(b, Two_Pi * i / 8); }},
        {{{{9, 0, 0}, a}}, [&](int i, int) { return wave(a, -Two_Pi * i / 8); }},
        {{{{4, 0, 0}, a}}, [&](int i, int) { return a.real() * (i % 2 ? -1.0 : 1.0); }},
        {{{{4, 1, 0}, a}}, [&](int i, int j) { return wave(a, -Two_Pi * j / 4) * (i % 2 ? -1.0 : 1.0); }},
        {{{{0, 0, 0}, a}}, [&](int, int) { return a.real(); }},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<float> rho(128);
        ASSERT_TRUE(Fourier_Synthesis(cases[c].list, g, true, n, 0.0f, 1.0f, rho));
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 8; ++i)
                    ASSERT_NEAR(rho[std::size_t(i + 8 * (j + 4 * k))], cases[c].rho(i, j), 1e-5)
                        << c << " " << i << " " << j;
    }
}

TEST(FourierSynthesis, SameMapOnAnyNumberOfThreads) {
    Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 21/c", g);
    std::vector<Fourier_Coefficient> list;
    for (int h = -10; h <= 10; ++h)
        for (int k = 0; k <= 10; ++k)
            for (int l = 0; l <= 10; ++l)  // equivalents included: the order decides
                list.push_back({{h, k, l}, std::polar(float(1 + (h * 7 + k * 3 + l) % 11), 0.1f * float(h + 2 * k - l))});
    const Vec3<int> n{64, 64, 32};
    std::vector<float> one(std::size_t(n[0]) * n[1] * n[2]), many(one.size());
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    ASSERT_TRUE(Fourier_Synthesis(list, g, true, n, 0.0f, 1.0f, one));
    omp_set_num_threads(std::max(saved, 5));
    ASSERT_TRUE(Fourier_Synthesis(list, g, true, n, 0.0f, 1.0f, many));
    omp_set_num_threads(saved);
    EXPECT_EQ(one, many);
}

TEST(FourierSynthesis, RefusesGridsItCannotTransformAndSmallMaps) {
    Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", g);
    const std::vector<Fourier_Coefficient> list = {{{1, 0, 0}, {1.0f, 0.0f}}};
    for (const Vec3<int> n : {Vec3<int>{12, 8, 8}, Vec3<int>{1, 8, 8}, Vec3<int>{8, 0, 8}}) {
        std::vector<float> rho(1000, 7.0f);
        EXPECT_FALSE(Fourier_Synthesis(list, g, true, n, 0.0f, 1.0f, rho));
        EXPECT_TRUE(ERR_Maps);
        EXPECT_EQ(Message(), " Fourier_Synthesis: the grid sides must be powers of two (nx >= 2)");
        EXPECT_EQ(rho, std::vector<float>(1000, 7.0f));
    }
    std::vector<float> rho(511, 7.0f);
    EXPECT_FALSE(Fourier_Synthesis(list, g, true, {8, 8, 8}, 0.0f, 1.0f, rho));
    EXPECT_EQ(Message(), " Fourier_Synthesis: the map holds fewer values than the grid");
    EXPECT_EQ(rho, std::vector<float>(511, 7.0f));
}

}  // namespace
}  // namespace LTCX_Maps_Calculations
