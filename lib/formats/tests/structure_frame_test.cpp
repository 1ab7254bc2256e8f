// The structure-file front door and the LCF writer: reader chosen by the
// mode, lines handed to the readers, failures, and write-then-read round
// trips of real files and small structures.
#include "formats/lcf_reader.hpp"
#include "formats/structure_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "formats/lcf_writer.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/ascii.hpp"

using namespace LTCX_Structure_Files;
using LTCX_Text::Trimmed;

namespace {

// Fixture paths are built as Data + "/" + name, so the folder is given without a trailing slash.
const std::string Data = KORVEL_TEST_DATA;

// ERR_Files and ERR_Files_Mess are globals that a later read overwrites, so a test has to check
// them before it starts the next read. The padding is trimmed so that whole messages can be
// compared for equality.
std::string Message() { return std::string(Trimmed(ERR_Files_Mess)); }

// A file of its own in the temporary folder, removed at the end of the test.
struct Temp_File {
    std::filesystem::path path;
    // With create false only the name is reserved: the missing-file test needs a path with nothing
    // at it, and the round trips let the writer make the file.
    explicit Temp_File(const std::string& name, const std::string& text = {}, bool create = true)
        : path(LTCX_Testing::Process_Scratch() / ("frame_test_" + name)) {
        // The stream is a temporary, so the text is flushed and closed at the end of this
        // statement, before a reader opens the path. Binary mode keeps each newline a single byte.
        if (create) std::ofstream(path, std::ios::binary) << text;
    }
    // Removing a path that does not exist is no error for std::filesystem::remove, so names that
    // were only reserved end here just as well.
    ~Temp_File() { std::filesystem::remove(path); }
    std::string Name() const { return path.string(); }
};

// The three results of one read, or the three inputs of one write, kept together so that two
// structures can be compared as wholes.
struct Structure {
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
};

// Failures are not checked here: the structure comes back as the reader left it, and the caller
// has to look at ERR_Files before using it. The iphase argument picks the phase or data block in
// files that hold several.
Structure Read(const std::string& file, std::string_view mode = {}, int iphase = 1) {
    Structure s;
    Readn_set_Xtal_Structure(file, s.cell, s.spg, s.atoms, mode, {.iphase = iphase});
    return s;
}

const std::string Halite_LCF =
    "Title halite\nCELL 5.6402 5.6402 5.6402 90 90 90\nSPGR F m -3 m\nATOM Na1 Na+ 0 0 0 1.3\n"
    "ATOM Cl1 Cl- 0.5 0.5 0.5 1.07\n";

}  // namespace

// ---- the mode ---------------------------------------------------------------------

TEST(StructureFrame, ModeChoosesTheReaderByItsFirstThreeLetters) {
    struct Case {
        const char* mode;
        Structure_Reader reader;
    };
    // Case is ignored, but the three letters must match from the first character. "SHELX" starts
    // with SHE and not SHX, "ci" is too short and " cif" starts with a blank, so all three fall
    // back to LCF, as the empty mode does.
    for (auto c : {Case{"cif", Structure_Reader::CIF}, Case{"CIF", Structure_Reader::CIF},
                   Case{"Cif", Structure_Reader::CIF}, Case{"CIFX", Structure_Reader::CIF},
                   Case{"kvc", Structure_Reader::KVC}, Case{"KVCfile", Structure_Reader::KVC},
                   Case{"Shx", Structure_Reader::SHELX}, Case{"SHELX", Structure_Reader::LCF},
                   Case{"LCF", Structure_Reader::LCF}, Case{"abc", Structure_Reader::LCF},
                   Case{"ci", Structure_Reader::LCF}, Case{" cif", Structure_Reader::LCF},
                   Case{"", Structure_Reader::LCF}})
        EXPECT_EQ(Reader_Of_Mode(c.mode), c.reader) << "'" << c.mode << "'";
}

