/*
 * Checks the random deviate generators by exact replay, by sample statistics against theory, and
 * by the errors they report for bad parameters. The generators share one seeded stream, so a test
 * seeds it first, draws, and seeds again with the same pair to compare two sequences value by
 * value. Comparing the next uniform with a reference shows whether a call consumed anything from
 * the stream. The error flag and its message are shared too, and stay set after a failure, so
 * tests clear them before the call under test. Routines with a set-up flag receive true on the
 * first draw of a run and false afterwards.
 */
#include "math/random_deviates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace LTCX_Random_Deviates;

namespace {

// ASSERT_TRUE needs a function returning void. A refused seed is recorded as a fatal failure but
// leaves only this helper; the calling test goes on.
void Seed(int a, int b) {
    const int seed[2] = {a, b};
    ASSERT_TRUE(Random_Set_Seed(seed));
}

// The message buffer is padded to a fixed width of 150 characters, so the blanks at its end are
// dropped before comparing or printing.
std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_Random_Mess)); }

// Expectation of g under the density ~ x^(h-1) exp(-b (x + 1/x) / 2), by the
// trapezoid rule in y = ln x (smooth and fast-decaying: the rule converges
// geometrically).
double Inv_Gauss_Expect(double h, double b, const std::function<double(double)>& g) {
    // Numerator and denominator use the same nodes and weights, so neither the step length nor the
    // normalising constant of the density is needed.
    double num = 0.0, den = 0.0;
    // The cut at 40 loses nothing: cosh(40) is about 1.2e17, so the weight has underflowed to zero
    // long before for the values of b used here.
    for (double y = -40.0; y <= 40.0; y += 1e-3) {
        // With dx = x dy the factor x^(h-1) becomes x^h = exp(h y), and (x + 1/x) / 2 is cosh y.
        const double x = std::exp(y), w = std::exp(h * y - b * std::cosh(y));
        num += g(x) * w;
        den += w;
    }
    return num / den;
}

// Expectation of g(theta) under the von Mises density ~ exp(k cos theta);
// the trapezoid rule is spectrally exact for the periodic integrand.
double Von_Mises_Expect(double k, const std::function<double(double)>& g) {
    double num = 0.0, den = 0.0;
    // The nodes run from -pi to one step short of pi. The end point is the same angle as the first
    // node and would be counted twice.
    const int n = 4096;
    for (int i = 0; i < n; ++i) {
        const double th = -std::numbers::pi + 2.0 * std::numbers::pi * i / n, w = std::exp(k * std::cos(th));
        num += g(th) * w;
        den += w;
    }
    return num / den;
}

// One row of the moment test: how to draw a value and which mean and variance to expect. The
// variance serves twice, as the expected value and as the source of the standard error of the
// mean.
struct Moment_Case {
    std::string name;
    // The argument is true for the first draw of a case only, so a generator sets up once and then
    // reuses its kept constants. Draws without a set-up ignore it.
    std::function<double(bool first)> draw;
    double mean, variance;
};

}  // namespace

TEST(UniformSource, SeededStreamsAreReproducibleAndDistinct) {
    // Returns the next n uniforms as they come, so that two vectors can be compared for exact
    // equality.
    auto take = [](int n) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i) v.push_back(Random_Uniform());
        return v;
    };
    Seed(1, 2);
    const auto a = take(1000);
    Seed(1, 2);
    EXPECT_EQ(take(1000), a);
    // The same two integers in the other order must give another stream, so the seeds may not be
    // combined symmetrically.
    Seed(2, 1);
    EXPECT_NE(take(1000), a);
    Seed(1, 3);
    EXPECT_NE(take(1000), a);
    // Draws stay strictly inside (0, 1), on the 2^-24 grid.
    Seed(0, 0);
    for (float u : take(200000)) {
        ASSERT_GT(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        // Scaling by 2^24 only changes the exponent of a float and is exact, so a value equal to
        // its own floor proves that u is a multiple of 2^-24.
        ASSERT_EQ(u * 16777216.0f, std::floor(u * 16777216.0f));
    }
    // Successive draws are uncorrelated (lag 1 and 2, five standard errors),
    // and each of 16 bins of the unit interval holds its share.
    {
        Seed(9, 9);
        const auto u = take(400000);
        // The lag 2 products stop two short of the end. The bins are filled in the same loop, so
        // they also hold n = 399998 values, 24999.875 expected in each.
        const double n = double(u.size()) - 2;
        double c1 = 0.0, c2 = 0.0;
        std::array<int, 16> bins{};
        for (std::size_t i = 0; i + 2 < u.size(); ++i) {
            c1 += (u[i] - 0.5) * (u[i + 1] - 0.5);
            c2 += (u[i] - 0.5) * (u[i + 2] - 0.5);
            // The index cannot reach 16, because u stays below 1 and the product with 16 is exact.
            ++bins[std::size_t(u[i] * 16.0f)];
        }
        // A uniform has variance 1/12, so multiplying by 12 turns the mean product into a
        // correlation. Its standard error is 1/sqrt(n), which puts the limit at about 0.0079.
        EXPECT_NEAR(c1 / n * 12.0, 0.0, 5.0 / std::sqrt(n));
        EXPECT_NEAR(c2 / n * 12.0, 0.0, 5.0 / std::sqrt(n));
        const double expected = n / 16.0;
        double chi2 = 0.0;
        for (int b : bins) chi2 += (b - expected) * (b - expected) / expected;
        EXPECT_LT(chi2, 37.7);  // 15 degrees of freedom, upper 0.1 percent
    }
    // A deviate sequence repeats too, not only the uniforms.
    Seed(11, 12);
    std::vector<float> first;
    // The flag is true at i == 0 in both runs, so set-up takes place at the same point of the
    // stream.
    for (int i = 0; i < 50; ++i) first.push_back(Gamma_Deviate(2.5f, i == 0));
    Seed(11, 12);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Gamma_Deviate(2.5f, i == 0), first[std::size_t(i)]);
}

