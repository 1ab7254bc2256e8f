// The molecule block reader and the free-atom reader.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "molecules/molecules.hpp"

using namespace LTCX_Molecules;

namespace {

// Messages are kept padded with blanks in one shared text. Trimming lets them be compared with
// plain literals, and the returned string is a copy that a later reader call cannot overwrite.
std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_Molec_Mess)); }

// Splits as getline does: "a\nb\n" gives two entries, since the final newline opens no further
// line, and an empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Thirteen lines in the order the reader expects: header, position with angles and types, their
// codes, T and its codes, L and its codes, the nine S values and their codes, then the atoms. VARY
// on the O1 line is what makes the next line a codes line and not an atom.
const char* const Water =
    "MOLEX 3 water Cartesian\n"
    "0.25 0.25 0.10 10.0 20.0 30.0 E TLS\n"
    "1 1 1 0 0 0\n"
    "0.01 0.02 0.03 0.004 0.005 0.006\n"
    "1 1 1 0 0 0\n"
    "0.1 0.2 0.3 0.04 0.05 0.06\n"
    "0 0 0 1 1 1\n"
    "1 2 3 4 5 6 7 8 9\n"
    "1 0 0 0 1 0 0 0 1\n"
    "O1 O 0.0 0.0 0.0 0 0 0 1.2 1.0 VARY\n"
    "0 0 0 1 0\n"
    "H1 H 0.96 0.0 0.0 1 0 0 2.0\n"
    "H2 H -0.24 0.93 0.0 1 2 0 2.0\n";

// Both variants on the same text: the lines in memory and a stream.
struct Both {
    bool lines_ok, stream_ok;
    std::string lines_mess, stream_mess;
    // Holds the result of the line variant; the stream's molecule stays local to Read_Both, which
    // compares the two.
    Molecule_Type m;
};
// Runs both readers on one text and demands the same verdict from them. The checks are EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
Both Read_Both(const std::string& text) {
    Both r;
    const auto lines = Lines(text);
    // Line numbers count from 1 and the last one is included, so the whole text is first = 1 to
    // lines.size(). An empty text gives the empty range 1 to 0.
    int first = 1;
    r.lines_ok = Read_Molecule_Lines(lines, first, int(lines.size()), r.m);
    // Must be copied before the stream reader runs, because both variants report through the same
    // message text.
    r.lines_mess = Message();
    std::istringstream in(text);
    Molecule_Type m2;
    r.stream_ok = read_molecule(in, m2);
    r.stream_mess = Message();
    EXPECT_EQ(r.lines_ok, r.stream_ok);
    // The molecules are compared after a success alone; nothing is asked of the contents a refused
    // block leaves behind.
    if (r.lines_ok) {
        EXPECT_EQ(r.m, m2);
    }
    return r;
}

}  // namespace

// Each value in the block differs from its neighbours where it can, so a field stored in the wrong
// place shows. Exact float comparison works because text and literal are the same decimal numbers.
TEST(MoleculeReader, MolexBlockFieldByField) {
    const Both r = Read_Both(Water);
    // Stops here on a refusal, as the checks below index into the atom arrays.
    ASSERT_TRUE(r.lines_ok) << r.lines_mess;
    const Molecule_Type& m = r.m;
    EXPECT_EQ(m.N_Atoms, 3);
    EXPECT_EQ(m.Molecule_Name, "water");
    // The header says "Cartesian"; the stored kind is its first letter.
    EXPECT_EQ(m.Coordinates_Type, "C");
    EXPECT_TRUE(m.In_Crystal);
    EXPECT_EQ(m.Centre, (Vec3<float>{0.25f, 0.25f, 0.10f}));
    EXPECT_EQ(m.Orientation, (Vec3<float>{10, 20, 30}));
    EXPECT_EQ(m.Centre_Codes, (Vec3<float>{1, 1, 1}));
    EXPECT_EQ(m.Rotation_Type, "E");
    EXPECT_EQ(m.Thermal_Type, "TLS");
    Mat3<float> e;
    // The file holds angles and no matrix, so the reader has to build it. The same call with the
    // same angles must give an identical matrix, hence no tolerance.
    Get_Euler_Matrix("E", 10, 20, 30, e);
    EXPECT_EQ(m.Euler_Matrix, e);
    EXPECT_TRUE(m.Has_Euler_Matrix);
    EXPECT_EQ(m.T_Tensor, (std::array<float, 6>{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}));
    EXPECT_EQ(m.L_Codes, (std::array<float, 6>{0, 0, 0, 1, 1, 1}));
    // The nine numbers fill the tensor row by row: 1 2 3, then 4 5 6 as row index 1, then 7 8 9.
    EXPECT_EQ(m.S_Tensor[1], (Vec3<float>{4, 5, 6}));
    EXPECT_EQ(m.S_Codes[2], (Vec3<float>{0, 0, 1}));
    EXPECT_EQ(m.Atom_Label[0], "O1");
    EXPECT_EQ(m.Atom_Biso[0], 1.2f);
    // The codes line "0 0 0 1 0" runs x, y, z, Biso, Occ: the fourth number sets the Biso code to
    // 1 and the fifth leaves the occupancy code at 0.
    EXPECT_EQ(m.Atom_Occ_Code[0], 0.0f);
    EXPECT_EQ(m.Atom_Biso_Code[0], 1.0f);
    // The H1 line ends after its Biso of 2.0, so the occupancy takes its default of 1.
    EXPECT_EQ(m.Atom_Occ[1], 1.0f);
    EXPECT_EQ(m.Atom_Connect[2], (Vec3<int>{1, 2, 0}));
    EXPECT_EQ(m.Atom_Coords[2], (Vec3<float>{-0.24f, 0.93f, 0}));
    EXPECT_TRUE(m.Is_Connected);
}