TEST(StructureFrame, FixturesReadThroughTheirModesAndTheExtensionPlaysNoPart) {
    struct Case {
        const char* file;
        const char* mode;
        // An n_atoms of 0 means that the count is not checked for this file, not that the file
        // holds no atoms.
        int iphase, n_atoms, it_number;
    };
    // The two LCF rows read the same file: phase 1 must give group 136 and phase 2 group 225, so a
    // reader that ignored iphase would fail one of them.
    for (auto c : {Case{"nacl.cif", "CIF", 1, 2, 225}, Case{"nacl.cif", "Cif", 1, 2, 225},
                   Case{"nacl.cif", "CIFX", 1, 2, 225}, Case{"two_phases.kvc", "kvc", 2, 2, 225},
                   Case{"glycine.res", "shx", 1, 0, 14}, Case{"two_phases.lcf", "LCF", 1, 2, 136},
                   Case{"two_phases.lcf", "", 2, 2, 225}}) {
        const Structure s = Read(Data + "/" + c.file, c.mode, c.iphase);
        ASSERT_FALSE(ERR_Files) << c.file << " " << c.mode << ": " << Message();
        EXPECT_EQ(s.spg.IT_Number, c.it_number) << c.file << " " << c.mode;
        if (c.n_atoms) {
            EXPECT_EQ(s.atoms.N_Atoms, c.n_atoms) << c.file << " " << c.mode;
        }
    }
    // A .cif file without a mode, or with any other mode, goes to the LCF
    // reader, which finds no CELL line in it.
    for (const char* mode : {"", "LCF", "xyz", "CI"}) {
        const Structure s = Read(Data + "/nacl.cif", mode);
        EXPECT_TRUE(ERR_Files) << mode;
        EXPECT_NE(Message().find(" Bad Cell Parameters..."), std::string::npos) << Message();
        // The structure is new for each mode, so a zero here shows that the refused file added no
        // atoms.
        EXPECT_EQ(s.atoms.N_Atoms, 0);
    }
}

// ---- the lines -----------------------------------------------------------------

TEST(StructureFrame, CallersLinesAreUsedWhateverTheFileName) {
    File_Lines_Type list;
    Get_Text_Lines(Halite_LCF, list, "halite.lcf");
    // A copy taken before the reads, to prove that the front door leaves the caller's lines
    // unchanged.
    const File_Lines_Type before = list;
    const std::string nacl = Data + "/nacl.cif";   // outlives the loop
    // The real CIF file also holds 2 atoms in group 225, yet it cannot pass for the list: the
    // empty mode picks the LCF reader, which refuses that file. A successful read therefore shows
    // that the lines came from the list.
    for (const char* name : {"/nonexistent/other.cif", "", nacl.c_str()}) {
        Structure s;
        Readn_set_Xtal_Structure(name, s.cell, s.spg, s.atoms, {}, {}, &list);
        ASSERT_FALSE(ERR_Files) << name << ": " << Message();
        EXPECT_EQ(s.atoms.N_Atoms, 2);
        EXPECT_EQ(s.spg.IT_Number, 225);
        EXPECT_EQ(list.line, before.line);
    }
}

TEST(StructureFrame, EmptyListReceivesTheLinesAndReadersSee132Characters) {
    // Columns past 132 hold a seventh cell number: a reader that saw them
    // would refuse the CELL line.
    const std::string cell_line = "CELL 5.6402 5.6402 5.6402 90 90 90";
    // The CELL text has 34 characters, so 98 blanks fill it up to column 132. "7.0" then takes
    // columns 133 to 135, and 65 more blanks bring the line to 200.
    const std::string long_cell =
        cell_line + std::string(132 - cell_line.size(), ' ') + "7.0" + std::string(65, ' ');
    ASSERT_EQ(long_cell.size(), 200u);
    const Temp_File file("long.lcf", long_cell + "\nSPGR F m -3 m\nATOM Na1 Na 0 0 0\n");
    File_Lines_Type list;
    Structure s;
    // The list is still empty, so the file is read and its lines are stored in the list for the
    // caller.
    Readn_set_Xtal_Structure(file.Name(), s.cell, s.spg, s.atoms, {}, {}, &list);
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_FLOAT_EQ(s.cell.lengths[0], 5.6402f);
    // The newline that ends the text starts no fourth line.
    ASSERT_EQ(list.nlines, 3);
    EXPECT_EQ(list.line[0], long_cell);  // the caller's list keeps whole lines
    EXPECT_EQ(list.line[2], "ATOM Na1 Na 0 0 0");

    // A caller's own list with the long line is cut for the readers only.
    File_Lines_Type own;
    Get_Text_Lines(long_cell + "\nSPGR F m -3 m\n", own);
    // The list already has lines, so no file called "unused" is looked for. The text has no ATOM
    // line either, which the LCF reader accepts.
    Readn_set_Xtal_Structure("unused", s.cell, s.spg, s.atoms, {}, {}, &own);
    EXPECT_FALSE(ERR_Files) << Message();
    EXPECT_EQ(own.line[0].size(), 200u);

    // Without the cut the same line is refused by the LCF reader itself.
    Read_LCF_Structure(own, s.cell, s.spg, s.atoms);
    EXPECT_TRUE(ERR_Files);
}

