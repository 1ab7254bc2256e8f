#include "crystal/distance_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "symmetry/space_group_builder.hpp"
#include "test_fixtures.hpp"

using namespace LTCX_Distances_Angles;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using Test_Fixtures::Atoms;

namespace {

// Partner and distance of every neighbour of atom i, in slot order.
std::vector<std::pair<int, float>> Neighbours(int i) {
    std::vector<std::pair<int, float>> v;
    for (int s = 1; s <= Coord_Tables.Count(i); ++s)
        v.push_back({Coord_Tables.Atom(s, i), Coord_Tables.Dist(s, i)});
    return v;
}

}  // namespace

// A rhombohedral cell with alpha = 60 degrees is the primitive cell of an fcc
// lattice: shells of 12, 6, 24 and 12 neighbours at a, a sqrt 2, a sqrt 3 and
// 2a. The cell is oblique, so the translations needed exceed dist_max / a.
TEST(SetDistanceTable, FccShellsInAnObliqueCell) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({3, 3, 3}, {60, 60, 60}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    const auto atoms = Atoms({{"Cu", {0.1f, 0.2f, 0.3f}}});
    int max_coord = 0;
    Allocate_Coord_Tables(1, g.Multiplicity, 6.001f, max_coord);
    ASSERT_TRUE(Set_Distance_Table(max_coord, 6.001f, cell, g, atoms));
    std::map<int, int> shells;  // distance in mA -> count
    for (const auto& [p, d] : Neighbours(1)) {
        EXPECT_EQ(p, 1);
        ++shells[int(std::lround(d * 100.0f))];
    }
    EXPECT_EQ(shells, (std::map<int, int>{{300, 12}, {424, 6}, {520, 24}, {600, 12}}));
    // Every neighbour sits at its operator image plus the stored translation.
    for (int s = 1; s <= Coord_Tables.Count(1); ++s) {
        const auto t = Coord_Tables.Trans(s, 1);
        EXPECT_EQ(Coord_Tables.Op(s, 1), 1);
        const Vec3<float> dx = t;  // P 1: the image of the atom is the atom itself
        const float d = std::sqrt(std::pow(dx[0], 2) + std::pow(dx[1], 2) + std::pow(dx[2], 2) +
                                  dx[0] * dx[1] + dx[0] * dx[2] + dx[1] * dx[2]) *
                        3.0f;
        EXPECT_NEAR(d, Coord_Tables.Dist(s, 1), 1e-4f);
    }
}

TEST(SetDistanceTable, CutoffEdgesAndOwnImages) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({2.5f, 2.5f, 2.5f}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    // A second atom on top of the first is no neighbour (below 0.001 A).
    const auto atoms = Atoms({{"A", {0, 0, 0}}, {"B", {0, 0, 0.0001f}}});
    int max_coord = 0;
    Allocate_Coord_Tables(2, 1, 2.5f, max_coord);
    ASSERT_TRUE(Set_Distance_Table(max_coord, 2.5f, cell, g, atoms));
    // A's own images at exactly the cutoff are kept; of B's, the one at
    // z + 1 lies just beyond it.
    int own = 0, other = 0;
    for (const auto& [p, d] : Neighbours(1)) {
        EXPECT_LE(d, 2.5f);
        (p == 1 ? own : other) += 1;
    }
    EXPECT_EQ(own, 6);
    EXPECT_EQ(other, 5);  // B at z - 1 lies 2.49975 away; at z + 1, 2.50025: beyond
}

