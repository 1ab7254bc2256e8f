// The LCF writer's columns, against text laid out by hand from the column
// rules: header, labels of every width, zero and non-zero sigmas, and the
// anisotropic lines with their commented companions.
#include "formats/lcf_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/lcf_reader.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/tests/process_scratch.hpp"

using namespace LTCX_Structure_Files;

namespace {

// Compares the writer's output character by character with four golden texts, and in one test
// reads it back with Read_LCF_Structure. The helpers build the inputs, which go to Write_LCF for a
// whole structure, Write_LCF_Atoms for the atom block alone, or Write_LCF_File for a file on disk.
// The golden texts depend on the numbers the helpers set, such as the cell edge 4, so the two must
// be changed together. Errors arrive through the shared ERR_Files and ERR_Files_Mess.
const char* const Empty_Golden =
    "TITLE empty\n"
    "!  Automatically generated LCF file (Write_LCF)\n"
    "!         a               b               c            alpha           beta            gamma\n"
    "Cell 4.00000         4.00000         4.00000         90.0000         90.0000         90.0000         \n"
    "!     Space Group # 221\n"
    "Spgr  P m -3 m            \n"
    "!  No atoms ...\n";
// A sigma is printed in units of the last digit shown: 0.0001 on 4.00000 is (10), 0.03 on a B of
// 0.5 gives 0.50(3), and a zero sigma leaves the bare number. The commented U_ij line follows from
// beta = 2 pi^2 U / a^2: 0.01 x 16 / 19.7392 = 0.008105694. Trailing blanks count in the
// comparison.
const char* const Two_Atoms_Golden =
    "!  Automatically generated LCF file (Write_LCF)\n"
    "!         a               b               c            alpha           beta            gamma\n"
    "Cell 4.00000(10)     4.00000(10)     4.00000(10)     90.0000         90.0000         90.0000         \n"
    "!     Space Group # 221\n"
    "Spgr  P m -3 m            \n"
    "!      Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    "
    "Charge    Info\n"
    "Atom     Fe1  FE3+ 0.12345(12)   0.25000       0.00000       0.50(3)       1.00000           4.50    "
    "3.00   # None                                    \n"
    "Atom     O12  O    0.50000       0.50000       0.50000       1.00000       0.50000           0.00   "
    "-2.00   # apical                                  \n"
    "Beta   0.01000       0.01000       0.01000       0.00000       0.00000       0.00000       \n"
    "!U_ij  0.008105694   0.008105694   0.008105694   0.00000       0.00000       0.00000       \n";
// The ten-character label widens the label column for the whole list, the header and the short B1
// included. With a = 4, U 0.01 gives beta 2 pi^2 x 0.01 / 16 = 0.012337005, and B 1.6 gives 1.6 /
// (4 x 16) = 0.025.
const char* const Long_Label_Golden =
    "!            Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin  "
    "  Charge    Info\n"
    "Atom    Fe1234567A  Fe   0.00000       0.00000       0.00000       0.00000       1.00000           0.00 "
    "   0.00   # None                                    \n"
    "U_ij  0.01000       0.01000       0.01000       0.00000       0.00000       0.00000       \n"
    "!Beta  0.012337005   0.012337005   0.012337005   0.00000       0.00000       0.00000       \n"
    "Atom            B1  B    0.00000       0.00000       0.00000       0.00000       1.00000           0.00 "
    "   0.00   # None                                    \n"
    "B_ij  1.60000       1.60000       1.60000       0.00000       0.00000       0.00000       \n"
    "!Beta  0.02500       0.02500       0.02500       0.00000       0.00000       0.00000       \n";
// Long_Label_Golden less its two !Beta lines, whose numbers cannot be worked out without the cell
// edges.
const char* const No_Cell_Golden =
    "!            Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin  "
    "  Charge    Info\n"
    "Atom    Fe1234567A  Fe   0.00000       0.00000       0.00000       0.00000       1.00000           0.00 "
    "   0.00   # None                                    \n"
    "U_ij  0.01000       0.01000       0.01000       0.00000       0.00000       0.00000       \n"
    "Atom            B1  B    0.00000       0.00000       0.00000       0.00000       1.00000           0.00 "
    "   0.00   # None                                    \n"
    "B_ij  1.60000       1.60000       1.60000       0.00000       0.00000       0.00000       \n";

// The sigma goes to the three edges and the angles get zero, so Cubic_Cell(0.0001f) prints
// 4.00000(10) beside a bare 90.0000.
Cell_Type Cubic_Cell(float sigma) {
    Cell_Type cell;
    const LTCX_Math::Vec3<float> sigmas{sigma, sigma, sigma}, zero{};
    LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, cell, 'A', &sigmas, &zero);
    return cell;
}

Space_Group_Type Group(const char* symbol) {
    Space_Group_Type spg;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, spg);
    return spg;
}

// An empty scatt leaves the type column to the chemical symbol, as for O12 in Two_Atoms_Golden.
// Occ is set to 1 because an atom below 1E-5 would be written as a comment.
Atom_Type Atom(const char* label, const char* chem, const char* scatt = "") {
    Atom_Type a;
    a.Label = label;
    a.Chem_Symbol = chem;
    a.Scatt_Symbol = scatt;
    a.Occ = 1.0f;
    return a;
}

// Works on its own copy of the atom. The kind picks the keyword of the tensor line, and the
// diagonal is written in that kind's units without conversion.
Atom_Type Aniso(Atom_Type a, const char* kind, float diagonal) {
    a.Thermal_Kind = "aniso";
    a.Aniso_Kind = kind;
    a.Aniso = {diagonal, diagonal, diagonal, 0, 0, 0};
    return a;
}

