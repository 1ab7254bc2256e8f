// Codes of atom parameters: the vectors, vary and fix, EQUAL relations, the
// instruction reader, values back, and the code registry across objects.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>

#include "magnetic/magnetic_k_structures.hpp"
#include "molecules/molecules.hpp"

#include "refcodes_fixtures.hpp"
#include "refinement_codes/refcodes_internal.hpp"

using namespace LTCX_Refcodes;
using namespace Refcodes_Fixtures;

namespace {

// Built at first use rather than as globals of this file: the symmetry
// module's own tables may not be constructed yet when they would be.
const LTCX_Crystallographic_Symmetry::Space_Group_Type& P1() {
    static const auto g = Group("P 1");
    return g;
}
const LTCX_Crystallographic_Symmetry::Space_Group_Type& P4mmm() {
    static const auto g = Group("P 4/m m m");
    return g;
}

void Read(const std::vector<std::string>& lines, LTCX_Atom_Lists::Atom_List_Type& atoms,
          const LTCX_Crystallographic_Symmetry::Space_Group_Type& g = P1()) {
    LTCX_Structure_Files::File_Lines_Type f;
    f.line = lines;
    f.nlines = int(lines.size());
    f.name = "test.cfl";
    Read_RefCodes_Atoms(f, 1, f.nlines, atoms, g);
}

std::string Name(int n) { return Vectors.Refined_Name[std::size_t(n - 1)]; }

}  // namespace

TEST(RefinableVectors, AllocationStartsTheCountersAgainAndVectorsGrow) {
    Fresh(2);
    auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}});
    Set_Codes_Atom(5, "var", 1, 0, {0, 0, 0, 0}, atoms, P1());  // eleven parameters into two entries
    ASSERT_FALSE(ERR_Codes) << Message();
    EXPECT_EQ(Vectors.Num_Refined, 11);
    EXPECT_GE(Vectors.Max_Refined, 11);
    const std::vector<std::string> names{"X_O1", "Y_O1", "Z_O1", "Occ_O1", "B_O1", "B11_O1",
                                         "B22_O1", "B33_O1", "B12_O1", "B13_O1", "B23_O1"};
    for (int n = 1; n <= 11; ++n) EXPECT_EQ(Name(n), names[std::size_t(n - 1)]);
    Vectors.Num_Constraints = 3;
    Allocate_RefCodes_Vectors(4);
    EXPECT_EQ(Vectors.Num_Refined, 0);
    EXPECT_EQ(Vectors.Num_Constraints, 0);
    EXPECT_EQ(Vectors.Max_Refined, 4);
    Allocate_RefCodes_Vectors(-1);
    EXPECT_EQ(Vectors.Max_Refined, 0);
    EXPECT_TRUE(Vectors.Refined_Value.empty());
}

TEST(RefinableVectors, RemovalClosesTheGapButLeavesShiftsAndSigmas) {
    Fresh(4);
    for (int n = 1; n <= 4; ++n) {
        Append_Refined_Param(float(n), "P" + std::to_string(n), {float(n), 0, 0, n}, n);
        Vectors.Refined_Shift[std::size_t(n - 1)] = 10.0f * n;
    }
    Remove_Refined_Param(2);
    EXPECT_EQ(Vectors.Num_Refined, 3);
    EXPECT_EQ(Vectors.Refined_Value, (std::vector<float>{1, 3, 4, 0}));
    EXPECT_EQ(Vectors.Refined_Name[1], "P3");
    EXPECT_EQ(Vectors.Refined_Name[3], "");
    EXPECT_EQ(Vectors.Refined_Object, (std::vector<int>{1, 3, 4, 0}));
    EXPECT_EQ(Vectors.Refined_Shift, (std::vector<float>{10, 20, 30, 40}));
    Remove_Refined_Param(9);  // outside 1 .. Num_Refined: nothing
    EXPECT_EQ(Vectors.Num_Refined, 3);
    // A name is cut at 20 characters.
    Append_Refined_Param(0, "B11_ABCDEFGHIJKLMNOPQRSTUV", {0, 0, 0, 0}, 1);
    EXPECT_EQ(Name(4), "B11_ABCDEFGHIJKLMNOP");
}

