/*
 * Checks two neighbour searches: P1_dist, which fills the tables of a Cell_Atoms_Type and can
 * print a listing, and List_Distances, which writes its distances as text. The P1_dist tests use
 * small cells whose neighbours can be counted by hand, and also provoke its refusals. The
 * List_Distances test reads the printed distances back and compares them with those that
 * Calc_Distances_Angles leaves in the shared Coord_Tables, so that call has to come right before
 * the tables are read.
 */
#include "crystal/p1_distances.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "symmetry/space_group_builder.hpp"
#include "test_fixtures.hpp"

using namespace LTCX_Distances_Angles;
using LTCX_Atom_Lists::Allocate_Cell_Atoms;
using LTCX_Atom_Lists::Cell_Atoms_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

// Allocation comes first because it sizes the arrays that the loop then fills. The order of the
// list fixes the atom numbers, which the neighbour tables count from 1.
Cell_Atoms_Type Cell_Atoms(std::initializer_list<std::pair<const char*, Vec3<float>>> atoms, float dmax) {
    Cell_Atoms_Type ca;
    Allocate_Cell_Atoms(int(atoms.size()), 1, dmax, ca);
    int k = 0;
    for (const auto& [label, x] : atoms) {
        ca.Label[std::size_t(k)] = label;
        ca.X[std::size_t(k++)] = x;
    }
    return ca;
}

}  // namespace

// bcc: eight neighbours at a sqrt(3)/2, all through the centring vector.
TEST(P1Dist, BodyCentredCellGivesEightNeighbours) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({2.87f, 2.87f, 2.87f}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("I m -3 m", g);
    // Only the corner atom is given, as the search applies the centring itself. The limit 2.5 lies
    // between the first shell at 2.485 and the second at 2.87, so exactly eight are expected.
    auto ca = Cell_Atoms({{"Fe", {0, 0, 0}}}, 2.5f);
    ASSERT_TRUE(P1_dist(2.5f, cell, g, ca));
    ASSERT_EQ(ca.Neighbour_Count[0], 8);
    for (int s = 0; s < 8; ++s) {
        EXPECT_NEAR(ca.Neighbour_Dist[std::size_t(s)], 2.87f * std::sqrt(3.0f) / 2.0f, 1e-4f);
        for (int m = 0; m < 3; ++m) EXPECT_EQ(std::fabs(ca.Neighbour_X[std::size_t(s)][m]), 0.5f);
    }
    EXPECT_EQ(ca.N_Bonds, 8);  // a label without "_" makes every distance a bond of its own
}

TEST(P1Dist, PairTablesBondListAndListing) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    auto ca = Cell_Atoms({{"Fe1_1", {0.1f, 0.1f, 0.1f}}, {"O1_1", {0.3f, 0.1f, 0.1f}}}, 2.5f);
    std::ostringstream out;
    ASSERT_TRUE(P1_dist(2.5f, cell, g, ca, &out));
    EXPECT_EQ(ca.Neighbour_Count[0], 1);
    EXPECT_EQ(ca.Neighbour_Count[1], 1);
    EXPECT_EQ(ca.Neighbour_Atom[0], 2);
    // Each atom has a row of Max_Coord slots, so this index is the first slot of atom 2, whose
    // neighbour is atom 1.
    EXPECT_EQ(ca.Neighbour_Atom[std::size_t(ca.Max_Coord)], 1);
    EXPECT_NEAR(ca.Neighbour_Dist[0], 2.0f, 1e-5f);
    // The entry is the translation that leads to the neighbour and not its position: the oxygen
    // sits at x = 0.3 in the same cell, so the translation is zero.
    EXPECT_EQ(ca.Neighbour_X[0], (Vec3<float>{0, 0, 0}));
    ASSERT_EQ(ca.N_Bonds, 1);  // the O1-Fe1 distance is the same bond
    // The part of each label before the underscore fills four characters, and the text is padded
    // with blanks to twenty.
    EXPECT_EQ(ca.Bond_Type[0], "Fe1 O1  " + std::string(12, ' '));
    const std::string s = out.str();
    EXPECT_NE(s.find("    Distances less than  2.5000  to atom: Fe1_1   0.1000  0.1000  0.1000\n"),
              std::string::npos);
    EXPECT_NE(
        s.find("    1   2   (Fe1_1 )-(O1_1  ):    2.0000  (0,0,0)              0.3000  0.1000  0.1000\n"),
        std::string::npos)
        << s;
    EXPECT_NE(
        s.find(" Neighbouring matrix\n -------------------\n\n       1  2\n\n  1    0  1\n  2    1  0\n\n\n"),
        std::string::npos)
        << s;
}

