// Codes of a molecular crystal: selectors, global atom numbers, object
// numbers -k, names with the molecule number, EQUAL relations, values back
// and the listing.
#include <gtest/gtest.h>

#include <sstream>

#include "molecules/molecules.hpp"
#include "refcodes_fixtures.hpp"

using namespace LTCX_Refcodes;
using namespace Refcodes_Fixtures;
using LTCX_Molecules::Molecular_Crystal_Type;

namespace {

// Free atoms O1, Fe2; molecules 1 .. n of atoms C1 and Cm+1 (C2, C3, ...).
Molecular_Crystal_Type Crystal(int n = 3) {
    // Global atom numbers run through the free atoms first and then through the molecules: O1 is
    // 1, Fe2 is 2, and the atoms of molecule k are 2k + 1 and 2k + 2. Tests on object numbers rely
    // on this layout.
    Molecular_Crystal_Type c;
    c.Free_Atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"Fe2", {0.3f, 0.1f, 0.2f}}}).Atom;
    c.N_Free = 2;
    // P 1 puts no symmetry restriction on a position, so each coordinate can take its own code.
    c.Crystal_SpG = Group("P 1");
    for (int k = 1; k <= n; ++k) {
        LTCX_Molecules::Molecule_Type m;
        LTCX_Molecules::Init_Molecule(m, 2);
        // C1 occurs in every molecule and is ambiguous on purpose; the second label, C2 in
        // molecule 1 and C3 in molecule 2, belongs to one molecule alone.
        m.Atom_Label = {"C1", "C" + std::to_string(k + 1)};
        m.Atom_Coords = {{0.1f * float(k), 0.2f, 0.3f}, {0.2f, 0.1f * float(k), 0.4f}};
        m.Atom_Biso = {1.0f, 1.5f};
        m.Atom_Occ = {1.0f, 1.0f};
        m.Centre = {0.5f, 0.5f, 0.1f * float(k)};
        m.Orientation = {10.0f, 20.0f, 30.0f};
        c.Molecules.push_back(m);
    }
    // The counts are kept beside the vectors and must agree with them; n = 0 gives a crystal with
    // free atoms and no molecules.
    c.N_Mol = n;
    return c;
}

void Read(Molecular_Crystal_Type& c, std::initializer_list<std::string> lines) {
    const auto f = Lines(lines);
    Read_RefCodes_MolCrystal(f, 1, f.nlines, c);
}

// The arrays of Vectors are cut to the first Num_Refined entries, the ones in use.
std::vector<std::string> Names() {
    return {Vectors.Refined_Name.begin(), Vectors.Refined_Name.begin() + Vectors.Num_Refined};
}
// A positive object is a global atom number, a negative one is minus the molecule number.
std::vector<int> Objects() {
    return {Vectors.Refined_Object.begin(), Vectors.Refined_Object.begin() + Vectors.Num_Refined};
}

}  // namespace