// Walks through the refusals roughly in the order the block is read. Each text is correct up to
// the point under test, so the message proves how far the reader got.
TEST(MoleculeReader, MessagesOfBothVariants) {
    // An empty stream_mess means that both variants give the same text. The first two cases are
    // the ones that differ.
    struct Case { std::string text, lines_mess, stream_mess; };
    const std::string head = "MOLEX 1 m1 C\n";
    // Declares TLS, so the reader goes on to expect six lines of tensors and codes. Each case
    // built on it supplies one line more than the last and cuts its final line short.
    const std::string pos = "0 0 0 0 0 0 P TLS\n1 1 1 0 0 0\n";
    // Some numbers sit just past a limit: 2147483648 is one more than a 32-bit int holds, and
    // 1e-45 is still a nonzero float although a fixed decimal output would show 0. For doubled
    // atoms the occupancies are added: 0.6 + 0.6 = 1.2 exceeds one atom, and two lines without
    // occupancy count 1 + 1 = 2. Species "c" and "C" count as the same.
    const Case cases[] = {
        {"nothing here\n", "Not found Molecule", "Molecule not found in file!"},
        {"MOLE 2 name C extra\n", "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!",
         "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file!"},
        {"MOLE two name C\n", "Error reading the number of atoms in a molecule: MOLE two name C", ""},
        {"MOLE 0 name C\n", "Error reading the number of atoms in a molecule: MOLE 0 name C", ""},
        {"MOLE 1 name Q\nA C\n", "Coordinates Type for Molecule Unknown!", ""},
        {head + "0 0 0 0 0 P TLS\n", "Error reading the position and angles of the molecule: m1", ""},
        {head + "0 0 0 0 0 0 P ISO\n1 1 1 0 0\n", "Error reading the position and angles of the molecule: m1", ""},
        {head + pos + "1 2 3 4 5\n", "Error reading the tensor T of the molecule: m1", ""},
        {head + pos + "1 2 3 4 5 6\n1 2\n", "Error reading the codes of tensor T of the molecule: m1", ""},
        {head + pos + "1 2 3 4 5 6\n1 2 3 4 5 6\n1\n", "Error reading the tensor L of the molecule: m1", ""},
        {head + pos + "1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n0\n",
         "Error reading the codes of the tensor L of the molecule: m1", ""},
        {head + pos + "1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3\n",
         "Error reading the tensor S of the molecule: m1", ""},
        {head + pos + "1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6 7 8 9\n1 2\n",
         "Error reading the code of tensor S of the molecule: m1", ""},
        {"MOLE 2 m2 C\nA C 1 2 3\n", "Error reading Molecule information!", ""},
        {"MOLEX 1 m3 C\n", "Error reading Molecule information!", ""},
        {"MOLE 1 m4 C\nA C VARY\n", "Error reading Molecule information (II)!", ""},
        {"MOLE 1 m5 C\nA C 1 2 3 0 0 0 1 1 9\n", "Error reading the atoms in the molecule: m5", ""},
        // A mistyped value is no end of the numbers: z, Biso and Occ would be lost.
        {"MOLE 2 m7 C\nA C 1 2 3\nB C 1 2 3.O 0 0 0 1 1\n", "Error reading the atoms in the molecule: m7, atom B", ""},
        {"MOLE 1 m7 C\nA C 1 2 3 0 0 0 l.5 1\n", "Error reading the atoms in the molecule: m7, atom A", ""},
        {"MOLE 1 m6 C\nA C 1 2 3 VARY\n1 1\n", "Error reading the refinement codes of atoms in the molecule: m6", ""},
        {"MOLE 1 m6 C\nA C 1 2 3 VARY\n", "Error reading the refinement codes of atoms in the molecule: m6", ""},
        {"MOLE 1 z1 Z\nN1 N 0 0 0 1 0 0\n", "The Z-matrix connectivity is wrong: 0 0 0 1 0 0", ""},
        {"MOLE 3 z3 Z\nN1 N\nC2 C 1.5\nC3 C 1.5 109.5 0 2 0 0\n", "The Z-matrix connectivity is wrong: 1.5 109.5 0 2 0 0", ""},
        {"MOLE 4 z4 Z\nN1 N\nC2 C 1.5\nC3 C 1.5 109.5 0 2 1 0\nC4 C 1.5 109.5 120 3 2 0\n",
         "The Z-matrix connectivity is wrong: 1.5 109.5 120 3 2 0", ""},
        // A count no block of the source could hold is refused before it sizes anything.
        {"MOLE 2000000000 big C\nA C\n", "Error reading Molecule information!", ""},
        // Values beyond what a molecule holds, which its conversions and its
        // written file cannot take.
        {head + "9e18 0 0 0 0 0 P ISO\n1 1 1 0 0 0\n", "The position or angles of the molecule lie beyond 10000: m1",
         ""},
        {head + "0 0 0 0 0 0 P ISO\n1 1 2147483648 0 0 0\n", "The refinement codes of the molecule lie beyond 99999: m1",
         ""},
        // A code that is not 0 and that the written file would write as 0 (fixed).
        {head + "0 0 0 0 0 0 P ISO\n1 1 1e-45 0 0 0\n",
         "A refinement code of the molecule that is not 0 lies below 1e-5: m1", ""},
        {"MOLE 1 m8 C\nA C 1 2 3 VARY\n0 -1e-45 0\n", "A refinement code of the molecule that is not 0 lies below 1e-5: m8",
         ""},
        {head + "0 0 0 0 0 0 P TNN\n0 0 0 0 0 0\n0.1 0.1 0.1 0 0 0\n0 0 1e-45 0 0 0\n",
         "A refinement code of the molecule that is not 0 lies below 1e-5: m1", ""},
        {"MOLE 1 m8 C\nA C 9e18 2 3\n", "A value of the atoms in the molecule lies beyond its range: m8, atom A", ""},
        {"MOLE 1 m8 C\nA C 1 2 3 0 0 0 2147483648\n",
         "A value of the atoms in the molecule lies beyond its range: m8, atom A", ""},
        {"MOLE 1 m8 C\nA C 1 2 3 VARY\n9e18 0 0\n",
         "Error reading the refinement codes of atoms in the molecule: m8", ""},
        {"MOLE 2 m9 F\nA C 0.1 0.2 0.3\nB C 0.1 0.2 0.3 9e18 0 0\n",
         "The connectivity of atom B names no atom of the molecule: m9", ""},
        {"MOLE 2 m9 F\nA C 0.1 0.2 0.3\nB C 0.1 0.2 0.3 1.5 0 0\n",
         "The connectivity of atom B names no atom of the molecule: m9", ""},
        // A connectivity that names an atom twice.
        {"MOLE 4 m9 F\nA C 0.1 0.2 0.3\nB C 0.2 0.2 0.3\nC C 0.2 0.3 0.3\nD C 0.3 0.3 0.3 2 2 1\n",
         "The connectivity of atom D names atom 2 twice: m9", ""},
        {"MOLE 4 m9 F\nA C 0.1 0.2 0.3\nB C 0.2 0.2 0.3\nC C 0.2 0.3 0.3\nD C 0.3 0.3 0.3 3 2 3\n",
         "The connectivity of atom D names atom 3 twice: m9", ""},
        {"MOLE 4 z5 Z\nN1 N\nC2 C 1.5\nC3 C 1.5 109.5 0 2 1 0\nC4 C 1.5 109.5 120 3 3 1\n",
         "The connectivity of atom C4 names atom 3 twice: z5", ""},
        // An atom line written twice (Cartesian or fractional): one place, two whole atoms.
        {"MOLE 3 d1 C\nC1 C 1.0 2.0 3.0\nC2 C 2.4 2.0 3.0\nC1b c 1.0 2.0 3.0\n",
         "The atom C1b stands on the place of atom C1 of the same species and fills it beyond a whole atom: an atom "
         "written twice is no molecule: d1",
         ""},
        {"MOLE 3 d2 F\nC1 C 0.1 0.2 0.3 0 0 0 1 0.6\nC2 C 0.1 0.2 0.3 0 0 0 1 0.6\nC3 C 0.3 0.2 0.3\n",
         "The atom C2 stands on the place of atom C1 of the same species and fills it beyond a whole atom: an atom "
         "written twice is no molecule: d2",
         ""},
    };
    for (const Case& c : cases) {
        // All cases share the checks below, so the trace prints which text failed.
        SCOPED_TRACE(c.text);
        const Both r = Read_Both(c.text);
        EXPECT_FALSE(r.lines_ok);
        EXPECT_EQ(r.lines_mess, c.lines_mess);
        EXPECT_EQ(r.stream_mess, c.stream_mess.empty() ? c.lines_mess : c.stream_mess);
    }
}

