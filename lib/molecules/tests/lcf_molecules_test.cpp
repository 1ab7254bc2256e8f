// Molecules of an LCF phase, the molecular front door and the molecular
// LCF writers.
#include "molecules/lcf_molecules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace LTCX_Structure_Files;
using LTCX_Math::Mat3;
using LTCX_Math::Vec3;
using LTCX_Molecules::Molecule_Type;
using LTCX_Text::Trimmed;

namespace {

const std::string Fixture = std::string(KORVEL_TEST_DATA) + "/two_molecules.lcf";

std::string Message() { return std::string(Trimmed(ERR_Files_Mess)); }

File_Lines_Type Lines(const std::string& text) {
    File_Lines_Type f;
    Get_Text_Lines(text, f, "mol.lcf");
    return f;
}

// A crystal whose cell is set, as the structure reader leaves it.
Molecular_Crystal_Type Crystal() {
    // Beta is 95 degrees and the three lengths differ, so fractional differences are not
    // proportional to Cartesian ones. A frame worked out without the orthogonalising matrix would
    // not pass Expect_Frame_Orientation.
    Molecular_Crystal_Type m;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 11, 12}, {90, 95, 90}, m.Crystal_Cell, 'A');
    return m;
}

const std::string Water =
    "MOLEX 3 water C\n  0.25 0.25 0.25  10 20 30  P  NON\n  1 1 1 0 0 0\n"
    "O1 O 0 0 0 0 0 0 1.5 1\nH1 H 0.9572 0 0 1 0 0 2.5 1\nH2 H -0.24 0.9266 0 1 2 0 2.5 1\n";
const std::string Carbonyl =
    "MOLEX 2 carbonyl F\n  0.5 0.1 0.7  40 50 60  E  NON\n  0 0 0 1 1 1\n"
    "C1 C 0.01 0.02 0.03 0 0 0 1.1 1\nO2 O 0.11 0.02 0.03 1 0 0 1.3 0.5\n";
// The nine numbers are three fractional points in the order axis, plane, origin.
// Expect_Frame_Orientation holds the same points as literals, so both places must change together.
const std::string Frame = "XYZ_FRAME 0.3 0.1 0.2  0.1 0.4 0.3  0.1 0.1 0.1\n";

Vec3<float> Column(const Mat3<float>& m, int j) { return {m[0][j], m[1][j], m[2][j]}; }
// The product of the matrix and a column vector. With Cr_Orth_cel as the matrix it turns a
// fractional difference into a Cartesian one, which makes lengths and right angles measurable with
// Dot.
Vec3<float> Cartesian(const Mat3<float>& m, const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += m[i][j] * v[j];
    return r;
}
float Dot(const Vec3<float>& a, const Vec3<float>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The orientation of a molecule placed by XYZ_FRAME: its matrix is a
// rotation whose third axis points from the origin point to the axis
// point, and whose second axis is normal to the plane of the three points.
void Expect_Frame_Orientation(const Molecule_Type& m, const Mat3<float>& cr_orth, const std::string& what) {
    // These must equal the points in Frame, and also those in the first molecule of the fixture
    // file, which is checked through this helper too.
    const Vec3<float> axis{0.3f, 0.1f, 0.2f}, plane{0.1f, 0.4f, 0.3f}, origin{0.1f, 0.1f, 0.1f};
    EXPECT_TRUE(m.In_Crystal && m.Has_Euler_Matrix) << what;
    // The third point of the frame becomes the molecule's centre, replacing the centre on its own
    // second line; for water 0.25 0.25 0.25 gives way to 0.1 0.1 0.1.
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(m.Centre[k], origin[k]) << what;
    // The fractional difference is (0.3-0.1, 0.1-0.1, 0.2-0.1) = (0.2, 0, 0.1). It has to go
    // through the cell matrix before it can be compared with a matrix column.
    Vec3<float> to_axis = Cartesian(cr_orth, {axis[0] - origin[0], axis[1] - origin[1], axis[2] - origin[2]});
    const Vec3<float> to_plane =
        Cartesian(cr_orth, {plane[0] - origin[0], plane[1] - origin[1], plane[2] - origin[2]});
    // Only this vector is scaled to unit length, because it is compared component by component
    // with a column of unit length. For to_plane just a zero and a sign are tested, so its length
    // does not matter.
    const float length = std::sqrt(Dot(to_axis, to_axis));
    for (float& c : to_axis) c /= length;
    // Each pair of columns is multiplied: 1 on the diagonal means unit length, 0 elsewhere means
    // perpendicular.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(Dot(Column(m.Euler_Matrix, i), Column(m.Euler_Matrix, j)), i == j ? 1.0f : 0.0f, 1e-5)
                << what;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Euler_Matrix[k][2], to_axis[k], 1e-5) << what;
    // The second column is already perpendicular to the third, the axis direction, by the loop
    // above. Being perpendicular to to_plane as well makes it the normal of the plane. That still
    // leaves its sign open, which the next check settles through the first column.
    EXPECT_NEAR(Dot(Column(m.Euler_Matrix, 1), to_plane), 0.0f, 1e-5) << what;
    EXPECT_GT(Dot(Column(m.Euler_Matrix, 0), to_plane), 0.0f) << what;  // the plane point on the +x side
}

}  // namespace