TEST(StructureFrame, CifRowsOfAnyLengthAreRead) {
    // Rows of 153 characters in the atom loop: cut at 132, the loop would
    // hold a wrong count of values and the file would be refused.
    const Structure s = Read(Data + "/long_rows.cif", "CIF");
    ASSERT_FALSE(ERR_Files) << Message();
    ASSERT_EQ(s.atoms.Atom.size(), 3u);
    EXPECT_EQ(s.atoms.Atom[2].Label, "O1");
    EXPECT_FLOAT_EQ(s.atoms.Atom[2].X[2], 0.91234567f);
    EXPECT_EQ(s.spg.Multiplicity, 4);
}

TEST(StructureFrame, ListedCifOperatorsOverruleTheNameOfAnotherSetting) {
    // Si named 'F d 3 m' and anatase 'I 41/a m d', both listing the
    // operators of origin choice 1: 8 and 4 + 8 atoms in the cell (the
    // name alone, origin choice 2, put 16 and 24 there).
    struct Case {
        const char* file;
        int multiplicity;
        // Expected Mult of each atom in file order; the size of the vector also serves as the
        // expected number of atoms.
        std::vector<int> in_cell;
    };
    for (const Case& c : {Case{"si_origin1.cif", 192, {8}}, Case{"anatase_origin1.cif", 32, {4, 8}}}) {
        SCOPED_TRACE(c.file);
        const Structure s = Read(Data + "/" + c.file, "CIF");
        ASSERT_FALSE(ERR_Files) << Message();
        EXPECT_EQ(s.spg.Multiplicity, c.multiplicity);
        ASSERT_EQ(s.atoms.Atom.size(), c.in_cell.size());
        // Mult counts the copies of the atom in one cell. For Si, 192 operators giving 8 atoms
        // means that 24 of them leave the site in place; with the wrong origin only 12 would,
        // which gives 16.
        for (std::size_t i = 0; i < c.in_cell.size(); ++i) EXPECT_EQ(s.atoms.Atom[i].Mult, c.in_cell[i]) << i;
        // The warnings start afresh with each read. If they piled up, the second file would find
        // two entries here, and the glycine read below would not find the list empty.
        ASSERT_EQ(Warn_Files_Mess.size(), 1u);
        EXPECT_NE(Warn_Files_Mess[0].find("are not those of the symbol"), std::string::npos) << Warn_Files_Mess[0];
        EXPECT_NE(Warn_Files_Mess[0].find(c.file), std::string::npos) << Warn_Files_Mess[0];
    }
    // Operators that agree with the name leave the named group and no warning.
    const Structure p = Read(Data + "/glycine.cif", "CIF");
    ASSERT_FALSE(ERR_Files) << Message();
    EXPECT_TRUE(Warn_Files_Mess.empty());
}

TEST(StructureFrame, MissingEmptyAndUnreadableFiles) {
    const Temp_File missing("missing.lcf", {}, false);
    Structure s;
    // Lengths that can be recognised, so that a failed read which cleared or replaced the cell
    // would show.
    s.cell.lengths = {1, 2, 3};
    // The trailing blanks are not part of the name: the expected message has " was not found"
    // directly after the path, and Message() trims only the outer ends.
    Readn_set_Xtal_Structure(missing.Name() + "   ", s.cell, s.spg, s.atoms);
    EXPECT_TRUE(ERR_Files);
    EXPECT_EQ(Message(), "The file " + missing.Name() + " was not found");
    EXPECT_FLOAT_EQ(s.cell.lengths[1], 2.0f);  // the cell is left as it was
    // A name of the current folder is told by its whole path.
    Readn_set_Xtal_Structure("frame_test_nowhere.lcf", s.cell, s.spg, s.atoms);
    EXPECT_EQ(Message(), "The file " + (std::filesystem::current_path() / "frame_test_nowhere.lcf").string() +
                             " was not found");

    const Temp_File empty("empty.lcf", "");
    Readn_set_Xtal_Structure(empty.Name(), s.cell, s.spg, s.atoms);
    EXPECT_EQ(Message(), "The file " + empty.Name() + " contains nothing");

    // The path exists but is a folder, so this failure must be told apart from a missing file and
    // from an empty one.
    Readn_set_Xtal_Structure(std::filesystem::temp_directory_path().string(), s.cell, s.spg, s.atoms);
    EXPECT_TRUE(ERR_Files);
    EXPECT_NE(Message().find("is a directory"), std::string::npos) << Message();
}