// Valid molecules that put two atoms on one place: a split site of one
// species (halves), two species sharing a site, and internal coordinates,
// whose equal numbers are no one place.
TEST(MoleculeReader, SharedAndSplitPlacesRead) {
    // The halves add up to 0.5 + 0.5 = 1, exactly one whole atom, which is still accepted. Fe and
    // Co each keep the default occupancy of 1, yet are not added together because their species
    // differ.
    for (const char* text : {"MOLE 3 s1 F\nO1 O 0.1 0.2 0.3 0 0 0 1 0.5\nO1b O 0.1 0.2 0.3 0 0 0 1 0.5\nC1 C 0.2 0.2 0.3\n",
                             "MOLE 3 s2 C\nFe1 Fe 1 2 3\nCo1 Co 1 2 3\nO1 O 3 2 3\n",
                             "MOLE 3 s3 S\nC1 C 1.5 90 0\nC2 C 1.5 90 0\nC3 C 1.5 90 0\n"}) {
        const Both r = Read_Both(text);
        EXPECT_TRUE(r.lines_ok) << text << r.lines_mess;
        EXPECT_TRUE(r.stream_ok) << text << r.stream_mess;
    }
}

// An atom line short of its coordinates is refused, never read with the
// missing ones as 0: three in every kind of block but a Z-matrix, whose
// first atoms need none, a distance, and a distance and an angle.
TEST(MoleculeReader, AtomLinesShortOfTheirCoordinates) {
    // In each text the short line is the last one and its label starts with C, so one search for
    // ", atom C" fits C3 and C4 alike. In the Z-matrix, C4 has a distance and an angle but lacks
    // the torsion that a fourth atom needs.
    for (const char* text : {"MOLE 2 f2 F\nO1 O 0.1 0.2 0.3\nC3 C\n", "MOLE 2 c2 C\nO1 O 1 2 3\nC3 C 1.0 2.0\n",
                             "MOLE 2 s2 S\nO1 O 1.5 90 0\nC3 C 1.5 90\n",
                             "MOLE 4 z4 Z\nN1 N\nC2 C 1.5\nC3 C 1.5 109.5 0 2 1 0\nC4 C 1.5 109.5\n"}) {
        const Both r = Read_Both(text);
        EXPECT_FALSE(r.lines_ok) << text;
        EXPECT_FALSE(r.stream_ok) << text;
        // Searches for parts of the message because the molecule name in the middle differs from
        // text to text.
        EXPECT_NE(r.lines_mess.find("Error reading the atoms in the molecule: "), std::string::npos) << r.lines_mess;
        EXPECT_NE(r.lines_mess.find(", atom C"), std::string::npos) << r.lines_mess;
    }
}