// ---- reading the molecules of a phase ----------------------------------------------

TEST(LcfMolecules, PhaseWithoutMoleLinesLeavesTheCrystalAlone) {
    // The crystal starts with one molecule already in it, so a reader that reset the list before
    // finding any MOLE line would lose the name "kept" and fail here.
    Molecular_Crystal_Type m = Crystal();
    m.Molecules.resize(1);
    m.Molecules[0].Molecule_Name = "kept";
    m.N_Mol = 1;
    Read_LCF_Molecules(Lines("CELL 10 11 12 90 95 90\nSPGR P 21/c\n! no MOLE here\n"), m);
    EXPECT_FALSE(ERR_Files);
    ASSERT_EQ(m.N_Mol, 1);
    EXPECT_EQ(m.Molecules[0].Molecule_Name, "kept");
}

TEST(LcfMolecules, XyzFramePlacesTheMoleculeBeforeIt) {
    // The water molecule has polar angles, the carbonyl Euler angles: the
    // frame gives both the same orientation.
    struct Case {
        const char* what;
        std::string text;
        // Counted from 1, so the index of the framed molecule is framed - 1. The other one of the
        // two is at 2 - framed: index 1 when framed is 1, index 0 when framed is 2.
        int framed;  // the molecule the frame belongs to, from 1
    };
    for (const Case& c : {Case{"after the first", Water + Frame + Carbonyl, 1},
                          Case{"after the second", Water + Carbonyl + Frame, 2}}) {
        // A fresh crystal for each case keeps the orientation set in the first round from passing
        // for a result of the second.
        Molecular_Crystal_Type m = Crystal();
        Read_LCF_Molecules(Lines(c.text), m);
        ASSERT_FALSE(ERR_Files) << c.what << ": " << Message();
        EXPECT_TRUE(Warn_Files_Mess.empty());
        ASSERT_EQ(m.N_Mol, 2) << c.what;
        EXPECT_EQ(m.Molecules[0].Molecule_Name, "water");
        EXPECT_EQ(m.Molecules[1].Molecule_Name, "carbonyl");
        const Molecule_Type& framed = m.Molecules[std::size_t(c.framed - 1)];
        const Molecule_Type& other = m.Molecules[std::size_t(2 - c.framed)];
        Expect_Frame_Orientation(framed, m.Crystal_Cell.Cr_Orth_cel, c.what);
        // The other keeps the centre and angles of its own block.
        const Vec3<float> own =
            c.framed == 1 ? Vec3<float>{0.5f, 0.1f, 0.7f} : Vec3<float>{0.25f, 0.25f, 0.25f};
        const Vec3<float> angles = c.framed == 1 ? Vec3<float>{40, 50, 60} : Vec3<float>{10, 20, 30};
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(other.Centre[k], own[k]) << c.what;
            EXPECT_FLOAT_EQ(other.Orientation[k], angles[k]) << c.what;
        }
    }
}

TEST(LcfMolecules, CountingCommentsAndMoleculesLines) {
    // A commented MOLE line is no molecule.
    Molecular_Crystal_Type m = Crystal();
    // The comment mark is tried in the first column and after blanks, once before the first
    // molecule and once directly after its last atom, where the reader looks for what follows.
    Read_LCF_Molecules(Lines("! MOLEX 9 not_a_molecule C\n" + Water + "  ! MOLE again\n" + Carbonyl), m);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(m.N_Mol, 2);
    // A line beginning with MOLECULES counts, and the molecule reader then
    // refuses it as a header: the two molecules before it stay.
    m = Crystal();
    // The refused line is the last one, after the six lines of water and the five of carbonyl, so
    // the line count of the text is also the number the message has to quote.
    const File_Lines_Type lines = Lines(Water + Carbonyl + "MOLECULES end of list\n");
    Read_LCF_Molecules(lines, m);
    EXPECT_TRUE(ERR_Files);
    EXPECT_EQ(m.N_Mol, 2);
    // The array must shrink with the count. A size above N_Mol would leave an unread molecule for
    // code that loops over the vector, as the front door test does.
    EXPECT_EQ(m.Molecules.size(), 2u);
    EXPECT_NE(Message().find("(mol.lcf, line " + std::to_string(lines.nlines) + ")"), std::string::npos)
        << Message();
}

