#include "crystal/cell_reduction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "math/math_3d.hpp"

using namespace LTCX_Crystal_Metrics;

namespace {

Cell_Type Make(Vec3<float> l, Vec3<float> a) {
    Cell_Type c;
    EXPECT_TRUE(Set_Crystal_Cell(l, a, c));
    return c;
}

Cell_Type Transformed(const Cell_Type& c, const Mat3<float>& t) {
    Cell_Type n;
    EXPECT_TRUE(Change_Setting_Cell(c, t, n));
    return n;
}

// The Niggli conditions, checked on the metric of the result.
void Expect_Niggli_Form(const Cell_Type& r, const char* what) {
    const double A = r.GD[0][0], B = r.GD[1][1], C = r.GD[2][2];
    const double xi = 2 * r.GD[1][2], eta = 2 * r.GD[0][2], zeta = 2 * r.GD[0][1];
    const double e = 1e-3 * A;
    EXPECT_LE(A, B + e) << what;
    EXPECT_LE(B, C + e) << what;
    EXPECT_LE(std::abs(xi), B + e) << what;
    EXPECT_LE(std::abs(eta), A + e) << what;
    EXPECT_LE(std::abs(zeta), A + e) << what;
    const bool acute = xi > e && eta > e && zeta > e;
    const bool obtuse = xi <= e && eta <= e && zeta <= e;
    EXPECT_TRUE(acute || obtuse) << what;
}

const Mat3<float> Unimodular[] = {
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}}},
    {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
    {{{1, 2, 0}, {0, 1, 1}, {0, 0, 1}}},
    {{{2, 1, 1}, {1, 1, 0}, {1, 0, 1}}},  // det 2-1-1 = ... checked below
};

}  // namespace

TEST(NiggliReduction, FaceCentredCubicGivesTheAllFaceDiagonalForm) {
    // fcc a = 4: primitive vectors (a+c)/2, (a+b)/2, (b+c)/2, every angle 60 degrees.
    const Cell_Type fcc = Make({4, 4, 4}, {90, 90, 90});
    Cell_Type prim;
    Mat3<float> t;
    Get_Primitive_Cell("F", fcc, prim, t);
    // Start from a skewed basis of the same lattice.
    const Cell_Type start = Transformed(prim, {{{1, 1, 0}, {0, 1, 0}, {1, 1, 1}}});
    Niggli_Point p{};
    Cell_Type red;
    Mat3<float> trans{};
    Cell_Type work = start;
    ASSERT_TRUE(Niggli_Cell_Type(work, &p, &red, &trans));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(red.lengths[i], 4 / std::sqrt(2.0), 1e-4);
        EXPECT_NEAR(red.angles[i], 60.0, 1e-3);
    }
    for (float x : p) EXPECT_NEAR(x, 1.0, 1e-4);
    const Cell_Type back = Transformed(start, trans);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.angles[i], 60.0, 0.01);
    EXPECT_EQ(work.lengths, start.lengths);  // the given cell is untouched when reduced_cell is asked for
}

TEST(NiggliReduction, BodyCentredAndTriclinicCellsReduceToOneFormFromAnyStart) {
    struct Case {
        const char* name;
        Cell_Type reference;
    };
    Cell_Type bcc_prim;
    Mat3<float> t;
    Get_Primitive_Cell("I", Make({4, 4, 4}, {90, 90, 90}), bcc_prim, t);
    const Case cases[] = {
        {"bcc", bcc_prim},
        {"triclinic", Make({5.1f, 6.3f, 7.2f}, {81.0f, 77.0f, 69.0f})},
        {"monoclinic", Make({5.0f, 7.0f, 9.0f}, {90, 104, 90})},
        {"hexagonal", Make({3.0f, 3.0f, 5.0f}, {90, 90, 120})},
    };
    for (const auto& c : cases) {
        Cell_Type first;
        bool have = false;
        for (const auto& u : Unimodular) {
            Mat3<int> ui{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) ui[i][j] = int(u[i][j]);
            if (std::abs(LTCX_Math_3D::Determ_A_I(ui)) != 1) continue;
            const Cell_Type start = Transformed(c.reference, u);
            Cell_Type red;
            Mat3<float> trans;
            Cell_Type in = start;
            ASSERT_TRUE(Niggli_Cell_Type(in, nullptr, &red, &trans)) << c.name << ERR_Crys_Mess;
            Expect_Niggli_Form(red, c.name);
            EXPECT_NEAR(red.volume, c.reference.volume, 1e-3 * c.reference.volume) << c.name;
            const Cell_Type back = Transformed(start, trans);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.lengths[i], red.lengths[i], 1e-3) << c.name;
            if (!have) {
                first = red;
                have = true;
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(red.lengths[i], first.lengths[i], 1e-3) << c.name;
                EXPECT_NEAR(red.angles[i], first.angles[i], 1e-2) << c.name;
            }
        }
    }
    // bcc: a sqrt(3)/2 and the tetrahedral angle.
    std::array<float, 6> p{4, 4, 4, 90, 90, 90};
    Cell_Type bcc;
    Get_Primitive_Cell("I", Make({4, 4, 4}, {90, 90, 90}), bcc, t);
    p = {bcc.lengths[0], bcc.lengths[1], bcc.lengths[2], bcc.angles[0], bcc.angles[1], bcc.angles[2]};
    ASSERT_TRUE(Niggli_Cell_Abc(p));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p[i], 2 * std::sqrt(3.0), 1e-4);
        EXPECT_NEAR(p[3 + i], std::acos(-1.0 / 3) * 180 / M_PI, 1e-3);
    }
}