TEST(MolCrystalCodes, SelectorsNamesAndObjects) {
    struct Row {
        const char* line;
        std::vector<std::string> names;
        std::vector<int> objects;
    };
    // The objects follow from the numbering: C3 of molecule 2 is 2 free atoms + 2 atoms of
    // molecule 1 + 2 = 6, and C1 of molecule 3 is 2 + 4 + 1 = 7. In "vary xyz X_O1" the word xyz
    // is used up as selector, so X alone is varied. A centre or orientation name after plain MOL
    // reaches every molecule, whereas an atom label reaches one.
    const Row rows[] = {
        // The word after the keyword always selects: here the free atoms.
        {"vary FREE xyz O1", {"X_O1", "Y_O1", "Z_O1"}, {1, 1, 1}},
        {"vary xyz X_O1", {"X_O1"}, {1}},
        {"vary MOL2 xyz C3", {"X_C3", "Y_C3", "Z_C3"}, {6, 6, 6}},
        // MOL alone: the last molecule holding the label.
        {"vary MOL occ C1", {"Occ_C1"}, {7}},
        {"vary MOL3 cent", {"Xc_entre_Mol3", "Yc_entre_Mol3", "Zc_entre_Mol3"}, {-3, -3, -3}},
        {"vary MOL Xc_C1 Theta_C1", {"Xc_Mol1", "Xc_Mol2", "Xc_Mol3", "Theta_Orient_Mol1", "Theta_Orient_Mol2",
                                     "Theta_Orient_Mol3"}, {-1, -2, -3, -1, -2, -3}},
        {"vary MOL1 orie", {"Theta_Orient_Mol1", "Phi_Orient_Mol1", "Chi_Orient_Mol1"}, {-1, -1, -1}},
        {"vary MOL ther", {}, {}},
        {"vary MOL1 xyz 0 1 0.01 1", {"X_C1", "Y_C1", "Z_C1", "X_C2", "Y_C2", "Z_C2"}, {3, 3, 3, 4, 4, 4}},
    };
    for (const Row& r : rows) {
        Fresh();
        Molecular_Crystal_Type c = Crystal();
        Read(c, {r.line});
        EXPECT_FALSE(ERR_Codes) << r.line << ": " << Message();
        EXPECT_EQ(Names(), r.names) << r.line;
        EXPECT_EQ(Objects(), r.objects) << r.line;
    }
    // all on every molecule: the centres of all molecules before their orientations.
    Fresh();
    Molecular_Crystal_Type c = Crystal(2);
    // Molecule number 0 stands for all molecules, and atom 3 is C1 of molecule 1. That gives 5
    // atom parameters, 2 x 3 centre and 2 x 3 orientation entries, 17 in all.
    Set_Codes_MolCrystal(5, "var", 3, 0, {0, 0, 0, 0}, c, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"X_C1", "Y_C1", "Z_C1", "Occ_C1", "B_C1", "Xc_entre_Mol1",
                                                 "Yc_entre_Mol1", "Zc_entre_Mol1", "Xc_entre_Mol2", "Yc_entre_Mol2",
                                                 "Zc_entre_Mol2", "Theta_Orient_Mol1", "Phi_Orient_Mol1",
                                                 "Chi_Orient_Mol1", "Theta_Orient_Mol2", "Phi_Orient_Mol2",
                                                 "Chi_Orient_Mol2"}));
    // Molecule numbers above 99 are written in full.
    Fresh();
    // A name field sized for two digits would cut this number, and the parameter would look like
    // one of another molecule.
    c = Crystal(100);
    Set_Codes_MolCrystal(6, "var", 3, 0, {0, 0, 0, 0}, c, 100);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Xc_entre_Mol100", "Yc_entre_Mol100", "Zc_entre_Mol100"}));
}

