// Sites written to four decimals near a special position against the exact
// multiplicities (International Tables, checked with cctbx's site_symmetry).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "math/math_general.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

struct Rounded_Site {
    const char* group;
    Vec3<float> x;
    int mult;  // of the exact site, or of the general position it is not
};

const Rounded_Site Sites[] = {
    {"P 63/m m c", {0.3333f, 0.6667f, 0.25f}, 2},    // 2c
    {"P 63/m m c", {0.3333f, 0.6667f, 0.75f}, 2},    // 2d
    {"P 63/m m c", {0.3333f, 0.6667f, 0.0621f}, 4},  // 4f
    {"P 63/m m c", {0.1234f, 0.2469f, 0.25f}, 6},    // 6h x,2x,1/4, 2x rounded apart
    {"P 63/m m c", {0.8333f, 0.6667f, 0.0625f}, 12}, // 12k x,2x,z
    {"P 6/m m m", {0.1667f, 0.3333f, 0.0f}, 6},      // 6l x,2x,0
    {"P 6/m m m", {0.333f, 0.667f, 0.5f}, 2},        // 2d to three decimals
    {"P -3 m 1", {0.3333f, 0.6667f, 0.2194f}, 2},    // 2d, brucite's O
    {"P 3", {0.6667f, 0.3333f, 0.1f}, 1},            // 1c on the threefold axis
    {"R -3 m", {0.5f, 0.5f, 0.1667f}, 18},           // 18h x,-x,z
    {"F d -3 m:2", {0.2625f, 0.2625f, 0.2625f}, 32}, // 32e x,x,x
    {"F m -3 m", {0.25f, 0.25f, 0.25f}, 8},          // 8c
    {"P a -3", {0.3852f, 0.3852f, 0.3852f}, 8},      // 8c x,x,x
    {"I 41/a:2", {0.0f, 0.25f, 0.625f}, 4},          // 4b on the fourfold inversion axis
    {"I 41/a:2", {0.0f, 0.25f, 0.1f}, 8},            // 8e on the twofold axis
    {"C 1 2/c 1", {0.0f, 0.1234f, 0.25f}, 4},        // 4e on the twofold axis
    // 0.001 off the mirror z = 1/4, the image 0.002 away: general, not merged.
    {"P 63/m m c", {0.3333f, 0.6667f, 0.251f}, 4},
    {"P 63/m m c", {0.1234f, 0.2469f, 0.251f}, 12},
    {"P 63/m m c", {0.1234f, 0.2488f, 0.0621f}, 24},
};

}  // namespace

TEST(RoundedSites, MultiplicityOrbitAndStabiliserAgree) {
    for (const auto& c : Sites) {
        SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.x[0]) + " " + std::to_string(c.x[1]) + " " +
                     std::to_string(c.x[2]));
        Space_Group_Type g;
        Set_SpaceGroup(c.group, g);
        ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
        EXPECT_EQ(Get_Multip_Pos(c.x, g), c.mult);
        std::array<Vec3<float>, 192> orbit{};
        int mult = 0;
        {
            const LTCX_Math_General::Scoped_Epsg tolerance(Site_Tolerance);
            Get_Orbit(c.x, g, mult, orbit);
        }
        EXPECT_EQ(mult, c.mult);
        std::array<int, 192> ops{};
        std::array<Vec3<float>, 192> shifts{};
        int order = 0;
        Get_Stabilizer(c.x, g, order, ops, shifts);
        EXPECT_EQ(order * c.mult, g.Multiplicity);
    }
    EXPECT_FLOAT_EQ(LTCX_Math_General::Epss_Val(), 1.0e-5f);
}

// Sites between half and one tolerance off a special position, where the
// images of the site lie on both sides of the tolerance (I 4/m: the
// fourfold's image of (0.0008,0,0) lies within 0.001 of it, the inversion's
// 0.0016 away). Each is on the position or off it: its multiplicity is the
// position's (International Tables) or the general one's, times its
// stabiliser's order the group's, its orbit that many points, and its
// stabiliser a group.
TEST(RoundedSites, HalfToOneToleranceOffIsOnThePositionOrOffIt) {
    struct Band_Site {
        const char* group;
        Vec3<float> x;
        int on, off;  // the position's multiplicity and the site's off it
    };
    const Band_Site sites[] = {
        {"I 4/m", {0.0006f, 0, 0}, 2, 8},  // 2a, or 8h x,y,0
        {"I 4/m", {0.0007f, 0, 0}, 2, 8},
        {"I 4/m", {0.0008f, 0, 0}, 2, 8},
        {"I 4/m", {0.0009f, 0, 0}, 2, 8},
        {"P 6/m c c", {0.333333f, 0.667507f, -0.0046f}, 8, 24},  // 8h 1/3,2/3,z, or general
        {"P -3", {0.3338f, 0.6662f, 0.1f}, 2, 6},                // 2d 1/3,2/3,z, or general
        {"I -4 3 d", {0.1007f, 0.1f, 0.0994f}, 16, 48},          // 16c x,x,x, or general
    };
    for (const auto& c : sites) {
        SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.x[0]) + " " + std::to_string(c.x[1]) + " " +
                     std::to_string(c.x[2]));
        Space_Group_Type g;
        Set_SpaceGroup(c.group, g);
        ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
        const int m = Get_Multip_Pos(c.x, g);
        EXPECT_TRUE(m == c.on || m == c.off) << m;
        std::array<int, 192> ops{};
        std::array<Vec3<float>, 192> shifts{};
        int order = 0;
        Get_Stabilizer(c.x, g, order, ops, shifts);
        EXPECT_EQ(m * order, g.Multiplicity);
        std::array<Vec3<float>, 192> orbit{};
        int mult = 0;
        {
            const LTCX_Math_General::Scoped_Epsg tolerance(Site_Tolerance);
            Get_Orbit(c.x, g, mult, orbit);
        }
        EXPECT_EQ(mult, m);
        // Closed: the product of two elements (operator and shift) is one.
        for (int a = 0; a < order; ++a)
            for (int b = 0; b < order; ++b) {
                const auto& A = g.SymOp[std::size_t(ops[a] - 1)];
                const auto& B = g.SymOp[std::size_t(ops[b] - 1)];
                Mat3<int> r{};
                Vec3<float> t{};
                for (int p = 0; p < 3; ++p) {
                    t[p] = A.Translation[p] + shifts[a][p];
                    for (int q = 0; q < 3; ++q) {
                        for (int k = 0; k < 3; ++k) r[p][q] += A.Rotation[p][k] * B.Rotation[k][q];
                        t[p] += float(A.Rotation[p][q]) * (B.Translation[q] + shifts[b][q]);
                    }
                }
                bool found = false;
                for (int e = 0; e < order && !found; ++e) {
                    const auto& E = g.SymOp[std::size_t(ops[e] - 1)];
                    found = E.Rotation == r;
                    for (int p = 0; p < 3 && found; ++p) found = std::fabs(E.Translation[p] + shifts[e][p] - t[p]) < 1e-4f;
                }
                EXPECT_TRUE(found) << "operators " << ops[a] << " and " << ops[b];
            }
    }
}
