// Backgrounds and corrections against values computed independently:
// numpy.polynomial.chebyshev.chebval, scipy.interpolate.CubicSpline
// (bc_type='natural'), and direct double-precision evaluations of the
// formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "cycle/point_kernels.hpp"

namespace Korvel {
namespace {

// A 5,001-point pattern from 5 to 130 in steps of 0.025.
struct Pattern5k {
    // The third value is the upper end, 130, and not a point count. Generated_Points derives the
    // count from the range, so x and the range given to the kernels stay in step.
    Pattern_Range range{5.0f, 0.025f, 130.0f, true};
    std::vector<float> x;
    Pattern5k() {
        // Both ends count: 125 / 0.025 = 5000 steps make 5001 points.
        const int n = Generated_Points(range.thmin, range.step, range.thmax);
        // Each abscissa comes from its index, not from a running sum, so rounding does not build
        // up over 5000 steps and Index can find the point again.
        for (int i = 0; i < n; ++i) x.push_back(range.thmin + float(i) * range.step);
    }
    // Rounds to the nearest point, because the quotient may fall just under a whole number: 17.3
    // gives 12.3 / 0.025 = 492. A v below 5 would go negative and wrap to a huge index, so callers
    // stay inside the range.
    std::size_t Index(double v) const { return std::size_t(std::lround((v - 5.0) / 0.025)); }
};

TEST(ChebyshevBackground, MatchesChebvalAndAlternatesAtThmin) {
    Pattern5k p;
    ASSERT_EQ(p.x.size(), 5001u);
    // Coefficients left out are zero. Setting 10 and 23 as well makes the test reach the middle
    // and the very last of the 24 terms.
    std::array<float, 24> c{3.0f, -1.5f, 0.8f, 0.25f, -0.4f, 0.1f};
    c[10] = 0.05f;
    c[23] = -0.02f;
    std::vector<float> bk(p.x.size());
    Chebyshev_Background(p.x, 5.0f, 130.0f, c, bk);
    // numpy.polynomial.chebyshev.chebval(2*(x-67.5)/125, c)
    struct Case { double x, v; };
    // Two of these can be checked by hand. At 67.5 u is 0, the odd terms vanish and the even ones
    // alternate: 3 - 0.8 - 0.4 - 0.05 = 1.75. At 130 u is 1 and the value is the plain sum of the
    // coefficients, 2.28.
    for (auto t : {Case{5.0, 4.62}, Case{17.3, 4.993189666990125}, Case{67.5, 1.75},
                   Case{101.1, 1.8639683686212218}, Case{130.0, 2.28}})
        EXPECT_NEAR(bk[p.Index(t.x)], t.v, 2e-5) << t.x;
    // At thmin every odd term changes sign: c0 - c1 + c2 - ...
    double alt = 0.0;
    // With these coefficients: 3 + 1.5 + 0.8 - 0.25 - 0.4 - 0.1 + 0.05 + 0.02 = 4.62, the first
    // value of the table above.
    for (int k = 0; k < 24; ++k) alt += (k % 2 ? -1.0 : 1.0) * c[std::size_t(k)];
    EXPECT_NEAR(bk[0], alt, 1e-5);
    // Every point against the three-term recurrence, which shares nothing with
    // the cos(k arccos u) form; points outside the range take the nearer end.
    for (std::size_t i = 0; i < p.x.size(); i += 7) {
        const double u = 2.0 * (double(p.x[i]) - 67.5) / 125.0;
        double t0 = 1.0, t1 = u, s = c[0] + c[1] * u;
        for (int k = 2; k < 24; ++k) {
            const double t2 = 2.0 * u * t1 - t0;
            s += c[std::size_t(k)] * t2;
            t0 = t1;
            t1 = t2;
        }
        ASSERT_NEAR(bk[i], s, 5e-5) << p.x[i];
    }
    // Unclamped, 1 would map to u = -1.064 and 200 to 2.12, where high orders grow very fast. The
    // results must equal the values at 5 and 130.
    std::vector<float> outside{1.0f, 200.0f}, b2(2);
    Chebyshev_Background(outside, 5.0f, 130.0f, c, b2);
    EXPECT_FLOAT_EQ(b2[0], bk.front());
    EXPECT_FLOAT_EQ(b2[1], bk.back());
}

// The series of one point alone by the three-term recurrence, in the order
// the kernels use: they run points side by side in vector lanes and must give
// these bits for every point, wherever it falls in a block.
float Recurrence_Reference(double u, const float* c, int nc) {
    // Needs nc of at least 2, since the first two terms are taken without a test. The sum stays in
    // double from low to high order and is rounded to float once, at the return; another order or
    // an earlier rounding could change the last bits.
    double t0 = 1.0, t1 = u, s = double(c[0]) + double(c[1]) * u;
    for (int k = 2; k < nc; ++k) {
        const double t2 = 2.0 * u * t1 - t0;
        s += double(c[k]) * t2;
        t0 = t1;
        t1 = t2;
    }
    return float(s);
}

void Expect_Same_Bits(const std::vector<float>& got, const std::vector<float>& want, const std::vector<float>& x) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // NaN never compares equal and its payload bits are not part of the contract, so a NaN
        // only has to meet a NaN.
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << "point " << i << " x " << x[i];
            continue;
        }
        // Comparing bit patterns is stricter than comparing floats: it also tells -0 from +0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
            << "point " << i << " x " << x[i] << ": " << got[i] << " against " << want[i];
    }
}

