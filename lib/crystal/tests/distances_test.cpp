#include "crystal/distances.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "symmetry/space_group_builder.hpp"
#include "test_fixtures.hpp"

using namespace LTCX_Distances_Angles;
using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

using Test_Fixtures::Atoms;

struct NaCl : ::testing::Test {
    Cell_Type cell;
    Space_Group_Type g;
    Atom_List_Type atoms = Atoms({{"Na", {0, 0, 0}}, {"Cl", {0.5f, 0.5f, 0.5f}}});
    void SetUp() override {
        ASSERT_TRUE(Set_Crystal_Cell({5.64f, 5.64f, 5.64f}, {90, 90, 90}, cell));
        Set_SpaceGroup("F m -3 m", g);
        ASSERT_EQ(g.Multiplicity, 192);
    }
};

// Distance in a general cell from the metric, in double precision: an
// expression that does not depend on any Cartesian frame.
double Metric_Distance(const std::array<double, 6>& p, const std::array<double, 3>& dx) {
    const double r = M_PI / 180.0;
    const double ca = std::cos(p[3] * r), cb = std::cos(p[4] * r), cg = std::cos(p[5] * r);
    const double a = p[0] * dx[0], b = p[1] * dx[1], c = p[2] * dx[2];
    return std::sqrt(a * a + b * b + c * c + 2 * a * b * cg + 2 * a * c * cb + 2 * b * c * ca);
}

}  // namespace

TEST_F(NaCl, SixChlorinesAroundSodiumInBothSearches) {
    for (bool sigma : {false, true}) {
        if (sigma)
            Calc_Distances_Angles_Sigma(3.0f, 3.0f, cell, g, atoms);
        else
            Calc_Distances_Angles(3.0f, 3.0f, cell, g, atoms);
        EXPECT_FALSE(ERR_Geometry);
        ASSERT_EQ(Coord_Tables.Num_Atoms, 2);
        for (int i = 1; i <= 2; ++i) {
            ASSERT_EQ(Coord_Tables.Count(i), 6) << "atom " << i << " sigma " << sigma;
            for (int s = 1; s <= 6; ++s) {
                EXPECT_NEAR(Coord_Tables.Dist(s, i), 2.82f, 1e-4f);
                EXPECT_EQ(Coord_Tables.Atom(s, i), 3 - i);
                EXPECT_EQ(Coord_Tables.Op(s, i) != 0, sigma);
            }
        }
        // Unused slots hold 0 (callers read all of them).
        EXPECT_EQ(Coord_Tables.Atom(7, 1), 0);
        EXPECT_EQ(Coord_Tables.Dist(Coord_Tables.Max_Coord, 2), 0.0f);
    }
}

TEST_F(NaCl, TwelveSodiumsAtFaceDiagonalAndListing) {
    std::ostringstream out;
    Calc_Distances_Angles(4.0f, 3.0f, cell, g, atoms, &out);
    // 6 Cl at a/2 and 12 Na at a/sqrt(2) = 3.988.
    ASSERT_EQ(Coord_Tables.Count(1), 18);
    int na = 0;
    for (int s = 1; s <= 18; ++s)
        if (Coord_Tables.Atom(s, 1) == 1) {
            ++na;
            EXPECT_NEAR(Coord_Tables.Dist(s, 1), 5.64f / std::sqrt(2.0f), 1e-4f);
        }
    EXPECT_EQ(na, 12);
    const std::string t = out.str();
    EXPECT_NE(t.find("    Distances less than  4.0000  to atom: Na     0.0000  0.0000  0.0000"),
              std::string::npos);
    EXPECT_NE(t.find(" => Symmetry operators combined with inversion centre:"), std::string::npos);
    // Cl-Na-Cl angles: 90 and 180 (angles only among neighbours within 3 A).
    EXPECT_NE(t.find("):  90.000"), std::string::npos);
    EXPECT_NE(t.find("): 180.000"), std::string::npos);
}

