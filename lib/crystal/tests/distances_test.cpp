#include "crystal/distances.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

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
        for (int s = 7; s <= Coord_Tables.Max_Coord; ++s) EXPECT_EQ(Coord_Tables.Atom(s, 1), 0);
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
    // Counts for the atoms, but no slots before a search finds neighbours.
    EXPECT_EQ(Coord_Tables.Num_Atoms, 10);
    EXPECT_EQ(Coord_Tables.Neighbour_Count, std::vector<int>(10, 0));
    EXPECT_TRUE(Coord_Tables.Neighbour_Trans.empty());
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

// A value(sigma) text longer than the one before it is listed whole: the
// distance 1.23456 A with a sigma of 0.00012 A after one of sigma 0.
TEST(Distances, EachValueSigmaTextIsWholeWhateverTheOneBeforeIt) {
    Cell_Type cell;
    const Vec3<float> sl{0, 0, 0}, sa{0, 0, 0};
    ASSERT_TRUE(Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cell, 'C', &sl, &sa));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    auto atoms = Atoms({{"O", {0, 0, 0}}, {"A", {0.1f, 0, 0}}, {"B", {0, 0.123456f, 0}}});
    atoms.Atom[2].X_Sigma = {0, 0.000012f, 0};
    std::ostringstream out;
    Calc_Distances_Angles_Sigma(1.5f, 1.5f, cell, g, atoms, &out);
    const std::string t = out.str();
    EXPECT_NE(t.find("(  O   )-(  A   ): 1.00000 "), std::string::npos) << t;
    EXPECT_NE(t.find("(  O   )-(  B   ): 1.23456(12)"), std::string::npos) << t;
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

namespace {

// Every distinct point within dist_max of atom i over a box of +-40 cells,
// through every operator and centring vector, measured on the metric in
// double: the distances a search must find, sorted.
std::vector<double> Brute_Force(const std::array<double, 6>& p, const Space_Group_Type& g,
                                const Atom_List_Type& atoms, int i, double dist_max) {
    const auto& x0 = atoms.Atom[std::size_t(i - 1)].X;
    std::vector<std::array<double, 3>> found;
    std::vector<double> d;
    for (const auto& a : atoms.Atom)
        for (int j = 0; j < g.Multiplicity; ++j) {
            const auto& op = g.SymOp[std::size_t(j)];
            std::array<double, 3> y{};
            for (int m = 0; m < 3; ++m) {
                y[m] = op.Translation[m];
                for (int k = 0; k < 3; ++k) y[m] += op.Rotation[m][k] * double(a.X[k]);
            }
            for (int t1 = -40; t1 <= 40; ++t1)
                for (int t2 = -40; t2 <= 40; ++t2)
                    for (int t3 = -40; t3 <= 40; ++t3) {
                        const std::array<double, 3> x{y[0] + t1, y[1] + t2, y[2] + t3};
                        const double r = Metric_Distance(p, {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]});
                        if (r < 0.001 || r > dist_max) continue;
                        bool seen = false;
                        for (const auto& f : found)
                            seen = seen || Metric_Distance(p, {x[0] - f[0], x[1] - f[1], x[2] - f[2]}) < 1e-3;
                        if (seen) continue;
                        found.push_back(x);
                        d.push_back(r);
                    }
        }
    std::sort(d.begin(), d.end());
    return d;
}

std::vector<double> Found(int i) {
    std::vector<double> d;
    for (int s = 1; s <= Coord_Tables.Count(i); ++s) d.push_back(Coord_Tables.Dist(s, i));
    std::sort(d.begin(), d.end());
    return d;
}

}  // namespace

