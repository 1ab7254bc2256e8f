/*
 * Checks the tables that hold the atoms of a whole cell: their sizes, the expansion of an
 * asymmetric unit by a space group, the transfer to and from plain atom lists, and the bond
 * helpers that work on the expanded labels. The usual path is to allocate for atoms times
 * operators, expand, then convert. Before an expansion N_Atoms is the room allocated; afterwards
 * it is the number of atoms found. Overflow is reported through the shared flag ERR_Atoms.
 */
#include "crystal/cell_atom_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "symmetry/space_group_builder.hpp"
#include "test_fixtures.hpp"

using namespace LTCX_Atom_Lists;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {
using Test_Fixtures::Atoms;
}  // namespace

TEST(CellAtomTables, SizesAndReallocation) {
    Cell_Atoms_Type t;
    Allocate_Cell_Atoms(2, 4, 3.0f, t);  // 0.74048 (3/1.1)^3 = 15.02
    EXPECT_EQ(t.N_Atoms, 8);
    EXPECT_EQ(t.Max_Coord, 15);
    // 2 * 4 = 8 atoms with 15 neighbour places each give 120 entries.
    EXPECT_EQ(t.Neighbour_X.size(), 120u);
    Allocate_Cell_Atoms(2, 4, 0.5f, t);
    // The formula above gives only about 0.07 for a distance of 0.5; the width expected is 8,
    // equal to the atom count.
    EXPECT_EQ(t.Max_Coord, 8);
    // A larger table on one still allocated gets arrays of its own size.
    Allocate_Cell_Atoms(10, 4, 3.0f, t);
    EXPECT_EQ(t.Room(), 40);
    // 40 atoms by 40 places; a width of 15 would give just 600.
    EXPECT_EQ(t.Neighbour_Atom.size(), 1600u);
    t.N_Bonds = 3;
    Deallocate_Cell_Atoms(t);
    EXPECT_EQ(t.N_Atoms, 40);
    EXPECT_EQ(t.N_Bonds, 3);
    EXPECT_EQ(t.Room(), 0);
}

TEST(CellAtomTables, ConventionalKeepsCentringImagesPrimitiveDoesNot) {
    struct Case {
        const char* group;
        Atom_List_Type asym;
        int conventional, primitive;
    };
    // The primitive count is the conventional one divided by the number of lattice points in the
    // cell: for the F lattice with three sites, (8 + 16 + 32) / 4 = 14.
    const std::vector<Case> cases = {
        {"I m -3 m", Atoms({{"Fe", {0, 0, 0}}}), 2, 1},
        {"F m -3 m", Atoms({{"Na", {0, 0, 0}}, {"Cl", {0.5f, 0.5f, 0.5f}}}), 8, 2},
        {"F d -3 m:2",
         Atoms({{"Mg", {0.125f, 0.125f, 0.125f}},
                {"Al", {0.5f, 0.5f, 0.5f}},
                {"O", {0.2625f, 0.2625f, 0.2625f}}}),
         56, 14},
        // 1/3 and 2/3 given to four decimals: the images merge by distance.
        {"P 63/m m c", Atoms({{"C1", {0, 0, 0.25f}}, {"C2", {0.3333f, 0.6667f, 0.25f}}}), 4, 4},
    };
    // Taken by value because the expansion writes the multiplicity back into the asymmetric unit,
    // and the table of cases is const.
    for (auto c : cases) {
        Space_Group_Type g;
        Set_SpaceGroup(c.group, g);
        for (bool conv : {true, false}) {
            Cell_Atoms_Type t;
            Allocate_Cell_Atoms(c.asym.N_Atoms, g.Multiplicity, 3.0f, t);
            Expand_Atoms_To_Cell_Atoms(nullptr, g, c.asym, t, conv);
            EXPECT_FALSE(ERR_Atoms);
            EXPECT_EQ(t.N_Atoms, conv ? c.conventional : c.primitive) << c.group << conv;
        }
    }
}

