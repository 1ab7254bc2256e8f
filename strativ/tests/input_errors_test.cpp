// Every failure of the input file's readers, with the line it names: one
// edit of the model file per case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "math/tests/page_block.hpp"
#include "strativ/keywords.hpp"
#include "strativ_test_support.hpp"

using namespace Strativ_Test;

namespace {

// One row of a test table: the change to make to the model text and the failure it must lead to.
// The text members point at string literals, so a row owns nothing. Rows written as {"", "",
// message, false} are for callers that build the whole text themselves, since Expect_Failure looks
// at message and screen alone.
struct Error_Case {
    // Must be text of the model file, spelt with its exact blanks. Where several code lines look
    // alike, it runs on into the neighbouring line to single out one of them, as "   0.00
    // 0.00\nLAYER 1" does for the codes of LWIDTH. In ExperimentalSection it holds the lines of
    // the section instead.
    const char* from;
    // The number of lines in it matters: each line more or less than in the member above moves the
    // line numbers of what follows, and message has to name the line as counted in the edited
    // text.
    const char* to;
    // For a frame error this is the whole text of error_message, compared character by character,
    // blanks included. For a console failure it need only occur somewhere in the output, and there
    // it may begin with the " => " that the console shows.
    const char* message;  // the message with the line it names
    bool screen;          // written on the console only, without read_error
};

// The CALCULATION section of a refinement followed by an EXPERIMENTAL
// section of the given lines (CALCULATION at line 41, EXPERIMENTAL at 47).
std::string Refinement(const std::string& experimental) {
    return Edit(Clay(), "SIMULATION\nPOWDER 5.0 80.0 0.02\n",
                "LMA\nCORRMAX 50\nMAXFUN 200\nTOL 0.0001\nNPRINT 1\nEXPERIMENTAL\n" + experimental);
}

// Reads the text and checks that it fails in the one way the row allows. The checks are EXPECT,
// not ASSERT, so after a mismatch the remaining rows of a table still run, and the message
// streamed out tells which row it was.
void Expect_Failure(const std::string& text, const Error_Case& c) {
    Read_Job r(text);
    EXPECT_FALSE(r.ok) << c.message;
    // There are two ways to fail, and the row has to say which. Some readers write their text on
    // the console and leave read_error false, others set read_error and error_message. Both make
    // the read return false, so checking ok alone would let a failure slip from one way to the
    // other unnoticed.
    if (c.screen) {
        EXPECT_FALSE(r->read_error) << c.message;
        // A search, not a comparison, as the console may hold other lines before the failure. On a
        // mismatch the whole console text is printed, which shows what was written instead.
        EXPECT_NE(r.console.str().find(c.message), std::string::npos) << "console: " << r.console.str();
    } else {
        // Only here is error_message compared. In the branch above it is left unchecked, because
        // that kind of failure does not go through it.
        EXPECT_TRUE(r->read_error) << c.message;
        EXPECT_EQ(r->error_message, c.message);
        // The frame writes the message on the console too.
        EXPECT_NE(r.console.str().find(std::string(" => ") + c.message), std::string::npos);
    }
}

}  // namespace

// The ground for the other tests: their cases are single edits of this text, so a case proves
// something about its edit only while the unedited text reads without failure.
TEST(InputErrors, TheModelFileReadsWithoutMessages) {
    Read_Job r(Clay());
    ASSERT_TRUE(r.ok) << r->error_message << r.console.str();
    // The console is compared as a whole, so a new warning or notice for the plain model breaks
    // this test even though the read succeeds. The one line expected echoes POWDER 5.0 80.0 0.02
    // with the maximum first and two decimals.
    EXPECT_EQ(r.console.str(), " => 2Theta max, 2Theta min, stepsize:  80.00   5.00   0.02\n");
}

// Calls the two entry points directly, without Read_Job, because here the file itself is at fault
// and there is no text to edit. These messages carry no "(test.stvx, line n)", as no line was
// reached.
TEST(InputErrors, FileFrame) {
    Strativ::Strativ_Job job;
    std::ostringstream console;
    // The job holds a plain pointer to the stream, so the stream has to stay alive through both
    // calls below. It also keeps the messages out of the test's own output.
    job.console = &console;
    EXPECT_FALSE(Strativ::READ_INPUT_FILE(job, "no_such_dir/none.stvx"));
    // A missing file by its whole path: which folder it was looked for in.
    EXPECT_EQ(job.error_message, "ERROR :  The file " + (std::filesystem::current_path() / "no_such_dir/none.stvx").string() +
                                     " doesn't exist");
    // The job that has just failed is used again with an empty list of lines. The comparison that
    // follows therefore also shows that a second failure replaces the earlier message and does not
    // add to it.
    EXPECT_FALSE(Strativ::READ_INPUT_LINES(job, "empty.stvx", {}));
    EXPECT_EQ(job.error_message, "ERROR :  The file empty.stvx contains nothing");
}