// Covers what a valid block may leave out, the defaults that then apply, and where the line cursor
// stands after success and after failure.
TEST(MoleculeReader, AtomLinesConnectivityAndCursor) {
    // Comments, a lower-case header, atoms with fewer numbers.
    const Both r = Read_Both(
        "! a comment\n"
        "  molex 2 A1 z ! trailing comment\n"
        "0.5 0.5 0.5 0 0 0 p T\n"
        "! between\n"
        "0 0 0 0 0 0\n"
        "1 1 1 1 1 1\n"
        "0 0 0 0 0 0\n"
        "C1 C\n"
        "C2 C 1.54\n");
    ASSERT_TRUE(r.lines_ok) << r.lines_mess;
    EXPECT_EQ(r.m.Coordinates_Type, "Z");
    EXPECT_EQ(r.m.Rotation_Type, "P");
    // Type "T" is followed by the T tensor and its codes alone; the next line is already the first
    // atom, with no L or S lines between.
    EXPECT_EQ(r.m.Thermal_Type, "T");
    EXPECT_EQ(r.m.Atom_Connect[1], (Vec3<int>{1, 0, 0}));  // atom 2 of a Z-matrix refers to atom 1
    // An atom line without a Biso gets 0.5, and without an occupancy gets 1.
    EXPECT_EQ(r.m.Atom_Biso[0], 0.5f);
    EXPECT_EQ(r.m.Atom_Occ[0], 1.0f);

    Molecule_Type m;
    // The codes line has three numbers for five possible codes. That is enough: x, y and z get 1,
    // and the Biso and Occ codes stay 0.
    auto lines = Lines("MOLE 2 c1 C\nC1 C 1.0 2.0 3.0 1 2 0 1.5 0.8 vary\n1 1 1\nC2 C 1.0 2.0 0\nnext\n");
    int first = 1;
    ASSERT_TRUE(Read_Molecule_Lines(lines, first, 5, m));
    EXPECT_EQ(first, 4);  // the last line read
    EXPECT_EQ(m.Atom_Coord_Codes[0], (Vec3<float>{1, 1, 1}));
    EXPECT_EQ(m.Atom_Biso_Code[0], 0.0f);
    EXPECT_EQ(m.Atom_Coords[1], (Vec3<float>{1, 2, 0}));
    EXPECT_FALSE(m.Is_Connected);  // C1 names later atoms: only a note in a Cartesian block
    EXPECT_FALSE(m.In_Crystal);
    // A MOLE block has no position line, so the matrix stays all zero and is not set to the
    // identity.
    EXPECT_EQ(m.Euler_Matrix, Mat3<float>{});

    // Starting at 5 with a last line of 4 is an empty range: nothing is found and the cursor keeps
    // its value.
    first = 5;
    EXPECT_FALSE(Read_Molecule_Lines(lines, first, 4, m));
    EXPECT_EQ(Message(), "Not found Molecule");
    EXPECT_EQ(first, 5);
    first = 1;
    EXPECT_FALSE(Read_Molecule_Lines(Lines("MOLECULE 2 A1 C\nX X 0 0 0\n"), first, 2, m));  // a MOLE block, one atom short
    EXPECT_EQ(Message(), "Error reading Molecule information!");
}

