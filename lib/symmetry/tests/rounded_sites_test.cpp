// Sites written to four decimals near a special position against the exact
// multiplicities (International Tables, checked with cctbx's site_symmetry).
#include <gtest/gtest.h>

#include <array>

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
