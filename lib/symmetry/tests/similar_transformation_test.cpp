#include "symmetry/similar_transformation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "math/fixed_text.hpp"
#include "symmetry/operator_algebra.hpp"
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

bool Has(const Space_Group_Type& g, const std::string& t) {
    for (int i = 0; i < g.Multiplicity; ++i)
        if (g.SymopSymb[i] == t) return true;
    return false;
}

}  // namespace

TEST(SimilarTransformation, IdentityRebuildsTheGroup) {
    const auto g = Group("P 1 21/c 1");
    Space_Group_Type n;
    Similar_Transf_SG(Identity, {0, 0, 0}, g, n);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_TRUE(Spgr_Equal(n, g));
    EXPECT_EQ(n.Setting_Text, "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");
}

TEST(SimilarTransformation, CentredCellAndImposedLattice) {
    // P 4/m m m on a'=a+b, b'=-a+b: the doubled cell is C-centred, 32 operators.
    const auto g = Group("P 4/m m m");
    const Mat3<float> m = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
    Space_Group_Type n;
    Similar_Transf_SG(m, {0, 0, 0}, g, n);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(n.Lattice_Type, "C");
    EXPECT_EQ(n.Multiplicity, 32);
    EXPECT_TRUE(Has(n, "-y,x,z"));
    EXPECT_TRUE(Has(n, "x+1/2,y+1/2,z"));

    // P 1 21/c 1 with C imposed: the C translation joins the group.
    const auto p = Group("P 1 21/c 1");
    Similar_Transf_SG(Identity, {0, 0, 0}, p, n, {}, "C");
    EXPECT_EQ(n.Multiplicity, 8);
    // "P" or an unknown letter adds no centring.
    Similar_Transf_SG(Identity, {0, 0, 0}, p, n, {}, "c");
    EXPECT_EQ(n.Multiplicity, 4);
}

TEST(SimilarTransformation, OriginOnACentreGivesAZeroInversion) {
    const auto g = Group("P -1");
    Space_Group_Type n;
    Similar_Transf_SG(Identity, {0.5f, 0.5f, 0}, g, n);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_TRUE(Has(n, "-x,-y,-z"));
    EXPECT_EQ(n.Centre_Code, 2);
}

TEST(SimilarTransformation, SmallerGroupIsReported) {
    // Rhombohedral axes: the threefold z,x,y mixes the axes and is not used.
    const auto g = Group("R -3 m:R");
    Space_Group_Type n;
    Similar_Transf_SG(Identity, {0, 0, 0}, g, n);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_LT(n.Multiplicity, g.Multiplicity);
    EXPECT_NE(std::string(ERR_Symm_Mess).find("Smaller group"), std::string::npos) << ERR_Symm_Mess;
    EXPECT_NE(std::string(ERR_Symm_Mess).find("z,x,y"), std::string::npos) << ERR_Symm_Mess;

    // A quarter shift in a monoclinic group: the screw's translations are no longer 0 or 1/2.
    const auto p = Group("P 1 21/c 1");
    Similar_Transf_SG(Identity, {0.125f, 0, 0}, p, n);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_LT(n.Multiplicity, 4);

    // singular matrix
    const Mat3<float> s = {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}};
    Similar_Transf_SG(s, {0, 0, 0}, p, n);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_Symm_Mess)), "Inversion Matrix Failed on: similar_SG");
    EXPECT_EQ(n, Space_Group_Type{});
}

TEST(SimilarTransformation, NearlyDoubledCellStillComplete) {
    // The C cell of P 4/m m m written with a rounding error (det 1.99999).
    const auto g = Group("P 4/m m m");
    const Mat3<float> m = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 0.999995f}}};
    Space_Group_Type n;
    Similar_Transf_SG(m, {0, 0, 0}, g, n);
    EXPECT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(n.Lattice_Type, "C");
    EXPECT_EQ(n.Multiplicity, 32);
}