// Truncated and randomly altered blocks may be accepted or refused; what is required is that the
// readers return, and that an accepted molecule is consistent.
TEST(MoleculeReader, DamagedBlocksNeverCrash) {
    const std::string base = Water;
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    // Includes the letters of the keywords, the comment sign and a newline, so a change can create
    // a keyword, hide the rest of a line or split it in two.
    const std::string noise = "0123456789 -+.eEVARYvary!\"MOLEX\n";
    // Starts with an empty text, then grows by three characters a step, so cuts fall inside
    // numbers and words as well as between lines.
    for (std::size_t cut = 0; cut <= base.size(); cut += 3) {
        Molecule_Type m;
        std::istringstream in(base.substr(0, cut));
        read_molecule(in, m);
        const auto lines = Lines(base.substr(0, cut));
        int first = 1;
        Read_Molecule_Lines(lines, first, int(lines.size()), m);
        // The cursor may stand at most one past the last line; for an empty text that means 1.
        EXPECT_LE(first, int(lines.size()) + 1);
    }
    for (int trial = 0; trial < 2000; ++trial) {
        std::string text = base;
        // Overwrites four characters in place; the length stays the same and one position may be
        // hit twice.
        for (int k = 0; k < 4; ++k) text[rng() % text.size()] = noise[rng() % noise.size()];
        Molecule_Type m;
        std::istringstream in(text);
        if (read_molecule(in, m)) {
            EXPECT_GE(m.N_Atoms, 1);
            // Later code indexes the arrays up to N_Atoms, so the count and the array length must
            // agree even in a damaged block that reads.
            EXPECT_EQ(int(m.Atom_Coords.size()), m.N_Atoms);
        }
    }
}

