#include "math/eigen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace LTCX_Math_General;
using LTCX_Math::Matrix;
using C = std::complex<float>;

namespace {

Matrix<float> random_symmetric(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Matrix<float> a(n, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) a(i, j) = a(j, i) = d(gen);
    return a;
}

// Largest |A v - lambda v| over the eigenpairs, and largest |V^T V - I|.
float residual(const Matrix<float>& a, const std::vector<float>& w, const Matrix<float>& v) {
    const int n = int(w.size());
    float worst = 0;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
            float s = 0;
            for (int j = 0; j < n; ++j) s += a(i, j) * v(j, k);
            worst = std::max(worst, std::abs(s - w[k] * v(i, k)));
        }
    return worst;
}
template <class T> float orthonormality(const Matrix<T>& v) {
    float worst = 0;
    for (std::size_t p = 0; p < v.cols(); ++p)
        for (std::size_t q = 0; q < v.cols(); ++q) {
            T s{};
            for (std::size_t k = 0; k < v.rows(); ++k) {
                if constexpr (std::is_same_v<T, C>)
                    s += std::conj(v(k, p)) * v(k, q);
                else
                    s += v(k, p) * v(k, q);
            }
            worst = std::max(worst, std::abs(s - T(p == q ? 1.0f : 0.0f)));
        }
    return worst;
}
float herm_residual(const Matrix<C>& a, const std::vector<float>& w, const Matrix<C>& v) {
    const int n = int(w.size());
    float worst = 0;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
            C s(0, 0);
            for (int j = 0; j < n; ++j) s += a(i, j) * v(j, k);
            worst = std::max(worst, std::abs(s - w[k] * v(i, k)));
        }
    return worst;
}

// An orthogonal matrix in double: Gram-Schmidt, twice over, on random columns.
std::vector<double> random_orthogonal(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> d;
    std::vector<double> q(std::size_t(n) * n);
    for (auto& x : q) x = d(gen);
    for (int j = 0; j < n; ++j) {
        double* qj = &q[std::size_t(j) * n];
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < j; ++k) {
                const double* qk = &q[std::size_t(k) * n];
                double s = 0;
                for (int i = 0; i < n; ++i) s += qk[i] * qj[i];
                for (int i = 0; i < n; ++i) qj[i] -= s * qk[i];
            }
        double s = 0;
        for (int i = 0; i < n; ++i) s += qj[i] * qj[i];
        for (int i = 0; i < n; ++i) qj[i] /= std::sqrt(s);
    }
    return q;
}

// Q diag(lambda) Q^T, formed in double and rounded once.
Matrix<float> with_spectrum(const std::vector<double>& q, const std::vector<double>& lambda) {
    const int n = int(lambda.size());
    Matrix<float> a(n, n);
    for (int j = 0; j < n; ++j)
        for (int i = j; i < n; ++i) {
            double s = 0;
            for (int k = 0; k < n; ++k) s += q[std::size_t(k) * n + i] * lambda[k] * q[std::size_t(k) * n + j];
            a(i, j) = a(j, i) = float(s);
        }
    return a;
}

// Largest |A v - lambda v| and |V^T V - I| over the first n columns, in double.
std::pair<double, double> residual_and_orthogonality(const Matrix<float>& a, const std::vector<float>& w,
                                                     const Matrix<float>& v) {
    const int n = int(w.size());
    double res = 0, orth = 0;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
            double s = 0;
            for (int j = 0; j < n; ++j) s += double(a(i, j)) * v(j, k);
            res = std::max(res, std::abs(s - double(w[k]) * v(i, k)));
        }
    for (int p = 0; p < n; ++p)
        for (int q = p; q < n; ++q) {
            double s = 0;
            for (int k = 0; k < n; ++k) s += double(v(k, p)) * v(k, q);
            orth = std::max(orth, std::abs(s - (p == q ? 1.0 : 0.0)));
        }
    return {res, orth};
}

