/*
 * Checks several FFT routines and the convolutions built on them against references worked out
 * here: slow double-precision Fourier sums, closed forms such as impulses and plane waves, and
 * round trips. Seeded random input goes through the routine under test, and its largest deviation
 * is held to a bound that often grows with the logarithm of the length. Arrays keep the first
 * index fastest, so element (i, j, k) sits at i + n1 * (j + n2 * k), unless strides say otherwise.
 * Scaling differs by entry point and each reference must match it: FFT_1D to FFT_3D and
 * FFT_Multidim are unitary, FFT_Mixed_Radix is unscaled, HFFT and Split_Radix_FFT put the whole
 * 1/N in one direction. Tests that change the allocation-failure switch or the OpenMP thread count
 * put it back, because later tests share them.
 */
#include "math/fft.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

using namespace LTCX_FFT;

namespace {

using CD = std::complex<double>;

// The fixed seed makes the sequence repeat, so a failure can be reproduced and a second call with
// the same arguments yields the same input. The shared-table test relies on this when it
// regenerates its data for the serial run.
std::vector<Complex> Random_Data(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Complex> v(n);
    for (auto& z : v) z = Complex{u(gen), u(gen)};  // braces: left to right on every compiler
    return v;
}

// Direct DFT in double precision: sum x(j) exp(sign 2 pi i j k / n) * scale.
std::vector<CD> Direct_DFT(const std::vector<Complex>& x, int sign, double scale) {
    const std::size_t n = x.size();
    std::vector<CD> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        CD s = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // The exponential has period n in j * k, so the product is reduced first and the angle
            // stays below one turn, where cos and sin lose least precision. With n = 8, j = 3, k =
            // 5: 15 % 8 = 7, giving 7/8 of a turn instead of 15/8.
            const double a = sign * 2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / n;
            s += CD(x[j]) * CD(std::cos(a), std::sin(a));
        }
        out[k] = s * scale;
    }
    return out;
}

// Largest deviation relative to the largest magnitude of the reference.
double Max_Rel_Error(const std::vector<Complex>& got, const std::vector<CD>& ref) {
    // Both maxima are taken over the whole vector before dividing, so an output that is nearly
    // zero does not inflate the ratio. The reference must have a nonzero element, and got must be
    // at least as long as ref, which sets the loop count.
    double err = 0, big = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        err = std::max(err, std::abs(CD(got[i]) - ref[i]));
        big = std::max(big, std::abs(ref[i]));
    }
    return err / big;
}

}  // namespace

TEST(FFTFactorize, PutsSquareFactorsFirstAndMirrored) {
    // kt counts the mirrored pairs: the first kt factors come back in reverse order at the end,
    // with the square-free rest between them. 32 = 4 * 2 * 4 has one pair around a 2, 144 = 4 * 3
    // * 3 * 4 has two pairs and no middle, and 2310 has no pair at all.
    struct Case {
        int n;
        std::vector<int> f;
        int kt;
    };
    for (const auto& c : {Case{16, {4, 4}, 1}, Case{32, {4, 2, 4}, 1}, Case{144, {4, 3, 3, 4}, 2},
                          Case{2310, {2, 3, 5, 7, 11}, 0}, Case{17, {17}, 0}, Case{12, {2, 3, 2}, 1},
                          Case{18, {3, 2, 3}, 1}}) {
        const FFT_Factors f = FFT_Factorize(c.n);
        EXPECT_EQ(f.factors, c.f) << c.n;
        EXPECT_EQ(f.kt, c.kt) << c.n;
    }
    // 3600 = 16 * 9 * 25: squares 4, 3, 5, nothing square-free, mirrored.
    const FFT_Factors f = FFT_Factorize(3600);
    EXPECT_EQ(f.factors, (std::vector<int>{4, 3, 5, 5, 3, 4}));
    EXPECT_EQ(f.kt, 3);
}

TEST(FFTMixedRadix, MatchesDirectTransformForAwkwardLengths) {
    // The lengths cover different factor structures: primes (2, 3, 5, 17, 97), a product of
    // distinct primes (2310), perfect squares (144, 3600) and mixtures such as 1000 = 8 * 125.
    for (int n : {2, 3, 5, 8, 17, 97, 2310, 144, 3600, 12, 18, 1000}) {
        const auto x = Random_Data(n, 7 + n);
        const double s = 1.0 / std::sqrt(static_cast<double>(n));
        const auto fwd = FFT_1D(x);
        ASSERT_EQ(fwd.size(), x.size());
        // Single-precision rounding accumulates with the number of stages, hence a bound that
        // grows with log2(n): 3e-6 for n = 2, about 2.1e-5 for n = 1000.
        EXPECT_LT(Max_Rel_Error(fwd, Direct_DFT(x, -1, s)), 2e-6 * std::log2(n) + 1e-6) << n;
        const auto inv = FFT_1D(x, std::nullopt, true);
        EXPECT_LT(Max_Rel_Error(inv, Direct_DFT(x, +1, s)), 2e-6 * std::log2(n) + 1e-6) << n;
        // Round trip: unitary in both directions.
        const auto back = FFT_1D(fwd, std::nullopt, true);
        std::vector<CD> xd(x.begin(), x.end());
        // Two transforms have run by now, so the logarithmic part of the bound is doubled.
        EXPECT_LT(Max_Rel_Error(back, xd), 4e-6 * std::log2(n) + 1e-6) << n;
    }
}