TEST(SetCodesAtom, VaryAndFixFollowTheSiteSymmetry) {
    Fresh();
    auto atoms = Atoms({{"O1", {0.2f, 0.2f, 0.0f}}, {"C2", {0.1f, 0.25f, 0.4f}}});
    // x, x, 0 in P 4/m m m: x gets a code, y follows it, z stays fixed.
    Set_Codes_Atom(1, "var", 1, 0, {0.1f, 0.3f, 0.01f, 2}, atoms, P4mmm());
    const auto& o1 = atoms.Atom[0];
    EXPECT_EQ(o1.X_Code, (Vec3<int>{1, 1, 0}));
    EXPECT_EQ(o1.X_Mult, (Vec3<float>{1, 1, 0}));
    EXPECT_EQ(Vectors.Num_Refined, 1);
    EXPECT_EQ(Name(1), "X_O1");
    EXPECT_EQ(Vectors.Refined_Limits[0], (std::array<float, 3>{0.1f, 0.3f, 0.01f}));
    EXPECT_EQ(Vectors.Refined_Condition[0], 2);
    // Occupancy twice: one entry.
    Set_Codes_Atom(2, "var", 2, 0, {0, 0, 0, 0}, atoms, P4mmm());
    Set_Codes_Atom(2, "var", 2, 0, {0, 0, 0, 0}, atoms, P4mmm());
    EXPECT_EQ(atoms.Atom[1].Occ_Code, 2);
    EXPECT_EQ(Vectors.Num_Refined, 2);
    // Fixing x takes y with it and lowers the occupancy's code.
    Set_Codes_Atom(0, "fix", 1, 1, {0, 0, 0, 0}, atoms, P4mmm());
    EXPECT_EQ(o1.X_Code, (Vec3<int>{0, 0, 0}));
    EXPECT_EQ(o1.X_Mult, (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(atoms.Atom[1].Occ_Code, 1);
    EXPECT_EQ(Name(1), "Occ_C2");
    // Fix all on an atom without codes: nothing, no error.
    Set_Codes_Atom(5, "fix", 1, 0, {0, 0, 0, 0}, atoms, P4mmm());
    EXPECT_FALSE(ERR_Codes);
    EXPECT_EQ(Vectors.Num_Refined, 1);
}

TEST(SetCodesAtom, BetasTogetherShareTheNumbersTheSiteTies) {
    Fresh();
    auto atoms = Atoms({{"Fe1", {0, 0, 0}}, {"O2", {0.1f, 0.2f, 0.3f}}});
    const auto fm3m = Group("F m -3 m");
    Set_Codes_Atom(4, "var", 1, 0, {0, 0, 0, 0}, atoms, fm3m);
    EXPECT_EQ(atoms.Atom[0].Aniso_Code, (std::array<int, 6>{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(Vectors.Num_Refined, 1);
    EXPECT_EQ(Name(1), "B11_Fe1");
    // An already refined beta keeps its code and gets no second entry.
    Set_Codes_Atom(0, "var", 2, 6, {0, 0, 0, 0}, atoms, P1());
    Set_Codes_Atom(0, "var", 2, 12, {0, 0, 0, 0}, atoms, P1());
    EXPECT_EQ(atoms.Atom[1].Aniso_Code, (std::array<int, 6>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Name(3), "B22_O2");
    EXPECT_EQ(Vectors.Num_Refined, 7);
    // In P 4/m m m at 0, 0, z: b22 follows b11, b12 = b13 = b23 = 0, so a
    // single b22 varied alone has no entry of its own.
    Fresh();
    auto t = Atoms({{"Cu", {0, 0, 0.3f}}});
    Set_Codes_Atom(0, "var", 1, 7, {0, 0, 0, 0}, t, P4mmm());
    EXPECT_EQ(Vectors.Num_Refined, 0);
    EXPECT_EQ(t.Atom[0].Aniso_Code, (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
}

// One beta varied after another: the site routine hands out numbers to
// every beta whose multiplier it set before; only the one asked for keeps
// an entry, with the next number, and the others stay fixed.
TEST(SetCodesAtom, OneBetaAfterAnotherTakesOneEntry) {
    Fresh();
    auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}});
    Read({"vary B11_O1", "vary B22_O1", "vary occ O1"}, atoms);
    EXPECT_EQ(atoms.Atom[0].Aniso_Code, (std::array<int, 6>{1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(atoms.Atom[0].Aniso_Mult, (std::array<float, 6>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(atoms.Atom[0].Occ_Code, 3);
    EXPECT_EQ(Vectors.Num_Refined, 3);
    EXPECT_EQ(Name(2), "B22_O1");
}

TEST(SetCodesAtom, RefusalsNameTheirReason) {
    struct Case {
        int option;
        const char* mode;
        int atom, code_name;
        const char* message;
    };
    const Case cases[] = {
        {1, "var", 0, 0, "Number of atom no defined"},
        {1, "var", 3, 0, "Number of atom no defined"},
        {0, "fix", 1, 0, "Option not defined"},
        {0, "var", 1, 0, "Option not defined"},
        {0, "fix", 1, 13, "Option not defined for this type of variable"},
        {0, "var", 1, 13, "Option Not defined by this type of variables"},
        {6, "var", 1, 0, "Option Not defined by this type of variables"},
        {6, "fix", 1, 0, "Incompatible information for this type of variable"},
    };
    for (const Case& c : cases) {
        Fresh();
        auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}});
        Set_Codes_Atom(c.option, c.mode, c.atom, c.code_name, {0, 0, 0, 0}, atoms, P1());
        EXPECT_TRUE(ERR_Codes) << c.message;
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(Vectors.Num_Refined, 0);
    }
}

TEST(ReadEqualAtoms, FollowersTakeTheReferenceCode) {
    Fresh();
    auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"O2", {0.3f, 0.2f, 0.1f}}, {"O3", {0.4f, 0.1f, 0.2f}}});
    auto& o1 = atoms.Atom[0];
    auto& o2 = atoms.Atom[1];
    // O2's x before O1's: O2's entry goes, O1's code drops to 1.
    Read({"vary X_O2", "vary X_O1 Occ_O3", "equa X_O1 X_O2 0.5 Y_O1 -1"}, atoms);
    ASSERT_FALSE(ERR_Codes) << Message();
    EXPECT_EQ(Vectors.Num_Refined, 2);
    EXPECT_EQ(o1.X_Code[0], 1);
    EXPECT_EQ(Name(1), "X_O1");
    EXPECT_EQ(o2.X_Code[0], 1);
    EXPECT_FLOAT_EQ(o2.X_Mult[0], 0.5f);
    EXPECT_EQ(o1.X_Code[1], 1);
    EXPECT_FLOAT_EQ(o1.X_Mult[1], -1.0f);
    EXPECT_EQ(atoms.Atom[2].Occ_Code, 2);
    EXPECT_EQ(Vectors.Num_Constraints, 2);
    // Bns_ ties the six betas one by one, with the reference's multiplier.
    Read({"vary B11_O1 B33_O1", "equa B11_O1 Bns_O3"}, atoms);
    EXPECT_EQ(atoms.Atom[2].Aniso_Code, (std::array<int, 6>{3, 0, 4, 0, 0, 0}));
    EXPECT_EQ(atoms.Atom[2].Aniso_Mult, (std::array<float, 6>{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Vectors.Num_Constraints, 8);
}

TEST(ReadEqualAtoms, ErrorsAndRefusals) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"X_O1", "EQUAL keyword needs two labels: X_O1"},
        {"O1 X_O2", "The name O1 does not fit any known code-name of Latticore"},
        {"X_O9 X_O2", " Atom label not found for X_O9 X_O2"},
        {"Q_O1 X_O2", "Code-name not found for parameter name: Q_O1"},
        {"Xc_O1 X_O2", "Incompatible Code-name for parameter name: Xc_O1"},
        {"Bns_O1 X_O2", "No refinable parameter was selected for Bns_O1"},
        {"Y_O1 X_O2", "No refinable parameter was selected for Y_O1"},
        {"X_O1 O2", "No Latticore code-name was found for O2"},
        {"X_O1 X_O9", " Atom label not found for X_O9"},
        {"X_O1 Q_O2", "Code-name not found for Q_O2"},
        {"X_O1 Theta_O2", "Incompatible Code-name for parameter name: Theta_O2"},
        // A parameter that already follows the reference, or the reference
        // itself, would take the reference's code away: refused.
        {"X_O1 X_O1", "The parameter X_O1 already follows X_O1"},
    };
    for (const Case& c : cases) {
        Fresh();
        auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"O2", {0.3f, 0.2f, 0.1f}}});
        Set_Codes_Atom(0, "var", 1, 1, {0, 0, 0, 0}, atoms, P1());
        Read_Equal_Atoms(c.text, atoms);
        EXPECT_TRUE(ERR_Codes) << c.text;
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(atoms.Atom[0].X_Code[0], 1) << c.text;
        EXPECT_EQ(Vectors.Num_Refined, 1) << c.text;
    }
    // A relation made before the failing name stays; a second statement of
    // the same relation is refused without touching the codes.
    Fresh();
    auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"O2", {0.3f, 0.2f, 0.1f}}});
    Read({"vary X_O1", "equa X_O1 X_O2 X_O7"}, atoms);
    EXPECT_EQ(atoms.Atom[1].X_Code[0], 1);
    Read_Equal_Atoms("X_O1 X_O2", atoms);
    EXPECT_EQ(Message(), "The parameter X_O2 already follows X_O1");
    EXPECT_EQ(atoms.Atom[0].X_Code[0], 1);
    EXPECT_EQ(atoms.Atom[1].X_Code[0], 1);
    EXPECT_EQ(Vectors.Num_Refined, 1);
    // Bns_ of an atom one of whose betas follows a beta of the reference.
    Read({"vary B11_O1 B22_O1", "equa B22_O1 B11_O2", "equa B11_O1 Bns_O2"}, atoms);
    EXPECT_EQ(Message(), "The parameter Bns_O2 already follows B11_O1");
    EXPECT_EQ(atoms.Atom[0].Aniso_Code, (std::array<int, 6>{2, 3, 0, 0, 0, 0}));
    EXPECT_EQ(atoms.Atom[1].Aniso_Code, (std::array<int, 6>{3, 0, 0, 0, 0, 0}));
}

