// Irreps by extension and induction: the values the method must give, the
// extension matrix, and the failures of a chain or a system that does not
// allow the method.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>
#include <memory>
#include <sstream>

#include "irvenna/little_group.hpp"
#include "seitz_op.hpp"

namespace {

using namespace Irvenna;
using Testing::Op;
using LTCX_Math::Vec3;

std::unique_ptr<Irvenna_State> Calc(const Vec3<float>& k, const char* group) {
    auto st = std::make_unique<Irvenna_State>();
    std::ostringstream out;
    st->Run_Output = &out;
    EXPECT_TRUE(Calc_Irreps_Gk(*st, out, k, "K", group, false)) << group << st->ERR_Irvenna_Mess;
    return st;
}

TEST(ComplexToModPhase, QuadrantsAndRoundingEdges) {
    struct Case { float re, im, mod, phase; };
    for (auto c : {Case{1, 0, 1, 0}, Case{0, 1, 1, 6}, Case{-1, 0, 1, 12}, Case{0, -1, 1, 18},
                   Case{0.5f, 0.8660254f, 1, 4}, Case{-0.5f, -0.8660254f, 1, 16}, Case{0, 0, 0, 0},
                   Case{3, -4, 5, 24 - 0.9272952f / 0.2617994f}}) {
        const Mod_Phase mp = Complex_To_Mod_Phase({c.re, c.im});
        EXPECT_NEAR(mp.mod, c.mod, 1e-6) << c.re << " " << c.im;
        EXPECT_NEAR(mp.phase, c.phase, 2e-4) << c.re << " " << c.im;
    }
    // Close to the real axis the sign of the imaginary part still decides.
    const Mod_Phase below = Complex_To_Mod_Phase({std::cos(0.02f), -std::sin(0.02f)});
    EXPECT_NEAR(below.phase, 24.0f - 0.02f / 0.2617994f, 2e-3);
    // Rounding noise below the axis is no phase.
    EXPECT_EQ(Complex_To_Mod_Phase({1.0f, -1e-8f}).phase, 0.0f);
    // A tiny value whose modulus rounds below its real part.
    const Mod_Phase tiny = Complex_To_Mod_Phase({1e-22f, 0.0f});
    EXPECT_FALSE(std::isnan(tiny.phase));
    EXPECT_EQ(tiny.phase, 0.0f);
}

TEST(Irreps, TrivialGroupHasOneIrrep) {
    auto st = Calc({0.11f, 0.27f, 0.39f}, "P 21 3");
    EXPECT_EQ(st->Num_Gen_Found, 0);
    EXPECT_EQ(st->Irrep_Level, 1);
    EXPECT_EQ(st->irreps.Num_Irreps(1), 1);
    EXPECT_EQ(st->tables.Irrep_Char_Mod_K[0][0], 1.0f);
    EXPECT_EQ(st->tables.Irrep_Char_Phase_K[0][0], 0.0f);
}

TEST(Irreps, OrderTwoScrewSplitsThePhaseOfItsSquare) {
    // G_k = {E, 2_1 along b}; g^2 = (0, 1, 0): phi = 24 k.t = 7.2, so the
    // irreps take phases phi/2 and phi/2 + 12 at g.
    auto st = Calc({0, 0.3f, 0}, "P 1 21 1");
    const auto& T = st->tables;
    ASSERT_EQ(T.Num_Read_Ops, 2);
    ASSERT_EQ(T.Num_Read_Irreps, 2);
    EXPECT_EQ(st->Irrep_Level, 2);  // one generator: the second slot
    EXPECT_NEAR(T.Phase(1, 1, 1, 2) * 24.0f, 3.6f, 1e-4);
    EXPECT_NEAR(T.Phase(1, 1, 2, 2) * 24.0f, 15.6f, 1e-4);
    EXPECT_NEAR(T.Mod(1, 1, 2, 2), 1.0f, 1e-6);
}

TEST(Irreps, DimensionsOfTextbookPoints) {
    struct Case { const char* group; Vec3<float> k; std::vector<int> dims; int level; };
    for (const auto& c : {Case{"F d -3 m", {0, 0, 0}, {1, 1, 1, 1, 2, 2, 3, 3, 3, 3}, 2},
                          Case{"F d -3 m", {0, 1, 0}, {2, 2, 2, 2}, 1},  // diamond X: four 2-dimensional
                          Case{"P 21/c", {0, 0.5f, 0}, {2}, 1},           // sticking at Z
                          Case{"P 63/m m c", {0, 0, 0.5f}, {4, 2, 2}, 1},  // A point
                          Case{"I a -3 d", {1, 0, 0}, {6, 2, 2, 2}, 2}}) {  // induction to dimension 6
        auto st = Calc(c.k, c.group);
        const auto& T = st->tables;
        EXPECT_EQ(std::vector<int>(T.Irrep_Dim_K.begin(), T.Irrep_Dim_K.begin() + T.Num_Read_Irreps), c.dims) << c.group;
        EXPECT_EQ(st->Irrep_Level, c.level) << c.group;
        EXPECT_EQ(st->Irrep_Level, st->Num_Gen_Found % 2 == 1 ? 2 : 1) << c.group;
    }
}

// An extension problem set up by hand: irrep 1 of slot 1, dimension 2, the
// earlier generators at positions 2, 3, ... with D(g^-1 h g) at the
// positions of Conj_Index(2, .).
struct Extension_Case {
    std::unique_ptr<Irvenna_State> st = std::make_unique<Irvenna_State>();
    int next = 2;
    void Put(int x, const std::array<float, 4>& mod, const std::array<float, 4>& phase) {
        auto m = mod.begin();
        auto p = phase.begin();
        for (int a = 1; a <= 2; ++a)
            for (int b = 1; b <= 2; ++b) {
                st->irreps.Mat_Mod(a, b, 1, x, 1) = *m++;
                st->irreps.Mat_Phase(a, b, 1, x, 1) = *p++;
            }
    }
    // A generator h with D(h) = B and D(g^-1 h g) = A.
    void Generator(const std::array<float, 4>& bm, const std::array<float, 4>& bp, const std::array<float, 4>& am,
                   const std::array<float, 4>& ap) {
        const int x = next, y = next + 10;
        Put(x, bm, bp);
        Put(y, am, ap);
        st->Gen_Pos[std::size_t(next - 1)] = x;
        st->Conj_Index[1][std::size_t(x - 1)] = y;
        ++next;
    }
};

TEST(ExtensionMatrix, SolutionsNormalisedOnTheirFirstRow) {
    // Two generators each: D(h) and D(g^-1 h g). sigma_z and sigma_x, each
    // its own conjugate, leave only multiples of E; sigma_z against -sigma_z
    // with sigma_x its own conjugate gives sigma_x. The -1 put at the first
    // free variable fixes the sign; U^2 = E, so (a, b) = (1, 1) and psi = 0.
    using Mat = std::array<float, 4>;
    struct Gen { Mat bm, bp, am, ap; };
    struct Case { std::vector<Gen> gens; std::complex<float> u[2][2]; };
    const Gen sx{{{0, 1, 1, 0}}, {{0, 0, 0, 0}}, {{0, 1, 1, 0}}, {{0, 0, 0, 0}}};
    const Case cases[] = {
        {{Gen{{{1, 0, 0, 1}}, {{0, 0, 0, 12}}, {{1, 0, 0, 1}}, {{0, 0, 0, 12}}}, sx}, {{-1.0f, 0.0f}, {0.0f, -1.0f}}},
        {{Gen{{{1, 0, 0, 1}}, {{0, 0, 0, 12}}, {{1, 0, 0, 1}}, {{12, 0, 0, 0}}}, sx}, {{0.0f, -1.0f}, {-1.0f, 0.0f}}}};
    for (const auto& c : cases) {
        Extension_Case e;
        for (const auto& g : c.gens) e.Generator(g.bm, g.bp, g.am, g.ap);
        Extension_Lead lead{0, 0, -1};
        ASSERT_TRUE(Extension_Matrix(*e.st, 2, 2, 1, 1, 2, lead)) << e.st->ERR_Irvenna_Mess;
        const auto& w = e.st->ext;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                const auto u = std::polar(w.Ext_Mod[std::size_t(i)][std::size_t(j)],
                                          w.Ext_Phase[std::size_t(i)][std::size_t(j)] * 0.2617994f);
                EXPECT_NEAR(std::abs(u - c.u[i][j]), 0.0f, 1e-5) << i << j << " " << u;
            }
        EXPECT_EQ(lead.a, 1);
        EXPECT_EQ(lead.b, 1);
        EXPECT_NEAR(lead.psi, 0.0f, 1e-4);
    }
}

