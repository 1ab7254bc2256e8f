// Composed conversions, atom lists, formulas and single-atom conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/element_tables.hpp"
#include "molecules/molecules.hpp"

using namespace LTCX_Molecules;
using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Crystal_Metrics::Cell_Type;

namespace {

std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_Molec_Mess)); }

// Four atoms already in their Z-matrix frame (atom 1 at the origin, atom 2 on
// +x, atom 3 in the xy plane), so that every form converts into every other
// without a change of frame.
Molecule_Type Framed(bool in_crystal = true) {
    // The per-atom values differ from atom to atom, so a conversion that mixes up atoms is
    // noticed. The third atom, for example, has Biso 3, coordinate codes {1, 0, 2} and coordinate
    // numbers {3, 0, 0}; the atom list test expects exactly these.
    Molecule_Type m;
    // This has to come first: it sizes the per-atom arrays that the loop below writes by index.
    Init_Molecule(m, 4);
    m.Coordinates_Type = "C";
    const Vec3<float> x[4] = {{0, 0, 0}, {1.52f, 0, 0}, {2.03f, 1.43f, 0}, {3.5f, 1.6f, 0.4f}};
    const char* labels[4] = {"C1", "C2", "O3", "N4"};
    // "O1" is a species with a digit, so that the chemical symbol "O" derived from it can be told
    // apart from the species text itself.
    const char* species[4] = {"C", "C", "O1", "N"};
    for (int i = 0; i < 4; ++i) {
        m.Atom_Coords[i] = x[i];
        m.Atom_Label[i] = labels[i];
        m.Atom_Species[i] = species[i];
        m.Atom_Biso[i] = 1.0f + float(i);
        m.Atom_Occ[i] = 0.5f;
        m.Atom_Coord_Codes[i] = {1, 0, float(i)};
        m.Atom_Coord_Numbers[i] = {i + 1, 0, 0};
        m.Atom_Occ_Code[i] = 2;
        m.Atom_Biso_Number[i] = 7;
        m.Spare_Int_1[i] = 6 + i;
    }
    // Conversions to fractional coordinates need a placed molecule. Passing false gives one that
    // they refuse and that the crystal's atom list leaves out.
    m.In_Crystal = in_crystal;
    m.Rotation_Type = "P";
    m.Orientation = {20, 35, -15};
    m.Centre = {0.3f, 0.4f, 0.2f};
    return m;
}

Cell_Type Cell() {
    Cell_Type c;
    // The non-fatal check is required here, because the fatal ASSERT macros of GoogleTest return
    // without a value and so do not compile in a function that returns one.
    EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({8.1f, 9.2f, 7.3f}, {90, 104.5f, 90}, c));
    return c;
}

// The size check is fatal to keep the loop within both vectors, but it leaves only this helper;
// the calling test carries on.
void Expect_Near(const std::vector<Vec3<float>>& a, const std::vector<Vec3<float>>& b, float tol, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[i][k], b[i][k], tol) << what << " atom " << i + 1 << " " << k;
}

}  // namespace