TEST(P1Dist, TooManyDistancesStopsAtTheAtom) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({1, 1, 1}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    // Within 1 A an atom sees its six images; the limit is 3 nint(0.556) = 3.
    auto ca = Cell_Atoms({{"A", {0, 0, 0}}}, 1.0f);
    EXPECT_FALSE(P1_dist(1.0f, cell, g, ca));
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Geometry_Mess), "Too many connected atoms! in sub. P1_dist");
    ca.N_Atoms = 2;  // more atoms than the tables hold
    // The shorter limit of 0.5 reaches none of the images 1 A away, so this refusal comes from the
    // atom count and not from too many distances.
    EXPECT_FALSE(P1_dist(0.5f, cell, g, ca));
    Init_Err_Geometry();
}

// The listing holds, for every atom, the distances of the landed search.
TEST(ListDistances, SameDistancesAsTheSearchAndOperatorBlock) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({5.64f, 5.64f, 5.64f}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("F m -3 m", g);
    const auto atoms = Test_Fixtures::Atoms({{"Na", {0, 0, 0}}, {"Cl", {0.5f, 0.5f, 0.5f}}});
    std::ostringstream out;
    List_Distances(out, 4.0f, cell, g, atoms);
    std::vector<std::vector<float>> listed(2);
    std::istringstream in(out.str());
    // A distance line is known by its bracket in column 16 and colon in column 31, counted from 0.
    // The length test comes first so that these positions exist. The atom number in columns 1 to 4
    // picks the list, and the ten characters after the colon hold the distance.
    for (std::string l; std::getline(in, l);)
        if (l.size() > 42 && l[31] == ':' && l[16] == '(')
            listed[std::size_t(std::stoi(l.substr(1, 4)) - 1)].push_back(std::stof(l.substr(32, 10)));
    Calc_Distances_Angles(4.0f, 0.0f, cell, g, atoms);
    for (int i = 1; i <= 2; ++i) {
        std::vector<float> mine;
        // The tables count atoms and neighbours from 1. Rounding to four decimals brings the
        // values to the precision of the printed ones.
        for (int s = 1; s <= Coord_Tables.Count(i); ++s)
            mine.push_back(std::round(Coord_Tables.Dist(s, i) * 1e4f) / 1e4f);
        auto& theirs = listed[std::size_t(i - 1)];
        // Both lists are sorted because only the set of distances matters here, not the order in
        // which each search finds them.
        std::sort(mine.begin(), mine.end());
        std::sort(theirs.begin(), theirs.end());
        ASSERT_EQ(theirs.size(), mine.size()) << i;
        for (std::size_t k = 0; k < mine.size(); ++k) EXPECT_NEAR(theirs[k], mine[k], 1e-4f);
    }
    EXPECT_EQ(listed[0].size(), 6u + 12u);  // 6 Cl at 2.82, 12 Na at 3.99

    // An inversion centre off the origin: the inverted images are listed too.
    Space_Group_Type pnnn;
    Set_SpaceGroup("P n n n:1", pnnn);
    // Makes sure the setting really has its inversion centre away from the origin, as otherwise
    // this part would test nothing new.
    ASSERT_EQ(pnnn.Centre_Code, 0);
    const auto one = Test_Fixtures::Atoms({{"C", {0.1f, 0.15f, 0.2f}}});
    std::ostringstream centric;
    List_Distances(centric, 3.0f, cell, pnnn, one);
    // This call replaces the sodium chloride results, so Count(1) below refers to the single
    // carbon atom.
    Calc_Distances_Angles(3.0f, 0.0f, cell, pnnn, one);
    int n_lines = 0;
    std::istringstream centric_in(centric.str());
    for (std::string l; std::getline(centric_in, l);)
        n_lines += l.size() > 42 && l[31] == ':' && l[16] == '(';
    EXPECT_EQ(n_lines, Coord_Tables.Count(1));
    // Two empty results would also agree, so at least one distance is demanded.
    EXPECT_GT(n_lines, 0);

    // Three reduced operators: operator 4 on line 1 right, 5 and 6 on line 2, a blank line 3.
    Space_Group_Type p3;
    Set_SpaceGroup("P -3", p3);
    std::ostringstream block;
    // With no atoms in the list, the operator block can be checked by itself.
    List_Distances(block, 1.0f, cell, p3, Test_Fixtures::Atoms({}));
    const std::string head = " => Symmetry operators combined with inversion centre:\n";
    // This has to hold before the heading is cut off below, since substr throws if the text is
    // shorter than that.
    ASSERT_EQ(block.str().substr(0, head.size()), head);
    std::istringstream lines(block.str().substr(head.size()));
    std::vector<std::string> l(3);
    for (auto& x : l) std::getline(lines, x);
    // Even operator numbers go in the right half, from column 35, and odd ones in the left, so the
    // left half is blank when the block starts with operator 4.
    EXPECT_EQ(l[0].substr(0, 35), std::string(35, ' '));
    EXPECT_EQ(l[0].substr(35, 12), " => SYMM( 4)");
    EXPECT_EQ(l[1].substr(0, 12), " => SYMM( 5)");
    EXPECT_EQ(l[1].substr(35, 12), " => SYMM( 6)");
    EXPECT_EQ(l[2], std::string(80, ' '));
}