TEST(FFTMixedRadix, OnePassIsTheUnscaledTransformOfItsDimension) {
    // Second dimension (n = 15, span 4 x 15) of a 4 x 15 x 2 array.
    const auto x = Random_Data(120, 13);
    auto y = x;
    // Starting from -1, a value the call is not expected to produce, shows that status is really
    // written and not just left at zero.
    int status = -1;
    // The arguments are total 120, length 15 and span 60. Neighbours on a line are 60 / 15 = 4
    // elements apart, and the pattern repeats 120 / 60 = 2 times, which gives the 4 * 2 = 8 lines
    // checked below.
    EXPECT_EQ(FFT_Mixed_Radix(y, 120, 15, 60, true, &status), 0);
    EXPECT_EQ(status, 0);
    for (int i3 = 0; i3 < 2; ++i3)
        for (int i1 = 0; i1 < 4; ++i1) {
            std::vector<Complex> line(15);
            for (int j = 0; j < 15; ++j) line[j] = x[i1 + 4 * j + 60 * i3];
            // Scale 1.0, because a single pass applies no 1/sqrt(15); the unitary factor belongs
            // to the routines above it.
            const auto ref = Direct_DFT(line, +1, 1.0);
            for (int j = 0; j < 15; ++j) EXPECT_LT(std::abs(CD(y[i1 + 4 * j + 60 * i3]) - ref[j]), 1e-5);
        }
}

TEST(FFTMixedRadix, ImpulsePlaneWaveAndSmallCases) {
    const std::vector<Complex> one{Complex(3, -2)};
    // Length 1 is the identity with scale 1, so the comparison can be exact.
    EXPECT_EQ(FFT_1D(one), one);
    // For {1, 3} the sum is 4 and the difference -2, each divided by sqrt(2).
    const auto two = FFT_1D(std::vector<Complex>{Complex(1, 0), Complex(3, 0)});
    EXPECT_NEAR(two[0].real(), 4 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(two[1].real(), -2 / std::sqrt(2.0), 1e-6);
    for (int n : {6, 97}) {
        // With only element 0 set, every term's phase factor is 1, so each output equals 1/sqrt(n)
        // whichever sign the exponent has.
        std::vector<Complex> impulse(n);
        impulse[0] = 1;
        for (bool inv : {false, true})
            for (const Complex& z : FFT_1D(impulse, std::nullopt, inv))
                EXPECT_NEAR(std::abs(z - Complex(1 / std::sqrt(float(n)), 0)), 0, 1e-6);
        // One full turn over n samples. The negative exponent cancels it at k = 1; the positive
        // one needs k + 1 to be a multiple of n, so k = n - 1. All n unit terms add up there, and
        // n / sqrt(n) = sqrt(n), about 2.449 for n = 6.
        std::vector<Complex> wave(n);
        for (int j = 0; j < n; ++j)
            wave[j] = std::polar(1.0f, static_cast<float>(2 * std::numbers::pi * j / n));
        const auto f = FFT_1D(wave);
        const auto b = FFT_1D(wave, std::nullopt, true);
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(std::abs(f[k]), k == 1 ? std::sqrt(n) : 0.0, 2e-5) << n << " " << k;
            EXPECT_NEAR(std::abs(b[k]), k == n - 1 ? std::sqrt(n) : 0.0, 2e-5) << n << " " << k;
        }
    }
}

TEST(FFTMultidim, TransformsOnlyTheListedDimension) {
    const int n1 = 6, n2 = 10;
    const auto x = Random_Data(n1 * n2, 3);
    // Dimensions are numbered from 1, so 2 selects the extent n2 = 10.
    const std::array<int, 1> second{2};
    const std::array<int, 4> long_list{2, 1, 5, 9};  // truncated to the rank: 2 then 1
    const auto y = FFT_2D(x, {n1, n2}, std::span<const int>(second));
    ASSERT_EQ(y.size(), x.size());
    for (int i = 0; i < n1; ++i) {
        std::vector<Complex> col(n2);
        // Stepping the second index moves n1 = 6 elements, since the first index runs fastest.
        for (int j = 0; j < n2; ++j) col[j] = x[i + n1 * j];
        // Only the transformed extent enters the scale: 1/sqrt(10), not 1/sqrt(60).
        const auto ref = Direct_DFT(col, -1, 1 / std::sqrt(double(n2)));
        for (int j = 0; j < n2; ++j) EXPECT_LT(std::abs(CD(y[i + n1 * j]) - ref[j]), 1e-5);
    }
    // Both dimensions: the 2D DFT scaled by 1/sqrt(60).
    const auto z = FFT_2D(x, {n1, n2}, std::span<const int>(long_list));
    // No list means every dimension. This result and z, which took dimension 2 before 1, are held
    // to the same direct sum, so the order of the passes may change the rounding but not the
    // values beyond the tolerance.
    const auto all = FFT_2D(x, {n1, n2});
    for (int k1 = 0; k1 < n1; ++k1)
        for (int k2 = 0; k2 < n2; ++k2) {
            CD s = 0;
            for (int j1 = 0; j1 < n1; ++j1)
                for (int j2 = 0; j2 < n2; ++j2) {
                    const double a = -2 * std::numbers::pi * (double(j1 * k1) / n1 + double(j2 * k2) / n2);
                    s += CD(x[j1 + n1 * j2]) * CD(std::cos(a), std::sin(a));
                }
            s /= std::sqrt(60.0);
            EXPECT_LT(std::abs(CD(z[k1 + n1 * k2]) - s), 1e-5);
            EXPECT_LT(std::abs(CD(all[k1 + n1 * k2]) - s), 1e-5);
        }
}

