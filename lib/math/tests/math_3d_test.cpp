/*
 * Exercises the 3 x 3 vector and matrix routines: cross and tensor products, determinants,
 * inverses, rotations in degrees and the tolerance setting. Algebraic identities are tested on
 * seeded random input, and sign and index conventions on small cases with known answers. Matrices
 * are indexed row first, and the complex products must not conjugate. Singular inverses return a
 * zero matrix and raise a shared flag, which has to be cleared before the next check relies on it.
 */
#include "math/math_3d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

using namespace LTCX_Math_3D;

namespace {

template <class T>
Mat3<T> Mul(const Mat3<T>& a, const Mat3<T>& b) {
    // The braces set all elements to zero, which the accumulation below needs.
    Mat3<T> c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

Mat3<double> Random_Matrix(std::mt19937& gen) {
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    Mat3<double> a;
    for (auto& row : a)
        for (auto& x : row) x = u(gen);
    return a;
}

}  // namespace

TEST(Math3DCrossProduct, IsOrthogonalToBothFactorsAndAntisymmetric) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int n = 0; n < 200; ++n) {
        const Vec3<double> a{u(gen), u(gen), u(gen)}, b{u(gen), u(gen), u(gen)};
        const Vec3<double> c = Cross_Product_Dp(a, b), d = Cross_Product_Dp(b, a);
        EXPECT_NEAR(detail::Dot(c, a), 0.0, 1e-12);
        EXPECT_NEAR(detail::Dot(c, b), 0.0, 1e-12);
        // Exact equality is justified: exchanging the factors turns p - q into q - p, and these
        // round to opposite values.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c[k], -d[k]);
        // |a x b|^2 = |a|^2 |b|^2 - (a.b)^2 (Lagrange)
        EXPECT_NEAR(detail::Dot(c, c), detail::Dot(a, a) * detail::Dot(b, b) - std::pow(detail::Dot(a, b), 2),
                    1e-9);
    }
}

TEST(Math3DCrossProduct, EveryMemberFollowsTheRightHandRule) {
    EXPECT_EQ(Cross_Product_In({1, 0, 0}, {0, 1, 0}), (Vec3<int>{0, 0, 1}));
    EXPECT_EQ(Cross_Product_Sp({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}), (Vec3<float>{1.0f, 0.0f, 0.0f}));
    using C = std::complex<double>;
    const C i(0.0, 1.0);
    // No conjugation: i * i = -1.
    EXPECT_EQ(Cross_Product_Cmpl_Dp({i, 0.0, 0.0}, {0.0, i, 0.0}), (Vec3<C>{0.0, 0.0, -1.0}));
    using Cf = std::complex<float>;
    // The third component is i * i - 0 * 0 = -1; conjugating one factor would give +1.
    EXPECT_EQ(Cross_Product_Cmpl_Sp({Cf(0, 1), 0.0f, 0.0f}, {0.0f, Cf(0, 1), 0.0f}),
              (Vec3<Cf>{0.0f, 0.0f, -1.0f}));
}

