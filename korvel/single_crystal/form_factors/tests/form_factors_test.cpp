// Radial integrals, the spherical and multipole form factors, and the
// flipping ratio with its extinction factors, against quadratures, closed
// forms and central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/radial_integrals.hpp"
#include "crystal/reflections.hpp"
#include "math/fixed_text.hpp"
#include "math/harmonics.hpp"
#include "single_crystal/form_factors/form_factors.hpp"
#include "single_crystal/form_factors/harmonic_lanes.hpp"
#include "single_crystal/form_factors/real_gaunt_table.hpp"
#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using LTCX_Math::Vec3;
// Bohr radius in angstrom, so r and 1/Q in the quadratures below are in angstrom too. It turns a
// charge Z into the radial scale f = 2 Z / (n A0). The Slater comparison further down repeats the
// same digits as a float literal, and the two must stay equal for its exponent to match.
constexpr double A0 = 0.52917725;

// Spherical Bessel j_l(x) by upward recurrence from j0, j1 (x not small)
// or the series (x small), in double precision.
double Sph_Bessel(int l, double x) {
    // Near zero the closed forms lose their digits to cancellation, and at x = 0 they are 0/0. The
    // leading term x^l / (2l+1)!! with its first correction covers this range: l = 2, x = 0.001
    // gives 0.001/3 * 0.001/5 = 6.7e-8. At x = 0 the result is 1 for l = 0 and exactly 0 for
    // higher l, which the Q = 0 cases and the r = 0 end point of Simpson need.
    if (x < 1e-3 * (l + 1)) {
        double f = 1.0;
        for (int k = 1; k <= l; ++k) f *= x / double(2 * k + 1);
        return f * (1.0 - x * x / (2.0 * (2 * l + 3)));
    }
    // Below x = l the upward recurrence amplifies rounding errors, so the recurrence runs downward
    // from l + 40, where the function is negligible. The starting value 1e-30 is arbitrary because
    // only ratios count. When k reaches l + 1 the unscaled j_l is kept; after the loop j holds the
    // unscaled j_0, and sin(x)/x fixes the common factor.
    if (x < double(l)) {   // downward (Miller) recurrence, normalised by j0
        const int start = l + 40;
        double jp = 0.0, j = 1e-30, jl = 0.0;
        for (int k = start; k >= 1; --k) {
            const double jm = double(2 * k + 1) / x * j - jp;
            jp = j;
            j = jm;
            if (k - 1 == l) jl = j;
        }
        return jl * (std::sin(x) / x) / j;
    }
    double j0 = std::sin(x) / x, j1 = std::sin(x) / (x * x) - std::cos(x) / x;
    if (l == 0) return j0;
    // Each pass makes j_(k+1) = (2k+1)/x j_k - j_(k-1) from the two values before it. For l = 1
    // the loop does not run and j1 is already the answer; l = 2 takes one pass, 3/x j1 - j0.
    for (int k = 1; k < l; ++k) {
        const double j2 = double(2 * k + 1) / x * j1 - j0;
        j0 = j1;
        j1 = j2;
    }
    return j1;
}

// Integral of g(r) over [0, rmax] by composite Simpson.
double Simpson(const std::function<double(double)>& g, double rmax, int n = 20000) {
    // The rule needs an even n: with n = 4 the weights are 1, 4, 2, 4, 1. Both end points are
    // evaluated, so the integrand has to be finite at r = 0, and rmax has to lie far enough out
    // for the cut tail to be negligible.
    const double h = rmax / n;
    double s = g(0.0) + g(rmax);
    for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * g(i * h);
    return s * h / 3.0;
}

// Hydrogen-like R_nl(r) from the associated Laguerre polynomial.
double Hydrogen_R(int n, int l, double Z, double r) {
    // rho = f r is the dimensionless radius and f the same scale that HYDROGEN_RADIAL uses. The
    // polynomial has degree k = n - l - 1, the number of radial nodes: 0 for 1s, 2p, 3d and 4f,
    // and 3 for n = 7, l = 3.
    const double f = 2.0 * Z / (n * A0), rho = f * r;
    const int k = n - l - 1, alpha = 2 * l + 1;
    double L0 = 1.0, L1 = 1.0 + alpha - rho, L = k == 0 ? L0 : L1;
    // Three-term recurrence (i+1) L_(i+1) = (2i+1+alpha-rho) L_i - (i+alpha) L_(i-1). Degrees 0
    // and 1 are set by the initialisers and skip the loop; n = 3, l = 0 has degree 2 and takes one
    // pass.
    for (int i = 1; i < k; ++i) {
        L = ((2 * i + 1 + alpha - rho) * L1 - (i + alpha) * L0) / (i + 1);
        L0 = L1;
        L1 = L;
    }
    // tgamma(n - l) is (n-l-1)! and tgamma(n + l + 1) is (n+l)!, which makes the integral of R^2
    // r^2 equal 1. For 1s this gives sqrt(f^3 / 2) = 2 (Z/A0)^1.5. The sign of R is kept, and it
    // matters in the sp overlap, where two different functions are multiplied.
    const double N = std::sqrt(f * f * f * std::tgamma(n - l) / (2.0 * n * std::tgamma(n + l + 1)));
    return N * std::pow(rho, l) * std::exp(-rho / 2) * L;
}

// Density without the volume element: integrands that use it must supply the factor r^2
// themselves.
double Hydrogen_R2(int n, int l, double Z, double r) {
    const double R = Hydrogen_R(n, l, Z, r);
    return R * R;
}

// Checks the finite double sum of HYDROGEN_RADIAL against a direct numerical integral of the
// density times a Bessel function. The two sides share no code: the reference builds the orbital
// from the Laguerre recurrence in double precision.
TEST(Radial_Integrals, HydrogenLikeAgainstQuadratureOfTheLaguerreDensity) {
    Job_State job;
    struct Case {
        int n, l;
        float Z;
    };
    // The cases cover polynomial degrees n - l - 1 from 0 to 3, and so the single-term sum as well
    // as the alternating ones that cancel digits.
    for (const Case c : {Case{1, 0, 1.0f}, {2, 0, 3.0f}, {2, 1, 4.0f}, {3, 2, 7.5f}, {4, 3, 11.0f}, {5, 2, 6.0f},
                         {7, 3, 12.0f}}) {
        for (float Q : {0.0f, 1.3f, 4.0f, 9.0f}) {
            std::array<float, 4> jl{}, djl{};
            // Lmax = 6 fills the four orders L = 0, 2, 4, 6, since 6/2 + 1 = 4 is also the size of
            // both arrays. An orbital with a small l is compared up to L = 2l only.
            HYDROGEN_RADIAL(job, c.n, c.l, 6, c.Z, Q, jl, djl);
            // The orders an orbital of this l has: L <= 2l.
            for (int k = 0; k <= std::min(c.l, 3); ++k) {
                // The upper limit 60 n A0 / Z corresponds to rho = 120 whatever n and Z are, so
                // the density has fallen by exp(-120) there and the missing tail does not show in
                // the tolerance.
                const double ref = Simpson(
                    [&](double r) { return Hydrogen_R2(c.n, c.l, c.Z, r) * Sph_Bessel(2 * k, Q * r) * r * r; },
                    60.0 * c.n * A0 / c.Z);
                // Single-precision transforms: the alternating sum of the
                // highest n loses about four digits.
                const double tol = c.n >= 6 ? 3e-4 : 2e-5 + 1e-4 * std::abs(ref);
                EXPECT_NEAR(jl[std::size_t(k)], ref, tol)
                    << "n " << c.n << " l " << c.l << " Q " << Q << " L " << 2 * k;
            }
            // At Q = 0 the order L = 0 is the norm of the density. It is 1 for any Zeff, so its
            // derivative must vanish. The higher orders contain j_L(0) = 0 and are required to be
            // exactly zero, not merely small.
            if (Q == 0.0f) {
                EXPECT_NEAR(jl[0], 1.0f, c.n >= 6 ? 3e-4f : 1e-5f);
                EXPECT_NEAR(djl[0], 0.0f, 1e-4f);
                for (int k = 1; k < 4; ++k) EXPECT_EQ(jl[std::size_t(k)], 0.0f);
            }
        }
    }
}

TEST(Radial_Integrals, OrbitalsOfHighestLEqualSlaterFunctions) {
    Job_State job;
    for (auto [n, l] : {std::pair{1, 0}, {3, 2}, {4, 3}})
        for (float Q : {0.5f, 2.0f, 6.0f}) {
            // With l = n - 1 the polynomial is a constant, and the density r^(2n-2) exp(-2 Z r /
            // (n a0)) is that of a Slater function of power n - 1 and exponent Z / (n a0). The
            // double sum shrinks to its m = 0 term with weight 1/(2l+2)!, the Slater norm. The
            // derivatives are not compared because one is by Zeff and the other by zeta, a factor
            // 1/(n a0) apart.
            const float Z = 5.0f, zeta = Z / (float(n) * 0.52917725f);
            std::array<float, 4> h{}, dh{}, s{}, ds{};
            HYDROGEN_RADIAL(job, n, l, 6, Z, Q, h, dh);
            SLATER_RADIAL(n - 1, 6, zeta, Q, s, ds);
            for (int k = 0; k <= l; ++k) EXPECT_NEAR(h[std::size_t(k)], s[std::size_t(k)], 1e-6f + 1e-5f * std::abs(s[std::size_t(k)]));
        }
}

TEST(Radial_Integrals, DerivativesAgainstCentralDifferences) {
    Job_State job;
    const float Q = 3.1f;
    std::array<float, 4> j{}, dj{}, jp{}, jm{}, d{};
    // The analytic derivatives go to dj here. The displaced calls below write theirs into the
    // spare array d, so that dj survives until the comparison.
    HYDROGEN_RADIAL(job, 4, 2, 6, 6.0f, Q, j, dj);
    // The step balances two errors: values near 1 carry float rounding of about 1e-7, which
    // divided by 2h = 0.02 becomes about 5e-6, while the error of the central difference grows as
    // h^2. A much smaller step would let the rounding dominate.
    const float h = 1e-2f;
    HYDROGEN_RADIAL(job, 4, 2, 6, 6.0f + h, Q, jp, d);
    HYDROGEN_RADIAL(job, 4, 2, 6, 6.0f - h, Q, jm, d);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(dj[std::size_t(k)], (jp[std::size_t(k)] - jm[std::size_t(k)]) / (2 * h), 2e-3f) << k;
    // Power 3 corresponds to l = 3, so the four orders up to L = 6 are compared here, where the d
    // orbital above stops at L = 4.
    SLATER_RADIAL(3, 6, 4.0f, Q, j, dj);
    SLATER_RADIAL(3, 6, 4.0f + h, Q, jp, d);
    SLATER_RADIAL(3, 6, 4.0f - h, Q, jm, d);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(dj[std::size_t(k)], (jp[std::size_t(k)] - jm[std::size_t(k)]) / (2 * h), 2e-3f) << k;
}

TEST(Radial_Integrals, PowersBeyondTwelveFactorialAreNormalised) {
    // (2n+2)! = 16! for n = 7: the integer factorial would give 0.
    std::array<float, 2> j{}, dj{};
    // At Q = 0 the scaled transform for N = 2n = 14 is the integral of r^16 exp(-r) = 16!, which
    // the norm 1/(2n+2)! must cancel to 1. The factorials are about 2e13, far beyond a 32-bit
    // integer.
    SLATER_RADIAL(7, 2, 3.0f, 0.0f, j, dj);
    EXPECT_NEAR(j[0], 1.0f, 1e-5f);
    EXPECT_NEAR(j[1], 0.0f, 1e-6f);
    // An odd Lmax is the even one below; the arrays are cleared past it.
    std::array<float, 4> a{9, 9, 9, 9}, b{9, 9, 9, 9};
    // Lmax = 3 gives 3/2 + 1 = 2 orders by integer division, so entries 0 and 1 are computed and
    // entries 2 and 3 must have been reset from 9 to 0.
    SLATER_RADIAL(2, 3, 3.0f, 1.0f, a, b);
    EXPECT_EQ(a[2], 0.0f);
    EXPECT_EQ(a[3], 0.0f);
    EXPECT_NE(a[1], 0.0f);
    // A non-positive exponent gives zeros, not a division by zero.
    SLATER_RADIAL(2, 2, 0.0f, 1.0f, a, b);
    EXPECT_EQ(a[0], 0.0f);
}