// 45 abscissae (two blocks of 16 and a remainder): the range ends, points
// beyond them, a NaN and infinities in a block and in the remainder.
std::vector<float> Awkward_Abscissae() {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> x{5.0f, 130.0f, 4.999f, 130.001f, -1.0e30f, 1.0e30f, nan, 67.5f, -inf, inf, 0.0f, -0.0f};
    // Fills the 12 special values up to 40 with ordinary points inside the range, from 5 to about
    // 96.7. The square term keeps the spacing uneven.
    for (int i = 0; x.size() < 40; ++i) x.push_back(5.0f + 3.37f * float(i) + 1.0e-3f * float(i * i));
    // The remainder starts at index 32, so these last five put a NaN, an infinity and both range
    // ends outside the full blocks.
    x.insert(x.end(), {nan, 130.0f, 5.0f, inf, 66.0f});
    return x;
}

TEST(SeriesBackgrounds, PointsInVectorLanesGiveTheBitsOfAPointAlone) {
    const std::vector<float> x = Awkward_Abscissae();
    std::array<float, 24> cheb{};
    std::array<float, 18> cosine{};
    // No coefficient is left at zero, so a dropped or reordered term has a chance to show in the
    // bits.
    for (int k = 0; k < 24; ++k) cheb[std::size_t(k)] = std::sin(1.7f * float(k) + 0.3f) * 40.0f / float(k + 1);
    for (int k = 0; k < 18; ++k) cosine[std::size_t(k)] = std::cos(0.9f * float(k)) * 25.0f / float(k + 1);
    // Here half holds the whole width, 125; with the factor 2 below, the mapping runs from -1 at 5
    // to 1 at 130.
    const float mid = 0.5f * (130.0f + 5.0f), half = 130.0f - 5.0f;
    // 45 points give two blocks and a remainder of 13, 16 exactly one block with no remainder, and
    // 15 a remainder alone.
    for (std::size_t n : {x.size(), std::size_t(16), std::size_t(15)}) {
        const std::vector<float> xs(x.begin(), x.begin() + long(n));
        std::vector<float> bk(n), want(n);
        Chebyshev_Background(xs, 5.0f, 130.0f, cheb, bk);
        for (std::size_t i = 0; i < n; ++i) {
            // The mapping is done in float and widened only for the recurrence; doing it in double
            // could give other bits. Infinities clamp to -1 or 1.
            const float a = std::clamp(2.0f * (xs[i] - mid) / half, -1.0f, 1.0f);
            want[i] = Recurrence_Reference(a, cheb.data(), 24);   // a NaN stays one
        }
        Expect_Same_Bits(bk, want, xs);
        Cosine_Background(xs, 1.3f, cosine, bk);
        // Nothing is clamped here: the cosine of an infinity is NaN, so the infinite points are
        // expected to be NaN too. The factor and the abscissa are widened to double before they
        // are multiplied.
        for (std::size_t i = 0; i < n; ++i)
            want[i] = Recurrence_Reference(std::cos(double(1.3f) * double(xs[i]) * 0.017453292519943295), cosine.data(), 18);
        Expect_Same_Bits(bk, want, xs);
    }
}

