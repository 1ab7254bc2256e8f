// Convex hulls: the cube and tetrahedron drawn, outward normals, the
// failure texts and a point inside the others.
#include "vistaro/hull.hpp"

#include <gtest/gtest.h>

#include "ui/recording_kit.hpp"

using namespace Vistaro;
using LTCX_UI::Model_Op;

namespace {
// What one hull left in the recording: its triangles kept whole for their points and normals, its
// edge segments counted, and the number of commands of whatever kind, so that a failed hull can be
// held to zero.
struct Drawn {
    std::vector<LTCX_UI::Flat_Primitive> triangles;
    std::size_t edges = 0;
    std::size_t commands = 0;
};

// Draws the hull into a list of its own and tallies the flattened list. The state is passed by
// reference because the tests read the error flag and message from it after the call.
Drawn Hull_Of(Hull_State& h, const std::vector<float>& pts, int dimension = 3) {
    LTCX_UI::Recording_Kit kit;
    LTCX_UI::List_Id id = kit.New_Model_List();
    kit.Begin_Model_List(id);
    chull3D(h, kit, dimension, pts, {0, 0, 1, 1}, true, {0, 0, 0}, 1.5f);
    kit.End_Model_List();
    Drawn d;
    for (auto& p : LTCX_UI::Flatten_Model(kit.Model(), id)) {
        ++d.commands;
        if (p.op == Model_Op::Triangles) d.triangles.push_back(p);
        // Two points make a segment, so 24 points count as 12 edges however they are spread over
        // commands.
        if (p.op == Model_Op::Lines) d.edges += p.points.size() / 2;
    }
    return d;
}
}  // namespace

TEST(Hull, CubeHasTwelveTrianglesAndTwelveDrawnEdges) {
    Hull_State h;
    std::vector<float> cube;
    // The three bits of k are the corner's coordinates: k = 5 gives (1, 0, 1).
    for (int k = 0; k < 8; ++k) cube.insert(cube.end(), {float(k & 1), float((k >> 1) & 1), float((k >> 2) & 1)});
    cube.insert(cube.end(), {0.5f, 0.4f, 0.6f});  // inside: never a corner
    auto d = Hull_Of(h, cube);
    EXPECT_FALSE(h.hull_error);
    // Six square faces of two triangles each. The 12 edges below leave out the six face diagonals.
    EXPECT_EQ(d.triangles.size(), 12u);
    EXPECT_EQ(d.edges, 12u);
    for (auto& t : d.triangles)
        for (auto& p : t.points) EXPECT_FALSE(p[0] == 0.5 && p[1] == 0.4f);
}

TEST(Hull, TetrahedronNormalsPointOutwards) {
    Hull_State h;
    // The corners sum to zero, so the origin is the centre and each face's centroid is itself an
    // outward direction to test the normal against.
    auto d = Hull_Of(h, {1, 1, 1, 1, -1, -1, -1, 1, -1, -1, -1, 1});
    ASSERT_EQ(d.triangles.size(), 4u);
    EXPECT_EQ(d.edges, 6u);
    for (auto& t : d.triangles) {
        double cx = 0, cy = 0, cz = 0;
        for (auto& p : t.points) cx += p[0] / 3, cy += p[1] / 3, cz += p[2] / 3;
        EXPECT_GT(t.normals[0][0] * cx + t.normals[0][1] * cy + t.normals[0][2] * cz, 0);
    }
}

TEST(Hull, FailuresDrawNothing) {
    struct Case {
        std::vector<float> pts;
        int dimension;
        const char* message;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, " At least 4 points are required for 3D convex Hull"},
        {{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 3, "The Hull is coplanar."},
        {{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, 3, "All points are colinear."},
        {{0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1}, 4, " Points not of dimension 3"},
    };
    for (const Case& c : cases) {
        Hull_State h;
        auto d = Hull_Of(h, c.pts, c.dimension);
        EXPECT_TRUE(h.hull_error) << c.message;
        EXPECT_EQ(h.hull_message, c.message);
        EXPECT_EQ(d.commands, 0u) << c.message;
    }
}