constexpr double eps_f = 0.5 * 1.1920929e-7;  // unit roundoff of float

}  // namespace

TEST(DiagonalizeSymm, OneByOneAndDiagonal) {
    Matrix<float> one(1, 1, 4.5f), vec;
    std::vector<float> w(1);
    Diagonalize_SYMM(one, 1, w, &vec);
    EXPECT_EQ(w[0], 4.5f);
    EXPECT_EQ(vec, Matrix<float>::identity(1));

    Matrix<float> d(3, 3);
    d(0, 0) = 1, d(1, 1) = 3, d(2, 2) = 2;
    std::vector<float> ws(3);
    Matrix<float> v;
    Diagonalize_SYMM(d, 3, ws, &v);
    EXPECT_EQ(ws, (std::vector<float>{3, 2, 1}));
    EXPECT_EQ(std::abs(v(1, 0)), 1.0f);  // the eigenvector of 3 is the second axis
    EXPECT_EQ(std::abs(v(2, 1)), 1.0f);
    EXPECT_EQ(std::abs(v(0, 2)), 1.0f);
    Diagonalize_SYMM(d, 3, ws, nullptr, true);
    EXPECT_EQ(ws, (std::vector<float>{1, 3, 2}));
}

TEST(DiagonalizeSymm, RandomMatricesGiveOrthonormalEigenvectorsInDescendingOrder) {
    // 150 and 257: beyond the row blocks of the rotations and the lanes of
    // the dot products, with ragged tails.
    for (int n : {2, 3, 10, 60, 150, 257}) {
        const auto a = random_symmetric(n, unsigned(n));
        std::vector<float> w(n), wv(n);
        Matrix<float> v;
        Diagonalize_SYMM(a, n, wv, &v);
        ASSERT_FALSE(ERR_MathGen);
        EXPECT_TRUE(std::is_sorted(wv.rbegin(), wv.rend())) << n;
        EXPECT_LT(residual(a, wv, v), 2e-5f * n) << n;
        EXPECT_LT(orthonormality(v), 2e-5f * n) << n;
        Diagonalize_SYMM(a, n, w);
        for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], wv[k], 1e-5f * n);
        // Trace and sum of eigenvalues agree.
        float trace = 0, sum = 0;
        for (int k = 0; k < n; ++k) trace += a(k, k), sum += w[k];
        EXPECT_NEAR(trace, sum, 1e-4f * n);
    }
}

TEST(DiagonalizeSymm, DecoupledRowsAmongCoupledOnes) {
    // Rows coupled to nothing (every seventh; and the leading half, or the
    // whole matrix, diagonal) are reduction steps without a reflection
    // between steps with one; each gives its diagonal value as an
    // eigenvalue with an axis as its vector.
    for (int pattern = 0; pattern < 3; ++pattern) {
        const int n = 150;
        auto a = random_symmetric(n, 11u + unsigned(pattern));
        auto decoupled = [&](int i) { return pattern == 0 ? i % 7 == 3 : pattern == 1 ? i < n / 2 : true; };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (i != j && (decoupled(i) || decoupled(j))) a(i, j) = 0;
        std::vector<float> w(n);
        Matrix<float> v;
        Diagonalize_SYMM(a, n, w, &v);
        ASSERT_FALSE(ERR_MathGen);
        EXPECT_LT(residual(a, w, v), 2e-5f * n) << pattern;
        EXPECT_LT(orthonormality(v), 2e-5f * n) << pattern;
        for (int i = 0; i < n; ++i) {
            if (!decoupled(i)) continue;
            const auto k = std::min_element(w.begin(), w.end(), [&](float x, float y) {
                               return std::abs(x - a(i, i)) < std::abs(y - a(i, i));
                           }) - w.begin();
            EXPECT_NEAR(w[k], a(i, i), 1e-5f) << pattern << " " << i;
        }
    }
}