TEST(ExtensionMatrix, ScalarFromTheFirstNonZeroElementOfUq) {
    // sigma_z conjugated into sigma_x and sigma_x into -sigma_z: U is the
    // rotation by 45 degrees, whose square (0 -1; 1 0) is zero at (1, 1)
    // (c^2 - s^2, which only rounding could make non-zero); the scalar of
    // the extension comes from (1, 2).
    Extension_Case e;
    e.Generator({{0, 1, 1, 0}}, {{0, 0, 0, 0}}, {{1, 0, 0, 1}}, {{0, 0, 0, 12}});
    e.Generator({{1, 0, 0, 1}}, {{12, 0, 0, 0}}, {{0, 1, 1, 0}}, {{0, 0, 0, 0}});
    Extension_Lead lead{0, 0, -1};
    ASSERT_TRUE(Extension_Matrix(*e.st, 2, 2, 1, 1, 2, lead)) << e.st->ERR_Irvenna_Mess;
    EXPECT_NEAR(e.st->ext.Ext_Mod[0][0], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(e.st->ext.Ext_Mod[0][1], std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(lead.a, 1);
    EXPECT_EQ(lead.b, 2);
}

TEST(ExtensionMatrix, SystemsWithoutAnInvertibleSolutionFail) {
    using Mat = std::array<float, 4>;
    struct Case { const char* what; Mat bm, bp, am, ap; const char* message; };
    const Case cases[] = {
        // D(h) = E against D(g^-1 h g) = -E: no U but zero.
        {"E against -E", {1, 0, 0, 1}, {0, 0, 0, 0}, {1, 0, 0, 1}, {12, 0, 0, 12}, "full rank"},
        // A nilpotent Jordan block: the first null vector is nilpotent too.
        {"Jordan block", {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, "U^2 has no non-zero element"},
        // diag(1, -1) against diag(-1, 1): any off-diagonal U solves it; the
        // first free variable alone (the only one used) gives a nilpotent U.
        {"first free column", {1, 0, 0, 1}, {0, 0, 0, 12}, {1, 0, 0, 1}, {12, 0, 0, 0}, "U^2 has no non-zero element"}};
    for (const auto& c : cases) {
        Extension_Case e;
        e.Generator(c.bm, c.bp, c.am, c.ap);
        Extension_Lead lead;
        EXPECT_FALSE(Extension_Matrix(*e.st, 1, 2, 1, 1, 2, lead)) << c.what;
        EXPECT_NE(e.st->ERR_Irvenna_Mess.find(c.message), std::string::npos) << c.what << e.st->ERR_Irvenna_Mess;
    }
    // Six generators of dimension 3: 54 equations, beyond the 45 the system
    // holds; and an irrep of dimension 4.
    Extension_Case e;
    Extension_Lead lead;
    EXPECT_FALSE(Extension_Matrix(*e.st, 6, 3, 1, 1, 2, lead));
    EXPECT_NE(e.st->ERR_Irvenna_Mess.find("54 equations"), std::string::npos) << e.st->ERR_Irvenna_Mess;
    EXPECT_FALSE(Extension_Matrix(*e.st, 1, 4, 1, 1, 2, lead));
}

TEST(ExtensionMatrix, RowEchelonAndNullVectorOfASmallSystem) {
    // u1 + 2 u2 = 0 and 2 u1 + 4 u2 + u3 = 0 (equal scaled maxima: the first
    // row is the pivot); free variables u2 and u4: v = (2, -1, 0, 0).
    Extension_Work w;
    w.system[0][0] = 1;
    w.system[0][1] = 2;
    w.system[1][0] = 2;
    w.system[1][1] = 4;
    w.system[1][2] = 1;
    int rank = 0;
    Row_Echelon_Complex(w, 2, 4, rank);
    EXPECT_EQ(rank, 2);
    EXPECT_EQ(w.pivot[0], 1);
    EXPECT_EQ(w.pivot[1], 3);
    ASSERT_EQ(Null_Vector_Matrix(w, 4, rank), 2);
    // U = v / |(v1, v2)| laid out by rows.
    const float n = std::sqrt(5.0f);
    EXPECT_NEAR(w.system[0][0].real(), 2 / n, 1e-6);
    EXPECT_NEAR(w.system[0][1].real(), -1 / n, 1e-6);
    EXPECT_NEAR(std::abs(w.system[1][0]), 0.0f, 1e-6);
    EXPECT_NEAR(std::abs(w.system[1][1]), 0.0f, 1e-6);
}

TEST(IrrepsFailures, ChainsTheMethodCannotUse) {
    const Vec3<float> k{0.5f, 0, 0};
    {
        // A generator of index 4 (a four-fold axis on the identity alone).
        auto st = std::make_unique<Irvenna_State>();
        st->Gk_Ops[0] = Seitz_Identity();
        st->Gk_Ops[1] = Op({0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0});
        st->Gk_Ops[2] = Op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0});
        st->Gk_Ops[3] = Op({0, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 0});
        st->Gen_Pos[0] = 1;
        st->Gen_Pos[1] = 2;
        st->Num_Gen_Found = 1;
        int order = 0;
        EXPECT_FALSE(Irreps_Little_Group(*st, k, 1, 4, order));
        EXPECT_NE(st->ERR_Irvenna_Mess.find("neither 2 nor 3"), std::string::npos) << st->ERR_Irvenna_Mess;
        EXPECT_NE(st->ERR_Irvenna_Mess.find("k = (  0.50000,  0.00000,  0.00000)"), std::string::npos);
    }
    {
        // {E, 2x} is not normal under a three-fold axis along [111].
        auto st = std::make_unique<Irvenna_State>();
        st->Gk_Ops[0] = Seitz_Identity();
        st->Gk_Ops[1] = Op({1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0});
        st->Gk_Ops[2] = Op({0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 0, 0});
        st->Gen_Pos = {1, 2, 3};
        st->Num_Gen_Found = 2;
        int order = 0;
        EXPECT_FALSE(Irreps_Little_Group(*st, k, 2, 6, order));
        EXPECT_NE(st->ERR_Irvenna_Mess.find("matches no element of its subgroup"), std::string::npos)
            << st->ERR_Irvenna_Mess;
    }
}

}  // namespace
