#include "symmetry/orbits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "symmetry/tabulated_rotations.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

Space_Group_Type Build(std::string_view text) {
    Space_Group_Type g;
    Set_SpaceGroup(text, g);
    EXPECT_FALSE(ERR_Symm) << text << ERR_Symm_Mess;
    return g;
}

Mat3<int> M(std::string_view t) {
    Mat3<int> r{};
    Read_Xsym(t, 1, r);
    return r;
}

// b as a symmetric matrix from the six components.
using B6 = std::array<double, 6>;
std::array<std::array<double, 3>, 3> Tensor(const B6& b) {
    return {{{b[0], b[3], b[4]}, {b[3], b[1], b[5]}, {b[4], b[5], b[2]}}};
}

// Components from the codes with independent values for the free ones.
B6 From_Codes(const std::array<int, 6>& codes, const std::array<float, 6>& mult) {
    const B6 free = {0.0123, 0.0217, 0.0311, 0.0041, 0.0057, 0.0069};
    B6 b{};
    for (int j = 0; j < 6; ++j) b[j] = mult[j] * free[codes[j] - 1];
    return b;
}

}  // namespace

TEST(Multiplicity, GeneralSpecialAndCentredPositions) {
    const Space_Group_Type p1 = Build("P -1");
    EXPECT_EQ(Get_Multip_Pos({0.1f, 0.2f, 0.3f}, p1), 2);
    EXPECT_FLOAT_EQ(Get_Occ_Site({0.1f, 0.2f, 0.3f}, p1), 1.0f);
    EXPECT_EQ(Get_Multip_Pos({0, 0, 0}, p1), 1);
    EXPECT_FLOAT_EQ(Get_Occ_Site({0.5f, 0.5f, 0.5f}, p1), 0.5f);
    const Space_Group_Type fm3m = Build("F m -3 m");
    EXPECT_EQ(Get_Multip_Pos({0.1213f, 0.2372f, 0.0461f}, fm3m), 192);
    EXPECT_EQ(Get_Multip_Pos({0.1f, 0.2f, 0.3f}, fm3m), 96);    // on the twofold axis x,-z+1/2,-y+1/2
    EXPECT_EQ(Get_Multip_Pos({0, 0, 0}, fm3m), 4);              // 4a
    EXPECT_EQ(Get_Multip_Pos({0.25f, 0.25f, 0.25f}, fm3m), 8);  // 8c
    EXPECT_EQ(Get_Multip_Pos({0.1f, 0, 0}, fm3m), 24);          // 24e
    EXPECT_FLOAT_EQ(Get_Occ_Site({0, 0, 0}, Space_Group_Type{}), 0.0f);
}

TEST(Orbit, CentringImagesSymmetricRangeAndRoom) {
    const Space_Group_Type i222 = Build("I 2 2 2");
    std::vector<Vec3<float>> orb(16);
    std::vector<int> idx(16);
    int mult = 0;
    Get_Orbit({0.1f, 0.2f, 0.3f}, i222, mult, orb, idx);
    EXPECT_EQ(mult, 8);
    EXPECT_EQ(idx[0], 1);
    Get_Orbit({0.1f, 0.2f, 0.3f}, i222, mult, orb, idx, true);
    EXPECT_EQ(mult, 4);
    Get_Orbit({0.9f, 0.2f, 0.3f}, Build("P 1"), mult, orb, {}, false, true);
    EXPECT_NEAR(orb[0][0], -0.1f, 1e-6f);
    std::vector<Vec3<float>> small(3);
    Get_Orbit({0.1f, 0.2f, 0.3f}, i222, mult, small);
    EXPECT_TRUE(ERR_Symm);  // no write past the caller's array
    EXPECT_EQ(mult, 3);
}

TEST(Stabilizer, OperatorsAndShifts) {
    const Space_Group_Type p1 = Build("P -1");
    std::vector<int> idx(8);
    std::vector<Vec3<float>> shift(8);
    int order = 0;
    Get_Stabilizer({0, 0, 0}, p1, order, idx, shift);
    EXPECT_EQ(order, 2);
    EXPECT_EQ(idx[1], 2);
    EXPECT_EQ(shift[1], (Vec3<float>{0, 0, 0}));
    Get_Stabilizer({0.5f, 0, 0}, p1, order, idx, shift);
    EXPECT_EQ(order, 2);
    EXPECT_EQ(shift[1], (Vec3<float>{1, 0, 0}));
}