TEST(DiagonalizeSymm, KnownEigenvaluesAndEqualValues) {
    // [[2, 1], [1, 2]]: 3 and 1; the tridiagonal matrix of order 4 with 2 on
    // the diagonal and -1 beside it: 2 - 2 cos(k pi / 5).
    Matrix<float> a(2, 2, 1.0f);
    a(0, 0) = a(1, 1) = 2;
    std::vector<float> w(2);
    Diagonalize_SYMM(a, 2, w);
    EXPECT_NEAR(w[0], 3.0f, 1e-6f);
    EXPECT_NEAR(w[1], 1.0f, 1e-6f);
    Matrix<float> t(4, 4);
    for (int i = 0; i < 4; ++i) {
        t(i, i) = 2;
        if (i > 0) t(i, i - 1) = t(i - 1, i) = -1;
    }
    std::vector<float> wt(4);
    Diagonalize_SYMM(t, 4, wt);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(wt[4 - k], 2 - 2 * std::cos(k * 3.14159265f / 5), 1e-5f);
    // Identity: every eigenvalue 1, and the sort leaves orthonormal vectors.
    std::vector<float> wi(3);
    Matrix<float> vi;
    Diagonalize_SYMM(Matrix<float>::identity(3), 3, wi, &vi);
    EXPECT_EQ(wi, (std::vector<float>{1, 1, 1}));
    EXPECT_LT(orthonormality(vi), 1e-6f);
}

TEST(DiagonalizeSymm, ZeroMatrixConverges) {
    std::vector<float> w(3, 5);
    Matrix<float> v;
    Diagonalize_SYMM(Matrix<float>(3, 3), 3, w, &v);
    EXPECT_FALSE(ERR_MathGen);
    EXPECT_EQ(w, (std::vector<float>{0, 0, 0}));
    EXPECT_LT(orthonormality(v), 1e-6f);
}

TEST(DiagonalizeSymm, DimensionError) {
    std::vector<float> w(3, 5);
    Diagonalize_SYMM(Matrix<float>(3, 2), 3, w);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(ERR_MathGen_Mess.substr(0, 73),
              " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ");
    EXPECT_EQ(w, (std::vector<float>{0, 0, 0}));
    Init_Err_MathGen();
}

