#include "magnetic/k_vectors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "crystal/reflections.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_K_Vectors;
using LTCX_Crystallographic_Symmetry::ERR_Symm;
using LTCX_Crystallographic_Symmetry::ERR_Symm_Mess;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
using LTCX_Math::Mat3;

namespace {

Space_Group_Type Group(const std::string& symbol) {
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(ERR_Symm) << symbol << " " << ERR_Symm_Mess;
    return g;
}

int Considered(const Space_Group_Type& g) { return g.Centre_Code == 1 ? g.Num_Ops : 2 * g.Num_Ops; }

std::string Slurp(const std::string& name) {
    std::ifstream in(std::filesystem::path(KORVEL_TEST_DATA) / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The star and cosets checked from their definition, independently of the
// order in which Set_Group_K met them: G_k fixes k, arms are images of k and
// pairwise inequivalent, each coset maps k onto its arm, every operator
// considered stands in exactly one coset.
void Expect_Consistent(const Group_K_Type& gk, const Vec3<float>& k, const std::string& what) {
    const auto& g = gk.Parent_Group;
    const std::string lat = g.Lattice_Type;
    const int n = Considered(g);
    EXPECT_EQ(gk.Num_Gk_Ops * gk.Num_Arms, n) << what;
    std::multiset<int> seen;
    for (int m = 1; m <= gk.Num_Arms; ++m) {
        int count = 0;
        for (int j = 1; j <= Max_Arms && gk.Coset_Ops[j - 1][m - 1] != 0; ++j, ++count) {
            const int op = gk.Coset_Ops[j - 1][m - 1];
            seen.insert(op);
            const Vec3<float> h = LTCX_Reflections_Utilities::Hr_R(k, g.SymOp[op - 1].Rotation);
            EXPECT_TRUE(K_Equiv_Modulo_Lattice(h, gk.Star_Arms[m - 1], lat)) << what << " arm " << m;
        }
        EXPECT_EQ(count, gk.Num_Gk_Ops) << what << " arm " << m;
        for (int m2 = 1; m2 < m; ++m2)
            EXPECT_FALSE(K_Equiv_Modulo_Lattice(gk.Star_Arms[m - 1], gk.Star_Arms[m2 - 1], lat)) << what;
    }
    EXPECT_EQ(int(seen.size()), n) << what;
    EXPECT_EQ(int(std::set<int>(seen.begin(), seen.end()).size()), n) << what;
    for (int i = 1; i <= gk.Num_Gk_Ops; ++i) EXPECT_EQ(gk.Op_Numerals[i - 1], gk.Coset_Ops[i - 1][0]) << what;
    EXPECT_EQ(gk.Op_Numerals[0], 1);
    EXPECT_EQ(gk.Star_Arms[0], k);
}

}  // namespace

TEST(KEquivMinusK, ParityOfTwiceKByCentring) {
    struct Case {
        Vec3<float> k;
        const char* lattice;
        bool equivalent;
    };
    const float eps_out = 0.5f + 1.0e-5f;  // 2k off an integer by 2.0e-5: beyond the tolerance
    const float eps_in = 0.5f + 2.5e-6f;   // by 5.0e-6: within it
    for (const Case& c : {Case{{0.5f, 0, 0}, "P", true},       Case{{0.5f, 0, 0}, "C", false},
                          Case{{0.5f, 0, 0}, "I", false},      Case{{0.5f, 0, 0}, "F", false},
                          Case{{0.5f, 0.5f, 0}, "C", true},    Case{{0.5f, 0.5f, 0}, "c", true},
                          Case{{0, 0.5f, 0.5f}, "A", true},    Case{{0.5f, 0, 0.5f}, "B", true},
                          Case{{0.5f, 0.5f, 0}, "B", false},   Case{{0.5f, 0.5f, 0.5f}, "F", true},
                          Case{{0.5f, 0.5f, 0.5f}, "f", true}, Case{{0.5f, 0.5f, 0.5f}, "I", false},
                          Case{{0.5f, 0.5f, 0}, "I", true},    Case{{0, 0, 1.5f}, "R", true},
                          Case{{0, 0, 0.5f}, "R", false},      Case{{1.0f / 3, 1.0f / 3, 0}, "R", false},
                          Case{{0, 0, 1.5f}, "r", true},       Case{{0.3f, 0, 0}, "P", false},
                          Case{{0, 0, 0}, "X", false},         Case{{0, 0, 0}, "", false},
                          Case{{eps_out, 0, 0}, "P", false},   Case{{eps_in, 0, 0}, "P", true},
                          Case{{-0.5f, 0, 0}, "p", true}})
        EXPECT_EQ(K_Equiv_Minus_K(c.k, c.lattice), c.equivalent)
            << c.k[0] << " " << c.k[1] << " " << c.k[2] << " " << c.lattice;
}

TEST(KEquivModuloLattice, DifferenceMustBeAReciprocalLatticeVector) {
    EXPECT_TRUE(K_Equiv_Modulo_Lattice({0.25f, 0, 0}, {1.25f, 0, 0}, "P"));
    EXPECT_FALSE(K_Equiv_Modulo_Lattice({0.25f, 0, 0}, {1.25f, 0, 0}, "I"));  // (1,0,0) odd sum
    EXPECT_TRUE(K_Equiv_Modulo_Lattice({0.25f, 0, 0}, {1.25f, 1, 0}, "I"));
    // Obverse rhombohedral centring on hexagonal axes: -h+k+l = 3n.
    EXPECT_FALSE(K_Equiv_Modulo_Lattice({0, 0, 0}, {1, 1, 1}, "R"));
    EXPECT_TRUE(K_Equiv_Modulo_Lattice({0, 0, 0}, {1, 0, 1}, "R"));
    EXPECT_FALSE(K_Equiv_Modulo_Lattice({0, 0, 0}, {0, 0, 1}, "R"));
    EXPECT_TRUE(K_Equiv_Modulo_Lattice({0, 0, 0}, {0, 0, 3}, "R"));
    // Components far beyond any integer type keep their parity.
    EXPECT_TRUE(K_Equiv_Modulo_Lattice({0, 0, 0}, {4.0e10f, 0, 0}, "F"));
    EXPECT_FALSE(K_Equiv_Modulo_Lattice({0, 0, 0}, {4.0e10f, 1, 0}, "F"));
}

// Stars and little groups of the Brillouin-zone tables of the cubic groups.
TEST(SetGroupK, StarsAndLittleGroupsOfCubicPoints) {
    struct Case {
        const char* group;
        Vec3<float> k;
        int arms, order;
        bool k_is_minus_k;
    };
    for (const Case& c :
         {Case{"P m -3 m", {0.5f, 0, 0}, 3, 16, true}, Case{"P m -3 m", {0.5f, 0.5f, 0}, 3, 16, true},
          Case{"P m -3 m", {0.5f, 0.5f, 0.5f}, 1, 48, true}, Case{"P m -3 m", {0.1f, 0, 0}, 6, 8, false},
          Case{"P m -3 m", {0.11f, 0.23f, 0.37f}, 48, 1, false}, Case{"F m -3 m", {0, 1, 0}, 3, 16, true},
          Case{"F m -3 m", {0.5f, 0.5f, 0.5f}, 4, 12, true}, Case{"P 4 3 2", {0.1f, 0, 0}, 6, 4, false}}) {
        const Space_Group_Type g = Group(c.group);
        Group_K_Type gk;
        Set_Group_K(c.k, g, gk, true);
        EXPECT_FALSE(ERR_KVec);
        EXPECT_EQ(gk.Num_Arms, c.arms) << c.group << " " << c.k[0];
        EXPECT_EQ(gk.Num_Gk_Ops, c.order) << c.group << " " << c.k[0];
        EXPECT_EQ(gk.K_Is_Minus_K, c.k_is_minus_k) << c.group;
        Expect_Consistent(gk, c.k, c.group);
    }
}

TEST(SetGroupK, CosetIdentityOverAllGroups) {
    const std::vector<Vec3<float>> ks = {
        {0, 0, 0},          {0.5f, 0, 0},        {0, 0.5f, 0}, {0, 0, 0.5f}, {0.5f, 0.5f, 0},
        {0.5f, 0.5f, 0.5f}, {0.3f, 0, 0},        {0, 0.3f, 0}, {0, 0, 0.3f}, {1.0f / 3, 1.0f / 3, 0},
        {0.2f, 0.2f, 0.2f}, {0.1f, 0.2f, 0.35f}, {0, 1, 0}};
    for (int n = 1; n <= 230; ++n) {
        const Space_Group_Type g = Group(std::to_string(n));
        for (const auto& k : ks) {
            Group_K_Type gk;
            Set_Group_K(k, g, gk);
            Expect_Consistent(gk, k, std::to_string(n));
            for (int i = gk.Num_Gk_Ops + 1; i <= Max_Numerals; ++i) ASSERT_EQ(gk.Op_Numerals[i - 1], 0) << n;
        }
    }
}

TEST(SetGroupK, MinusKInStarAndExtension) {
    // k = 0 anywhere: all operators, one arm, k equivalent to -k.
    const Space_Group_Type p2m = Group("P 1 2/m 1");
    Group_K_Type gk;
    Set_Group_K({0, 0, 0}, p2m, gk);
    EXPECT_EQ(gk.Num_Gk_Ops, 4);
    EXPECT_EQ(gk.Num_Arms, 1);
    EXPECT_TRUE(gk.K_Is_Minus_K);

    // P2/m, k = (0,0,0.3): G_k = {1, m_y}; -k is the arm of the twofold and
    // of the inversion, appended only when the extension is asked for, by
    // presence, even as false.
    Set_Group_K({0, 0, 0.3f}, p2m, gk);
    EXPECT_EQ(gk.Num_Gk_Ops, 2);
    EXPECT_EQ(gk.Num_Arms, 2);
    EXPECT_FALSE(gk.K_Is_Minus_K);
    EXPECT_TRUE(gk.Minus_K_In_Star);
    EXPECT_EQ(gk.Op_Numerals[2], 0);
    for (std::optional<bool> ext : {std::optional<bool>(true), std::optional<bool>(false)}) {
        Set_Group_K({0, 0, 0.3f}, p2m, gk, ext);
        EXPECT_EQ(gk.Num_Gk_Ops, 2);
        EXPECT_EQ(gk.Op_Numerals[2], gk.Coset_Ops[0][1]);
        EXPECT_EQ(gk.Op_Numerals[3], gk.Coset_Ops[1][1]);
        EXPECT_NE(gk.Op_Numerals[3], 0);
        EXPECT_EQ(gk.Op_Numerals[4], 0);
    }

    // Acentric: P 2 with k along the axis has no operator taking k onto -k.
    const Space_Group_Type p2 = Group("P 1 2 1");
    Set_Group_K({0, 0.3f, 0}, p2, gk, true);
    EXPECT_FALSE(gk.Minus_K_In_Star);
    EXPECT_FALSE(gk.K_Is_Minus_K);
    EXPECT_EQ(gk.Num_Gk_Ops, 2);
    EXPECT_EQ(gk.Op_Numerals[2], 0);
    Set_Group_K({0, 0, 0.3f}, p2, gk, true);
    EXPECT_TRUE(gk.Minus_K_In_Star);
    EXPECT_EQ(gk.Num_Arms, 2);
}

TEST(SetGroupK, IncompleteRecordIsReported) {
    Space_Group_Type g = Group("P m -3 m");
    g.SymOp.resize(10);
    Group_K_Type gk;
    Set_Group_K({0.1f, 0, 0}, g, gk);
    EXPECT_TRUE(ERR_KVec);
    EXPECT_EQ(gk.Num_Gk_Ops, 0);
    EXPECT_FALSE(Hkl_Equiv_Gk({1, 0, 0}, {1, 0, 0}, gk));
    Set_Group_K({0.1f, 0, 0}, Space_Group_Type{}, gk);
    EXPECT_TRUE(ERR_KVec);
    Set_Group_K({std::nanf(""), 0, 0}, Group("P m -3 m"), gk);
    EXPECT_TRUE(ERR_KVec);
    EXPECT_EQ(gk.Num_Arms, 0);
    Set_Group_K({0.1f, 0, 0}, Group("P m -3 m"), gk);
    EXPECT_FALSE(ERR_KVec);
}

TEST(HklEquivGk, ImagesUnderGkAndFriedelPairs) {
    // P 2 (acentric, code 1), k = 0: G_k = {1, 2_y}.
    Group_K_Type gk;
    Set_Group_K({0, 0, 0}, Group("P 1 2 1"), gk);
    EXPECT_TRUE(Hkl_Equiv_Gk({1, 2, 3}, {-1, 2, -3}, gk));
    EXPECT_FALSE(Hkl_Equiv_Gk({1, 2, 3}, {1, -2, 3}, gk));
    EXPECT_TRUE(Hkl_Equiv_Gk({1, 2, 3}, {1, -2, 3}, gk, true));
    EXPECT_FALSE(Hkl_Equiv_Gk({1, 2, 3}, {1, -2, 3}, gk, false));
    // k not equivalent to -k: no Friedel pairs.
    Set_Group_K({0, 0, 0.3f}, Group("P 1 2 1"), gk);
    EXPECT_FALSE(Hkl_Equiv_Gk({1, 2, 3}, {-1, -2, -3}, gk, true));
    // A group with the inversion at the origin (code 2) never tests -h: its
    // G_k holds the inversion where it belongs.
    Set_Group_K({0, 0, 0.3f}, Group("P 1 2/m 1"), gk);
    EXPECT_FALSE(Hkl_Equiv_Gk({1, 2, 3}, {-1, -2, -3}, gk, true));
    EXPECT_TRUE(Hkl_Equiv_Gk({1, 2, 3}, {1, -2, 3}, gk, true));
    EXPECT_FALSE(Hkl_Equiv_Gk({1, 2, 3}, {1, 2, 3}, Group_K_Type{}));
}

TEST(SetSpaceGroupGk, KeepsProductsWithTheInversion) {
    // P2/m, k = (0,0,0.3): the mirror (numeral 4, after the inversion) is in
    // G_k while the inversion is not.
    Group_K_Type gk;
    Set_Group_K({0, 0, 0.3f}, Group("P 1 2/m 1"), gk);
    Space_Group_Type gs;
    Set_SpaceGroup_Gk(gk, gs);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(gs.Multiplicity, 2);
    EXPECT_EQ(gs.Point_Group, "m");
    const Mat3<int> mirror_y{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    EXPECT_TRUE(gs.SymOp[1].Rotation == mirror_y);

    // With the extension the coset of -k joins: P2/m again.
    Set_Group_K({0, 0, 0.3f}, Group("P 1 2/m 1"), gk, true);
    Set_SpaceGroup_Gk(gk, gs, true);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(gs.Multiplicity, 4);

    // Pm-3m at X: 4/mmm with the fourfold axis along a.
    Set_Group_K({0.5f, 0, 0}, Group("P m -3 m"), gk);
    Set_SpaceGroup_Gk(gk, gs);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(gs.Multiplicity, 16);
    EXPECT_EQ(gs.Point_Group, "4/mmm");
    const Mat3<int> four_x{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
    bool has_four_x = false;
    for (const auto& op : gs.SymOp) has_four_x = has_four_x || op.Rotation == four_x;
    EXPECT_TRUE(has_four_x);

    // G_k = {1} of a primitive group is P1.
    Set_Group_K({0.1f, 0.2f, 0.35f}, Group("P 1"), gk);
    Set_SpaceGroup_Gk(gk, gs);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(gs.Multiplicity, 1);
}

TEST(SetSpaceGroupGk, CentringFromEitherCaseAndBuilderFailure) {
    Space_Group_Type im3m = Group("I m -3 m");
    for (const char* letter : {"I", "i"}) {
        im3m.Lattice_Type = letter;
        Group_K_Type gk;
        Set_Group_K({0, 0, 0}, im3m, gk);
        Space_Group_Type gs;
        Set_SpaceGroup_Gk(gk, gs);
        ASSERT_FALSE(ERR_Symm) << letter << ERR_Symm_Mess;
        EXPECT_EQ(gs.Num_Lattice, 2) << letter;
        EXPECT_EQ(gs.Multiplicity, 96) << letter;
    }
    // A group of k that was never built gives no generators: the builder's
    // failure is left in ERR_Symm.
    Space_Group_Type gs;
    Set_SpaceGroup_Gk(Group_K_Type{}, gs);
    EXPECT_TRUE(ERR_Symm);
}

TEST(WriteGroupK, ReportsByteForByte) {
    struct Case {
        const char* group;
        Vec3<float> k;
        const char* golden;
    };
    for (const Case& c : {Case{"P m -3 m", {0.5f, 0, 0}, "kvec_pm-3m_x.txt"},
                          Case{"P m -3 m", {0, 0, 0}, "kvec_pm-3m_gamma.txt"},
                          Case{"P 1 2/m 1", {0, 0, 0}, "kvec_p2m_gamma.txt"},
                          Case{"P 1 2 1", {0, 0, 0.3f}, "kvec_p2_k.txt"}}) {
        Group_K_Type gk;
        Set_Group_K(c.k, Group(c.group), gk, true);
        std::ostringstream out;
        Write_Group_K(gk, out);
        EXPECT_EQ(out.str(), Slurp(c.golden)) << c.golden;
    }
}

TEST(WriteGroupK, ArmLabelsFromTenOnHaveNoTrailingBlank) {
    Group_K_Type gk;
    Set_Group_K({0.11f, 0.23f, 0.37f}, Group("P m -3 m"), gk);
    std::ostringstream out;
    Write_Group_K(gk, out);
    const std::string text = out.str();
    EXPECT_NE(text.find("           k_9  = ("), std::string::npos);
    EXPECT_NE(text.find("           k_10 = ("), std::string::npos);
    EXPECT_NE(text.find("           k_48 = ("), std::string::npos);
    // Built without the extension: the second half of the numerals is 0.
    EXPECT_NE(text.find("operators:  {  1,  0 }\n"), std::string::npos);
    // A single numeral closes without a blank.
    Set_Group_K({0.11f, 0.23f, 0.37f}, Group("P 1"), gk);
    std::ostringstream p1;
    Write_Group_K(gk, p1);
    EXPECT_NE(p1.str().find("operators:  {  1}\n"), std::string::npos);
}