TEST(SplineBackground, NaturalSplineAgreesWithScipyAndAppendsThmax) {
    Pattern5k p;
    // The last point, 120, lies below the upper end of the range, so the call adds a node at 130
    // with the same height, 50. It changes pts itself, which the size check below relies on.
    Background_Points pts{{10, 25, 40, 60, 85, 100, 120}, {100, 80, 95, 70, 60, 75, 50}};
    std::vector<float> bk(p.x.size(), -1.0f), y2(IBACP_WORK);
    EXPECT_TRUE(Spline_Background(p.x, p.range, pts, y2, bk));
    ASSERT_EQ(pts.pos.size(), 8u);
    EXPECT_EQ(pts.pos.back(), 130.0f);
    EXPECT_EQ(pts.height.back(), 50.0f);
    // scipy CubicSpline(pos + [130], h + [50], bc_type='natural')
    struct Case { double x, v; };
    for (auto t : {Case{12.5, 94.82124207862573}, Case{33.3, 88.2803392876167}, Case{47.0, 91.60670415970347},
                   Case{77.7, 55.75347320619359}, Case{99.9, 75.00746638283745},
                   Case{125.0, 48.627056819642625}, Case{129.975, 49.99084710267025}})
        EXPECT_NEAR(bk[p.Index(t.x)], t.v, 2e-3) << t.x;
    // Points before the first background point hold its height.
    for (std::size_t i = 0; i < p.Index(10.0); ++i) ASSERT_EQ(bk[i], 100.0f);
}

TEST(SplineBackground, TakesTheFullTableWithTheAppendedPoint) {
    // 377 points below thmax: the appended one makes 378 nodes.
    std::vector<float> x;
    for (int i = 0; i < 2000; ++i) x.push_back(float(i) * 0.1f);
    Background_Points pts;
    // The last position is 0.5 * 376 = 188, still below 199.9, so a node has to be appended. With
    // equal heights the spline is flat and 10 is expected everywhere.
    for (int j = 0; j < 377; ++j) {
        pts.pos.push_back(0.5f * float(j));
        pts.height.push_back(10.0f);
    }
    Pattern_Range r{0.0f, 0.1f, 199.9f, true};
    std::vector<float> bk(x.size()), y2(IBACP_WORK);
    EXPECT_TRUE(Spline_Background(x, r, pts, y2, bk));
    EXPECT_EQ(pts.pos.size(), 378u);
    for (float b : bk) ASSERT_NEAR(b, 10.0f, 1e-4f);
}

TEST(LinearBackground, InterpolatesExactlyAndCopiesTheLastPoint) {
    Pattern5k p;
    Background_Points pts{{3.0f, 20.0f, 50.0f, 110.0f}, {10.0f, 40.0f, 40.0f, -20.0f}};
    std::vector<float> bk(p.x.size(), -99.0f);
    EXPECT_TRUE(Linear_Background(p.x, p.range, pts, bk));   // first point below thmin: no fill
    // Stops one short of the end: the last point is checked on its own below, as a copy of its
    // neighbour.
    for (std::size_t i = 0; i + 1 < p.x.size(); ++i) {
        const double x = p.x[i];
        // The first segment starts outside the pattern, so the value at 5 is already interpolated:
        // 10 + 2 * 30 / 17 = 13.53. Beyond 110 the last height holds.
        const double want = x < 20.0 ? 10.0 + (x - 3.0) * 30.0 / 17.0
                          : x < 50.0 ? 40.0
                          : x < 110.0 ? 40.0 - (x - 50.0)
                                      : -20.0;
        ASSERT_NEAR(bk[i], want, 1e-4) << x;
    }
    EXPECT_EQ(bk.back(), bk[bk.size() - 2]);

    // A first point inside the range: the points before it take its height.
    Background_Points inside{{10.0f, 120.0f}, {7.0f, 17.0f}};
    EXPECT_TRUE(Linear_Background(p.x, p.range, inside, bk));
    for (std::size_t i = 0; i <= p.Index(10.0); ++i) ASSERT_EQ(bk[i], 7.0f);
    EXPECT_NEAR(bk[p.Index(65.0)], 12.0f, 1e-4f);
    EXPECT_EQ(bk[p.Index(125.0)], 17.0f);
}