TEST(CellAtomTables, ExpansionReportAndLabels) {
    Space_Group_Type g;
    Set_SpaceGroup("I m -3 m", g);
    auto asym = Atoms({{"Fe", {0, 0, 0}}});
    asym.Atom[0].Moment = 2.2f;
    Cell_Atoms_Type t;
    Allocate_Cell_Atoms(1, g.Multiplicity, 3.0f, t);
    std::ostringstream out;
    Expand_Atoms_To_Cell_Atoms(&out, g, asym, t, true);
    ASSERT_EQ(t.N_Atoms, 2);
    EXPECT_EQ(t.Label[1], "Fe_2");
    EXPECT_EQ(asym.Atom[0].Mult, 2);
    EXPECT_NE(out.str().find("       Fe_2      0.50000   0.50000   0.50000   M =  2.200 Q =  0.000\n"),
              std::string::npos)
        << out.str();
}

TEST(CellAtomTables, TargetsTooSmallAreReportedNotOverrun) {
    Space_Group_Type g;
    Set_SpaceGroup("F m -3 m", g);
    auto asym = Atoms({{"Na", {0, 0, 0}}, {"Cl", {0.5f, 0.5f, 0.5f}}});
    Cell_Atoms_Type t;
    Allocate_Cell_Atoms(1, 5, 3.0f, t);  // room for 5 of the 8
    Expand_Atoms_To_Cell_Atoms(nullptr, g, asym, t, true);
    EXPECT_TRUE(ERR_Atoms);
    // Na fills four places and Cl gets the one left, which is why the last label below is Cl_1.
    EXPECT_EQ(t.N_Atoms, 5);
    Atom_List_Type small;
    small.Atom.resize(2);
    Cell_Atoms_To_Atom_List(t, small);
    EXPECT_TRUE(ERR_Atoms);
    small.Atom.resize(5);
    Cell_Atoms_To_Atom_List(t, small);
    // A call that succeeds clears the flag raised by the one before it.
    EXPECT_FALSE(ERR_Atoms);
    EXPECT_EQ(small.N_Atoms, 5);
    EXPECT_EQ(small.Atom[4].Label, "Cl_1");
    EXPECT_EQ(small.Atom[4].Chem_Symbol, "Cl");
    Cell_Atoms_Type tiny;
    Allocate_Cell_Atoms(1, 1, 1.0f, tiny);
    Atom_List_To_Cell_Atoms(small, tiny);
    EXPECT_TRUE(ERR_Atoms);
}

TEST(CellAtomTables, BondTypesAndValence) {
    // Each label is cut at its underscore and padded to four characters; a label without an
    // underscore is taken whole.
    EXPECT_EQ(Get_Bond_Type("Fe1_2", "O3_1"), "Fe1 O3  ");
    EXPECT_EQ(Get_Bond_Type("FeO", "O3_1"), "FeO O3  ");
    const std::string b = Get_Bond_Type("Fe1_2", "O3_1");
    EXPECT_TRUE(Same_Bond_Type("O3_1", "Fe1_2", b));
    EXPECT_TRUE(Same_Bond_Type("Fe1_7", "O3_4", b));
    // Matching ignores the order of the atoms and the number after the underscore, but a label
    // with no underscore does not match.
    EXPECT_FALSE(Same_Bond_Type("O3", "Fe1_2", b));
    EXPECT_FALSE(Same_Bond_Type("O4_1", "Fe1_2", b));
    float s, ss;
    Get_Bond_Valence(1.759f, 0.37f, 2.0f, 0.01f, s, ss);
    // s = exp(-0.241 / 0.37) = 0.521, and its sigma is 0.521 * 0.01 / 0.37 = 0.0141.
    EXPECT_NEAR(s, std::exp((1.759 - 2.0) / 0.37), 1e-6);
    EXPECT_NEAR(ss, s * 0.01f / 0.37f, 1e-7);
}