// A coordinate that is no fraction of a cell (2147483647, beyond 1000 cells,
// a value a free variable scales to 1e9) is refused where it is read, in
// every reader, with the atom, the file and the line: the distance searches
// downstream could not place it (such an MgO file once overflowed them).
TEST(StructureFrame, CoordinatesThatAreNoFractionsOfACellAreRefusedWithFileAndLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* mode;
        // Number of the line, counted from 1, that holds the bad Mg1 atom.
        int line;
    };
    std::ifstream in(Data + "/mgo_huge_coordinate.lcf");
    // The inner parentheses around the first iterator keep this from being parsed as a function
    // declaration. If the fixture could not be opened the text would be empty, and the check for
    // "Mg1" in the message would fail.
    const std::string mgo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cif_head =
        "data_x\n_cell_length_a 4.212\n_cell_length_b 4.212\n_cell_length_c 4.212\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F m -3 m'\n"
        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    const std::string kvc =
        "MgO\n!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
        "   0   5   1   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   1\n"
        "!  Data for PHASE number:   1\nMgO\n!\n!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
        "   2   0   0 0.0 0.0 1.0   0   0   0   0   0        161.20   0   5   0\n!\n"
        "F m -3 m                 <--Space group symbol\n"
        "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
        "O1      O     0.50000  0.50000  0.50000  0.40000   0.02083   0   0   0    0\n"
        "                 0.00     0.00     0.00     0.00      0.00\n"
        "Mg1     MG    0.00000  0.00000 2147483647.  0.30000   0.02083   0   0   0    0\n"
        "                 0.00     0.00     0.00     0.00      0.00\n"
        "!       a          b         c        alpha      beta       gamma      #Cell Info\n"
        "   4.212000   4.212000   4.212000  90.000000  90.000000  90.000000\n";
    for (const Case& c : {Case{"mgo.lcf", mgo, "", 4},
                          Case{"far.lcf", "CELL 4.212 4.212 4.212 90 90 90\nSPGR F m -3 m\nATOM Mg1 Mg 1000.5 0 0\n",
                               "", 3},
                          Case{"mgo.cif", cif_head + "O1 0.5 0.5 0.5\nMg1 0 0 2147483647\n", "cif", 15},
                          Case{"mgo.kvc", kvc, "kvc", 14},
                          Case{"mgo.res",
                               "TITL MgO\nCELL 0.71 4.212 4.212 4.212 90 90 90\nLATT 4\nSFAC Mg O\n"
                               "FVAR 1.0 1.0e9\nO1 2 0.5 0.5 0.5 11.0 0.01\nMg1 1 0.0 0.0 21.0 11.0 0.01\n",
                               "shx", 7}}) {
        const Temp_File file(c.name, c.text);
        Structure s = Read(file.Name(), c.mode);
        EXPECT_TRUE(ERR_Files) << c.name;
        EXPECT_NE(Message().find("Mg1"), std::string::npos) << Message();
        EXPECT_NE(Message().find(file.Name() + ", line " + std::to_string(c.line) + ")"), std::string::npos)
            << Message();
    }
    // Outside the cell but within reach of it is read as it stands.
    const Temp_File near("near.lcf", "CELL 4.212 4.212 4.212 90 90 90\nSPGR F m -3 m\nATOM Mg1 Mg 999.25 -3 0\n");
    const Structure s = Read(near.Name());
    ASSERT_FALSE(ERR_Files) << Message();
    // 999.25 is under the limit of 1000 cells and must not be folded back to 0.25. It is exact in
    // a float, so plain equality can be asked for.
    EXPECT_EQ(s.atoms.Atom[0].X[0], 999.25f);
}

TEST(StructureFrame, RejectedSpaceGroupFailsTheReadWithTheBuildersMessage) {
    struct Case {
        const char* name;
        const char* text;
        const char* mode;
    };
    // Both formats carry the same symbol, one that the builder refuses, while the rest of each
    // file is sound; the space group is thus the one reason left for the failure.
    for (auto c :
         {Case{"bad_group.lcf", "CELL 5 5 5 90 90 90\nSPGR Q 9 9\nATOM Na1 Na 0 0 0\n", ""},
          Case{"bad_group.cif",
               "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n"
               "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'Q 9 9'\n"
               "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
               "Na1 0 0 0\n",
               "cif"}}) {
        const Temp_File file(c.name, c.text);
        const Structure s = Read(file.Name(), c.mode);
        EXPECT_TRUE(ERR_Files) << c.name;
        EXPECT_NE(Message().find(file.Name()), std::string::npos) << Message();
        // The same symbol is given to the builder directly to obtain its own wording, so the test
        // does not repeat that text. The builder keeps its error in separate globals, and
        // Message() still returns the text of the failed read.
        LTCX_Crystallographic_Symmetry::Space_Group_Type probe;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("Q 9 9", probe);
        ASSERT_TRUE(LTCX_Crystallographic_Symmetry::ERR_Symm);
        EXPECT_NE(Message().find(std::string(Trimmed(LTCX_Crystallographic_Symmetry::ERR_Symm_Mess))),
                  std::string::npos)
            << Message();
    }
}

