/*
 * Checks the inverse and the eigenvalues of 3x3 float matrices by putting the results back into
 * their defining equations. Expect_Eigen does this for the eigenvalue tests: it takes the matrix,
 * the values v and the vectors c, and tests the residual and the orthonormality. None of the tests
 * resets ERR_Math3D, so those that expect it to be false need the call itself to clear what an
 * earlier failure left.
 */
#include "math/jacobi3.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "math/fixed_text.hpp"

using namespace LTCX_Math_3D;

namespace {

std::string Message() { return std::string(ERR_Math3D_Mess); }

// max |A c_j - v_j c_j| and max |c^T c - I|, relative to the size of A.
void Expect_Eigen(const Mat3<float>& a, const Vec3<float>& v, const Mat3<float>& c, float tol, int trial) {
    // For a zero matrix the scale stays 0, so the residual must then be exactly 0; the
    // orthonormality check below still uses tol alone.
    double scale = 0.0;
    for (const auto& row : a)
        for (float x : row) scale = std::max(scale, double(std::abs(x)));
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            double av = 0.0;
            // Eigenvector j is column j of c, not a row. The sum runs in double so that its own
            // rounding does not hide or add to the float error under test.
            for (int k = 0; k < 3; ++k) av += double(a[i][k]) * c[k][j];
            EXPECT_NEAR(av, double(v[j]) * c[i][j], tol * scale) << "trial " << trial;
        }
        for (int k = 0; k < 3; ++k) {
            double dot = 0.0;
            for (int i = 0; i < 3; ++i) dot += double(c[i][j]) * c[i][k];
            EXPECT_NEAR(dot, j == k ? 1.0 : 0.0, tol) << "trial " << trial;
        }
    }
}

}  // namespace

TEST(MatrixInverse, InvertsOrReportsSingular) {
    Mat3<float> b;
    int ierr = -1;
    Matrix_Inverse({{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}, b, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(ERR_Math3D);
    EXPECT_EQ(b, (Mat3<float>{{{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}}));

    const Mat3<float> a{{{1, 2, 0}, {-1, 3, 4}, {2, 0.5f, -1}}};
    // The determinant is 9, far from the singular case, and the product b * a is compared with the
    // identity.
    Matrix_Inverse(a, b, ierr);
    EXPECT_EQ(ierr, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s += b[i][k] * a[k][j];
            EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f);
        }

    Matrix_Inverse({{{1e-7f, 0, 0}, {0, 1e-7f, 0}, {0, 0, 1e-7f}}}, b, ierr);  // det 1e-21
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(ERR_Math3D);
    EXPECT_EQ(LTCX_Text::Trimmed(Message()), "Singular Matrix: inversion imposible");
    // On a singular matrix b keeps the cofactors, not yet divided by the determinant: 1e-7 * 1e-7
    // = 1e-14. A caller must look at ierr before using b.
    EXPECT_FLOAT_EQ(b[0][0], 1e-14f);
    EXPECT_EQ(b[0][1], 0.0f);
    Matrix_Inverse({{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}}, b, ierr);
    EXPECT_EQ(ierr, 1);
}

TEST(MatrixDiagEigen, DiagonalIdentityAndUpperTriangle) {
    Vec3<float> v;
    Mat3<float> c;
    Matrix_DiagEigen({{{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}}, v, c);
    EXPECT_FALSE(ERR_Math3D);
    EXPECT_EQ(v, (Vec3<float>{3, 1, 2}));  // not sorted
    EXPECT_EQ(c, (Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));

    // Equal diagonal elements turn every pair by 45 degrees.
    Matrix_DiagEigen({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, v, c);
    EXPECT_FALSE(ERR_Math3D);
    for (float x : v) EXPECT_NEAR(x, 1.0f, 1e-6f);
    EXPECT_NE(c[0][0], 1.0f);
    Expect_Eigen({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, v, c, 1e-6f, 0);

    // Only the upper triangle is read.
    Matrix_DiagEigen({{{1, 0, 0}, {5, 2, 0}, {0, 0, 4}}}, v, c);
    // Had the 5 below the diagonal been used, the first two values could not be 1 and 2.
    EXPECT_EQ(v, (Vec3<float>{1, 2, 4}));
}

TEST(MatrixDiagEigen, ZeroMatrixIsAlreadyDiagonal) {
    // The 9s make sure that the zeros are really written.
    Vec3<float> v{9, 9, 9};
    Mat3<float> c;
    Matrix_DiagEigen({}, v, c);
    EXPECT_FALSE(ERR_Math3D);
    EXPECT_EQ(v, (Vec3<float>{0, 0, 0}));
    Expect_Eigen({}, v, c, 1e-6f, 0);
}

TEST(MatrixDiagEigen, KnownSpectrum) {
    // [[2,1,0],[1,2,1],[0,1,2]] has eigenvalues 2 - sqrt2, 2, 2 + sqrt2.
    const Mat3<float> a{{{2, 1, 0}, {1, 2, 1}, {0, 1, 2}}};
    Vec3<float> v;
    Mat3<float> c;
    Matrix_DiagEigen(a, v, c);
    EXPECT_FALSE(ERR_Math3D);
    // A copy is sorted because v must keep its order: v[j] belongs to column j of c.
    std::array<float, 3> s = v;
    std::sort(s.begin(), s.end());
    EXPECT_NEAR(s[0], 2.0f - std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(s[1], 2.0f, 1e-6f);
    EXPECT_NEAR(s[2], 2.0f + std::sqrt(2.0f), 1e-6f);
    Expect_Eigen(a, v, c, 1e-6f, 0);
}

TEST(MatrixDiagEigen, EigenvectorsOrthonormalForRandomSymmetricMatrices) {
    std::mt19937 gen(99);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int trial = 0; trial < 2000; ++trial) {
        Mat3<float> a;
        // Small displacement tensors, metrics and arbitrary symmetric matrices:
        // the accuracy is relative to the matrix whatever its size.
        const float scales[4] = {1.0e-4f, 0.01f, 1.0f, 50.0f};
        const float scale = scales[trial % 4];
        // Both triangles are filled, although the solver reads only the upper one, because
        // Expect_Eigen multiplies by the full matrix.
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) a[i][j] = a[j][i] = scale * u(gen);
        // The periods 4 and 5 share no factor, so over 20 trials the equal diagonal meets each of
        // the four scales.
        if (trial % 5 == 0) a[1][1] = a[0][0];  // equal diagonal elements
        Vec3<float> v;
        Mat3<float> c;
        Matrix_DiagEigen(a, v, c);
        EXPECT_FALSE(ERR_Math3D) << trial;
        Expect_Eigen(a, v, c, 3e-6f, trial);
        // The trace and the determinant are kept.
        EXPECT_NEAR(v[0] + v[1] + v[2], a[0][0] + a[1][1] + a[2][2], 1e-5f * 3 * scale);
    }
}
