// Codes of one molecule: options 0 to 8 with the names they give, EQUAL
// relations, values back and the listing.
#include <gtest/gtest.h>

#include <sstream>

#include "molecules/molecules.hpp"
#include "refcodes_fixtures.hpp"

using namespace LTCX_Refcodes;
using namespace Refcodes_Fixtures;
using LTCX_Molecules::Molecule_Type;

namespace {

// O3 sits at x = 0 so that a mirror can hold it there; C1 and C2 have no zero coordinate. Biso and
// occupancy are the same for all atoms.
Molecule_Type Molecule() {
    Molecule_Type m;
    LTCX_Molecules::Init_Molecule(m, 3);
    const std::array<const char*, 3> labels{"C1", "C2", "O3"};
    const std::array<LTCX_Math::Vec3<float>, 3> x{{{0.1f, 0.2f, 0.3f}, {0.3f, 0.1f, 0.4f}, {0.0f, 0.25f, 0.35f}}};
    for (std::size_t k = 0; k < 3; ++k) {
        m.Atom_Label[k] = labels[k];
        m.Atom_Coords[k] = x[k];
        m.Atom_Biso[k] = 1.5f;
        m.Atom_Occ[k] = 1.0f;
    }
    m.Centre = {0.5f, 0.4f, 0.3f};
    m.Orientation = {10.0f, 20.0f, 30.0f};
    return m;
}

// The default P 1 restricts no site; a test passes another group when symmetry should hold a
// coordinate fixed.
void Read(Molecule_Type& m, std::initializer_list<std::string> lines, const char* group = "P 1") {
    const auto f = Lines(lines);
    Read_RefCodes_Molecule(f, 1, f.nlines, m, Group(group));
}

std::vector<std::string> Names() {
    return {Vectors.Refined_Name.begin(), Vectors.Refined_Name.begin() + Vectors.Num_Refined};
}

}  // namespace

TEST(MoleculeCodes, OptionsAndTheNamesTheyGive) {
    struct Row {
        const char* line;
        std::vector<std::string> names;
    };
    // Names such as Xc_ and Theta_ address the whole molecule, so the atom label after them does
    // not select an atom. The same centre is called Xc_Mol through cent and Xc_entre_Mol through
    // all. For all, the 6 molecular entries come once, after the first atom, giving 3 x 5 + 6 =
    // 21.
    const Row rows[] = {
        {"vary xyz C1", {"X_C1", "Y_C1", "Z_C1"}},
        {"vary occ C2", {"Occ_C2"}},
        {"vary biso C2", {"B_C2"}},
        {"vary cent", {"Xc_Mol", "Yc_Mol", "Zc_Mol"}},
        {"vary orie 0 360 5 7", {"Theta_Mol", "Phi_Mol", "Chi_Mol"}},
        {"vary Xc_C1 Theta_C1", {"Xc_Mol", "Theta_Mol"}},
        {"vary ther", {}},
        {"vary Th_L_C1", {}},
        // all on the molecule: atom codes through the site, then centre and orientation.
        {"vary all",
         {"X_C1", "Y_C1", "Z_C1", "Occ_C1", "B_C1", "Xc_entre_Mol", "Yc_entre_Mol", "Zc_entre_Mol",
          "Theta_Orient_Mol", "Phi_Orient_Mol", "Chi_Orient_Mol", "X_C2", "Y_C2", "Z_C2", "Occ_C2", "B_C2", "X_O3",
          "Y_O3", "Z_O3", "Occ_O3", "B_O3"}},
    };
    for (const Row& r : rows) {
        Fresh();
        Molecule_Type m = Molecule();
        Read(m, {r.line});
        EXPECT_FALSE(ERR_Codes) << r.line << ": " << Message();
        EXPECT_EQ(Names(), r.names) << r.line;
        EXPECT_FALSE(ERR_Codes) << Message();
    }
    // The orientation keeps the condition given, whichever way it is named.
    Fresh();
    Molecule_Type m = Molecule();
    // The numbers are lower limit, upper limit, step and condition. The orientation fills entries
    // 1 to 3, so Xc is entry 4, index 3 below, and must keep its own condition.
    Read(m, {"vary orie 0 360 5 7", "vary Xc_C1 0 1 0.1 3"});
    EXPECT_EQ(Vectors.Refined_Condition[0], 7);
    EXPECT_EQ(Vectors.Refined_Object[0], 0);
    EXPECT_EQ(Vectors.Refined_Condition[3], 3);
    Fresh();
    m = Molecule();
    Read(m, {"vary Theta_C1 0 360 5 7"});
    EXPECT_EQ(Vectors.Refined_Condition[0], 7);
    EXPECT_EQ(Vectors.Refined_Limits[0], (std::array<float, 3>{0.0f, 360.0f, 5.0f}));
}