TEST(SetDistanceTable, RoomOfTheTablesIsChecked) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({1, 1, 1}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    const auto atoms = Atoms({{"A1", {0, 0, 0}}, {"A2", {0.5f, 0.5f, 0.5f}}, {"A3", {0.5f, 0, 0}}});
    int max_coord = 0;
    Allocate_Coord_Tables(1, 1, 1.0f, max_coord);
    EXPECT_FALSE(Set_Distance_Table(max_coord, 1.0f, cell, g, atoms));  // room for one atom only
    EXPECT_TRUE(ERR_Geometry);
    EXPECT_EQ(Coord_Tables.Count(1), 0);
    // The slots are not fixed by the allocation: they grow to what is found.
    ASSERT_TRUE(Set_Distance_Table(max_coord + 1, 1.0f, cell, g, Atoms({{"A1", {0, 0, 0}}})));
    EXPECT_EQ(Coord_Tables.Count(1), 6);

    // Within 0.8 A: A1 sees two A3, A2 four A3, A3 two A1 and four A2.
    Allocate_Coord_Tables(3, 1, 0.8f, max_coord);
    ASSERT_GE(max_coord, 6);
    EXPECT_FALSE(Set_Distance_Table(4, 0.8f, cell, g, atoms));
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Geometry_Mess), " => Too many distances around atom: A3");
    EXPECT_EQ(Coord_Tables.Count(1), 2);
    EXPECT_EQ(Coord_Tables.Count(2), 4);
    EXPECT_EQ(Coord_Tables.Count(3), 0);
    EXPECT_FALSE(Set_Partial_Distance_Table(4, max_coord, 0.8f, cell, g, atoms));  // no atom 4
    ASSERT_TRUE(Set_Distance_Table(max_coord, 0.8f, cell, g, atoms));
    EXPECT_FALSE(ERR_Geometry);  // cleared on entry
    EXPECT_EQ(Coord_Tables.Count(3), 6);
    // Moving A1 revisits A3, which no longer fits in four slots.
    EXPECT_FALSE(Set_Partial_Distance_Table(1, 4, 0.8f, cell, g, atoms));
    EXPECT_EQ(Coord_Tables.Count(3), 0);
    Init_Err_Geometry();
}

// The optimiser's loop: after each single-atom move the partial update must
// leave the tables a fresh full search would give, translations included.
TEST(SetPartialDistanceTable, ThousandMovesMatchFreshTables) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({5.5f, 6.0f, 6.5f}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P n m a", g);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f), step(-0.08f, 0.08f);
    auto atoms = Atoms({});
    for (int k = 0; k < 10; ++k) {
        LTCX_Atom_Lists::Atom_Type a;
        a.Label = "X" + std::to_string(k + 1);
        a.X = {u(rng), u(rng), u(rng)};
        atoms.Atom.push_back(a);
    }
    atoms.N_Atoms = 10;
    const float dmax = 3.2f;
    int max_coord = 0;
    Allocate_Coord_Tables(10, g.Multiplicity, dmax, max_coord);
    ASSERT_TRUE(Set_Distance_Table(max_coord, dmax, cell, g, atoms));
    int mismatches = 0;
    for (int move = 0; move < 1000; ++move) {
        const int ia = 1 + int(rng() % 10);
        auto& x = atoms.Atom[std::size_t(ia - 1)].X;
        for (int m = 0; m < 3; ++m) x[m] += step(rng);
        ASSERT_TRUE(Set_Partial_Distance_Table(ia, max_coord, dmax, cell, g, atoms));
        const Coord_Tables_Type partial = Coord_Tables;
        ASSERT_TRUE(Set_Distance_Table(max_coord, dmax, cell, g, atoms));
        for (int i = 1; i <= 10; ++i) {
            bool same = partial.Count(i) == Coord_Tables.Count(i);
            for (int s = 1; same && s <= partial.Count(i); ++s)
                same = partial.Atom(s, i) == Coord_Tables.Atom(s, i) &&
                       partial.Op(s, i) == Coord_Tables.Op(s, i) &&
                       partial.Dist(s, i) == Coord_Tables.Dist(s, i) &&
                       partial.Trans(s, i) == Coord_Tables.Trans(s, i);
            mismatches += !same;
        }
        Coord_Tables = partial;  // go on from the incremental state
    }
    EXPECT_EQ(mismatches, 0);

    // The same neighbours as the general distance search finds.
    ASSERT_TRUE(Set_Distance_Table(max_coord, dmax, cell, g, atoms));
    std::vector<std::vector<std::pair<int, float>>> mine;
    for (int i = 1; i <= 10; ++i) mine.push_back(Neighbours(i));
    Calc_Distances_Angles(dmax, 0.0f, cell, g, atoms);
    ASSERT_FALSE(ERR_Geometry);
    for (int i = 1; i <= 10; ++i) {
        auto theirs = Neighbours(i);
        auto a = mine[std::size_t(i - 1)];
        std::sort(a.begin(), a.end());
        std::sort(theirs.begin(), theirs.end());
        ASSERT_EQ(a.size(), theirs.size()) << "atom " << i;
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].first, theirs[k].first);
            EXPECT_NEAR(a[k].second, theirs[k].second, 1e-5f);
        }
    }
}