TEST(FFTGeneric, ReadsStridedArgumentsOfHigherRank) {
    // A 3 x 4 x 5 array stored transposed (last index fastest).
    const std::array<int, 3> shape{3, 4, 5};
    const auto stored = Random_Data(60, 11);
    // Strides count elements, not bytes: a step in the first index skips 4 * 5 = 20 values, in the
    // second 5, in the third 1.
    const std::array<std::ptrdiff_t, 3> strides{20, 5, 1};
    std::vector<Complex> contiguous(60);
    // Rearranges the same values with the first index fastest. Element (1, 2, 3) moves from 20 +
    // 10 + 3 = 33 to 1 + 3 * (2 + 4 * 3) = 43.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 5; ++k) contiguous[i + 3 * (j + 4 * k)] = stored[20 * i + 5 * j + k];
    const auto a = FFT_3D(stored, shape, std::nullopt, false, strides);
    const auto b = FFT_3D(contiguous, shape);
    ASSERT_EQ(a.size(), 60u);
    // Exact equality is meant: both calls transform identical values and differ only in where the
    // input lay in memory. The result is packed with the first index fastest in both cases,
    // whatever the input strides.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(a[i], b[i]);
    // A stride that reaches past the argument is refused.
    const std::array<std::ptrdiff_t, 3> bad{20, 5, 2};
    EXPECT_TRUE(FFT_3D(stored, shape, std::nullopt, false, bad).empty());
    EXPECT_EQ(FFT_Alloc_Status, FFT_Status_Bad_Shape);
}

TEST(FFTGeneric, ReportsAllocationFailureInsteadOfPartialResult) {
    const auto x = Random_Data(30, 5);
    for (int at : {1, 2, 4}) {
        FFT_Fail_Allocation_At = at;
        // Cleared in each round, so that the code left by the previous failure cannot satisfy the
        // check.
        FFT_Alloc_Status = 0;
        EXPECT_TRUE(FFT_2D(x, {5, 6}).empty()) << at;
        EXPECT_EQ(FFT_Alloc_Status, FFT_Status_No_Memory) << at;
    }
    // Zero switches the forced failure off. The switch is global, so leaving it set would make
    // later calls fail.
    FFT_Fail_Allocation_At = 0;
    // The driver leaves the data untouched when its work space is refused.
    std::vector<Complex> y = x;
    const std::array<int, 2> shape{5, 6};
    int status = -1;
    FFT_Fail_Allocation_At = 1;
    EXPECT_EQ(FFT_Multidim(y, shape, std::nullopt, false, &status), FFT_Status_No_Memory);
    EXPECT_EQ(status, FFT_Status_No_Memory);
    EXPECT_EQ(y, x);
    FFT_Fail_Allocation_At = 0;
    // The same request now succeeds and reports status 0, although this test has not cleared
    // FFT_Alloc_Status since the forced failures.
    EXPECT_FALSE(FFT_2D(x, {5, 6}).empty());
    EXPECT_EQ(FFT_Alloc_Status, 0);
}

TEST(FFTMultidim, RefusesInconsistentShapes) {
    std::vector<Complex> y(10, Complex(1, 0));
    const auto copy = y;
    // 4 * 3 = 12 does not match the 10 elements, while 5 * 2 does, so the second call can fail
    // only on its dimension list. There, 3 exceeds the rank of 2; it is not cut off like the
    // surplus entries of a list longer than the rank, because it stands first.
    const std::array<int, 2> too_big{4, 3};
    const std::array<int, 2> fine{5, 2};
    const std::array<int, 1> bad_dim{3};
    EXPECT_EQ(FFT_Multidim(y, too_big), FFT_Status_Bad_Shape);
    EXPECT_EQ(FFT_Multidim(y, fine, std::span<const int>(bad_dim)), FFT_Status_Bad_Shape);
    // A length of 3 does not divide the total of 10, so the array cannot be split into whole
    // lines.
    EXPECT_EQ(FFT_Mixed_Radix(y, 10, 3, 3, false), FFT_Status_Bad_Shape);
    EXPECT_EQ(y, copy);
}