TEST(ComposedConversions, EqualTheirTwoSteps) {
    const Cell_Type cell = Cell();
    Molecule_Type c = Framed(), s, z, f;
    ASSERT_TRUE(Cartesian_to_Spherical(c, &s));
    ASSERT_TRUE(Cartesian_to_Zmatrix(c, &z));
    ASSERT_TRUE(Cartesian_to_Fractional(c, cell, &f));

    // The forms s and z stay untouched as inputs, and a is a working copy, because a conversion
    // called without an output molecule changes its argument in place.
    Molecule_Type direct, a = s, b;
    ASSERT_TRUE(Spherical_to_ZMatrix(s, &direct, &cell));
    ASSERT_TRUE(Spherical_to_Cartesian(a));
    ASSERT_TRUE(Cartesian_to_Zmatrix(a, &b, &cell));
    // The comparison is exact, not within a tolerance: the composed conversion must give the very
    // same values as its two steps run by hand.
    EXPECT_EQ(direct, b);
    ASSERT_TRUE(Spherical_to_Fractional(s, cell, &direct));
    a = s;
    ASSERT_TRUE(Spherical_to_Cartesian(a));
    ASSERT_TRUE(Cartesian_to_Fractional(a, cell, &b));
    EXPECT_EQ(direct, b);
    ASSERT_TRUE(Zmatrix_to_Fractional(z, cell, &direct));
    a = z;
    ASSERT_TRUE(Zmatrix_to_Cartesian(a));
    ASSERT_TRUE(Cartesian_to_Fractional(a, cell, &b));
    EXPECT_EQ(direct, b);
    // The comparisons above only show that two routes through the same steps agree. This one
    // checks the result against f, which came straight from the Cartesian form.
    Expect_Near(direct.Atom_Coords, f.Atom_Coords, 2e-6f, "Z to F");

    // Refusals: too few atoms for a Z-matrix, a placed molecule off the
    // origin without a cell, one that cannot be placed; nothing is written.
    Molecule_Type two = s;
    // Init_Molecule resets the copy to two atoms, so the letter of the coordinate type has to be
    // set again after it.
    Init_Molecule(two, 2);
    two.Coordinates_Type = "S";
    two.Atom_Coords = {{1, 0, 0}, {1.4f, 90, 0}};
    // The output starts as a full molecule of four atoms, so a count of 0 after the refusal shows
    // that it was emptied and not just left alone.
    Molecule_Type out = c;
    EXPECT_FALSE(Spherical_to_ZMatrix(two, &out));
    EXPECT_EQ(Message(), "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
    EXPECT_EQ(out.N_Atoms, 0);
    Molecule_Type off = s;
    // The two radii lie on either side of the limit up to which the first atom still counts as
    // being at the origin: 0.003 passes without a cell, 0.004 does not.
    for (auto [r, ok] : {std::pair{0.003f, true}, std::pair{0.004f, false}}) {
        // In spherical form this is a distance r from the origin at theta 90 and phi 0, so the
        // first atom moves by r along x. With a cell both distances are accepted.
        off.Atom_Coords[0] = {r, 90, 0};
        Init_Err_Molec();
        EXPECT_EQ(Spherical_to_ZMatrix(off, &out), ok) << r;
        EXPECT_TRUE(Spherical_to_ZMatrix(off, &out, &cell));
    }
    Molecule_Type loose = z;
    loose.In_Crystal = false;
    // Without an output argument a failure must leave the molecule as it was, although the first
    // of the two steps succeeds. With an output argument, as for loose_s below, the output is
    // emptied instead.
    const Molecule_Type before = loose;
    EXPECT_FALSE(Zmatrix_to_Fractional(loose, cell));
    EXPECT_EQ(Message(), "Error in Zmatrix_to_Fractional: Intermediate procedure fail (II)!");
    EXPECT_EQ(loose, before);
    Molecule_Type loose_s = s;
    loose_s.In_Crystal = false;
    out = c;
    EXPECT_FALSE(Spherical_to_Fractional(loose_s, cell, &out));
    EXPECT_EQ(Message(), "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!");
    EXPECT_EQ(out.N_Atoms, 0);
    // A molecule without atoms is refused at the start, with a message of its own in place of the
    // one for a failed intermediate step.
    Molecule_Type empty;
    empty.Coordinates_Type = "Z";
    EXPECT_FALSE(Zmatrix_to_Fractional(empty, cell));
    EXPECT_EQ(Message(), "Error in Zmatrix_to_Fractional: No atoms found");
}

TEST(MoleculeToAtomList, DispatchTableWithAndWithoutCell) {
    const Cell_Type cell = Cell();
    Molecule_Type forms[4];  // C, F, S, Z
    forms[0] = Framed();
    ASSERT_TRUE(Cartesian_to_Fractional(forms[0], cell, &forms[1]));
    ASSERT_TRUE(Cartesian_to_Spherical(forms[0], &forms[2]));
    ASSERT_TRUE(Cartesian_to_Zmatrix(forms[0], &forms[3]));
    // The letters stand in the same order as forms, so one index selects both the kind and its
    // expected coordinates, and index 1 is the fractional form.
    const char kinds[] = "CFSZ";
    for (int have = 0; have < 4; ++have)
        for (int want = 0; want < 4; ++want)
            for (bool with_cell : {true, false}) {
                SCOPED_TRACE(std::string("from ") + kinds[have] + " to " + kinds[want] + (with_cell ? " with cell" : ""));
                Init_Err_Molec();
                Atom_List_Type list;
                // The cell matters only when exactly one side is fractional. F to F (1, 1) needs
                // none since nothing is converted, S to Z (2, 3) needs none either, but S to F (2,
                // 1) does.
                const bool needs_cell = have != want && (have == 1 || want == 1);
                const bool ok = Molecule_to_Atom_List(forms[have], list, std::string(1, kinds[want]),
                                                      with_cell ? &cell : nullptr);
                if (needs_cell && !with_cell) {
                    EXPECT_FALSE(ok);
                    EXPECT_EQ(Message(), "You need the Cell_Type on this routine");
                    EXPECT_EQ(list.N_Atoms, 0);
                    continue;
                }
                ASSERT_TRUE(ok) << Message();
                ASSERT_EQ(list.N_Atoms, 4);
                std::vector<Vec3<float>> got;
                for (const auto& a : list.Atom) got.push_back(a.X);
                // Angles come out within their rounding; triples in angstrom and fractions tighter.
                Expect_Near(got, forms[want].Atom_Coords, want >= 2 ? 2e-3f : 2e-5f, "");
                // The source molecule must keep its kind, so the conversion has to work on a copy.
                EXPECT_EQ(forms[have].Coordinates_Type, std::string(1, kinds[have]));
            }
    // The record fields.
    Atom_List_Type list;
    ASSERT_TRUE(Molecule_to_Atom_List(forms[0], list, "C"));
    // The third atom of Framed, at index 2. Its Biso is 1 + 2 = 3, and its whole species "O1" goes
    // to Scatt_Symbol while Chem_Symbol keeps only the element.
    const auto& a = list.Atom[2];
    EXPECT_EQ(a.Label, "O3");
    EXPECT_EQ(a.Chem_Symbol, "O");
    EXPECT_EQ(a.Scatt_Symbol, "O1");
    EXPECT_EQ(a.Atomic_Number, 8);
    EXPECT_EQ(a.Mult, 1);
    EXPECT_EQ(a.X_Mult, (Vec3<float>{1, 0, 2}));
    EXPECT_EQ(a.X_Code, (Vec3<int>{3, 0, 0}));
    EXPECT_EQ(a.Occ, 0.5f);
    EXPECT_EQ(a.Occ_Mult, 2.0f);
    EXPECT_EQ(a.Biso, 3.0f);
    EXPECT_EQ(a.Biso_Code, 7);
    EXPECT_EQ(a.Aniso_Kind, "none");
    EXPECT_EQ(a.Wyckoff, ".");

    // The requested letter is read in either case after leading blanks;
    // anything else, and a molecule of no known kind, is refused.
    for (auto [request, x] : {std::pair{"  Zmat", forms[3].Atom_Coords[3]}, std::pair{"Fractional", forms[1].Atom_Coords[3]},
                              std::pair{"f", forms[1].Atom_Coords[3]}}) {
        ASSERT_TRUE(Molecule_to_Atom_List(forms[0], list, request, &cell)) << request;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(list.Atom[3].X[k], x[k], 2e-3f) << request;
    }
    EXPECT_FALSE(Molecule_to_Atom_List(forms[0], list, "Q", &cell));
    // The list still held four atoms from the loop above, so a refused request also has to empty
    // it.
    EXPECT_EQ(list.N_Atoms, 0);
    Molecule_Type odd = forms[0];
    odd.Coordinates_Type = "X";
    EXPECT_FALSE(Molecule_to_Atom_List(odd, list, "C", &cell));
    EXPECT_FALSE(Molecule_to_Atom_List(forms[0], list));  // "F" by default, and no cell
    EXPECT_EQ(Message(), "You need the Cell_Type on this routine");
    Molecule_Type none;
    Init_Err_Molec();
    // This succeeds with the default "F" and no cell, which was refused just above for a molecule
    // with atoms. An empty molecule must therefore be settled before the cell is asked for.
    EXPECT_TRUE(Molecule_to_Atom_List(none, list));
    EXPECT_EQ(list.N_Atoms, 0);
    EXPECT_FALSE(ERR_Molec);

    // The species is reduced to an element symbol: leading blanks, charge and digits drop out and
    // the case is put right, so "FE2+" gives "Fe".
    for (auto [species, symbol] : {std::pair{"FE2+", "Fe"}, std::pair{"O1", "O"}, std::pair{"  c", "C"}}) {
        Molecule_Type m = forms[0];
        m.Atom_Species[0] = species;
        ASSERT_TRUE(Molecule_to_Atom_List(m, list, "C"));
        EXPECT_EQ(list.Atom[0].Chem_Symbol, symbol) << species;
    }
}

TEST(MolecularCrystalToAtomList, FreeAtomsThenPlacedMolecules) {
    Molecular_Crystal_Type crystal;
    Init_Mol_Crys(crystal, 3, 2);
    crystal.Crystal_Cell = Cell();
    for (int i = 0; i < 3; ++i) {
        crystal.Free_Atoms[i].Label = "W" + std::to_string(i + 1);
        crystal.Free_Atoms[i].X = {0.1f * float(i), 0, 0};
    }
    // This molecule is not placed in the crystal, so it adds no atoms: the list below has 3 free
    // atoms and the 5 of the other molecule, 8 and not 12.
    Molecule_Type four = Framed(false);
    Molecule_Type five;
    Init_Molecule(five, 5);
    five.Coordinates_Type = "C";
    five.In_Crystal = true;
    five.Centre = {0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 5; ++i) {
        // The first atom sits at the molecule's own origin, so whatever the orientation it lands
        // on the centre, and its fractional x must be 0.5.
        five.Atom_Coords[i] = {1.2f * float(i), 0.3f * float(i * i), 0};
        five.Atom_Label[i] = "M" + std::to_string(i + 1);
    }
    crystal.Molecules = {four, five};
    Atom_List_Type list;
    ASSERT_TRUE(Molecular_Crystal_to_Atom_List(crystal, list));
    ASSERT_EQ(list.N_Atoms, 8);
    EXPECT_EQ(list.Atom[0].Label, "W1");
    EXPECT_EQ(list.Atom[3].Label, "M1");
    EXPECT_NEAR(list.Atom[3].X[0], 0.5f, 1e-6f);  // the centre
    EXPECT_EQ(list.Atom[7].Label, "M5");

    // A molecule that fails leaves a list of the records filled before it.
    crystal.Molecules[0].In_Crystal = true;
    // Now that it counts as placed, the first molecule is no longer passed over, and its unknown
    // kind makes the conversion fail right after the three free atoms. The second molecule is not
    // reached.
    crystal.Molecules[0].Coordinates_Type = "Q";
    EXPECT_FALSE(Molecular_Crystal_to_Atom_List(crystal, list));
    EXPECT_EQ(list.N_Atoms, 3);
    EXPECT_EQ(int(list.Atom.size()), 3);

    Molecular_Crystal_Type empty;
    EXPECT_TRUE(Molecular_Crystal_to_Atom_List(empty, list));
    EXPECT_EQ(list.N_Atoms, 0);
}

TEST(Formula, CountsElementsInTableOrder) {
    using LTCX_Element_Tables::Element_Info;
    LTCX_Element_Tables::Set_Element_Table();
    // The weights are copied out now because the table is removed again below, so that the first
    // formula is computed with no table loaded by the caller.
    const float w_h = Element_Info[0].Atomic_Weight, w_o = Element_Info[7].Atomic_Weight;
    ASSERT_EQ(LTCX_Text::Trimmed(Element_Info[7].Symb), "O");
    LTCX_Element_Tables::Remove_Element_Table();

    Atom_List_Type water;
    LTCX_Atom_Lists::Allocate_Atom_List(3, water);
    water.Atom[0].Chem_Symbol = "O";
    water.Atom[1].Chem_Symbol = "H";
    // The lower case "h" must count as hydrogen, giving H2 together with the atom before it.
    water.Atom[2].Chem_Symbol = "h";
    // The length of the string passed in is the length of the result. The x characters show that
    // the unused part is overwritten with blanks.
    std::string formula(20, 'x');
    float weight = -1;
    Get_Formula_Atom_List(water, formula, &weight);
    EXPECT_EQ(formula, LTCX_Text::Fixed_Text("H2O1", 20));
    EXPECT_FLOAT_EQ(weight, 2 * w_h + w_o);
    EXPECT_TRUE(Element_Info.empty());  // the view is left as the caller had it
    // Three characters cannot hold "H2O1", so the text is cut to "H2O" and the string does not
    // grow.
    std::string short_text(3, ' ');
    // The opposite case to the one above: the caller has the table loaded, and it must still be
    // loaded after the call.
    LTCX_Element_Tables::Set_Element_Table();
    Get_Formula_Atom_List(water, short_text);
    EXPECT_EQ(short_text, "H2O");
    EXPECT_FALSE(Element_Info.empty());

    Molecule_Type m;
    Init_Molecule(m, 3);
    // C1 and C2 are two species of one element and are added together as C2.
    m.Atom_Species = {"C1", "C2", "H1"};
    Get_Formula_Molecule(m, formula, &weight);
    EXPECT_EQ(LTCX_Text::Trimmed(formula), "H1C2");
    Molecular_Crystal_Type crystal;
    Init_Mol_Crys(crystal, std::nullopt, 2);
    crystal.Molecules[0] = m;
    Get_Formula_Molcrys(crystal, formula, &weight);
    EXPECT_EQ(LTCX_Text::Trimmed(formula), "H1C2");

    // A symbol that is in no table entry adds nothing. With none known the formula turns blank and
    // the weight 0, not the values left from the call before.
    water.Atom[0].Chem_Symbol = water.Atom[1].Chem_Symbol = water.Atom[2].Chem_Symbol = "XX";
    Get_Formula_Atom_List(water, formula, &weight);
    EXPECT_EQ(formula, std::string(20, ' '));
    EXPECT_EQ(weight, 0.0f);
    LTCX_Element_Tables::Remove_Element_Table();
}

TEST(SingleAtomConversions, PlaceAndMeasureBack) {
    // The point P is described by its distance to a, the angle P-a-b and the torsion P-a-b-c. With
    // a at the origin and b on +x, a torsion of 0 puts P on the +y side, where c lies.
    const Vec3<float> a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0};
    struct Case { Vec3<float> z, xyz; };
    // IUPAC torsions: P-a-b-c with P at (0, 0, -1) is +90.
    for (const Case& k : {Case{{1, 90, 90}, {0, 0, -1}}, Case{{1, 90, -90}, {0, 0, 1}}, Case{{1.5f, 90, 0}, {0, 1.5f, 0}},
                          Case{{1.5f, 90, 180}, {0, -1.5f, 0}}, Case{{2, 60, 90}, {1, 0, -1.73205f}}}) {
        Vec3<float> p, z;
        // For {2, 60, 90} the point has x = 2 cos 60 = 1 and lies 2 sin 60 = 1.73205 off the axis,
        // which a torsion of +90 turns to -z.
        ASSERT_TRUE(Zmatrix_Atom_to_Cartesian(k.z, p, a, b, c));
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(p[q], k.xyz[q], 1e-5f) << k.z[2];
        ASSERT_TRUE(Cartesian_Atom_to_Zmatrix(z, p, a, b, c));
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(z[q], k.z[q], 1e-4f) << k.z[2];
    }
    // A torsion of 250 lies on the side of -110.
    Vec3<float> p250, pm110;
    ASSERT_TRUE(Zmatrix_Atom_to_Cartesian({1.2f, 100, 250}, p250, a, b, c));
    ASSERT_TRUE(Zmatrix_Atom_to_Cartesian({1.2f, 100, -110}, pm110, a, b, c));
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(p250[q], pm110[q], 1e-5f);
    // A torsion that measures -179.9995 stays what it is; an exactly trans
    // one is 180 whichever sign its zero has.
    Vec3<float> z;
    // With y at -1, a height of tan(0.0005 degrees) turns the point 0.0005 degrees away from
    // exactly trans. Positive z means a negative torsion, hence -179.9995.
    const Vec3<float> short_of_trans{0, -1, std::tan(0.0005f * float(M_PI) / 180.0f)};
    ASSERT_TRUE(Cartesian_Atom_to_Zmatrix(z, short_of_trans, a, b, c));
    EXPECT_NEAR(z[2], -179.9995f, 2e-5f);
    for (const float zero : {0.0f, -0.0f}) {
        ASSERT_TRUE(Cartesian_Atom_to_Zmatrix(z, {0, -1, zero}, a, b, c));
        EXPECT_EQ(z[2], 180.0f) << zero;
    }
    // Reference atoms on one line place nothing; the output stays.
    Vec3<float> keep{7, 7, 7};
    // First the three reference atoms lie on the x axis, then a and b coincide. Neither defines a
    // plane to measure a torsion from.
    EXPECT_FALSE(Zmatrix_Atom_to_Cartesian({1, 90, 0}, keep, a, b, {2, 0, 0}));
    EXPECT_FALSE(Zmatrix_Atom_to_Cartesian({1, 90, 0}, keep, a, a, c));
    EXPECT_EQ(keep, (Vec3<float>{7, 7, 7}));
    // On the line P-A-B the torsion is 0 and the angle still measured.
    ASSERT_TRUE(Cartesian_Atom_to_Zmatrix(z, {-2, 0, 0}, a, b, c));
    // P at -2 on the x axis is 2 away from a and opposite to b, so the angle is 180. No plane
    // through P, a and b exists there, and the torsion is given as 0.
    EXPECT_EQ(z, (Vec3<float>{2, 180, 0}));
}
