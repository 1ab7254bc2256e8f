// Restraint lists: their sizes from the text of an input, the DFIX, AFIX and
// TFIX readers, and the restraint cost report.
#include <gtest/gtest.h>

#include <sstream>

#include "refcodes_fixtures.hpp"

using namespace LTCX_Refcodes;
using namespace Refcodes_Fixtures;

// Sizing sees only the text, with no atom list to check names against, so the counts are room to
// reserve and not restraints known to be valid. Three atoms after DFIX reserve two places although
// they fill only one pair, and AFIX with two atoms reserves one.
TEST(AllocateRestraints, CountsWhatTheLinesCanHold) {
    struct Case {
        const char* line;
        int dfix, afix, tfix;
    };
    const Case cases[] = {
        {"DFIX 1.5 0.01 O1 O2", 1, 0, 0},
        {"dfix 1.5 O1 O2", 1, 0, 0},
        {"   DfIx 1.5 0.01 O1 O2 O3 O4", 2, 0, 0},
        {"DFIX 1.5 0.01 O1 O2 O3", 2, 0, 0},
        {"DFIX", 0, 0, 0},
        {"xDFIX 1.5 O1 O2", 0, 0, 0},
        {"AFIX 109.5 0.5 O1 O2 O3", 0, 1, 0},
        {"AFIX 109.5 O1 O2 O3 O4 O5 O6", 0, 2, 0},
        {"AFIX 109.5 O1", 0, 0, 0},
        {"AFIX 109.5 O1 O2", 0, 1, 0},
        {"TFIX 60 0.5 O1 O2 O3 O4", 0, 0, 1},
        {"TFIX 60 O1 O2 O3 O4", 0, 0, 1},
        {"vary xyz", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each call sizes the lists afresh. If counts were added to the earlier ones, the later
        // cases would come out too high, so no reset is needed between them.
        Allocate_Restraints_Arrays(Lines({c.line}));
        EXPECT_EQ(int(Restraints.DFIX_Restraints.size()), c.dfix) << c.line;
        EXPECT_EQ(int(Restraints.AFIX_Restraints.size()), c.afix) << c.line;
        EXPECT_EQ(int(Restraints.TFIX_Restraints.size()), c.tfix) << c.line;
    }
    // Items past the 132nd character are not counted.
    Allocate_Restraints_Arrays(Lines({"  DFIX 1.5" + std::string(122, ' ') + "O1 O2"}));
    // Ten characters and 122 blanks make 132, so O1 starts at character 133 and only the keyword
    // and the target are seen.
    EXPECT_EQ(Restraints.DFIX_Restraints.size(), 0u);
    // Several texts: lines per text, lists for the sum; texts beyond the
    // count vectors are not read.
    const std::vector<LTCX_Structure_Files::File_Lines_Type> texts{
        Lines({"DFIX 1.5 O1 O2", "DFIX 1.5 O1 O2 O3 O4", "TFIX 60 A B C D"}), Lines({"vary xyz"}),
        Lines({"AFIX 100 A B C", "DFIX 2 A B"}), Lines({"DFIX 2 A B"})};
    // Filled with 9 beforehand, so that a zero in the result proves the entry was written, as for
    // the second text, which has no restraints.
    std::array<int, 3> d{9, 9, 9}, a{9, 9, 9}, t{9, 9, 9};
    Allocate_Restraints_Arrays_Multi(texts, d, a, t);
    // These are lines, not restraints: the first text has two DFIX lines that hold three pairs.
    // With the one pair of the third text the list gets 3 + 1 = 4 places. The fourth text would
    // make it 5, but the vectors have only three entries.
    EXPECT_EQ(d, (std::array<int, 3>{2, 0, 1}));
    EXPECT_EQ(a, (std::array<int, 3>{0, 0, 1}));
    EXPECT_EQ(t, (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(Restraints.DFIX_Restraints.size(), 4u);
}

TEST(RestraintReaders, RecordsSigmasAndCodes) {
    // The readers find atoms by label, so all positions can be zero. Atom numbers in the records
    // count from 1 in this order.
    const auto atoms = Atoms({{"O1", {0, 0, 0}}, {"Fe2", {0, 0, 0}}, {"C3", {0, 0, 0}}, {"N4", {0, 0, 0}}});
    struct Case {
        char kind;
        const char* text;
        int stored;
        float sigma;
        std::array<int, 4> atoms;
        const char* code;  // of the second atom of the first record
        const char* message;
    };
    // A missing sigma becomes 0.02 for DFIX, 0.2 for AFIX and 0.5 for TFIX. One that is too small
    // is raised to 0.0001, 0.001 and 0.02. Labels match in either case, and a symmetry code is
    // split from the label: "Fe2_2.556" is atom 2 with code "_2.556".
    const Case cases[] = {
        {'D', "1.5 0.01 O1 Fe2", 1, 0.01f, {1, 2}, "", ""},
        {'D', "1.5 0.00001 o1 FE2", 1, 0.0001f, {1, 2}, "", ""},
        {'D', "1.5 O1 Fe2_2.556", 1, 0.02f, {1, 2}, "_2.556", ""},
        {'D', "1.5 0.05 O1 Fe2 C3 N4", 2, 0.05f, {1, 2}, "", ""},
        {'A', "109.5 O1 Fe2 C3_3", 1, 0.2f, {1, 2, 3}, "", ""},
        {'A', "109.5 0.0001 O1 Fe2 C3", 1, 0.001f, {1, 2, 3}, "", ""},
        {'T', "60 O1 Fe2 C3 N4", 1, 0.5f, {1, 2, 3, 4}, "", ""},
        {'T', "60 0.001 O1 Fe2_12.465 C3 N4", 1, 0.02f, {1, 2, 3, 4}, "_12.465", ""},
        {'D', "", 0, 0, {}, "", ""},
        {'D', "x 0.01 O1 Fe2", 0, 0, {}, "", "Error in DFIX line: x 0.01 O1 Fe2"},
        {'D', "1.5 0.01", 0, 0, {}, "", "Illegal DFIX command  1.5 0.01"},
        {'D', "1.5 O1_2 Fe2", 0, 0, {}, "",
         " The first atom in DFIX command must belong to the asymmetric unit: 1.5 O1_2 Fe2"},
        // A failing second pair stores nothing, not even the first pair.
        {'D', "1.5 O1 Fe2 C3 Zn9", 0, 0, {}, "",
         "  Some atom names in1.5 O1 Fe2 C3 Zn9 not found in the asymmetric unit"},
        {'A', "109.5 O1 Fe2 C3 O1 Fe2", 0, 0, {}, "",
         "  Some atom names in 109.5 O1 Fe2 C3 O1 Fe2 not found in the asymmetric unit"},
        {'A', "x O1 Fe2 C3", 0, 0, {}, "", "Error in AFIX line: x O1 Fe2 C3"},
        {'T', "60 O1_2 Fe2 C3 N4", 0, 0, {}, "",
         " The first atom in TFIX must belong to the asymmetric unit: 60 O1_2 Fe2 C3 N4"},
        {'T', "60", 0, 0, {}, "", "Illegal TFIX command  60"},
    };
    for (const Case& c : cases) {
        // Fresh also marks the restraint lists as allocated. Without that mark the readers would
        // store nothing and each accepted case would fail.
        Fresh();
        if (c.kind == 'D') Read_DFIX_Line(c.text, atoms);
        if (c.kind == 'A') Read_AFIX_Line(c.text, atoms);
        if (c.kind == 'T') Read_TFIX_Line(c.text, atoms);
        const int stored = c.kind == 'D' ? Restraints.Num_DFIX : c.kind == 'A' ? Restraints.Num_AFIX
                                                                              : Restraints.Num_TFIX;
        EXPECT_EQ(stored, c.stored) << c.text;
        EXPECT_EQ(Message(), c.message) << c.text;
        // A refused line leaves no first record to look at.
        if (stored == 0) continue;
        // Generic because the three record types differ in their number of atoms. The record's own
        // size decides how many of the four expected numbers are compared.
        auto check = [&](const auto& r) {
            EXPECT_FLOAT_EQ(r.Sigma, c.sigma) << c.text;
            EXPECT_EQ(r.Calc_Value, 0.0f);
            for (std::size_t j = 0; j < r.Atom_Numbers.size(); ++j) EXPECT_EQ(r.Atom_Numbers[j], c.atoms[j]) << c.text;
            // The first atom may not carry a symmetry code, so the codes begin with the second
            // atom and entry 0 belongs to it.
            EXPECT_EQ(r.Sym_Codes[0], c.code) << c.text;
        };
        if (c.kind == 'D') check(Restraints.DFIX_Restraints[0]);
        if (c.kind == 'A') check(Restraints.AFIX_Restraints[0]);
        if (c.kind == 'T') check(Restraints.TFIX_Restraints[0]);
    }
    // The second pair of a line: same target and sigma, in order.
    Fresh();
    Read_DFIX_Line("1.5 0.05 O1 Fe2 C3 N4", atoms);
    EXPECT_EQ(Restraints.DFIX_Restraints[1].Atom_Numbers, (std::array<int, 2>{3, 4}));
    EXPECT_FLOAT_EQ(Restraints.DFIX_Restraints[1].Target_Value, 1.5f);
    // Before any sizing the readers store nothing.
    Restraints = Restraint_Sets{};
    Init_Err_Codes();
    Read_DFIX_Line("1.5 O1 Fe2", atoms);
    EXPECT_EQ(Restraints.Num_DFIX, 0);
    // Unsized lists make the reader pass over the line silently; it is not an error.
    EXPECT_FALSE(ERR_Codes);
}

// Lists sized from one file take the restraints of a second one too.
TEST(RestraintReaders, ListsGrowPastTheirSizing) {
    Fresh();
    auto atoms = Atoms({{"O1", {0, 0, 0}}, {"O2", {0, 0, 0}}});
    const auto first = Lines({"dfix 1.5 O1 O2"});
    // Sizes the lists for one distance and no angle, so the second file has to extend both.
    Allocate_Restraints_Arrays(first);
    const auto g = Group("P 1");
    Read_RefCodes_Atoms(first, 1, 1, atoms, g);
    const auto second = Lines({"dfix 1.6 O1 O2 O2 O1", "afix 100 O1 O2 O1"});
    Read_RefCodes_Atoms(second, 1, 2, atoms, g);
    EXPECT_FALSE(ERR_Codes) << Message();
    // One pair from the first file and two from the single line of the second. Entry 2 is the last
    // pair of that line and shares its target of 1.6.
    EXPECT_EQ(Restraints.Num_DFIX, 3);
    EXPECT_EQ(Restraints.Num_AFIX, 1);
    EXPECT_FLOAT_EQ(Restraints.DFIX_Restraints[2].Target_Value, 1.6f);
}

TEST(RestraintCosts, LinesAndSums) {
    Fresh();
    const auto atoms = Atoms({{"O1", {0, 0, 0}}, {"Fe2", {0, 0, 0}}, {"Carbon0001", {0, 0, 0}}});
    // Target 10, calculated 12 and sigma 0.5 give (10 - 12) / 0.5 = -4, and the sum shows its
    // square, 16. The three codes belong to atoms 2 to 4, so "_12.654" goes with the third atom.
    Restraints.TFIX_Restraints = {{10.0f, 12.0f, 0.5f, {1, 2, 3, 1}, {"", "_12.654", ""}}};
    // The list is filled without a reader, so the counter has to be set by hand; the report goes
    // by it.
    Restraints.Num_TFIX = 1;
    std::ostringstream os;
    Write_Restraint_Costs(atoms, &os);
    // Only the torsion section; a label of 10 with a code of 7 is cut to 14.
    EXPECT_EQ(os.str().find("Distance"), std::string::npos);
    EXPECT_NE(os.str().find("     1    O1            Fe2           Carbon0001_12.O1            "
                            "    10.00000    12.00000     0.50000    -4.00000\n"),
              std::string::npos)
        << os.str();
    EXPECT_NE(os.str().find("Sum{[(Ang_obs-Ang_calc)/Sigma]^2} =     16.00000\n"), std::string::npos);
    // Target 1.5, calculated 1.25, sigma 0.125: 2.00000 and a cost of 4.
    Restraints.DFIX_Restraints = {{1.5f, 1.25f, 0.125f, {1, 2}, {""}}, {2.0f, 2.0f, 0.02f, {1, 2}, {""}}};
    // The second record is exactly on target and adds nothing, which leaves the sum at 4.
    Restraints.Num_DFIX = 2;
    std::ostringstream d;
    Write_Restraint_Costs(atoms, &d);
    EXPECT_NE(d.str().find("     1.50000     1.25000     0.12500     2.00000\n"), std::string::npos) << d.str();
    EXPECT_NE(d.str().find("     2.00000     2.00000     0.02000     0.00000\n"), std::string::npos) << d.str();
    EXPECT_NE(d.str().find("Sum{[(dobs-dcalc)/Sigma]^2} =      4.00000\n"), std::string::npos) << d.str();
    // A sigma at its least, 1e-4 A, 1.65 A off: (1.65 / 1e-4)^2 = 2.7225e8,
    // a cost past its field, written whole.
    Restraints.DFIX_Restraints = {{1.95f, 0.30f, 1.0e-4f, {1, 2}, {""}}};
    Restraints.Num_DFIX = 1;
    std::ostringstream far;
    Write_Restraint_Costs(atoms, &far);
    const std::string sum = "Sum{[(dobs-dcalc)/Sigma]^2} = ";
    const std::size_t at = far.str().find(sum);
    // Must stop here when the heading is missing, because substr would throw on a position past
    // the end.
    ASSERT_NE(at, std::string::npos) << far.str();
    EXPECT_EQ(far.str().find('*'), std::string::npos) << far.str();
    // The number is read back from the text and not compared as characters. A relative tolerance
    // of 1e-5 leaves room for single precision in the target, the calculated value and the sigma.
    EXPECT_NEAR(std::stod(far.str().substr(at + sum.size())), 2.7225e8, 2.7225e8 * 1e-5) << far.str();
}