// ---------------------------------------------------------------------------

namespace {

// Direct 3D DFT of one output value.
CD Direct_3D(const std::vector<Complex>& x, const std::array<int, 3>& n, int k1, int k2, int k3, int sign) {
    // Each output value sums over the whole array, so checking all N outputs costs N * N terms.
    // Tests on large arrays therefore sample a few positions. No scale is applied; the caller
    // multiplies by the one its routine uses.
    CD s = 0;
    for (int j3 = 0; j3 < n[2]; ++j3)
        for (int j2 = 0; j2 < n[1]; ++j2)
            for (int j1 = 0; j1 < n[0]; ++j1) {
                const double a = sign * 2 * std::numbers::pi *
                                 (double(j1 * k1) / n[0] + double(j2 * k2) / n[1] + double(j3 * k3) / n[2]);
                s += CD(x[j1 + n[0] * (j2 + n[1] * j3)]) * CD(std::cos(a), std::sin(a));
            }
    return s;
}

}  // namespace

TEST(HFFT, ImpulseGivesConstant) {
    const std::array<int, 3> n{8, 8, 8};
    for (int ifset : {1, -1}) {
        std::vector<Complex> a(512);
        a[0] = 1;
        int iferr = -1;
        HFFT(a, n, ifset, iferr);
        EXPECT_EQ(iferr, 0);
        // A positive ifset leaves the sum unscaled and a negative one divides by 8 * 8 * 8 = 512.
        const float want = ifset > 0 ? 1.0f : 1.0f / 512;
        for (const Complex& z : a) {
            EXPECT_FLOAT_EQ(z.real(), want);
            EXPECT_FLOAT_EQ(z.imag(), 0.0f);
        }
    }
}

TEST(HFFT, MatchesDirectTransformWithItsScaling) {
    for (const std::array<int, 3> n : {std::array<int, 3>{8, 32, 16}, std::array<int, 3>{16, 8, 8},
                                       std::array<int, 3>{32, 8, 8}, std::array<int, 3>{4096, 8, 8}}) {
        const int total = n[0] * n[1] * n[2];
        const auto x = Random_Data(total, 19);
        // 2 and -5 show that only the sign of ifset counts: they are held to the same sign and
        // scale as 1 and -1.
        for (int ifset : {1, -1, 2, -5}) {
            auto a = x;
            int iferr = -1;
            HFFT(a, n, ifset, iferr);
            ASSERT_EQ(iferr, 0);
            const double scale = ifset > 0 ? 1.0 : 1.0 / total;
            const int sign = ifset > 0 ? 1 : -1;
            double err = 0;
            for (auto [k1, k2, k3] :
                 {std::array<int, 3>{0, 0, 0}, {1, 0, 0}, {3, 5, 7}, {7, 31, 15}, {5, 2, 1}, {2, 7, 3}}) {
                // The positions are shared by all shapes and wrapped into range: {7, 31, 15}
                // becomes {7, 7, 7} for 16 x 8 x 8.
                k1 %= n[0];
                k2 %= n[1];
                k3 %= n[2];
                const CD ref = Direct_3D(x, n, k1, k2, k3, sign) * scale;
                // A sum of total random terms has a magnitude of the order of sqrt(total).
                // Dividing by that and by the scale lets one bound serve all shapes and both
                // directions.
                err = std::max(
                    err, std::abs(CD(a[k1 + n[0] * (k2 + n[1] * k3)]) - ref) / (scale * std::sqrt(total)));
            }
            EXPECT_LT(err, 2e-6) << n[0] << "x" << n[1] << "x" << n[2] << " ifset " << ifset;
        }
        // Negative then positive exponent returns the input.
        auto a = x;
        int iferr = 0;
        // The first call divides by total and the second does not, so together they carry the
        // factor 1/total that a round trip needs.
        HFFT(a, n, -1, iferr);
        HFFT(a, n, 1, iferr);
        for (int i = 0; i < total; ++i) EXPECT_LT(std::abs(a[i] - x[i]), 2e-6);
    }
}

TEST(HFFT, SameResultOnAnyNumberOfThreads) {
    const std::array<int, 3> n{64, 32, 16};
    const auto x = Random_Data(64 * 32 * 16, 23);
    auto one = x, many = x;
    int iferr = 0;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    HFFT(one, n, -1, iferr);
    // At least four threads are requested even on a smaller machine, so the comparison with one
    // thread is not an empty one.
    omp_set_num_threads(std::max(saved, 4));
    HFFT(many, n, -1, iferr);
    omp_set_num_threads(saved);
    // Compared exactly, without tolerance: how the work is divided must not change any value.
    EXPECT_EQ(one, many);
}