// ---- write, then read through the front door ---------------------------------

namespace {

// What a printed value(sigma) keeps: a zero sigma prints the value in eight
// characters, the sign's place included (five decimals below 10, one fewer
// for every further digit), a sigma prints the value to the decimal where
// the sigma has two units or more (within sigma / 4).
double Printed_Tolerance(double value, double sigma) {
    // Half a unit of the fifth decimal is 5e-6, and the factor max(1, |value|) follows the
    // decimals lost to larger numbers. With two units or more in the sigma, one unit is at most
    // sigma / 2 and the rounding at most sigma / 4; 0.26 leaves room for float error. For 12.9933
    // with sigma 0.0011 this gives 6.6e-5 + 2.9e-4, about 3.5e-4.
    return 5.1e-6 * std::max(1.0, std::fabs(value)) + (sigma > 0.0 ? 0.26 * sigma : 0.0);
}

// The charge an ionic symbol carries ("Ti4+" +4, "O2-" -2, "Na+" +1); an
// LCF atom whose charge column is zero takes it from its symbol.
float Symbol_Charge(std::string_view symbol) {
    const std::size_t sign = symbol.find_first_of("+-");
    if (sign == std::string_view::npos) return 0.0f;
    float magnitude = 1.0f;
    // Only one digit next to the sign is read, and without one the magnitude stays 1. The test on
    // sign comes first because a symbol may begin with the sign.
    if (sign > 0 && LTCX_Ascii::Is_Digit(symbol[sign - 1]))
        magnitude = float(symbol[sign - 1] - '0');
    // The digit may also follow the sign, as in "Ca+2"; if there are digits on both sides, this
    // one wins.
    if (sign + 1 < symbol.size() && LTCX_Ascii::Is_Digit(symbol[sign + 1]))
        magnitude = float(symbol[sign + 1] - '0');
    return symbol[sign] == '+' ? magnitude : -magnitude;
}

// The tolerance comes from the original value and sigma, not from what was read back, so a wrong
// sigma in the file cannot widen it.
void Expect_Printed(double read, double written, double sigma, const std::string& what) {
    EXPECT_NEAR(read, written, Printed_Tolerance(written, sigma)) << what;
}

// Sorting a copy lets two groups count as equal when they list the same operators in a different
// order.
std::vector<std::string> Sorted_Operators(const Space_Group_Type& spg) {
    std::vector<std::string> ops(spg.SymopSymb.begin(), spg.SymopSymb.end());
    std::sort(ops.begin(), ops.end());
    return ops;
}

// The order of the arguments matters: back is the structure read from the written file, s the
// original that supplies the expected values and the tolerances.
void Expect_Same_Structure(const Structure& back, const Structure& s, const std::string& what) {
    for (int k = 0; k < 3; ++k) {
        Expect_Printed(back.cell.lengths[k], s.cell.lengths[k], s.cell.length_sigmas[k],
                       what + " cell length");
        Expect_Printed(back.cell.angles[k], s.cell.angles[k], s.cell.angle_sigmas[k], what + " cell angle");
        // Sigmas print with two significant units at most.
        EXPECT_NEAR(back.cell.length_sigmas[k], s.cell.length_sigmas[k],
                    0.26 * s.cell.length_sigmas[k] + 1e-9)
            << what;
        EXPECT_NEAR(back.cell.angle_sigmas[k], s.cell.angle_sigmas[k], 0.26 * s.cell.angle_sigmas[k] + 1e-9)
            << what;
    }
    EXPECT_EQ(Trimmed(back.spg.HM_Symbol), Trimmed(s.spg.HM_Symbol)) << what;
    EXPECT_EQ(back.spg.IT_Number, s.spg.IT_Number) << what;
    EXPECT_EQ(back.spg.Multiplicity, s.spg.Multiplicity) << what;
    EXPECT_EQ(Sorted_Operators(back.spg), Sorted_Operators(s.spg)) << what;
    // The loop below indexes the atoms of both structures, so unequal counts have to stop here.
    // ASSERT leaves this function only; the calling test goes on.
    ASSERT_EQ(back.atoms.N_Atoms, s.atoms.N_Atoms) << what;
    for (int i = 0; i < s.atoms.N_Atoms; ++i) {
        const Atom_Type &a = s.atoms.Atom[std::size_t(i)], &b = back.atoms.Atom[std::size_t(i)];
        const std::string who = what + " atom " + a.Label;
        EXPECT_EQ(b.Label, a.Label) << who;
        EXPECT_EQ(b.Chem_Symbol, a.Chem_Symbol) << who;
        // An atom without a scattering symbol gets its chemical symbol in that column of the file,
        // so that is what comes back.
        EXPECT_EQ(b.Scatt_Symbol, Trimmed(a.Scatt_Symbol).empty() ? a.Chem_Symbol : a.Scatt_Symbol) << who;
        for (int k = 0; k < 3; ++k) {
            Expect_Printed(b.X[k], a.X[k], a.X_Sigma[k], who + " x");
            EXPECT_NEAR(b.X_Sigma[k], a.X_Sigma[k], 0.26 * a.X_Sigma[k] + 1e-9) << who;
        }
        Expect_Printed(b.Biso, a.Biso, a.Biso_Sigma, who + " Biso");
        Expect_Printed(b.Occ, a.Occ, a.Occ_Sigma, who + " Occ");
        // Moments and charges are held to half a unit of the second decimal, with a little to
        // spare.
        EXPECT_NEAR(b.Moment, a.Moment, 0.0051) << who;
        // An original with symbol "O2-" and charge 0 is expected back with -2, since the reader
        // fills a zero column from the symbol.
        EXPECT_NEAR(b.Charge, a.Charge != 0.0f ? a.Charge : Symbol_Charge(a.Scatt_Symbol), 0.0051) << who;
        EXPECT_EQ(b.Mult, a.Mult) << who;
        EXPECT_EQ(b.Thermal_Kind, a.Thermal_Kind) << who;
        // The factors are compared with no conversion, so the original has to hold betas already,
        // whichever format it was read from.
        if (a.Thermal_Kind == "aniso") {
            EXPECT_EQ(b.Aniso_Kind, "beta") << who;
            for (int k = 0; k < 6; ++k)
                Expect_Printed(b.Aniso[k], a.Aniso[k], a.Aniso_Sigma[k], who + " beta");
        }
        EXPECT_EQ(LTCX_Text::Stripped(b.Info), LTCX_Text::Stripped(a.Info)) << who;
    }
}

// The file is gone when this returns; the structure keeps no tie to it. EXPECT is used because
// ASSERT needs a function that returns void. A failed write is reported here, a failed read is
// left for the caller to check in ERR_Files.
Structure Written_And_Read(const Structure& s, const std::string& name) {
    const Temp_File file(name, {}, false);
    EXPECT_TRUE(Write_LCF_File(file.Name(), s.cell, s.spg, s.atoms, "round trip")) << Message();
    return Read(file.Name());
}

}  // namespace