TEST(SubOrbits, IdentityOnlyGivesEachPointItsOwnLabel) {
    const Space_Group_Type g = Build("P 21/c");
    std::vector<Vec3<float>> orb(4);
    std::vector<int> sub(4);
    int mult = 0;
    const std::vector<int> ident = {1, 0};
    Get_SubOrbits({0.1f, 0.2f, 0.3f}, g, ident, mult, orb, sub);
    ASSERT_EQ(mult, 4);
    EXPECT_EQ(sub, (std::vector<int>{1, 2, 3, 4}));
    // Under the twofold screw the orbit splits in two pairs.
    const std::vector<int> screw = {1, 2, 0};
    Get_SubOrbits({0.1f, 0.2f, 0.3f}, g, screw, mult, orb, sub);
    EXPECT_EQ(sub, (std::vector<int>{1, 1, 2, 2}));
}

TEST(WyckoffOrbit, TextsOfAPosition) {
    const Space_Group_Type g = Build("P 21/c");
    std::vector<std::string> texts(8);
    int n = 0;
    Wyckoff_Orbit(g, "  0,0,0", n, texts);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(texts[0], "0,0,0");
    EXPECT_EQ(texts[1], "0,1/2,1/2");
    Wyckoff_Orbit(g, "   ", n, texts);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(texts[0], "");
}

TEST(SymBRelations, IdentityAndTwofold) {
    std::array<int, 6> codes{};
    std::array<float, 6> mult{};
    Sym_B_Relations_Op(M("x,y,z"), codes, mult);
    EXPECT_EQ(codes, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 1, 1, 1}));
    Sym_B_Relations_St("-x,-y,z", codes, mult);
    EXPECT_FALSE(ERR_Symm);
    EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 1, 0, 0}));
}

// With exp(-h'bh) the displacement tensor of an image is R b R^T: a
// threefold axis along c on hexagonal axes ties b11 = b22 = 2 b12.
TEST(SymBRelations, ThreefoldOnHexagonalAxes) {
    std::array<int, 6> codes{};
    std::array<float, 6> mult{};
    Sym_B_Relations_Op(M("-y,x-y,z"), codes, mult);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    const B6 b = From_Codes(codes, mult);
    EXPECT_NEAR(b[0], b[1], 1e-9);
    EXPECT_NEAR(b[1], 2.0 * b[3], 1e-9);
    EXPECT_NE(b[3], 0.0);
    EXPECT_EQ(b[4], 0.0);
    EXPECT_EQ(b[5], 0.0);
    EXPECT_NE(b[2], 0.0);
    // In codes: b22 = b11, b12 = b11 / 2.
    EXPECT_EQ(codes, (std::array<int, 6>{1, 1, 3, 1, 5, 6}));
    EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 0.5f, 0, 0}));
    // A fourfold along z: b11 = b22, b12 = b13 = b23 = 0; the cubic threefold ties all.
    Sym_B_Relations_St("-y,x,z", codes, mult);
    EXPECT_EQ(codes, (std::array<int, 6>{1, 1, 3, 4, 5, 6}));
    EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 0, 0, 0}));
    Sym_B_Relations_St("z,x,y", codes, mult);
    EXPECT_EQ(codes, (std::array<int, 6>{1, 1, 1, 4, 4, 4}));
    EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 1, 1, 1}));
}