// A translation range bounded by the cell lengths misses neighbours in
// oblique cells (beta = 165, gamma = 175), and a range counted from the
// origin misses those of an atom given outside the cell (rutile O at
// (2.3053, -1.6947, 1)). The counts of the first two cases are those cctbx
// finds for the same cell and atom.
TEST(Distances, SearchFindsEveryNeighbourOfABruteForceEnumeration) {
    struct Case {
        const char* group;
        std::array<double, 6> cell;
        std::vector<std::pair<const char*, Vec3<float>>> atoms;
        int centre;
        double dist_max;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"P 1 21/c 1", {4.2, 11.0, 5.6, 90, 165, 90}, {{"C", {0.9f, 0.05f, 0.55f}}}, 1, 3.5, 13},
        {"P 1 21/c 1", {4.2, 11.0, 5.6, 90, 165, 90}, {{"C", {0.9f, 0.05f, 0.55f}}}, 1, 5.0, 30},
        {"P -1", {3, 3, 20, 90, 90, 175}, {{"X", {0.1f, 0.2f, 0.3f}}}, 1, 0.0, 0},
        {"P 42/m n m",
         {4.5937, 4.5937, 2.9587, 90, 90, 90},
         {{"Ti", {0, 0, 0}}, {"O", {2.3053f, -1.6947f, 1.0f}}},
         2,
         0.0,
         0},
    };
    for (const Case& c : cases) {
        Cell_Type cell;
        ASSERT_TRUE(Set_Crystal_Cell({float(c.cell[0]), float(c.cell[1]), float(c.cell[2])},
                                     {float(c.cell[3]), float(c.cell[4]), float(c.cell[5])}, cell));
        Space_Group_Type g;
        Set_SpaceGroup(c.group, g);
        Atom_List_Type atoms;
        for (const auto& [l, x] : c.atoms) {
            Atom_Type t;
            t.Label = l;
            t.X = x;
            atoms.Atom.push_back(t);
        }
        atoms.N_Atoms = int(atoms.Atom.size());
        for (double dmax : c.dist_max > 0 ? std::vector<double>{c.dist_max} : std::vector<double>{3.5, 6.0}) {
            const auto ref = Brute_Force(c.cell, g, atoms, c.centre, dmax);
            if (c.count > 0 && dmax == c.dist_max) {
                EXPECT_EQ(ref.size(), c.count) << c.group;
            }
            for (bool sigma : {false, true}) {
                if (sigma)
                    Calc_Distances_Angles_Sigma(float(dmax), 0.0f, cell, g, atoms);
                else
                    Calc_Distances_Angles(float(dmax), 0.0f, cell, g, atoms);
                ASSERT_FALSE(ERR_Geometry);
                const auto got = Found(c.centre);
                ASSERT_EQ(got.size(), ref.size()) << c.group << " " << dmax << " sigma " << sigma;
                for (std::size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(got[k], ref[k], 2e-4) << c.group;
            }
        }
    }
}