TEST(StructureFrame, FixturesWrittenAsLcfReadBackTheSame) {
    struct Case {
        const char* file;
        const char* mode;
        int iphase;
    };
    for (auto c : {Case{"two_phases.lcf", "", 1}, Case{"two_phases.lcf", "", 2}, Case{"nacl.cif", "cif", 1},
                   Case{"rutile_aniso.cif", "cif", 1}, Case{"corundum_h.cif", "cif", 1},
                   Case{"corundum_colon_h.cif", "cif", 1}, Case{"glycine.cif", "cif", 1},
                   Case{"p21c_operators.cif", "cif", 1}, Case{"srtio3_unquoted.cif", "cif", 1},
                   Case{"multiblock.cif", "cif", 2}, Case{"glycine.res", "shx", 1},
                   Case{"two_phases.kvc", "kvc", 1}, Case{"two_phases.kvc", "kvc", 2}}) {
        const std::string what = std::string(c.file) + " phase " + std::to_string(c.iphase);
        const Structure s = Read(Data + "/" + c.file, c.mode, c.iphase);
        ASSERT_FALSE(ERR_Files) << what << ": " << Message();
        // Without atoms the comparison would pass over its whole atom loop, and a reader that lost
        // them could go unnoticed.
        ASSERT_GT(s.atoms.N_Atoms, 0) << what;
        // Every pass can use the same name, because the file is removed before the helper returns.
        const Structure back = Written_And_Read(s, "fixture.lcf");
        ASSERT_FALSE(ERR_Files) << what << ": " << Message();
        Expect_Same_Structure(back, s, what);
    }
}

namespace {

// The group has to be set before any atom is added, since Add works out the multiplicity from it.
// The frame code 'A' is the one the LCF reader uses by default.
Structure Built(const char* group, LTCX_Math::Vec3<float> lengths, LTCX_Math::Vec3<float> angles,
                LTCX_Math::Vec3<float> length_sigmas, LTCX_Math::Vec3<float> angle_sigmas) {
    Structure s;
    LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, s.cell, 'A', &length_sigmas, &angle_sigmas);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, s.spg);
    EXPECT_FALSE(LTCX_Crystallographic_Symmetry::ERR_Symm) << group;
    return s;
}