TEST(HFFT, ConstantAndPlaneWave) {
    const std::array<int, 3> n{8, 16, 32};
    const int total = 8 * 16 * 32;
    std::vector<Complex> c(total, Complex(2.5f, 0));
    int iferr = 0;
    HFFT(c, n, -1, iferr);
    // A negative ifset divides by the number of elements, so element 0 becomes the mean, 2.5, and
    // the rest vanish.
    for (int i = 0; i < total; ++i) EXPECT_NEAR(std::abs(c[i] - Complex(i == 0 ? 2.5f : 0, 0)), 0, 1e-6);
    std::vector<Complex> w(total);
    // The first extent is 8, so i % 8 is the first index and the wave runs along that dimension
    // alone. The negative exponent collects it at index 1 with amplitude 1, the positive one at
    // index 7 with the unscaled sum 4096.
    for (int i = 0; i < total; ++i)
        w[i] = std::polar(1.0f, static_cast<float>(2 * std::numbers::pi * (i % 8) / 8));
    auto plus = w;
    HFFT(w, n, -1, iferr);
    HFFT(plus, n, 1, iferr);
    for (int i = 0; i < total; ++i) {
        EXPECT_NEAR(std::abs(w[i]), i == 1 ? 1.0 : 0.0, 1e-5);
        // The unscaled result is total times larger, so the tolerance grows with it.
        EXPECT_NEAR(std::abs(plus[i]), i == 7 ? total : 0.0, 1e-5 * total);
    }
}

TEST(HFFT, RefusesBadExtentsAndLeavesArrayAlone) {
    // 4 is a power of two but too short, 12 is not a power of two, and 2^21 is too long. The last
    // two shapes also need more than the 512 elements supplied, yet iferr is 1 and not 2: the
    // extents are judged before the array size.
    for (const std::array<int, 3> n :
         {std::array<int, 3>{4, 8, 8}, std::array<int, 3>{8, 8, 12}, std::array<int, 3>{8, 8, 1 << 21}}) {
        std::vector<Complex> a(8 * 8 * 8, Complex(1, 2));
        int iferr = 0;
        HFFT(a, n, -1, iferr);
        EXPECT_EQ(iferr, 1);
        for (const Complex& z : a) EXPECT_EQ(z, Complex(1, 2));
    }
    // Valid extents need 512 elements and only 100 are there, which is reported as 2, distinct
    // from a bad extent.
    std::vector<Complex> a(100, Complex(1, 2));
    int iferr = 0;
    HFFT(a, {8, 8, 8}, 1, iferr);
    EXPECT_EQ(iferr, 2);
    std::vector<Complex> b(512, Complex(1, 2));
    // ifset 0 requests no transform. It is not an error: iferr, still 2 from the previous call, is
    // set to 0 and the array stays as it was.
    HFFT(b, {8, 8, 8}, 0, iferr);
    EXPECT_EQ(iferr, 0);
    for (const Complex& z : b) EXPECT_EQ(z, Complex(1, 2));
}

// ---------------------------------------------------------------------------

TEST(SplitRadixFFT, SmallCasesAndConventions) {
    auto near = [](const std::vector<Complex>& a, const std::vector<Complex>& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i] - b[i]) > 1e-6f) return false;
        return a.size() == b.size();
    };
    using V = std::vector<Complex>;
    const Complex I(0, 1);
    // The forward direction is unscaled, so four ones give {4, 0, 0, 0}, and the inverse carries
    // the whole 1/n, turning four ones into {1, 0, 0, 0}.
    EXPECT_TRUE(near(Split_Radix_FFT_Copy(V{1, 0, 0, 0}), V{1, 1, 1, 1}));
    EXPECT_TRUE(near(Split_Radix_FFT_Copy(V{1, 1, 1, 1}), V{4, 0, 0, 0}));
    EXPECT_TRUE(near(Split_Radix_FFT_Copy(V{1, 1, 1, 1}, "INV  "), V{1, 0, 0, 0}));
    EXPECT_TRUE(near(Split_Radix_FFT_Copy(V{4, 0, 0, 0}, "INV"), V{1, 1, 1, 1}));
    // A one at index 1 gives exp(-2 pi i k / 4), that is 1, -i, -1, i, which fixes the sign of the
    // forward exponent. The next line expects the same from "inv": the mode is case sensitive and
    // lower case runs forward, while trailing blanks after "INV" are accepted above.
    EXPECT_TRUE(near(Split_Radix_FFT_Copy(V{0, 1, 0, 0}), V{1, -I, -1, I}));
    EXPECT_TRUE(near(Split_Radix_FFT_Copy(V{0, 1, 0, 0}, "inv"), V{1, -I, -1, I}));
    EXPECT_TRUE(near(Split_Radix_FFT_Copy(V{2, 5}), V{7, -3}));
    // Lengths 1, 3 and 6 are refused: a power of two of at least 2 is required. The error argument
    // is optional, so a caller that omits it only sees its data unchanged.
    for (std::size_t n : {1u, 3u, 6u}) {
        V a(n, Complex(1, 1));
        int err = 0;
        Split_Radix_FFT(a, "", &err);
        EXPECT_EQ(err, 1);
        EXPECT_EQ(a, V(n, Complex(1, 1)));
        Split_Radix_FFT(a);  // without err: still unchanged
        EXPECT_EQ(a, V(n, Complex(1, 1)));
    }
    // A power of two can be refused as well: 2^21 is over the upper limit.
    V big(std::size_t{1} << 21, Complex(1, 0));
    int err = 0;
    Split_Radix_FFT(big, "", &err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(big[5], Complex(1, 0));
}