TEST(InputErrors, InstrumentalSection) {
    const Error_Case cases[] = {
        {"RADIATION X-RAY", "RADIATION xray", "ERROR reading radiation type (test.stvx, line 6)", false},
        {"WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH 1.5406 1.5444", "ERROR reading ratio (test.stvx, line 7)", false},
        {"WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH abc", "ERROR reading wavelength instruction (test.stvx, line 7)",
         false},
        // A second wavelength or ratio beyond single precision is not dropped
        // for the line of one wavelength.
        {"WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH 1.5406 1e39 0.5", "ERROR reading wavelength instruction (test.stvx, line 7)",
         false},
        {"WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH 1.5406 1.5444 nan", "ERROR reading wavelength instruction (test.stvx, line 7)",
         false},
        {"ABERRATIONS 0.0 0.0 0.0", "ABERRATIONS 0.0 0.0", "ERROR reading instrumental aberrations (test.stvx, line 8)",
         false},
        {"   0.00 0.00 0.00\nPSEUDO", "   0.00 0.00\nPSEUDO",
         "ERROR reading the refinement codes of the instrumental aberrations (test.stvx, line 9)", false},
        {"5000.0 5000.0 TRIM", "5000.0 TRIM", "ERROR reading Pseudo-Voigt instruction (test.stvx, line 10)", false},
        {"PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0", "GAUSSIAN 0.1 -0.036 0.009 0.0",
         "ERROR reading Gaussian/Lorentzian instruction (test.stvx, line 10)", false},
        {"PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0 TRIM\n   0.00 0.00 0.00 0.00 0.00 0.00",
         "LORENTZIAN 0.1 -0.036 0.009 0.0 5000.0\n   0.00 0.00 0.00 0.00",
         "ERROR reading the refinement codes of the Gaussian/Lorentzian instruction (test.stvx, line 11)", false},
        {"TRIM\n   0.00 0.00 0.00 0.00 0.00 0.00\n", "TRIM\n",
         "ERROR reading the refinement codes of the Pseudo-Voigt instruction (test.stvx, line 10)", false},
        {"PSEUDO-VOIGT 0.1 -0.036 0.009 0.0 5000.0 5000.0 TRIM\n   0.00 0.00 0.00 0.00 0.00 0.00\n", "",
         "ERROR: Radiation type, wavelength or UVW parameters missing! (test.stvx, line 9)", false},
        // Shifts that take every peak off the pattern (chi2 NaN once).
        {"ABERRATIONS 0.0 0.0 0.0", "ABERRATIONS 9e18 0.0 0.0",
         "ERROR: the instrumental aberrations must lie within -10 and 10 degrees 2theta (test.stvx, line 8)", false},
        {"ABERRATIONS 0.0 0.0 0.0", "ABERRATIONS 0.0 0.0 -10.5",
         "ERROR: the instrumental aberrations must lie within -10 and 10 degrees 2theta (test.stvx, line 8)", false},
    };
    // Each row starts again from a fresh Clay(), so the edits do not add up and the rows can be
    // reordered or removed freely.
    for (const Error_Case& c : cases) Expect_Failure(Edit(Clay(), c.from, c.to), c);
}

TEST(InputErrors, StructuralSection) {
    // Several rows depend on the order of the checks. A width of 0 gets its own message, not the
    // one about the range 1 to 1e6. KVW_CMD SEQ 1001 is followed by just two layers, yet the limit
    // of 1000 is reported and not a missing layer 3, so the count is judged before the layers are
    // read. 2147483648 is one more than a 32-bit int holds. SPGR Q 9 is reported without the text
    // after '!', so the comment is cut off before the symbol is looked up.
    const Error_Case cases[] = {
        {"CELL 2.46 2.46 6.70 120.0", "CELL 2.46 2.46 6.70", "ERROR reading cell parameters (test.stvx, line 13)",
         false},
        {"   0.00 0.00 0.00 0.00\nSYMM", "SYMM",
         "ERROR reading the refinement codes of the cell parameters (test.stvx, line 14)", false},
        {"SYMM 6/MMM 1.0", "SYMM", "ERROR reading the SYMM instruction (test.stvx, line 15)", false},
        {"SYMM 6/MMM 1.0", "SYMM 2/M", "ERROR: unknown diffraction point symmetry 2/M (test.stvx, line 15)", false},
        {"SYMM 6/MMM 1.0", "SYMM 6/MMM 1e39", "ERROR: the tolerance of the SYMM instruction is no finite number (test.stvx, line 15)",
         false},
        {"SYMM 6/MMM 1.0", "SYMM 6/MMM nan", "ERROR: the tolerance of the SYMM instruction is no finite number (test.stvx, line 15)",
         false},
        {"NLAYERS 2", "NLAYERS 0", "ERROR reading number of layer types. It can not be zero. (test.stvx, line 16)",
         false},
        {"NLAYERS 2", "NLAYERS two", "ERROR reading number of layer types (test.stvx, line 16)", false},
        {"NLAYERS 2", "NLAYERS 2.0", "ERROR reading number of layer types (test.stvx, line 16)", false},
        {"NLAYERS 2", "NLAYERS 21", "ERROR: the number of layer types must be between 1 and 20 (test.stvx, line 16)",
         false},
        {"LWIDTH 500.0 500.0", "LWIDTH 500.0 0",
         "ERROR reading layer width parameters: width along a or b cannot be zero (test.stvx, line 17)", false},
        {"   0.00 0.00\nLAYER 1", "LAYER 1",
         "ERROR reading the refinement codes of layer width parameters (test.stvx, line 17)", false},
        {"LWIDTH 500.0 500.0\n   0.00 0.00\n", "LWIDTH 500.0 500.0\n   0.00 0.00\nLWIDTH 300 wide\n",
         "ERROR reading layer width parameters (test.stvx, line 19)", false},
        {"LWIDTH 500.0 500.0\n   0.00 0.00\n", "",
         "ERROR: cell parameters, Laue symmetry, number of layer types, or layers width missing! (test.stvx, line 16)",
         false},
        {"NLAYERS 2", "NLAYERS 2\nSPGR Q 9 ! not a group", "Error in space group symbol: Q 9 (test.stvx, line 17)",
         false},
        {"NLAYERS 2", "NLAYERS 2\nAVERCELL 1 2 3", "ERROR reading average cell parameters (test.stvx, line 17)", false},
        {"NLAYERS 2", "NLAYERS 2\nCALCAVERCELL x",
         "ERROR reading the number of transition vectors for calculating the average cell (test.stvx, line 17)", false},
        {"NLAYERS 2", "NLAYERS 2\nCALCAVERCELL 3\n1 2",
         "ERROR reading the transition vectors for calculating the average cell (test.stvx, line 18)", false},
        {"NLAYERS 2", "NLAYERS 2\nCALCAVERCELL 32",
         "ERROR: the number of layers for the average cell must be between 1 and 31 (test.stvx, line 17)", false},
        // A layer of the cycle that is none was skipped, giving another cell.
        {"NLAYERS 2", "NLAYERS 2\nCALCAVERCELL 2\n1 3",
         "ERROR: 3 in the layers for calculating the average cell is not a layer type (test.stvx, line 18)", false},
        // One part in 1e47 was listed as one part in an overflowed integer.
        {"SYMM 6/MMM 1.0", "SYMM 6/MMM 1e-45",
         "ERROR: the tolerance of the SYMM instruction must lie between 0.001 and 100 % (test.stvx, line 15)", false},
        {"SYMM 6/MMM 1.0", "SYMM UNKNOWN 101",
         "ERROR: the tolerance of the SYMM instruction must lie between 0.001 and 100 % (test.stvx, line 15)", false},
        // A width of 1e-45 ran without end, one of 1e12 ran out of the shape table.
        {"LWIDTH 500.0 500.0", "LWIDTH 1e-45 500.0",
         "ERROR: the layer widths must lie between 1 and 1e6 Angstroms (else INFINITE) (test.stvx, line 17)", false},
        {"LWIDTH 500.0 500.0", "LWIDTH 500.0 1e12",
         "ERROR: the layer widths must lie between 1 and 1e6 Angstroms (else INFINITE) (test.stvx, line 17)", false},
        // A refinement number beyond the tables, at the code line that gives it.
        {"   0.00 0.00 0.00 0.00\nSYMM", "   0.00 0.00 0.00 -30010\nSYMM",
         "ERROR: the refinement code -30010 gives a refinement number above 3000 (test.stvx, line 14)", false},
        {"   0.00 0.00\nLAYER 1", "   0.00 inf\nLAYER 1",
         "ERROR reading the refinement codes of layer width parameters (test.stvx, line 18)", false},
        // The layers of the viewer file: a number that does not read left a
        // file of no atoms and a run that ended normally.
        {"NLAYERS 2", "NLAYERS 2\nKVW_CMD SEQ 6 1 2 12x5 2 1 2",
         "ERROR: layer 3 of the KVW_CMD SEQ command is no whole number: 12x5 (test.stvx, line 17)", false},
        {"NLAYERS 2", "NLAYERS 2\nKVW_CMD SEQ 4 1 2 2.5 1",
         "ERROR: layer 3 of the KVW_CMD SEQ command is no whole number: 2.5 (test.stvx, line 17)", false},
        {"NLAYERS 2", "NLAYERS 2\nKVW_CMD SEQ 4 1 2 1",
         "ERROR: layer 4 of the KVW_CMD SEQ command is missing (test.stvx, line 17)", false},
        {"NLAYERS 2", "NLAYERS 2\nKVW_CMD SEQ nan 1 2",
         "ERROR: the number of layers of the KVW_CMD SEQ command is no whole number of 0 or more (test.stvx, line 17)",
         false},
        {"NLAYERS 2", "NLAYERS 2\nKVW_CMD SEQ 2147483648 1 2",
         "ERROR: the number of layers of the KVW_CMD SEQ command is no whole number of 0 or more (test.stvx, line 17)",
         false},
        {"NLAYERS 2", "NLAYERS 2\nKVW_CMD SEQ 1001 1 2",
         "ERROR: the KVW_CMD SEQ commands give more than 1000 layers (test.stvx, line 17)", false},
        {"NLAYERS 2", "NLAYERS 2\nKVW_CMD SEQ 2 1 3",
         "ERROR: 3 in the KVW_CMD SEQ command is not a layer type (test.stvx, line 17)", false},
    };
    for (const Error_Case& c : cases) Expect_Failure(Edit(Clay(), c.from, c.to), c);
}