// The reference returned points into the atom vector, and the next Add may move that vector's
// storage. Finish setting an atom's further fields before adding another.
Atom_Type& Add(Structure& s, const char* label, const char* chem, const char* scatt, LTCX_Math::Vec3<float> x,
               LTCX_Math::Vec3<float> x_sigma, float biso, float occ) {
    Atom_Type a;
    a.Label = label;
    a.Chem_Symbol = chem;
    a.Scatt_Symbol = scatt;
    a.X = x;
    a.X_Sigma = x_sigma;
    a.Biso = biso;
    a.Occ = occ;
    a.Mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(a.X, s.spg);
    s.atoms.Atom.push_back(a);
    // N_Atoms is a separate count that the comparison relies on, so it must be kept in step with
    // the vector.
    s.atoms.N_Atoms = int(s.atoms.Atom.size());
    return s.atoms.Atom.back();
}

}  // namespace

TEST(StructureFrame, SmallStructuresWrittenAsLcfReadBackTheSame) {
    std::vector<std::pair<std::string, Structure>> cases;
    {
        Structure s =
            Built("F m -3 m", {5.6402f, 5.6402f, 5.6402f}, {90, 90, 90}, {0.0003f, 0.0003f, 0.0003f}, {});
        // Occ is the site multiplicity over that of the general position: 4 / 192 = 1/48 here. The
        // other full sites follow suit, as in rutile with 2 / 16 = 0.125 for Ti and 4 / 16 = 0.25
        // for O, or corundum with 12 / 36 and 18 / 36.
        Add(s, "Na", "Na", "", {0, 0, 0}, {}, 1.3f, 1.0f / 48.0f);
        Add(s, "Cl", "Cl", "", {0.5f, 0.5f, 0.5f}, {}, 1.07f, 1.0f / 48.0f);
        cases.emplace_back("NaCl", s);
    }
    {
        Structure s =
            Built("P 42/m n m", {4.5937f, 4.5937f, 2.9587f}, {90, 90, 90}, {1e-4f, 1e-4f, 1e-4f}, {});
        Add(s, "Ti1", "Ti", "Ti4+", {0, 0, 0}, {}, 0.45f, 0.125f).Charge = 4.0f;
        // Only x and y have a sigma, so one atom line mixes values printed with a sigma and a
        // value printed without.
        Atom_Type& o = Add(s, "O1", "O", "O2-", {0.30478f, 0.30478f, 0}, {6e-5f, 6e-5f, 0}, 0.42f, 0.25f);
        o.Biso_Sigma = 0.03f;
        o.Charge = -2.0f;
        cases.emplace_back("rutile", s);
    }
    {
        Structure s =
            Built("R -3 c", {4.7602f, 4.7602f, 12.9933f}, {90, 90, 120}, {4e-4f, 4e-4f, 0.0011f}, {});
        // The scattering symbol differs from the chemical one only in case and must come back as
        // "AL", not changed to "Al".
        Add(s, "Al1", "Al", "AL", {0, 0, 0.35216f}, {0, 0, 2e-5f}, 0.2053f, 1.0f / 3.0f);
        Add(s, "O1", "O", "", {0.30624f, 0, 0.25f}, {0.00011f, 0, 0}, 0.2368f, 0.5f);
        cases.emplace_back("corundum", s);
    }
    {
        // Monoclinic, with anisotropic atoms given as betas and their sigmas.
        Structure s = Built("P 1 21/c 1", {7.1234f, 8.2345f, 9.3456f}, {90, 101.52f, 90},
                            {0.0012f, 0.0013f, 0.0015f}, {0, 0.02f, 0});
        Atom_Type& c1 =
            Add(s, "C1", "C", "", {0.1234f, 0.2345f, 0.3456f}, {0.0003f, 0.0004f, 0.0005f}, 1.9f, 1.0f);
        c1.Biso_Sigma = 0.11f;
        c1.Thermal_Kind = "aniso";
        c1.Aniso_Kind = "beta";
        c1.Aniso = {0.0061f, 0.0042f, 0.0035f, 0.0004f, 0.0011f, -0.0003f};
        c1.Aniso_Sigma = {0.0002f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f};
        // The label has seven characters and must not be cut. The site is a centre of symmetry, so
        // Occ is 2 / 4 = 0.5.
        Atom_Type& n1 = Add(s, "N10long", "N", "N", {0.5f, 0.0f, 0.0f}, {}, 2.1f, 0.5f);
        n1.Thermal_Kind = "aniso";
        n1.Aniso_Kind = "beta";
        // No sigmas are set for these betas, so they take the plain printed form, zeros included,
        // where C1 takes the form with sigmas.
        n1.Aniso = {0.0081f, 0.0062f, 0.0045f, 0, 0.0013f, 0};
        // A remark of several words, to show that the blanks inside it survive the round trip.
        n1.Info = "centre of symmetry";
        cases.emplace_back("monoclinic", s);
    }
    {
        // Ions with scattering symbols of their own, moments and charges.
        Structure s = Built("R -3 c", {5.0355f, 5.0355f, 13.7471f}, {90, 90, 120}, {}, {});
        Atom_Type& fe = Add(s, "Fe1", "Fe", "FE3+", {0, 0, 0.35534f}, {0, 0, 3e-5f}, 0.31f, 1.0f / 3.0f);
        fe.Charge = 3.0f;
        fe.Moment = 4.65f;
        Add(s, "O1", "O", "O2-", {0.3059f, 0, 0.25f}, {0.0002f, 0, 0}, 0.35f, 0.5f).Charge = -2.0f;
        cases.emplace_back("hematite", s);
    }
    for (const auto& [name, s] : cases) {
        const Structure back = Written_And_Read(s, name + ".lcf");
        ASSERT_FALSE(ERR_Files) << name << ": " << Message();
        Expect_Same_Structure(back, s, name);
    }
}