TEST(ReadRefCodesAtoms, InstructionLines) {
    Fresh();
    auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"Fe2", {0.3f, 0.2f, 0.1f}}});
    Read({"   ! a comment", "", "   vary xyz occ O1  ! all coordinates, one occupancy",
          "VARY X_O1 0.1 0.4 0.01 1 Occ_Fe2 0.5", "fixed xyz Fe2"},
         atoms);
    ASSERT_FALSE(ERR_Codes) << Message();
    EXPECT_EQ(atoms.Atom[0].X_Code, (Vec3<int>{1, 2, 3}));
    EXPECT_EQ(atoms.Atom[0].Occ_Code, 4);
    EXPECT_EQ(atoms.Atom[1].X_Code, (Vec3<int>{0, 0, 0}));
    EXPECT_EQ(atoms.Atom[1].Occ_Code, 5);
    EXPECT_EQ(Vectors.Refined_Limits[4], (std::array<float, 3>{0.5f, 0.5f, 0.0f}));
    EXPECT_EQ(Vectors.Num_Refined, 5);

    struct Case {
        const char* line;
        const char* message;
    };
    const Case errors[] = {
        {"vary xyz O1 biso Fe2", " Atom label not found for O1 biso Fe2"},
        {"vary 0 1 0.01", "Option not defined"},
        {"vary O1", "Option not defined"},
        {"vary 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
        {"vary Th_L_O1", "Code-name not found for Th_L_O1"},
        {"vary cent O1", "Option cent does not apply to atoms: line 1 of test.cfl: cent O1"},
    };
    for (const Case& c : errors) {
        Fresh();
        auto a = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"Fe2", {0.3f, 0.2f, 0.1f}}});
        Read({c.line, "vary occ"}, a);
        EXPECT_TRUE(ERR_Codes) << c.line;
        EXPECT_EQ(Message(), c.message);
        EXPECT_NE(Whole_Message().find("line 1 of test.cfl"), std::string::npos) << Whole_Message();
        EXPECT_EQ(a.Atom[1].Occ_Code, 0) << "the reading goes on after " << c.line;
    }
}

