#include "symmetry/nonconventional.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "math/fixed_text.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

const Mat3<float> Identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

Space_Group_Type Group(const char* s) {
    Space_Group_Type g;
    Set_SpaceGroup(s, g);
    EXPECT_FALSE(ERR_Symm) << s << ERR_Symm_Mess;
    return g;
}

}  // namespace

TEST(SettingInfo, TextOfRowsAndColumns) {
    const Mat3<float> m = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
    std::string s;
    Get_Setting_Info(m, {0, 0, 0.5f}, s);
    EXPECT_EQ(s, "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2)");
    std::string t;
    const Mat3<float> mt = {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}};
    Get_Setting_Info(mt, {0, 0, 0.5f}, t, "IT");
    EXPECT_EQ(t, s);
    Get_Setting_Info(mt, {0, 0, 0.5f}, t, "It");  // mixed case reads rows
    EXPECT_EQ(t, "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,1/2)");
    Get_Setting_Info(m, {0, 0, 0.5f}, t, {}, 10);
    EXPECT_EQ(t, "a'=a+b, b'");
}

TEST(NonConventional, IdentityKeepsTheGroup) {
    const auto g = Group("P 1 21/c 1");
    NS_Space_Group_Type n;
    Setting_Change_NonConv(Identity, {0, 0, 0}, g, n);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(n.Multiplicity, 4);
    EXPECT_EQ(n.HM_Symbol, "P121/c1");
    EXPECT_EQ(n.Hall_Symbol, "From:" + g.Hall_Symbol);
    EXPECT_EQ(n.Centre_Code, 2);
    EXPECT_EQ(n.Lattice_Type, "P");
    EXPECT_EQ(n.Setting_Text, "a'=a, b'=b, c'=c  -> Origin: (0,0,0) det:   1.00");
    // -P, then the screw of operator 2 with its intrinsic translation
    EXPECT_EQ(n.Gen_Hall_Symbol, "-P 2(0,1/2,0)");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(n.SymopSymb[i], g.SymopSymb[i]);
}

TEST(NonConventional, CellChanges) {
    // c' = 2c: the new cell holds (0,0,1/2) as centring, twice the operators.
    {
        const auto g = Group("P 1 21/c 1");
        const Mat3<float> m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}};
        NS_Space_Group_Type n;
        Setting_Change_NonConv(m, {0, 0, 0}, g, n);
        ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
        EXPECT_EQ(n.Lattice_Type, "Z");
        ASSERT_EQ(n.Num_Lattice, 2);
        EXPECT_FLOAT_EQ(n.Latt_trans[1][2], 0.5f);
        EXPECT_EQ(n.Multiplicity, 8);
        // the glide x,-y+1/2,z+1/2 becomes x,-y+1/2,z+1/4, and x,-y+1/2,z+3/4 with the centring
        int glides = 0;
        for (const auto& t : n.SymopSymb) glides += t == "x,-y+1/2,z+1/4" || t == "x,-y+1/2,z+3/4";
        EXPECT_EQ(glides, 2);
        // a left-handed doubled cell finds the same centring
        const Mat3<float> neg = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -2}}};
        NS_Space_Group_Type n2;
        Setting_Change_NonConv(neg, {0, 0, 0}, g, n2);
        ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
        EXPECT_EQ(n2.Num_Lattice, 2);
        EXPECT_EQ(n2.Multiplicity, 8);
    }
    // I 4/m m m to its primitive cell (det 1/2): the centring becomes a lattice vector.
    {
        const auto g = Group("I 4/m m m");
        const Mat3<float> m = {{{-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}}};
        NS_Space_Group_Type n;
        Setting_Change_NonConv(m, {0, 0, 0}, g, n);
        ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
        EXPECT_EQ(n.Lattice_Type, "P");
        EXPECT_EQ(n.Num_Lattice, 1);
        EXPECT_EQ(n.Multiplicity, 16);
        EXPECT_EQ(n.Centre_Code, 2);
        Space_Group_Type back;
        Copy_NS_SpG_to_SpG(n, back);
        EXPECT_FALSE(ERR_Symm);
        EXPECT_EQ(back.Multiplicity, 16);
    }
    // a singular matrix
    {
        const auto g = Group("P 1");
        const Mat3<float> m = {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}};
        NS_Space_Group_Type n;
        Setting_Change_NonConv(m, {0, 0, 0}, g, n);
        EXPECT_TRUE(ERR_Symm);
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_Symm_Mess)), "Inversion Matrix Failed on: Setting_Change_NonConv");
        EXPECT_EQ(n, NS_Space_Group_Type{});
    }
}

TEST(NonConventional, CentreAfterOriginShift) {
    const auto g = Group("P -1");
    NS_Space_Group_Type n;
    // (1/2,0,0) is an inversion centre of P -1: it becomes the origin
    Setting_Change_NonConv(Identity, {0.5f, 0, 0}, g, n);
    EXPECT_EQ(n.Centre_Code, 2);
    EXPECT_EQ(n.Centre_Text, "Centric, -1 at (0,0,0)");
    // (1/4,0,0) is not: the centre at 0 is at -1/4 there, equivalent to 1/4
    Setting_Change_NonConv(Identity, {0.25f, 0, 0}, g, n);
    EXPECT_EQ(n.Centre_Code, 0);
    EXPECT_FLOAT_EQ(n.Centre_Coord[0], 0.25f);
    EXPECT_EQ(n.SymopSymb[1], "-x+1/2,-y,-z");
    EXPECT_EQ(n.Gen_Hall_Symbol, "P -1(1/4,0,0)");
}

TEST(NonConventional, CopyOnlyIntegralRotations) {
    // a' = 2a in P 4: the fourfold becomes (0,-1/2,0; 2,0,0; 0,0,1)
    const auto g = Group("P 4");
    const Mat3<float> m = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    NS_Space_Group_Type n;
    Setting_Change_NonConv(m, {0, 0, 0}, g, n);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    Space_Group_Type s;
    Copy_NS_SpG_to_SpG(n, s);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(s, Space_Group_Type{});

    // an entry of 1.5 is no integer either
    NS_Space_Group_Type h;
    h.Multiplicity = 1;
    h.SymOp.resize(1);
    h.SymOp[0].Rotation = {{{1.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Copy_NS_SpG_to_SpG(h, s);
    EXPECT_TRUE(ERR_Symm);

    // a unimodular change copies, rotations rounded
    const auto p = Group("P 1 21/c 1");
    const Mat3<float> u = {{{1, 0, 1}, {0, 1, 0}, {0, 0, 1}}};
    Setting_Change_NonConv(u, {0, 0, 0}, p, n);
    Copy_NS_SpG_to_SpG(n, s);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(s.Multiplicity, 4);
    EXPECT_EQ(s.SymopSymb, n.SymopSymb);
    // -x,-z: a'=a+c turns the twofold along b into -x,y+1/2,-z in the new cell too
    EXPECT_EQ(s.SymOp[1].Rotation, (Mat3<int>{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
}
