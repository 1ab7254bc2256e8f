// The space group, its coset representatives and the little group: the
// values and listing lines the routines must give, and their failures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "irvenna/little_group.hpp"
#include "seitz_op.hpp"

namespace {

using namespace Irvenna;
using Testing::Op;
using LTCX_Math::Vec3;

// Most tests make one Job for one calculation. Where several calls share a Job, the state carries
// its tables and last error from one call to the next, and some tests depend on that.
struct Job {
    std::unique_ptr<Irvenna_State> st = std::make_unique<Irvenna_State>();
    std::ostringstream out, diz;
    // The state keeps a pointer to this object's own diz, so moving a Job would leave Run_Output
    // pointing into the old object. Build it where it is used.
    Job() { st->Run_Output = &diz; }
    bool Calc(const Vec3<float>& k, std::string_view text, bool gen = false,
              std::optional<std::string_view> symbol = std::nullopt, std::string_view label = "GM") {
        // Both streams are emptied but st is not, so a check on the text sees the latest call
        // alone, while a check on the tables can still see what an earlier call left.
        out.str("");
        diz.str("");
        return Calc_Irreps_Gk(*st, out, k, label, text, gen, symbol);
    }
    // The newline put in front lets the first line of the listing match as well. The whole line
    // has to agree, trailing blanks included, and it must be closed by a newline.
    bool Has_Line(const std::string& line) const { return ("\n" + out.str()).find("\n" + line + "\n") != std::string::npos; }
    // rfind with position 0 can match at the start of the line alone, so this is a prefix test.
    // The lines keep the order of the listing, which makes back() the last one printed.
    std::vector<std::string> Lines_Starting(const std::string& head) const {
        std::vector<std::string> found;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);)
            if (l.rfind(head, 0) == 0) found.push_back(l);
        return found;
    }
};

TEST(TranslationPhase, ReducesIntoOneTurnOf24) {
    const Seitz zero = Seitz_Identity();
    // k.t = -0.25 of a turn is 18 twenty-fourths.
    EXPECT_FLOAT_EQ(Translation_Phase({0.25f, 0, 0}, Op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {-24, 0, 0}), zero), 18.0f);
    // Within 1e-4 below a full turn is no phase.
    EXPECT_EQ(Translation_Phase({23.99995f, 0, 0}, Op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}), zero), 0.0f);
    // The product is -0.00005 twenty-fourths, which folds to 23.99995. That is again within the
    // tolerance of a full turn, so exactly 0 is expected rather than a value near 24.
    EXPECT_EQ(Translation_Phase({-0.00005f, 0, 0}, Op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}), zero), 0.0f);
    // 0.5 * 12 + 0.5 * 12 = 12 twenty-fourths, half a turn. It already lies inside the range and
    // must come back unchanged.
    EXPECT_FLOAT_EQ(Translation_Phase({0.5f, 0.5f, 0}, Op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {12, 12, 0}), zero), 12.0f);
}

TEST(TranslationPhase, HandsOverFractionsOfATurn) {
    Job r;
    ASSERT_TRUE(r.Calc({0.5f, 0, 0}, "P n m a")) << r.st->ERR_Irvenna_Mess;
    // x-1/2,y,-z-1/2 carries k.t = -1/4: 18/24 = 0.75.
    const auto& T = r.st->tables;
    // The phase is checked inside a condition, so without this flag the test would pass even if no
    // operator had the translation -1/2 along a.
    bool seen = false;
    for (int i = 1; i <= T.Num_Read_Ops; ++i)
        if (T.Op_Trans_K[std::size_t(i - 1)][0] == -0.5f) {
            EXPECT_FLOAT_EQ(T.Op_Phase_K[std::size_t(i - 1)], 0.75f) << i;
            seen = true;
        }
    EXPECT_TRUE(seen);
}