TEST(DiagonalizeSymm, KnownSpectraThroughAnOrthogonalMatrix) {
    // A = Q diag(lambda) Q^T with Q orthogonal: the values are lambda, and
    // each vector of a value apart from the others is the column of Q for
    // it. Orders around the blocks of the solver (leaves of 24, panels of
    // 32 past 257); spectra spread, in clusters of equal values, graded over
    // twelve decades, and all of one sign.
    struct Case {
        int n;
        const char* kind;
    };
    for (const Case c : {Case{2, "spread"}, Case{3, "clusters"}, Case{25, "spread"}, Case{49, "clusters"},
                         Case{64, "graded"}, Case{130, "spread"}, Case{258, "clusters"}, Case{200, "graded"},
                         Case{300, "negative"}, Case{300, "clusters"}}) {
        const int n = c.n;
        const std::string kind = c.kind;
        std::vector<double> lambda(n);
        for (int k = 0; k < n; ++k) {
            const double t = n > 1 ? double(k) / (n - 1) : 0.0;
            if (kind == "spread") lambda[k] = 2.0 * t - 1.0;
            if (kind == "clusters") lambda[k] = double(k % 4) - 1.5;         // four values, each many times
            if (kind == "graded") lambda[k] = (k % 2 ? -1.0 : 1.0) * std::pow(10.0, -12.0 * t);
            if (kind == "negative") lambda[k] = -1.0 - t;
        }
        const auto q = random_orthogonal(n, unsigned(7 * n + kind.size()));
        const auto a = with_spectrum(q, lambda);
        std::vector<float> w(n), wv(n);
        Matrix<float> v;
        Diagonalize_SYMM(a, n, wv, &v);
        ASSERT_FALSE(ERR_MathGen) << n << kind;
        Diagonalize_SYMM(a, n, w);
        ASSERT_FALSE(ERR_MathGen) << n << kind;
        double norm = 0;
        for (double x : lambda) norm = std::max(norm, std::abs(x));
        // Backward stability: errors of a few n eps |A|.
        const double tol = 4.0 * n * eps_f * norm;
        std::vector<double> sorted = lambda;
        std::sort(sorted.rbegin(), sorted.rend());
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(wv[k], sorted[k], tol) << n << kind << " " << k;
            EXPECT_NEAR(w[k], sorted[k], tol) << n << kind << " " << k;
        }
        const auto [res, orth] = residual_and_orthogonality(a, wv, v);
        EXPECT_LT(res, tol) << n << kind;
        EXPECT_LT(orth, 4.0 * n * eps_f) << n << kind;
        if (kind == "spread" || kind == "negative") {
            // |v_k . q_j| = 1 for the column j of Q whose value is w(k).
            for (int k = 0; k < n; ++k) {
                const int j = int(std::min_element(lambda.begin(), lambda.end(),
                                                   [&](double x, double y) {
                                                       return std::abs(x - wv[k]) < std::abs(y - wv[k]);
                                                   }) -
                                  lambda.begin());
                double s = 0;
                for (int i = 0; i < n; ++i) s += double(v(i, k)) * q[std::size_t(j) * n + i];
                EXPECT_NEAR(std::abs(s), 1.0, 1e-4) << n << kind << " " << k;
            }
        }
        if (kind == "clusters") {
            // Each vector lies in the space of the columns of Q of its value.
            for (int k = 0; k < n; ++k) {
                double inside = 0;
                for (int j = 0; j < n; ++j) {
                    if (std::abs(lambda[j] - wv[k]) > 0.25) continue;
                    double s = 0;
                    for (int i = 0; i < n; ++i) s += double(v(i, k)) * q[std::size_t(j) * n + i];
                    inside += s * s;
                }
                EXPECT_NEAR(inside, 1.0, 1e-4) << n << " " << k;
            }
        }
    }
}

TEST(DiagonalizeSymm, TridiagonalLaplacianInClosedForm) {
    // 2 on the diagonal, -1 beside it: values 2 - 2 cos(k pi / (n + 1)) and
    // vectors sin(i k pi / (n + 1)) times sqrt(2 / (n + 1)), k = 1..n.
    const int n = 300;
    Matrix<float> a(n, n);
    for (int i = 0; i < n; ++i) {
        a(i, i) = 2;
        if (i > 0) a(i, i - 1) = a(i - 1, i) = -1;
    }
    std::vector<float> w(n);
    Matrix<float> v;
    Diagonalize_SYMM(a, n, w, &v);
    ASSERT_FALSE(ERR_MathGen);
    const double pi = std::acos(-1.0);
    for (int j = 0; j < n; ++j) {
        const int k = n - j;  // descending values
        EXPECT_NEAR(w[j], 2.0 - 2.0 * std::cos(k * pi / (n + 1)), 1e-5) << j;
        double s = 0;
        for (int i = 0; i < n; ++i) s += double(v(i, j)) * std::sqrt(2.0 / (n + 1)) * std::sin((i + 1) * k * pi / (n + 1));
        EXPECT_NEAR(std::abs(s), 1.0, 1e-3) << j;
    }
}

