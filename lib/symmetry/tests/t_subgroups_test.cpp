#include "symmetry/t_subgroups.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

std::set<std::string> Texts(const Space_Group_Type& g) {
    std::set<std::string> s;
    for (int i = 0; i < g.Multiplicity; ++i) s.insert(std::string(LTCX_Text::Trimmed(g.SymopSymb[i])));
    return s;
}

bool Subset(const std::set<std::string>& a, const std::set<std::string>& b) {
    for (const auto& t : a)
        if (!b.count(t)) return false;
    return true;
}

}  // namespace

// Maximal t-subgroups correspond one to one to the maximal subgroups of the
// point group (every subgroup listed, conjugates counted separately, as the
// tables of maximal subgroups list them).
TEST(TSubgroups, MaximalCountsAndTrueSubgroups) {
    struct Case {
        const char* group;
        int maximal;
    };
    const Case cases[] = {
        {"P 1", 0},        // 1 has no proper subgroup
        {"P -1", 1},       // -1: 1
        {"P 4", 1},        // 4: 2
        {"P 2 2 2", 3},    // 222: the three twofold axes
        {"P 1 2/m 1", 3},  // 2/m: 2, m, -1
        {"C 1 2/c 1", 3},  // the same point group, the C centring kept
        {"P -3", 2},       // -3: 3, -1
        {"P 2 3", 5},      // 23: 222, and 3 along the four body diagonals
        {"P m m m", 7},    // mmm: 222, mm2 along x, y, z, 2/m along x, y, z
        {"P 4/m m m", 7},  // 4/mmm: 4/m, 422, 4mm, -42m, -4m2, mmm on the axes, mmm on the diagonals
        {"P 6/m m m", 10}, // 6/mmm: 6/m, 622, 6mm, -6m2, -62m, -3m1, -31m, mmm in three orientations
        {"P m -3 m", 10},  // m-3m: m-3, 432, -43m, 4/mmm along x, y, z, -3m along the four diagonals
        {"F m -3 m", 10},  // the same point group with the F lattice
    };
    for (const auto& c : cases) {
        Space_Group_Type g;
        Set_SpaceGroup(c.group, g);
        ASSERT_FALSE(ERR_Symm) << c.group << ERR_Symm_Mess;
        std::vector<Space_Group_Type> subs(120);
        int n = 0;
        Get_T_Subgroups(g, subs, n, nullptr);
        ASSERT_FALSE(ERR_Symm) << c.group << ERR_Symm_Mess;
        const auto parent = Texts(g);
        std::vector<std::set<std::string>> sets;
        for (int k = 0; k < n; ++k) {
            const auto& h = subs[k];
            ASSERT_GT(h.Multiplicity, 0);
            const auto s = Texts(h);
            EXPECT_TRUE(Subset(s, parent)) << c.group << " " << k;
            EXPECT_EQ(g.Multiplicity % h.Multiplicity, 0) << c.group;
            // keeps every lattice translation of the parent
            EXPECT_EQ(h.Num_Lattice, g.Num_Lattice) << c.group;
            // closed under products
            for (int a = 0; a < h.Multiplicity; ++a)
                for (int b = 0; b < h.Multiplicity; ++b) {
                    const auto p = Sym_Prod(h.SymOp[a], h.SymOp[b]);
                    bool found = false;
                    for (int q = 0; q < h.Multiplicity && !found; ++q)
                        found = Equiv_SymOp(p, h.SymOp[q], "P");
                    ASSERT_TRUE(found) << c.group << " subgroup " << k;
                }
            for (const auto& t : sets) EXPECT_NE(t, s) << c.group << " listed twice";
            sets.push_back(s);
        }
        // the parent is among them, and the lattice group
        int parents = 0, lattice = 0;
        for (const auto& s : sets) {
            parents += s == parent;
            lattice += static_cast<int>(s.size()) == g.Num_Lattice;
        }
        EXPECT_EQ(parents, 1) << c.group;
        EXPECT_EQ(lattice, 1) << c.group;
        int maximal = 0;
        for (const auto& s : sets) {
            if (s == parent) continue;
            bool covered = false;
            for (const auto& k : sets)
                if (k != parent && k != s && k.size() > s.size() && Subset(s, k)) covered = true;
            maximal += !covered;
        }
        EXPECT_EQ(maximal, c.maximal) << c.group;
    }
}

TEST(TSubgroups, OrderForP2mAndMembership) {
    // x,y,z; -x,y,-z; -x,-y,-z; x,-y,z: lattice group, with -1, 2, 2/m, m.
    Space_Group_Type g;
    Set_SpaceGroup("P 1 2/m 1", g);
    ASSERT_EQ(g.Multiplicity, 4);
    std::vector<Space_Group_Type> subs(10);
    int n = 0;
    LTCX_Math::Matrix<int> member;
    Get_T_Subgroups(g, subs, n, &member);
    ASSERT_EQ(n, 5);
    const int mult[] = {1, 2, 2, 4, 2};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(subs[k].Multiplicity, mult[k]) << k;
    EXPECT_TRUE(Spgr_Equal(subs[3], g));
    ASSERT_EQ(member.rows(), 4u);
    ASSERT_EQ(member.cols(), 10u);
    // every operator of a subgroup is marked, wherever it sits in the subgroup's list
    for (int j = 0; j < n; ++j) {
        int marked = 0;
        for (int i = 0; i < 4; ++i) {
            marked += member(i, j);
            if (member(i, j)) {
                EXPECT_TRUE(Texts(subs[j]).count(g.SymopSymb[i]));
            }
        }
        EXPECT_EQ(marked, subs[j].Multiplicity) << j;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(member(i, 3), 1);
}

TEST(TSubgroups, FullListReportedAndMembershipStillSet) {
    Space_Group_Type g;
    Set_SpaceGroup("P 1 2/m 1", g);
    std::vector<Space_Group_Type> subs(1);
    int n = -1;
    LTCX_Math::Matrix<int> member;
    Get_T_Subgroups(g, subs, n, &member);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(member.rows(), 4u);
    EXPECT_EQ(member(0, 0), 1);
    EXPECT_EQ(member(1, 0), 0);
}

TEST(TSubgroups, Intersection) {
    Space_Group_Type a, b;
    Set_SpaceGroup("P m m m", a);
    Set_SpaceGroup("P 4/m m m", b);
    Space_Group_Type one[] = {a};
    Space_Group_Type r;
    Set_Intersection_SPG(one, r);
    EXPECT_TRUE(Spgr_Equal(r, a));
    // P m m m lies in P 4/m m m in these settings: the intersection is P m m m
    Space_Group_Type two[] = {b, a};
    Set_Intersection_SPG(two, r);
    EXPECT_TRUE(Spgr_Equal(r, a));
    // P 21/c and P 2/m share the inversion only
    Space_Group_Type p21c, p2m;
    Set_SpaceGroup("P 1 21/c 1", p21c);
    Set_SpaceGroup("P 1 2/m 1", p2m);
    Space_Group_Type pair[] = {p21c, p2m};
    Set_Intersection_SPG(pair, r);
    EXPECT_EQ(r.Multiplicity, 2);
}