TEST(Membership, CentredLatticeDecidesForHalfAlongA) {
    // k = (1/2, 0, 0) and diag(-1, 1, 1): d = (-1, 0, 0).
    const Seitz mx = Op({-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0});
    struct Case { const char* symbol; bool member; };
    for (auto c : {Case{"OP", true}, Case{"OA", true}, Case{"MA", true}, Case{"OB", false}, Case{"OC", false},
                   Case{"OF", false}, Case{"OI", false}, Case{"HR", false}, Case{"HP", true}})
        EXPECT_EQ(In_Little_Group({0.5f, 0, 0}, mx, c.symbol), c.member) << c.symbol;
    // The tolerance on d: 0.99995 is the integer 1, 0.9998 is not.
    EXPECT_TRUE(In_Little_Group({-0.499975f, 0, 0}, mx, "OP"));
    // Here mx turns k into 0.4999, so d = 0.9998 misses the integer by 0.0002. The check above
    // misses it by 0.00005, and the two together bracket the tolerance.
    EXPECT_FALSE(In_Little_Group({-0.4999f, 0, 0}, mx, "OP"));
}

TEST(Membership, OrderOfGkFollowsTheLatticeOfTheGroup) {
    // All eight rotations of mmm keep (1/2,0,0) up to h = (-1,0,0), which
    // only the P and A lattices hold.
    struct Case { const char* group; int n_k; };
    // Four of the eight rotations keep x and leave k as it is; the other four flip x and need h =
    // (-1, 0, 0). A lattice that refuses this h therefore leaves 4 operators.
    for (auto c : {Case{"P m m m", 8}, Case{"A m m m", 8}, Case{"B m m m", 4}, Case{"C m m m", 4},
                   Case{"F m m m", 4}, Case{"I m m m", 4}}) {
        Job r;
        ASSERT_TRUE(r.Calc({0.5f, 0, 0}, c.group)) << c.group << r.st->ERR_Irvenna_Mess;
        EXPECT_EQ(r.st->tables.Num_Read_Ops, c.n_k) << c.group;
    }
}

TEST(Membership, LowerCaseLatticeSymbolIsPrintedAsStoredAndTestedInUpperCase) {
    Job r;
    ASSERT_TRUE(r.Calc({0, 0, 0.5f}, "R -3 c")) << r.st->ERR_Irvenna_Mess;
    EXPECT_TRUE(r.Has_Line(" => The lattice symbol is hR")) << r.out.str();
    EXPECT_EQ(r.st->Lattice_Symbol, "HR");
    // -E sends (0,0,1/2) to h = (0,0,-1): no vector of the obverse lattice.
    EXPECT_EQ(r.st->tables.Num_Read_Ops, 6);
    ASSERT_TRUE(r.Calc({0, 0, 1.5f}, "R -3 c"));
    // With k = (0, 0, 3/2) a rotation that reverses z gives h = (0, 0, -3). Since 3 is a multiple
    // of 3, the obverse lattice holds it and all 12 rotations stay, against 6 at l = 1/2.
    EXPECT_EQ(r.st->tables.Num_Read_Ops, 12);
}

TEST(CharPositions, FindsEveryOccurrence) {
    std::array<int, 12> pos{};
    // The sevens stand for positions left by an earlier search; the check on pos[1] fails if the
    // routine writes its hits without clearing the rest.
    pos.fill(7);
    int count = -1;
    Char_Positions("x,y;z", ';', count, pos);
    EXPECT_EQ(count, 1);
    // Positions count from 1: the semicolon is the fourth character of "x,y;z". A 0 can therefore
    // mean an unused entry.
    EXPECT_EQ(pos[0], 4);
    EXPECT_EQ(pos[1], 0);  // the list is cleared first
    Char_Positions("x,y;z", ',', count, pos);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pos[0], 2);
    Char_Positions("x,y;z", 'q', count, pos);
    EXPECT_EQ(count, 0);
    Char_Positions("", ';', count, pos);
    EXPECT_EQ(count, 0);
    Char_Positions(";;;", ';', count, std::span<int>(pos).first(2));  // counted beyond the list
    EXPECT_EQ(count, 3);
}