TEST(SplitRadixFFT, MatchesDirectTransformAndRoundTrips) {
    for (int n : {8, 16, 64, 512, 4096}) {
        const auto x = Random_Data(n, n);
        auto a = x;
        int err = -1;
        Split_Radix_FFT(a, "", &err);
        EXPECT_EQ(err, 0);
        // Reference scale 1.0, as the forward transform is unscaled; the inverse below must then
        // restore x by itself, including the division by n.
        EXPECT_LT(Max_Rel_Error(a, Direct_DFT(x, -1, 1.0)), 3e-6 * std::log2(n)) << n;
        Split_Radix_FFT(a, "INV");
        std::vector<CD> xd(x.begin(), x.end());
        EXPECT_LT(Max_Rel_Error(a, xd), 3e-6 * std::log2(n)) << n;
    }
}

// Lengths whose blocks go through several levels before they fit the
// cache, against the mixed-radix transform (an independent code).
TEST(SplitRadixFFT, LongLengthsMatchTheMixedRadixTransform) {
    for (int m : {13, 15, 16}) {
        const int n = 1 << m;
        const auto x = Random_Data(std::size_t(n), unsigned(m));
        auto a = x, b = x;
        Split_Radix_FFT(a);
        // Total, length and span are all n, so this is one contiguous line. A single pass is
        // unscaled, as is the forward split-radix transform, so the two compare without a factor.
        ASSERT_EQ(FFT_Mixed_Radix(b, n, n, n, false), FFT_Status_Ok);
        std::vector<CD> ref(b.begin(), b.end());
        // m is log2(n), so this is the same growth law as in the direct test, 4.8e-5 for m = 16.
        // It has to cover the rounding of both transforms, because the reference is single
        // precision too.
        EXPECT_LT(Max_Rel_Error(a, ref), 3e-6 * m) << n;
        Split_Radix_FFT(a, "INV");
        std::vector<CD> xd(x.begin(), x.end());
        EXPECT_LT(Max_Rel_Error(a, xd), 3e-6 * m) << n;
    }
}

TEST(Convolve, GaussiansGiveUnitAreaAndTheWiderGaussian) {
    // Two centred normal densities of sigma 1 and 2 convolve to sigma sqrt(5).
    const Profile_Function gauss = [](float x, std::span<const float> p) {
        return std::exp(-0.5f * x * x / (p[0] * p[0])) / (p[0] * std::sqrt(2 * std::numbers::pi_v<float>));
    };
    const std::vector<float> s1{1.0f}, s2{2.0f};
    const Sample_Interval_Type iv{256, -20.0f, 20.0f};
    const auto r = Convolve_Sampled(gauss, s1, gauss, s2, iv);
    ASSERT_EQ(r.size(), 256u);
    // Both end points are samples, so 256 points enclose 255 steps.
    const float step = 40.0f / 255;
    double area = 0;
    for (float v : r) area += v * step;
    EXPECT_NEAR(area, 1.0, 1e-5);
    // Variances add under convolution: 1 + 4 = 5.
    const std::vector<float> s5{std::sqrt(5.0f)};
    // The peak sits half a step beyond the sampling grid, as the averaging of neighbours places it.
    float peak = *std::max_element(r.begin(), r.end());
    EXPECT_NEAR(peak, gauss(0.0f, s5), 2e-3);
    // 100 is not a power of two, which the sampled version answers with zeros of the requested
    // length. The padded version below accepts 100.
    EXPECT_TRUE(Convolve_Sampled(gauss, s1, gauss, s2, {100, -20, 20}) == std::vector<float>(100, 0.0f));

    for (int npts : {64, 100}) {
        const auto p = Convolve_Padded(gauss, s2, gauss, s1, 8.0f, npts);
        ASSERT_EQ(p.size(), std::size_t(npts));
        // The area is taken over a range from -16 to 16, twice the 8.0 passed in. For 64 points
        // the step is 32 / 63, about 0.51, much coarser than the 0.157 above, hence the looser
        // bounds.
        const float h = 2 * 16.0f / (npts - 1);
        double a = 0;
        for (float v : p) a += v * h;
        EXPECT_NEAR(a, 1.0, 2e-2) << npts;
        EXPECT_NEAR(*std::max_element(p.begin(), p.end()), gauss(0.0f, s5), 4e-3) << npts;
    }
    const Profile_Function zero = [](float, std::span<const float>) { return 0.0f; };
    // A profile that is zero everywhere has no area, and the result must still be plain zeros; the
    // equality would also fail on a NaN.
    EXPECT_EQ(Convolve_Padded(zero, s1, zero, s1, 5.0f, 10), std::vector<float>(10, 0.0f));
    // gauss reads p[0], so an empty parameter list has to be caught before the profile is called.
    EXPECT_EQ(Convolve_Padded(gauss, {}, gauss, s1, 5.0f, 10), std::vector<float>(10, 0.0f));
}

