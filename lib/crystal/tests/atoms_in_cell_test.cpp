#include "crystal/atoms_in_cell.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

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

// Coordinates given to four decimals (1/3 as 0.3333) put the images of a
// special position 1e-4 cell fractions apart, right at a per-coordinate
// tolerance: C at 0.3333 0.6667 1/4 in P 63/m m c once gave 6 images in one
// routine and 2 in the other. Images are now merged in Angstrom. The orbit
// in the test is counted by distance from the exact 1/3, 2/3 site.
TEST(AtomsInCell, RoundedSpecialPositionsMergeByDistance) {
    Space_Group_Type g;
    Set_SpaceGroup("P 63/m m c", g);
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({2.464f, 2.464f, 6.711f}, {90, 90, 120}, cell));
    const auto asym = Atoms({{"C1", {0, 0, 0.25f}}, {"C2", {0.3333f, 0.6667f, 0.25f}}});
    // The exact orbit of (1/3, 2/3, 1/4): its distinct images by distance.
    std::vector<Vec3<double>> exact;
    for (int j = 0; j < g.Multiplicity; ++j) {
        const auto& op = g.SymOp[std::size_t(j)];
        const double x[3] = {1.0 / 3.0, 2.0 / 3.0, 0.25};
        Vec3<double> y{};
        for (int m = 0; m < 3; ++m) {
            y[m] = op.Translation[m];
            for (int k = 0; k < 3; ++k) y[m] += op.Rotation[m][k] * x[k];
            y[m] -= std::floor(y[m] + 1e-9);
        }
        bool seen = false;
        for (const auto& e : exact) {
            double d2 = 0;
            Vec3<double> d{};
            for (int m = 0; m < 3; ++m) d[m] = y[m] - e[m] - std::round(y[m] - e[m]);
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) d2 += d[a] * cell.GD[a][b] * d[b];
            seen = seen || d2 < 1e-12;
        }
        if (!seen) exact.push_back(y);
    }
    ASSERT_EQ(exact.size(), 2u);
    Atom_List_Type out;
    Expand_Atoms_In_Cell(g, cell, asym, out, true);
    EXPECT_EQ(out.N_Atoms, 4);
    Expand_Atoms_In_Cell(g, asym, out, true);  // no cell: the nominal metric
    EXPECT_EQ(out.N_Atoms, 4);
    Atom_Images_List_Type im;
    Write_Atoms_Conventional_Cell(g, cell, asym, im);
    ASSERT_EQ(im.Atom[1].N_Images, int(exact.size()));
    EXPECT_EQ(im.Atom[0].N_Images + im.Atom[1].N_Images, 4);
    // Each merged image lies on an exact one, and the occupancies add up to
    // the 24 operators of the group.
    float occ = 0.0f;
    for (const auto& a : out.Atom)
        if (a.Label.rfind("C2", 0) == 0) occ += a.Occ;
    EXPECT_FLOAT_EQ(occ, 24.0f);
    for (const auto& x : im.Atom[1].Image_X) {
        bool on = false;
        for (const auto& e : exact)
            on = on || LTCX_Crystal_Metrics::Same_Image(cell, x,
                                                        Vec3<float>{float(e[0]), float(e[1]), float(e[2])});
        EXPECT_TRUE(on) << x[0] << " " << x[1] << " " << x[2];
    }
    // A caller's own tolerance still applies: below the rounding the images split.
    Write_Atoms_Conventional_Cell(g, cell, asym, im, nullptr, 1.0e-5f);
    EXPECT_GT(im.Atom[1].N_Images, 2);
}