TEST(MolCrystalCodes, FixErrorsAndTheSelectorWord) {
    Fresh();
    Molecular_Crystal_Type c = Crystal();
    // Entries are 3 coordinates, then occupancy, Biso and 6 betas of O1, then 3 coordinates of C3
    // as codes 12 to 14. Fixing O1's coordinates removes codes 1 to 3, and every higher code has
    // to drop by three to keep the numbering without gaps: 14 becomes 11.
    Read(c, {"vary FREE xyz O1", "vary FREE Occ_O1 B_O1 Bns_O1", "vary MOL2 xyz C3", "fix FREE xyz O1"});
    ASSERT_FALSE(ERR_Codes) << Message();
    // O1's occupancy, Biso and betas stay; C3's coordinates moved down by three.
    EXPECT_EQ(c.Molecules[1].Atom_Coord_Numbers[1], (LTCX_Math::Vec3<int>{9, 10, 11}));
    EXPECT_EQ(Vectors.Num_Refined, 11);

    struct Row {
        const char* line;
        const char* message;
    };
    const Row rows[] = {
        {"vary MOLx xyz C1", "The molecule number of MOLx is no number: line 1 of test.cfl: vary MOLx xyz C1"},
        {"vary MOL7 xyz C1", "No molecule 7 in the crystal for MOL7: line 1 of test.cfl: vary MOL7 xyz C1"},
        {"vary FREE cent", "Option Not defined"},
        {"vary MOL1 B11_C1", "Option Not defined"},
        {"vary MOL1 bani", "Option Not defined"},
        {"vary FREE C1", " Atom label not found for C1"},
        {"vary FREE 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
    };
    for (const Row& r : rows) {
        Fresh();
        c = Crystal();
        Read(c, {r.line});
        EXPECT_EQ(Message(), LTCX_Text::Trimmed(r.message)) << r.line;
        // A refused instruction must leave no entry behind.
        EXPECT_EQ(Vectors.Num_Refined, 0) << r.line;
    }
    // all on a free atom: its own parameters, then no molecule to take the rest.
    Fresh();
    c = Crystal();
    Read(c, {"vary FREE all O1"});
    EXPECT_EQ(Message(), "Option Not defined");
    // Unlike the rows above, the entries made before the refusal stay: 3 coordinates, occupancy,
    // Biso and 6 betas make 11.
    EXPECT_EQ(Vectors.Num_Refined, 11);
    // Atom numbers count from 1, so 0 designates no atom.
    Set_Codes_MolCrystal(1, "var", 0, 0, {0, 0, 0, 0}, c, -1);
    EXPECT_EQ(Message(), "Number of atom no defined");
}

TEST(MolCrystalCodes, EqualRelations) {
    Fresh();
    Molecular_Crystal_Type c = Crystal();
    // The order of names is chosen so that the father of the next step does not have the lowest
    // code: Fe2's x is 1, O1's y, z and x are 2, 3 and 4, and the three centre x are 5 to 7.
    Read(c, {"vary FREE X_Fe2 Y_O1 Z_O1 X_O1", "vary MOL Xc_C1"});
    ASSERT_EQ(Vectors.Num_Refined, 7);
    // Xc_MOL without a number ties the centres of all molecules. Code 1 goes, which moves O1's x
    // from 4 to 3, and codes 5 to 7 go as well: 7 - 1 - 3 = 3 entries remain, with 1 + 3 = 4
    // constraints.
    Read_Equal_MolCrystal("X_O1 X_Fe2 0.5 Xc_MOL -1", c);
    ASSERT_FALSE(ERR_Codes) << Message();
    // Fe2's x (code 1) removed; O1's x drops to 3; every centre x follows it.
    EXPECT_EQ(c.Free_Atoms[0].X_Code[0], 3);
    EXPECT_EQ(c.Free_Atoms[1].X_Code[0], 3);
    EXPECT_EQ(c.Free_Atoms[1].X_Mult[0], 0.5f);
    for (const auto& m : c.Molecules) EXPECT_EQ(m.Centre_Numbers[0], 3);
    // In molecules the Numbers fields hold the code and the Codes fields the multiplier; in free
    // atoms the same pair is called Code and Mult.
    EXPECT_EQ(c.Molecules[2].Centre_Codes[0], -1.0f);
    EXPECT_EQ(Vectors.Num_Refined, 3);
    EXPECT_EQ(Vectors.Num_Constraints, 4);
    // A label of the free atoms and of a molecule names the free atom; of two
    // molecules, the later one.
    Read(c, {"vary MOL2 X_C3", "equa X_C3 X_C1"});
    // X_C3 takes the next code, 4. The follower lands in molecule 3, so the MOL2 of the vary line
    // does not limit where an equa line looks for C1.
    EXPECT_EQ(c.Molecules[2].Atom_Coord_Numbers[0][0], 4);
    EXPECT_EQ(c.Molecules[0].Atom_Coord_Numbers[0][0], 0);

    struct Row {
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {"X_O1", "EQUAL keyword needs two labels: X_O1"},
        {"XO1 X_Fe2", "The name XO1 does not fit any known code-name of Latticore"},
        {"X_C9 X_Fe2", "Incompatible option for parameter name: X_C9"},
        {"X_O1 B11_C3", "Option no valid"},
        {"Xc_C1 X_Fe2", "Option no valid"},
        {"Bns_O1 X_Fe2", "No refinable parameter was selected for Bns_O1"},
        {"X_O1 Xc_MOLz", "The molecule number of Xc_MOLz is no number"},
        {"X_O1 Xc_MOL4", "No molecule 4 in the crystal for Xc_MOL4"},
        {"X_O1 X_Fe2", "The parameter X_Fe2 already follows X_O1"},
        {"X_O1 Q_Fe2", "Code-name not found for Q_Fe2"},
    };
    // The rows run one after another on the same crystal without a reset. The row on X_Fe2 depends
    // on the tie made above, and each refusal must leave the state intact for the next row.
    for (const Row& r : rows) {
        const int refined = Vectors.Num_Refined;
        Read_Equal_MolCrystal(r.text, c);
        EXPECT_EQ(Message(), LTCX_Text::Trimmed(r.message)) << r.text;
        EXPECT_EQ(Vectors.Num_Refined, refined) << r.text;
    }
}

// Molecule names in a crystal without molecules name nothing.
TEST(MolCrystalCodes, MoleculeNamesWithoutMolecules) {
    // With no molecules there is no last molecule to fall back on. The name is tried both as
    // father and as follower, and the single entry of X_O1 must survive both refusals.
    Fresh();
    Molecular_Crystal_Type c = Crystal(0);
    Read(c, {"vary FREE X_O1", "equa Xc_MOL X_O1"});
    EXPECT_EQ(Message(), "Option no valid");
    Read_Equal_MolCrystal("X_O1 Xc_MOL", c);
    EXPECT_EQ(Message(), "Option no valid");
    EXPECT_EQ(Vectors.Num_Refined, 1);
}

TEST(MolCrystalValuesBack, FreeAtomsWithSigmasMoleculesWithout) {
    Fresh();
    Molecular_Crystal_Type c = Crystal(1);
    Read(c, {"vary FREE X_O1", "vary MOL1 cent", "equa X_O1 X_Fe2 -2"});
    ASSERT_EQ(Vectors.Num_Refined, 4);
    // Entry 1 is X_O1 and entries 2 to 4 are the centre, with values 0.1 to 0.4. X_Fe2 follows
    // entry 1 with -2, giving -0.2 and, through the absolute multiplier, a deviation of 0.02.
    for (std::size_t k = 0; k < 4; ++k) Vectors.Refined_Value[k] = 0.1f * float(k + 1), Vectors.Refined_Sigma[k] = 0.01f;
    Vector_To_MolCrystal_Params(c, "V");
    EXPECT_FLOAT_EQ(c.Free_Atoms[1].X[0], -0.2f);
    EXPECT_FLOAT_EQ(c.Free_Atoms[1].X_Sigma[0], 0.02f);
    EXPECT_FLOAT_EQ(c.Molecules[0].Centre[2], 0.4f);
    // Code 5 is one above the four refined entries and must be reported.
    c.Free_Atoms[0].Occ_Code = 5;
    Vector_To_MolCrystal_Params(c);
    EXPECT_EQ(Message(), "Number of Refinable parameters is wrong");
}

TEST(MolCrystalListing, TitleAndConstraintsAgainstTheInstructionNames) {
    Fresh();
    Molecular_Crystal_Type c = Crystal(2);
    // Coordinates of O1 and the centre make 6 entries. Tying Yc to Xc removes one, and X_Fe2 had
    // no code to lose, so the title shows 5.
    Read(c, {"vary FREE xyz O1", "vary MOL1 cent", "equa Xc_MOL1 Yc_MOL1 0.5", "equa X_O1 X_Fe2"});
    ASSERT_FALSE(ERR_Codes) << Message();
    // Set by hand, because the ther option gives no codes to the tensors. Both terms refer to code
    // 1, which is X_O1.
    c.Molecules[1].T_Numbers = {1, 1, 0, 0, 0, 0};
    c.Molecules[1].T_Codes = {1, -1, 0, 0, 0, 0};
    std::ostringstream os;
    Write_Refinable_Params_MolCrystal(c, &os);
    const std::string out = os.str();
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // listing begins with the title.
    EXPECT_EQ(out.rfind(" \n =>  Refinable Parameters:     5\n \n", 0), 0u) << out;
    auto count = [&](const std::string& w) {
        int n = 0;
        for (std::size_t p = out.find(w); p != std::string::npos; p = out.find(w, p + 1)) ++n;
        return n;
    };
    // The follower stands before its father in a ten-character column; longer names such as
    // Yc_entre_Mol1 appear cut to Yc_entre.
    EXPECT_EQ(count("X_Fe2     X_O1"), 1) << out;
    EXPECT_EQ(count("Yc_entre  Xc_entre"), 1) << out;
    // The father carries the same code as its followers but must not be listed as tied to itself.
    EXPECT_EQ(count("Xc_entre  Xc_entre"), 0) << out;
    // The T terms of molecule 2 follow X_O1: both are constraint lines.
    EXPECT_EQ(count("Th_T_     X_O1"), 2) << out;
}