// For every tabulated rotation the constrained tensor is invariant, R b R^T = b.
TEST(SymBRelations, ConstrainedTensorIsInvariantForEveryRotation) {
    const auto& table = Rotation_Table();
    for (int n = 0; n < 36; ++n) {
        for (int sign : {1, -1}) {
            Mat3<int> r = table[n];
            for (auto& row : r)
                for (int& v : row) v *= sign;
            std::array<int, 6> codes{};
            std::array<float, 6> mult{};
            Sym_B_Relations_Op(r, codes, mult);
            ASSERT_FALSE(ERR_Symm) << n + 1 << ERR_Symm_Mess;
            // Free components: 6 for 1 and -1, 4 for a twofold axis or mirror,
            // 2 for axes of order 3, 4 and 6 (symmetric tensors invariant under R).
            int nfree = 0;
            for (int j = 0; j < 6; ++j) nfree += codes[j] == j + 1 && mult[j] == 1.0f;
            const int order = std::abs(Axes_Rotation(r));
            EXPECT_EQ(nfree, order == 1 ? 6 : order == 2 ? 4 : 2) << "row " << n + 1;
            const auto t = Tensor(From_Codes(codes, mult));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    double v = 0.0;
                    for (int a = 0; a < 3; ++a)
                        for (int b = 0; b < 3; ++b) v += r[i][a] * t[a][b] * r[j][b];
                    EXPECT_NEAR(v, t[i][j], 1e-9) << "row " << n + 1 << " sign " << sign;
                }
        }
    }
}

// A site that is no number (a refinement that diverged) or lies a million
// cells away is brought back by no operator: general, never a division by
// an empty stabiliser.
TEST(Stabilizer, NonFiniteAndFarSitesAreGeneral) {
    const Space_Group_Type g = Build("F m -3 m");
    std::vector<int> idx(192);
    std::vector<Vec3<float>> shift(192);
    for (const Vec3<float>& x : {Vec3<float>{std::nanf(""), 0, 0}, Vec3<float>{0, INFINITY, 0}, Vec3<float>{3.0e7f, 0, 0}}) {
        EXPECT_EQ(Get_Multip_Pos(x, g), 192);
        int order = 0;
        Get_Stabilizer(x, g, order, idx, shift);
        EXPECT_EQ(order, 1);
        EXPECT_EQ(idx[0], 1);
    }
}

namespace {

// Site_Multiplicities gives Get_Multip_Pos's numbers on every tabulated
// setting: at random places, on the points each rotation of finite order
// fixes (the mean of a place's images under its powers), and beside them
// at 0.5, 1.4 and 1.6 times the site tolerance (the single-precision test
// of a general position has 1.5 times it of slack).
TEST(Site_Multiplicities, GetMultipPosOnEverySettingAtGeneralAndSpecialPlaces) {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    unsigned state = 12345u;
    const auto uniform = [&] { return float((state = state * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
    int settings = 0, specials = 0;
    for (const auto& row : LTCX_Symmetry_Tables::Spgr_Info) {
        Space_Group_Type g;
        Set_SpaceGroup(Trimmed(row.Hall_Symbol), g, {}, std::nullopt, "HAL");
        if (ERR_Symm || g.Multiplicity < 1) continue;
        ++settings;
        const Site_Multiplicities mult(g);
        std::vector<Vec3<float>> places;
        for (int k = 0; k < 8; ++k) places.push_back({uniform(), uniform(), uniform()});
        for (int m = 1; m < g.Multiplicity && m < 24; ++m) {
            // The mean of x's images under the powers of operator m, while
            // they come back to x's own cell within six steps.
            const Vec3<float> x{uniform(), uniform(), uniform()};
            Vec3<float> y = x;
            std::array<double, 3> sum{x[0], x[1], x[2]};
            int order = 1;
            for (; order <= 6; ++order) {
                y = ApplySO(g.SymOp[std::size_t(m)], y);
                if (std::fabs(y[0] - x[0]) + std::fabs(y[1] - x[1]) + std::fabs(y[2] - x[2]) < 1e-5f) break;
                for (int i = 0; i < 3; ++i) sum[std::size_t(i)] += y[std::size_t(i)];
            }
            if (order > 6) continue;
            const Vec3<float> fixed{float(sum[0] / order), float(sum[1] / order), float(sum[2] / order)};
            places.push_back(fixed);
            for (const float f : {0.5f, 1.4f, 1.6f})
                places.push_back({fixed[0] + f * Site_Tolerance, fixed[1], fixed[2] - 0.3f * f * Site_Tolerance});
            ++specials;
        }
        for (const auto& x : places)
            ASSERT_EQ(mult(x), Get_Multip_Pos(x, g)) << row.Hall_Symbol << " at " << x[0] << " " << x[1] << " " << x[2];
    }
    EXPECT_GT(settings, 500);
    EXPECT_GT(specials, 2000);
}

}  // namespace