// Lines go through the passes in batches; extents whose line counts are not
// multiples of a batch (nor of four), lengths not multiples of four, with
// radices 2, 3, 4, 5, 7 and 17, check every position of every batch
// against the direct 3D transform. Power-of-two
// shapes take the blocked kernel (odd and even exponents, an extent of 1,
// blocks of lines only partly filled).
TEST(FFTMultidim, EveryLineOfEveryDimensionMatchesDirectTransform) {
    // For 12 x 17 x 5 there are 85 lines along the first dimension, 60 along the second and 204
    // along the third. The shapes are small enough to compare every output with its own direct
    // sum.
    for (const std::array<int, 3> n : {std::array<int, 3>{12, 17, 5}, std::array<int, 3>{18, 7, 3},
                                       std::array<int, 3>{32, 8, 2},
                                       std::array<int, 3>{8, 1, 64}, std::array<int, 3>{2, 4, 16}}) {
        const auto x = Random_Data(std::size_t(n[0]) * n[1] * n[2], 11);
        for (int sign : {-1, +1}) {
            auto a = x;
            ASSERT_EQ(FFT_Multidim(a, n, std::nullopt, sign > 0), 0);
            const double scale = 1 / std::sqrt(double(a.size()));
            double err = 0, big = 0;
            for (int k3 = 0; k3 < n[2]; ++k3)
                for (int k2 = 0; k2 < n[1]; ++k2)
                    for (int k1 = 0; k1 < n[0]; ++k1) {
                        const CD ref = Direct_3D(x, n, k1, k2, k3, sign) * scale;
                        err = std::max(err, std::abs(CD(a[k1 + n[0] * (k2 + n[1] * k3)]) - ref));
                        big = std::max(big, std::abs(ref));
                    }
            EXPECT_LT(err / big, 1e-5) << n[0] << "x" << n[1] << "x" << n[2] << " sign " << sign;
        }
    }
}

// The split-radix tables are built once per length and shared: eight
// threads building and reading them at once, each through the lengths in
// its own order, get the serial results.
TEST(SplitRadixFFT, SharedTablesGiveTheSerialResultOnEightThreads) {
    constexpr int top = 17;
    auto transform = [](int m) {
        auto a = Random_Data(std::size_t{1} << m, 100 + m);
        // Odd exponents run the inverse and even ones the forward transform, so both directions
        // are mixed among the threads.
        Split_Radix_FFT(a, m % 2 ? "INV" : "");
        return a;
    };
    // All slots exist before the parallel loop, and each thread writes only its own got[t][m], so
    // no locking is needed here. The exponent is used directly as index, hence top + 1 entries
    // with slot 0 left empty.
    std::vector<std::vector<std::vector<Complex>>> got(8, std::vector<std::vector<Complex>>(top + 1));
#pragma omp parallel for num_threads(8)
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < top; ++i) {
            // For a fixed t, i runs through 17 consecutive values, so m takes each exponent from 1
            // to 17 exactly once. The shift by 3 * t staggers the starts: thread 0 begins at 17,
            // thread 1 at 14, thread 7 at 13.
            const int m = top - (i + 3 * t) % top;
            got[t][m] = transform(m);
        }
    // The serial runs come after the parallel loop; done first, they would build the tables and
    // leave the threads nothing to build at the same time.
    for (int m = 1; m <= top; ++m) {
        const auto serial = transform(m);
        for (int t = 0; t < 8; ++t) EXPECT_EQ(got[t][m], serial) << "thread " << t << " m " << m;
    }
}

// The stages of a pass: the largest radices, whose product is the length.
TEST(FFTPassRadices, LargestRadicesWhoseProductIsTheLength) {
    // batched is the expected order for lines worked on together, one_line for a single line.
    // Radix 8 appears only in the former: 64 is 8 * 8 in a batch but 4 * 4 * 4 alone.
    struct Case {
        int n;
        std::vector<int> batched, one_line;
    };
    for (const auto& c : {Case{120, {3, 5, 8}, {2, 4, 3, 5}}, Case{64, {8, 8}, {4, 4, 4}}, Case{16, {4, 4}, {4, 4}},
                          Case{32, {4, 8}, {2, 4, 4}}, Case{8, {8}, {2, 4}}, Case{2, {2}, {2}},
                          Case{48, {4, 3, 4}, {4, 4, 3}}, Case{90, {2, 3, 3, 5}, {2, 3, 3, 5}},
                          Case{2310, {2, 3, 7, 11, 5}, {2, 3, 5, 7, 11}}, Case{17, {17}, {17}},
                          Case{1024, {8, 4, 4, 8}, {4, 4, 4, 4, 4}}}) {
        EXPECT_EQ(FFT_Pass_Radices(c.n), c.batched) << c.n;
        EXPECT_EQ(FFT_Pass_Radices(c.n, true), c.one_line) << c.n;
    }
    // The table pins the order for a few lengths; this sweep checks for every length up to 2000
    // that no factor is lost or repeated. Starting at 2 also means an empty list, with product 1,
    // would fail.
    for (int n = 2; n <= 2000; ++n)
        for (bool one : {false, true}) {
            long long product = 1;
            for (int p : FFT_Pass_Radices(n, one)) product *= p;
            EXPECT_EQ(product, n) << n;
        }
}