TEST(InputErrors, LayerSection) {
    // Faults of one and the same ATOM line are reported in different ways. A missing value and a
    // bad coordinate go to the console alone, while a bad atom number, Biso or occupancy sets
    // read_error, so the last member of a row must follow the field that is damaged. Coordinates
    // may be fractions, with separate messages for a bad numerator, a bad denominator and a zero
    // one. The Q and A in two of them show that the line has been put in capitals before it is
    // read.
    const Error_Case cases[] = {
        {"LAYER 2 = 1", "LAYER 2=1", "ERROR reading layer equivalencies (test.stvx, line 25)", false},
        {"LAYER 2 = 1", "LAYER 2 = 2", " Layer 2  cannot be equal to layer 2 . (test.stvx, line 25)", true},
        {"LAYER 2 = 1", "LAYER 2 = 3", " Layer 2  cannot be equal to layer 3 . (test.stvx, line 25)", true},
        {"LAYER 2 = 1", "LAYER 3 = 2", " Layer 3  cannot be equal to layer 2 . (test.stvx, line 25)",
         true},  // 2 not read yet
        {"LSYM CENTROSYMMETRIC", "LSYM NONCENTROSYMMETRIC", "ERROR: error reading layer symmetry (test.stvx, line 20)",
         false},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 0.0 0.0 0.0 1.0",
         " => ERROR reading atomic parameters. Parameter missing in atom 1 from layer   1 (test.stvx, line 21)", true},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 0.0 0.0 0.0 1.0 1.2",
         "ERROR reading atomic parameters. Occupation must be between 0 and 1 (test.stvx, line 21)", false},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 0.0 0.0 0.0 B 1.0",
         "ERROR reading atomic parameters (test.stvx, line 21)", false},
        // An occupancy or atom number that does not read is not taken as 0.
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 0.0 0.0 0.0 1.0 1e39",
         "ERROR reading atomic parameters (test.stvx, line 21)", false},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 0.0 0.0 0.0 1.0 one",
         "ERROR reading atomic parameters (test.stvx, line 21)", false},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 2147483648 0.0 0.0 0.0 1.0 1.0",
         "ERROR reading atomic parameters (test.stvx, line 21)", false},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 0.0 0.0 0.0 9e18 1.0",
         "ERROR: Biso must lie between 0 and 1000 square Angstroms (test.stvx, line 21)", false},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 0.0 0.0 0.0 -0.5 1.0",
         "ERROR: Biso must lie between 0 and 1000 square Angstroms (test.stvx, line 21)", false},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 x 0.0 0.0 1.0 1.0",
         " Error reading a real number!  (test.stvx, line 21)", true},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 q/3 0.0 0.0 1.0 1.0",
         " Error reading the numerator of a fraction! -> Q (test.stvx, line 21)", true},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 1/a 0.0 0.0 1.0 1.0",
         " Error reading the denominator of a fraction! -> A (test.stvx, line 21)", true},
        {"ATOM C 1 0.0 0.0 0.0 1.0 1.0", "ATOM C 1 1/0 0.0 0.0 1.0 1.0",
         " Error: zero denominator of a fraction! -> 1/0 (test.stvx, line 21)", true},
        {"   0.00 0.00 0.00 0.00 0.00\nATOM C 2", "! no codes\nATOM C 2",
         "ERROR reading atomic parameters refinement codes (test.stvx, line 22)", false},
        {"   0.00 0.00 0.00 0.00 0.00\nATOM C 2", "   0.00 0.00 0.00 9e18 0.00\nATOM C 2",
         "ERROR: the refinement code 9e+18 gives a refinement number above 3000 (test.stvx, line 22)", false},
        {"LAYER 2 = 1", "LAYER 2 = 1\nLAYER 3 = 1", "ERROR with the number of layer types. (test.stvx, line 26)", false},
        {"LSYM CENTROSYMMETRIC\n", "", "ERROR: layer symmetry or layer atomic parameters missing! (test.stvx, line 24)",
         false},
    };
    for (const Error_Case& c : cases) Expect_Failure(Edit(Clay(), c.from, c.to), c);
}