TEST(LcfMolecules, FailingSecondMoleculeKeepsTheFirst) {
    Molecular_Crystal_Type m = Crystal();
    // The first atom line carries two numbers too many, 7 and 8 after the occupancy, and this is
    // what makes the atoms unreadable while the header and the two lines below it are still good.
    const std::string bad =
        "MOLEX 2 broken F\n  0.5 0.1 0.7  40 50 60  E  NON\n  0 0 0 1 1 1\n"
        "C1 C 0.01 0.02 0.03 0 0 0 1.1 1 7 8\nO2 O 0.11 0.02 0.03 1 0 0 1.3 0.5\n";
    Read_LCF_Molecules(Lines(Water + bad), m);
    ASSERT_TRUE(ERR_Files);
    EXPECT_EQ(Message(), "Error reading the atoms in the molecule: broken (mol.lcf, line 7)");
    ASSERT_EQ(m.N_Mol, 1);
    EXPECT_EQ(m.Molecules[0].Molecule_Name, "water");
}

TEST(LcfMolecules, UnreadableFrameIsAWarningAndKeepsTheMolecule) {
    for (const char* frame : {"XYZ_FRAME 0.3 0.1 0.2  0.1 0.4 0.3  0.1 0.1\n",      // eight numbers
                              "XYZ_FRAME 0.3 0.1 0.2  0.3 0.1 0.2  0.1 0.1 0.1\n",  // no plane
                              "XYZ_FRAME a b c\n"}) {
        Molecular_Crystal_Type m = Crystal();
        // Carbonyl follows the bad frame, so the count of 2 below also shows that reading goes on
        // after the warning.
        Read_LCF_Molecules(Lines(Water + frame + Carbonyl), m);
        ASSERT_FALSE(ERR_Files) << frame << Message();
        // The loop never empties the warning list itself, so exactly one entry in every round also
        // shows that warnings of an earlier round do not pile up.
        ASSERT_EQ(Warn_Files_Mess.size(), 1u) << frame;
        EXPECT_NE(Warn_Files_Mess[0].find("XYZ_FRAME"), std::string::npos);
        EXPECT_NE(Warn_Files_Mess[0].find("(mol.lcf, line 7)"), std::string::npos) << Warn_Files_Mess[0];
        ASSERT_EQ(m.N_Mol, 2);
        // With the frame refused, the molecule falls back on its own second line: centre 0.25 0.25
        // 0.25 and angles 10 20 30, whose middle one is checked next.
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(m.Molecules[0].Centre[k], 0.25f);
        EXPECT_FLOAT_EQ(m.Molecules[0].Orientation[1], 20.0f);
    }
}

TEST(LcfMolecules, PhaseOfAFileWithSeveralPhases) {
    Molecular_Crystal_Type m = Crystal();
    // The last argument selects the phase, counted from 1. Only the molecules between its PHASE_
    // line and the end are taken, so N_Mol is 1 and not the 2 of the whole text.
    Read_LCF_Molecules(Lines("PHASE_1 one\n" + Water + "PHASE_2 two\n" + Carbonyl), m, 2);
    ASSERT_FALSE(ERR_Files) << Message();
    ASSERT_EQ(m.N_Mol, 1);
    EXPECT_EQ(m.Molecules[0].Molecule_Name, "carbonyl");
    // Asking for a phase number beyond those in the text is an error, not an empty result.
    Read_LCF_Molecules(Lines("PHASE_1 one\n" + Water), m, 3);
    EXPECT_TRUE(ERR_Files);
}

// ---- the molecular front door ---------------------------------------------------