TEST(DiagonalizeSymm, GluedBlocksWithCloseValuesStayOrthogonal) {
    // Wilkinson's W21+ (diagonal |10 - i|, ones beside it: pairs of values
    // that agree to many figures) glued ten times by couplings of 1e-5 and
    // 1e-3: the merges meet nearly equal values and tiny components.
    for (double glue : {1e-5, 1e-3}) {
        const int b = 21, blocks = 10, n = b * blocks;
        Matrix<float> a(n, n);
        for (int i = 0; i < n; ++i) {
            a(i, i) = float(std::abs(10 - i % b));
            if (i > 0) a(i, i - 1) = a(i - 1, i) = float(i % b == 0 ? glue : 1.0);
        }
        std::vector<float> w(n), wv(n);
        Matrix<float> v;
        Diagonalize_SYMM(a, n, wv, &v);
        ASSERT_FALSE(ERR_MathGen);
        Diagonalize_SYMM(a, n, w);
        const auto [res, orth] = residual_and_orthogonality(a, wv, v);
        EXPECT_LT(res, 4.0 * n * eps_f * 12.0) << glue;
        EXPECT_LT(orth, 4.0 * n * eps_f) << glue;
        // The largest value of W21+ is 10.746194182903...; glued copies
        // share it to within the glue.
        EXPECT_NEAR(wv[0], 10.7461941829, 1e-4 + glue);
        for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], wv[k], 4.0 * n * eps_f * 12.0) << glue << " " << k;
        float trace = 0, sum = 0;
        for (int k = 0; k < n; ++k) trace += a(k, k), sum += wv[k];
        EXPECT_NEAR(sum, trace, 1e-3);
    }
}

TEST(DiagonalizeSymm, ScaleOrdersAndSmallCases) {
    // [[a, b], [b, c]]: (a + c) / 2 +- sqrt(((a - c) / 2)^2 + b^2), at
    // every scale the single-precision range allows.
    for (float scale : {1.0f, 1e-30f, 1e30f}) {
        Matrix<float> a(2, 2);
        a(0, 0) = 3 * scale, a(1, 1) = -1 * scale, a(0, 1) = a(1, 0) = 2 * scale;
        std::vector<float> w(2);
        Matrix<float> v;
        Diagonalize_SYMM(a, 2, w, &v);
        ASSERT_FALSE(ERR_MathGen);
        const double r = std::sqrt(4.0 + 4.0);
        EXPECT_NEAR(w[0] / scale, 1.0 + r, 1e-5);
        EXPECT_NEAR(w[1] / scale, 1.0 - r, 1e-5);
        EXPECT_LT(orthonormality(v), 1e-6f);
        // A larger matrix at the same scale: its values scale with it.
        const int n = 60;
        auto b = random_symmetric(n, 3);
        std::vector<float> w1(n), ws(n);
        Diagonalize_SYMM(b, n, w1, &v);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) b(i, j) *= scale;
        Diagonalize_SYMM(b, n, ws, &v);
        ASSERT_FALSE(ERR_MathGen);
        for (int k = 0; k < n; ++k) EXPECT_NEAR(ws[k] / scale, w1[k], 1e-5 * n) << scale;
        EXPECT_LT(orthonormality(v), 2e-5f * n);
    }
    // A zero matrix past the leaves: zero values, the axes as vectors, in
    // the order of the sort of equal values (each later one moves forward:
    // the last axis first, then the others in order).
    const int n = 70;
    std::vector<float> w(n, 1);
    Matrix<float> v;
    Diagonalize_SYMM(Matrix<float>(n, n), n, w, &v);
    EXPECT_FALSE(ERR_MathGen);
    EXPECT_EQ(w, std::vector<float>(n, 0.0f));
    Matrix<float> axes(n, n);
    axes(n - 1, 0) = 1;
    for (int j = 1; j < n; ++j) axes(j - 1, j) = 1;
    EXPECT_EQ(v, axes);
}