// Tests the upper limits by going exactly one beyond them: 201 atoms where 200 fit, and a layer 21
// where 20 types fit. The line named must be that of the first entry too many, which shows that
// the reader stops there.
TEST(InputErrors, LayerTablesAreNeverWrittenPast) {
    std::string atoms;
    for (int k = 0; k < 201; ++k) atoms += "ATOM C 1 0.0 0.0 0.0 1.0 1.0\n 0 0 0 0 0\n";
    Expect_Failure(Edit(Clay(), "LSYM CENTROSYMMETRIC\n", "LSYM CENTROSYMMETRIC\n" + atoms),
                   {"", "", "ERROR: more than 200 atoms in layer 1 (test.stvx, line 421)", false});
    std::string layers = "NLAYERS 20";
    std::string more;
    for (int k = 3; k <= 21; ++k) more += "\nLAYER " + std::to_string(k) + " = 1";
    Expect_Failure(Edit(Edit(Clay(), "NLAYERS 2", layers), "LAYER 2 = 1", "LAYER 2 = 1" + more),
                   {"", "", "ERROR with the number of layer types. (test.stvx, line 44)", false});
}

TEST(InputErrors, StackingSection) {
    // Has to match the three lines of the model exactly, the indent of the code line included,
    // since it is the text to be replaced in the rows and in the two reads after the loop.
    const char* recursive = "RECURSIVE\n200\n   0.00\n";
    // In SEQ 15 10 1 2 the first two numbers are positions and the rest are layers, so one row has
    // them the wrong way round, one goes past 5000 and one names a layer 3 of two. In a SPECIFIC
    // sequence a line is passed over if it starts with a plain word, but 1x and 1e39 start like
    // numbers and are refused. An empty sequence is noticed only at the end of the section, so its
    // last line is named: 30 with two idle lines, 28 with none.
    const Error_Case cases[] = {
        {recursive, "RECURSIVE\n200\n",
         "ERROR reading the refinement codes of the number of layers in the crystal (test.stvx, line 28)", false},
        {recursive, "RECURSIVE\nmany\n 0\n", "ERROR reading the number of layers in the crystal (test.stvx, line 28)",
         false},
        {recursive, "RECURSIVE\n0\n 0\n",
         "ERROR: the number of layers in the crystal must be at least 1 (test.stvx, line 28)", false},
        {recursive, "EXPLICIT\nRANDOM\n", "ERROR :  Number of layers is missing (test.stvx, line 28)", false},
        {recursive, "EXPLICIT\nORDERED 1 2\n", "ERROR reading explicit layer sequence (test.stvx, line 28)", false},
        {recursive, "EXPLICIT\nSEMIRANDOM 100\nXSEQ 1 2 1 2\n",
         " => ERROR : Layer explicit sequences missing (test.stvx, line 29)", true},
        {recursive, "EXPLICIT\nSEMIRANDOM 100\nSEQ 15 10 1 2\n",
         "ERROR: the SEQ positions must satisfy 1 <= first <= last <= 5000 (test.stvx, line 29)", false},
        {recursive, "EXPLICIT\nSEMIRANDOM 100\nSEQ 10 5001 1 2\n",
         "ERROR: the SEQ positions must satisfy 1 <= first <= last <= 5000 (test.stvx, line 29)", false},
        {recursive, "EXPLICIT\nSEMIRANDOM 100\nSEQ 10 15 1 3\n",
         "ERROR: the SEQ layers must be layer types (test.stvx, line 29)", false},
        {recursive, "EXPLICIT\nRANDOM 6000\n",
         "ERROR: the number of layers of an explicit sequence must be between 1 and 5000 (test.stvx, line 28)", false},
        {recursive, "EXPLICIT\nSPECIFIC\n1 2 3\n",
         "ERROR: 3 in the explicit sequence is not a layer type (test.stvx, line 29)", false},
        // A damaged word among the layers drops no layer unseen.
        {recursive, "EXPLICIT\nSPECIFIC\n1 2\n1 2x 1 2\n",
         "ERROR: 2x in the explicit sequence is not a layer type (test.stvx, line 30)", false},
        {recursive, "EXPLICIT\nSPECIFIC\n1 2 1e39 1\n",
         "ERROR: 1e39 in the explicit sequence is not a layer type (test.stvx, line 29)", false},
        // A number first that is no layer dropped its whole line; a
        // sequence of no layers ran without end.
        {recursive, "EXPLICIT\nSPECIFIC\n1 2\n1e39 1 2\n",
         "ERROR: 1e39 in the explicit sequence is not a layer type (test.stvx, line 30)", false},
        {recursive, "EXPLICIT\nSPECIFIC\n1x 2\n", "ERROR: 1x in the explicit sequence is not a layer type (test.stvx, line 29)",
         false},
        {recursive, "EXPLICIT\nSPECIFIC\n! none\nno layers\n", "ERROR: the explicit sequence holds no layer (test.stvx, line 30)",
         false},
        {recursive, "EXPLICIT\nSPECIFIC\n", "ERROR: the explicit sequence holds no layer (test.stvx, line 28)", false},
        {recursive, "! nothing\n", "ERROR: layer stacking parameters missing! (test.stvx, line 27)", false},
    };
    for (const Error_Case& c : cases) Expect_Failure(Edit(Clay(), c.from, c.to), c);
    // A comment after the layers, and a line that starts with no number, stay as they were.
    Read_Job fine(Edit(Clay(), recursive, "EXPLICIT\nSPECIFIC\n1 2 1 ! three\nno layers here\n2 1\n"));
    ASSERT_TRUE(fine.ok) << fine->error_message;
    // Three layers from the first line, up to the '!', none from the line of words and two from
    // the last make 5. The count is held as a float, and whole numbers this small are exact in it,
    // so the plain comparison holds.
    EXPECT_EQ(fine->input.l_cnt, 5.0f);
    // 5001 layers given one by one.
    std::string seq = "EXPLICIT\nSPECIFIC\n";
    for (int k = 0; k < 5001; ++k) seq += k % 2 ? "2\n" : "1\n";
    Expect_Failure(Edit(Clay(), recursive, seq),
                   {"", "", "ERROR: an explicit sequence holds at most 5000 layers (test.stvx, line 5029)", false});
}