TEST(PolynomialBackground, FollowsTAboutBkposAndInverseTerms) {
    Pattern5k p;
    const std::array<float, 12> c{120.0f, -30.0f, 12.0f, -4.0f, 2.0f, -1.0f, 0.5f, -0.25f, 0.1f, 50.0f, -20.0f, 300.0f};
    std::vector<float> bk(p.x.size());
    Polynomial_Background(p.x, 40.0f, c, bk);
    for (std::size_t i = 0; i < p.x.size(); i += 13) {
        // With 40 as the origin, t runs from -0.875 at 5 to 2.25 at 130.
        const double x = p.x[i], t = x / 40.0 - 1.0;
        double s = 0.0, tp = 1.0;
        for (int k = 0; k < 9; ++k, tp *= t) s += c[std::size_t(k)] * tp;
        // The last three terms use x itself, not t: at x = 5 they add 10 - 0.8 + 2.4 = 11.6. An
        // abscissa of 0 would divide by zero.
        s += c[9] / x + c[10] / (x * x) + c[11] / (x * x * x);
        // The tolerance is relative for values above 1 and absolute below, as the eighth power of
        // t makes the values spread widely.
        ASSERT_NEAR(bk[i], s, 1e-5 * std::max(1.0, std::fabs(s))) << x;
    }
}

TEST(DebyeTerms, AddASinQROverQR) {
    Pattern5k p;
    const std::array<float, 6> a{5.0f, -2.0f, 1.0f, 0.0f, 3.0f, 0.5f}, r{1.54f, 2.5f, 3.8f, 1.0f, 0.0f, 6.0f};
    // Starting from 1 instead of 0 shows that the terms are added to the background already there.
    std::vector<float> bk(p.x.size(), 1.0f);
    Add_Debye_Terms(p.x, 1.5406f, a, r, bk);
    const double pi = 3.14159265358979;
    for (std::size_t i = 0; i < p.x.size(); i += 11) {
        // The abscissa is the full scattering angle in degrees; dividing by 360 halves it and
        // turns it into radians together with pi. At 60 the sine is 0.5 and q is 4.08.
        const double q = 4.0 * pi * std::sin(double(p.x[i]) * pi / 360.0) / 1.5406;
        double s = 1.0;
        for (int k = 0; k < 6; ++k) {
            const double u = q * r[std::size_t(k)];
            s += u == 0.0 ? a[std::size_t(k)] : a[std::size_t(k)] * std::sin(u) / u;   // R = 0 adds A
        }
        ASSERT_NEAR(bk[i], s, 2e-5) << p.x[i];
    }
}

TEST(CosineBackground, SumsCosinesInDegrees) {
    const std::vector<float> x{0.0f, 30.0f, 90.0f};
    std::array<float, 18> c{};
    // c[k] weighs the cosine of k times the angle, so c[3] at 30 degrees meets cos 90.
    c[0] = 1.0f;
    c[1] = 2.0f;
    c[3] = -1.0f;
    std::vector<float> bk(3);
    Cosine_Background(x, 1.0f, c, bk);
    EXPECT_NEAR(bk[0], 1.0 + 2.0 - 1.0, 1e-6);
    EXPECT_NEAR(bk[1], 1.0 + 2.0 * std::sqrt(3.0) / 2.0 - 0.0, 1e-5);   // cos 90 = 0
    EXPECT_NEAR(bk[2], 1.0 + 0.0 + 0.0, 1e-5);                           // cos 270 = 0
}

// Form 2: a1 + a2 exp(-a3/t^2)/t^5 + Gaussians, evaluated directly in double.
void Check_Form2(int m) {
    std::vector<float> coef{1.2f, 3.0e6f, 4.0e6f, 0.5f, 1.0e-7f}, sigma{0.01f, 1.0e5f, 2.0e4f, 0.02f, 0.0f};
    std::vector<float> x, y, var;
    for (int i = 0; i < 5000; ++i) {
        x.push_back(2000.0f + 3.0f * float(i));
        // One zero intensity is planted at index 17 to exercise the path that leaves a point
        // uncorrected.
        y.push_back(i == 17 ? 0.0f : 100.0f + float(i % 50));
        var.push_back(y.back() + 1.0f);
    }
    // Apply_Correction overwrites y and var in place, so the expected values need copies of the
    // input.
    const std::vector<float> y0 = y, v0 = var;
    std::vector<int> zeros;
    Apply_Correction(x, y, var, Correction_Function{2, m, coef, sigma}, zeros);
    // The list counts points from 1: index 17 is reported as 18.
    ASSERT_EQ(zeros, std::vector<int>{18});
    EXPECT_EQ(y[17], 0.0f);
    EXPECT_EQ(var[17], v0[17]);
    for (std::size_t i = 0; i < x.size(); i += 9) {
        if (i == 17) continue;
        const double t = x[i], t2 = t * t;
        const double u = std::exp(-double(coef[2]) / t2) / std::pow(t, 5);
        double f = coef[0] + coef[1] * u;
        double s = double(sigma[0]) * sigma[0] +
                   u * u * (double(sigma[1]) * sigma[1] - std::pow(double(coef[1]) * sigma[2], 2) / t2);
        // Only the five-coefficient form has this Gaussian. At t = 2000 the exponent is -0.4 and
        // it adds 0.5 * 0.67 = 0.335; it fades out towards the far end.
        if (m == 5) {
            const double e = std::exp(-double(coef[4]) * t2);
            f += coef[3] * e;
            s += e * e * (double(sigma[3]) * sigma[3] - std::pow(double(coef[3]) * t, 2));
        }
        ASSERT_NEAR(y[i], y0[i] / f, 1e-4 * std::fabs(y0[i] / f)) << m << " " << t;
        const double v = v0[i] / (f * f) + s / y0[i];
        ASSERT_NEAR(var[i], v, 1e-4 * std::fabs(v)) << m << " " << t;
    }
}