TEST(UniformSource, ShortSeedIsRefused) {
    Init_Err_Random();
    // Seeding takes two integers; an array of one must be refused rather than read past its end.
    const int one[1] = {5};
    EXPECT_FALSE(Random_Set_Seed(one));
    EXPECT_TRUE(ERR_Random);
    // Clears the flag again so that the expected failure does not reach a later test.
    Init_Err_Random();
}

TEST(SeedDialogue, PromptsReadsEchoesAndSeeds) {
    // Leading blanks, a comma between the numbers and a negative second seed are all accepted.
    std::istringstream in("  12345, -678\n");
    std::ostringstream out, console;
    ASSERT_TRUE(Random_Seed_Dialogue(in, out, console));
    EXPECT_EQ(console.str(), " Enter  2 integers for random no. seeds: \n");
    // After the colon and one blank each seed is set right-aligned in ten columns.
    EXPECT_EQ(out.str(), " Random no. seeds:      12345      -678\n");
    // The next uniform stands in for the state of the generator: if it equals the first one after
    // Seed with the same pair, the dialogue has passed on both numbers in order.
    const float after_dialogue = Random_Uniform();
    Seed(12345, -678);
    EXPECT_EQ(Random_Uniform(), after_dialogue);

    // Seeds over two lines; what follows them on the last line is skipped.
    std::istringstream two_lines("5\n  +6 99 100\nnext line\n");
    ASSERT_TRUE(Random_Seed_Dialogue(two_lines, out, console));
    std::string rest;
    // Getting the whole of the third line here shows that the dialogue consumed the surplus 99 and
    // 100 together with their line end.
    std::getline(two_lines, rest);
    EXPECT_EQ(rest, "next line");
    const float after_second = Random_Uniform();
    Seed(5, 6);
    EXPECT_EQ(Random_Uniform(), after_second);
}

TEST(SeedDialogue, UnreadableSeedsReportAndLeaveTheStream) {
    // The three inputs are a second item that is no number, a single seed followed by the end of
    // input, and no input at all.
    for (const char* text : {"12 abc\n", "7\n", ""}) {
        Seed(3, 4);
        const float expected = Random_Uniform();
        // Seeding again puts the stream back before the reference draw. Had the failed dialogue
        // changed the seeds or drawn a number, the next uniform would differ from it.
        Seed(3, 4);
        Init_Err_Random();
        std::istringstream in(text);
        std::ostringstream out, console;
        EXPECT_FALSE(Random_Seed_Dialogue(in, out, console)) << text;
        EXPECT_TRUE(ERR_Random) << text;
        EXPECT_EQ(Random_Uniform(), expected) << text;
    }
    Init_Err_Random();
}