TEST(Radial_Integrals, InvalidHydrogenLikeChoicesStopTheRun) {
    // The two choices reach different guards for n = 2: l = 2 breaks l < n, while l = 1 is allowed
    // and Z = 0 makes the scale f zero.
    for (auto [l, Z, text] : {std::tuple{2, 3.0f, " Invalid n in hydrogen-like radial function"},
                              {1, 0.0f, "Zeff smaller or equal zero in hydrogen-like radial function"}}) {
        Job_State job;
        Recording_Hooks* hooks = Testing::Record_Messages(job);
        // The arrays start at 5 so that the zero found after the exception proves they were
        // cleared before the run was stopped. A caller that catches Run_Stop therefore finds no
        // leftovers from an earlier orbital.
        std::array<float, 2> j{5, 5}, dj{5, 5};
        EXPECT_THROW(HYDROGEN_RADIAL(job, 2, l, 2, Z, 1.0f, j, dj), Run_Stop);
        EXPECT_EQ(j[0], 0.0f);
        bool seen = false;
        // The text may arrive as an ordinary message or in a stop box, and may be part of a longer
        // line, so both lists are searched for it as a substring.
        for (const auto& m : hooks->messages) seen = seen || m.find(text) != std::string::npos;
        for (const auto& m : hooks->stop_boxes) seen = seen || m.find(text) != std::string::npos;
        EXPECT_TRUE(seen) << text;
    }
}

TEST(Radial_Integrals, TableAtZero) {
    Job_State job;
    // Species takes the species first and the pattern second, whereas TABLE_RADIAL takes the
    // pattern first. Species 2 with pattern 1 would expose an exchange of the two.
    auto& f = job.formf.Species(2, 1).FFV;
    // The coefficients are 0.1, 0.2, ... 2.8 in four blocks of seven. At s2 = 0 the exponentials
    // are 1, so the first order is the sum of entries 0, 2, 4 and 6, that is 1.6. The others carry
    // the factor s2 and vanish exactly, and the derivatives stay cleared because a table has no
    // exponent to refine.
    for (int i = 0; i < 28; ++i) f[std::size_t(i)] = 0.1f * float(i + 1);
    std::array<float, 4> j{}, dj{};
    TABLE_RADIAL(job, 1, 2, 0.0f, j, dj);
    EXPECT_NEAR(j[0], 0.1f + 0.3f + 0.5f + 0.7f, 1e-6f);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(j[std::size_t(k)], 0.0f);
    for (float d : dj) EXPECT_EQ(d, 0.0f);
}

// The transforms for the scipy check (radial_scipy_check.py): only with
// KORVEL_RADIAL_CASES set.
TEST(Radial_Integrals, WritesTransformCases) {
    const char* path = std::getenv("KORVEL_RADIAL_CASES");
    if (!path) GTEST_SKIP() << "run by radial_scipy_check.py";
    std::ofstream out(path);
    out.precision(10);
    for (int N = 0; N <= 10; ++N)
        for (int l = 0; l <= std::min(6, N + 1); ++l)
            for (double a : {1.5, 4.0, 9.0})
                for (double b : {0.5, 3.0, 8.0}) {
                    // The library integral is taken at a = 1 with argument b/a, as the orbital
                    // routines do, and divided by a^(N+3) to get the transform at the real a. Each
                    // row holds N, l, a, b and this value; the second group of rows below uses the
                    // same five columns.
                    const double v = double(LTCX_Harmonic_Functions::Slater_Bessel_Integral(N, l, 1.0f, float(b / a))) /
                                     std::pow(a, N + 3);
                    out << N << ' ' << l << ' ' << a << ' ' << b << ' ' << v << '\n';
                }
    // The lowest Slater power each orbital order takes (n = l), through the
    // orbital routine at its highest order 2l: <j_2k> (2n+2)! / (2 zeta)^(2n+3)
    // is the transform of r^(2n+2) exp(-2 zeta r) at L = 2k.
    for (int n = 1; n <= 3; ++n)
        for (float zeta : {0.75f, 4.5f})
            for (float Q : {0.5f, 8.0f}) {
                // The spans are cut to n + 1 entries, exactly the orders 0, 2, ... 2n that Lmax =
                // 2n asks for. Arrays of four are enough because n ends at 3.
                std::array<float, 4> jl{}, djl{};
                SLATER_RADIAL(n, 2 * n, zeta, Q, std::span<float>(jl.data(), std::size_t(n + 1)),
                              std::span<float>(djl.data(), std::size_t(n + 1)));
                // The density decays with twice the orbital's exponent. Multiplying by (2n+2)! =
                // tgamma(2n+3) and dividing by a^(2n+3) removes the normalisation, which leaves
                // the bare transform with N = 2n that the checker expects in the first column.
                const double a = 2.0 * double(zeta);
                for (int k = 0; k <= n; ++k)
                    out << 2 * n << ' ' << 2 * k << ' ' << a << ' ' << Q << ' '
                        << double(jl[std::size_t(k)]) * std::tgamma(2 * n + 3) / std::pow(a, 2 * n + 3) << '\n';
            }
}

// ------------------------------------------------------------ MPOL and MULT

struct Model_Job {
    Job_State job;
    Model_Job() {
        // Four blocks of seven in the layout TABLE_RADIAL reads: three amplitude and exponent
        // pairs, then a constant. The first block sums to 0.974 at s2 = 0, a value the spherical
        // test relies on.
        job.formf.Species(1, 1).FFV = {0.4f, 13.0f, 0.6f, 4.9f, -0.03f, 0.35f, 0.004f,   // <j0>
                                       0.1f, 10.0f, 0.4f, 3.0f, 0.05f, 1.0f, 0.002f,     // <j2>
                                       0.2f, 9.0f, 0.3f, 2.0f, 0.02f, 0.8f, 0.001f,      // <j4>
                                       0.3f, 8.0f, 0.2f, 1.5f, 0.01f, 0.6f, 0.003f};     // <j6>
    }
    // Atom and slot are counted from 1, while the derivative arrays are indexed by slot - 1. The
    // reference points into the job, so a test can displace a value through it and restore it
    // afterwards.
    float& V(int a, int k) { return job.atoms.value[Atom_Tables::Index(a, k)]; }
    // Gives a slot a parameter number. A slot left at 0 counts as not refined, and the form factor
    // routines return a zero derivative for it.
    void Refine(int a, int k, int p) { job.atoms.number[Atom_Tables::Index(a, k)] = p; }
};

TEST(Magnetic_Form_Factors, SphericalModelAtZeroAndItsWeights) {
    Model_Job m;
    m.job.atoms.Species[0] = "MPOL";
    // Slots 19 to 22 get the weights 1.5, 1.0, 0.5 and 0.0 of the orders 0, 2, 4 and 6. Only 19
    // and 21 are refined next, so slot 20 has a non-zero weight and contribution but must still
    // report a zero derivative.
    for (int k = 0; k < 4; ++k) m.V(1, 19 + k) = 1.5f - 0.5f * float(k);
    m.Refine(1, 19, 1), m.Refine(1, 21, 2);
    // ff2 and G2 start from non-zero values to show that the spherical model overwrites its
    // imaginary outputs with zeros and does not leave the caller's numbers in place.
    float ff = 0, ff2 = 7;
    std::array<float, NAT_P> G1{}, G2{};
    G2.fill(3.0f);
    MAG_FORMF(m.job, 1, 1, 1, 0.0f, ff, ff2, G1.data(), G2.data());
    EXPECT_NEAR(ff, 0.269542f * 1.5f * (0.4f + 0.6f - 0.03f + 0.004f), 1e-6f);
    EXPECT_EQ(ff2, 0.0f);
    const float s2 = 0.09f;
    MAG_FORMF(m.job, 1, 1, 1, s2, ff, ff2, G1.data(), G2.data());
    const float j2 = s2 * (0.1f * std::exp(-10.0f * s2) + 0.4f * std::exp(-3.0f * s2) + 0.05f * std::exp(-s2) + 0.002f);
    // The model is linear in its weights, so the derivative by W0 is the scaled <j0> itself. Index
    // 18 belongs to slot 19.
    EXPECT_NEAR(G1[18], 0.269542f * (0.4f * std::exp(-13.0f * s2) + 0.6f * std::exp(-4.9f * s2) - 0.03f * std::exp(-0.35f * s2) + 0.004f), 1e-6f);
    EXPECT_EQ(G1[19], 0.0f);   // W2 not refined
    const float j4 = s2 * (0.2f * std::exp(-9.0f * s2) + 0.3f * std::exp(-2.0f * s2) + 0.02f * std::exp(-0.8f * s2) + 0.001f);
    EXPECT_NEAR(G1[20], 0.269542f * j4, 1e-7f);
    EXPECT_EQ(G1[21], 0.0f);
    for (float g : G2) EXPECT_EQ(g, 0.0f);
    const float j6 = s2 * (0.3f * std::exp(-8.0f * s2) + 0.2f * std::exp(-1.5f * s2) + 0.01f * std::exp(-0.6f * s2) + 0.003f);
    // The total is rebuilt from the four weights. <j0> is recovered from the derivative just
    // checked by dividing the factor 0.269542 out again.
    EXPECT_NEAR(ff, 0.269542f * (1.5f * G1[18] / 0.269542f + 1.0f * j2 + 0.5f * j4 + 0.0f * j6), 1e-6f);
}

TEST(Magnetic_Form_Factors, MultipoleIdentitiesAndDerivatives) {
    Model_Job m;
    m.job.atoms.Species[0] = "MULT";
    m.job.atoms.Spc[0] = 1;
    m.job.formf.N_Multipole = 1;
    m.job.formf.Multipole[0].Radial = {2, 3, 3, 4, 4, 4};
    // One value for each of the 32 slots 19 to 50. At s2 = 0 only the two monopole amplitudes,
    // p[0] and p[2], remain, which is why the first check expects 0.8 + 0.4 = 1.2 for any
    // direction u.
    const float p[32] = {0.8f, 3.2f, 0.4f, 2.1f, 0.1f, -0.2f, 0.15f, 2.9f, 0.05f, -0.1f, 0.2f, 0.07f, -0.03f, 3.1f,
                         0.02f, 0.01f, -0.04f, 0.06f, 0.03f, -0.02f, 0.05f, 3.3f, 0.01f, 0.02f, 0.03f, -0.01f, 0.04f,
                         0.02f, -0.03f, 0.01f, 0.05f, 3.5f};
    for (int k = 0; k < 32; ++k) {
        m.V(1, 19 + k) = p[k];
        m.Refine(1, 19 + k, k + 1);
    }
    Vec3<float> u{0.48f, -0.6f, 0.64f};
    float Fr = 0, Fi = 0;
    FORMF_MULT(m.job, 1, 0.0f, u, Fr, Fi);
    EXPECT_NEAR(Fr, 0.8f + 0.4f, 1e-5f);   // A00 + B00
    EXPECT_NEAR(Fi, 0.0f, 1e-6f);
    const float s2 = 0.06f;
    std::array<float, NAT_P> dr{}, di{};
    FORMF_MULT(m.job, 1, s2, u, Fr, Fi, dr.data(), di.data());
    float Frm = 0, Fim = 0;
    FORMF_MULT(m.job, 1, s2, {-u[0], -u[1], -u[2]}, Frm, Fim);
    EXPECT_NEAR(Frm, Fr, 1e-5f);
    EXPECT_NEAR(Fim, -Fi, 1e-5f);   // odd orders change sign with u
    for (int k = 19; k <= 50; ++k) {
        float& v = m.V(1, k);
        // The step is relative for large values and absolute for small ones: 3.2 moves by 0.032
        // and -0.02 by 0.01. The slot is put back before the next one is tried, since the
        // dispatcher checks further down compare against the undisplaced Fr and Fi.
        const float keep = v, h = 1e-2f * std::max(1.0f, std::abs(keep));
        float r1, i1, r2, i2;
        v = keep + h;
        FORMF_MULT(m.job, 1, s2, u, r1, i1);
        v = keep - h;
        FORMF_MULT(m.job, 1, s2, u, r2, i2);
        v = keep;
        EXPECT_NEAR(dr[std::size_t(k - 1)], (r1 - r2) / (2 * h), 2e-3f) << k;
        EXPECT_NEAR(di[std::size_t(k - 1)], (i1 - i2) / (2 * h), 2e-3f) << k;
    }
    // The dispatcher scales by 0.269542 and clears unrefined slots, 33..64 too.
    m.job.atoms.number[Atom_Tables::Index(1, 45)] = 0;
    // Slot 45 has just lost its parameter number, so its derivative (index 44) must be cleared,
    // while slot 29 (index 28) is still refined and must be the raw derivative times the common
    // factor.
    std::array<float, NAT_P> G1{}, G2{};
    float re = 0, im = 0;
    FORMF_MODEL(m.job, 1, 1, s2, u, re, im, G1.data(), G2.data());
    EXPECT_NEAR(re, 0.269542f * Fr, 1e-6f);
    EXPECT_NEAR(im, 0.269542f * Fi, 1e-6f);
    EXPECT_EQ(G1[44], 0.0f);
    EXPECT_NEAR(G1[28], 0.269542f * dr[28], 1e-6f);
    // A keyword without a model keeps the caller's values, scaled.
    m.job.atoms.Species[0] = "OCTU";
    re = 2.0f, im = 1.0f;
    FORMF_MODEL(m.job, 1, 1, s2, u, re, im);
    EXPECT_NEAR(re, 2.0f * 0.269542f, 1e-7f);
}