TEST(Generators, GroupsWithoutGeneratorsByCentringCode) {
    {
        Job r;  // P 1: centring code 1
        ASSERT_TRUE(Get_Coset_Reps(*r.st, r.out, "P 1", false)) << r.st->ERR_Irvenna_Mess;
        EXPECT_TRUE(r.Has_Line(" => Number of generators of space group:   0")) << r.out.str();
        EXPECT_TRUE(r.Lines_Starting(" GEN(").empty());
        EXPECT_EQ(r.st->Num_Coset_Ops, 1);
        EXPECT_EQ(r.Lines_Starting(" (").size(), 1u);
    }
    {
        Job r;  // P -1: centring code 2, the inversion at the origin
        ASSERT_TRUE(Get_Coset_Reps(*r.st, r.out, "P -1", false)) << r.st->ERR_Irvenna_Mess;
        EXPECT_TRUE(r.Has_Line(" => Number of generators of space group:   1"));
        const auto gen = r.Lines_Starting(" GEN(");
        ASSERT_EQ(gen.size(), 1u);
        // The listing pads the operator text with blanks to 50 characters, and those blanks are
        // part of the line compared.
        EXPECT_EQ(gen[0], " GEN(1): " + LTCX_Text::Fixed_Text("-x,-y,-z", 50));
        EXPECT_EQ(r.st->Num_Coset_Ops, 2);
        EXPECT_EQ(r.st->Gen_Records[0], Op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0}));
    }
}

TEST(Generators, InversionOffTheOriginCarriesItsTranslation) {
    Job r;
    ASSERT_TRUE(Get_Coset_Reps(*r.st, r.out, "P 4/n b m:1", false)) << r.st->ERR_Irvenna_Mess;
    const auto& G = r.st->Analysis_SpG;
    ASSERT_EQ(G.Centre_Code, 0);
    // The list counts from 0, so index Num_Ops is the entry just after the first Num_Ops
    // operators. Its translation, turned into 24ths, is what the inversion record has to carry;
    // 1/2 becomes 12.
    const auto& t = G.SymOp[std::size_t(G.Num_Ops)].Translation;
    const Seitz& inv = r.st->Gen_Records[std::size_t(r.st->Num_Gen_Records - 1)];
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(inv(j, j), -1);
        EXPECT_EQ(inv.T(j), std::lround(24.0f * t[std::size_t(j - 1)])) << j;
    }
    // Makes sure the inversion centre lies off the origin. With a zero translation the comparison
    // in the loop would prove nothing.
    EXPECT_NE(inv.T(1) + inv.T(2) + inv.T(3), 0);
    EXPECT_EQ(r.st->Num_Coset_Ops, 16);
}

TEST(CosetReps, TranslationsAreProductsNotReduced) {
    // 2_1 along c and the inversion: E, the screw, -E and -E times the screw.
    Job r;
    ASSERT_TRUE(Get_Coset_Reps(*r.st, r.out, "-x,-y,z+1/2;-x,-y,-z", true)) << r.st->ERR_Irvenna_Mess;
    ASSERT_EQ(r.st->Num_Coset_Ops, 4);
    const auto& c = r.st->Coset_Ops;
    EXPECT_EQ(c[0], Seitz_Identity());
    EXPECT_EQ(c[1], Op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 12}));
    EXPECT_EQ(c[2], Op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0}));
    // The inversion turns the screw's (0, 0, 12) into (0, 0, -12). It stays -12 and is not folded
    // to +12, since the phases are later formed from the translation itself.
    EXPECT_EQ(c[3], Op({1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, -12}));
    EXPECT_TRUE(r.Has_Line("  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: -x,-y,z+1/2;-x,-y,-z")) << r.out.str();
    EXPECT_TRUE(r.Has_Line("  Num          Symmetry-Element                  Eqv. Positions "));
    EXPECT_TRUE(r.Has_Line(" -------------------------------------------------------------- "));
    const auto rows = r.Lines_Starting(" (");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], " (  1)   " + LTCX_Text::Fixed_Text("1", 40) + "x,y,z");
    // The row head " (  4)   " takes 9 characters and the symmetry symbol 40, so the position text
    // begins at index 49.
    EXPECT_EQ(rows[3].substr(49), "x,y,-z-1/2");
}