// Every distribution: a seeded sample whose mean and variance match the
// theory within five standard errors (the standard error of the variance
// from the sample's fourth moment).
TEST(Deviates, SampleMeansAndVariancesMatchTheTheory) {
    const double pi = std::numbers::pi;
    // For shape k the mean is Gamma(1 + 1/k) and the second moment Gamma(1 + 2/k); with k = 2
    // these are Gamma(1.5) and Gamma(2).
    const double w2m = std::tgamma(1.5), w2v = std::tgamma(2.0) - w2m * w2m;
    const double w07m = std::tgamma(1.0 + 1.0 / 0.7), w07v = std::tgamma(1.0 + 2.0 / 0.7) - w07m * w07m;
    auto beta_mean = [](double a, double b) { return a / (a + b); };
    auto beta_var = [](double a, double b) { return a * b / ((a + b) * (a + b) * (a + b + 1)); };
    // Gives mean and variance by quadrature from the first two moments, independently of the
    // generator.
    auto ig = [](double h, double b) {
        const double m1 = Inv_Gauss_Expect(h, b, [](double x) { return x; });
        const double m2 = Inv_Gauss_Expect(h, b, [](double x) { return x * x; });
        return std::array<double, 2>{m1, m2 - m1 * m1};
    };
    // The angle itself has mean zero for every k by symmetry. The cosine is tested instead because
    // its mean depends on k.
    auto vm_cos = [](double k) {
        const double m1 = Von_Mises_Expect(k, [](double t) { return std::cos(t); });
        const double m2 = Von_Mises_Expect(k, [](double t) { return std::cos(t) * std::cos(t); });
        return std::array<double, 2>{m1, m2 - m1 * m1};
    };
    const auto ig1 = ig(1.0, 2.0), ig2 = ig(0.5, 1.0), ig3 = ig(0.0, 3.0), ig4 = ig(4.0, 0.5);
    const auto vm1 = vm_cos(0.3), vm2 = vm_cos(2.0), vm3 = vm_cos(9.0);
    // The sine has mean zero, so its second moment is already the variance. This case would show a
    // sampler that favours one sign of the angle.
    const double vm2_sin2 = Von_Mises_Expect(2.0, [](double t) { return std::sin(t) * std::sin(t); });
    // Square-root approximation of the larger Poisson means: the mean falls
    // short by 0.33 - 1/4, the variance gains 1/8, and rounding to a count 1/12.
    // P(|t| < 1) with three degrees of freedom: 1/2 + 2 (atan(1/sqrt 3) + sqrt(3)/4) / pi - 1/2.
    const double t3 = 2.0 * (std::atan(1.0 / std::sqrt(3.0)) + std::sqrt(3.0) / 4.0) / pi;
    // For a mean of 30 the expected values become 29.92 and about 30.208. nint_var alone applies
    // where a normal deviate is rounded without the square root.
    const double root_shift = 0.25 - 0.33, root_var = 0.125 + 1.0 / 12.0, nint_var = 1.0 / 12.0;

    // Heavy-tailed distributions are tested through the indicator of |x| < 1, whose mean is the
    // probability P and whose variance is P (1 - P). The Cauchy and the Student t with one degree
    // of freedom have no mean, t with two has no finite variance, and t with three has no finite
    // fourth moment, so the five standard error rule could not be applied to the values
    // themselves. The negative binomial rows use mean sk p / (1 - p) and variance mean / (1 - p):
    // 3 * 0.4 / 0.6 = 2 and 2 / 0.6.
    const std::vector<Moment_Case> cases = {
        {"uniform", [](bool) { return Random_Uniform(); }, 0.5, 1.0 / 12.0},
        {"normal", [](bool) { return Normal_Deviate(); }, 0.0, 1.0},
        {"normal Box-Muller", [](bool) { return Normal_Deviate_Method(2); }, 0.0, 1.0},
        {"normal ratio", [](bool) { return Normal_Deviate_Method(3); }, 0.0, 1.0},
        {"exponential", [](bool) { return Exponential_Deviate(); }, 1.0, 1.0},
        {"Weibull 2", [](bool) { return Weibull_Deviate(2.0f); }, w2m, w2v},
        {"Weibull 0.7", [](bool) { return Weibull_Deviate(0.7f); }, w07m, w07v},
        {"Cauchy |x| < 1", [](bool) { return std::abs(Cauchy_Deviate()) < 1.0f ? 1.0 : 0.0; }, 0.5, 0.25},
        {"gamma 1", [](bool f) { return Gamma_Deviate(1.0f, f); }, 1.0, 1.0},
        {"gamma 3.5", [](bool f) { return Gamma_Deviate(3.5f, f); }, 3.5, 3.5},
        {"gamma 0.3", [](bool f) { return Gamma_Deviate(0.3f, f); }, 0.3, 0.3},
        {"gamma1 1.7", [](bool f) { return Gamma1_Deviate(1.7f, f); }, 1.7, 1.7},
        {"gamma1 40", [](bool f) { return Gamma1_Deviate(40.0f, f); }, 40.0, 40.0},
        {"gamma2 0.8", [](bool f) { return Gamma2_Deviate(0.8f, f); }, 0.8, 0.8},
        {"gamma2 0.05", [](bool f) { return Gamma2_Deviate(0.05f, f); }, 0.05, 0.05},
        {"chi-square 1", [](bool f) { return Chisq_Deviate(1, f); }, 1.0, 2.0},
        {"chi-square 2", [](bool f) { return Chisq_Deviate(2, f); }, 2.0, 4.0},
        {"chi-square 7", [](bool f) { return Chisq_Deviate(7, f); }, 7.0, 14.0},
        {"beta 2 5", [](bool f) { return Beta_Deviate(2.0f, 5.0f, f); }, beta_mean(2, 5), beta_var(2, 5)},
        {"beta 5 2", [](bool f) { return Beta_Deviate(5.0f, 2.0f, f); }, beta_mean(5, 2), beta_var(5, 2)},
        {"beta 0.5 0.5", [](bool f) { return Beta_Deviate(0.5f, 0.5f, f); }, 0.5, 0.125},
        {"beta 0.7 4", [](bool f) { return Beta_Deviate(0.7f, 4.0f, f); }, beta_mean(0.7, 4),
         beta_var(0.7, 4)},
        {"beta 3 0.4", [](bool f) { return Beta_Deviate(3.0f, 0.4f, f); }, beta_mean(3, 0.4),
         beta_var(3, 0.4)},
        {"Student t 10", [](bool) { return Student_T_Deviate(10); }, 0.0, 1.25},
        {"Student t 30", [](bool) { return Student_T_Deviate(30); }, 0.0, 30.0 / 28.0},
        {"Student t 1 |x| < 1", [](bool) { return std::abs(Student_T_Deviate(1)) < 1.0f ? 1.0 : 0.0; }, 0.5,
         0.25},
        {"Student t 2 |x| < 1", [](bool) { return std::abs(Student_T_Deviate(2)) < 1.0f ? 1.0 : 0.0; },
         1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0) * (1.0 - 1.0 / std::sqrt(3.0))},
        {"Student t 3 |x| < 1", [](bool) { return std::abs(Student_T_Deviate(3)) < 1.0f ? 1.0 : 0.0; }, t3,
         t3 * (1 - t3)},
        {"inverse Gaussian 1 2", [](bool f) { return Inv_Gauss_Deviate(1.0f, 2.0f, f); }, ig1[0], ig1[1]},
        {"inverse Gaussian 0.5 1", [](bool f) { return Inv_Gauss_Deviate(0.5f, 1.0f, f); }, ig2[0], ig2[1]},
        {"inverse Gaussian 0 3", [](bool f) { return Inv_Gauss_Deviate(0.0f, 3.0f, f); }, ig3[0], ig3[1]},
        {"inverse Gaussian 4 0.5", [](bool f) { return Inv_Gauss_Deviate(4.0f, 0.5f, f); }, ig4[0], ig4[1]},
        {"von Mises 0.3 cos", [](bool f) { return std::cos(random_von_Mises(0.3f, f)); }, vm1[0], vm1[1]},
        {"von Mises 2 cos", [](bool f) { return std::cos(random_von_Mises(2.0f, f)); }, vm2[0], vm2[1]},
        {"von Mises 2 sin", [](bool f) { return std::sin(random_von_Mises(2.0f, f)); }, 0.0, vm2_sin2},
        {"von Mises 9 cos", [](bool f) { return std::cos(random_von_Mises(9.0f, f)); }, vm3[0], vm3[1]},
        {"von Mises 0 angle", [](bool f) { return random_von_Mises(0.0f, f); }, 0.0, pi * pi / 3.0},
        {"multinormal x1 x2",
         [](bool f) {
             // The factor is computed on the first draw and read on the later ones, so it has to
             // outlive the call. Each lambda has its own.
             static std::array<float, 3> factor;
             // d is the packed covariance: variances 1 and 1, covariance 0.5. With zero means the
             // product x1 x2 has mean 0.5 and variance 1 * 1 + 0.5^2 = 1.25, so the correlation is
             // tested too.
             const float h[2] = {0, 0}, d[3] = {1.0f, 0.5f, 1.0f};
             float x[2];
             int ier = 0;
             Multinormal_Deviate(2, h, d, factor, f, x, ier);
             return double(x[0]) * x[1];
         },
         0.5, 1.25},
        {"multinormal x3",
         [](bool f) {
             // Three variables need 3 * 4 / 2 = 6 packed elements.
             static std::array<float, 6> factor;
             // The expected mean 3.0 and variance 1.5 of x3 are h[2] and d[5], the last elements
             // of both arrays.
             const float h[3] = {1, -2, 3}, d[6] = {2.0f, 0.3f, 1.0f, -0.4f, 0.2f, 1.5f};
             float x[3];
             int ier = 0;
             Multinormal_Deviate(3, h, d, factor, f, x, ier);
             return double(x[2]);
         },
         3.0, 1.5},
        {"Poisson 0.5", [](bool) { return Poisson_Deviate(0.5f); }, 0.5, 0.5},
        {"Poisson 5", [](bool) { return Poisson_Deviate(5.0f); }, 5.0, 5.0},
        {"Poisson 29.9", [](bool) { return Poisson_Deviate(29.9f); }, 29.9, 29.9},
        {"Poisson 30", [](bool) { return Poisson_Deviate(30.0f); }, 30.0 + root_shift, 30.0 + root_var},
        {"Poisson 87", [](bool) { return Poisson_Deviate(87.0f); }, 87.0 + root_shift, 87.0 + root_var},
        {"Poisson 499", [](bool) { return Poisson_Deviate(499.0f); }, 499.0 + root_shift, 499.0 + root_var},
        {"Poisson 500", [](bool) { return Poisson_Deviate(500.0f); }, 500.0, 500.0 + nint_var},
        {"Poisson product 4", [](bool) { return Poisson_Product_Deviate(4.0f); }, 4.0, 4.0},
        {"Poisson product 120", [](bool) { return Poisson_Product_Deviate(120.0f); }, 120.0, 120.0},
        {"Poisson normal 50 2 0", [](bool) { return Poisson_Normal_Deviate(50.0f, 2, 0); }, 50.0,
         50.0 + nint_var},
        {"Poisson normal 50 3 1", [](bool) { return Poisson_Normal_Deviate(50.0f, 3, 1); }, 50.0 + root_shift,
         50.0 + root_var},
        {"binomial 20 0.3", [](bool f) { return Binomial_Deviate(20, 0.3f, f); }, 6.0, 4.2},
        {"binomial 1000 0.02", [](bool f) { return Binomial_Deviate(1000, 0.02f, f); }, 20.0, 19.6},
        {"binomial 50 0.8", [](bool f) { return Binomial_Deviate(50, 0.8f, f); }, 40.0, 8.0},
        {"binomial 1000 0.5", [](bool f) { return Binomial_Deviate(1000, 0.5f, f); }, 500.0, 250.0},
        {"binomial 200 0.7", [](bool f) { return Binomial_Deviate(200, 0.7f, f); }, 140.0, 42.0},
        {"binomial 5000 0.1", [](bool f) { return Binomial_Deviate(5000, 0.1f, f); }, 500.0, 450.0},
        {"binomial modal 30 0.4", [](bool f) { return Binomial_Modal_Deviate(30, 0.4f, f); }, 12.0, 7.2},
        {"binomial modal 200 0.9", [](bool f) { return Binomial_Modal_Deviate(200, 0.9f, f); }, 180.0, 18.0},
        {"negative binomial 3 0.4", [](bool) { return Neg_Binomial_Deviate(3.0f, 0.4f); }, 2.0, 2.0 / 0.6},
        {"negative binomial 2.5 0.8", [](bool) { return Neg_Binomial_Deviate(2.5f, 0.8f); }, 10.0, 50.0},
        {"negative binomial 0.5 0.3", [](bool) { return Neg_Binomial_Deviate(0.5f, 0.3f); }, 0.15 / 0.7,
         0.15 / 0.49},
        {"permutation 7, first entry",
         [](bool) {
             // Each of 1 to 7 is equally likely in first place, which gives mean 4 and variance
             // (49 - 1) / 12 = 4.
             std::array<int, 7> order;
             Random_Permutation(order, 7);
             return order[0];
         },
         4.0, 4.0},
    };
    const int n = 200000;
    int seed = 100;
    for (const Moment_Case& c : cases) {
        // Each case has its own seed, so its sample does not depend on how many uniforms earlier
        // cases used. A case inserted in the middle shifts the seeds, and thus the samples, of all
        // cases after it.
        Seed(seed++, 7);
        Init_Err_Random();
        std::vector<double> v(n);
        for (int i = 0; i < n; ++i) v[std::size_t(i)] = c.draw(i == 0);
        // Checked before the moments, so that a refused parameter shows up with its message and
        // not just as a wrong mean.
        EXPECT_FALSE(ERR_Random) << c.name << ": " << Message();
        double mean = 0.0;
        for (double x : v) mean += x;
        mean /= n;
        // Central moments need the finished mean, hence the second pass over the stored sample.
        double m2 = 0.0, m4 = 0.0;
        for (double x : v) {
            const double d2 = (x - mean) * (x - mean);
            m2 += d2;
            m4 += d2 * d2;
        }
        // Divided by n - 1 because the mean was estimated from the same sample.
        m2 /= n - 1;
        m4 /= n;
        // Uses the theoretical variance, not the sample's. For gamma 3.5 this is sqrt(3.5 /
        // 200000) = 0.0042, so the mean may be off by about 0.021.
        const double se_mean = std::sqrt(c.variance / n);
        // An indicator's variance follows its mean; its fourth-moment error is nil.
        const double se_var = std::max(std::sqrt(std::max(m4 - m2 * m2, 0.0) / n), 2e-5);
        EXPECT_NEAR(mean, c.mean, 5.0 * se_mean) << c.name;
        EXPECT_NEAR(m2, c.variance, 5.0 * se_var) << c.name;
    }
}