TEST(LcfMolecules, FrontDoorReadsFreeAtomsAndMolecules) {
    // Unlike the tests above, this one starts without a cell: the front door has to read the
    // structure first, because placing the molecules needs the cell.
    Molecular_Crystal_Type m;
    Readn_set_Xtal_Structure_Mol(Fixture, m);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(m.Crystal_SpG.IT_Number, 14);
    EXPECT_FLOAT_EQ(m.Crystal_Cell.angles[1], 95.123f);
    ASSERT_EQ(m.N_Free, 2);
    EXPECT_EQ(m.Free_Atoms[0].Scatt_Symbol, "Cu2+");
    ASSERT_EQ(m.N_Mol, 2);  // the title's word "molecules" adds none
    for (const Molecule_Type& molecule : m.Molecules) EXPECT_TRUE(molecule.In_Crystal);
    Expect_Frame_Orientation(m.Molecules[0], m.Crystal_Cell.Cr_Orth_cel, "fixture");
    EXPECT_FLOAT_EQ(m.Molecules[1].T_Tensor[2], 0.03f);

    // Other modes read the structure only.
    Readn_set_Xtal_Structure_Mol(std::string(KORVEL_TEST_DATA) + "/../../../formats/tests/data/nacl.cif", m,
                                 "cif");
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(m.N_Free, 2);
    // The same crystal object held two molecules from the read before, so a zero here means the
    // front door clears them even when the mode reads none.
    EXPECT_EQ(m.N_Mol, 0);
}

TEST(LcfMolecules, FailedStructureReadIsReportedAndNoMoleculeIsRead) {
    // The cell line is good and the space group is not, so the read fails partway. The water block
    // after it is valid and would be counted if molecules were still read after a failed
    // structure.
    File_Lines_Type lines = Lines("CELL 10 11 12 90 95 90\nSPGR Q 9 9\n" + Water);
    Molecular_Crystal_Type m;
    Readn_set_Xtal_Structure_Mol("mol.lcf", m, {}, 1, nullptr, &lines);
    EXPECT_TRUE(ERR_Files);
    EXPECT_NE(Message().find("mol.lcf"), std::string::npos) << Message();
    EXPECT_EQ(m.N_Mol, 0);
    EXPECT_EQ(m.N_Free, 0);

    Readn_set_Xtal_Structure_Mol("/nonexistent/mol.lcf", m);
    EXPECT_EQ(Message(), "The file /nonexistent/mol.lcf was not found");
}

// ---- writing ------------------------------------------------------------------

TEST(LcfMolecules, MolexBlockColumns) {
    // The input has no frame line, so the centre 0.5 0.25 0 and the angles 1 2 3 must appear in
    // the output as they were read.
    Molecular_Crystal_Type m = Crystal();
    Read_LCF_Molecules(
        Lines("MOLEX 1 ion F\n 0.5 0.25 0 1 2 3 P NON\n 1 0 0 0 0 2\nNa1 Na 0.1 0.2 0.3 0 0 0 1.5 0.5\n"), m);
    ASSERT_FALSE(ERR_Files) << Message();
    std::ostringstream out;
    Write_LCF_Molecule_Atoms(m, &out);
    // The whole text is compared, blanks at line ends included, so any change of a column width
    // shows. Centre and angles take 11 characters with five decimals, as in "    0.50000", and the
    // codes take 10 with two.
    EXPECT_EQ(out.str(),
              "\n"
              "MOLEX    1  ion  F\n"
              "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal\n"
              "    0.50000    0.25000    0.00000    1.00000    2.00000    3.00000      P          NON\n"
              "      1.00      0.00      0.00      0.00      0.00      2.00   ! Refinemencodes\n"
              "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ \n"
              "Na1                   Na       0.10000     0.20000     0.30000   0   0   0     1.50000     "
              "0.50000\n");
}

