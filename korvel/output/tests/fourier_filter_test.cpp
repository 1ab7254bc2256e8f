// The Fourier filter and its packed real transform.
#include "update/fourier_filter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "cycle/tests/case_file.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "output/tests/output_cases.hpp"
#include "state/fatal.hpp"
#include "state/pattern_flags.hpp"
#include "update/update.hpp"

namespace Korvel {
namespace {

// F_k = sum_j y_j exp(+2 pi i j k / m), straight from the definition.
std::complex<double> Dft(const std::vector<float>& y, int k) {
    // Summed in double precision, so that the reference's own rounding stays far below the
    // tolerances set for the float transforms.
    std::complex<double> s = 0.0;
    const double m = double(y.size());
    for (std::size_t j = 0; j < y.size(); ++j) s += double(y[j]) * std::polar(1.0, 2.0 * M_PI * double(j) * k / m);
    return s;
}

// A fixed seed makes the data the same on each run, so a failure can be repeated.
std::vector<float> Random(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (auto& x : v) x = u(gen);
    return v;
}

// For real input the coefficients 0 and m/2 are real, so they share the first pair: y[0] holds the
// one and y[1] the other. Coefficient k between them has its real part at 2k and its imaginary
// part at 2k + 1.
TEST(RealFft, PackedOrderScalingAndInverse) {
    for (int m : {4, 16, 256}) {
        const auto y0 = Random(m, unsigned(m));
        auto y = y0;
        REAL_FFT(y.data(), m, 1);
        // The tolerance grows with the length, as the sums do: 0.00256 for m = 256.
        const double tol = 1e-5 * m;
        EXPECT_NEAR(y[0], Dft(y0, 0).real(), tol) << m;
        EXPECT_NEAR(y[1], Dft(y0, m / 2).real(), tol) << m;
        for (int k = 1; k < m / 2; ++k) {
            const auto f = Dft(y0, k);
            EXPECT_NEAR(y[std::size_t(2 * k)], f.real(), tol) << m << " " << k;
            EXPECT_NEAR(y[std::size_t(2 * k + 1)], f.imag(), tol) << m << " " << k;
        }
        // The inverse is not normalised: the way there and back multiplies the data by m/2, which
        // is 8 for m = 16.
        REAL_FFT(y.data(), m, -1);
        for (int j = 0; j < m; ++j) EXPECT_NEAR(y[std::size_t(j)], 0.5f * float(m) * y0[std::size_t(j)], tol) << m;
    }
}

// Runs both implementations on the same interleaved real and imaginary values and compares each
// with the direct sum, for both signs of the exponent.
TEST(ComplexFft, LibraryAndRadix2FormsAgreeWithTheDefinition) {
    const int mc = 64;
    const auto y0 = Random(2 * mc, 7);
    for (int sign : {1, -1}) {
        auto a = y0, b = y0;
        COMPLEX_FFT(a.data(), mc, sign);
        Radix2_FFT(b.data(), mc, sign);
        for (int k = 0; k < mc; ++k) {
            std::complex<double> s = 0.0;
            for (int j = 0; j < mc; ++j)
                s += std::complex<double>(y0[std::size_t(2 * j)], y0[std::size_t(2 * j + 1)]) *
                     std::polar(1.0, sign * 2.0 * M_PI * j * k / mc);
            EXPECT_NEAR(a[std::size_t(2 * k)], s.real(), 1e-4) << k;
            EXPECT_NEAR(a[std::size_t(2 * k + 1)], s.imag(), 1e-4) << k;
            EXPECT_NEAR(b[std::size_t(2 * k)], s.real(), 1e-4) << k;
            EXPECT_NEAR(b[std::size_t(2 * k + 1)], s.imag(), 1e-4) << k;
        }
    }
}

TEST(FourierFilter, PaddedLengthIsThePowerOfTwoOfTheTruncatedTarget) {
    struct Case { int n; float w; int m; };
    // The expected lengths fit a target of n + 2w: 126 + 2 = 128 just fits in 128, whereas 100 +
    // 29.9 passes it and needs 256. A single point still gets 2, and a negative width must not
    // shrink the length below the 100 points.
    for (auto c : {Case{100, 10.0f, 128}, Case{126, 1.0f, 128}, Case{100, 14.95f, 256}, Case{1, 0.0f, 2},
                   Case{129, 0.0f, 256}, Case{100, -20.0f, 128}})
        EXPECT_EQ(Fourier_Filter_Length(c.n, c.w), c.m) << c.n << " " << c.w;
}

TEST(FourierFilter, CoefficientsFromMOverWOnAreRemoved) {
    // n 100, w 10: m 128, weight 0 from k = 13 (13 * 10 / 128 > 1).
    auto y = Random(128, 3);
    Fourier_Filter_Kernel(y.data(), 100, 10.0f);
    REAL_FFT(y.data(), 128, 1);   // the filtered padded sequence, transformed again
    double kept = 0.0;
    // The largest amplitude below the cut-off must survive, or a filter that wiped out everything
    // would pass. At k = 12 the ratio is 12 * 10 / 128 = 0.94, still below 1.
    for (int k = 1; k <= 12; ++k) kept = std::max(kept, double(std::hypot(y[std::size_t(2 * k)], y[std::size_t(2 * k + 1)])));
    EXPECT_GT(kept, 0.1);
    for (int k = 13; k < 64; ++k) {
        EXPECT_NEAR(y[std::size_t(2 * k)], 0.0f, 1e-4) << k;
        EXPECT_NEAR(y[std::size_t(2 * k + 1)], 0.0f, 1e-4) << k;
    }
    // Coefficient 64 sits apart in y[1], so the loop above does not reach it.
    EXPECT_NEAR(y[1], 0.0f, 1e-4);
}

// With no width nothing is damped, so the data must come back with their original scale, including
// the factor the two transforms introduce.
TEST(FourierFilter, ZeroWidthReturnsTheData) {
    const auto y0 = Random(100, 5);
    auto y = y0;
    // The kernel works on the padded length in place, so the array needs 128 places for 100
    // points.
    y.resize(128);
    Fourier_Filter_Kernel(y.data(), 100, 0.0f);
    for (int i = 0; i < 100; ++i) EXPECT_NEAR(y[std::size_t(i)], y0[std::size_t(i)], 1e-5) << i;
}

// The capacity is 200 both times. With w = 10, 200 points need 256 places and stop the run, while
// 100 points need 128 and go through.
TEST(FourierFilter, TooLongForTheCallersArrayStopsTheRun) {
    Testing::Cycle_Job cj(1, 10, 0);
    std::vector<float> y(200, 1.0f);
    EXPECT_THROW(FOURIER_FILTER(*cj, y.data(), 200, 10.0f, 200), Run_Stop);   // m 256
    EXPECT_NO_THROW(FOURIER_FILTER(*cj, y.data(), 100, 10.0f, 200));           // m 128
}

TEST(FourierFilter, BackgroundCapacitySufficesUpToMaxPoint) {
    for (float w : {0.0f, 0.49f, 0.5f, 1.0f, 10.4f, 10.5f, 100.0f, 333.3f})
        for (int npts = 1; npts <= 70000; ++npts) {
            // This is the capacity rule Filter_Job::Run uses. A power of two chosen for a target
            // of about 2 * npts + 2 * w stays below twice that target: 400 points and w = 20 ask
            // for 840, get 1024 and have 1680 available.
            const int capacity = 4 * (npts + int(std::lround(w)));
            // A plain test with FAIL only on a miss avoids an expectation for each of the 560000
            // combinations.
            if (Fourier_Filter_Length(2 * npts, w) > capacity) FAIL() << npts << " " << w;
        }
}

// ---- the cycle's background filter ------------------------------------------

struct Filter_Job {
    Testing::Cycle_Job cj{1, 400, 0};
    // Bound to the job inside cj, which has to be declared before it.
    Job_State& job = *cj;
    Filter_Job(float window) {
        auto& pf = job.patt.pattern[0];
        pf.Nba = -2;
        pf.Fourier_Window = window;
        // Background 80 and calculated 20 add up to the observed 100, so the residual starts at
        // zero and each test changes only Y.
        for (int i = 1; i <= 400; ++i) {
            cj.BK(i, 1) = 80.0f;
            cj.YC(i, 1) = 20.0f;
            cj.Y(i, 1) = 100.0f;
        }
    }
    void Run() { FILTER_BACKGROUND(job, 1, 4 * (int(std::lround(job.patt.pattern[0].Fourier_Window)) + 400)); }
};

TEST(FilterBackground, ZeroResidualKeepsTheBackground) {
    Filter_Job f(20.0f);
    f.Run();
    // Compared exactly: a zero residual must add nothing at all, not merely something small.
    for (int i = 1; i <= 400; ++i) EXPECT_EQ(f.cj.BK(i, 1), 80.0f) << i;
}

TEST(FilterBackground, AResidualInsideAnExcludedRegionIsIgnored) {
    Filter_Job f(20.0f);
    auto& pf = f.job.patt.pattern[0];
    // Point 101 lies at 20.0 and point 151 at 25.0, so the step is 0.1 and the first point is at
    // 10.0. The raised points coincide with the second excluded region, ends included.
    for (int i = 101; i <= 151; ++i) f.cj.Y(i, 1) = 150.0f;   // 20.0 to 25.0
    pf.Nex = 2;
    pf.Exc_Low[0] = 5.0f;       // starts below the first point: clipped to it
    pf.Exc_High[0] = 8.0f;      // ends below it too: skipped
    pf.Exc_Low[1] = 20.0f;
    pf.Exc_High[1] = 25.0f;
    f.Run();
    for (int i = 1; i <= 400; ++i) EXPECT_NEAR(f.cj.BK(i, 1), 80.0f, 1e-4) << i;
}

TEST(FilterBackground, ASlowResidualIsAddedTwice) {
    // A residual of period 200 points, far below the window's cut-off, over
    // the first half of the padded sequence: twice the residual is added
    // wherever the window does not reach the ends.
    Filter_Job f(4.0f);
    // The residual is 5 sin(2 pi i / 200), so the background should rise by 10 at point 50 and
    // fall by 10 at point 150.
    for (int i = 1; i <= 400; ++i) f.cj.Y(i, 1) = 100.0f + 5.0f * float(std::sin(2.0 * M_PI * i / 200.0));
    f.Run();
    // Fifty points at each end are left out, where the smoothing is affected by the ends of the
    // data.
    for (int i = 50; i <= 350; ++i)
        EXPECT_NEAR(f.cj.BK(i, 1) - 80.0f, 2.0f * 5.0f * float(std::sin(2.0 * M_PI * i / 200.0)), 0.1f) << i;
}

// ---- against numpy (run through fourier_reference.py) -----------------------

TEST(NumpyReference, FourierFilterMatchesRfftWithTheParabolicWindow) {
    const auto files = Testing::Output_Cases("filter_");
    // The cases are produced by an outer script, so a plain run has none and skips instead of
    // failing.
    if (files.empty()) GTEST_SKIP() << "run through numpy_reference.py";
    for (const auto& file : files) {
        auto c = Testing::Read_Case(file);
        const int n = int(c["n"][0]);
        const float w = float(c["w"][0]);
        const int m = int(c["m"][0]);
        // Has to hold before the array is sized with the file's m, because the kernel works on the
        // length it computes itself.
        ASSERT_EQ(Fourier_Filter_Length(n, w), m) << file;
        std::vector<float> y(std::size_t(m), 0.0f);
        for (int i = 0; i < n; ++i) y[std::size_t(i)] = float(c["y"][std::size_t(i)]);
        Fourier_Filter_Kernel(y.data(), n, w);
        double scale = 0.0, err = 0.0;
        for (int i = 0; i < n; ++i) {
            scale = std::max(scale, std::fabs(c["filtered"][std::size_t(i)]));
            err = std::max(err, std::fabs(double(y[std::size_t(i)]) - c["filtered"][std::size_t(i)]));
        }
        // The error is judged relative to the largest filtered value, with 1 as the least scale so
        // that tiny data do not ask for more than float precision.
        EXPECT_LT(err, 2e-5 * std::max(scale, 1.0)) << file;
    }
}

}  // namespace
}  // namespace Korvel
