// The listings of refinable parameters, constraints, restraints, restraint
// costs, non-atomic parameters, the whole vector and a site analysis, byte
// for byte against the same items written by gfortran
// (tools/gen_refcodes_listing_reference.py).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "magnetic/magnetic_k_structures.hpp"
#include "molecules/molecules.hpp"
#include "refcodes_fixtures.hpp"

using namespace LTCX_Refcodes;
using namespace Refcodes_Fixtures;

namespace {

// The text line by line against a reference file of the test data.
void Expect_Reference(const std::string& got, const std::string& file) {
    // An unreadable reference is a fatal failure, but it leaves only this function. The fatal
    // assertions also require the return type to be void.
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/" + file);
    ASSERT_TRUE(in) << file;
    std::stringstream want;
    want << in.rdbuf();
    std::istringstream got_lines(got), want_lines(want.str());
    std::string g, w;
    // The reference drives the loop. Differing lines are non-fatal, so one run shows them all,
    // while running out of written lines stops the comparison.
    for (int n = 1; std::getline(want_lines, w); ++n) {
        ASSERT_TRUE(std::getline(got_lines, g)) << "line " << n << " missing: " << w;
        EXPECT_EQ(g, w) << "line " << n;
    }
    // The loop ends with the reference, so surplus output has to be looked for separately.
    EXPECT_FALSE(std::getline(got_lines, g)) << "extra line: " << g;
}

}  // namespace

TEST(RefcodesListing, AgreesWithGfortranByteForByte) {
    Fresh(5);
    auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"Fe2", {0.3f, 0.2f, 0.1f}}, {"Carbon_Long12", {0, 0, 0}}});
    // The order of these calls fixes the codes: X_O1 is 1, Occ_Fe2 2, B_O1 3, Scalef_01 4 and
    // Cell-a_01 5. The codes set by hand below rely on it, so a new entry belongs at the end.
    Append_Refined_Param(0.1234f, "X_O1", {0.0f, 1.0f, 0.01f, 0}, 1);
    Append_Refined_Param(0.98765f, "Occ_Fe2", {0.5f, 1.5f, 0.005f, 3}, 2);
    Append_Refined_Param(1234.5678f, "B_O1", {-2.0f, 2.5f, 0.0f, 0}, 1);
    Append_Refined_Param(0.00123f, "Scalef_01", {0.0f, 10.0f, 0.1f, 0}, 1);
    Append_Refined_Param(5.4321f, "Cell-a_01", {5.0f, 6.0f, 0.001f, 1}, 2);
    // The heading prints this number as it stands. It is not counted from the fields that share a
    // code.
    Vectors.Num_Constraints = 2;
    auto& o1 = atoms.Atom[0];
    auto& fe2 = atoms.Atom[1];
    o1.X_Code[0] = 1, o1.X_Mult[0] = 1.0f;
    // Occ of O1 follows code 3 with factor 2, while Biso of the same atom is the field the entry
    // B_O1 is named after.
    o1.Occ_Code = 3, o1.Occ_Mult = 2.0f;
    o1.Biso_Code = 3, o1.Biso_Mult = 1.0f;
    // X of Fe2 shares code 1 with X of O1, here with a negative factor.
    fe2.X_Code[0] = 1, fe2.X_Mult[0] = -0.5f;
    fe2.Occ_Code = 2, fe2.Occ_Mult = 1.0f;
    // The third atom owns no entry and only follows B_O1. Its label of 13 characters puts a long
    // name through the column layout.
    atoms.Atom[2].Occ_Code = 3, atoms.Atom[2].Occ_Mult = 0.25f;

    // Atoms are numbered from 1. Each restraint has one symmetry code fewer than atoms, as the
    // first atom takes none: two atoms have one, the four of the torsion three. The decimal values
    // are exact in binary, so storing them as float rounds nothing.
    Restraints.DFIX_Restraints = {{1.5f, 1.25f, 0.125f, {1, 2}, {""}}, {2.0f, 2.5f, 0.25f, {1, 2}, {"_2.556"}}};
    Restraints.Num_DFIX = 2;
    Restraints.AFIX_Restraints = {{109.5f, 110.25f, 0.5f, {3, 1, 2}, {"", "_2"}}};
    Restraints.Num_AFIX = 1;
    Restraints.TFIX_Restraints = {{-60.0f, -58.0f, 2.5f, {1, 2, 3, 1}, {"", "_2.455", ""}}};
    Restraints.Num_TFIX = 1;

    NonAtomic_Parameter_List_Type list;
    // The third value is the code and the fourth its factor. Cell-b_01 shares code 5 with
    // Cell-a_01, and Zero has code 0 and so is not refined.
    list.Par = {{0.00123f, 0, 4, 1.0f, "Scalef_01"}, {5.4321f, 0, 5, 1.0f, "Cell-a_01"},
                {5.4321f, 0, 5, 1.0f, "Cell-b_01"}, {0.0f, 0, 0, 0.0f, "Zero"}};
    list.Num_Parameters = 4;

    std::ostringstream os;
    // All writers append to one stream, so their order here must be that of the reference file.
    Write_Refinable_Params(atoms, Group("P -1"), &os);
    Write_Restraint_Costs(atoms, &os);
    Write_NonAtomic_Params(list, &os);
    Write_Refined_Count(&os);
    // The site analysis of an atom on the mirror z = 0 of P m m m.
    const auto pmmm = Group("P m m m");
    int counter = 0;
    std::array<int, 3> pc{};
    std::array<float, 3> pm{1, 1, 1};
    // On this mirror symmetry fixes z and leaves x and y free.
    Set_Site_Position_Codes({0.1f, 0.2f, 0.0f}, pmmm, counter, pc, pm, {}, &os);
    std::array<float, 6> b{0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
    std::array<int, 6> bc{};
    std::array<float, 6> bm{1, 1, 1, 1, 1, 1};
    // Back to zero, so that the beta analysis starts from the same count as the position analysis.
    // The mirror forces the 13 and 23 terms to vanish, although all six values passed in are
    // nonzero.
    counter = 0;
    Set_Site_Beta_Codes({0.1f, 0.2f, 0.0f}, b, pmmm, counter, bc, bm, {}, &os);

    Expect_Reference(os.str(), "listing_reference.txt");
}

