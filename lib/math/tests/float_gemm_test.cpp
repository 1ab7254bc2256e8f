#include "math/float_gemm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using LTCX_Gemm::Gemm;
using LTCX_Gemm::Gemm_Work;

namespace {

struct Shape {
    bool ta, tb;
    int m, n, k;
    float alpha, beta;
};

// C = beta C + alpha op(A) op(B) against the sum in double, for every
// transposition, ragged edges of the tiles (16 x 6), more rows than a
// block (192), more steps than a block of depth (256), the few rows that
// read B in place (up to 64), and both betas; leading dimensions larger
// than the rows, so that reading past a column would show.
TEST(Gemm, MatchesTheProductInDouble) {
    const Shape shapes[] = {
        {false, false, 1, 1, 1, 1.0f, 0.0f},       {false, false, 17, 7, 5, 1.0f, 0.0f},
        {false, false, 200, 13, 300, -1.0f, 1.0f}, {true, false, 33, 50, 257, 1.0f, 0.0f},
        {false, true, 64, 31, 40, -1.0f, 1.0f},    {true, true, 65, 12, 9, 1.0f, 1.0f},
        {false, false, 64, 100, 600, 1.0f, 1.0f},  {true, false, 32, 12, 513, -1.0f, 0.0f},
        {false, false, 390, 3100, 3, 1.0f, 0.0f},
    };
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Gemm_Work work;
    for (const Shape& s : shapes) {
        const int ar = s.ta ? s.k : s.m, ac = s.ta ? s.m : s.k;
        const int br = s.tb ? s.n : s.k, bc = s.tb ? s.k : s.n;
        const std::size_t lda = std::size_t(ar) + 3, ldb = std::size_t(br) + 5, ldc = std::size_t(s.m) + 2;
        std::vector<float> a(lda * ac), b(ldb * bc), c(ldc * s.n);
        for (auto& x : a) x = d(gen);
        for (auto& x : b) x = d(gen);
        for (auto& x : c) x = d(gen);
        const std::vector<float> c0 = c;
        Gemm(s.ta, s.tb, s.m, s.n, s.k, s.alpha, a.data(), lda, b.data(), ldb, s.beta, c.data(), ldc, work);
        double worst = 0;
        for (int j = 0; j < s.n; ++j) {
            for (int i = 0; i < s.m; ++i) {
                double sum = 0;
                for (int p = 0; p < s.k; ++p) {
                    const double x = s.ta ? a[std::size_t(i) * lda + p] : a[std::size_t(p) * lda + i];
                    const double y = s.tb ? b[std::size_t(p) * ldb + j] : b[std::size_t(j) * ldb + p];
                    sum += x * y;
                }
                const double want = s.beta * c0[std::size_t(j) * ldc + i] + s.alpha * sum;
                worst = std::max(worst, std::abs(c[std::size_t(j) * ldc + i] - want));
            }
            // The rows below m, between the columns, are not touched.
            for (std::size_t i = std::size_t(s.m); i < ldc; ++i)
                ASSERT_EQ(c[std::size_t(j) * ldc + i], c0[std::size_t(j) * ldc + i]);
        }
        // Products of k terms below 1 in single precision: errors of k eps.
        EXPECT_LT(worst, 1.2e-7 * (s.k + 2)) << s.m << " " << s.n << " " << s.k;
    }
}

TEST(Gemm, EmptyDepthClearsOrKeeps) {
    Gemm_Work work;
    std::vector<float> c(6, 5.0f);
    Gemm(false, false, 2, 3, 0, 1.0f, nullptr, 2, nullptr, 1, 1.0f, c.data(), 2, work);
    EXPECT_EQ(c, std::vector<float>(6, 5.0f));
    Gemm(false, false, 2, 3, 0, 1.0f, nullptr, 2, nullptr, 1, 0.0f, c.data(), 2, work);
    EXPECT_EQ(c, std::vector<float>(6, 0.0f));
}

}  // namespace