// ------------------------------------------------------------ orbital models

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's iteration.
void Gauss_Legendre(int n, std::vector<double>& x, std::vector<double>& w) {
    x.resize(std::size_t(n));
    w.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        // The cosine is a close estimate of root i of the Legendre polynomial, close enough for
        // Newton's iteration to settle on that root and not on a neighbour. Each i therefore
        // yields a different node.
        double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = z;
            for (int k = 2; k <= n; ++k) {
                // After this loop p1 is P_n(z) and p0 is P_(n-1)(z), the two values the derivative
                // formula below needs. The nodes lie strictly inside (-1, 1), so its divisor z^2 -
                // 1 does not vanish.
                const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (z * p1 - p0) / (z * z - 1);
            const double dz = p1 / dp;
            z -= dz;
            if (std::abs(dz) < 1e-15) break;
        }
        x[std::size_t(i)] = z;
        w[std::size_t(i)] = 2 / ((1 - z * z) * dp * dp);
    }
}

TEST(Orbital_Models, GauntTableFollowsOurHarmonics) {
    // Products of three harmonics are polynomials of degree at most 4l = 12
    // in cos(theta) times trigonometric ones of degree 12 in phi: 12 Gauss
    // points and 24 angles are exact.
    std::vector<double> x, w;
    Gauss_Legendre(12, x, w);
    // Maps an amplitude index to the harmonic's m and parity in descending m: for l = 1, k = 0, 1,
    // 2 give (1,+), (1,-), (0,+). The Gaunt table and the amplitude slots of the orbital models
    // follow this order, so a change here has to be made there too.
    const auto orb = [](int l, int k) { return std::pair{l - k / 2, k % 2 ? -1 : 1}; };
    // Counts comparisons so that an emptied loop cannot pass. Only kp >= k is visited because the
    // integral is symmetric, and only even L up to 2l because the product of two harmonics of the
    // same l has no other orders. That gives 36 + 225 + 784 = 1045 for l = 1, 2, 3.
    int checked = 0;
    for (int l = 1; l <= 3; ++l)
        for (int k = 0; k <= 2 * l; ++k)
            for (int kp = k; kp <= 2 * l; ++kp)
                for (int L = 0; L <= 2 * l; L += 2)
                    for (int M = -L; M <= L; ++M) {
                        double G = 0;
                        for (std::size_t i = 0; i < x.size(); ++i)
                            for (int j = 0; j < 24; ++j) {
                                const double ph = 2 * M_PI * (j + 0.5) / 24, st = std::sqrt(1 - x[i] * x[i]);
                                const Vec3<float> u{float(st * std::cos(ph)), float(st * std::sin(ph)), float(x[i])};
                                const auto [m1, p1] = orb(l, k);
                                const auto [m2, p2] = orb(l, kp);
                                G += w[i] * (2 * M_PI / 24) *
                                     LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(l, m1, p1, u) *
                                     LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(l, m2, p2, u) *
                                     LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(L, std::abs(M), M < 0 ? -1 : 1, u);
                            }
                        // Starts at 0 and keeps that value if the table has no matching entry. An
                        // integral left out of the table must therefore really vanish, so the test
                        // covers the omissions as well as the listed values.
                        double table = 0;
                        for (const Real_Gaunt_Entry& e : REAL_GAUNT)
                            if (e.l == l && e.k == k && e.kp == kp && e.L == L && e.M == M) table = e.G;
                        EXPECT_NEAR(table, G, 2e-6) << l << " " << k << " " << kp << " " << L << " " << M;
                        ++checked;
                    }
    EXPECT_GT(checked, 1000);
}

TEST(Orbital_Models, FastHarmonicsEqualTheLibrarys) {
    // The directions include both poles, where the azimuth is undefined, and vectors that are not
    // of unit length such as (0, 0, -2): both routines must depend on the direction alone.
    for (const Vec3<float>& v : {Vec3<float>{0.3f, -0.5f, 0.81f}, {0, 0, 1}, {0, 0, -2}, {1, 0, 0}, {-0.2f, 0.9f, -0.4f}}) {
        // Holds 1 + 5 + 9 + 13 = 28 harmonics for L = 0, 2, 4, 6. L (L-1)/2 + L + M packs them
        // without gaps: L = 2 takes 1 to 5, L = 4 takes 6 to 14 and L = 6 takes 15 to 27. A
        // negative M stands for the harmonic of |M| with parity -1.
        std::array<float, 28> y{};
        Orbital_Harmonics(6, v, y);
        for (int L = 0; L <= 6; L += 2)
            for (int M = -L; M <= L; ++M)
                EXPECT_NEAR(y[std::size_t(L * (L - 1) / 2 + L + M)],
                            LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(L, std::abs(M), M < 0 ? -1 : 1, v), 2e-6f)
                    << L << " " << M;
    }
}

// The eight-lane harmonics of the flipping ratio against the library's, in
// every lane: unit and longer directions, the poles, and a null direction
// (no harmonics).
TEST(Orbital_Models, LaneHarmonicsEqualTheLibrarys) {
    const std::array<Vec3<float>, 8> v = {Vec3<float>{0.3f, -0.5f, 0.81f}, {0, 0, 1}, {0, 0, -2}, {1, 0, 0},
                                          {-0.2f, 0.9f, -0.4f}, {0, 0, 0}, {2.5f, 1.5f, -0.5f}, {0, -1, 0}};
    Lanes8 x, y, z;
    // Turns eight vectors into three lane arrays, one per Cartesian component. Result out[i][l]
    // then belongs to direction l, so a mix-up between lanes shows as one direction carrying
    // another's harmonics.
    for (int l = 0; l < 8; ++l) x[l] = v[std::size_t(l)][0], y[l] = v[std::size_t(l)][1], z[l] = v[std::size_t(l)][2];
    for (int Lmax : {2, 4, 6}) {
        Lanes8 out[28];
        Harmonic_Block(Harmonic_Table(), Lmax, x, y, z, out);
        for (int l = 0; l < 8; ++l)
            for (int L = 0; L <= Lmax; L += 2)
                for (int M = -L; M <= L; ++M) {
                    // Lane 5 holds the null vector and must be zero in each order, L = 0 included,
                    // without disturbing its neighbours. The library is not called for it.
                    const float want = l == 5 ? 0.0f
                                              : LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(L, std::abs(M), M < 0 ? -1 : 1,
                                                                                            v[std::size_t(l)]);
                    EXPECT_NEAR(out[L * (L - 1) / 2 + L + M][l], want, 2e-6f) << "lane " << l << " L " << L << " M " << M;
                }
    }
}

// Slot layout for an orbital of order l: 19 is the occupation, 20 the first amplitude, then
// amplitude and phase pairs from 21 on, and 19 + 2(2l+1) the exponent or Zeff. The second radial
// entry picks the function: a negative v is a Slater function of power -v, a positive one a
// hydrogen-like function with n = v.
struct Orbital_Job : Model_Job {
    // Atom 1 with keyword `key`, Slater radial function r^2 exp(-zeta r).
    explicit Orbital_Job(const char* key, int v = -2) {
        job.atoms.Species[0] = key;
        job.atoms.Spc[0] = 1;
        job.formf.N_Multipole = 1;
        job.formf.Multipole[0].Radial = {0, v, 0, 0, 0, 0};
    }
};

TEST(Orbital_Models, PzOrbitalAlongAndAcrossItsAxis) {
    Orbital_Job m("DIPO");
    m.V(1, 19) = 1.3f;   // Occ
    m.V(1, 23) = 2.0f;   // A(10+) only
    m.V(1, 25) = 3.0f;   // zeta
    // Q = 4 pi sqrt(s2), and sqrt(0.04) = 0.2. SLATER_RADIAL takes Q, whereas the model takes s2,
    // so the reference must convert.
    const float s2 = 0.04f, Q = 4.0f * float(M_PI) * 0.2f;
    std::array<float, 2> j{}, dj{};
    SLATER_RADIAL(2, 2, 3.0f, Q, j, dj);
    // Fi starts at 5 so that the exact zero below shows it is written: an orbital density is even
    // under inversion, and its transform is real.
    float Fr = 0, Fi = 5;
    Orbital_Model(m.job, 1, 1, 1, s2, {0, 0, 1}, Fr, Fi);
    // The angular factor of a pz density is <j0> - 2 P2(cos t) <j2>: along the axis P2 = 1 gives
    // -2, and across it P2 = -1/2 gives +1, as the second check expects. The amplitude 2.0 drops
    // out because the orbital is normalised.
    EXPECT_NEAR(Fr, 1.3f * (j[0] - 2 * j[1]), 1e-5f);
    EXPECT_EQ(Fi, 0.0f);
    Orbital_Model(m.job, 1, 1, 1, s2, {0.6f, 0.8f, 0}, Fr, Fi);
    EXPECT_NEAR(Fr, 1.3f * (j[0] + j[1]), 1e-5f);
    // At Q = 0 the occupation.
    Orbital_Model(m.job, 1, 1, 1, 0.0f, {0.6f, 0.8f, 0}, Fr, Fi);
    EXPECT_NEAR(Fr, 1.3f, 1e-5f);
}

TEST(Orbital_Models, DerivativesPhasesAndScaleInvariance) {
    for (const char* key : {"DIPO", "QUAD", "HXAP"}) {
        // The slot of the exponent is 25, 29 or 33 for l = 1, 2, 3. It is the last slot whose
        // derivative is compared.
        const int l = std::string(key) == "DIPO" ? 1 : std::string(key) == "QUAD" ? 2 : 3, last = 19 + 2 * (2 * l + 1);
        for (int v : {-3, 5}) {   // Slater and hydrogen-like radial functions
            Orbital_Job m(key, v);
            m.V(1, 19) = 1.1f;
            for (int k = 20; k < last; ++k) m.V(1, k) = 0.3f + 0.17f * float(k % 7) + (k % 2 ? 25.0f * float(k) : 0.0f);
            m.V(1, last) = v < 0 ? 3.5f : 6.0f;
            const Vec3<float> u{0.36f, -0.48f, 0.8f};
            const float s2 = 0.07f;
            std::array<float, NAT_P> dr{}, di{};
            float Fr = 0, Fi = 0;
            Orbital_Model(m.job, 1, 1, l, s2, u, Fr, Fi, dr.data(), di.data());
            for (int k = 19; k <= last; ++k) {
                float& p = m.V(1, k);
                // Phases sit in the even slots from 22 up to the exponent and are in degrees, so
                // they take a step of 0.5, whereas the other slots take 0.01. The derivatives are
                // per degree as well.
                const float keep = p, h = (k > 20 && k % 2 == 0 && k < last) ? 0.5f : 1e-2f;
                float r1, r2, i0;
                p = keep + h;
                Orbital_Model(m.job, 1, 1, l, s2, u, r1, i0);
                p = keep - h;
                Orbital_Model(m.job, 1, 1, l, s2, u, r2, i0);
                p = keep;
                EXPECT_NEAR(dr[std::size_t(k - 1)], (r1 - r2) / (2 * h), 2e-4f + 2e-3f * std::abs(dr[std::size_t(k - 1)]))
                    << key << " v " << v << " slot " << k;
            }
            // Scaling every amplitude changes nothing; sum A dF/dA = 0.
            float sum = 0;
            // The form factor does not change when the amplitudes are scaled together, so by
            // Euler's theorem the sum of A dF/dA is zero. Each product is added before its
            // amplitude is multiplied by 2.5, because the derivatives belong to the old values.
            // The slots visited are 20, 21, 23, 25 and so on.
            for (int k = 0; k < 2 * l + 1; ++k) {
                const int slot = k == 0 ? 20 : 21 + 2 * (k - 1);
                sum += m.V(1, slot) * dr[std::size_t(slot - 1)];
                m.V(1, slot) *= 2.5f;
            }
            EXPECT_NEAR(sum, 0.0f, 1e-4f) << key;
            float F2 = 0;
            Orbital_Model(m.job, 1, 1, l, s2, u, F2, Fi);
            EXPECT_NEAR(F2, Fr, 1e-5f * std::max(1.0f, std::abs(Fr))) << key;
        }
    }
}