TEST(RefcodesListing, EmptyStateWritesNothing) {
    Fresh(5);
    const auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}});
    std::ostringstream os;
    Write_Refinable_Params(atoms, Group("P 1"), &os);
    Write_Restraint_Costs(atoms, &os);
    Write_NonAtomic_Params(NonAtomic_Parameter_List_Type{}, &os);
    Write_Refined_Count(&os);
    EXPECT_EQ(os.str(), "");
    // Constraints without parameters: the five header lines alone.
    Vectors.Num_Constraints = 1;
    // Nothing has been written to os so far, so the text compared next comes from this call alone.
    Write_Refinable_Params(atoms, Group("P 1"), &os);
    EXPECT_EQ(os.str(), " \n => Constraints relations:     1\n \n       N.Constr     Name      Father    Factor\n"
                        "    =============================================\n");
}

// A restraint whose symmetry code names no operator of the group shows the
// code as it stands instead of reading outside the operator list.
TEST(RefcodesListing, RestraintOperatorOutsideTheGroupIsShownAsItsCode) {
    Fresh(5);
    const auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"O2", {0.3f, 0.2f, 0.1f}}});
    // P -1 has two operators, so number 7 names none of them.
    Restraints.DFIX_Restraints = {{1.5f, 0.0f, 0.02f, {1, 2}, {"_7.555"}}};
    Restraints.Num_DFIX = 1;
    std::ostringstream os;
    Write_Refinable_Params(atoms, Group("P -1"), &os);
    // Only the label with its code is searched for, which leaves the rest of the listing free to
    // change.
    EXPECT_NE(os.str().find("O2: _7.555"), std::string::npos) << os.str();
}