// The long-label list: a U_ij atom and a b_ij atom.
Atom_List_Type Long_Label_Atoms() {
    Atom_List_Type atoms;
    atoms.Atom = {Aniso(Atom("Fe1234567A", "Fe"), "u_ij", 0.01f), Aniso(Atom("B1", "B"), "b_ij", 1.6f)};
    // The count is kept apart from the vector, so it has to be set to match.
    atoms.N_Atoms = 2;
    return atoms;
}

}  // namespace

TEST(LcfWriter, EmptyListGivesTheHeaderAndNoAtoms) {
    std::ostringstream out;
    Write_LCF(out, Cubic_Cell(0), Group("P m -3 m"), Atom_List_Type{}, "empty");
    EXPECT_EQ(out.str(), Empty_Golden);
}

TEST(LcfWriter, ShortLabelsSigmasScatteringSymbolsAndBetaLines) {
    Atom_List_Type atoms;
    Atom_Type fe = Atom("Fe1", "Fe", "FE3+");
    fe.X = {0.12345f, 0.25f, 0};
    fe.X_Sigma = {0.00012f, 0, 0};
    fe.Biso = 0.5f;
    fe.Biso_Sigma = 0.03f;
    fe.Moment = 4.5f;
    fe.Charge = 3;
    Atom_Type o = Aniso(Atom("O12", "O"), "beta", 0.01f);
    o.X = {0.5f, 0.5f, 0.5f};
    o.Biso = 1.0f;
    o.Occ = 0.5f;
    o.Charge = -2;
    o.Info = "apical";
    atoms.Atom = {fe, o};
    atoms.N_Atoms = 2;
    std::ostringstream out;
    Write_LCF(out, Cubic_Cell(0.0001f), Group("P m -3 m"), atoms);
    EXPECT_EQ(out.str(), Two_Atoms_Golden);
}

// The file reads an occupancy below 1E-5 as the full site: such an atom
// (a vacancy of a CIF, a site of 2.5E-6) is written as a comment and reads
// back as no atom; 1E-5 itself and every figure of a small value stay.
TEST(LcfWriter, OccupanciesBelowWhatTheFileCanHoldAreNoFullSites) {
    // The first two values lie below the limit, 1E-5 sits on it, and 2.5E-5 needs a sixth decimal:
    // cut to five it would read back as another number.
    for (const float occ : {0.0f, 2.5e-6f, 1.0e-5f, 2.5e-5f}) {
        Atom_List_Type atoms;
        Atom_Type fe = Atom("Fe1", "Fe"), sr = Aniso(Atom("Sr1", "Sr"), "beta", 0.01f);
        fe.X = {0.1f, 0.2f, 0.3f};
        sr.X = {0.5f, 0.5f, 0.2381f};
        // At (1/2, 1/2, z) of P m m m Sr has 2 of the 8 general positions, so an occupancy taken
        // for a full site would come back as 2/8 = 0.25.
        sr.Occ = occ;
        atoms.Atom = {fe, sr};
        atoms.N_Atoms = 2;
        std::ostringstream out;
        Write_LCF(out, Cubic_Cell(0), Group("P m m m"), atoms);
        const std::string text = out.str();
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        Cell_Type cell;
        Space_Group_Type spg;
        Atom_List_Type back;
        Read_LCF_Structure(lines, int(lines.size()), cell, spg, back);
        ASSERT_FALSE(ERR_Files) << ERR_Files_Mess << "\n" << text;
        if (occ < 1.0e-5f) {
            ASSERT_EQ(back.N_Atoms, 1) << text;
            EXPECT_NE(text.find("\n!Atom     Sr1"), std::string::npos) << text;
        } else {
            ASSERT_EQ(back.N_Atoms, 2) << text;
            EXPECT_EQ(back.Atom[1].Occ, occ) << text;
        }
    }
}

TEST(LcfWriter, LongLabelWidensTheColumnAndCompanionLinesNeedACell) {
    const Atom_List_Type atoms = Long_Label_Atoms();
    const Cell_Type cell = Cubic_Cell(0);
    std::ostringstream with_cell, without_cell;
    Write_LCF_Atoms(atoms, &with_cell, &cell);
    Write_LCF_Atoms(atoms, &without_cell);
    EXPECT_EQ(with_cell.str(), Long_Label_Golden);
    EXPECT_EQ(without_cell.str(), No_Cell_Golden);
}

TEST(LcfWriter, FileIsWrittenWholeOrNotAtAll) {
    const auto dir = LTCX_Testing::Scratch_Path("lcf_writer_test");
    std::filesystem::create_directories(dir);
    const auto path = dir / "out.lcf";
    EXPECT_TRUE(Write_LCF_File(path.string(), Cubic_Cell(0), Group("P m -3 m"), Atom_List_Type{}, "empty"));
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), Empty_Golden);
    // A target in a folder that does not exist is reported, naming it.
    const auto bad = dir / "no_such_folder" / "out.lcf";
    EXPECT_FALSE(Write_LCF_File(bad.string(), Cubic_Cell(0), Group("P m -3 m"), Atom_List_Type{}));
    EXPECT_TRUE(ERR_Files);
    EXPECT_NE(std::string(ERR_Files_Mess).find(bad.string()), std::string::npos) << ERR_Files_Mess;
    // A failed EXPECT does not leave the test, so the folder is removed after a failed check too.
    std::filesystem::remove_all(dir);
}