// The distance between an atom and its own symmetry image: both ends move
// together, so its sigma follows from the operator (a Monte-Carlo
// propagation in the test); the distance to another atom keeps the
// independent propagation.
TEST(Distances, SigmaOfAnImageOfTheSameAtomIsPropagatedThroughItsOperator) {
    const std::array<double, 6> p{5.0, 5.0, 4.0, 90, 90, 90};
    const Vec3<float> sl{0.001f, 0.001f, 0.002f}, sa{0, 0, 0};
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({5, 5, 4}, {90, 90, 90}, cell, 'C', &sl, &sa));
    Space_Group_Type g;
    Set_SpaceGroup("P 4", g);
    auto atoms = Atoms({{"B", {0.1f, 0.15f, 0.3f}}, {"N", {0.3f, 0.1f, 0.45f}}});
    const Vec3<float> sx{0.004f, 0.002f, 0.003f}, sn{0.002f, 0.002f, 0.001f};
    atoms.Atom[0].X_Sigma = sx;
    atoms.Atom[1].X_Sigma = sn;
    Calc_Distances_Angles_Sigma(2.0f, 0.0f, cell, g, atoms);
    ASSERT_FALSE(ERR_Geometry);
    std::mt19937_64 rng(12345);
    std::normal_distribution<double> z(0.0, 1.0);
    int images = 0, others = 0;
    for (int s = 1; s <= Coord_Tables.Count(1); ++s) {
        const int j = Coord_Tables.Op(s, 1), partner = Coord_Tables.Atom(s, 1);
        const auto& op = g.SymOp[std::size_t(j - 1)];
        const Vec3<float> T = Coord_Tables.Trans(s, 1);
        const auto& xp = atoms.Atom[std::size_t(partner - 1)].X;
        const auto& sp = atoms.Atom[std::size_t(partner - 1)].X_Sigma;
        double sum = 0, sum2 = 0;
        const int n = 40000;
        for (int k = 0; k < n; ++k) {
            std::array<double, 6> q = p;
            q[0] += sl[0] * z(rng), q[1] += sl[1] * z(rng), q[2] += sl[2] * z(rng);
            std::array<double, 3> a{}, b{}, y{};
            for (int m = 0; m < 3; ++m) a[m] = atoms.Atom[0].X[m] + sx[m] * z(rng);
            if (partner == 1)
                b = a;  // the same atom, the same shift
            else
                for (int m = 0; m < 3; ++m) b[m] = xp[m] + sp[m] * z(rng);
            for (int m = 0; m < 3; ++m) {
                y[m] = op.Translation[m] + T[m] - a[m];
                for (int c = 0; c < 3; ++c) y[m] += op.Rotation[m][c] * b[c];
            }
            const double d = Metric_Distance(q, y);
            sum += d;
            sum2 += d * d;
        }
        const double mean = sum / n, sd = std::sqrt(sum2 / n - mean * mean);
        EXPECT_NEAR(Coord_Tables.Dist(s, 1), mean, 1e-3);
        EXPECT_NEAR(Coord_Tables.Sigma(s, 1), sd, 0.03 * sd) << "op " << j << " partner " << partner;
        (partner == 1 ? images : others)++;
    }
    EXPECT_GT(images, 0);
    EXPECT_GT(others, 0);
}

// Atoms given far outside the cell are searched pair by pair over all their
// translations; atoms near the cell through bins of the cutoff. Both must
// find the same partners at the same distances, in every kind of lattice.
TEST(Distances, BinnedSearchFindsWhatThePairByPairSearchFinds) {
    struct Case {
        const char* group;
        std::array<float, 6> cell;
        float dist_max;
    };
    const std::vector<Case> cases = {
        {"P 1", {20, 21, 22, 90, 90, 90}, 3.5f},
        {"P -1", {4.2f, 11, 5.6f, 80, 165, 95}, 5.0f},
        {"F d -3 m:2", {8.1f, 8.1f, 8.1f, 90, 90, 90}, 3.5f},
        {"R -3 c", {6, 6, 14, 90, 90, 120}, 4.0f},
        {"C 1 2/c 1", {12, 6, 9, 90, 110, 90}, 7.0f},
        {"P 1", {3, 3.2f, 3.1f, 90, 90, 90}, 7.5f},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-0.4f, 1.4f);
    for (const Case& c : cases) {
        Cell_Type cell;
        ASSERT_TRUE(
            Set_Crystal_Cell({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]}, cell));
        Space_Group_Type g;
        Set_SpaceGroup(c.group, g);
        Atom_List_Type near, far;
        for (int k = 0; k < 30; ++k) {
            Atom_Type t;
            t.Label = "A" + std::to_string(k + 1);
            t.X = k == 0 ? Vec3<float>{0, 0, 0} : Vec3<float>{u(rng), u(rng), u(rng)};
            near.Atom.push_back(t);
            t.X = {t.X[0] + 150.0f, t.X[1] - 150.0f, t.X[2] + 150.0f};
            far.Atom.push_back(t);
        }
        near.N_Atoms = far.N_Atoms = 30;
        for (bool sigma : {false, true}) {
            const auto search = [&](const Atom_List_Type& a) {
                if (sigma)
                    Calc_Distances_Angles_Sigma(c.dist_max, 0.0f, cell, g, a);
                else
                    Calc_Distances_Angles(c.dist_max, 0.0f, cell, g, a);
                EXPECT_FALSE(ERR_Geometry);
                return Coord_Tables;
            };
            const auto a = search(near), b = search(far);
            std::size_t total = 0;
            for (int i = 1; i <= 30; ++i) {
                // Every neighbour of one search has its partner at the same
                // distance in the other. Far from the origin the positions
                // lose digits, so a distance at the cutoff itself may fall
                // either side of it.
                const auto covered = [&](const Coord_Tables_Type& x, const Coord_Tables_Type& y) {
                    std::vector<bool> used(std::size_t(y.Count(i)), false);
                    for (int s = 1; s <= x.Count(i); ++s) {
                        bool found = x.Dist(s, i) > c.dist_max - 0.005f;
                        for (int r = 1; r <= y.Count(i) && !found; ++r)
                            if (!used[std::size_t(r - 1)] && y.Atom(r, i) == x.Atom(s, i) &&
                                std::fabs(y.Dist(r, i) - x.Dist(s, i)) < 2e-3f)
                                found = used[std::size_t(r - 1)] = true;
                        if (!found) return false;
                    }
                    return true;
                };
                EXPECT_TRUE(covered(a, b) && covered(b, a)) << c.group << " atom " << i << " sigma " << sigma;
                total += std::size_t(a.Count(i));
            }
            EXPECT_GT(total, 0u) << c.group;
        }
    }
}