TEST(DiagonalizeSymm, UnsortedPairsAndBlockOrder) {
    // Unsorted, each value keeps its vector; a matrix in diagonal blocks
    // gives its blocks in order, each ascending.
    const int n = 90;
    const auto a = random_symmetric(n, 21);
    std::vector<float> w(n), ws(n);
    Matrix<float> v;
    Diagonalize_SYMM(a, n, w, &v, true);
    ASSERT_FALSE(ERR_MathGen);
    const auto [res, orth] = residual_and_orthogonality(a, w, v);
    EXPECT_LT(res, 4.0 * n * eps_f * n);
    EXPECT_LT(orth, 4.0 * n * eps_f);
    Diagonalize_SYMM(a, n, ws);
    std::sort(w.rbegin(), w.rend());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], ws[k], 1e-5 * n);

    Matrix<float> b(4, 4);
    b(0, 0) = 5;                                  // block 1: 5
    b(1, 1) = 2, b(2, 2) = 2, b(1, 2) = b(2, 1) = 1;  // block 2: 1 and 3
    b(3, 3) = -4;                                 // block 3: -4
    std::vector<float> wb(4);
    Diagonalize_SYMM(b, 4, wb, &v, true);
    EXPECT_NEAR(wb[0], 5, 1e-6);
    EXPECT_NEAR(wb[1], 1, 1e-6);
    EXPECT_NEAR(wb[2], 3, 1e-6);
    EXPECT_NEAR(wb[3], -4, 1e-6);
    // Two equal values sorted: the later one moves forward, so the second
    // axis comes first.
    Matrix<float> d(3, 3);
    d(0, 0) = 2, d(1, 1) = 7, d(2, 2) = 7;
    Diagonalize_SYMM(d, 3, wb, &v);
    EXPECT_EQ(v(2, 0), 1.0f);
    EXPECT_EQ(v(1, 1), 1.0f);
    EXPECT_EQ(v(0, 2), 1.0f);
}

TEST(DiagonalizeSymm, ValuesThatAreNotFiniteAreReported) {
    // A NaN or an infinity: the error state is set, the call returns.
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        for (int n : {3, 40, 200}) {
            auto a = random_symmetric(n, 5);
            a(n - 1, 0) = a(0, n - 1) = bad;
            std::vector<float> w(n);
            Matrix<float> v;
            Diagonalize_SYMM(a, n, w, &v);
            EXPECT_TRUE(ERR_MathGen) << n;
            Diagonalize_SYMM(a, n, w);
            EXPECT_TRUE(ERR_MathGen) << n;
        }
    }
    Init_Err_MathGen();
}

TEST(Eigsrt, DescendingAndLaterEqualValueMovesForward) {
    std::vector<float> d{1, 2, 2};
    auto v = Matrix<float>::identity(3);
    v(0, 1) = 5;  // mark column 2
    v(0, 2) = 7;  // mark column 3
    Eigsrt(d, v, 3, 1);
    EXPECT_EQ(d, (std::vector<float>{2, 2, 1}));
    EXPECT_EQ(v(0, 0), 7.0f);  // the later of the two equal values came first
    EXPECT_EQ(v(0, 1), 5.0f);
}

TEST(Tqli, TridiagonalInputAndIterationState) {
    // Tridiagonal matrix given directly: d = (1, 1), e = (0, 1): eigenvalues 0 and 2.
    std::vector<float> d{1, 1}, e{0, 1};
    auto z = Matrix<float>::identity(2);
    LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, "old");
    Tqli2(d, e, 2, z);
    EXPECT_FALSE(ERR_MathGen);
    std::sort(d.begin(), d.end());
    EXPECT_NEAR(d[0], 0.0f, 1e-6f);
    EXPECT_NEAR(d[1], 2.0f, 1e-6f);
    EXPECT_LT(orthonormality(z), 1e-6f);
}

TEST(DiagonalizeHerm, TwoByTwoGivesThreeAndOne) {
    Matrix<C> a(2, 2);
    a(0, 0) = a(1, 1) = C(2, 0);
    a(0, 1) = C(0, 1);
    a(1, 0) = C(0, -1);
    std::vector<float> w(2);
    Matrix<C> v;
    Diagonalize_HERM(a, 2, w, &v);
    ASSERT_FALSE(ERR_MathGen);
    EXPECT_NEAR(w[0], 3.0f, 1e-6f);
    EXPECT_NEAR(w[1], 1.0f, 1e-6f);
    EXPECT_LT(herm_residual(a, w, v), 1e-5f);
    EXPECT_LT(orthonormality(v), 1e-5f);
    Diagonalize_HERM(a, 2, w);
    EXPECT_NEAR(w[0], 3.0f, 1e-6f);
    EXPECT_NEAR(w[1], 1.0f, 1e-6f);
}