TEST(Orbital_Models, PhasesReducedAndZeroNormShownOnce) {
    Orbital_Job m("QUAD");
    m.V(1, 19) = 1.0f;
    // Slots 22 and 24 are phases beyond a full turn. The model writes the reduced value back into
    // the job and keeps its sign: 370 becomes 10 and -370 becomes -10. A call can therefore change
    // stored parameters.
    m.V(1, 20) = 1.0f, m.V(1, 21) = 0.5f, m.V(1, 22) = 370.0f, m.V(1, 24) = -370.0f, m.V(1, 29) = 3.0f;
    float Fr = 0, Fi = 0;
    Orbital_Model(m.job, 1, 1, 2, 0.05f, {0, 0.6f, 0.8f}, Fr, Fi);
    EXPECT_FLOAT_EQ(m.V(1, 22), 10.0f);
    EXPECT_FLOAT_EQ(m.V(1, 24), -10.0f);
    Recording_Hooks* hooks = Testing::Record_Messages(m.job);
    // Clears the amplitudes and phases in slots 20 to 28 but leaves the occupation and exponent,
    // so the zero norm is the only reason for a zero result.
    for (int k = 20; k <= 28; ++k) m.V(1, k) = 0.0f;
    std::array<float, NAT_P> dr{}, di{};
    // The derivative arrays are filled with ones to show that the early exit on a zero norm still
    // clears them. Of the three calls that follow only the first may report, or a refinement would
    // repeat the message for each reflection.
    dr.fill(1.0f), di.fill(1.0f);
    for (int call = 0; call < 3; ++call) Orbital_Model(m.job, 1, 1, 2, 0.05f, {0, 0.6f, 0.8f}, Fr, Fi, dr.data(), di.data());
    EXPECT_EQ(Fr, 0.0f);
    for (float d : dr) EXPECT_EQ(d, 0.0f);
    for (float d : di) EXPECT_EQ(d, 0.0f);
    ASSERT_EQ(hooks->error_boxes.size(), 1u);
    EXPECT_EQ(hooks->error_boxes[0], "Zero norm of an orbital, nothing is calculated");
}

TEST(Sp_Hybrid, OverlapAgainstQuadrature) {
    Job_State job;
    for (auto [np, ns, Zp, Zs] : {std::tuple{2, 2, 3.0, 2.5}, {3, 2, 5.0, 3.0}, {2, 3, 4.0, 6.0}, {4, 1, 7.0, 2.0}})
        for (float Q : {0.0f, 2.0f, 6.0f}) {
            // The result holds the overlap and its derivatives by the p charge and then the s
            // charge, in the same order as the arguments. At Q = 0 the overlap vanishes, because
            // j_1(0) = 0.
            const auto [j1, djp, djs] = SP_OVERLAP(job, np, ns, false, float(Zp), float(Zs), Q);
            const auto radial = [np = np, ns = ns, Zp = Zp, Zs = Zs, Q](double r) {
                return Hydrogen_R(ns, 0, Zs, r) * Hydrogen_R(np, 1, Zp, r) * Sph_Bessel(1, Q * r) * r * r;
            };
            // The limit follows the more diffuse case: with the larger n and the smaller Z, each
            // orbital has decayed by at least exp(-40) at rmax, so their product has by at least
            // exp(-80).
            const double ref = Simpson(radial, 40.0 * std::max(np, ns) * A0 / std::min(Zp, Zs));
            EXPECT_NEAR(j1, ref, 2e-5 + 1e-4 * std::abs(ref)) << np << " " << ns << " Q " << Q;
            float a = SP_OVERLAP(job, np, ns, false, float(Zp) + 0.01f, float(Zs), Q).j1;
            float d = SP_OVERLAP(job, np, ns, false, float(Zp) - 0.01f, float(Zs), Q).j1;
            EXPECT_NEAR(djp, (a - d) / 0.02f, 2e-3f);
            a = SP_OVERLAP(job, np, ns, false, float(Zp), float(Zs) + 0.01f, Q).j1;
            d = SP_OVERLAP(job, np, ns, false, float(Zp), float(Zs) - 0.01f, Q).j1;
            EXPECT_NEAR(djs, (a - d) / 0.02f, 2e-3f);
        }
    // Slater functions (2 zeta)^(n+3/2) / sqrt((2n+2)!) r^n exp(-zeta r).
    const auto slater = [](int n, double z, double r) {
        return std::pow(2 * z, n + 1.5) / std::sqrt(std::tgamma(2 * n + 3)) * std::pow(r, n) * std::exp(-z * r);
    };
    // With the flag set, the first two numbers are Slater powers, p before s, and the charges are
    // exponents in the same order. The reference therefore pairs power 2 with exponent 3.0 for p
    // and power 1 with 2.0 for s.
    const float j1 = SP_OVERLAP(job, 2, 1, true, 3.0f, 2.0f, 3.0f).j1;
    const double ref = Simpson([&](double r) { return slater(1, 2.0, r) * slater(2, 3.0, r) * Sph_Bessel(1, 3.0 * r) * r * r; }, 40.0);
    EXPECT_NEAR(j1, ref, 1e-5);
    // A zero exponent has no normalisable function; the routine must return a zero derivative and
    // not a NaN.
    EXPECT_EQ(SP_OVERLAP(job, 2, 1, true, 0.0f, 2.0f, 3.0f).dj_p, 0.0f);
}

struct Disp_Job : Model_Job {
    // Slots: 19 occupation; 20, 21/22 and 23/24 the p amplitudes with their phases; 25/26 the s
    // amplitude and phase; 27 and 28 the p and s exponents. The radial entries 2 and 3 are the
    // powers of p and s, and a third entry of -1 makes both functions of the Slater type.
    explicit Disp_Job(int third) {
        job.atoms.Species[0] = "DISP";
        job.atoms.Spc[0] = 1;
        job.formf.N_Multipole = 1;
        job.formf.Multipole[0].Radial = {2, 3, third, 0, 0, 0};
        V(1, 19) = 1.2f;
        V(1, 27) = 3.0f, V(1, 28) = 4.0f;
    }
};

TEST(Sp_Hybrid, LimitsAndOddImaginaryPart) {
    Disp_Job m(-1);
    const Vec3<float> u{0.36f, -0.48f, 0.8f}, mu{-0.36f, 0.48f, -0.8f};
    const float s2 = 0.05f, Q = 4.0f * float(M_PI) * std::sqrt(s2);
    // No s amplitude: the p-orbital model with the same amplitudes.
    m.V(1, 20) = 0.5f, m.V(1, 21) = 0.7f, m.V(1, 22) = 30.0f, m.V(1, 23) = 0.4f, m.V(1, 24) = -50.0f;
    float Fr = 0, Fi = 0;
    FORMF_DISP(m.job, 1, s2, u, Fr, Fi);
    EXPECT_NEAR(Fi, 0.0f, 1e-7f);
    Orbital_Job d("DIPO", -2);
    // Slots 19 to 24 mean the same in both models, so they can be copied. The exponent cannot: it
    // is slot 27 here and 25 in the p-orbital model.
    for (int k = 19; k <= 24; ++k) d.V(1, k) = m.V(1, k);
    d.V(1, 25) = 3.0f;
    float Dr = 0, Di = 0;
    Orbital_Model(d.job, 1, 1, 1, s2, u, Dr, Di);
    EXPECT_NEAR(Fr, Dr, 1e-6f);
    // Only the s amplitude: Occ <j0>_s.
    for (int k = 20; k <= 24; ++k) m.V(1, k) = 0.0f;
    m.V(1, 25) = 2.0f;
    std::array<float, 1> js{}, dj{};
    SLATER_RADIAL(3, 0, 4.0f, Q, js, dj);
    FORMF_DISP(m.job, 1, s2, u, Fr, Fi);
    EXPECT_NEAR(Fr, 1.2f * js[0], 1e-6f);
    EXPECT_NEAR(Fi, 0.0f, 1e-7f);
    // Equal s and z amplitudes: Fi = 4 pi Occ <j1> y00 y10(u), odd in u.
    m.V(1, 23) = 2.0f;
    const float j1 = SP_OVERLAP(m.job, 2, 3, true, 3.0f, 4.0f, Q).j1;
    FORMF_DISP(m.job, 1, s2, u, Fr, Fi);
    EXPECT_NEAR(Fi, 4 * float(M_PI) * 1.2f * j1 * 0.28209479f * LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(1, 0, 1, u), 1e-6f);
    float Fr2 = 0, Fi2 = 0;
    FORMF_DISP(m.job, 1, s2, mu, Fr2, Fi2);
    EXPECT_NEAR(Fi2, -Fi, 1e-6f);
    EXPECT_NEAR(Fr2, Fr, 1e-6f);
    // Turns the s part by 90 degrees against the z part. The cross term goes with the cosine of
    // the phase difference, so the imaginary part must vanish although both amplitudes are still
    // there.
    m.V(1, 26) = 90.0f;
    FORMF_DISP(m.job, 1, s2, u, Fr, Fi);
    EXPECT_NEAR(Fi, 0.0f, 1e-6f);
}

TEST(Sp_Hybrid, DerivativesAgainstCentralDifferences) {
    for (int third : {-1, 0}) {
        Disp_Job m(third);
        const float init[10] = {1.2f, 0.5f, 0.7f, 30.0f, 0.4f, -50.0f, 0.6f, 20.0f, 3.0f, 4.0f};
        for (int k = 0; k < 10; ++k) m.V(1, 19 + k) = init[k];
        const Vec3<float> u{0.36f, -0.48f, 0.8f};
        const float s2 = 0.05f;
        std::array<float, NAT_P> dr{}, di{};
        float Fr = 0, Fi = 0;
        FORMF_DISP(m.job, 1, s2, u, Fr, Fi, dr.data(), di.data());
        // Makes sure the mixed s and p terms are present; with a zero imaginary part the
        // comparisons of di could pass without testing them.
        EXPECT_NE(Fi, 0.0f);
        for (int k = 19; k <= 28; ++k) {
            float& p = m.V(1, k);
            const float keep = p, h = (k == 22 || k == 24 || k == 26) ? 0.5f : 1e-2f;
            float r1, i1, r2, i2;
            p = keep + h;
            FORMF_DISP(m.job, 1, s2, u, r1, i1);
            p = keep - h;
            FORMF_DISP(m.job, 1, s2, u, r2, i2);
            p = keep;
            EXPECT_NEAR(dr[std::size_t(k - 1)], (r1 - r2) / (2 * h), 3e-4f) << "model " << third << " slot " << k;
            EXPECT_NEAR(di[std::size_t(k - 1)], (i1 - i2) / (2 * h), 3e-4f) << "model " << third << " slot " << k;
        }
    }
}

// ------------------------------------------------------------ flipping ratio

struct Flipr_Job {
    // Declared before job because members are initialised in this order and job is bound to the
    // object owned here. As that object lives on the heap, its address does not depend on where
    // the Flipr_Job itself stands.
    std::unique_ptr<Testing::Crystal_Job> cj;
    Job_State& job;
    // Work tables shared by successive calls of R on the same object. Results may therefore come
    // from tables kept from an earlier reflection, which the test of changed values near the end
    // examines.
    Flipr_Work w;
    // Room for 40 parameters, stored by parameter number - 1, so a test must not hand out a number
    // above 40.
    std::vector<float> deriv = std::vector<float>(40);