TEST(FreeAtomReader, ReadsAtomsAndCodes) {
    std::vector<LTCX_Atom_Lists::Atom_Type> atoms(3);
    // The 9s are markers: they show whether the reader wrote codes for an atom or left them alone.
    for (auto& a : atoms) a.X_Mult = {9, 9, 9};
    int n = -1;
    std::istringstream in(
        "title line\n"
        "  atoms 3\n"
        "O1 O 0.1 0.2 0.3\n"
        "CL1long CL 0.5 0.5 0.5 1.5 0.5\n"
        "O2 O 0.1 0.2 0.3 vary\n"
        "! comment\n"
        "1 1 1 0 0\n");
    ASSERT_TRUE(Read_Free_Atoms(in, atoms, n)) << Message();
    EXPECT_EQ(n, 3);
    // Free atoms default to a Biso of 0, unlike the 0.5 of atoms in a molecule block.
    EXPECT_EQ(atoms[0].Biso, 0.0f);
    EXPECT_EQ(atoms[0].Occ, 1.0f);
    EXPECT_EQ(atoms[0].X_Mult, (Vec3<float>{9, 9, 9}));  // no codes line: untouched
    // Labels are cut to six characters: "CL1long" becomes "CL1lon".
    EXPECT_EQ(atoms[1].Label, "CL1lon");
    EXPECT_EQ(atoms[1].Chem_Symbol, "CL");
    EXPECT_EQ(atoms[1].Biso, 1.5f);
    EXPECT_EQ(atoms[1].Occ, 0.5f);
    EXPECT_EQ(atoms[2].X_Mult, (Vec3<float>{1, 1, 1}));
    EXPECT_EQ(atoms[2].Occ_Mult, 0.0f);

    struct Case { const char* text; const char* mess; };
    // The capacity is the size of the caller's vector, here 3. "ATOM 4" has no atom lines and
    // still gets the message about room, so the count is checked before atoms are read.
    for (const Case& c : {Case{"no instruction\n", "Atoms Information not found in file!"},
                          Case{"ATOM\n", "Number of Free atoms not found in file!"},
                          Case{"ATOM 2\nO1 O 1 2 3\n", "Free atoms Information was incomplete"},
                          Case{"ATOM 4\n", "Free atoms: the file announces 4 atoms, room for 3"},
                          Case{"ATOM 1\nO1 O 1 2 3 4 5 6\n", "Free atoms: more than five numbers on the line of atom O1"},
                          Case{"ATOM 1\nO1 O 1 2 3 VARY\n", "Error reading the refinement codes of free atoms"},
                          Case{"ATOM 1\nO1 O 1 2 3 VARY\n1 1\n", "Error reading the refinement codes of free atoms"}}) {
        std::istringstream bad(c.text);
        EXPECT_FALSE(Read_Free_Atoms(bad, atoms, n)) << c.text;
        EXPECT_EQ(Message(), c.mess);
    }
    // A count of 0 is a valid answer: the reader succeeds, sets n to 0 and does not take the atom
    // line that follows.
    std::istringstream zero("ATOM 0\nO1 O 1 2 3\n");
    EXPECT_TRUE(Read_Free_Atoms(zero, atoms, n));
    EXPECT_EQ(n, 0);
    // A line short of its third coordinate, or with a word among its
    // numbers, is refused: read with zeros it would move the atom unseen.
    for (const char* text : {"ATOM 1\nO1 O 0.4 0.5\n", "ATOM 1\nO1 O 0.4 0.5 0.6 x 1.0\n"}) {
        std::istringstream two(text);
        EXPECT_FALSE(Read_Free_Atoms(two, atoms, n)) << text;
        EXPECT_EQ(Message(), "Free atoms: the line of atom O1 does not read (three coordinates, Biso, Occ)");
    }
}