TEST(Math3DDeterminants, IntegerAndRealMembers) {
    EXPECT_EQ(Determ_A_I({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), 1);
    // The first and third rows are equal, so the determinant vanishes.
    EXPECT_EQ(Determ_A_I({{{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}}), 0);
    EXPECT_EQ(Determ_A_I({{{2, -1, 0}, {1, 3, 4}, {0, 5, -2}}}), 2 * (-6 - 20) + 1 * (-2 - 0));  // -54
    // -y,x-y,z (threefold axis) and -x,-y,-z
    EXPECT_EQ(Determ_A_I({{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}), 1);
    EXPECT_EQ(Determ_A_I({{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}), -1);
    EXPECT_FLOAT_EQ(Determ_A_R({{{2.0f, -1.0f, 0.0f}, {1.0f, 3.0f, 4.0f}, {0.0f, 5.0f, -2.0f}}}), -54.0f);
    EXPECT_FLOAT_EQ(Determ_V_R({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1.0f);
    // Exchanging the first two vectors of the case above flips the sign.
    EXPECT_FLOAT_EQ(Determ_V_R({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), -1.0f);
    // columns a, b, c: the same as the matrix determinant of the transposed rows
    EXPECT_EQ(Determ_V_I({2, 1, 0}, {-1, 3, 5}, {0, 4, -2}), -54);
}

TEST(Math3DDeterminants, RotationAboutAnyAxisHasDeterminantOne) {
    for (float phi : {0.0f, 17.0f, 90.0f, 123.4f, -60.0f}) {
        // Columns of the rotation: the images of the unit vectors.
        Mat3<float> r{};
        const Vec3<float> e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int j = 0; j < 3; ++j) {
            // Turns each unit vector about x by phi, then y by 2 phi, then z by -phi. The three
            // images form the columns of the combined matrix, whose determinant would be -1 if one
            // routine mirrored instead of rotating.
            const Vec3<float> img = Rotate_OZ(Rotate_OY(Rotate_OX(e[j], phi), 2 * phi), -phi);
            for (int i = 0; i < 3; ++i) r[i][j] = img[i];
        }
        EXPECT_NEAR(Determ_A_R(r), 1.0f, 1e-5f) << phi;
    }
}

TEST(Math3DInvert, InverseTimesMatrixIsTheIdentity) {
    std::mt19937 gen(11);
    for (int n = 0; n < 100; ++n) {
        const Mat3<double> a = Random_Matrix(gen);
        // Both products are tested, as an inverse must work from the left and from the right.
        const Mat3<double> p = Mul(Invert_Dp(a), a), q = Mul(a, Invert_Dp(a));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(p[i][j], i == j ? 1.0 : 0.0, 1e-9);
                EXPECT_NEAR(q[i][j], i == j ? 1.0 : 0.0, 1e-9);
            }
    }
    // Powers of two have exact reciprocals, so no tolerance is needed.
    const Mat3<double> d = Invert_Dp({{{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}});
    EXPECT_EQ(d, (Mat3<double>{{{0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 0.125}}}));
}

TEST(Math3DInvert, SingularGivesZeroAndIsReported) {
    Init_Err_Math3D();
    // Two equal rows give determinant 0.
    EXPECT_EQ(Invert_Dp({{{1, 2, 3}, {1, 2, 3}, {0, 1, 5}}}), Mat3<double>{});
    EXPECT_TRUE(ERR_Math3D);
    Init_Err_Math3D();
    // The limit is the smallest normal number, not a relative tolerance.
    const Mat3<double> tiny = Invert_Dp({{{1e-100, 0, 0}, {0, 1e-100, 0}, {0, 0, 1e-100}}});  // det 1e-300
    // The cofactor 1e-200 divided by the determinant 1e-300 gives 1e100. Since 1e-300 is still
    // above the smallest normal double, about 2.2e-308, the matrix counts as regular.
    EXPECT_DOUBLE_EQ(tiny[0][0], 1e100);
    // In float the smallest normal number is about 1.2e-38, so 1e-39 is refused while 1e-36 below
    // passes and gives 1e-24 / 1e-36 = 1e12.
    EXPECT_EQ(Invert_Sp({{{1e-13f, 0, 0}, {0, 1e-13f, 0}, {0, 0, 1e-13f}}}), Mat3<float>{});  // det 1e-39
    EXPECT_TRUE(ERR_Math3D);
    // Without this reset the flag from the refused matrix would fail the last check.
    Init_Err_Math3D();
    const Mat3<float> ok = Invert_Sp({{{1e-12f, 0, 0}, {0, 1e-12f, 0}, {0, 0, 1e-12f}}});     // det 1e-36
    EXPECT_FLOAT_EQ(ok[1][1], 1e12f);
    EXPECT_FALSE(ERR_Math3D);
}

TEST(Math3DMatCross, ProductWithTheMatrixIsTheCrossProduct) {
    const Vec3<double> v{0.3, -1.2, 2.5}, w{1.7, 0.4, -0.9};
    // The order matters: the matrix built from v, applied to w, gives w x v and not v x w. For v =
    // z and w = x this is x x z = -y, as checked below.
    const Vec3<double> mw = detail::Mat_Vec(Mat_Cross_Dp(v), w), wv = Cross_Product_Dp(w, v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(mw[k], wv[k], 1e-14);
    EXPECT_EQ(detail::Mat_Vec(Mat_Cross_Dp({0, 0, 1}), Vec3<double>{1, 0, 0}), (Vec3<double>{0, -1, 0}));
    EXPECT_EQ(Mat_Cross_In({1, 2, 3}), (Mat3<int>{{{0, 3, -2}, {-3, 0, 1}, {2, -1, 0}}}));
    using C = std::complex<float>;
    EXPECT_EQ(Mat_Cross_Cmpl_Sp({C(1, 2), 0.0f, 0.0f})[2][1], C(-1, -2));
}

TEST(Math3DTensorProduct, ElementsAreProductsWithoutConjugation) {
    const Mat3<int> t = Tensor_Product_In({1, 2, 3}, {4, 5, 6});
    // The first vector supplies the row: t[1][2] = 2 * 6 = 12, while t[2][1] = 3 * 5 = 15. Unequal
    // values reveal a transposed result.
    EXPECT_EQ(t[1][2], 12);
    EXPECT_EQ(t[2][1], 15);
    using C = std::complex<double>;
    EXPECT_EQ(Tensor_Product_Cmpl_Dp({C(0, 1), 0.0, 0.0}, {C(0, 1), 0.0, 0.0})[0][0], C(-1, 0));
}

TEST(Math3DRotations, QuarterTurnsAreRightHanded) {
    struct Case {
        // The three rotations share one signature, so a single loop can run them all through a
        // pointer.
        Vec3<float> (*rot)(const Vec3<float>&, float);
        Vec3<float> from, to;
    };
    // The cases follow the cycle x to y, y to z, z to x; a left-handed rotation would give the
    // negative of each target.
    for (const Case& c : {Case{Rotate_OZ, {1, 0, 0}, {0, 1, 0}}, Case{Rotate_OX, {0, 1, 0}, {0, 0, 1}},
                          Case{Rotate_OY, {0, 0, 1}, {1, 0, 0}}}) {
        const Vec3<float> r = c.rot(c.from, 90.0f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], c.to[k], 1e-6f);
    }
    // A quarter turn cannot show an error in the angle scale as clearly as 30 degrees does, where
    // both components are nonzero.
    const Vec3<float> r = Rotate_OZ({1, 0, 0}, 30.0f);
    EXPECT_NEAR(r[0], std::sqrt(3.0f) / 2, 1e-6f);
    EXPECT_NEAR(r[1], 0.5f, 1e-6f);
}

TEST(Math3DVeclength, LengthOfTheTransformedVector) {
    // The transformed vector is (2, 3, 4), and 4 + 9 + 16 = 29.
    EXPECT_FLOAT_EQ(Veclength({{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}}, {1, 1, 1}), std::sqrt(29.0f));
}

TEST(Math3DTolerance, SetAndDefault) {
    Set_Eps(0.01f);
    EXPECT_EQ(Eps_Math3D, 0.01f);
    // Also leaves the shared tolerance at its default for whatever test runs next.
    Set_Eps_Default();
    EXPECT_EQ(Eps_Math3D, 1.0e-5f);
    EXPECT_EQ(ERR_Math3D_Mess.size(), 150u);
}

TEST(Math3DIntegerMembers, WrapAroundInThirtyTwoBits) {
    // 65536 * 65536 wraps to 0 in 32 bits: defined here, never a trap.
    EXPECT_EQ(Cross_Product_In({65536, 0, 0}, {0, 65536, 0})[2], 0);
}