// A limit, step, factor or restraint value that does not read or that no
// box can hold refuses its line before the line has any effect: the low
// limit is not kept alone, a box of 9e18 is not handed on.
TEST(ReadRefCodesAtoms, NumbersNoBoxCanHoldRefuseTheirLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"vary X_O1 -0.10 1e39 0.02",
         "The number 1e39 is no finite value below 1e6 in magnitude: line 2 of test.cfl: vary X_O1 -0.10 1e39 0.02"},
        {"vary X_O1 -0.10 9e18 0.02", "The number 9e18 is no finite value below 1e6 in magnitude: line 2 of test.cfl: "
                                      "vary X_O1 -0.10 9e18 0.02"},
        {"vary xyz O1 0 2147483648", "The number 2147483648 is no finite value below 1e6 in magnitude: line 2 of "
                                     "test.cfl: vary xyz O1 0 2147483648"},
        {"vary X_O1 nan 0.1", "The number nan is no finite value below 1e6 in magnitude: line 2 of test.cfl: vary X_O1 "
                              "nan 0.1"},
        {"vary biso -inf 5", "The number -inf is no finite value below 1e6 in magnitude: line 2 of test.cfl: vary biso "
                             "-inf 5"},
        {"vary X_O1 0 0.4 0.01 1e7", "The number 1e7 is no finite value below 1e6 in magnitude: line 2 of test.cfl: "
                                     "vary X_O1 0 0.4 0.01 1e7"},
        {"vary X_O1 -0.10 0.1O 0.02", "The limit or step 0.1O does not read as a number in X_O1 -0.10 0.1O 0.02"},
        {"vary X_O1 -0.10 0.10 0.O2 Occ_Fe2", "The limit or step 0.O2 does not read as a number in X_O1 -0.10 0.10 "
                                              "0.O2 Occ_Fe2"},
    };
    for (const Case& c : cases) {
        Fresh();
        auto a = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"Fe2", {0.3f, 0.2f, 0.1f}}});
        Read({"vary occ Fe2", c.line, "vary occ O1"}, a);
        EXPECT_EQ(Message(), c.message) << c.line;
        EXPECT_EQ(a.Atom[0].X_Code, (Vec3<int>{0, 0, 0})) << c.line;
        EXPECT_EQ(a.Atom[0].Biso_Code, 0) << c.line;
        EXPECT_EQ(a.Atom[0].Occ_Code, 0) << "the reading ends at " << c.line;
        EXPECT_EQ(Vectors.Num_Refined, 1) << c.line;
    }
    // Equal and restraint lines are refused the same way; the reading goes
    // on and the first error stays.
    for (const char* line : {"equa X_O1 X_Fe2 9e18", "dfix 1e39 O1 Fe2", "dfix 1.5 9e18 O1 Fe2"}) {
        Fresh();
        auto a = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"Fe2", {0.3f, 0.2f, 0.1f}}});
        Read({"vary X_O1 X_Fe2", line, "vary occ O1"}, a);
        EXPECT_TRUE(Message().find("is no finite value below 1e6 in magnitude: line 2 of test.cfl: ") !=
                    std::string::npos)
            << line << ": " << Message();
        EXPECT_EQ(a.Atom[1].X_Code[0], 2) << "no follower taken: " << line;
        EXPECT_EQ(Restraints.Num_DFIX, 0) << line;
        EXPECT_EQ(a.Atom[0].Occ_Code, 3) << line;
    }
    // What the limits may be: small, tiny, negative, a label that starts
    // with a digit.
    Fresh();
    auto a = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"1O", {0.3f, 0.2f, 0.1f}}});
    Read({"vary X_O1 -999999 1e-45 0.5", "vary occ 1O"}, a);
    ASSERT_FALSE(ERR_Codes) << Message();
    EXPECT_EQ(Vectors.Refined_Limits[0], (std::array<float, 3>{-999999.0f, std::numeric_limits<float>::denorm_min(), 0.5f}));
    EXPECT_EQ(a.Atom[1].Occ_Code, 2);
}