TEST(CosetReps, GeneratorListPieces) {
    // Three pieces; a last blank piece is counted and handed on like the others.
    Job r;
    ASSERT_TRUE(Get_SpG_Generators(*r.st, r.out, "-x,-y,z ; -x,y,-z;-x,-y,-z   ", true)) << r.st->ERR_Irvenna_Mess;
    // The text is cut at the semicolons without trimming, so the blank after the first one stays
    // at the front of this piece, which is then padded to 30 characters.
    EXPECT_EQ(r.st->Gen_Texts[1], LTCX_Text::Fixed_Text(" -x,y,-z", 30));
    EXPECT_EQ(r.st->Analysis_SpG.Multiplicity, 8);
    Job b;
    EXPECT_FALSE(Get_SpG_Generators(*b.st, b.out, "-x,-y,z;", true));
    // The semicolon at the end opens a second, empty piece. It is stored as 30 blanks and makes
    // the call fail instead of being dropped.
    EXPECT_EQ(b.st->Gen_Texts[1], std::string(30, ' '));
    // More pieces than the eight generator texts hold.
    Job m;
    EXPECT_FALSE(Get_SpG_Generators(*m.st, m.out, "x,y,z;x,y,z;x,y,z;x,y,z;x,y,z;x,y,z;x,y,z;x,y,z;x,y,z", true));
    EXPECT_NE(m.st->ERR_Irvenna_Mess.find("More than 8 generators"), std::string::npos) << m.st->ERR_Irvenna_Mess;
}

TEST(CosetReps, MoreGeneratorRecordsThanTheListHoldsFail) {
    // Five generators kept by the library (2z is redundant) and the
    // inversion: six records for a list of five.
    Job r;
    EXPECT_FALSE(Get_Coset_Reps(*r.st, r.out, "x,-y,-z;-x,y,-z;-x,-y,z;z,x,y;y,x,-z;-x,-y,-z", true));
    EXPECT_NE(r.st->ERR_Irvenna_Mess.find("more than 5 generators: 6"), std::string::npos) << r.st->ERR_Irvenna_Mess;
    // Without the redundant one the group (P m -3 m) is built.
    ASSERT_TRUE(Get_Coset_Reps(*r.st, r.out, "x,-y,-z;-x,y,-z;z,x,y;y,x,-z;-x,-y,-z", true)) << r.st->ERR_Irvenna_Mess;
    EXPECT_EQ(r.st->Num_Coset_Ops, 48);
    // A generator the library refuses: its reason follows the two lines.
    EXPECT_FALSE(Get_Coset_Reps(*r.st, r.out, "x,x,z", true));
    // The rotation of "x,x,z" has two equal rows, so its determinant is 0 and it cannot be a
    // symmetry operation.
    EXPECT_NE(r.st->ERR_Irvenna_Mess.find("determinant"), std::string::npos) << r.st->ERR_Irvenna_Mess;
}

TEST(CosetReps, RedundantGeneratorChangesNothing) {
    std::array<Seitz, 48> list{};
    list[0] = Seitz_Identity();
    // n is the next free position counted from 1, not the number of operators: with the identity
    // alone in the list it is 2, and after the two-fold screw it is 3.
    int n = 2;
    const Seitz two = Op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 12});
    ASSERT_EQ(Extend_Group(two, list, n), Extend_Status::Ok);
    EXPECT_EQ(n, 3);
    // This operator has the rotation of the screw but the translation (6, 0, 0). n stays at 3, so
    // membership in the list goes by the rotation alone.
    ASSERT_EQ(Extend_Group(Op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {6, 0, 0}), list, n), Extend_Status::Ok);
    EXPECT_EQ(n, 3);
}

TEST(CosetReps, ExtensionBeyondTheListOrTheIntegersFails) {
    std::array<Seitz, 4> small{};
    small[0] = Seitz_Identity();
    int n = 2;
    const Seitz six = Op({1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 4});  // 6_1 along c
    EXPECT_EQ(Extend_Group(six, small, n), Extend_Status::Full);
    // The six-fold rotation needs six places and the list has four. On failure n keeps its old
    // value, so the caller's count still describes the group before the call.
    EXPECT_EQ(n, 2);
    std::array<Seitz, 48> list{};
    list[0] = Seitz_Identity();
    n = 2;
    // The rotation leaves z alone, so the translations along c add up in the powers: the square
    // has INT_MAX - 1, which still fits, and the cube goes beyond int.
    EXPECT_EQ(Extend_Group(Op({0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, INT_MAX / 2}), list, n), Extend_Status::Overflow);
}

