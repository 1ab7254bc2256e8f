/*
 * The tests run the axis search, the choice of a conventional cell and the family classification
 * on lattices whose symmetry is known beforehand. A cell is built from lengths and angles, reduced
 * to a primitive one where the lattice is centred, searched for twofold axes, and the result is
 * handed on to the conventional-cell routine. The determinant of the returned integer matrix and
 * the cell volume then cross-check each other. One test fills the axis record by hand to reach a
 * failure branch directly, and the family test needs no axes at all.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "crystal/cell_reduction.hpp"
#include "math/math_3d.hpp"

using namespace LTCX_Crystal_Metrics;

namespace {

// A rejected metric fails the calling test but does not stop it, since the expectation is not
// fatal.
Cell_Type Make(Vec3<float> l, Vec3<float> a) {
    Cell_Type c;
    EXPECT_TRUE(Set_Crystal_Cell(l, a, c));
    return c;
}

// Gives the primitive cell of a centred one; the transformation is dropped because the tests need
// just the metric.
Cell_Type Primitive(const char* type, const Cell_Type& c) {
    Cell_Type p;
    Mat3<float> t;
    Get_Primitive_Cell(type, c, p, t);
    return p;
}

}  // namespace

TEST(TwofoldAxes, CountsAndConventionalCellsOfEachLattice) {
    struct Case {
        const char* name;
        Cell_Type cell;
        int axes;
        const char* message;
        int det;
    };
    const Cell_Type cubic = Make({4, 4, 4}, {90, 90, 90});
    const Case cases[] = {
        {"cubic P", cubic, 9, "Cubic, Primitive cell", 1},
        {"cubic I", Primitive("I", cubic), 9, "Cubic, I-centred cell", 2},
        {"cubic F", Primitive("F", cubic), 9, "Cubic, F-centred cell", 4},
        {"tetragonal", Make({4, 4, 7}, {90, 90, 90}), 5, "Tetragonal, Primitive cell", 1},
        {"tetragonal I", Primitive("I", Make({4, 4, 7}, {90, 90, 90})), 5, "Tetragonal, I-centred cell", 2},
        {"hexagonal", Make({3, 3, 5}, {90, 90, 120}), 7, "Hexagonal, Primitive cell", 1},
        {"orthorhombic", Make({4, 5, 6}, {90, 90, 90}), 3, "Orthorhombic, Primitive cell", 1},
        {"orthorhombic C", Primitive("C", Make({4, 5, 6}, {90, 90, 90})), 3, "Orthorhombic, C-centred cell",
         2},
        {"monoclinic", Make({5, 7, 9}, {90, 110, 90}), 1, "Monoclinic, primitive cell", 1},
    };
    for (const auto& c : cases) {
        Twofold_Axes_Type tw;
        Get_Twofold_Axes(c.cell, 3.0f, tw);
        ASSERT_EQ(tw.count, c.axes) << c.name;
        // Ascending length is a rule the cell choice relies on when it picks the shortest axes
        // first.
        for (int k = 1; k < tw.count; ++k) EXPECT_LE(tw.length[k - 1], tw.length[k]) << c.name;
        Cell_Type conv;
        Mat3<int> trans;
        std::string message;
        bool ok = false;
        Get_Conventional_Cell(tw, conv, trans, message, ok);
        ASSERT_TRUE(ok) << c.name << ": " << message;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(LTCX_Math_3D::Determ_A_I(trans), c.det) << c.name;
        // The determinant must also be the volume ratio: the primitive cell of the 4 A
        // body-centred cube has volume 32, and 2 x 32 gives back 64.
        EXPECT_NEAR(conv.volume, c.det * c.cell.volume, 1e-3 * conv.volume) << c.name;
    }
    // bcc: the conventional cube itself.
    Twofold_Axes_Type tw;
    Get_Twofold_Axes(Primitive("I", cubic), 3.0f, tw);
    Cell_Type conv;
    Mat3<int> trans;
    std::string message;
    bool ok = false;
    Get_Conventional_Cell(tw, conv, trans, message, ok);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(conv.lengths[i], 4.0f, 1e-4);
        EXPECT_NEAR(conv.angles[i], 90.0f, 1e-3);
    }
}

TEST(TwofoldAxes, TriclinicHasNoneAndRhombohedralThree) {
    Twofold_Axes_Type tw;
    Get_Twofold_Axes(Make({5.1f, 6.3f, 7.2f}, {81.0f, 77.0f, 69.0f}), 3.0f, tw);
    EXPECT_EQ(tw.count, 0);
    Cell_Type conv;
    Mat3<int> trans;
    std::string message;
    // Starts as the opposite of the expected result, so that the false must come from the call.
    bool ok = true;
    Get_Conventional_Cell(tw, conv, trans, message, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "Wrong number of two-fold axes!   0");

    // The same record is used again, so this also relies on the search clearing the earlier
    // result.
    Get_Twofold_Axes(Make({5, 5, 5}, {80, 80, 80}), 3.0f, tw);
    ASSERT_EQ(tw.count, 3);
    Get_Conventional_Cell(tw, conv, trans, message, ok);
    ASSERT_TRUE(ok) << message;
    // The hexagonal cell of a rhombohedral lattice holds three lattice points.
    EXPECT_EQ(std::abs(LTCX_Math_3D::Determ_A_I(trans)), 3);
    EXPECT_NE(message.find("Rhombohedral"), std::string::npos) << message;
    EXPECT_NEAR(conv.angles[2], 120.0f, 0.01);
}

TEST(GetCrystFamily, ClassifiesByTheMetricWhicheverAxisIsUnique) {
    struct Case {
        Vec3<float> l, a;
        const char *family, *system;
    };
    const Case cases[] = {
        {{5, 5, 7}, {90, 90, 120}, "Hexagonal", "Hexagonal"},
        {{5, 5, 5}, {80, 80, 80}, "Hexagonal", "Trigonal"},
        {{5, 5, 5}, {90, 90, 90}, "Cubic", "Cubic"},
        {{5, 5, 7}, {90, 90, 90}, "Tetragonal", "Tetragonal"},
        {{5, 6, 5}, {90, 90, 90}, "Tetragonal", "Tetragonal"},  // unique axis b
        {{5, 6, 7}, {90, 90, 90}, "Orthorhombic", "Orthorhombic"},
        {{5, 6, 7}, {90, 100, 90}, "Monoclinic", "Monoclinic"},
        {{5, 6, 7}, {100, 90, 90}, "Monoclinic", "Monoclinic"},  // unique axis a
        {{5, 6, 7}, {80, 80, 100}, "Triclinic", "Triclinic"},    // alpha = beta, not 90
        {{5, 6, 7}, {80, 80, 80}, "Triclinic", "Triclinic"},
    };
    for (const auto& c : cases) {
        std::string family, symbol, system;
        Get_Cryst_Family(Make(c.l, c.a), family, symbol, system);
        EXPECT_EQ(family, c.family) << c.l[1] << " " << c.a[0] << c.a[1] << c.a[2];
        EXPECT_EQ(system, c.system);
    }
}

TEST(ConventionalCell, TetragonalSearchStaysWithinTheStoredAxes) {
    // Five axes, every one of them in a 45-degree pair: no c axis to pick.
    Twofold_Axes_Type tw;
    tw.count = 5;
    const float r = std::sqrt(0.5f);
    const Vec3<float> v[5] = {{1, 0, 0}, {r, r, 0}, {0, 1, 0}, {-r, r, 0}, {r, 0, r}};
    const Vec3<int> d[5] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {1, 0, 1}};
    for (int k = 0; k < 5; ++k) {
        // These are the fields the five-axis branch reads: Cartesian axes for the angles, lengths
        // to choose the shorter of a pair, and integer directions for the result.
        tw.cart_axes[k] = v[k];
        tw.direct_axes[k] = d[k];
        tw.length[k] = 1.0f;
    }
    tw.a = {1, 0, 0};
    tw.b = {0, 1, 0};
    tw.c = {0, 0, 1};
    Cell_Type conv;
    Mat3<int> trans;
    std::string message;
    bool ok = true;
    // Axes 0 and 2 are accepted as a and b, so the call gets past the a-b check and fails on c.
    Get_Conventional_Cell(tw, conv, trans, message, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "The c-axis of a tetragonal cell was not found!");
}