TEST(Distances, CentricGroupWithOffOriginCentreKeepsInvertedImages) {
    // P n n n, origin on 222: the inversion is at 1/4,1/4,1/4, outside the reduced set.
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({6, 7, 8}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P n n n:1", g);
    ASSERT_EQ(g.Multiplicity, 8);
    ASSERT_EQ(g.Centre_Code, 0);
    auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"O2", {0.3f, 0.05f, 0.4f}}});
    Calc_Distances_Angles(4.5f, 0.0f, cell, g, atoms);
    const auto plain = Coord_Tables;
    Calc_Distances_Angles_Sigma(4.5f, 0.0f, cell, g, atoms);
    for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(plain.Count(i), Coord_Tables.Count(i));
        for (int s = 1; s <= plain.Count(i); ++s)
            EXPECT_NEAR(plain.Dist(s, i), Coord_Tables.Dist(s, i), 1e-4f);
    }
}

TEST(Distances, MonoclinicDistanceAndAngleByHand) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({5, 6, 7}, {90, 110, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    auto atoms =
        Atoms({{"O", {0, 0, 0}}, {"A", {0.2f, 0, 0}}, {"B", {0, 0, 0.2f}}, {"C", {0.2f, 0.1f, 0.3f}}});
    std::ostringstream out;
    Calc_Distances_Angles(2.5f, 2.5f, cell, g, atoms, &out);
    // O-A = 1.0, O-B = 1.4, O-C^2 = 1 + 0.36 + 4.41 + 2*1*2.1*cos(110) = 4.33352.
    ASSERT_GE(Coord_Tables.Count(1), 3);
    EXPECT_NEAR(Coord_Tables.Dist(1, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(Coord_Tables.Dist(2, 1), 1.4f, 1e-5f);
    EXPECT_NEAR(Coord_Tables.Dist(3, 1), std::sqrt(4.33352f), 1e-4f);
    // The angle A-O-B is beta.
    EXPECT_NE(out.str().find("    (A    )-(O    )-(B    ): 110.000"), std::string::npos) << out.str();
}

TEST(Distances, SigmasAgreeWithFiniteDifferencesInBothFrames) {
    const Vec3<float> len{5.1f, 6.2f, 7.3f}, ang{80.0f, 110.0f, 95.0f};
    const Vec3<float> sl{0.002f, 0.003f, 0.004f}, sa{0.05f, 0.04f, 0.03f};
    const Vec3<float> x0{0.11f, 0.21f, 0.31f}, x1{0.33f, 0.12f, 0.45f};
    const Vec3<float> s0{0.001f, 0.002f, 0.0015f}, s1{0.0012f, 0.0008f, 0.002f};
    // Independent propagation: central differences of the metric distance.
    std::array<double, 6> p{len[0], len[1], len[2], ang[0], ang[1], ang[2]};
    const std::array<double, 6> sp{sl[0], sl[1], sl[2], sa[0], sa[1], sa[2]};
    std::array<double, 3> dx{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
    const double d = Metric_Distance(p, dx);
    double var = 0.0;
    for (int k = 0; k < 6; ++k) {
        auto q = p, r = p;
        q[k] += 1e-4;
        r[k] -= 1e-4;
        const double der = (Metric_Distance(q, dx) - Metric_Distance(r, dx)) / 2e-4;
        var += der * der * sp[k] * sp[k];
    }
    for (int m = 0; m < 3; ++m) {
        auto q = dx, r = dx;
        q[m] += 1e-6;
        r[m] -= 1e-6;
        const double der = (Metric_Distance(p, q) - Metric_Distance(p, r)) / 2e-6;
        var += der * der * (double(s0[m]) * s0[m] + double(s1[m]) * s1[m]);
    }
    const double sigma = std::sqrt(var);
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    Atom_List_Type atoms = Atoms({{"A", x0}, {"B", x1}});
    atoms.Atom[0].X_Sigma = s0;
    atoms.Atom[1].X_Sigma = s1;
    for (char frame : {'C', 'A'}) {
        Cell_Type cell;
        ASSERT_TRUE(Set_Crystal_Cell(len, ang, cell, frame, &sl, &sa));
        Calc_Distances_Angles_Sigma(float(d) + 0.01f, 0.0f, cell, g, atoms);
        ASSERT_EQ(Coord_Tables.Count(1), 1) << frame;
        EXPECT_NEAR(Coord_Tables.Dist(1, 1), d, 1e-4) << frame;
        EXPECT_NEAR(Coord_Tables.Sigma(1, 1), sigma, 0.02 * sigma) << frame;
    }
}

TEST(Distances, TooManyNeighboursNamesTheAtomAndClearsLaterCounts) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({0.3f, 0.3f, 0.3f}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    auto atoms = Atoms({{"Fe1", {0, 0, 0}}, {"Fe2", {0.5f, 0.5f, 0.5f}}});
    // Max_Coord = max(2, trunc((0.39/0.4)^3)) = 2, but Fe1 has 8 + 6 neighbours.
    Calc_Distances_Angles(0.39f, 0.0f, cell, g, atoms);
    EXPECT_TRUE(ERR_Geometry);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_Geometry_Mess)), " => Too many distances around atom: Fe1");
    EXPECT_EQ(Coord_Tables.Count(1), 0);
    EXPECT_EQ(Coord_Tables.Count(2), 0);
}

TEST(Distances, TablesSizedAndFreed) {
    int m = 0;
    Allocate_Coord_Tables(10, 4, 2.0f, m);
    EXPECT_EQ(m, 125);  // (2/0.4)^3 = 125 > 40
    Allocate_Coord_Tables(10, 48, 2.0f, m);
    EXPECT_EQ(m, 480);
    EXPECT_EQ(Coord_Tables.Neighbour_Trans.size(), 4800u);
    Allocate_Coord_Tables(1, 1, 1.0e30f, m);  // capped, not overflowed
    EXPECT_GT(m, 0);
    Deallocate_Coord_Tables();
    Deallocate_Coord_Tables();
    EXPECT_EQ(Coord_Tables.Num_Atoms, 0);
    EXPECT_EQ(Coord_Tables.Max_Coord, 0);
}

TEST(Distances, SigmaListingUsesPaddedLabelsAndValueSigmaTexts) {
    Cell_Type cell;
    const Vec3<float> sl{0, 0, 0}, sa{0, 0, 0};
    ASSERT_TRUE(Set_Crystal_Cell({5, 6, 7}, {90, 110, 90}, cell, 'C', &sl, &sa));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    auto atoms = Atoms({{"O", {0, 0, 0}}, {"Al", {0.2f, 0, 0}}, {"Sitetr", {0, 0, 0.2f}}});
    atoms.Atom[1].X_Sigma = {0.001f, 0, 0};  // 0.005 A along a
    std::ostringstream out;
    Calc_Distances_Angles_Sigma(1.5f, 1.5f, cell, g, atoms, &out);
    ASSERT_EQ(Coord_Tables.Count(1), 2);
    EXPECT_EQ(Coord_Tables.Op(1, 1), 1);
    EXPECT_NEAR(Coord_Tables.Sigma(1, 1), 0.005f, 1e-5f);
    EXPECT_EQ(Coord_Tables.Sigma(2, 1), 0.0f);
    const std::string t = out.str();
    EXPECT_NE(t.find("  (  O   )-( Al   ): 1.000(5)"), std::string::npos) << t;
    // Al moves along its own bond: the angle at O does not change (sigma 0),
    // while the angles at Al and Sitetr change by 0.005 sin(41.66)/1.979 rad = 0.096 deg.
    EXPECT_NE(t.find("    ( Al   )-(  O   )-(Sitetr): 110.000    \n"), std::string::npos) << t;
    EXPECT_NE(t.find("    (  O   )-(Sitetr)-( Al   ): 28.34(10)"), std::string::npos) << t;
    // Zero sigmas print the value alone.
    EXPECT_NE(t.find("  (  O   )-(Sitetr): 1.40000 "), std::string::npos) << t;
}

TEST(Distances, CentringLoopAndFullOperatorListFindTheSameNeighbours) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({8.1f, 8.1f, 8.1f}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("F d -3 m:2", g);
    auto atoms =
        Atoms({{"A", {0.01f, 0.93f, 0.27f}}, {"B", {0.62f, 0.11f, 0.48f}}, {"C", {0.125f, 0.125f, 0.125f}}});
    Calc_Distances_Angles(3.5f, 0.0f, cell, g, atoms);
    const auto plain = Coord_Tables;
    Calc_Distances_Angles_Sigma(3.5f, 0.0f, cell, g, atoms);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(plain.Count(i), Coord_Tables.Count(i)) << i;
        ASSERT_GT(plain.Count(i), 0);
        std::vector<float> a, b;
        for (int s = 1; s <= plain.Count(i); ++s) {
            a.push_back(plain.Dist(s, i));
            b.push_back(Coord_Tables.Dist(s, i));
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-4f);
    }
}