// These special cases must draw exactly like the exponential generator, one exponential deviate
// for each call, so the results are compared for equality and not statistically.
TEST(Deviates, ShapeOneAndTwoDegreesOfFreedomAreExponential) {
    Seed(5, 6);
    const float e1 = Exponential_Deviate(), e2 = Exponential_Deviate();
    Seed(5, 6);
    EXPECT_EQ(Gamma_Deviate(1.0f, true), e1);
    // This is the second draw after the seed, hence e2. A chi-square deviate with two degrees of
    // freedom is twice a unit exponential.
    EXPECT_EQ(Chisq_Deviate(2, true), 2.0f * e2);
}

// Replaying the stream pairs the deviates one by one. That works only if both orders of the shapes
// use up the same uniforms, draw for draw.
TEST(Deviates, BetaWithShapesSwappedIsOneMinusTheOther) {
    Seed(8, 9);
    std::vector<float> a;
    for (int i = 0; i < 100; ++i) a.push_back(Beta_Deviate(5.0f, 2.0f, i == 0));
    Seed(8, 9);
    // The swapped deviate is formed directly as 1/(1 + y), not as 1 - y/(1 + y):
    // both agree to the rounding of single precision.
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(Beta_Deviate(2.0f, 5.0f, i == 0), 1.0f - a[std::size_t(i)], 1.2e-7f);
}