TEST(LittleGroup, GeneralKGivesTheTrivialGroup) {
    Job r;
    ASSERT_TRUE(r.Calc({0.123f, 0.231f, 0.312f}, "P n m a", false, std::nullopt, "GPxyz")) << r.st->ERR_Irvenna_Mess;
    EXPECT_EQ(r.st->Num_Gen_Found, 0);
    // No generator is found, yet the first generator position names operator 1, the identity, so
    // code that reads Gen_Pos[1] still gets a valid operator.
    EXPECT_EQ(r.st->Gen_Pos[1], 1);
    const auto& T = r.st->tables;
    EXPECT_EQ(T.Num_Read_Irreps, 1);
    EXPECT_EQ(T.Num_Read_Ops, 1);
    EXPECT_EQ(T.Irrep_Dim_K[0], 1);
    EXPECT_EQ(T.Op_Name_K[0], "SYMM_K( 1)");
    EXPECT_EQ(T.Mod(1, 1, 1, 1), 1.0f);
    EXPECT_EQ(T.Irrep_Char_Mod_K[0][0], 1.0f);
    EXPECT_TRUE(r.Has_Line(" The little group can be generated from the following elements: ")) << r.out.str();
    EXPECT_TRUE(r.Lines_Starting("  => GENk(").empty());
    // The label given was "GPxyz"; the heading shows its first two characters.
    EXPECT_TRUE(r.Has_Line(" THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT GP"));
    EXPECT_TRUE(r.Has_Line("  The conventional k-vector is"));
    EXPECT_TRUE(r.Has_Line("     0.12300     0.23100     0.31200"));
    EXPECT_TRUE(r.Has_Line("  Operator of Gk Number( 1): x,y,z"));
    EXPECT_EQ(r.out.str().rfind("\n\n", 0), 0u);  // two blank lines first
}

TEST(LittleGroup, ListingOfP21cAtZ) {
    // Every line of the listing that goes to the caller's stream (the group
    // report goes to the run's output), checked by hand line by line.
    Job r;
    ASSERT_TRUE(r.Calc({0, 0.5f, 0}, "P 21/c", false, std::nullopt, "Z")) << r.st->ERR_Irvenna_Mess;
    std::ifstream golden(std::string(KORVEL_TEST_DATA) + "/p21c_z_listing.txt");
    // Stops here if the data file cannot be opened; otherwise the listing would be compared with
    // an empty text.
    ASSERT_TRUE(golden.good());
    const std::string want((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r.out.str(), want);
    EXPECT_NE(r.diz.str().find("Information on Space Group"), std::string::npos);
}

TEST(LittleGroup, GammaKeepsEveryCosetRepresentative) {
    for (const char* g : {"P n m a", "F d -3 m", "P 63/m m c", "R -3 c"}) {
        Job r;
        ASSERT_TRUE(r.Calc({0, 0, 0}, g)) << g;
        // k = 0 is unchanged by any rotation, so the difference h is 0, a vector of every lattice,
        // and no representative may drop out.
        EXPECT_EQ(r.st->tables.Num_Read_Ops, r.st->Num_Coset_Ops) << g;
    }
}

TEST(LittleGroup, InversionIsAlwaysTheLastGenerator) {
    for (const char* g : {"P -1", "P 21/c", "P n m a", "P 4/n b m:1", "R -3 c", "P 63/m m c", "I a -3 d", "F d -3 m:1"}) {
        Job r;
        ASSERT_TRUE(r.Calc({0, 0, 0}, g)) << g;
        const int n = r.st->Num_Gen_Found;
        ASSERT_GE(n, 1) << g;
        // Gen_Pos is used from index 1 and its values count operators from 1, hence the -1 for
        // Gk_Ops, which starts at 0.
        const Seitz& last = r.st->Gk_Ops[std::size_t(r.st->Gen_Pos[std::size_t(n)] - 1)];
        // Rotations alone are compared, because in a group such as P 4/n b m:1 the inversion
        // carries a translation.
        EXPECT_TRUE(Seitz_Rot_Equal(3, last, Op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0}))) << g;
        const auto gens = r.Lines_Starting("  => GENk(");
        ASSERT_EQ(int(gens.size()), n);
        EXPECT_NE(gens.back().find("-x"), std::string::npos) << gens.back();
        if (n >= 2) {
            EXPECT_TRUE(r.Has_Line(" The little group can be generated from the following " + std::to_string(n) +
                                   " elements:-"));
        }
    }
}