// The magnetic, molecule and molecular-crystal listings of one fixture,
// byte for byte against gfortran (tools/data/refcodes_listing_families.f90).
TEST(RefcodesListing, FamiliesAgreeWithGfortranByteForByte) {
    Fresh(7);
    // Codes again follow the call order, from Rx_Fe1 as 1 to X_C1 as 7. Domain and molecule
    // entries carry object number 0.
    Append_Refined_Param(1.2345f, "Rx_Fe1", {-5.0f, 5.0f, 0.1f, 0}, 1);
    Append_Refined_Param(30.5f, "Ry_Fe1", {0.0f, 0.0f, 0.0f, 0}, 1);
    Append_Refined_Param(0.125f, "MagPh_Fe1", {0.0f, 1.0f, 0.01f, 2}, 1);
    Append_Refined_Param(0.75f, "dom1", {0.0f, 1.0f, 0.01f, 1}, 0);
    Append_Refined_Param(0.5f, "Xc_entre_Mol", {0.0f, 1.0f, 0.0f, 0}, 0);
    Append_Refined_Param(12.5f, "Theta_Orient_Mol", {0.0f, 360.0f, 5.0f, 7}, 0);
    Append_Refined_Param(0.0123f, "X_C1", {0.0f, 1.0f, 0.001f, 0}, 1);
    Vectors.Num_Constraints = 3;

    LTCX_Atom_Lists::Magnetic_Atom_List_Type mag;
    mag.Atom.resize(1);
    mag.N_Atoms = 1;
    auto& fe = mag.Atom[0];
    fe.Label = "Fe1";
    fe.N_Vk = 1;
    fe.SkR_Code[0] = {1, 2, 0};
    fe.SkR_Mult[0] = {1.0f, 1.0f, 0.0f};
    fe.Mag_Phase_Code[0] = 3, fe.Mag_Phase_Mult[0] = 1.0f;
    // Index 11 is coefficient 12. It follows the magnetic phase, code 3, with factor 2.
    fe.Basis_Coef_Code[0][11] = 3, fe.Basis_Coef_Mult[0][11] = 2.0f;
    LTCX_Magnetic_Symmetry::Magnetic_Domain_Type domains;
    domains.Num_Domains = 2;
    domains.Domain_Label = {{{"dom1", ""}, {"dom2", ""}}};
    // Both domains hold code 4: the first gives the entry its name, the second follows with -0.5.
    domains.Pop_Code[0][0] = 4, domains.Pop_Mult[0][0] = 1.0f;
    domains.Pop_Code[1][0] = 4, domains.Pop_Mult[1][0] = -0.5f;
    LTCX_Magnetic_Symmetry::MagSymm_k_Type frame;
    frame.Coef_Frame = "Spherical_Frame";

    LTCX_Molecules::Molecule_Type m;
    LTCX_Molecules::Init_Molecule(m, 2);
    m.Atom_Label = {"C1", "C2"};
    // In a molecule the Numbers hold the integer code and the Codes hold the factor, whereas atoms
    // use Code and Mult. Here x of C1 owns code 7, its occupancy follows with 0.5 and x of C2 with
    // -1.
    m.Atom_Coord_Numbers[0] = {7, 0, 0}, m.Atom_Coord_Codes[0] = {1.0f, 0.0f, 0.0f};
    m.Atom_Occ_Number[0] = 7, m.Atom_Occ_Code[0] = 0.5f;
    m.Atom_Coord_Numbers[1] = {7, 0, 0}, m.Atom_Coord_Codes[1] = {-1.0f, 0.0f, 0.0f};
    // The first centre coordinate owns code 5, the second follows it with 0.5 and the third is not
    // refined.
    m.Centre_Numbers = {5, 5, 0}, m.Centre_Codes = {1.0f, 0.5f, 0.0f};
    m.Orientation_Numbers = {6, 0, 0}, m.Orientation_Codes = {1.0f, 0.0f, 0.0f};
    // The first T term and the last L and S terms are followers of codes 6 and 5, so both ends of
    // the index ranges appear in the listing.
    m.T_Numbers[0] = 6, m.T_Codes[0] = 2.0f;
    m.L_Numbers[5] = 5, m.L_Codes[5] = 1.0f;
    m.S_Numbers[2][2] = 6, m.S_Codes[2][2] = 1.0f;

    LTCX_Molecules::Molecular_Crystal_Type crystal;
    crystal.Free_Atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}}).Atom;
    // Free atoms of a crystal use the atom fields again. This one holds code 7, whose entry is
    // named X_C1.
    crystal.Free_Atoms[0].X_Code[0] = 7, crystal.Free_Atoms[0].X_Mult[0] = 1.0f;
    crystal.N_Free = 1;
    LTCX_Molecules::Molecule_Type cm;
    LTCX_Molecules::Init_Molecule(cm, 1);
    cm.Atom_Label = {"C1"};
    cm.Atom_Occ_Number[0] = 5, cm.Atom_Occ_Code[0] = 1.0f;
    cm.Centre_Numbers = {5, 5, 0}, cm.Centre_Codes = {1.0f, 0.5f, 0.0f};
    // The molecule is copied into the crystal, so its codes have to be set before this point.
    crystal.Molecules = {cm};
    crystal.N_Mol = 1;

    std::ostringstream os;
    Write_Refinable_Params_Magnetic(mag, &domains, frame, &os);
    Write_Refinable_Params_Molecule(m, &os);
    Write_Refinable_Params_MolCrystal(crystal, &os);

    Expect_Reference(os.str(), "listing_families_reference.txt");
}