// Beta(0.3, 4) puts a share I_x(0.3, 4) below x; for x = 6e-8 that share is
// x^a (1 - x)^b / (a B(a, b)) (1 + O(x)), about 1.1 % of the draws, and none
// of them may be an exact zero (the share below 1e-37 is about 1e-11).
TEST(Deviates, BetaKeepsItsSmallValues) {
    // x lies just above 2^-24, the spacing of floats below 1. A small deviate formed as one minus
    // a float near 1 could only be zero or a multiple of that spacing, which this test would
    // notice.
    const double a = 0.3, b = 4.0, x = 6.0e-8;
    // The logarithm of the beta function B(a, b).
    const double log_beta = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
    const double share = std::exp(a * std::log(x) + b * std::log1p(-x) - log_beta) / a;
    const int n = 100000;
    Seed(1234, 5678);
    int zeros = 0, below = 0;
    for (int i = 0; i < n; ++i) {
        const float v = Beta_Deviate(0.3f, 4.0f, i == 0);
        // Each comparison adds 0 or 1 to its counter.
        zeros += v == 0.0f;
        below += v < float(x);
    }
    // The count below x is binomial: about 1120 expected with a standard deviation near 33, so the
    // tolerance is about 166.
    const double expected = n * share, sd = std::sqrt(expected * (1.0 - share));
    EXPECT_EQ(zeros, 0);
    EXPECT_NEAR(double(below), expected, 5.0 * sd) << share;
}

TEST(Deviates, RangesHold) {
    Seed(21, 22);
    for (int i = 0; i < 20000; ++i) {
        // With both shapes below 1 the density piles up at both ends, so values come close to 0
        // and 1, where rounding could overstep the range.
        const float b = Beta_Deviate(0.2f, 0.3f, i == 0);
        ASSERT_TRUE(b >= 0.0f && b <= 1.0f) << b;
        const float t = random_von_Mises(9.5f, i == 0);
        // The bound is the float nearest to pi, which is slightly larger than pi, so an angle
        // rounded to that float still passes.
        ASSERT_TRUE(std::abs(t) <= 3.1415927f) << t;
        // With p this near 1 almost all the mass sits at k = n, at the edge of the range the
        // search may use.
        const int k = Binomial_Modal_Deviate(10, 0.999999f, i == 0);
        ASSERT_TRUE(k >= 0 && k <= 10) << k;
        const int j = Binomial_Deviate(1000, 0.03f, i == 0);  // inversion (np = 30)
        // The mean is 30 and the standard deviation about 5.4, so 110 lies almost 15 standard
        // deviations out. A count beyond it would mean that the inversion ran on into the tail.
        ASSERT_TRUE(j >= 0 && j <= 110) << j;
    }
}