TEST(NiggliReduction, CubicCellIsAlreadyReduced) {
    Cell_Type c = Make({5, 5, 5}, {90, 90, 90});
    Niggli_Point p{};
    Cell_Type red;
    Mat3<float> trans;
    ASSERT_TRUE(Niggli_Cell_Type(c, &p, &red, &trans));
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], 1.0f);
    // The reduction's own basis change: none for a cell already reduced. (The
    // first matrix of a search over +-2 was (-a, -b, c) here, equally valid for
    // this cell but not the one the reduction followed, and such a search can
    // accept a neighbouring cell.)
    const Mat3<float> want{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    EXPECT_EQ(trans, want);
}

TEST(NiggliReduction, RefusedInput) {
    float a = 5, b = 5, c = 5, al = 10, be = 10, ga = 170;
    EXPECT_FALSE(Niggli_Cell_Params(a, b, c, al, be, ga));
    EXPECT_EQ(std::string(ERR_Crys_Mess).substr(0, 44), " The provided angles cannot set a unit cell!");
    al = 60, be = 60, ga = 119;
    EXPECT_TRUE(Niggli_Cell_Params(a, b, c, al, be, ga));
    Niggli_Mat bad{Vec3<float>{-1, 4, 9}, Vec3<float>{0, 0, 0}};
    Init_Err_Crys();
    EXPECT_FALSE(Niggli_Cell_NiggliMat(bad));
    EXPECT_TRUE(ERR_Crys);
    EXPECT_FALSE(Niggli_Cell_Vect({1, 0, 0}, {0, 1, 0}, {1, 1, 0}));
    EXPECT_TRUE(ERR_Crys);
}

TEST(GetTransfmMatrix, FindsTheMatrixOrReportsFailure) {
    const Cell_Type from = Make({5.1f, 6.3f, 7.2f}, {81.0f, 77.0f, 69.0f});
    const Mat3<float> t{{{1, 1, 0}, {0, 1, 0}, {0, 1, 1}}};
    const Cell_Type to = Transformed(from, t);
    Mat3<float> found;
    bool ok = false;
    Get_Transfm_Matrix(from, to, found, ok);
    ASSERT_TRUE(ok);
    const Cell_Type back = Transformed(from, found);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.lengths[i], to.lengths[i], 0.3);
    // A cell of another volume cannot be reached: failure, and no matrix.
    Get_Transfm_Matrix(from, Make({9, 9, 9}, {90, 90, 90}), found, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(found, Mat3<float>{});
}

TEST(ChangeSettingCell, MatrixKindTransposes) {
    const Cell_Type c = Make({4, 5, 6}, {90, 90, 90});
    const Mat3<float> m{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}};  // rows: a+b, b, c; columns: a, a+b, c
    Cell_Type n;
    ASSERT_TRUE(Change_Setting_Cell(c, m, n));
    EXPECT_NEAR(n.lengths[0], std::sqrt(41.0), 1e-5);
    ASSERT_TRUE(Change_Setting_Cell(c, m, n, "IT"));
    EXPECT_NEAR(n.lengths[1], std::sqrt(41.0), 1e-5);
    ASSERT_TRUE(Change_Setting_Cell(c, m, n, "It"));
    EXPECT_NEAR(n.lengths[0], std::sqrt(41.0), 1e-5);
}