TEST(CorrectionForm2, MatchesDirectEvaluationWithThreeAndFiveCoefficients) {
    Check_Form2(3);
    Check_Form2(5);
}

TEST(CorrectionForm1, IsAPolynomialWithSquaredSigmas) {
    std::vector<float> coef{2.0f, 0.5f}, sigma{0.1f, 0.2f};
    std::vector<float> x{2.0f}, y{30.0f}, var{30.0f};
    std::vector<int> zeros;
    Apply_Correction(x, y, var, Correction_Function{1, 2, coef, sigma}, zeros);
    EXPECT_FLOAT_EQ(y[0], 10.0f);                               // F = 2 + 0.5*2 = 3
    EXPECT_FLOAT_EQ(var[0], 30.0f / 9.0f + (0.01f + 0.04f * 4.0f) / 30.0f);
}

TEST(SetupNumbers, RangeAnomalousIndexAndFourierSize) {
    EXPECT_EQ(Generated_Points(10.0f, 0.05f, 12.0f), 41);
    struct Case { float lambda; int k; };
    // The index rises as the wavelength falls, from 1 at 2.5 to 5 at 0.3.
    for (auto c : {Case{1.5406f, 3}, Case{2.5f, 1}, Case{0.3f, 5}, Case{0.7107f, 4}, Case{1.9f, 2}})
        EXPECT_EQ(Anomalous_Index(c.lambda), c.k) << c.lambda;
    // The size is the smallest power of two that holds L: 4096 is too small for 6200, so 8192.
    EXPECT_EQ(Fourier_Size(3000, 100.4f), 8192);   // L = 6200
    EXPECT_EQ(Fourier_Size(0, 0.0f), 2);
    // A length that is already a power of two is kept, not doubled again: 2 * 1024 = 2048.
    EXPECT_EQ(Fourier_Size(1024, 0.0f), 2048);
}

TEST(CorrectionForm1, APointWithZeroIntensityOrZeroCorrectionKeepsItsValuesAndIsListed) {
    std::vector<float> coef{1.0f, -1.0f}, sigma{0.0f, 0.0f};   // F = 1 - x
    // F is 0.5, 0, -1 and -2 at these points. The second has no usable divisor and the third no
    // intensity, so both are kept and listed as 2 and 3. The others become 10 / 0.5 = 20 and 8 /
    // -2 = -4: a negative F is still applied.
    std::vector<float> x{0.5f, 1.0f, 2.0f, 3.0f}, y{10.0f, 10.0f, 0.0f, 8.0f}, var{10.0f, 10.0f, 1.0f, 8.0f};
    std::vector<int> kept;
    Apply_Correction(x, y, var, Correction_Function{1, 2, coef, sigma}, kept);
    EXPECT_EQ(kept, (std::vector<int>{2, 3}));
    EXPECT_FLOAT_EQ(y[0], 20.0f);
    EXPECT_FLOAT_EQ(y[1], 10.0f);
    EXPECT_FLOAT_EQ(var[1], 10.0f);
    EXPECT_FLOAT_EQ(y[2], 0.0f);
    EXPECT_FLOAT_EQ(y[3], -4.0f);
    for (float v : y) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace Korvel