    Flipr_Job(const std::string& group, const std::array<double, 6>& cell, const std::vector<Testing::Test_Atom>& atoms)
        : cj(std::make_unique<Testing::Crystal_Job>(group, atoms, std::vector<Testing::Test_Species>{}, 1, 50, false)),
          job(cj->job) {
        // The cell is held twice: as doubles, which the tests use for sin^2(theta)/lambda^2, and
        // as the metric in the job that the calculation reads. Both have to be set to the same
        // values for the references to agree.
        cj->cell = cell;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({float(cell[0]), float(cell[1]), float(cell[2])},
                                              {float(cell[3]), float(cell[4]), float(cell[5])},
                                              job.crystal.phase[0].Cell, 'A');
        job.patt.pattern[0].Nsc = 0;
        // The magnetic <j0> table that scattering code -3 points to. J0 below repeats these seven
        // numbers for the references, so the two must be changed together.
        job.formf.Species(3, 1).FFV = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
        job.int_data.polarp = 0.95f;
        job.int_data.polarm = 0.9f;
        job.int_data.At(1, 1).Lambda = 0.84f;
        job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 1.0f;
        for (std::size_t r = 0; r < 50; ++r) job.work.refl.ICOD(r, 0) = 1;
    }
    // Atom j: nuclear species k with length b; magnetic (MPOL, weight W0)
    // when W0 != 0. The codes are those the run set-up gives: an atom of a
    // density model has the scattering code -k, an MPOL atom the magnetic
    // species -3.
    void Species(int j, int k, float b, float W0) {
        job.formf.Species(k, 1).Dfp = b;
        // With W0 = 0 neither the keyword nor slot 19 is touched: an atom created as MPOL stays a
        // density atom and keeps the weight it had. The keyword is read only after this step, so
        // an atom turned into MPOL here gets the density code.
        if (W0 != 0.0f) {
            job.atoms.Species[std::size_t(j - 1)] = "MPOL";
            cj->Value(j, 19) = W0;
        }
        const std::string_view key = LTCX_Text::Trimmed(job.atoms.Species[std::size_t(j - 1)]);
        const bool density = key == "MPOL" || key == "DIPO" || key == "QUAD" || key == "HXAP" || key == "DISP" ||
                             key == "MULT" || key == "OCTU";
        job.formf.ISPC(j, 1, 1) = density ? -k : k;
        // Only MPOL receives its magnetic species here. The orbital keywords get a negative
        // nuclear code above, but their magnetic code has to be set separately, as
        // Set_Orbital_Atom does.
        if (key == "MPOL") job.formf.ISPC(j, 2, 1) = -3;
    }
    // Computes one ratio with the given q2 and returns it. An empty span asks for no derivatives;
    // otherwise they land in deriv, which is zeroed first. The call also leaves the amplitudes in
    // job.work.refl, and several tests read them from there afterwards.
    float R(int iref, std::array<double, 3> h, float q2, bool derivs = false) {
        job.work.refl.GAM(std::size_t(iref - 1), 0) = q2;
        std::fill(deriv.begin(), deriv.end(), 0.0f);
        Stfac_Args a = cj->Args(iref, h[0], h[1], h[2], derivs ? std::span<float>(deriv) : std::span<float>{});
        float r = 0;
        FLIPR(job, a, r, w);
        return r;
    }
};

// A refined value and its parameter number.
struct Flipr_Slot {
    float* v;
    int p;
};
// The analytic derivatives of R at h (q2 0.6) against central differences,
// the step of each slot from `step`; returns the analytic ones.
std::vector<float> Expect_Ratio_Derivatives(Flipr_Job& f, const std::vector<Flipr_Slot>& slots,
                                            const std::array<double, 3>& h,
                                            const std::function<float(const Flipr_Slot&)>& step, const std::string& what) {
    f.R(1, h, 0.6f, true);
    // A copy, because the displaced calls of R below zero f.deriv on entry.
    const std::vector<float> d = f.deriv;
    for (const Flipr_Slot& s : slots) {
        const float keep = *s.v, e = step(s);
        *s.v = keep + e;
        // The prepared structure is cached between calls. Without clearing it after each
        // displacement the two ratios could come from the same old atom values, and the difference
        // would be zero.
        Clear_Structure_Cache(f.job, 1);
        const float r1 = f.R(1, h, 0.6f);
        *s.v = keep - e;
        Clear_Structure_Cache(f.job, 1);
        const float r2 = f.R(1, h, 0.6f);
        *s.v = keep;
        const float cd = (r1 - r2) / (2 * e);
        EXPECT_NEAR(d[std::size_t(s.p - 1)], cd, 2e-3f + 2e-2f * std::abs(cd)) << what << " param " << s.p;
    }
    return d;
}

double Ratio(double FN2, double FM2, double X, double q2, double Pp, double Pm) {
    // The spin-flip part needs no term of its own here: q2^2 |FM|^2 + q2 (1 - q2) |FM|^2 = q2
    // |FM|^2, for example 0.49 + 0.21 = 0.7 at q2 = 0.7. This holds only without extinction, where
    // both parts have the factor 1. X is the real part of FN times the conjugate of FM.
    return (FN2 + q2 * FM2 + 2 * Pp * q2 * X) / (FN2 + q2 * FM2 - 2 * Pm * q2 * X);
}
double J0(double s2) {
    return 0.3972 * std::exp(-13.2442 * s2) + 0.6295 * std::exp(-4.9034 * s2) - 0.0314 * std::exp(-0.3496 * s2) + 0.0044;
}

TEST(Flipping_Ratio, BccFerromagnetAgainstTheClosedForm) {
    Flipr_Job f("I m -3 m", {2.87, 2.87, 2.87, 90, 90, 90}, {{"Fe", "MPOL", 0, 0, 0, 0.35, 1.0}});
    f.Species(1, 1, 0.945f, 2.2f);
    for (auto h : {std::array<double, 3>{1, 1, 0}, {2, 0, 0}, {2, 1, 1}, {3, 1, 0}})
        for (double q2 : {1.0, 0.7}) {
            const double s2 = Testing::Sin_Theta_Over_Lambda_Sq(f.cj->cell, h[0], h[1], h[2]);
            // One atom at the origin: FM / FN = 0.269542 W0 <j0> / b.
            const double g = 0.26954200863838196 * 2.2 * J0(s2) / 0.945;
            // The ratio depends on FM/FN alone, so the nuclear amplitude is set to 1 and the
            // magnetic one to g. The lattice sum is common to both and cancels.
            const double ref = Ratio(1.0, g * g, g, q2, 0.95, 0.9);
            EXPECT_NEAR(f.R(1, h, float(q2)), ref, 2e-5 * ref) << h[0] << h[1] << h[2] << " q2 " << q2;
        }
    // Stored amplitudes: FM / 0.269542 and FN per centring and operator.
    const auto& RA = f.job.work.refl;
    // The amplitudes are those of the last call in the loop, reflection 3 1 0, which is why s2 is
    // computed for it below. The stored magnetic amplitude lacks the factor 0.269542, and dividing
    // by the nuclear one removes whatever multiplicity both contain.
    const float ratio = RA.ASFA(0, 0) * 0.269542f / RA.GGI(0, 0);
    const double s2 = Testing::Sin_Theta_Over_Lambda_Sq(f.cj->cell, 3, 1, 0);
    EXPECT_NEAR(ratio, 0.26954200863838196 * 2.2 * J0(s2) / 0.945, 1e-5);
}

TEST(Flipping_Ratio, TwoSiteFerrimagnetInPMinusOne) {
    Flipr_Job f("P -1", {4.1, 5.3, 6.2, 92, 101, 88},
                {{"A", "MPOL", 0.11, 0.23, 0.37, 0.4, 1.0}, {"B", "MPOL", 0.61, 0.17, 0.82, 0.6, 0.8}});
    f.Species(1, 1, 0.945f, 3.0f);
    f.Species(2, 2, -0.373f, -1.8f);
    for (auto h : {std::array<double, 3>{1, 0, 0}, {1, 2, -1}, {0, 3, 2}, {2, -1, 1}})
        for (double q2 : {1.0, 0.55}) {
            const double s2 = Testing::Sin_Theta_Over_Lambda_Sq(f.cj->cell, h[0], h[1], h[2]);
            double FN = 0, FM = 0;
            const double x[2][3] = {{0.11, 0.23, 0.37}, {0.61, 0.17, 0.82}};
            const double b[2] = {0.945, -0.373}, W[2] = {3.0, -1.8}, B[2] = {0.4, 0.6}, occ[2] = {1.0, 0.8};
            for (int j = 0; j < 2; ++j) {
                // An atom and its inverse add to twice the cosine. The 2 is left out because it is
                // common to FN and FM, and the imaginary parts cancel, which the zero BSFA below
                // confirms.
                const double c = std::cos(2 * M_PI * (h[0] * x[j][0] + h[1] * x[j][1] + h[2] * x[j][2])) *
                                 std::exp(-B[j] * s2) * occ[j];
                FN += b[j] * c;
                FM += 0.26954200863838196 * W[j] * J0(s2) * c;
            }
            const double ref = Ratio(FN * FN, FM * FM, FN * FM, q2, 0.95, 0.9);
            EXPECT_NEAR(f.R(1, h, float(q2)), ref, 1e-4 * std::abs(ref)) << h[0] << h[1] << h[2];
            EXPECT_EQ(f.job.work.refl.BSFA(0, 0), 0.0f);   // centric
        }
}

TEST(Flipping_Ratio, EdgeCases) {
    Flipr_Job f("P 1", {4, 4, 4, 90, 90, 90}, {{"Ni", "MPOL", 0.1, 0.2, 0.3, 0, 1.0}});
    // With no magnetic amplitude the interference term is zero, numerator and denominator are
    // equal and the ratio is 1 at any polarisation.
    f.Species(1, 1, 1.03f, 0.0f);   // no magnetic atom
    EXPECT_FLOAT_EQ(f.R(1, {1, 0, 0}, 0.8f), 1.0f);
    f.Species(1, 1, 1.03f, 1.0f);
    // A data-set code without a scale factor: a purely nuclear ratio of 1,
    // and the message in the error box.
    Recording_Hooks* hooks = Testing::Record_Messages(f.job);
    f.job.work.refl.ICOD(0, 0) = 7;
    EXPECT_FLOAT_EQ(f.R(1, {1, 0, 0}, 0.8f), 1.0f);
    ASSERT_EQ(hooks->error_titles.size(), 1u);
    EXPECT_EQ(hooks->error_titles[0], "Error Message");
    // Code 0 (a reflection left out): the nuclear ratio, without a message.
    f.job.work.refl.ICOD(0, 0) = 0;
    EXPECT_FLOAT_EQ(f.R(1, {1, 0, 0}, 0.8f), 1.0f);
    EXPECT_EQ(hooks->error_titles.size(), 1u);
    // ICOD -3 selects Scale3 by its absolute value.
    f.job.work.refl.ICOD(0, 0) = -3;
    // Scale3 is set to the same value 1 as the first scale, so the two codes must give the same
    // ratio. Were the sign not dropped, the reflection would be treated as one without a scale.
    f.job.phase_params.value[Phase_Params::Index(1, 3, 1)] = 1.0f;
    const float r3 = f.R(1, {1, 0, 0}, 0.8f);
    f.job.work.refl.ICOD(0, 0) = 1;
    EXPECT_FLOAT_EQ(r3, f.R(1, {1, 0, 0}, 0.8f));
    // A zero nuclear and magnetic amplitude (zero scattering): R = 1, not NaN.
    f.job.formf.Species(1, 1).Dfp = 0.0f;
    f.cj->Value(1, 19) = 0.0f;
    EXPECT_FLOAT_EQ(f.R(1, {1, 0, 0}, 0.8f), 1.0f);
    // Given nuclear amplitudes replace the atoms'.
    f.cj->Value(1, 19) = 1.0f;
    // Switches the nuclear amplitude to the one stored with the reflection, real part in column 4
    // and imaginary part in column 5. With FN = 2 + 0i the reference uses |FN|^2 = 4 and X = 2 AM,
    // and the atom's own length plays no part.
    f.job.int_data.iNucSF = 1;
    f.job.work.refl.REFS(0, 4, 0) = 2.0f;
    f.job.work.refl.REFS(0, 5, 0) = 0.0f;
    const float rg = f.R(1, {1, 0, 0}, 1.0f);
    const float AM = f.job.work.refl.ASFA(0, 0) * 0.269542f, BM = f.job.work.refl.BSFA(0, 0) * 0.269542f;
    EXPECT_NEAR(rg, Ratio(4.0, AM * AM + BM * BM, 2.0 * AM, 1.0, 0.95, 0.9), 1e-5);
}

