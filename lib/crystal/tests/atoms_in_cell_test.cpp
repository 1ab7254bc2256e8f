#include "crystal/atoms_in_cell.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Atom_Lists;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

Atom_List_Type Atoms(std::initializer_list<std::pair<const char*, Vec3<float>>> list) {
    Atom_List_Type a;
    for (const auto& [lab, x] : list) {
        Atom_Type t;
        t.Label = lab;
        t.Chem_Symbol = std::string(lab).substr(0, 2);
        t.X = x;
        t.Occ = 1.0f;
        a.Atom.push_back(t);
    }
    a.N_Atoms = int(a.Atom.size());
    return a;
}

struct Structure {
    const char* group;
    Atom_List_Type atoms;
    int in_cell;    // sum of the Wyckoff multiplicities
    int primitive;  // images in one lattice point's share
};

}  // namespace

TEST(AtomsInCell, CountsEqualSumsOfWyckoffMultiplicities) {
    const std::vector<Structure> table = {
        {"F m -3 m", Atoms({{"Na", {0, 0, 0}}, {"Cl", {0.5f, 0.5f, 0.5f}}}), 8, 2},
        // Na just below a lattice point: still one site with its images at 0.
        {"F m -3 m", Atoms({{"Na", {0.99999f, 0, 0}}, {"Cl", {0.5f, 0.5f, 0.5f}}}), 8, 2},
        {"P 42/m n m", Atoms({{"Ti", {0, 0, 0}}, {"O", {0.305f, 0.305f, 0}}}), 6, 6},
        {"F d -3 m:2",
         Atoms({{"Mg", {0.125f, 0.125f, 0.125f}},
                {"Al", {0.5f, 0.5f, 0.5f}},
                {"O", {0.2625f, 0.2625f, 0.2625f}}}),
         56, 14},
    };
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({8, 8, 8}, {90, 90, 90}, cell));
    for (const auto& s : table) {
        Space_Group_Type g;
        Set_SpaceGroup(s.group, g);
        ASSERT_GT(g.Multiplicity, 0) << s.group;
        Atom_List_Type out;
        Expand_Atoms_In_Cell(g, s.atoms, out, true);
        EXPECT_EQ(out.N_Atoms, s.in_cell) << s.group;
        Expand_Atoms_In_Cell(g, s.atoms, out, false);
        EXPECT_EQ(out.N_Atoms, s.primitive) << s.group;
        Atom_Images_List_Type im;
        Write_Atoms_Conventional_Cell(g, cell, s.atoms, im);
        int total = 0;
        for (const auto& a : im.Atom) {
            total += a.N_Images;
            for (const auto& x : a.Image_X)
                for (float v : x) EXPECT_TRUE(v >= 0.0f && v < 1.0f);
        }
        EXPECT_EQ(total, s.in_cell) << s.group;
    }
}

TEST(AtomsInCell, SpecialPositionAccumulatesOccupancyAndLabelsImages) {
    Space_Group_Type g;
    Set_SpaceGroup("P 42/m n m", g);
    auto asym = Atoms({{"Ti", {0, 0, 0}}});
    asym.Atom[0].Occ = 0.125f;
    Atom_List_Type out;
    Expand_Atoms_In_Cell(g, asym, out, true);
    ASSERT_EQ(out.N_Atoms, 2);
    EXPECT_EQ(out.Atom[0].Label, "Ti");
    EXPECT_EQ(out.Atom[1].Label, "Ti_2");
    // 16 operators on a site of multiplicity 2: 8 each.
    EXPECT_FLOAT_EQ(out.Atom[0].Occ + out.Atom[1].Occ, 16 * 0.125f);
    EXPECT_FLOAT_EQ(out.Atom[0].Occ, 8 * 0.125f);
    EXPECT_EQ(out.Atom[1].Mult, 1);
}

TEST(AtomsInCell, ListingShowsCartesianImages) {
    Space_Group_Type g;
    Set_SpaceGroup("I m -3 m", g);
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({3, 3, 3}, {90, 90, 90}, cell));
    Atom_Images_List_Type im;
    std::ostringstream out;
    Write_Atoms_Conventional_Cell(g, cell, Atoms({{"Fe", {0, 0, 0}}}), im, &out);
    ASSERT_EQ(im.Atom[0].N_Images, 2);
    EXPECT_EQ(im.Atom[0].Image_Label[1], "Fe_2");
    EXPECT_NE(out.str().find("     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL \n"), std::string::npos);
    EXPECT_NE(out.str().find("       Fe_2" + std::string(21, ' ') +
                             "0.50000   0.50000   0.50000     1.50000   1.50000   1.50000\n"),
              std::string::npos)
        << out.str();
}

TEST(AtomsInCell, MergeFindsPeaksAcrossCellEdgesAndKeepsSymbols) {
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cell));
    auto atoms = Atoms({{"Fe", {0.001f, 0.5f, 0.5f}}, {"O", {0.3f, 0.3f, 0.3f}}});
    // Peak 1 confirms Fe through the cell edge (0.999 vs 0.001: 0.02 A);
    // peak 2 explains nothing.
    const std::vector<float> peaks = {0.999f, 0.5f, 0.5f, 9.0f, 0.7f, 0.7f, 0.7f, 2.0f};
    Atom_List_Type merged;
    Merge_Equivalent_Atoms(cell, atoms, 2, peaks, g, merged);
    ASSERT_EQ(merged.N_Atoms, 3);
    EXPECT_EQ(merged.Atom[0].Label, "Fe");
    EXPECT_EQ(merged.Atom[0].Chem_Symbol, "Fe");
    EXPECT_EQ(merged.Atom[0].Info, "Peak: 1");
    EXPECT_EQ(merged.Atom[1].Label, "O");
    EXPECT_EQ(merged.Atom[2].Label, "Pk_3");
    EXPECT_EQ(merged.Atom[2].Chem_Symbol, "**");
    EXPECT_FLOAT_EQ(merged.Atom[2].Occ, 2.0f);
    // A peak count beyond the array is not read past its end.
    Merge_Equivalent_Atoms(cell, atoms, 5, peaks, g, merged);
    EXPECT_EQ(merged.N_Atoms, 3);
}