// Each refused call must do three things: return exactly zero, raise the flag and leave its own
// message.
TEST(Deviates, BadParametersSetTheMessageAndGiveZero) {
    struct Case {
        const char* what;
        // Results are widened to double so that float and integer generators share one table.
        std::function<double()> call;
        const char* message;
    };
    // Generators with a set-up flag are called with true, so that set-up meets the bad value. The
    // upper and lower case wording differs between routines and is compared as it stands.
    const Case cases[] = {
        {"gamma 0", [] { return Gamma_Deviate(0.0f, true); }, "Shape Parameter Value Must Be Positive"},
        {"gamma1 1", [] { return Gamma1_Deviate(1.0f, true); }, "Impermissible Shape Parameter Value"},
        {"gamma2 1", [] { return Gamma2_Deviate(1.0f, true); },
         "Shape Parameter Value Outside Permitted Range"},
        {"gamma2 1e-39", [] { return Gamma2_Deviate(1e-39f, true); }, "Shape Parameter Value Too Small"},
        {"chi-square 0", [] { return Chisq_Deviate(0, true); }, "Shape Parameter Value Must Be Positive"},
        {"beta 0 1", [] { return Beta_Deviate(0.0f, 1.0f, true); }, "Impermissible Shape Parameter Value(s)"},
        {"Student 0", [] { return Student_T_Deviate(0); }, "Impermissible Degrees Of Freedom"},
        {"inverse Gaussian h < 0", [] { return Inv_Gauss_Deviate(-1.0f, 1.0f, true); },
         "Impermissible Distribution Parameter Values"},
        {"inverse Gaussian h:b", [] { return Inv_Gauss_Deviate(1e19f, 1.0f, true); },
         "The Ratio H:B Is Too Small"},
        {"von Mises 10", [] { return random_von_Mises(10.0f, true); },
         "Error in argument k for random_von_Mises"},
        {"von Mises -1", [] { return random_von_Mises(-1.0f, true); },
         "Error in argument k for random_von_Mises"},
        {"von Mises 1e30", [] { return random_von_Mises(1e30f, true); },
         "Error in argument k for random_von_Mises"},
        {"negative binomial p = 1", [] { return double(Neg_Binomial_Deviate(1.0f, 1.0f)); },
         "impermissible distribution parameter values"},
        {"negative binomial sk = 0", [] { return double(Neg_Binomial_Deviate(0.0f, 0.5f)); },
         "impermissible distribution parameter values"},
        {"negative binomial large sk", [] { return double(Neg_Binomial_Deviate(200.0f, 0.5f)); },
         " P Is Too Large For This Value Of Sk"},
        {"binomial p > 1", [] { return double(Binomial_Deviate(10, 1.5f, true)); },
         "impermissible distribution parameter values"},
        {"binomial n < 0", [] { return double(Binomial_Modal_Deviate(-1, 0.5f, true)); },
         "impermissible distribution parameter values"},
        {"normal method 1", [] { return Normal_Deviate_Method(1); },
         "Impermissible Method For The Normal Deviate (2 or 3)"},
        {"Weibull 0", [] { return Weibull_Deviate(0.0f); }, "Shape Parameter Value Must Be Positive"},
        // Infinite parameters would keep the rejection loops from ever accepting.
        {"gamma inf", [] { return Gamma_Deviate(INFINITY, true); }, "Impermissible Shape Parameter Value"},
        {"gamma1 inf", [] { return Gamma1_Deviate(INFINITY, true); }, "Impermissible Shape Parameter Value"},
        {"beta inf 1", [] { return Beta_Deviate(INFINITY, 1.0f, true); },
         "Impermissible Shape Parameter Value(s)"},
        {"inverse Gaussian b^2 overflows", [] { return Inv_Gauss_Deviate(1.0f, 1e20f, true); },
         "Impermissible Distribution Parameter Values"},
        {"negative binomial sk inf", [] { return double(Neg_Binomial_Deviate(INFINITY, 0.8f)); },
         "impermissible distribution parameter values"},
    };
    for (const Case& c : cases) {
        // Without clearing here, the flag from the previous case would satisfy the check for this
        // one.
        Init_Err_Random();
        EXPECT_EQ(c.call(), 0.0) << c.what;
        EXPECT_TRUE(ERR_Random) << c.what;
        EXPECT_EQ(ERR_Random_Mess.size(), 150u);
        // Compares from the first character, so a leading blank in the message counts.
        EXPECT_EQ(ERR_Random_Mess.substr(0, std::string(c.message).size()), c.message) << c.what;
        // The prefix test alone would accept extra text behind the message; this one allows
        // nothing there but padding.
        EXPECT_EQ(Message(), LTCX_Text::Trimmed(c.message)) << c.what;
    }
    // The routines that clear the state do so on entry.
    Seed(1, 1);
    // The last case of the table left the flag set, so finding it false afterwards shows that
    // Gamma_Deviate cleared it for a valid shape.
    Gamma_Deviate(2.0f, true);
    EXPECT_FALSE(ERR_Random);
    Init_Err_Random();
}