TEST(ReadRefCodesAtoms, LabelsAreComparedWholeWithoutCase) {
    Fresh();
    auto atoms = Atoms({{"Oxygen1", {0.1f, 0.2f, 0.3f}}, {"Oxygen12", {0.3f, 0.2f, 0.1f}}});
    Read({"vary X_OXYGEN12", "vary occ oxygen1"}, atoms);
    ASSERT_FALSE(ERR_Codes) << Message();
    EXPECT_EQ(atoms.Atom[1].X_Code[0], 1);
    EXPECT_EQ(atoms.Atom[0].X_Code[0], 0);
    EXPECT_EQ(atoms.Atom[0].Occ_Code, 2);
    Read({"vary B_Oxygen"}, atoms);
    EXPECT_EQ(Message(), " Atom label not found for B_Oxygen");
}

TEST(ReadRefCodesAtoms, TheFirstErrorOfAnEqualOrRestraintLineStays) {
    Fresh();
    auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}, {"O2", {0.3f, 0.2f, 0.1f}}});
    Read({"vary xyz O1", "equa X_O1 X_O9", "dfix 1.5 O1 O7", "vary occ O1", "equa X_O1 X_O2", "dfix 1.5 O1 O2"},
         atoms);
    EXPECT_TRUE(ERR_Codes);
    EXPECT_EQ(Message(), " Atom label not found for X_O9");
    // Named with its own line, not with a later one that read.
    EXPECT_EQ(Whole_Message(), " Atom label not found for X_O9 (line 2 of test.cfl)");
    EXPECT_EQ(atoms.Atom[0].Occ_Code, 4);
    EXPECT_EQ(atoms.Atom[1].X_Code[0], 1);
    EXPECT_EQ(Restraints.Num_DFIX, 1);
}