TEST(InputErrors, TransitionsSection) {
    // A word is quoted as its reader sees it: 1e39 on the FW line comes back as 1E39, while 0.0x
    // on a code line and the x of 1/x in a table keep their case. A table needs a row and a column
    // for each layer type, so with two types three columns fail at once and a single row fails
    // when the section ends. The -0.01 in second place on the FW line is refused although C12, C13
    // and C23 may be negative, so the second factor is not one of those.
    const Error_Case cases[] = {
        {"LT 0.3 1/3 2/3 1", "LT 0.3 x 2/3 1", " => ERROR reading transition vectors coordinates (test.stvx, line 33)",
         true},
        {"LT 0.3 1/3 2/3 1", "LT x 1/3 2/3 1", " => ERROR reading layer probabilities (test.stvx, line 33)", true},
        {"   0.00 0.00 0.00 0.00 0.00 0.00\nLT 0.5 0 0 1", "LT 0.5 0 0 1",
         "ERROR reading fats waller parameters (test.stvx, line 38)", false},
        {"CALCULATION\n", "LT 0.1 0 0 1\n 0 0 0 0\nCALCULATION\n",
         "ERROR: more LT lines than the 4 transitions of 2 layer types (test.stvx, line 41)", false},
        {"TRANSITIONS\n", "TRANSITIONS\nFW 0 0 0 0 0 0\n 0 0 0 0 0 0\n",
         "ERROR: an FW line must follow the LT line of its transition (test.stvx, line 31)", false},
        {"TRANSITIONS\n", "TRANSITIONS\nTABLE ALPHAS\n",
         "ERROR: unknown table ALPHAS (A, B, C, ALPHA, FW11 ... FW23) (test.stvx, line 31)", false},
        {"TRANSITIONS\n", "TRANSITIONS\nTABLE A\n0 0 1\n",
         "ERROR reading table of probabilities. Number of columns is not equal to n_layers. (test.stvx, line 32)",
         false},
        {"CALCULATION\n", "TABLE B\n0 0\nCALCULATION\n",
         "ERROR reading table of probabilities. Missing rows before the end of the section. (test.stvx, line 42)",
         false},
        // A code, a factor or a table entry that is written and does not
        // read is refused, not left at the value it had.
        {"LT 0.3 1/3 2/3 1\n   0.00 0.00 0.00 0.00", "LT 0.3 1/3 2/3 1\n   0.00 0.0x 0.00 0.00",
         "ERROR: 0.0x on the code line of a transition is no refinement code (test.stvx, line 34)", false},
        {"LT 0.3 1/3 2/3 1\n   0.00 0.00 0.00 0.00", "LT 0.3 1/3 2/3 1\n   nan 0.00 0.00 0.00",
         "ERROR: nan on the code line of a transition is no refinement code (test.stvx, line 34)", false},
        {"LT 0.3 1/3 2/3 1\n   0.00 0.00 0.00 0.00", "LT 0.3 1/3 2/3 1\n   0.00 0.00 9e18 0.00",
         "ERROR: the refinement code 9e+18 gives a refinement number above 3000 (test.stvx, line 34)", false},
        {"FW 0.01 0.01 0.0", "FW 0.01 1e39 0.0", "ERROR: 1E39 on the FW line is no finite number (test.stvx, line 37)",
         false},
        {"   0.00 0.00 0.00 0.00 0.00 0.00\nLT 0.5 0 0 1", "   0.00 0.00 0.00 2147483648 0.00 0.00\nLT 0.5 0 0 1",
         "ERROR: the refinement code 2.14748e+09 gives a refinement number above 3000 (test.stvx, line 38)", false},
        {"TRANSITIONS\n", "TRANSITIONS\nTABLE ALPHA\n0.7 0.3\n0.5 O.5\n",
         "ERROR reading the table ALPHA: Error reading a real number! (test.stvx, line 33)", false},
        // Variances that no listing holds, or that grow the damping.
        {"FW 0.01 0.01 0.0", "FW 9e18 0.01 0.0",
         "ERROR: the uncertainty factors C11, C22 and C33 must lie between 0 and 1000, C12, C13 and C23 within -1000 "
         "and 1000 (test.stvx, line 37)", false},
        {"FW 0.01 0.01 0.0", "FW 0.01 -0.01 0.0",
         "ERROR: the uncertainty factors C11, C22 and C33 must lie between 0 and 1000, C12, C13 and C23 within -1000 "
         "and 1000 (test.stvx, line 37)", false},
        {"FW 0.01 0.01 0.0 0.0", "FW 0.01 0.01 0.0 -2147483648",
         "ERROR: the uncertainty factors C11, C22 and C33 must lie between 0 and 1000, C12, C13 and C23 within -1000 "
         "and 1000 (test.stvx, line 37)", false},
        {"TRANSITIONS\n", "TRANSITIONS\nTABLE FW12\n0 0\n1500 0\n",
         "ERROR: the uncertainty factors C11, C22 and C33 must lie between 0 and 1000, C12, C13 and C23 within -1000 "
         "and 1000 (test.stvx, line 33)", false},
        {"TRANSITIONS\n", "TRANSITIONS\nTABLE A\n0 1/x\n0 0\n",
         "ERROR reading the table A: Error reading the denominator of a fraction! -> x (test.stvx, line 32)", false},
    };
    for (const Error_Case& c : cases) Expect_Failure(Edit(Clay(), c.from, c.to), c);
}