TEST(LittleGroup, MirrorsWithoutInversionEndWithADiagonalMirror) {
    Job r;
    ASSERT_TRUE(r.Calc({0, 0, 0}, "P m m 2")) << r.st->ERR_Irvenna_Mess;
    ASSERT_EQ(r.st->Num_Gen_Found, 2);
    const Seitz& last = r.st->Gk_Ops[std::size_t(r.st->Gen_Pos[2] - 1)];
    EXPECT_TRUE(Seitz_Rot_Equal(3, last, Op({-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0})));
}

TEST(LittleGroup, FailedBuildLeavesThePreviousTablesAsTheyWere) {
    Job r;
    ASSERT_TRUE(r.Calc({0.5f, 0, 0}, "P n m a"));
    // These are copies, not references, so that a failed call that touched the state would show up
    // in the comparisons below.
    const auto tables = r.st->tables;
    const auto group = r.st->Analysis_SpG;
    struct Case { const char* text; bool gen; };
    for (auto c : {Case{"P 9 9 9", false}, Case{"Q n m a", false}, Case{"x,y;foo", true}, Case{"-x,-y,z;x+y", true}}) {
        EXPECT_FALSE(r.Calc({0, 0, 0}, c.text, c.gen)) << c.text;
        EXPECT_TRUE(r.st->ERR_Irvenna);
        const std::string& m = r.st->ERR_Irvenna_Mess;
        EXPECT_NE(m.find(" => Generators of the Space group: " + std::string(c.text) + " not determined!"),
                  std::string::npos) << m;
        EXPECT_NE(m.find(" => Please provide the generators in a XX.in file"), std::string::npos);
        // The inner searches find the first line break after "XX.in", and the outer one starts
        // from there. The group text in the first line of the message thus cannot satisfy this
        // check.
        EXPECT_NE(m.find(c.text, m.find('\n', m.find("XX.in"))), std::string::npos) << m;  // the group text again
        EXPECT_TRUE(r.st->tables == tables) << c.text;
        EXPECT_TRUE(r.st->Analysis_SpG == group) << c.text;
        EXPECT_EQ(r.Lines_Starting("  TRANSLATIONAL").size(), 0u);
    }
    // The symbol form ("ITC") fails the same way.
    EXPECT_FALSE(r.Calc({0, 0, 0}, "P n m a", false, std::string_view("P 7")));
    // The text "P n m a" is a group that builds, so this failure comes from the symbol argument,
    // which takes part in the choice of the group when it is given.
    EXPECT_TRUE(r.st->tables == tables);
}

TEST(LittleGroup, KVectorMustBeFinite) {
    Job r;
    // 1e30 is a finite float and is refused too, so the check limits the size of the components as
    // well as catching NaN and infinity.
    for (const Vec3<float>& k : {Vec3<float>{NAN, 0, 0}, Vec3<float>{0, INFINITY, 0}, Vec3<float>{0, 0, 1e30f}}) {
        EXPECT_FALSE(r.Calc(k, "P n m a"));
        EXPECT_NE(r.st->ERR_Irvenna_Mess.find("The k-vector"), std::string::npos) << r.st->ERR_Irvenna_Mess;
        EXPECT_EQ(r.st->tables.Num_Read_Ops, 0);
        // The refusal comes before anything is listed, and since no call on this Job succeeded the
        // operator count is still 0.
        EXPECT_EQ(r.out.str(), "");
    }
}

TEST(LittleGroup, SuccessClearsThePreviousFailure) {
    Job r;
    EXPECT_FALSE(r.Calc({0, 0, 0}, "P 9 9 9"));
    ASSERT_TRUE(r.Calc({0, 0, 0}, "P 21 3", false, std::string_view("P 21 3")));
    EXPECT_FALSE(r.st->ERR_Irvenna);
    EXPECT_EQ(r.st->tables.Num_Read_Ops, 12);
}

}  // namespace