TEST(Flipping_Ratio, ExtinctionFactorsOfOneGiveThePlainRatioAndSpinFlipPart) {
    Flipr_Job f("P -1", {4.1, 5.3, 6.2, 90, 90, 90}, {{"A", "MPOL", 0.11, 0.23, 0.37, 0.4, 1.0}});
    f.Species(1, 1, 0.5f, 3.0f);
    const float plain = f.R(1, {1, 2, 1}, 0.6f);
    f.job.crystal.phase[0].Ext_Model = 1;   // Ext1 = 0: factors of 1
    EXPECT_NEAR(f.R(1, {1, 2, 1}, 0.6f), plain, 1e-6f * plain);
    EXPECT_FLOAT_EQ(f.job.work.refl.HALFL(0, 0), 1.0f);
    // Extinction of the spin-flip part alone: ysf enters num and den with
    // q2 (1 - q2) |FM|^2.
    Flipr_Extinction e;
    f.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Ext1, 1)] = 0.3f;
    const auto& RA = f.job.work.refl;
    (void)f.R(1, {1, 2, 1}, 0.6f);
    const float AN = RA.GGI(0, 0) / 2, AM = RA.ASFA(0, 0) * 0.269542f / 2;   // Cen 2 in the norm
    // Called directly with the amplitudes the last R left behind, in the order AN, BN, AM, BM, to
    // obtain the three factors. The ratio is then rebuilt from them independently of FLIPR.
    FLIPR_EXTINCTION(f.job, 1, 1, 1, {1, 2, 1}, float(Testing::Sin_Theta_Over_Lambda_Sq(f.cj->cell, 1, 2, 1)),
                     {AN, 0, AM, 0}, e);
    const double q2 = 0.6, Pp = 0.95, Pm = 0.9, FN2 = AN * AN, FM2 = AM * AM, X = AN * AM;
    const double Q = FN2 + q2 * q2 * FM2, SF = q2 * (1 - q2) * FM2;
    // The two spin states see |FN +- q2 FM|^2 = Q +- 2 q2 X, each with its own factor yp or ym,
    // weighted by (1 +- P)/2. U1 collects the terms in Q and U2 those in X; V1 and V2 do the same
    // for the flipped beam. With yp = ym = 1 they reduce to U1 = V1 = 1, U2 = Pp and V2 = -Pm, the
    // plain ratio.
    const double U1 = (e.yp * (1 + Pp) + e.ym * (1 - Pp)) / 2, U2 = (e.yp * (1 + Pp) - e.ym * (1 - Pp)) / 2;
    const double V1 = (e.yp * (1 - Pm) + e.ym * (1 + Pm)) / 2, V2 = (e.yp * (1 - Pm) - e.ym * (1 + Pm)) / 2;
    const double ref = (Q * U1 + 2 * q2 * U2 * X + e.ysf * SF) / (Q * V1 + 2 * q2 * V2 * X + e.ysf * SF);
    EXPECT_NEAR(f.R(1, {1, 2, 1}, 0.6f), ref, 1e-5 * ref);
    EXPECT_LT(e.yp, 1.0f);
    EXPECT_LT(e.ysf, 1.0f);
    // 000, and |iPow| = 2: factors of 1.
    FLIPR_EXTINCTION(f.job, 1, 1, 1, {0, 0, 0}, 0.1f, {AN, 0, AM, 0}, e);
    EXPECT_EQ(e.yp, 1.0f);
    f.job.int_data.At(1, 1).iPow = 2;
    FLIPR_EXTINCTION(f.job, 1, 1, 1, {1, 2, 1}, 0.1f, {AN, 0, AM, 0}, e);
    EXPECT_EQ(e.ysf, 1.0f);
}

// Every model's factors fall as the amplitudes grow: their derivatives by the
// amplitudes, as by the extinction parameters, against central differences.
TEST(Flipping_Ratio, ExtinctionDerivativesAgainstCentralDifferences) {
    for (int model : {1, 2, 3, 4}) {
        // No atoms are needed: the extinction routine is given its amplitudes as arguments and
        // takes the rest from the phase, its parameters and the reflection's columns.
        Flipr_Job f("P 1", {4, 5, 6, 90, 90, 90}, {});
        f.job.crystal.phase[0].Ext_Model = model;
        f.job.work.refl.GAM(0, 0) = 0.7f;
        for (int k = 1; k <= 6; ++k)
            f.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Ext(k), 1)] = 0.02f * float(k);
        // The two-parameter models: c0, A and B of the reflection, r and g
        // (refined, or no derivative by them is made).
        for (int k = 0; k < 3; ++k) f.job.work.refl.REFS(0, std::size_t(k), 0) = 0.5f + 0.2f * float(k);
        if (model == 2 || model == 3)
            for (int k : {1, 2}) {
                f.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Ext(k), 1)] = k == 1 ? 0.4f : 0.3f;
                f.job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Ext(k), 1)] = k;
            }
        const std::array<float, 3> h{1, 2, 1};
        const float s2 = 0.05f;
        float v[4] = {3.0f, 1.0f, 1.5f, -0.7f};   // AN BN AM BM
        Flipr_Extinction e, ep, em;
        FLIPR_EXTINCTION(f.job, 1, 1, 1, h, s2, {v[0], v[1], v[2], v[3]}, e);
        for (int c = 0; c < 4; ++c) {
            const float keep = v[c], d = 1e-2f;
            v[c] = keep + d;
            FLIPR_EXTINCTION(f.job, 1, 1, 1, h, s2, {v[0], v[1], v[2], v[3]}, ep);
            v[c] = keep - d;
            FLIPR_EXTINCTION(f.job, 1, 1, 1, h, s2, {v[0], v[1], v[2], v[3]}, em);
            v[c] = keep;
            const float cd[3] = {(ep.yp - em.yp) / (2 * d), (ep.ym - em.ym) / (2 * d), (ep.ysf - em.ysf) / (2 * d)};
            for (int y = 0; y < 3; ++y) {
                // The derivatives are stored as factor times 2 plus component, with the factors in
                // the order yp, ym, ysf. The nuclear components are in dN and the magnetic ones in
                // dF: BM (c = 3) for ysf (y = 2) is dF[5].
                const float an = c < 2 ? e.dN[std::size_t(2 * y + c)] : e.dF[std::size_t(2 * y + c - 2)];
                EXPECT_NEAR(an, cd[y], 1e-4f) << "model " << model << " component " << c << " factor " << y;
            }
        }
        // Number of extinction parameters that act in each model: one in model 1, six in model 4
        // and two in models 2 and 3. The derivatives of ym by the parameters are compared in the
        // next test.
        const int np = model == 1 ? 1 : model == 4 ? 6 : 2;
        for (int k = 1; k <= np; ++k) {
            float& p = f.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Ext(k), 1)];
            const float keep = p, d = 1e-3f;
            p = keep + d;
            FLIPR_EXTINCTION(f.job, 1, 1, 1, h, s2, {v[0], v[1], v[2], v[3]}, ep);
            p = keep - d;
            FLIPR_EXTINCTION(f.job, 1, 1, 1, h, s2, {v[0], v[1], v[2], v[3]}, em);
            p = keep;
            EXPECT_NEAR(e.dEp[std::size_t(k - 1)], (ep.yp - em.yp) / (2 * d), 1e-4f) << model << " Ext" << k;
            EXPECT_NEAR(e.dEs[std::size_t(k - 1)], (ep.ysf - em.ysf) / (2 * d), 1e-4f) << model << " Ext" << k;
        }
    }
}

TEST(Flipping_Ratio, MosaicExtinctionAndCycleGates) {
    Flipr_Job f("P 1", {4, 5, 6, 90, 90, 90}, {});
    f.job.crystal.phase[0].Ext_Model = 2;
    f.job.work.refl.GAM(0, 0) = 0.7f;
    for (int k = 0; k < 3; ++k) f.job.work.refl.REFS(0, std::size_t(k), 0) = 0.5f + 0.2f * float(k);
    auto& ext1 = f.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Ext1, 1)];
    f.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Ext(2), 1)] = 0.3f;
    ext1 = 0.4f;
    Flipr_Extinction e, ep, em;
    // Neither parameter refined: factors without derivatives.
    FLIPR_EXTINCTION(f.job, 1, 1, 1, {1, 2, 1}, 0.05f, {30.0f, 0.0f, 5.0f, 0.0f}, e);
    EXPECT_LT(e.yp, 1.0f);
    for (float d : e.dEp) EXPECT_EQ(d, 0.0f);
    // A parameter number on Ext1 alone switches the derivative on. The displaced calls change the
    // value through the reference ext1, so it must be restored before the q2 = 1 check.
    f.job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Ext1, 1)] = 1;
    FLIPR_EXTINCTION(f.job, 1, 1, 1, {1, 2, 1}, 0.05f, {30.0f, 0.0f, 5.0f, 0.0f}, e);
    const float keep = ext1, h = 1e-3f;
    ext1 = keep + h;
    FLIPR_EXTINCTION(f.job, 1, 1, 1, {1, 2, 1}, 0.05f, {30.0f, 0.0f, 5.0f, 0.0f}, ep);
    ext1 = keep - h;
    FLIPR_EXTINCTION(f.job, 1, 1, 1, {1, 2, 1}, 0.05f, {30.0f, 0.0f, 5.0f, 0.0f}, em);
    ext1 = keep;
    EXPECT_NEAR(e.dEm[0], (ep.ym - em.ym) / (2 * h), 1e-3f);
    // q2 = 1: no spin-flip part, ysf = 1.
    f.job.work.refl.GAM(0, 0) = 1.0f;
    FLIPR_EXTINCTION(f.job, 1, 1, 1, {1, 2, 1}, 0.05f, {30.0f, 0.0f, 5.0f, 0.0f}, e);
    EXPECT_EQ(e.ysf, 1.0f);

    // A search or simulation run (|Cry| >= 2) adds no derivative.
    Flipr_Job g("P 1", {4, 5, 6, 90, 90, 90}, {{"A", "MPOL", 0.1, 0.2, 0.3, 0.4, 1.0}});
    g.Species(1, 1, 0.9f, 2.0f);
    // The slots are refined and a derivative span is passed, so the zeros found below can come
    // only from the setting of Cry.
    g.cj->Refine(1, 1, 1);
    g.cj->Refine(1, 19, 2);
    g.job.kvc.Cry = 2;
    g.R(1, {1, 1, 0}, 0.6f, true);
    for (float d : g.deriv) EXPECT_EQ(d, 0.0f);
}

TEST(Flipping_Ratio, DerivativesAgainstCentralDifferences) {
    for (int model : {0, 1}) {
        Flipr_Job f("P 1", {4.1, 5.3, 6.2, 90, 95, 90},
                    {{"A", "MPOL", 0.11, 0.23, 0.37, 0.4, 1.0}, {"B", "MPOL", 0.61, 0.17, 0.82, 0.6, 0.8}});
        f.Species(1, 1, 0.945f, 3.0f);
        f.Species(2, 2, -0.373f, -1.8f);
        f.job.crystal.phase[0].Ext_Model = model;
        f.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Ext1, 1)] = 0.2f;
        f.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 1.3f;
        std::vector<Flipr_Slot> slots;
        int p = 0;
        for (int j = 1; j <= 2; ++j)
            for (int k : {1, 2, 3, 4, 5, 19}) {
                // Numbers run on in the order the slots are listed: 1 to 12 for the two atoms, 13
                // for the scale and 14 for Ext1 when the extinction model is on. Each slot entry
                // must carry the number just assigned, because the analytic derivative is looked
                // up by it.
                f.cj->Refine(j, k, ++p);
                slots.push_back({&f.cj->Value(j, k), p});
            }
        const auto q = [&](int k) { return Phase_Params::Index(1, k, 1); };
        f.job.phase_params.number[q(Phase_Slot::Scale)] = ++p;
        slots.push_back({&f.job.phase_params.value[q(Phase_Slot::Scale)], p});
        if (model == 1) {
            f.job.phase_params.number[q(Phase_Slot::Ext1)] = ++p;
            slots.push_back({&f.job.phase_params.value[q(Phase_Slot::Ext1)], p});
        }
        Expect_Ratio_Derivatives(
            f, slots, {1, 2, -1}, [](const Flipr_Slot& s) { return 1e-3f * std::max(1.0f, std::abs(*s.v)); },
            "model " + std::to_string(model));
    }
}