TEST(GetPrimitiveCell, CentredLattices) {
    const Cell_Type c = Make({4, 4, 4}, {90, 90, 90});
    Cell_Type p;
    Mat3<float> t;
    Get_Primitive_Cell("I", c, p, t);
    EXPECT_NEAR(p.lengths[2], 2 * std::sqrt(3.0), 1e-5);
    EXPECT_NEAR(p.volume, 32.0, 1e-3);
    Get_Primitive_Cell(" f", c, p, t);
    EXPECT_NEAR(p.volume, 16.0, 1e-3);
    // Obverse rhombohedral centring of a hexagonal cell: three equal edges sqrt(a^2/3 + c^2/9).
    Cell_Type hex;
    ASSERT_TRUE(Set_Crystal_Cell({5, 5, 12}, {90, 90, 120}, hex));
    Get_Primitive_Cell("R", hex, p, t);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.lengths[i], std::sqrt(25.0 / 3 + 144.0 / 9), 1e-4);
    EXPECT_NEAR(p.volume, hex.volume / 3, 1e-2);
    Get_Primitive_Cell("P", c, p, t);
    EXPECT_EQ(p.lengths, c.lengths);
    EXPECT_EQ(t, (Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
}

TEST(GetBasisFromUvw, TetragonalZoneAndZeroAxis) {
    const Cell_Type c = Make({4, 4, 7}, {90, 90, 90});
    Zone_Basis_Type b;
    bool ok = false;
    Get_Basis_From_Uvw(2.0f, {0, 0, 1}, c, b, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b.first_vector, (Vec3<int>{1, 0, 0}));
    EXPECT_EQ(b.second_vector, (Vec3<int>{0, 1, 0}));
    Get_Basis_From_Uvw(8.0f, {1, 1, 0}, c, b, ok, true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b.first_vector[0] + b.first_vector[1], 0);  // [1-10] (5.66) before [001] (7)
    EXPECT_EQ(b.second_vector, (Vec3<int>{0, 0, 1}));
    Get_Basis_From_Uvw(2.0f, {0, 0, 0}, c, b, ok);
    EXPECT_FALSE(ok);
}

// In an oblique cell a short zone vector can need components far beyond
// length/a: with beta = 178 the shortest vectors normal to b are 7a + c
// (1.2295 A) and 13a + 2c (1.7031 A), from sqrt(9 i^2 + 400 k^2 + 120 i k
// cos 178) enumerated over |i|, |k| <= 30. (The axis [060] lifts the search's
// own cap of 3 |u_m| above 13.)
TEST(GetBasisFromUvw, ObliqueCellFindsTheShortestZoneVectors) {
    const Cell_Type c = Make({3, 5, 20}, {90, 178, 90});
    auto len = [](const Vec3<int>& t) {
        return std::sqrt(9.0 * t[0] * t[0] + 400.0 * t[2] * t[2] +
                         120.0 * t[0] * t[2] * std::cos(178 * M_PI / 180));
    };
    Zone_Basis_Type b;
    bool ok = false;
    Get_Basis_From_Uvw(1.75f, {0, 6, 0}, c, b, ok, true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b.first_vector[1], 0);
    EXPECT_NEAR(len(b.first_vector), 1.2295143, 1e-4);
    EXPECT_NEAR(len(b.second_vector), 1.7031206, 1e-4);
}

TEST(NiggliReduction, TransformationBeyondTheSmallSearchRange) {
    // A basis that needs entries up to 4 to return to the reduced cell.
    const Cell_Type ref = Make({5.1f, 6.3f, 7.2f}, {81.0f, 77.0f, 69.0f});
    for (const auto& u :
         {Mat3<float>{{{1, 3, 0}, {0, 1, 0}, {0, 3, 1}}}, Mat3<float>{{{1, 0, 0}, {4, 1, 0}, {3, 1, 1}}}}) {
        const Cell_Type start = Transformed(ref, u);
        Cell_Type in = start, red;
        Mat3<float> trans{};
        Init_Err_Crys();
        ASSERT_TRUE(Niggli_Cell_Type(in, nullptr, &red, &trans)) << ERR_Crys_Mess;
        const Cell_Type back = Transformed(start, trans);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(back.lengths[i], red.lengths[i], 1e-3);
            EXPECT_NEAR(back.angles[i], red.angles[i], 1e-2);
        }
        float maxabs = 0;
        for (const auto& row : trans)
            for (float x : row) maxabs = std::max(maxabs, std::abs(x));
        EXPECT_GT(maxabs, 2.0f);
    }
}