namespace {

// Every slot beyond an atom's count holds 0 in every table, as the callers
// that read all Max_Coord slots rely on.
void Expect_Clear_Beyond_Counts(const char* when) {
    const auto& t = Coord_Tables;
    for (int i = 1; i <= t.Num_Atoms; ++i)
        for (int s = t.Count(i) + 1; s <= t.Max_Coord; ++s) {
            const auto& v = t.Trans(s, i);
            if (t.Atom(s, i) != 0 || t.Op(s, i) != 0 || t.Dist(s, i) != 0.0f || t.Sigma(s, i) != 0.0f ||
                v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f) {
                ADD_FAILURE() << when << ": slot " << s << " of atom " << i << " beyond count " << t.Count(i);
                return;
            }
        }
}

}  // namespace

// A search clears only the slots that earlier ones wrote: a crowded
// structure, a failed search and slots written by others are followed by
// searches of the same shape whose tables are as fresh ones.
TEST(Distances, SlotsBeyondTheCountsHoldZeroAfterEverySearch) {
    // The tables' shape is the atom count and Max_Coord = (3.6 / 0.4)^3 =
    // 729 slots: the same 12 atoms in a 3 A cell have about 0.44 x 195 = 87
    // neighbours each within 3.6 A, in a 20 A cell almost none.
    Cell_Type cell, crowded_cell;
    ASSERT_TRUE(Set_Crystal_Cell({20, 20, 20}, {90, 90, 90}, cell));
    ASSERT_TRUE(Set_Crystal_Cell({3, 3, 3}, {90, 90, 90}, crowded_cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    Atom_List_Type crowded;
    for (int k = 0; k < 12; ++k) {
        Atom_Type t;
        t.Label = "A" + std::to_string(k + 1);
        t.X = {u(rng), u(rng), u(rng)};
        t.X_Sigma = {0.001f, 0.001f, 0.001f};
        crowded.Atom.push_back(t);
    }
    crowded.N_Atoms = 12;
    const Atom_List_Type& sparse = crowded;
    Calc_Distances_Angles_Sigma(3.6f, 0.0f, crowded_cell, g, crowded);
    ASSERT_FALSE(ERR_Geometry);
    ASSERT_GT(Coord_Tables.Count(1), 60);
    Calc_Distances_Angles(3.6f, 0.0f, cell, g, sparse);
    ASSERT_FALSE(ERR_Geometry);
    ASSERT_LT(Coord_Tables.Count(1), 5);
    Expect_Clear_Beyond_Counts("after a crowded search");

    Calc_Distances_Angles_Sigma(3.6f, 0.0f, crowded_cell, g, crowded);
    auto& t = Coord_Tables;
    for (int s = 1; s <= t.Max_Coord; ++s) t.Neighbour_Atom[t.slot(s, 3)] = 7;  // written by hand...
    t.Slots_Written.clear();                                                      // ...and said so
    Calc_Distances_Angles(3.6f, 0.0f, cell, g, sparse);
    Expect_Clear_Beyond_Counts("after slots written by hand");

    // Too many neighbours for a 0.3 A cell: the search fails part way,
    // leaving its slots; then the same shape again.
    Cell_Type tiny;
    ASSERT_TRUE(Set_Crystal_Cell({0.3f, 0.3f, 0.3f}, {90, 90, 90}, tiny));
    Calc_Distances_Angles(3.6f, 0.0f, tiny, g, crowded);
    ASSERT_TRUE(ERR_Geometry);
    Calc_Distances_Angles(3.6f, 0.0f, cell, g, sparse);
    ASSERT_FALSE(ERR_Geometry);
    Expect_Clear_Beyond_Counts("after a failed search");
}

// A position that is no fraction of a cell, or a cutoff over more cells
// than a search can visit, ends the search at once with a message and no
// neighbours (a coordinate of 2147483647 once overflowed the translation
// range, and a cutoff of 1e9 A filled the memory with candidates). Up to
// 1000 cells from the origin a position is still searched.
TEST(Distances, PositionsAndCutoffsBeyondWhatASearchCanPlaceAreRefused) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4.212f, 4.212f, 4.212f}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("F m -3 m", g);
    struct Case {
        float z, dist_max;
        const char* message;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::string position = " => Position of atom Mg1 is not a fraction of a cell";
    const std::string span = " => The distance cutoff of 1e+09 A spans more than 16777216 cells of this cell";
    for (const Case& c : {Case{2147483647.0f, 3.2f, position.c_str()}, Case{-2147483648.0f, 3.2f, position.c_str()},
                          Case{1.0e30f, 3.2f, position.c_str()}, Case{1000.5f, 3.2f, position.c_str()},
                          Case{inf, 3.2f, position.c_str()}, Case{nan, 3.2f, position.c_str()},
                          Case{0.0f, 1.0e9f, span.c_str()}, Case{0.0f, inf, nullptr}}) {
        auto atoms = Atoms({{"Mg1", {0, 0, c.z}}, {"O1", {0.5f, 0.5f, 0.5f}}});
        for (bool sigma : {false, true}) {
            // CPU seconds only a hang reaches, on a loaded machine and under the sanitizers too.
            constexpr double Hang_Limit = 30.0;
            const std::clock_t start = std::clock();  // CPU time: a busy disk or machine does not count
            std::ostringstream out;
            if (sigma)
                Calc_Distances_Angles_Sigma(c.dist_max, 0.0f, cell, g, atoms, &out);
            else
                Calc_Distances_Angles(c.dist_max, 0.0f, cell, g, atoms, &out);
            EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, Hang_Limit);
            EXPECT_TRUE(ERR_Geometry) << c.z << " " << c.dist_max;
            if (c.message) {
                EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_Geometry_Mess)), c.message);
            }
            EXPECT_EQ(Coord_Tables.Count(1) + Coord_Tables.Count(2), 0);
            EXPECT_EQ(out.str(), "");
        }
    }
    // No cutoff finds nothing and is no error.
    auto atoms = Atoms({{"Mg1", {0, 0, 0}}, {"O1", {0.5f, 0.5f, 0.5f}}});
    Calc_Distances_Angles(nan, 0.0f, cell, g, atoms);
    EXPECT_FALSE(ERR_Geometry);
    EXPECT_EQ(Coord_Tables.Count(1), 0);
    // 999 cells out: Mg-O at a/2 = 2.106 A six times, as at the origin.
    atoms = Atoms({{"Mg1", {999.0f, 0, 0}}, {"O1", {0.5f, 0.5f, 0.5f}}});
    Calc_Distances_Angles(2.2f, 0.0f, cell, g, atoms);
    ASSERT_FALSE(ERR_Geometry) << ERR_Geometry_Mess;
    ASSERT_EQ(Coord_Tables.Count(1), 6);
    for (int s = 1; s <= 6; ++s) EXPECT_NEAR(Coord_Tables.Dist(s, 1), 2.106, 2e-3);
}