// Anisotropic atoms and a refinable scattering length b' + i b'' ("ANOM",
// slots 19 and 20) beside a magnetic atom in P 1: the ratio against the
// closed form with each atom's D(h) = exp(-h'B h), and the betas' and the
// lengths' derivatives against central differences.
TEST(Flipping_Ratio, AnisotropicAtomsAndScatteringLengths) {
    for (int model : {0, 1}) {
        Flipr_Job f("P 1", {4.1, 5.3, 6.2, 90, 95, 90},
                    {{"A", "MPOL", 0.11, 0.23, 0.37, 0.4, 1.0}, {"B", "ANOM", 0.61, 0.17, 0.82, 0.6, 0.8}});
        f.Species(1, 1, 0.945f, 3.0f);
        f.job.formf.Species(2, 1).Dfp = 0.3f;   // the species' own length does not apply
        // Set by hand because ANOM is not among the density keywords that Species recognises, and
        // it would assign the positive code. The length then comes from slots 19 and 20.
        f.job.formf.ISPC(2, 1, 1) = -2;
        f.cj->Value(2, 19) = 0.58f;
        f.cj->Value(2, 20) = 0.05f;
        const float beta[2][6] = {{0.011f, 0.007f, 0.005f, 0.002f, -0.001f, 0.0015f},
                                  {0.009f, 0.012f, 0.004f, -0.002f, 0.001f, 0.003f}};
        for (int j = 1; j <= 2; ++j)
            for (int k = 0; k < 6; ++k) f.cj->Value(j, 13 + k) = beta[j - 1][k];
        f.job.crystal.phase[0].Ext_Model = model;
        f.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Ext1, 1)] = 0.2f;
        const std::array<double, 3> h{1, 2, -1};
        if (model == 0) {
            const double s2 = Testing::Sin_Theta_Over_Lambda_Sq(f.cj->cell, h[0], h[1], h[2]);
            const double x[2][3] = {{0.11, 0.23, 0.37}, {0.61, 0.17, 0.82}}, B[2] = {0.4, 0.6}, occ[2] = {1.0, 0.8};
            const std::complex<double> b[2] = {0.945, {0.58, 0.05}};
            std::complex<double> FN = 0, FM = 0;
            for (int j = 0; j < 2; ++j) {
                double q = 0;
                // Factors of beta 11, 22, 33, 12, 13, 23 in the order of slots 13 to 18, the mixed
                // ones doubled. For h = (1, 2, -1) they are 1, 4, 1, 4, -2, -4, which gives q =
                // 0.048 for the first atom. This exponent is added to the isotropic one.
                const double m[6] = {h[0] * h[0], h[1] * h[1], h[2] * h[2], 2 * h[0] * h[1], 2 * h[0] * h[2], 2 * h[1] * h[2]};
                for (int k = 0; k < 6; ++k) q += double(beta[j][k]) * m[k];
                const std::complex<double> e =
                    std::polar(std::exp(-B[j] * s2 - q) * occ[j], 2 * M_PI * (h[0] * x[j][0] + h[1] * x[j][1] + h[2] * x[j][2]));
                FN += b[j] * e;
                if (j == 0) FM += 0.26954200863838196 * 3.0 * J0(s2) * e;
            }
            const double X = FN.real() * FM.real() + FN.imag() * FM.imag();
            // q2 = 0.6: the spin-flip part q2 (1 - q2) |FM|^2 in both.
            const double sf = 0.6 * 0.4 * std::norm(FM);
            const double num = std::norm(FN) + 0.36 * std::norm(FM) + 2 * 0.95 * 0.6 * X + sf;
            const double den = std::norm(FN) + 0.36 * std::norm(FM) - 2 * 0.9 * 0.6 * X + sf;
            EXPECT_NEAR(f.R(1, h, 0.6f), num / den, 1e-4 * num / den);
        }
        std::vector<Flipr_Slot> slots;
        int p = 0;
        for (int j = 1; j <= 2; ++j)
            for (int k = 13; k <= 18; ++k) {
                f.cj->Refine(j, k, ++p);
                slots.push_back({&f.cj->Value(j, k), p});
            }
        for (int k : {19, 20}) {
            f.cj->Refine(2, k, ++p);
            slots.push_back({&f.cj->Value(2, k), p});
        }
        // Betas near 0.01 change D by about 1e-3 at this h with their step.
        const std::vector<float> d = Expect_Ratio_Derivatives(
            f, slots, h,
            [](const Flipr_Slot& s) { return s.p <= 12 ? 5e-4f : 1e-3f * std::max(1.0f, std::abs(*s.v)); },
            "model " + std::to_string(model));
        // The comparison allows an absolute error of 2e-3, so a derivative that was never filled
        // in could pass it if it is small. Requiring a non-zero value closes that gap.
        for (const Flipr_Slot& s : slots) EXPECT_NE(d[std::size_t(s.p - 1)], 0.0f) << "param " << s.p;
    }
}

// Atom 1 an orbital of order l (magnetic species 3) with a Slater radial
// function of power n, its local frame turned about z, Occ 0.9, amplitudes
// and phases, Zeff 3.2.
void Set_Orbital_Atom(Flipr_Job& f, int l, int n) {
    Job_State& job = f.job;
    const int na = 2 * l + 1;
    // The negative code marks a density model as the source of the magnetic part. Species leaves
    // this code alone for orbital keywords, so without this line the atom would have no magnetic
    // species.
    job.formf.ISPC(1, 2, 1) = -3;
    job.atoms.Spc[0] = 1;
    job.formf.N_Multipole = 1;
    job.formf.Multipole[0].Radial = {0, -n, 0, 0, 0, 0};
    // A turn about z with cosine 0.6 and sine 0.8; its rows are the local axes, so multiplying by
    // it takes a Cartesian direction into the atom's frame. A non-trivial frame makes an exchanged
    // order of rotations visible.
    job.formf.Multipole[0].Rotation = {{{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}}};
    f.cj->Value(1, 19) = 0.9f;
    for (int k = 20; k < 19 + 2 * na; ++k) f.cj->Value(1, k) = k % 2 ? 15.0f * float(k) : 0.3f + 0.1f * float(k % 5);
    f.cj->Value(1, 19 + 2 * na) = 3.2f;   // Zeff
}

// The ratio (q2 0.6) of an orbital atom 1 at (0.11, 0.23, 0.37), Biso 0.4,
// length 0.77 and a plain atom 2 at (0.61, 0.17, 0.82), Biso 0.6, length
// 0.58, by a direct sum over the prepared operators: FM from the scalar
// model at each operator's direction of the atom's local frame.
double Orbital_Direct_Ratio(Flipr_Job& f, const std::array<double, 3>& h) {
    Job_State& job = f.job;
    const auto& cell = job.crystal.phase[0].Cell;
    const Vec3<float> u = LTCX_Reflections_Utilities::Unit_Cart_Hklr({float(h[0]), float(h[1]), float(h[2])}, cell);
    const float s2 = float(Testing::Sin_Theta_Over_Lambda_Sq(f.cj->cell, h[0], h[1], h[2]));
    // The operators are those prepared by an earlier ratio calculation, so R has to be called on
    // this job before this function.
    const auto& cache = job.stfac.cache[0];
    const auto& M = job.formf.Multipole[0].Rotation;
    const auto mul = [](const auto& m, const Vec3<float>& v) {
        Vec3<float> r{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) r[std::size_t(i)] += m[std::size_t(i)][std::size_t(k)] * v[std::size_t(k)];
        return r;
    };
    std::complex<double> FN = 0, FM = 0;
    const double x[2][3] = {{0.11, 0.23, 0.37}, {0.61, 0.17, 0.82}}, b[2] = {0.77, 0.58}, B[2] = {0.4, 0.6};
    for (std::size_t o = 0; o < cache.R.size(); ++o) {
        const auto& Rm = cache.R[o];
        for (int j = 0; j < 2; ++j) {
            double hp[3];
            // The index row vector times the rotation matrix, which is stored row by row:
            // component c collects elements c, 3 + c and 6 + c. The translation enters the phase
            // with the original h, not the rotated one.
            for (int c = 0; c < 3; ++c) hp[c] = h[0] * Rm[std::size_t(c)] + h[1] * Rm[std::size_t(3 + c)] + h[2] * Rm[std::size_t(6 + c)];
            const double phi = 2 * M_PI * (hp[0] * x[j][0] + hp[1] * x[j][1] + hp[2] * x[j][2] + h[0] * cache.t[o][0] +
                                           h[1] * cache.t[o][1] + h[2] * cache.t[o][2]);
            const std::complex<double> e = std::polar(std::exp(-B[j] * s2), phi);
            FN += b[j] * e;
            if (j == 1) continue;
            // The direction is first turned into the atom's local frame and expressed on the
            // crystal axes, since the operator's matrix refers to those. After the rotation it is
            // taken back to Cartesian axes for the model. The order cannot be changed, as these
            // matrices do not commute in general.
            const Vec3<float> fr = mul(cell.Orth_Cr_cel, mul(M, u));
            Vec3<float> g{};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) g[std::size_t(r)] += Rm[std::size_t(3 * r + c)] * fr[std::size_t(c)];
            float mr = 0, mi = 0;
            FORMF_MODEL(job, 1, 1, s2, mul(cell.Cr_Orth_cel, g), mr, mi);
            FM += double(mr) * e;   // the model holds its Occ, the site Occ is 1
        }
    }
    const double X = FN.real() * FM.real() + FN.imag() * FM.imag(), Q = std::norm(FN) + 0.36 * std::norm(FM);
    const double sf = 0.24 * std::norm(FM);
    return (Q + 2 * 0.95 * 0.6 * X + sf) / (Q - 2 * 0.9 * 0.6 * X + sf);
}

TEST(Flipping_Ratio, OrbitalAtomValueAndDerivatives) {
    Flipr_Job f("P 2", {4.1, 5.3, 6.2, 90, 97, 90},
                {{"Cu", "QUAD", 0.11, 0.23, 0.37, 0.4, 1.0}, {"O", "O", 0.61, 0.17, 0.82, 0.6, 1.0}});
    f.Species(1, 1, 0.77f, 0.0f);
    f.Species(2, 2, 0.58f, 0.0f);
    Job_State& job = f.job;
    Set_Orbital_Atom(f, 2, 2);
    int p = 0;
    // Parameter numbers follow this list, with atom 2's x last as number 13. The loop below counts
    // through the same slots with q, so both lists must keep the same order.
    for (int k : {1, 2, 3, 4, 5, 19, 20, 21, 22, 25, 26, 29}) f.cj->Refine(1, k, ++p);
    f.cj->Refine(2, 1, ++p);
    const std::array<double, 3> h{1, 2, -1};
    const float R = f.R(1, h, 0.6f, true);
    const double ref = Orbital_Direct_Ratio(f, h);
    EXPECT_NEAR(R, ref, 1e-4 * ref);
    const std::vector<float> d = f.deriv;
    int q = 0;
    for (auto [atom, k] : {std::pair{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 19}, {1, 20}, {1, 21}, {1, 22}, {1, 25}, {1, 26}, {1, 29}, {2, 1}}) {
        ++q;
        float& v = f.cj->Value(atom, k);
        const float keep = v, e = (k == 22 || k == 26) ? 0.5f : 1e-3f * std::max(1.0f, std::abs(keep));
        v = keep + e;
        // Needed after each displacement, as in Expect_Ratio_Derivatives, for the changed atom
        // value to reach the ratio.
        Clear_Structure_Cache(job, 1);
        const float r1 = f.R(1, h, 0.6f);
        v = keep - e;
        Clear_Structure_Cache(job, 1);
        const float r2 = f.R(1, h, 0.6f);
        v = keep;
        const float cd = (r1 - r2) / (2 * e);
        EXPECT_NEAR(d[std::size_t(q - 1)], cd, 2e-3f + 2e-2f * std::abs(cd)) << "atom " << atom << " slot " << k;
    }
}