namespace {

using Metric_D = std::array<std::array<double, 3>, 3>;

Metric_D Metric_Of(const std::array<double, 6>& p) {
    const double r = M_PI / 180;
    const double ca = std::cos(p[3] * r), cb = std::cos(p[4] * r), cg = std::cos(p[5] * r);
    return {{{p[0] * p[0], p[0] * p[1] * cg, p[0] * p[2] * cb},
             {p[0] * p[1] * cg, p[1] * p[1], p[1] * p[2] * ca},
             {p[0] * p[2] * cb, p[1] * p[2] * ca, p[2] * p[2]}}};
}

// The cell T G T^T of the rows of T in the input basis, in double.
std::array<double, 6> Applied(const Mat3<float>& t, const Metric_D& g) {
    Metric_D h{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) h[i][j] += double(t[i][k]) * g[k][l] * t[j][l];
    const double a = std::sqrt(h[0][0]), b = std::sqrt(h[1][1]), c = std::sqrt(h[2][2]), d = 180 / M_PI;
    return {a,
            b,
            c,
            std::acos(h[1][2] / (b * c)) * d,
            std::acos(h[0][2] / (a * c)) * d,
            std::acos(h[0][1] / (a * b)) * d};
}

// The matrix must be an integer basis change of determinant +1 that turns
// the input into the reduced cell itself.
// The metric is the single-precision one of the input cell, as the reduction
// receives it; with it an exact T reproduces the reduced cell to rounding.
void Expect_Transforms_Into(const std::array<double, 6>& in, const Cell_Type& red, const Mat3<float>& t,
                            const std::string& what) {
    const Cell_Type start =
        Make({float(in[0]), float(in[1]), float(in[2])}, {float(in[3]), float(in[4]), float(in[5])});
    Metric_D g{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g[i][j] = start.GD[i][j];
    Mat3<int> ti{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            ti[i][j] = int(std::lround(t[i][j]));
            ASSERT_EQ(float(ti[i][j]), t[i][j]) << what;
        }
    ASSERT_EQ(LTCX_Math_3D::Determ_A_I(ti), 1) << what;
    const auto got = Applied(t, g);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], red.lengths[k], 2e-5 * red.lengths[k]) << what << " length " << k;
        EXPECT_NEAR(got[3 + k], red.angles[k], 2e-3) << what << " angle " << k;
    }
}

}  // namespace

// The returned matrix is the basis change the reduction followed. A search
// that accepts any cell within 0.3 (A + degrees) once returned, for this
// input, a matrix that gives 4.031 4.000 (a and b exchanged) for the reduced
// 4.000 4.031 5 (the angles, given to 0.001 degrees, leave gamma at 60.26 or
// 119.74 depending on the zero tolerance; either way T must give it).
TEST(NiggliReduction, TransformationGivesTheReducedCellExactly) {
    const std::array<double, 6> in{6.42262, 6.40312, 16.53028, 159.281, 159.203, 36.637};
    std::array<float, 6> p{};
    for (int k = 0; k < 6; ++k) p[k] = float(in[k]);
    Cell_Type red;
    Mat3<float> t{};
    ASSERT_TRUE(Niggli_Cell_Abc(p, nullptr, &red, &t));
    EXPECT_NEAR(red.lengths[0], 4.000, 2e-3);
    EXPECT_NEAR(red.lengths[1], 4.031, 2e-3);
    EXPECT_NEAR(red.lengths[2], 5.000, 2e-3);
    Expect_Transforms_Into(in, red, t, "issue cell");

    // 2,000 random cells, each hidden behind a random unimodular basis change.
    std::mt19937 rng(2718);
    std::uniform_real_distribution<double> len(2.5, 15.0), ang(60.0, 120.0);
    std::uniform_int_distribution<int> pick(0, 2), mult(-2, 2);
    int done = 0;
    for (int trial = 0; done < 2000; ++trial) {
        const std::array<double, 6> base{len(rng), len(rng), len(rng), ang(rng), ang(rng), ang(rng)};
        const double s = base[3] + base[4] + base[5];
        if (s >= 355 || base[3] + base[4] <= base[5] + 5 || base[3] + base[5] <= base[4] + 5 ||
            base[4] + base[5] <= base[3] + 5)
            continue;
        Mat3<int> u{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        for (int step = 0; step < 6; ++step) {
            const int i = pick(rng), j = (i + 1 + pick(rng) % 2) % 3, f = mult(rng);
            for (int c = 0; c < 3; ++c) u[i][c] += f * u[j][c];
        }
        Mat3<float> uf{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) uf[i][j] = float(u[i][j]);
        const auto in_cell = Applied(uf, Metric_Of(base));
        // Beyond about 40 A the single-precision metric of the start, not the
        // matrix, limits how well the reduced cell is known.
        if (std::max({in_cell[0], in_cell[1], in_cell[2]}) > 40.0) continue;
        std::array<float, 6> q{};
        for (int k = 0; k < 6; ++k) q[k] = float(in_cell[k]);
        std::array<double, 6> given{};
        for (int k = 0; k < 6; ++k) given[k] = q[k];  // what the routine receives
        Cell_Type r;
        Mat3<float> tr{};
        if (!Niggli_Cell_Abc(q, nullptr, &r, &tr)) continue;  // an ill-conditioned start
        Expect_Transforms_Into(given, r, tr, "random cell " + std::to_string(trial));
        if (::testing::Test::HasFailure()) break;
        ++done;
    }
    EXPECT_EQ(done, 2000);
}