TEST(MoleculeCodes, SiteSymmetryFixAndErrors) {
    // O3 at x = 0 on the mirror of P m m m: its x stays fixed.
    Fresh();
    Molecule_Type m = Molecule();
    Read(m, {"vary X_O3 Y_O3"}, "P m m m");
    // The held x uses up no number: y gets code 1, not 2.
    EXPECT_EQ(m.Atom_Coord_Numbers[2], (LTCX_Math::Vec3<int>{0, 1, 0}));
    EXPECT_EQ(Vectors.Num_Refined, 1);

    Fresh();
    m = Molecule();
    // C1 has codes 1 to 3 and C2 has 4 to 6. Fixing C1 removes the lower three, so C2 moves down
    // to 1 to 3.
    Read(m, {"vary xyz C1 C2", "fix xyz C1"});
    EXPECT_EQ(Vectors.Num_Refined, 3);
    EXPECT_EQ(m.Atom_Coord_Numbers[1], (LTCX_Math::Vec3<int>{1, 2, 3}));
    EXPECT_EQ(m.Atom_Coord_Numbers[0], (LTCX_Math::Vec3<int>{0, 0, 0}));

    struct Row {
        const char* line;
        const char* message;
    };
    const Row rows[] = {
        {"vary bani C1", "Option bani does not apply to a molecule: line 1 of test.cfl: vary bani C1"},
        {"vary B11_C1", "Option not defined"},
        {"vary Xc_", " Atom label not found for Xc_"},
        {"vary Q_C1", "Code-name not found for Q_C1"},
        {"vary 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
    };
    for (const Row& r : rows) {
        Fresh();
        m = Molecule();
        // The second line is valid on its own. That nothing is refined afterwards shows that
        // reading stops at the first refused line.
        Read(m, {r.line, "vary xyz C2"});
        EXPECT_EQ(Message(), LTCX_Text::Trimmed(r.message)) << r.line;
        EXPECT_EQ(Vectors.Num_Refined, 0) << r.line;
    }
}

TEST(MoleculeCodes, EqualRelations) {
    Fresh();
    Molecule_Type m = Molecule();
    // Codes in order: C2's x is 1, C1's y, z and x are 2, 3 and 4, Theta is 5. C1's x, the later
    // father, thus lies above the code that will be removed.
    Read(m, {"vary X_C2 Y_C1 Z_C1 X_C1 Theta_C1"});
    ASSERT_EQ(Vectors.Num_Refined, 5);
    // The centre's x had no code, so it gains a tie without costing an entry: 5 - 1 = 4 remain.
    // Xc_ is complete without a label since there is one molecule.
    Read_Equal_Molecule("X_C1 X_C2 0.5 Xc_ 2.0", m);
    ASSERT_FALSE(ERR_Codes) << Message();
    ASSERT_EQ(Vectors.Num_Refined, 4);
    // C2's x (code 1) is removed: C1's x drops from 4 to 3.
    EXPECT_EQ(m.Atom_Coord_Numbers[0][0], 3);
    EXPECT_EQ(m.Atom_Coord_Numbers[1][0], 3);
    // The Numbers fields hold the code and the Codes fields the multiplier applied to the refined
    // value.
    EXPECT_EQ(m.Atom_Coord_Codes[1][0], 0.5f);
    EXPECT_EQ(m.Centre_Numbers[0], 3);
    EXPECT_EQ(m.Centre_Codes[0], 2.0f);
    EXPECT_EQ(Vectors.Num_Constraints, 2);
    Read_Equal_Molecule("Theta_ Phi_", m);
    ASSERT_FALSE(ERR_Codes) << Message();
    EXPECT_EQ(m.Orientation_Numbers[1], m.Orientation_Numbers[0]);
    Read_Equal_Molecule("X_C1 Th_L_", m);
    EXPECT_FALSE(ERR_Codes);
    // Phi_ and Th_L_ each add one constraint to the two already there.
    EXPECT_EQ(Vectors.Num_Constraints, 4);
    // A Th_S_ father fixes its followers.
    Read_Equal_Molecule("Th_S_ Y_C1", m);
    // Y_C1 had a code of its own; following a father without one sets both its number and its
    // multiplier to 0.
    EXPECT_EQ(m.Atom_Coord_Numbers[0][1], 0);
    EXPECT_EQ(m.Atom_Coord_Codes[0][1], 0.0f);

    struct Row {
        const char* text;
        const char* message;
    };
    // These rows rely on the ties made above: Theta and Phi have a code but Chi has none, and X_C2
    // already follows X_C1.
    const Row rows[] = {
        {"X_C1", "EQUAL keyword needs two labels: X_C1"},
        {"X_C9 X_C2", "Incompatible relation: X_C9"},
        {"XC1 X_C2", "The name XC1 does not fit any known code-name of Latticore"},
        {"B11_C1 X_C2", "Incompatible Code-name for parameter name: B11_C1"},
        {"X_C1 B11_C2", "Incompatible Code-name for B11_C2"},
        {"Chi_ X_C2", "No refinable parameter was selected for Chi_"},
        {"X_C1 X_C2", "The parameter X_C2 already follows X_C1"},
    };
    for (const Row& r : rows) {
        Read_Equal_Molecule(r.text, m);
        EXPECT_EQ(Message(), LTCX_Text::Trimmed(r.message)) << r.text;
    }
}

TEST(MoleculeValuesBack, ValuesOfEveryField) {
    Fresh();
    Molecule_Type m = Molecule();
    // Entry 1 is X_C1 and entries 2 to 4 are the centre; X_C2 shares entry 1 with multiplier -1.
    Read(m, {"vary X_C1", "vary cent", "equa X_C1 X_C2 -1"});
    // The tensor terms are linked by hand to centre entries 2 and 3, as no vary option gives them
    // codes.
    m.T_Numbers[2] = 2, m.T_Codes[2] = 1.0f;
    m.S_Numbers[2][1] = 3, m.S_Codes[2][1] = 0.5f;
    ASSERT_EQ(Vectors.Num_Refined, 4);
    for (int k = 0; k < 4; ++k) Vectors.Refined_Value[std::size_t(k)] = 0.25f * float(k + 1);
    // The mode is recognised despite the leading blank and the small letter. Values are 0.25, 0.5,
    // 0.75 and 1, so the S term becomes 0.5 x 0.75 = 0.375.
    Vector_To_Molecule_Params(m, " v");
    EXPECT_FLOAT_EQ(m.Atom_Coords[0][0], 0.25f);
    EXPECT_FLOAT_EQ(m.Atom_Coords[1][0], -0.25f);
    EXPECT_FLOAT_EQ(m.Centre[2], 1.0f);
    EXPECT_FLOAT_EQ(m.T_Tensor[2], 0.5f);
    EXPECT_FLOAT_EQ(m.S_Tensor[2][1], 0.375f);
    Vectors.Refined_Shift[0] = 0.05f;
    for (int k = 0; k < 4; ++k) Vectors.Refined_Sigma[std::size_t(k)] = 0.01f * float(k + 1);
    // Without a mode the shift is applied: X_C1 moves from 0.25 to 0.30 and X_C2, with -1, to
    // -0.30.
    Vector_To_Molecule_Params(m);
    EXPECT_FLOAT_EQ(m.Atom_Coords[1][0], -0.3f);
    // Deviations come back as |multiplier| x sigma, as for every family:
    // X_C2 follows X_C1 with -1, the S term entry 3 with 0.5.
    EXPECT_FLOAT_EQ(m.Atom_Coord_Sigmas[0][0], 0.01f);
    EXPECT_FLOAT_EQ(m.Atom_Coord_Sigmas[1][0], 0.01f);
    EXPECT_FLOAT_EQ(m.T_Sigmas[2], 0.02f);
    EXPECT_FLOAT_EQ(m.S_Sigmas[2][1], 0.015f);
    // A parameter without a code gets no deviation.
    EXPECT_EQ(m.Atom_Biso_Sigma[0], 0.0f);
    // Four entries are refined, so code 5 has none behind it, and mode x must notice this too.
    m.L_Numbers[0] = 5;
    Vector_To_Molecule_Params(m, "x");
    EXPECT_EQ(Message(), "Number of Refinable parameters is wrong");
}

TEST(MoleculeListing, TensorNamesAndConstraintsAgainstTheInstructionNames) {
    Fresh();
    Molecule_Type m = Molecule();
    // The 21 entries of vary all lose two when Yc and Zc become followers of Xc, which gives the
    // 19 in the title.
    Read(m, {"vary all", "equa Xc_C1 Yc_C1 0.5 Zc_C1"});
    ASSERT_FALSE(ERR_Codes) << Message();
    // All six T terms share code 1, that of X_C1, while the L and S terms below take code 2, that
    // of Y_C1. These links are made after reading, so they do not change the number of refined
    // entries.
    for (std::size_t i = 0; i < 6; ++i) m.T_Numbers[i] = 1, m.T_Codes[i] = 1.0f;
    m.L_Numbers[0] = 2, m.L_Codes[0] = 1.0f;
    m.S_Numbers[1][0] = 2, m.S_Codes[1][0] = 1.0f;
    std::ostringstream os;
    Write_Refinable_Params_Molecule(m, &os);
    const std::string out = os.str();
    EXPECT_EQ(out.rfind(" \n => Refinable Parameters:    19\n \n \n", 0), 0u) << out;
    // Counts every place where the text occurs, moving on by one character after each hit.
    auto count = [&](const std::string& w) {
        int n = 0;
        for (std::size_t p = out.find(w); p != std::string::npos; p = out.find(w, p + 1)) ++n;
        return n;
    };
    // Six T lines in the parameters and six in the constraints (X_C1 is the father).
    EXPECT_EQ(count("    Th_T_ "), 12);
    // The L term and the S term both follow Y_C1: two constraint lines.
    EXPECT_EQ(count("    Th_L_ "), 2);
    EXPECT_EQ(count("    Th_S_ "), 2);
    // Yc and Zc follow Xc_entre_Mol; the centre's own field is no constraint.
    EXPECT_EQ(count("Yc_entre  Xc_entre"), 1);
    EXPECT_EQ(count("Zc_entre  Xc_entre"), 1);
    EXPECT_EQ(count("Xc_entre  Xc_entre"), 0);
}
