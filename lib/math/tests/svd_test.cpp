/*
 * Checks the singular value decomposition A = U diag(w) V^T in double and single precision. The
 * routine overwrites A with U and fills w and V, so a test that multiplies the factors together
 * again keeps a copy of A first. The singular values come in no promised order, and tests that
 * compare them with known ones mostly sort them. Wrong dimensions are reported through ERR_MathGen
 * and its message.
 */
#include "math/svd.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace LTCX_Math_General;
using LTCX_Math::Matrix;

namespace {

// The fixed seed makes a failure repeatable. Numbers are drawn in double and then rounded to Real.
template <class Real> Matrix<Real> random_matrix(std::size_t m, std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    Matrix<Real> a(m, n);
    for (std::size_t k = 0; k < a.size(); ++k) a.data()[k] = Real(d(gen));
    return a;
}

// Largest element of |U diag(w) V^T - A|.
template <class Real>
Real reconstruction_error(const Matrix<Real>& a, const Matrix<Real>& u, const std::vector<Real>& w, const Matrix<Real>& v) {
    Real worst = 0;
    for (std::size_t i = 0; i < a.rows(); ++i)
        for (std::size_t j = 0; j < a.cols(); ++j) {
            Real s = 0;
            // Column k of U and of V belongs to w[k], so the sum holds for any order of the
            // singular values.
            for (std::size_t k = 0; k < w.size(); ++k) s += u(i, k) * w[k] * v(j, k);
            worst = std::max(worst, std::abs(s - a(i, j)));
        }
    return worst;
}

// Largest element of |Q^T Q - I| over the columns of q.
template <class Real> Real orthonormality_error(const Matrix<Real>& q) {
    Real worst = 0;
    for (std::size_t i = 0; i < q.cols(); ++i)
        for (std::size_t j = 0; j < q.cols(); ++j) {
            Real s = 0;
            for (std::size_t k = 0; k < q.rows(); ++k) s += q(k, i) * q(k, j);
            // The columns are orthonormal if each has product 1 with itself and 0 with the others.
            worst = std::max(worst, std::abs(s - (i == j ? Real(1) : Real(0))));
        }
    return worst;
}

}  // namespace

TEST(SVDcmp, EmptyAndOneByOne) {
    Matrix<double> a, v;
    std::vector<double> w;
    // An old error is planted first, so the check after the call shows that a successful call
    // clears the flag.
    LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, "old");
    SVDcmp_dp(a, w, v);
    EXPECT_FALSE(ERR_MathGen);
    // The product is (-1) * 3 * 1 = -3: a singular value is never negative, so a factor must carry
    // the sign.
    Matrix<float> b(1, 1, -3.0f), vb(1, 1);
    std::vector<float> wb(1);
    SVDcmp_sp(b, wb, vb);
    EXPECT_FALSE(ERR_MathGen);
    EXPECT_EQ(wb[0], 3.0f);
    EXPECT_EQ(b(0, 0), -1.0f);  // the sign ends in U
    EXPECT_EQ(vb(0, 0), 1.0f);
}

TEST(SVDcmp, DiagonalOneThree) {
    Matrix<double> a(2, 2), v(2, 2);
    a(0, 0) = 1;
    a(1, 1) = 3;
    const auto a0 = a;
    std::vector<double> w(2);
    SVDcmp_dp(a, w, v);
    ASSERT_FALSE(ERR_MathGen);
    EXPECT_EQ(w, (std::vector<double>{1, 3}));  // not sorted
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 2; ++j) {
            // Both factors are minus the identity, and the signs cancel: (-1) * 3 * (-1) = 3.
            EXPECT_EQ(a(i, j), i == j ? -1.0 : 0.0);
            EXPECT_EQ(v(i, j), i == j ? -1.0 : 0.0);
        }
    EXPECT_EQ(reconstruction_error(a0, a, w, v), 0.0);
}

TEST(SVDcmp, ZeroMatrixAndNegativeDiagonal) {
    Matrix<float> z(4, 3), vz(3, 3);
    // The 9s make sure that the zeros are really written and not left from the start.
    std::vector<float> wz(3, 9);
    SVDcmp_sp(z, wz, vz);
    EXPECT_EQ(wz, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(vz, Matrix<float>::identity(3));
    // U cannot be found by dividing by zero singular values, yet its columns must be orthonormal:
    // here they are the first three unit vectors of length 4.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(z(i, j), i == j ? 1.0f : 0.0f);

    Matrix<double> d(3, 3), v(3, 3);
    d(0, 0) = 2;
    // The entry -5 gives the singular value 5, with its sign in U or V.
    d(1, 1) = -5;
    d(2, 2) = 0.5;
    const auto d0 = d;
    std::vector<double> w(3);
    SVDcmp_dp(d, w, v);
    std::vector<double> sorted = w;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<double>{0.5, 2, 5}));
    EXPECT_LT(reconstruction_error(d0, d, w, v), 1e-15);
}