TEST(InputErrors, CalculationSection) {
    const char* powder = "POWDER 5.0 80.0 0.02";
    // The limits of one angle are checked before the two are compared: POWDER 180 80 is also the
    // wrong way round, but the message is about 180 degrees. A minimum of 180 is refused, while a
    // maximum of 180 passes and reaches the check on points, where 180 / 0.0001 gives 1800000
    // steps against 200001 points. The LMA row has the same four settings as Refinement but with
    // NPRINT first, and is refused at its last line, 46.
    const Error_Case cases[] = {
        {powder, "POWDER 80 5 0.02", " => ERROR: 2theta min is larger than 2theta max. (test.stvx, line 43)", true},
        {powder, "POWDER 5 80 100",
         " => ERROR: 2theta increment is larger than 2theta max - 2theta min. (test.stvx, line 43)", true},
        {powder, "POWDER -1 80 0.02", " => ERROR: 2theta min is negative. (test.stvx, line 43)", true},
        {powder, "POWDER 180 80 0.02", " => ERROR: 2theta min exceeds 180 degrees. (test.stvx, line 43)", true},
        {powder, "POWDER 5 0 0.02", " => ERROR: Negative (or zero) value for 2theta max. (test.stvx, line 43)", true},
        {powder, "POWDER 5 181 0.02", " => ERROR: 2theta max exceeds 180 degrees. (test.stvx, line 43)", true},
        {powder, "POWDER 5 80 0", " => ERROR: Negative (or zero) value for 2theta increment. (test.stvx, line 43)",
         true},
        {powder, "POWDER 5 80", "ERROR reading 2theta ranges (test.stvx, line 43)", false},
        // A scale or background level that does not fit is refused, not
        // taken as the default of a word.
        {powder, "POWDER 5 80 0.02 SCALEF 1e39", "ERROR: 1E39 on the POWDER line is no finite number (test.stvx, line 43)", false},
        {powder, "POWDER 5 80 0.02 SCALEF nan BCKG_LEVEL 40", "ERROR: NAN on the POWDER line is no finite number (test.stvx, line 43)",
         false},
        {powder, "POWDER 5 80 0.02 BCKG_LEVEL -inf", "ERROR: -INF on the POWDER line is no finite number (test.stvx, line 43)", false},
        {powder, "POWDER 0 180 0.0001",
         "ERROR: the powder pattern would have more than 200001 points (test.stvx, line 43)", false},
        {"SIMULATION\nPOWDER 5.0 80.0 0.02", "SIMULATION",
         "ERROR:  calculation parameters missing! (test.stvx, line 42)", false},
        {powder, "SADP 5 1.0 0 10", " => ERROR: Illegal reciprocal plane choice (test.stvx, line 43)", true},
        {powder, "SADP 1 1.0 2 10", " => ERROR: Illegal intensity scaling type. (test.stvx, line 43)", true},
        {powder, "SADP 1 1.0 0 0", " => ERROR: Illegal value for brightness. Must be positive (test.stvx, line 43)",
         true},
        {powder, "SADP 1 1.0 0", "ERROR reading SADP parameters (test.stvx, line 43)", false},
        {powder, "STREAK 1 1 0 0.0", "ERROR reading STREAK information (test.stvx, line 43)", false},
        {powder, "STREAK 1 1 0 5.0 1.0 0.1",
         "ERROR: the streak needs l1 >= l0, a positive step no longer than l1 - l0 and at most 200001 points (test.stvx, line 43)", false},
        {"SIMULATION\nPOWDER 5.0 80.0 0.02", "LMA\nNPRINT 1\nCORRMAX 50\nMAXFUN 200\nTOL 0.0001",
         "ERROR:  calculation parameters missing! (test.stvx, line 46)", false},
        {powder, "LOCAL_OPTIMIZER", "ERROR reading optimization method (test.stvx, line 43)", false},
        {powder, "MXFUN x",
         "ERROR reading max no of function evaluations. Recommended 20 * no of parameters to refine (test.stvx, line "
         "43)",
         false},
        {powder, "EPS x", "ERROR reading stopping criterion (test.stvx, line 43)", false},
        {powder, "IOUT x", "ERROR reading creation of output file instruction (test.stvx, line 43)", false},
        {powder, "ACC x", "ERROR reading stopping accuracy (test.stvx, line 43)", false},
        {powder, "CORRMAX x", "ERROR reading corrmax (test.stvx, line 43)", false},
        {powder, "MAXFUN x", "ERROR reading maxfun (test.stvx, line 43)", false},
        {powder, "TOL x", "ERROR reading tolerance (test.stvx, line 43)", false},
        {powder, "NPRINT x", "ERROR reading nprint (test.stvx, line 43)", false},
        {powder, "TOL 9e18", "ERROR: the tolerance must lie between 0 and 1 (test.stvx, line 43)", false},
        {powder, "TOL -1e-3", "ERROR: the tolerance must lie between 0 and 1 (test.stvx, line 43)", false},
        // h * h of an int beyond 46340 overflowed.
        {powder, "STREAK 1 2147483647 0 0.0 1.0 0.1",
         "ERROR: h and k of the streak must lie within -10000 and 10000 (test.stvx, line 43)", false},
        {powder, "STREAK 1 1 -46341 0.0 1.0 0.1",
         "ERROR: h and k of the streak must lie within -10000 and 10000 (test.stvx, line 43)", false},
        // One point sampled far outside the streak.
        {powder, "STREAK 1 1 0 0.0 5.0 1e39",
         "ERROR: the streak needs l1 >= l0, a positive step no longer than l1 - l0 and at most 200001 points (test.stvx, line 43)", false},
    };
    for (const Error_Case& c : cases) Expect_Failure(Edit(Clay(), c.from, c.to), c);
}