TEST(StructureFrame, GroupWithoutSymbolIsWrittenAsItsOperators) {
    // P 21/c with the origin moved by (1/4, 0, 0): no table holds this setting.
    Structure s = Built("P 1 21/c 1", {5, 6, 7}, {90, 95, 90}, {}, {});
    // Moving the origin by 1/4 along x adds 2 * 1/4 = 1/2 to the x part of operators that hold -x
    // and leaves those with +x alone. That is why only the second and third differ from the usual
    // P 21/c list.
    const std::vector<std::string> ops = {"x,y,z", "-x+1/2,y+1/2,-z+1/2", "-x+1/2,-y,-z", "x,-y+1/2,z+1/2"};
    // This replaces the group that Built has set and keeps the cell. The symbol is blank, so the
    // group is defined by the listed operators alone, and the file has to carry them.
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(" ", s.spg, ops, int(ops.size()), "fix");
    ASSERT_FALSE(LTCX_Crystallographic_Symmetry::ERR_Symm)
        << Trimmed(LTCX_Crystallographic_Symmetry::ERR_Symm_Mess);
    // The atom is added only now, so that its multiplicity is counted with the shifted operators.
    Add(s, "C1", "C", "", {0.1f, 0.2f, 0.3f}, {}, 1.0f, 1.0f);
    const Structure back = Written_And_Read(s, "operators.lcf");
    ASSERT_FALSE(ERR_Files) << Message();
    Expect_Same_Structure(back, s, "shifted P 21/c");
}

TEST(StructureFrame, JobDescriptionAndCartesianFrameReachTheReaders) {
    Structure s;
    Job_Description_Type job;
    Readn_set_Xtal_Structure(Data + "/two_phases.lcf", s.cell, s.spg, s.atoms, {}, {.job_info = &job});
    ASSERT_FALSE(ERR_Files) << Message();
    // Block 1 runs from PHASE_1 to PHASE_2: the title and pattern lines
    // before it are not in it, the next block's PHASE_ line is.
    EXPECT_EQ(job.title, " General Job: Latticore");
    ASSERT_EQ(job.phase_count, 2);
    // The leading blank belongs to the stored text, as in the title above; it is not trimmed.
    EXPECT_EQ(job.phase_name[0], " Rutile");
    EXPECT_EQ(s.cell.frame_code, 'A');  // the LCF reader's own default

    // Other readers leave the job description reset.
    Readn_set_Xtal_Structure(Data + "/nacl.cif", s.cell, s.spg, s.atoms, "cif", {.job_info = &job});
    ASSERT_FALSE(ERR_Files) << Message();
    // The same job object still held the LCF results before this call, so the empty fields show
    // that it was cleared and not merely left untouched.
    EXPECT_EQ(job.pattern_count, 0);
    EXPECT_TRUE(job.title.empty());

    for (const char* mode : {"", "cif"}) {
        const std::string file = Data + (*mode ? "/nacl.cif" : "/two_phases.lcf");
        // A frame asked for by the caller must replace the reader's default, which is 'A' for LCF
        // as seen above, whichever reader does the work.
        Readn_set_Xtal_Structure(file, s.cell, s.spg, s.atoms, mode, {.cartesian_frame = 'C'});
        ASSERT_FALSE(ERR_Files) << Message();
        EXPECT_EQ(s.cell.frame_code, 'C') << mode;
    }
}