// Lengths run in radix 8 (alone, with 4, 3, 5 and a general 7), as the
// lines of batches in both layouts (the first dimension, lines one after
// the other; the second, lines side by side) and as one line alone.
TEST(FFTMultidim, RadixEightLengthsMatchDirectTransform) {
    for (int n : {8, 24, 40, 56, 64, 120, 128, 512}) {
        for (const std::array<int, 2> shape : {std::array<int, 2>{n, 19}, std::array<int, 2>{19, n}}) {
            // None of the lengths is 19, so comparing the first extent with n identifies the
            // transformed dimension. With 19 lines, an odd number, batches of any even size cannot
            // all be full.
            const int along = shape[0] == n ? 1 : 2;
            const auto x = Random_Data(std::size_t(n) * 19, 40 + n);
            for (bool inverse : {false, true}) {
                auto y = x;
                const std::array<int, 1> dims{along};
                ASSERT_EQ(FFT_Multidim(y, shape, std::span<const int>(dims), inverse), 0);
                for (int other = 0; other < 19; ++other) {
                    std::vector<Complex> line(n), got(n);
                    for (int j = 0; j < n; ++j) {
                        // Along the first dimension a line is contiguous and starts at n * other;
                        // along the second its elements are 19 apart and it starts at other.
                        const std::size_t at = along == 1 ? std::size_t(j) + std::size_t(n) * other
                                                          : std::size_t(other) + 19 * std::size_t(j);
                        line[j] = x[at];
                        got[j] = y[at];
                    }
                    EXPECT_LT(Max_Rel_Error(got, Direct_DFT(line, inverse ? 1 : -1, 1 / std::sqrt(double(n)))),
                              2e-6 * std::log2(n) + 1e-6)
                        << n << " along " << along << " line " << other;
                }
            }
        }
        const auto x = Random_Data(n, 90 + n);
        EXPECT_LT(Max_Rel_Error(FFT_1D(x), Direct_DFT(x, -1, 1 / std::sqrt(double(n)))), 2e-6 * std::log2(n) + 1e-6)
            << n;
    }
}

// The planes and the passes are shared among threads by whole batches of
// lines: the same values, bit for bit, on one thread and on eight, for a
// whole 3D array (plane by plane, then columns), a 2D one (pass by pass)
// and one dimension of a 3D array.
TEST(FFTMultidim, SameResultOnAnyNumberOfThreads) {
    const int saved = omp_get_max_threads();
    const std::array<int, 3> cube{40, 36, 30};
    const std::array<int, 2> flat{120, 360};
    const std::array<int, 1> middle{2};
    // 40 * 36 * 30 and 120 * 360 are both 43200, so one input serves all three kinds.
    const auto x = Random_Data(43200, 21);
    // Each run starts from a fresh copy of x, since the transform works in place. The thread count
    // it sets stays in force until it is restored after the loop.
    auto run = [&](int threads, int kind) {
        omp_set_num_threads(threads);
        auto y = x;
        const int status = kind == 0   ? FFT_Multidim(y, cube)
                           : kind == 1 ? FFT_Multidim(y, flat, std::nullopt, true)
                                       : FFT_Multidim(y, cube, std::span<const int>(middle));
        EXPECT_EQ(status, 0) << kind;
        return y;
    };
    for (int kind = 0; kind < 3; ++kind) EXPECT_TRUE(run(1, kind) == run(8, kind)) << kind;
    omp_set_num_threads(saved);
    // And the whole 3D transform is the direct one.
    auto y = x;
    ASSERT_EQ(FFT_Multidim(y, cube), 0);
    double err = 0, big = 0;
    // A direct sum takes 43200 terms per output, so four positions are sampled, among them the
    // first and the last element of the array.
    for (const std::array<int, 3> k : {std::array<int, 3>{0, 0, 0}, std::array<int, 3>{1, 2, 3},
                                       std::array<int, 3>{39, 35, 29}, std::array<int, 3>{17, 5, 22}}) {
        const CD ref = Direct_3D(x, cube, k[0], k[1], k[2], -1) / std::sqrt(43200.0);
        err = std::max(err, std::abs(CD(y[std::size_t(k[0]) + 40 * (std::size_t(k[1]) + 36 * k[2])]) - ref));
        big = std::max(big, std::abs(ref));
    }
    EXPECT_LT(err / big, 1e-5);
}