TEST(InputErrors, ExperimentalSection) {
    const Error_Case cases[] = {
        {"FILE sample.dat 1.0\nFFORMAT XYSIGMA\nBGRINTER bg.dat\n", "",
         "ERROR reading file instruction (test.stvx, line 48)", false},
        {"FILE sample.dat 1.0 0.0\nFFORMAT XYSIGMA\n", "",
         "ERROR: file details, file format, background file name or background calculation missing! (test.stvx, line "
         "49)",
         false},
        {"FFORMAT\n", "", "ERROR reading file format instruction (test.stvx, line 48)", false},
        {"EXCLUDED_REGIONS x\n", "", "ERROR reading number of excluded region (test.stvx, line 48)", false},
        {"EXCLUDED_REGIONS 2\n0 5\nx 7\n", "", "ERROR reading the excluded region number   2 (test.stvx, line 50)",
         false},
        {"EXCLUDED_REGIONS 101\n", "", "ERROR: at most 100 excluded regions (test.stvx, line 48)", false},
        {"EXPSTREAK 2 1.0 0.0\ns1.dat 1 0\n", "",
         "ERROR reading experimental streak file instruction (test.stvx, line 49)", false},
        {"EXPSTREAK 0 1.0 0.0\n", "", "ERROR: the number of streaks must be between 1 and 100 (test.stvx, line 48)",
         false},
        {"BGRINTER\n", "", "ERROR reading background linear interpolation instruction (test.stvx, line 48)", false},
        {"BGRCHEB 2\n1.0\n0 0\n", "", "ERROR reading background Chebychev instruction (test.stvx, line 49)", false},
        {"BGRCHEB 2\n1.0 2.0\n\n0 0\n", "", "ERROR reading background Chebychev instruction (test.stvx, line 50)",
         false},
        {"BGRCHEB 25\n", "", "ERROR: at most 24 Chebyshev coefficients (test.stvx, line 48)", false},
        {"BGRNUM x\n", "", "ERROR reading number of background patterns  (test.stvx, line 48)", false},
        {"BGRPATT p.dat\n", "", "ERROR reading background pattern instruction (test.stvx, line 48)", false},
        // Scales whose counts overflow chi2, codes beyond the tables, regions off the pattern.
        {"FILE obs.dat 9e18 0.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n10\n0\n", "",
         "ERROR: a scale factor must lie between 0 and 1e18 (test.stvx, line 48)", false},
        {"FILE obs.dat 1.0 2147483648\nFFORMAT XYSIGMA\nBGRCHEB 1\n10\n0\n", "",
         "ERROR: the refinement code 2.14748e+09 gives a refinement number above 3000 (test.stvx, line 48)", false},
        {"EXPSTREAK 1 -1.0 0.0\ns1.dat 1 0\n", "", "ERROR: a scale factor must lie between 0 and 1e18 (test.stvx, line 48)",
         false},
        {"EXPSTREAK 1 1.0 0.0\ns1.dat 1 10001\n", "",
         "ERROR: h and k of a streak must lie within -10000 and 10000 (test.stvx, line 49)", false},
        {"EXCLUDED_REGIONS 1\n9e18 42\n", "",
         "ERROR: an excluded region runs from a low to a high 2theta within 0 and 180 degrees (test.stvx, line 49)", false},
        {"EXCLUDED_REGIONS 1\n42 40\n", "",
         "ERROR: an excluded region runs from a low to a high 2theta within 0 and 180 degrees (test.stvx, line 49)", false},
        {"BGRCHEB 2\n10 9e18\n0 0\n", "",
         "ERROR: the Chebyshev coefficients of the background must lie within -1e18 and 1e18 (test.stvx, line 49)", false},
        {"BGRCHEB 2\n10 1\n0 9e18\n", "",
         "ERROR: the refinement code 9e+18 gives a refinement number above 3000 (test.stvx, line 50)", false},
        {"BGRPATT p.dat 9e18 0.0\n", "", "ERROR: a scale factor must lie between 0 and 1e18 (test.stvx, line 48)", false},
        {"BGRPATT p.dat 1.0 -9e18 p.hkl\n", "",
         "ERROR: the refinement code -9e+18 gives a refinement number above 3000 (test.stvx, line 48)", false},
    };
    // The texts of this table are complete sections, so they go through Refinement. Edit would
    // look for them in the model, which does not hold them.
    for (const Error_Case& c : cases) Expect_Failure(Refinement(c.from), c);
    std::string sixteen;
    for (int k = 1; k <= 16; ++k) sixteen += "BGRPATT p" + std::to_string(k) + ".dat 1.0 0.0\n";
    Expect_Failure(Refinement(sixteen), {"", "", "ERROR: at most 15 background patterns (test.stvx, line 63)", false});
}

// The same limit as in the sections above, here on the code line of an atom and just beyond the
// edge: 30010 is already too high. StructuralSection refuses -30010 as well, so the sign of a code
// does not get it past the limit.
TEST(InputErrors, NumbersAboveTheTablesAreRefused) {
    const std::string code =
        Edit(Clay(), "ATOM C 1 0.0 0.0 0.0 1.0 1.0\n   0.00", "ATOM C 1 0.0 0.0 0.0 1.0 1.0\n   30010.0");
    Read_Job r(code);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r->error_message, "ERROR: the refinement code 30010 gives a refinement number above 3000 (test.stvx, line 22)");
}