TEST(LcfMolecules, MolecularCrystalWrittenReadsBackTheSame) {
    Molecular_Crystal_Type m;
    Readn_set_Xtal_Structure_Mol(Fixture, m);
    ASSERT_FALSE(ERR_Files) << Message();
    std::ostringstream out;
    Write_LCF_Molcrys(out, m, "round trip");
    File_Lines_Type lines;
    Get_Text_Lines(out.str(), lines, "written.lcf");
    Molecular_Crystal_Type back;
    // The written text is handed over as lines in memory, so the name only labels messages. Phase
    // 1 is read.
    Readn_set_Xtal_Structure_Mol("written.lcf", back, {}, 1, nullptr, &lines);
    ASSERT_FALSE(ERR_Files) << Message() << "\n" << out.str();

    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.Crystal_Cell.lengths[k], m.Crystal_Cell.lengths[k], 1e-4);
    EXPECT_EQ(back.Crystal_SpG.HM_Symbol, m.Crystal_SpG.HM_Symbol);
    ASSERT_EQ(back.N_Free, m.N_Free);
    for (int i = 0; i < m.N_Free; ++i) {
        const auto &a = m.Free_Atoms[std::size_t(i)], &b = back.Free_Atoms[std::size_t(i)];
        EXPECT_EQ(b.Label, a.Label);
        EXPECT_EQ(b.Scatt_Symbol, a.Scatt_Symbol);
        // The tolerance grows with the standard deviation of the coordinate: a sigma of 0.0004
        // allows 0.00011. With a sigma of zero it is 6e-6, just over half a unit of the fifth
        // decimal.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.X[k], a.X[k], 0.26f * a.X_Sigma[k] + 6e-6f);
    }
    // Values print with five decimals (codes with two), so they come back
    // within half a unit of the last one.
    ASSERT_EQ(back.N_Mol, 2);
    for (int n = 0; n < 2; ++n) {
        const Molecule_Type &a = m.Molecules[std::size_t(n)], &b = back.Molecules[std::size_t(n)];
        const std::string what = a.Molecule_Name;
        EXPECT_EQ(b.Molecule_Name, a.Molecule_Name);
        EXPECT_EQ(b.Coordinates_Type, a.Coordinates_Type) << what;
        EXPECT_EQ(b.Rotation_Type, a.Rotation_Type) << what;
        EXPECT_EQ(b.Thermal_Type, a.Thermal_Type) << what;
        EXPECT_TRUE(b.In_Crystal && b.Has_Euler_Matrix) << what;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b.Centre[k], a.Centre[k], 5e-6) << what;
            // Angles get ten times the tolerance of the centre. A float near 150 moves in steps of
            // about 1.5e-5, so 5e-6 would be finer than the type can hold.
            EXPECT_NEAR(b.Orientation[k], a.Orientation[k], 5e-5) << what;
            EXPECT_NEAR(b.Centre_Codes[k], a.Centre_Codes[k], 5e-3) << what;
            EXPECT_NEAR(b.Orientation_Codes[k], a.Orientation_Codes[k], 5e-3) << what;
            // The matrix is compared as well as the angles, so the crystal read back must describe
            // the same orientation and not merely carry similar numbers.
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(b.Euler_Matrix[k][j], a.Euler_Matrix[k][j], 1e-5) << what;
        }
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(b.T_Tensor[k], a.T_Tensor[k], 5e-6) << what;
            EXPECT_NEAR(b.T_Codes[k], a.T_Codes[k], 5e-3) << what;
        }
        // A fatal check, because the loop below uses the atom count of the original to index the
        // arrays of both molecules.
        ASSERT_EQ(b.N_Atoms, a.N_Atoms) << what;
        EXPECT_EQ(b.Atom_Label, a.Atom_Label) << what;
        EXPECT_EQ(b.Atom_Species, a.Atom_Species) << what;
        EXPECT_EQ(b.Atom_Connect, a.Atom_Connect) << what;
        for (int i = 0; i < a.N_Atoms; ++i) {
            const std::size_t at = std::size_t(i);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.Atom_Coords[at][k], a.Atom_Coords[at][k], 5e-6) << what;
            EXPECT_NEAR(b.Atom_Biso[at], a.Atom_Biso[at], 5e-6) << what;
            EXPECT_NEAR(b.Atom_Occ[at], a.Atom_Occ[at], 5e-6) << what;
        }
    }
}

TEST(LcfMolecules, FreeAtomsOfTheCrystalWithTheirCompanionLines) {
    Molecular_Crystal_Type m = Crystal();
    // An anisotropic atom is what brings out the difference between the two writers: one follows
    // it with a "!U_ij" line, the other prints the free atom without it.
    LTCX_Atom_Lists::Atom_Type a;
    a.Label = "Cu1";
    a.Chem_Symbol = "Cu";
    a.Occ = 1.0f;
    a.Thermal_Kind = "aniso";
    a.Aniso_Kind = "beta";
    a.Aniso = {0.01f, 0.01f, 0.01f, 0, 0, 0};
    m.Free_Atoms = {a};
    m.N_Free = 1;
    std::ostringstream conf, molecule_atoms;
    Write_LCF_Atoms_Conf(m, &conf);
    EXPECT_NE(conf.str().find("\n!U_ij  "), std::string::npos) << conf.str();
    Write_LCF_Molecule_Atoms(m, &molecule_atoms);
    EXPECT_EQ(molecule_atoms.str().find("!U_ij"), std::string::npos) << molecule_atoms.str();
    // Without free atoms the molecule writer writes nothing, the other says so.
    m.N_Free = 0;
    // The atom is still in Free_Atoms and only N_Free was set to zero, so both writers must go by
    // the count and not by the size of the vector.
    std::ostringstream none_conf, none_molecule;
    Write_LCF_Atoms_Conf(m, &none_conf);
    Write_LCF_Molecule_Atoms(m, &none_molecule);
    EXPECT_EQ(none_conf.str(), "!  No atoms ...\n");
    EXPECT_EQ(none_molecule.str(), "");
}
