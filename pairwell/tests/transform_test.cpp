// The sine transform of reciprocal-space data.
#include <gtest/gtest.h>

#include <cmath>

#include "pairwell/pairwell_job.hpp"

namespace Pairwell {
namespace {

// Checks Transform_Data_To_GR and Transform_Data_To_GR_Mat against closed forms worked out in the
// tests, and against each other within a tighter bound. The grid fields of a PDF_Pattern are
// filled before Make_Grid, and the transforms then leave their curve in G_Obs beside R. The matrix
// routine works on a copy of the pattern, so both see the same settings.
TEST(Transform, DebyeIntensityOfOnePairGivesItsGaussianBack) {
    // Debye S(Q) - 1 = sin(Q r0)/(Q r0) exp(-s^2 Q^2/2) transforms to (g(r - r0) - g(r + r0)) / r0.
    const double r0 = 2.5, s = 0.1;
    std::vector<std::array<float, 2>> data;
    // Q runs from 0.005 to 40, where the Gaussian factor has fallen to exp(-8), about 3e-4, so
    // ending the data there costs far less than the tolerance.
    for (int k = 1; k <= 8000; ++k) {
        const double q = 0.005 * k;
        data.push_back({float(q), float(std::sin(q * r0) / (q * r0) * std::exp(-0.5 * s * s * q * q))});
    }
    PDF_Pattern work;
    work.Rmin = 1.5, work.Dr = 0.01, work.Npts = 201;
    Make_Grid(work);
    std::string message;
    ASSERT_TRUE(Transform_Data_To_GR(work, data, nullptr, message)) << message;
    PDF_Pattern mat = work;
    ASSERT_TRUE(Transform_Data_To_GR_Mat(mat, data, nullptr, message));
    const auto g = [&](double x) { return std::exp(-0.5 * x * x / (s * s)) / (s * std::sqrt(2 * M_PI)); };
    const double peak = g(0) / r0;
    for (int j = 0; j < work.Npts; ++j) {
        const double r = work.R[std::size_t(j)];
        EXPECT_NEAR(work.G_Obs[std::size_t(j)], (g(r - r0) - g(r + r0)) / r0, 1e-3 * peak) << r;
        EXPECT_NEAR(mat.G_Obs[std::size_t(j)], work.G_Obs[std::size_t(j)], 1e-5 * peak);
    }
}

TEST(Transform, TwoPointsAndModification) {
    PDF_Pattern work;
    work.Rmin = 0.5, work.Dr = 0.5, work.Npts = 5;
    work.Qmax_On = true;
    Make_Grid(work);
    std::string message;
    ASSERT_TRUE(Transform_Data_To_GR(work, {{1.0f, 1.0f}, {2.0f, 0.0f}}, nullptr, message));
    // The point at Q = 2 holds zero, so only Q = 1 adds to the sum: 2/pi times 1 * 1 * sin(r),
    // with the full step of 1 as its weight.
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(work.G_Obs[std::size_t(j)], 2 / M_PI * std::sin(work.R[std::size_t(j)]), 1e-6);
    EXPECT_FLOAT_EQ(work.Qmax, 2.0f);
    work.Modif_On = true;
    work.Modif = {0.95f, 10.0f, 0.0f};
    PDF_Pattern mat = work;
    ASSERT_TRUE(Transform_Data_To_GR(work, {{1.0f, 1.0f}, {2.0f, 0.0f}}, nullptr, message));
    ASSERT_TRUE(Transform_Data_To_GR_Mat(mat, {{1.0f, 1.0f}, {2.0f, 0.0f}}, nullptr, message));
    for (int j = 0; j < 5; ++j) {
        // 2.7725887 is 4 ln 2. The factor 0.95 keeps L at 0.05 pi or more, so the division by x
        // cubed below never meets zero.
        const double r = work.R[std::size_t(j)], L = M_PI * (1 - 0.95 * std::exp(-2.7725887 * r * r / 10.0));
        const double x = L, m = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
        EXPECT_NEAR(work.G_Obs[std::size_t(j)], 2 / M_PI * std::sin(r) * m, 1e-5);
        EXPECT_NEAR(mat.G_Obs[std::size_t(j)], work.G_Obs[std::size_t(j)], 1e-6);
    }
    EXPECT_FALSE(Transform_Data_To_GR(work, {{1.0f, 1.0f}}, nullptr, message));
    EXPECT_EQ(Outer_Product({1, 2, 3}, {4, 5}).size(), 3u);
    EXPECT_TRUE(Outer_Product({}, {4, 5}).empty());
}

}  // namespace
}  // namespace Pairwell