TEST(VectorToAtomParams, ModesAndSigmas) {
    struct Case {
        const char* mode;
        float x, y, sx, sy;
    };
    // x refined with multiplier 1, y tied to it with -0.5; value 0.4, shift
    // 0.02, sigma 0.004; the atom starts at x = 0.1, y = 0.2.
    const Case cases[] = {
        {"V", 0.4f, -0.2f, 0.004f, 0.002f},     {"values", 0.4f, -0.2f, 0.004f, 0.002f},
        {"", 0.12f, 0.19f, 0.004f, 0.002f},     {"shift", 0.12f, 0.19f, 0.004f, 0.002f},
        {"x", 0.1f, 0.2f, 0.004f, 0.002f},
    };
    for (const Case& c : cases) {
        Fresh();
        auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}});
        Set_Codes_Atom(0, "var", 1, 1, {0, 0, 0, 0}, atoms, P1());
        atoms.Atom[0].X_Code[1] = 1;
        atoms.Atom[0].X_Mult[1] = -0.5f;
        Vectors.Refined_Value[0] = 0.4f;
        Vectors.Refined_Shift[0] = 0.02f;
        Vectors.Refined_Sigma[0] = 0.004f;
        if (*c.mode) Vector_To_Atom_Params(atoms, c.mode);
        else Vector_To_Atom_Params(atoms);
        const auto& a = atoms.Atom[0];
        EXPECT_FLOAT_EQ(a.X[0], c.x) << c.mode;
        EXPECT_FLOAT_EQ(a.X[1], c.y) << c.mode;
        EXPECT_FLOAT_EQ(a.X_Sigma[0], c.sx) << c.mode;
        EXPECT_FLOAT_EQ(a.X_Sigma[1], c.sy) << c.mode;  // never negative
        EXPECT_FLOAT_EQ(a.X[2], 0.3f) << c.mode;
        EXPECT_FLOAT_EQ(a.X_Sigma[2], 0.0f) << c.mode;
    }
    // A code above Num_Refined in the third atom: the first two are updated.
    Fresh();
    auto atoms = Atoms({{"A", {0, 0, 0}}, {"B", {0, 0, 0}}, {"C", {0, 0, 0}}});
    Read({"vary occ A", "vary occ B"}, atoms);
    atoms.Atom[2].Occ_Code = 3;
    atoms.Atom[2].Occ_Mult = 1.0f;
    Vectors.Refined_Value[0] = 0.5f;
    Vectors.Refined_Value[1] = 0.6f;
    Vector_To_Atom_Params(atoms, "V");
    EXPECT_EQ(Message(), "Number of Refinable parameters is wrong");
    EXPECT_FLOAT_EQ(atoms.Atom[0].Occ, 0.5f);
    EXPECT_FLOAT_EQ(atoms.Atom[1].Occ, 0.6f);
    EXPECT_FLOAT_EQ(atoms.Atom[2].Occ, 1.0f);
}

TEST(CodeRegistry, RemovalsRenumberEveryRegisteredObject) {
    Fresh();
    auto phase1 = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}});
    auto phase2 = Atoms({{"O1", {0.3f, 0.2f, 0.1f}}});
    NonAtomic_Parameter_List_Type list;
    list.Par = {{1.0f, 0, 0, 0, "Scalef_01"}};
    list.Num_Parameters = 1;
    Read({"vary xyz"}, phase1);
    Read({"vary occ"}, phase2);
    Read_RefCodes_NonAtomic(Lines({"gvary scalefs"}), 1, 1, list);
    ASSERT_EQ(Vectors.Num_Refined, 5);
    Read({"fix X_O1", "equa Y_O1 Z_O1"}, phase1);
    EXPECT_EQ(phase1.Atom[0].X_Code, (Vec3<int>{0, 1, 1}));
    EXPECT_EQ(phase2.Atom[0].Occ_Code, 2);
    EXPECT_EQ(list.Par[0].Code, 3);
    EXPECT_EQ(Name(2), "Occ_O1");
    EXPECT_EQ(Name(3), "Scalef_01");
    Read_RefCodes_NonAtomic(Lines({"gfix all"}), 1, 1, list);
    Read({"fix occ"}, phase2);
    EXPECT_EQ(Vectors.Num_Refined, 1);
    EXPECT_EQ(phase1.Atom[0].X_Code, (Vec3<int>{0, 1, 1}));
}

