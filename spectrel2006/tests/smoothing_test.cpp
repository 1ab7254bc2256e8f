// The five-point smoothing, the Fourier window and the packed real
// transform (against a direct sum in double precision).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "math/fft_packed.hpp"
#include "spectrel2006/analysis/analysis.hpp"

namespace Spectrel2006 {
namespace {

// A five-point fit of a parabola gives back any line or parabola unchanged, so the smoothed values
// must equal the input but for rounding. The parabola reaches 64 - 24 = 40, where neighbouring
// floats lie about 4e-6 apart, hence its looser bound. Arrays of fewer than five points come back
// as they are.
TEST(Smoothing, FivePointWeightsKeepLinesAndParabolasAndShortArrays) {
    std::vector<float> work;
    std::vector<float> line, parabola;
    for (int i = 0; i < 9; ++i) line.push_back(2.f + 0.5f * float(i)), parabola.push_back(float(i * i) - 3.f * float(i));
    auto l = line, p = parabola;
    Smooth_SG5(l, work);
    Smooth_SG5(p, work);
    for (std::size_t i = 0; i < l.size(); ++i) {
        EXPECT_NEAR(l[i], line[i], 2e-6) << i;
        EXPECT_NEAR(p[i], parabola[i], 2e-5) << i;
    }
    std::vector<float> four{1, 9, 2, 7}, five{1, 9, 2, 7, 3};
    Smooth_SG5(four, work);
    EXPECT_EQ(four, (std::vector<float>{1, 9, 2, 7}));
    Smooth_SG5(five, work);
    // Worked out: (-3 + 108 + 34 + 84 - 9) / 35 = 214 / 35, about 6.114.
    EXPECT_FLOAT_EQ(five[2], (-3 * 1 + 12 * 9 + 17 * 2 + 12 * 7 - 3 * 3) / 35.f);
    // The second point has only one neighbour on its left, too few for the five weights, and keeps
    // its value.
    EXPECT_FLOAT_EQ(five[1], 9);
}

TEST(Smoothing, PackedRealTransformMatchesTheDirectSum) {
    const int m = 64;
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> y(m);
    for (float& v : y) v = u(gen);
    std::vector<float> a = y;
    LTCX_FFT::Real_FFT(a.data(), m, 1);
    // The exponent is positive here; with the other sign the imaginary parts below would change
    // sign.
    auto F = [&](int k) {
        std::complex<double> s = 0;
        for (int j = 0; j < m; ++j) s += double(y[std::size_t(j)]) * std::polar(1.0, 2 * M_PI * j * k / m);
        return s;
    };
    // The terms 0 and m/2 of real input are both real, so they share the first two places, and
    // term k lies at 2k and 2k + 1. That packs 33 terms into 64 floats.
    EXPECT_NEAR(a[0], F(0).real(), 1e-4);
    EXPECT_NEAR(a[1], F(m / 2).real(), 1e-4);
    for (int k = 1; k < m / 2; ++k) {
        EXPECT_NEAR(a[std::size_t(2 * k)], F(k).real(), 1e-4) << k;
        EXPECT_NEAR(a[std::size_t(2 * k + 1)], F(k).imag(), 1e-4) << k;
    }
    LTCX_FFT::Real_FFT(a.data(), m, -1);  // m/2 times the values
    for (int j = 0; j < m; ++j) EXPECT_NEAR(a[std::size_t(j)], 0.5 * m * y[std::size_t(j)], 1e-4);
}

TEST(Smoothing, FourierWindowLengthsIdentityAndCut) {
    // The results fit the smallest power of two not below twice the points plus width: 210 and 200
    // give 256, and 2 gives 2.
    EXPECT_EQ(Fourier_Window_Length(100, 5), 256);  // t = 210: N = 128
    EXPECT_EQ(Fourier_Window_Length(100, 0), 256);
    EXPECT_EQ(Fourier_Window_Length(1, 0), 2);
    std::vector<float> work;
    std::vector<float> y(100);
    for (int i = 0; i < 100; ++i) y[std::size_t(i)] = 10.f + std::sin(0.1f * float(i)) + 0.01f * float(i);
    // Width 0: every weight is 1, so the inner values come back; the ends copy.
    auto z = y;
    Fourier_Window_Filter(z, 0, work);
    for (int i = 1; i < 99; ++i) EXPECT_NEAR(z[std::size_t(i)], y[std::size_t(i)], 2e-4) << i;
    EXPECT_EQ(z[0], z[1]);
    EXPECT_EQ(z[99], z[98]);
    // A fast alternation on a level is damped far more than the slow curve.
    auto x = y;
    // Neighbours now differ by about 2, while the slow curve alone changes by at most about 0.11 a
    // step. The check leaves out the 20 points at each end.
    for (int i = 0; i < 100; ++i) x[std::size_t(i)] += (i % 2 ? 1.f : -1.f);
    Fourier_Window_Filter(x, 5, work);
    double alt = 0;
    for (int i = 20; i < 80; ++i) alt = std::max(alt, std::abs(double(x[std::size_t(i)] - x[std::size_t(i + 1)])));
    EXPECT_LT(alt, 0.2);
}

}  // namespace
}  // namespace Spectrel2006