TEST(SVDcmp, RandomShapesReconstructWithOrthonormalFactors) {
    struct Shape { std::size_t m, n; };
    // The shapes are square, tall, wide and a single row; V is n by n in each of them.
    for (auto s : {Shape{5, 5}, Shape{9, 4}, Shape{3, 7}, Shape{40, 25}, Shape{1, 3}}) {
        const auto a0 = random_matrix<double>(s.m, s.n, unsigned(s.m * 31 + s.n));
        auto a = a0;
        Matrix<double> v(s.n, s.n);
        std::vector<double> w(s.n);
        SVDcmp_dp(a, w, v);
        ASSERT_FALSE(ERR_MathGen) << s.m << "x" << s.n;
        for (double x : w) EXPECT_GE(x, 0.0);
        EXPECT_LT(reconstruction_error(a0, a, w, v), 1e-13) << s.m << "x" << s.n;
        EXPECT_LT(orthonormality_error(v), 1e-13);
        // A wide matrix leaves U with more columns than rows, such as 7 columns of length 3, and
        // these cannot all be orthonormal.
        if (s.m >= s.n) {
            EXPECT_LT(orthonormality_error(a), 1e-13);
        }

        const auto f0 = random_matrix<float>(s.m, s.n, unsigned(s.m * 17 + s.n));
        auto f = f0;
        Matrix<float> vf(s.n, s.n);
        std::vector<float> wf(s.n);
        SVDcmp_sp(f, wf, vf);
        ASSERT_FALSE(ERR_MathGen);
        EXPECT_LT(reconstruction_error(f0, f, wf, vf), 2e-5f);
        EXPECT_LT(orthonormality_error(vf), 2e-5f);
    }
}

TEST(SVDcmp, SingularValuesOfAKnownMatrix) {
    // [[3, 2, 2], [2, 3, -2]] has singular values 5 and 3 (and 0 for the third column).
    Matrix<double> a(2, 3), v(3, 3);
    // A A^T is [[17, 8], [8, 17]] with eigenvalues 17 + 8 = 25 and 17 - 8 = 9, whose roots are 5
    // and 3.
    a(0, 0) = 3, a(0, 1) = 2, a(0, 2) = 2, a(1, 0) = 2, a(1, 1) = 3, a(1, 2) = -2;
    std::vector<double> w(3);
    SVDcmp_dp(a, w, v);
    std::sort(w.begin(), w.end());
    EXPECT_NEAR(w[0], 0.0, 1e-14);
    EXPECT_NEAR(w[1], 3.0, 1e-14);
    EXPECT_NEAR(w[2], 5.0, 1e-14);
}

TEST(SVDcmp, WrongDimensionsLeaveEverythingUntouched) {
    // Only V is wrong here, 3 by 2 instead of 2 by 2. The dimensions must be checked before the
    // first write, since A itself is overwritten by the computation.
    Matrix<float> a(3, 2, 1.0f), v(3, 2, 7.0f);
    const auto a0 = a;
    std::vector<float> w(2, 7.0f);
    SVDcmp_sp(a, w, v);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_MathGen_Mess),
              " => Physical dimensions of arguments in SVDcmp_sp are not compatible");
    EXPECT_EQ(a, a0);
    EXPECT_EQ(w, (std::vector<float>(2, 7.0f)));
    Matrix<double> ad(2, 2), vd(2, 2);
    // This time w is the wrong one, with 3 elements for 2 columns.
    std::vector<double> wd(3);
    SVDcmp_dp(ad, wd, vd);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_NE(ERR_MathGen_Mess.find("SVDcmp_dp"), std::string::npos);
    Init_Err_MathGen();
}

TEST(SVDcmp, NegligibilityIsJudgedInTheWorkingPrecision) {
    // [[1, q], [0, 1]]: the superdiagonal q of the bidiagonal form is
    // negligible against the norm bound 1 + q exactly when 1 + q rounds to 1.
    auto spread = [](float q) {
        Matrix<float> a(2, 2), v(2, 2);
        a(0, 0) = a(1, 1) = 1.0f;
        a(0, 1) = q;
        std::vector<float> w(2);
        SVDcmp_sp(a, w, v);
        // The difference is taken without sign because either singular value may come first.
        return std::abs(w[0] - w[1]);
    };
    // Floats just above 1 are 2^-23 apart, so 1 + 2^-24 lies halfway and rounds to the even
    // neighbour 1. The element is dropped and both values are equal. A sum held in double would
    // keep it and fail here.
    EXPECT_EQ(spread(std::ldexp(1.0f, -24)), 0.0f);
    // The singular values are about 1 + q/2 and 1 - q/2, so their distance is q. At 2^-21, four
    // float steps, it must survive.
    EXPECT_NEAR(spread(std::ldexp(1.0f, -21)), std::ldexp(1.0f, -21), std::ldexp(1.0f, -23));
    auto spread_dp = [](double q) {
        Matrix<double> a(2, 2), v(2, 2);
        a(0, 0) = a(1, 1) = 1.0;
        a(0, 1) = q;
        std::vector<double> w(2);
        SVDcmp_dp(a, w, v);
        return std::abs(w[0] - w[1]);
    };
    // The same limit in double, where the step above 1 is 2^-52 and half of it is lost.
    EXPECT_EQ(spread_dp(std::ldexp(1.0, -53)), 0.0);
    EXPECT_NEAR(spread_dp(std::ldexp(1.0, -50)), std::ldexp(1.0, -50), std::ldexp(1.0, -52));
}
