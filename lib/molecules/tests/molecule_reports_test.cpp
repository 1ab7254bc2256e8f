// Reports of molecules, free atoms and molecular crystals, against golden
// files laid out by hand from the report layouts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "molecules/molecules.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/space_group_report.hpp"

using namespace LTCX_Molecules;

namespace {

// Reads a whole golden file from the directory named by the KORVEL_TEST_DATA macro. A file that
// cannot be opened gives an empty string, so the comparison fails instead of the read.
std::string Golden(const char* name) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The dummy of species DU stands far out at 5 5 5, so a centre that counted it would be plainly
// different: the two carbons alone have theirs at 0.6 0 0.
Molecule_Type Two_Atoms_And_A_Dummy() {
    Molecule_Type m;
    Init_Molecule(m, 3);
    m.Molecule_Name = "ethyne";
    m.Coordinates_Type = "C";
    // Assigning whole vectors replaces the sized ones, so each list must keep the three entries
    // that N_Atoms announces.
    m.Atom_Label = {"C1", "C2", "X3"};
    m.Atom_Species = {"C", "C", "DU"};
    m.Atom_Coords = {{0, 0, 0}, {1.2f, 0, 0}, {5, 5, 5}};
    m.Atom_Connect[1] = {1, 0, 0};
    return m;
}

// A placed molecule with TLS tensors, which brings the crystal and thermal parts of the report
// into play.
Molecule_Type Molex() {
    Molecule_Type m;
    Init_Molecule(m, 2);
    m.Molecule_Name = "w";
    m.Coordinates_Type = "F";
    m.In_Crystal = true;
    m.Centre = {0.25f, 0.5f, 0.75f};
    m.Centre_Codes = {1, 1, 1};
    m.Orientation = {10, 20, 30};
    m.Rotation_Type = "E";
    // Matrix and angles must describe the same rotation, so the matrix is computed from the angles
    // before the flag declares it valid.
    Get_Euler_Matrix("E", 10, 20, 30, m.Euler_Matrix);
    m.Has_Euler_Matrix = true;
    m.Thermal_Type = "TLS";
    m.T_Tensor = {0.01f, 0.02f, 0.03f, 0, 0, 0};
    m.L_Tensor = {1, 2, 3, 0, 0, 0};
    m.S_Tensor = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    m.Atom_Label = {"O1", "H1"};
    m.Atom_Species = {"O", "H"};
    m.Atom_Coords = {{0.1f, 0.2f, 0.3f}, {0.15f, 0.2f, 0.3f}};
    m.Atom_Connect[1] = {1, 0, 0};
    m.Atom_Biso = {1.2f, 2.0f};
    m.Atom_Occ = {1.0f, 0.5f};
    m.Atom_Biso_Code[0] = 1.0f;
    return m;
}

}  // namespace

TEST(MoleculeReports, MoleAndMolexLayouts) {
    std::ostringstream a, b;
    Write_Molecule(Two_Atoms_And_A_Dummy(), &a);
    EXPECT_EQ(a.str(), Golden("report_mole.txt"));
    Write_Molecule(Molex(), &b);
    EXPECT_EQ(b.str(), Golden("report_molex.txt"));

    // The thermal type is read by position, the rotation type exactly.
    Molecule_Type m = Molex();
    // In "TS" the S stands second, where L is looked for, and there is no third letter, so the T
    // tensor alone is printed.
    m.Thermal_Type = "TS";
    // A lower-case "e" does not count as Euler, and the report then speaks of polar angles.
    m.Rotation_Type = "e";
    std::ostringstream c;
    Write_Molecule(m, &c);
    EXPECT_NE(c.str().find("T-tensor"), std::string::npos);
    EXPECT_EQ(c.str().find("L-tensor"), std::string::npos);
    EXPECT_EQ(c.str().find("S-tensor"), std::string::npos);
    EXPECT_NE(c.str().find("POLAR angles"), std::string::npos);
    // A molecule of dummies alone has no centre line.
    Molecule_Type d = Two_Atoms_And_A_Dummy();
    d.Atom_Species = {"DU", "DU", "DU"};
    std::ostringstream e;
    Write_Molecule(d, &e);
    EXPECT_EQ(e.str().find("Geometrical centre"), std::string::npos);
}

// The crystal report is checked as a sequence of its parts: the cell, space group and molecule
// writers supply their own sections, and the test fixes the order and the blank lines between
// them.
TEST(MoleculeReports, FreeAtomsAndCrystal) {
    Molecular_Crystal_Type crystal;
    Init_Mol_Crys(crystal, 2, 1);
    // A failed cell would make the sections below meaningless, so the test stops here.
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5.64f, 5.64f, 5.64f}, {90, 90, 90}, crystal.Crystal_Cell));
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("F m -3 m", crystal.Crystal_SpG);
    crystal.Free_Atoms[0].Label = "Na";
    crystal.Free_Atoms[0].Chem_Symbol = "Na";
    crystal.Free_Atoms[0].Occ = 1.0f;
    crystal.Free_Atoms[0].Biso = 0.5f;
    crystal.Free_Atoms[1].Label = "Longlabel12345";  // characters past the eleventh are not shown
    crystal.Free_Atoms[1].Chem_Symbol = "Fe";
    crystal.Free_Atoms[1].X = {0.5f, 0.5f, 0.5f};
    crystal.Free_Atoms[1].Occ = 0.5f;
    crystal.Free_Atoms[1].Biso = 1.25f;
    crystal.Molecules[0] = Molex();

    std::ostringstream free_atoms;
    Write_Free_Atoms(crystal.Free_Atoms, 2, &free_atoms);
    EXPECT_EQ(free_atoms.str(), Golden("report_free_atoms.txt"));

    std::ostringstream cell, group, molecule, all;
    LTCX_Crystal_Metrics::Write_Crystal_Cell(crystal.Crystal_Cell, cell);
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(crystal.Crystal_SpG, group);
    Write_Molecule(crystal.Molecules[0], &molecule);
    Write_Mol_Crys(crystal, &all);
    // Cell, space group and molecule are compared with what their own writers give, so a layout
    // change there does not break this test; the free atoms come from the golden file.
    const std::string want = "\n\n      Molecular Crystal Information  \n      ----------------------------- \n \n" +
                             cell.str() + " \n \n" + group.str() + " \n" + " \n" + Golden("report_free_atoms.txt") +
                             " \n" + " \n" + molecule.str() + " \n";
    EXPECT_EQ(all.str(), want);
    // The vector still holds two atoms; the count alone decides whether the section is printed.
    crystal.N_Free = 0;
    std::ostringstream no_free;
    Write_Mol_Crys(crystal, &no_free);
    EXPECT_EQ(no_free.str().find("Free Atoms"), std::string::npos);
}
