#include "symmetry/generator_symbols.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

Space_Group_Type Group_Of(const std::string& hm, const std::vector<std::string>& ops) {
    Space_Group_Type g;
    g.HM_Symbol = hm;
    g.SymopSymb = ops;
    g.Multiplicity = static_cast<int>(ops.size());
    return g;
}

}  // namespace

TEST(GeneratorsFromSymbol, TriclinicP1HasNoGenerators) {
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    std::array<std::string, 5> gen{"keep", "keep", "", "", ""};
    std::array<int, 5> ind{7, 7, 7, 7, 7};
    int ngen = -1;
    Get_Generators_from_SpGSymbol(g, gen, ind, ngen);
    EXPECT_EQ(ngen, 0);
    EXPECT_EQ(gen[0], "keep");
    for (int v : ind) EXPECT_EQ(v, 0);
}

TEST(GeneratorsFromSymbol, ScrewAndGlideOfP21c) {
    // Identity, twofold screw, inversion, glide: parts "21" (taken as "2") and "c".
    auto g = Group_Of("P 1 21/c 1", {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"});
    std::array<std::string, 5> gen{};
    std::array<int, 5> ind{};
    int ngen = 0;
    Get_Generators_from_SpGSymbol(g, gen, ind, ngen);
    EXPECT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    ASSERT_EQ(ngen, 2);
    EXPECT_EQ(ind[0], 2);
    EXPECT_EQ(ind[1], 4);
    EXPECT_EQ(gen[0], "-x,y+1/2,-z+1/2");
    EXPECT_EQ(gen[1], "x,-y+1/2,z+1/2");
}

TEST(GeneratorsFromSymbol, ChoiceSuffixIgnoredAndMirrorsDistinct) {
    Space_Group_Type a, b;
    Set_SpaceGroup("R -3 m:H", a);
    Set_SpaceGroup("R -3 m:R", b);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    std::array<std::string, 5> gen{};
    std::array<int, 5> ind{};
    int na = 0, nb = 0;
    Get_Generators_from_SpGSymbol(a, gen, ind, na);
    EXPECT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    Get_Generators_from_SpGSymbol(b, gen, ind, nb);
    EXPECT_EQ(na, 2);  // "-3" and "m"
    EXPECT_EQ(nb, 2);

    Space_Group_Type pmmm;
    Set_SpaceGroup("P m m m", pmmm);
    int n = 0;
    Get_Generators_from_SpGSymbol(pmmm, gen, ind, n);
    ASSERT_EQ(n, 3);
    EXPECT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_NE(ind[0], ind[1]);
    EXPECT_NE(ind[1], ind[2]);
    EXPECT_NE(ind[0], ind[2]);
}

TEST(GeneratorsFromSymbol, RotationIsNotTakenByRotoinversion) {
    // The -4 comes first: the part "4" must still take the fourfold rotation.
    auto g = Group_Of("P 4/m", {"x,y,z", "y,-x,-z", "-y,x,z", "x,y,-z"});
    std::array<std::string, 5> gen{};
    std::array<int, 5> ind{};
    int ngen = 0;
    Get_Generators_from_SpGSymbol(g, gen, ind, ngen);
    ASSERT_EQ(ngen, 2);
    EXPECT_EQ(ind[0], 3);
    EXPECT_EQ(ind[1], 4);
}

TEST(GeneratorsFromSymbol, MissingElementOrShortArraysReported) {
    // No operator is a mirror: the part stays 0 with a blank text, never read out of bounds.
    auto g = Group_Of("P 2/m", {"x,y,z", "-x,y,-z"});
    std::array<std::string, 5> gen{"", "old", "", "", ""};
    std::array<int, 5> ind{};
    int ngen = 0;
    Get_Generators_from_SpGSymbol(g, gen, ind, ngen);
    EXPECT_TRUE(ERR_Symm);
    ASSERT_EQ(ngen, 2);
    EXPECT_EQ(ind[0], 2);
    EXPECT_EQ(ind[1], 0);
    EXPECT_EQ(gen[1], "");

    Space_Group_Type pmmm;
    Set_SpaceGroup("P m m m", pmmm);
    std::array<std::string, 2> small{};
    std::array<int, 2> sind{};
    Get_Generators_from_SpGSymbol(pmmm, small, sind, ngen);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(ngen, 3);
    EXPECT_NE(sind[0], 0);
    EXPECT_NE(sind[1], 0);
}

TEST(GeneratorSymbol, HandCheckedCases) {
    struct Case {
        std::vector<std::string> gen;
        const char* symb;
    };
    const Case cases[] = {
        // lattice part first: only the rest are operators
        {{"-C", "-x,y,-z", "x,-y,z"}, "-C 2 m"},
        {{"P", "-y,x,z"}, "P 4"},
        {{"I", "-x,-y,z", "-y,x,-z"}, "I 2 -4-"},  // only a "+" sense is dropped
        // centring among the operators gives the letter and no token
        {{"x+1/2,y+1/2,z", "-x,-y,z"}, "C 2"},
        {{"-x,-y,-z", "-y,x,z"}, "-P 4"},
        {{"x+1/2,y+1/2,z", "-x,-y,-z", "-x,y,-z"}, "-C 2"},
        // screw parts kept with their translation, sense dropped
        {{"-x,-y+1/2,z+1/2"}, "P 2(0,0,1/2)"},
        {{"-y,x,z+1/4"}, "P 4(0,0,1/4)"},
        {{"y,-x+y,-z"}, "P -3"},
        {{"-y,x-y,z"}, "P 3"},
        // inversion off the origin: letter first, centre at half the translation
        {{"-x+1/2,-y,-z", "-x,y,-z"}, "P 2 -1(1/4,0,0)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get_GenSymb_from_Gener(c.gen, static_cast<int>(c.gen.size())), c.symb) << c.gen[0];
    }
    std::vector<std::string> one{"-C", "-x,y,-z"};
    EXPECT_EQ(Get_GenSymb_from_Gener(one, 2, 4), "-C 2");
    EXPECT_EQ(Get_GenSymb_from_Gener(one, 2, 3), "-C");
    EXPECT_EQ(Get_GenSymb_from_Gener(one, 9), "-C 2");  // count bounded by the list
}