TEST(ClearRefCodes, EveryCodeAndMultiplierOfTheObjectsGiven) {
    Fresh();
    auto atoms = Atoms({{"O1", {0.1f, 0.2f, 0.3f}}});
    Read({"vary all"}, atoms);
    NonAtomic_Parameter_List_Type list;
    list.Par = {{1.0f, 0, 3, 1.0f, "Scalef"}};
    list.Num_Parameters = 1;
    const int before = Vectors.Num_Refined;
    Clear_RefCodes_Objects(&atoms, nullptr, nullptr, nullptr, nullptr, &list);
    Clear_RefCodes_Objects();
    for (const auto& f : Detail::Fields(atoms.Atom[0])) {
        EXPECT_EQ(*f.code, 0);
        EXPECT_EQ(*f.mult, 0.0f);
    }
    EXPECT_FLOAT_EQ(atoms.Atom[0].X[1], 0.2f);
    EXPECT_EQ(list.Par[0].Code, 0);
    EXPECT_EQ(Vectors.Num_Refined, before);
}

TEST(ClearRefCodes, MagneticAtomsDomainsAndMolecules) {
    LTCX_Atom_Lists::Magnetic_Atom_List_Type mag;
    mag.Atom.resize(1);
    mag.N_Atoms = 1;
    mag.Atom[0].N_Vk = 1;
    mag.Atom[0].SkR_Code[11] = {1, 2, 3};
    mag.Atom[0].Basis_Coef_Mult[11][11] = 1.0f;
    mag.Atom[0].Mag_Phase_Code[5] = 4;
    // On the heap: clang 14 crashes on this type declared in a test body.
    const auto dom_owner = std::make_unique<LTCX_Magnetic_Symmetry::Magnetic_Domain_Type>();
    auto& dom = *dom_owner;
    dom.Num_Domains = 2;
    for (auto& p : dom.Pop_Code) p = {5, 6};
    for (auto& p : dom.Pop_Mult) p = {1.0f, 1.0f};
    LTCX_Molecules::Molecule_Type mol;
    mol.N_Atoms = 0;
    mol.Centre_Numbers = {1, 2, 3};
    mol.S_Codes[2][2] = 1.0f;
    LTCX_Molecules::Molecular_Crystal_Type crystal;
    crystal.N_Free = 2;  // the free atoms were never created: skipped
    crystal.N_Mol = 1;
    crystal.Molecules.resize(1);
    crystal.Molecules[0].N_Atoms = 1;
    crystal.Molecules[0].Atom_Occ_Number = {7};
    crystal.Molecules[0].Atom_Occ_Code = {1.0f};
    Clear_RefCodes_Objects(nullptr, &mag, &dom, &crystal, &mol);
    EXPECT_EQ(mag.Atom[0].SkR_Code[11], (Vec3<int>{0, 0, 0}));
    EXPECT_EQ(mag.Atom[0].Basis_Coef_Mult[11][11], 0.0f);
    EXPECT_EQ(mag.Atom[0].Mag_Phase_Code[5], 0);
    EXPECT_EQ(dom.Pop_Code[1], (std::array<int, 2>{0, 0}));
    EXPECT_EQ(dom.Pop_Code[2], (std::array<int, 2>{5, 6}));  // beyond the number of domains
    EXPECT_EQ(mol.Centre_Numbers, (Vec3<int>{0, 0, 0}));
    EXPECT_EQ(mol.S_Codes[2][2], 0.0f);
    EXPECT_EQ(crystal.Molecules[0].Atom_Occ_Number[0], 0);
    EXPECT_EQ(crystal.Molecules[0].Atom_Occ_Code[0], 0.0f);
}