TEST(Deviates, NoSetUpYetMeansSetUpFromTheArguments) {
    // A first call with the flag false must not loop on kept zeros: it sets
    // up from its own parameters (checked after failed set-ups, which leave
    // nothing usable behind).
    Gamma2_Deviate(1e-39f, true);
    Inv_Gauss_Deviate(1e19f, 1.0f, true);
    random_von_Mises(12.0f, true);
    Seed(2, 3);
    // The flag is false even on the first pass, right after the failed set-ups, so each generator
    // has to notice that it holds no constants.
    for (int i = 0; i < 100; ++i) {
        EXPECT_GE(Gamma2_Deviate(0.5f, false), 0.0f);
        EXPECT_GT(Inv_Gauss_Deviate(1.0f, 1.0f, false), 0.0f);
        EXPECT_LE(std::abs(random_von_Mises(1.0f, false)), 3.1415927f);
    }
    // The failed calls raised the flag and nothing in this test clears it directly, so a set-up
    // from good parameters must have done so.
    EXPECT_FALSE(ERR_Random);
}

// ier reports a matrix that cannot be factored, while a bad size or too little room goes through
// the shared error state.
TEST(Multinormal, CholeskyFactorAndItsFailures) {
    const float h[2] = {0, 0}, d[3] = {1.0f, 0.5f, 1.0f};
    // The sevens are markers: a failed call must leave x alone, and a changed element would show
    // it.
    float f[3] = {}, x[2] = {7, 7};
    int ier = -1;
    Multinormal_Deviate(2, h, d, f, true, x, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[1], 0.5f);
    // The last pivot is sqrt(1 - 0.5^2) = 0.8660254.
    EXPECT_FLOAT_EQ(f[2], 0.8660254f);

    struct Case {
        std::array<float, 3> d;
        const char* what;
    };
    // The last two matrices pass the first pivot and fail at the second: 1 - 1^2 = 0 for the
    // singular one and 1 - 2^2 = -3 for the indefinite one.
    for (const Case& c : {Case{{-1.0f, 0.0f, 1.0f}, "negative variance"},
                          Case{{0.0f, 0.0f, 1.0f}, "zero variance (would divide by zero)"},
                          Case{{1.0f, 1.0f, 1.0f}, "singular"}, Case{{1.0f, 2.0f, 1.0f}, "indefinite"}}) {
        float fx[3] = {}, xx[2] = {7, 7};
        Multinormal_Deviate(2, h, c.d, fx, true, xx, ier);
        EXPECT_EQ(ier, 1) << c.what;
        EXPECT_EQ(xx[0], 7.0f) << c.what;
        EXPECT_EQ(xx[1], 7.0f) << c.what;
        // A root of a negative number or 0/0 would leave NaN in the factor, so the pivot must be
        // tested before it is used.
        for (float v : fx) EXPECT_FALSE(std::isnan(v)) << c.what;
    }
    Init_Err_Random();
    Multinormal_Deviate(0, h, d, f, true, x, ier);
    EXPECT_EQ(Message(), "Size Of Vector Is Non Positive");
    float small[2];
    // The size error just checked has left the flag set; it must be cleared for the next check to
    // mean anything.
    Init_Err_Random();
    Multinormal_Deviate(2, h, d, small, true, x, ier);  // the packed factor needs 3
    EXPECT_TRUE(ERR_Random);
    Init_Err_Random();
}

// The range is split at 1, so a lower limit other than zero is tested as well; the two parts must
// add up to about 3.9775.
TEST(VonMises, IntegralMatchesTheBesselFunction) {
    // integral_0^pi exp(k cos x) dx = pi I0(k); I0(1) = 1.2660658777520082.
    EXPECT_NEAR(Von_Mises_Integral(0.0f, 1.0f, 1.0) + Von_Mises_Integral(1.0f, 3.1415927f, 1.0),
                std::numbers::pi * 1.2660658777520082, 2e-6);
    // With k = 0 the integrand is 1 and the integral is the length of the interval.
    EXPECT_NEAR(Von_Mises_Integral(0.0f, 0.5f, 0.0), 0.5, 1e-7);
}

TEST(Poisson, NegativeOrUndefinedMeansGiveNoCountsWithoutDrawing) {
    Seed(4, 4);
    // Reference value: the first uniform after this seed.
    const float next = Random_Uniform();
    Seed(4, 4);
    EXPECT_EQ(Poisson_Deviate(-2.7f), 0);
    EXPECT_EQ(Poisson_Deviate(std::nanf("")), 0);
    EXPECT_EQ(Poisson_Deviate(0.0f), 0);
    // The reference comes back only if none of the three calls above used up a uniform.
    EXPECT_EQ(Random_Uniform(), next);
    EXPECT_EQ(Poisson_Normal_Deviate(-4.0f, 2, 0), 0);
    EXPECT_EQ(Poisson_Product_Deviate(-1.0f), 0);
    // Codes outside the lists: z = 0, or no count at all.
    EXPECT_EQ(Poisson_Normal_Deviate(10.4f, 7, 0), 10);
    EXPECT_EQ(Poisson_Normal_Deviate(10.4f, 2, 5), 0);
    // Enormous means stay within the range of a count.
    EXPECT_EQ(Poisson_Deviate(3e38f), 2147483647);
}

TEST(LogGamma, MatchesTheGammaFunction) {
    EXPECT_NEAR(Log_Gamma(0.5), std::log(std::sqrt(std::numbers::pi)), 1e-14);
    EXPECT_NEAR(Log_Gamma(1.0), 0.0, 1e-14);
    EXPECT_NEAR(Log_Gamma(2.0), 0.0, 1e-14);
    // Gamma has poles at zero and the negative integers; zero is returned there instead of an
    // infinity.
    EXPECT_EQ(Log_Gamma(0.0), 0.0);
    EXPECT_EQ(Log_Gamma(-3.0), 0.0);
    // ln 4! and ln|Gamma| of negative arguments, where Gamma is negative too.
    EXPECT_NEAR(Log_Gamma(5.0), std::log(24.0), 1e-13);
    // The largest argument stays just under about 171.6, where tgamma overflows a double. The
    // tolerance is relative for large logarithms and absolute for those below 1.
    for (double x : {0.1, 3.7, 10.3, 55.5, 170.2, -0.5, -1.5, -2.5, -3.3})
        EXPECT_NEAR(Log_Gamma(x), std::log(std::abs(std::tgamma(x))),
                    1e-12 * std::max(1.0, std::abs(Log_Gamma(x))))
            << x;
}