// The keyword is reported in capitals however it was typed. The suggestion in brackets is given
// only for a word close enough to a known one: two swapped letters in WAVELENGHT are close enough,
// while MYSTERY and also LTT get none. A row without a suggestion therefore checks that none is
// made up.
TEST(InputErrors, UnknownKeywordsOfEverySection) {
    // A misspelt keyword (upper or lower case, indented or not) is refused
    // with its line, and named with the keyword it looks like; it used to
    // be skipped, leaving the default in place.
    const Error_Case cases[] = {
        {"RADIATION X-RAY", "RADIATION X-RAY\n  wavelenght 1.54",
         "ERROR: unknown keyword WAVELENGHT (is it WAVELENGTH?) (test.stvx, line 7)", false},
        {"NLAYERS 2", "NLAYERS 2\nMYSTERY 1", "ERROR: unknown keyword MYSTERY (test.stvx, line 17)", false},
        {"LSYM CENTROSYMMETRIC", "LSYM CENTROSYMMETRIC\nATOMS C 3 0 0 0 1 1",
         "ERROR: unknown keyword ATOMS (is it ATOM?) (test.stvx, line 21)", false},
        {"STACKING\n", "STACKING\nRECURSIV\n",
         "ERROR: unknown keyword RECURSIV (is it RECURSIVE?) (test.stvx, line 27)", false},
        {"TRANSITIONS\n", "TRANSITIONS\nLTT 0.7 0 0 1\n", "ERROR: unknown keyword LTT (test.stvx, line 31)",
         false},
        {"SIMULATION", "SIMULATION\nUnbroadened",
         "ERROR: unknown keyword UNBROADENED (is it UNBROADEN?) (test.stvx, line 43)", false},
    };
    for (const Error_Case& c : cases) Expect_Failure(Edit(Clay(), c.from, c.to), c);
    // The experimental section needs a call of its own, as the model has no such section for an
    // edit to work on.
    Expect_Failure(Refinement("FILES obs.dat 1.0 0.0\n"),
                   {"", "", "ERROR: unknown keyword FILES (is it FILE?) (test.stvx, line 48)", false});
    // The two streak switches and the unused box rule are keywords.
    Read_Job known(Edit(Clay(), "SIMULATION", "SIMULATION\nUNBROADEN\nlogarithm\nBOXP 5"));
    ASSERT_TRUE(known.ok) << known->error_message;
    // Being accepted is not enough: these two checks make sure that the switches also reach the
    // job.
    EXPECT_TRUE(known->calc.unbroaden);
    EXPECT_TRUE(known->calc.logarithm);
}

// A keyword that counts once given again: its last line counts, as the page
// says, and the line that does not is named; a comment ('!' or '{') inside
// a block (between a value line and its codes' block, among a layer's atoms)
// is a comment; the title's text is no keyword line.
TEST(InputErrors, AKeywordGivenTwiceAndCommentsInsideABlock) {
    // The first line has the value to be passed over, 1.2, and the second the one that counts,
    // 1.5406. They differ so that lambda shows below which of them was used.
    std::string text = Edit(Clay(), "WAVELENGTH 1.5406 1.5444 0.5\n", "WAVELENGTH 1.2 1.5444 0.5\nWAVELENGTH 1.5406 1.5444 0.5\n");
    // Both comment signs are placed between the codes of the first atom and the second ATOM line,
    // where a reader that takes the next line as it comes would stumble over them.
    text = Edit(text, "ATOM C 2 1/3 2/3 0.0 1.0 1.0\n", "! the second atom\n{ of the layer\nATOM C 2 1/3 2/3 0.0 1.0 1.0\n");
    text = Edit(text, "Graphite with stacking faults", "Cell of graphite\nGraphite with stacking faults");
    text = Edit(text, "SYMM 6/MMM 1.0\n", "SYMM 6/MMM 1.0\n! NLAYERS 9 is no line\n");
    Read_Job r(text);
    ASSERT_TRUE(r.ok) << r->error_message;
    EXPECT_FLOAT_EQ(r->input.lambda, 1.5406f);
    // Still 2 and not the 9 of the comment line put in after SYMM, so a keyword behind a '!' sets
    // nothing.
    EXPECT_EQ(r->input.n_layers, 2);
    const std::string screen = r.console.str();
    EXPECT_NE(screen.find(" => The line \"WAVELENGTH 1.2 1.5444 0.5\" is passed over: WAVELENGTH is given again, and "
                          "its last line counts (test.stvx, line 8)"),
              std::string::npos)
        << screen;
    // These two searches guard against false notices: neither the word Cell in the title nor
    // NLAYERS in a comment may count as a keyword given again.
    EXPECT_EQ(screen.find("CELL is given again"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("NLAYERS is given again"), std::string::npos) << screen;
}

// Every keyword of the table is on the program's page.
TEST(InputErrors, ThePageNamesEveryKeywordOfTheTable) {
    std::ifstream in(
        (std::filesystem::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "docs" / "programs" / "strativ.md")
            .lexically_normal());
    // Takes in the file byte by byte, line ends included. If the file cannot be opened the string
    // is simply empty, so the check on the next line is needed to tell a wrong path from a page
    // without keywords.
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(page.empty());
    // Looks for a backtick followed by the keyword and leaves out the closing one, so an entry
    // that goes on with arguments inside the same backticks is found as well.
    for (const LTCX_Keyword_Table::Keyword_Row& r : Strativ::All_Keywords)
        EXPECT_NE(page.find("`" + std::string(r.keyword)), std::string::npos) << r.keyword;
    // The expected text is made from All_Keywords, the table gone through above, so a change to
    // its rows has to be carried over to the "keywords" block of the page before this test passes
    // again.
    LTCX_Testing::Expect_Page_Block(
        (std::filesystem::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "docs" / "programs" / "strativ.md")
            .lexically_normal(),
        "keywords", LTCX_Keyword_Table::Page_Table(Strativ::All_Keywords));
}