TEST(DiagonalizeHerm, UnsortedKeepsEveryEigenvalueOnce) {
    // diag(1, 3): the doubled real matrix stays diag(1, 3, 1, 3), whose
    // entries 1 and 3 are both 1. Every eigenvalue must come back once.
    Matrix<C> a(2, 2);
    a(0, 0) = C(1, 0);
    a(1, 1) = C(3, 0);
    std::vector<float> w(2);
    Diagonalize_HERM(a, 2, w, nullptr, true);
    EXPECT_EQ(w, (std::vector<float>{1, 3}));
    Matrix<C> v;
    Diagonalize_HERM(a, 2, w, &v, true);
    EXPECT_EQ(w, (std::vector<float>{1, 3}));
    EXPECT_LT(herm_residual(a, w, v), 1e-6f);
    EXPECT_LT(orthonormality(v), 1e-6f);
    // A random Hermitian matrix: the unsorted values are the sorted ones in another order.
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    const int n = 6;
    Matrix<C> h(n, n);
    for (int j = 0; j < n; ++j) {
        h(j, j) = C(d(gen), 0);
        for (int i = 0; i < j; ++i) {
            h(i, j) = C{d(gen), d(gen)};  // braces: left to right on every compiler
            h(j, i) = std::conj(h(i, j));
        }
    }
    std::vector<float> sorted(n), unsorted(n);
    Diagonalize_HERM(h, n, sorted);
    Diagonalize_HERM(h, n, unsorted, &v, true);
    EXPECT_LT(herm_residual(h, unsorted, v), 1e-5f);
    EXPECT_LT(orthonormality(v), 1e-5f);
    std::sort(unsorted.rbegin(), unsorted.rend());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(unsorted[k], sorted[k], 1e-5f);
}

TEST(DiagonalizeHerm, DegenerateEigenvalueGivesIndependentVectors) {
    // [[2, 1+i], [1-i, 3]] has eigenvalues 4 and 1; with a third diagonal 1
    // the eigenvalue 1 is double.
    Matrix<C> a(3, 3);
    a(0, 0) = C(2, 0);
    a(1, 1) = C(3, 0);
    a(2, 2) = C(1, 0);
    a(0, 1) = C(1, 1);
    a(1, 0) = C(1, -1);
    std::vector<float> w(3);
    Matrix<C> v;
    Diagonalize_HERM(a, 3, w, &v);
    EXPECT_NEAR(w[0], 4.0f, 1e-5f);
    EXPECT_NEAR(w[1], 1.0f, 1e-5f);
    EXPECT_NEAR(w[2], 1.0f, 1e-5f);
    EXPECT_LT(herm_residual(a, w, v), 1e-5f);
    EXPECT_LT(orthonormality(v), 1e-5f);
    // The identity: all columns of the doubled matrix share one eigenvalue.
    Matrix<C> id(3, 3);
    for (int i = 0; i < 3; ++i) id(i, i) = C(1, 0);
    Diagonalize_HERM(id, 3, w, &v);
    EXPECT_EQ(w, (std::vector<float>{1, 1, 1}));
    EXPECT_LT(orthonormality(v), 1e-6f);
}

TEST(DiagonalizeHerm, DimensionError) {
    std::vector<float> w(3, 5);
    Diagonalize_HERM(Matrix<C>(3, 2), 3, w);
    EXPECT_TRUE(ERR_MathGen);
    EXPECT_EQ(ERR_MathGen_Mess.substr(0, 73),
              " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n ");
    EXPECT_EQ(w, (std::vector<float>{0, 0, 0}));
    Init_Err_MathGen();
}