TEST(BinomialProbability, MatchesTheCombinatorialFormula) {
    // C(10,3) 0.3^3 0.7^7
    EXPECT_NEAR(Binomial_Probability(10, 0.3f, 3), 120.0 * 0.027 * std::pow(0.7, 7), 1e-6);
    // The counts 0 to n exhaust the distribution. The tolerance leaves room for 26 single
    // precision terms.
    double sum = 0.0;
    for (int r = 0; r <= 25; ++r) sum += Binomial_Probability(25, 0.6f, r);
    EXPECT_NEAR(sum, 1.0, 1e-5);
    // End points and counts outside 0..n exactly.
    EXPECT_EQ(Binomial_Probability(5, 0.0f, 0), 1.0f);
    EXPECT_EQ(Binomial_Probability(5, 0.0f, 2), 0.0f);
    EXPECT_EQ(Binomial_Probability(5, 1.0f, 5), 1.0f);
    EXPECT_EQ(Binomial_Probability(5, 0.5f, 6), 0.0f);
    EXPECT_EQ(Binomial_Probability(5, 0.5f, -1), 0.0f);
}

TEST(Binomial, EndProbabilitiesAndSwappedDraws) {
    Seed(30, 31);
    // The second pass has the flag false while p still alternates between 0 and 1, so the answer
    // must follow the arguments and not constants kept from an earlier call.
    for (bool first : {true, false}) {
        EXPECT_EQ(Binomial_Modal_Deviate(12, 0.0f, first), 0);
        EXPECT_EQ(Binomial_Modal_Deviate(12, 1.0f, first), 12);
        EXPECT_EQ(Binomial_Deviate(12, 0.0f, true), 0);
        EXPECT_EQ(Binomial_Deviate(12, 1.0f, true), 12);
        EXPECT_EQ(Binomial_Deviate(0, 0.4f, true), 0);
    }
    // p = 0.8 draws for 0.2 and gives n minus that count.
    Seed(32, 33);
    std::vector<int> low;
    // The counts for 0.2 are kept so that the same stream can be replayed for 0.8 and compared
    // draw by draw.
    for (int i = 0; i < 200; ++i) low.push_back(Binomial_Deviate(40, 0.2f, i == 0));
    Seed(32, 33);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(Binomial_Deviate(40, 0.8f, i == 0), 40 - low[std::size_t(i)]);
}

TEST(Permutation, HoldsEachIntegerOnceAndChecksItsRoom) {
    Seed(40, 41);
    std::vector<int> order(50);
    Random_Permutation(order, 50);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, a duplicate or a missing number would shift some entry away from i + 1.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(sorted[std::size_t(i)], i + 1);
    // n = 1 draws nothing.
    Seed(40, 41);
    const float next = Random_Uniform();
    Seed(40, 41);
    int one[1] = {0};
    Random_Permutation(one, 1);
    EXPECT_EQ(one[0], 1);
    // Equality with the reference shows that no uniform was used for the single element.
    EXPECT_EQ(Random_Uniform(), next);
    Init_Err_Random();
    std::vector<int> small(3, 0);
    Random_Permutation(small, 4);
    EXPECT_TRUE(ERR_Random);
    // Four integers do not fit in three places; the zeros show that the call was refused before
    // anything was written.
    EXPECT_EQ(small, std::vector<int>(3, 0));
    Init_Err_Random();
}

TEST(NegativeBinomial, RoundingAtTheTailNeitherStallsNorGivesImpossibleCounts) {
    // With sk = 120, p = 0.1 a few draws in a million leave the running
    // remainder above all the mass that is left (sums in single precision).
    // Mean 120 * 0.1 / 0.9 = 13.3, standard deviation 4.1: 60 is never seen.
    Seed(50, 51);
    int largest = 0;
    // Only the largest count is kept: one draw that ran off into the tail is enough to fail the
    // test, and a search that never ends would hang here.
    for (int i = 0; i < 2000000; ++i) largest = std::max(largest, Neg_Binomial_Deviate(120.0f, 0.1f));
    EXPECT_LT(largest, 60);
    EXPECT_FALSE(ERR_Random);
}

TEST(Binomial, ModalSearchEndsWhenRoundingLeavesMassUnclaimed) {
    // With n = 1000, p = 0.3 some tens of draws in a million lie above the
    // sum of all probabilities as single precision forms it: both searches
    // leave 0..n with u still positive, and the mode is returned.
    Seed(60, 61);
    long long sum = 0;
    const int n = 1000000;
    for (int i = 0; i < n; ++i) {
        const int k = Binomial_Modal_Deviate(1000, 0.3f, i == 0);
        // Stops at the first count outside the range, before it can enter the sum.
        ASSERT_TRUE(k >= 0 && k <= 1000) << k;
        sum += k;
    }
    // The variance is 1000 * 0.3 * 0.7 = 210, so the mean of a million draws may differ from 300
    // by about 0.07. The few draws that fall back to the mode hardly move it.
    EXPECT_NEAR(double(sum) / n, 300.0, 5.0 * std::sqrt(210.0 / n));
}