// Orbitals of every order (DIPO, QUAD, HXAP) in a group of twelve
// operators (a whole vector of lanes and a padded one): the ratio against a
// direct sum of the scalar model at each operator's direction, and every
// model slot's derivative against central differences.
TEST(Flipping_Ratio, OrbitalsOfEveryOrderThroughTheLanes) {
    for (const char* key : {"DIPO", "QUAD", "HXAP"}) {
        SCOPED_TRACE(key);
        const int l = std::string_view(key) == "DIPO" ? 1 : std::string_view(key) == "QUAD" ? 2 : 3, na = 2 * l + 1;
        Flipr_Job f("P 6/m", {4.1, 4.1, 6.2, 90, 90, 120},
                    {{"M", key, 0.11, 0.23, 0.37, 0.4, 1.0}, {"O", "O", 0.61, 0.17, 0.82, 0.6, 1.0}});
        f.Species(1, 1, 0.77f, 0.0f);
        f.Species(2, 2, 0.58f, 0.0f);
        Job_State& job = f.job;
        // A Slater function r^n exp(-zeta r) with n >= l: lower powers need
        // transforms with l > N + 1, which the library's integral gets wrong.
        Set_Orbital_Atom(f, l, std::max(2, l));
        std::vector<Flipr_Slot> slots;
        for (int k = 19; k <= 19 + 2 * na; ++k) {
            // Slot k gets parameter k - 18, so the step function below can recover the slot as p +
            // 18. For l = 3 the slots run from 19 to 33 and use 15 parameters.
            f.cj->Refine(1, k, k - 18);
            slots.push_back({&f.cj->Value(1, k), k - 18});
        }
        const std::array<double, 3> h{1, 2, -1};
        const float R = f.R(1, h, 0.6f);
        // Twelve operators fill one vector of eight lanes and leave four for a second, partly
        // empty one. If the group gave another count the padded case would no longer be tested.
        // The direct sum below also needs the cache that R has just filled.
        ASSERT_EQ(job.stfac.cache[0].R.size(), 12u);
        const double ref = Orbital_Direct_Ratio(f, h);
        EXPECT_NEAR(R, ref, 1e-4 * ref);
        EXPECT_GT(std::abs(ref - 1.0), 1e-3);   // the magnetic part counts
        // Phases in degrees take a step of half a degree.
        Expect_Ratio_Derivatives(
            f, slots, h,
            [&](const Flipr_Slot& s) {
                const int k = s.p + 18;
                return k >= 22 && k < 19 + 2 * na && k % 2 == 0 ? 0.5f : 1e-3f * std::max(1.0f, std::abs(*s.v));
            },
            key);
    }
}

// With KORVEL_FLIPR_TABLE set: per structure its cell, the polarisations,
// every site of the cell written out ("site x y z b' b'' W0 Biso Occ
// beta11..beta23") and the ratio at reflections ("refl h k l q2 R"), for
// flipr_numpy_check.py: a bcc ferromagnet (its one site: FN and FM share the
// lattice's factor), a two-site ferrimagnet in P -1 and anisotropic atoms
// beside a refinable scattering length in P 1.
TEST(Flipping_Ratio, ReferenceTable) {
    const char* path = std::getenv("KORVEL_FLIPR_TABLE");
    if (path == nullptr) GTEST_SKIP() << "written for the numpy comparison only";
    std::ofstream out(path);
    // Nine significant digits are enough to give back any float exactly, so the numpy comparison
    // is not limited by the printing.
    out.precision(9);
    struct Site {
        std::array<double, 3> x;
        double br, bi, W0, B, occ;
        std::array<float, 6> beta;
    };
    // An I-centred cell leaves out h + k + l odd (no scattering).
    const auto write = [&](Flipr_Job& f, const std::vector<Site>& sites, bool body_centred = false) {
        out << "structure\ncell";
        for (double v : f.cj->cell) out << ' ' << v;
        out << "\npolar 0.95 0.9\n";
        for (const Site& t : sites) {
            out << "site " << t.x[0] << ' ' << t.x[1] << ' ' << t.x[2] << ' ' << t.br << ' ' << t.bi << ' ' << t.W0 << ' '
                << t.B << ' ' << t.occ;
            for (float b : t.beta) out << ' ' << b;
            out << '\n';
        }
        for (auto h : std::vector<std::array<double, 3>>{{1, 1, 0}, {2, 0, 0}, {1, 2, -1}, {0, 3, 2}, {2, -1, 1}, {3, 1, 2}})
            for (double q2 : {1.0, 0.55}) {
                // Of the six reflections only 0 3 2 has an odd sum, 5, and is skipped for the
                // centred cell. The sum 2 of 1 2 -1 is even although one index is negative.
                if (body_centred && std::lround(h[0] + h[1] + h[2]) % 2) continue;
                out << "refl " << h[0] << ' ' << h[1] << ' ' << h[2] << ' ' << q2 << ' ' << f.R(1, h, float(q2)) << '\n';
            }
        out << "end\n";
    };
    {
        Flipr_Job f("I m -3 m", {2.87, 2.87, 2.87, 90, 90, 90}, {{"Fe", "MPOL", 0, 0, 0, 0.35, 1.0}});
        f.Species(1, 1, 0.945f, 2.2f);
        write(f, {{{0, 0, 0}, 0.945, 0, 2.2, 0.35, 1.0, {}}}, true);
    }
    {
        Flipr_Job f("P -1", {4.1, 5.3, 6.2, 92, 101, 88},
                    {{"A", "MPOL", 0.11, 0.23, 0.37, 0.4, 1.0}, {"B", "MPOL", 0.61, 0.17, 0.82, 0.6, 0.8}});
        f.Species(1, 1, 0.945f, 3.0f);
        f.Species(2, 2, -0.373f, -1.8f);
        // The inverse of each atom is written as a site of its own, because the checker sums over
        // the whole cell and applies no symmetry.
        write(f, {{{0.11, 0.23, 0.37}, 0.945, 0, 3.0, 0.4, 1.0, {}}, {{-0.11, -0.23, -0.37}, 0.945, 0, 3.0, 0.4, 1.0, {}},
                  {{0.61, 0.17, 0.82}, -0.373, 0, -1.8, 0.6, 0.8, {}}, {{-0.61, -0.17, -0.82}, -0.373, 0, -1.8, 0.6, 0.8, {}}});
    }
    {
        Flipr_Job f("P 1", {4.1, 5.3, 6.2, 90, 95, 90},
                    {{"A", "MPOL", 0.11, 0.23, 0.37, 0.4, 1.0}, {"B", "ANOM", 0.61, 0.17, 0.82, 0.6, 0.8}});
        f.Species(1, 1, 0.945f, 3.0f);
        f.job.formf.ISPC(2, 1, 1) = -2;
        f.cj->Value(2, 19) = 0.58f;
        f.cj->Value(2, 20) = 0.05f;
        const std::array<float, 6> b1 = {0.011f, 0.007f, 0.005f, 0.002f, -0.001f, 0.0015f};
        const std::array<float, 6> b2 = {0.009f, 0.012f, 0.004f, -0.002f, 0.001f, 0.003f};
        for (int k = 0; k < 6; ++k) f.cj->Value(1, 13 + k) = b1[std::size_t(k)], f.cj->Value(2, 13 + k) = b2[std::size_t(k)];
        write(f, {{{0.11, 0.23, 0.37}, 0.945, 0, 3.0, 0.4, 1.0, b1}, {{0.61, 0.17, 0.82}, 0.58, 0.05, 0, 0.6, 0.8, b2}});
    }
}

// The work tables keep the operators' frames, an atom's angular part and
// the radial integrals between reflections: a changed cell, Zeff or
// amplitude gives what fresh tables give.
TEST(Flipping_Ratio, KeptTablesFollowChangedValues) {
    Flipr_Job f("P 2", {4.1, 5.3, 6.2, 90, 97, 90}, {{"Cu", "QUAD", 0.11, 0.23, 0.37, 0.4, 1.0}});
    f.Species(1, 1, 0.77f, 0.0f);
    Job_State& job = f.job;
    Set_Orbital_Atom(f, 2, 2);
    const std::array<double, 3> h{1, 2, -1};
    // The reference uses a new, empty work object for each call, while f.R goes on with the kept
    // one. The comparisons are for exact equality: a table is either still valid or rebuilt in the
    // same way, so not even rounding may differ.
    const auto fresh = [&] {
        Flipr_Work w;
        Stfac_Args a = f.cj->Args(1, h[0], h[1], h[2]);
        float r = 0;
        FLIPR(job, a, r, w);
        return r;
    };
    const float before = f.R(1, h, 0.6f);
    EXPECT_EQ(before, fresh());
    // Changes the metric the calculation reads, without any call that clears the work tables: the
    // kept frames must notice the new cell by themselves.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({4.1f, 5.3f, 6.2f}, {90, 111, 90}, job.crystal.phase[0].Cell, 'A');
    const float cell = f.R(1, h, 0.6f);
    EXPECT_EQ(cell, fresh());
    f.cj->Value(1, 29) = 2.6f;   // Zeff
    const float zeff = f.R(1, h, 0.6f);
    EXPECT_EQ(zeff, fresh());
    f.cj->Value(1, 22) = 40.0f;   // a phase
    const float phase = f.R(1, h, 0.6f);
    EXPECT_EQ(phase, fresh());
    // Each change changed the ratio.
    EXPECT_NE(before, cell);
    EXPECT_NE(cell, zeff);
    EXPECT_NE(zeff, phase);
}

TEST(Density_Coefficients, ModulusIsTheMagneticAmplitudeInBohrMagnetons) {
    Flipr_Job f("P 2", {4.1, 5.3, 6.2, 90, 97, 90},
                {{"A", "MPOL", 0.11, 0.23, 0.37, 0.4, 1.0}, {"B", "MPOL", 0.61, 0.17, 0.82, 0.6, 0.8}});
    f.Species(1, 1, 0.945f, 3.0f);
    f.Species(2, 2, -0.373f, -1.8f);
    (void)f.R(1, {1, 2, -1}, 0.6f);
    const auto& RA = f.job.work.refl;
    // The first element receives the modulus and the second the phase; 0.5 is the phase on entry.
    // The optional ab receives the real and imaginary parts from which the two follow.
    std::array<float, 2> out{0, 0.5f}, ab{};
    Stfac_Args a = f.cj->Args(1, 1, 2, -1);
    DENSITY_FCOEF(f.job, a, out, &ab);
    EXPECT_NEAR(out[0], std::hypot(RA.ASFA(0, 0), RA.BSFA(0, 0)), 1e-5f);
    EXPECT_NEAR(ab[0], RA.ASFA(0, 0), 1e-5f);
    // The returned phase may lie in another turn than atan2, so it is first brought into the range
    // from -pi to pi.
    EXPECT_NEAR(std::atan2(ab[1], ab[0]), std::remainder(out[1], 2 * float(M_PI)), 1e-5f);
    // One MPOL atom at the origin of P 1: W0 <j0>, phase pi for a negative sum.
    Flipr_Job g("P 1", {4, 4, 4, 90, 90, 90}, {{"A", "MPOL", 0, 0, 0, 0, 1.0}});
    g.Species(1, 1, 0.5f, -2.0f);
    Stfac_Args b = g.cj->Args(1, 1, 0, 0);
    DENSITY_FCOEF(g.job, b, out, &ab);
    // For reflection 1 0 0 in a cubic cell of edge 4, s2 = 1/(4 * 16) = 1/64. The amplitude is -2
    // <j0>, so the modulus is 2 <j0> and the sign goes into the phase as pi.
    EXPECT_NEAR(out[0], 2.0 * J0(1.0 / 64), 1e-5);
    EXPECT_NEAR(out[1], float(M_PI), 1e-6f);
    // No magnetic atom: modulus 0 and the incoming phase kept.
    g.job.formf.ISPC(1, 2, 1) = 0;
    out = {0, 0.5f};
    DENSITY_FCOEF(g.job, b, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
}

}  // namespace
}  // namespace Korvel
