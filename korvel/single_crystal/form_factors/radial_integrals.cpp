// Radial integrals <j_L>(Q) of hydrogen-like, Slater-type and tabulated
// orbital densities. The transforms are taken in the scaled form
// a^(N+3) I(N, L, a, Q) = I(N, L, 1, Q / a), which neither overflows nor
// underflows for the highest powers; the factorials are doubles, exact up
// to 22! and beyond the 32-bit range the integer ones stop at.
#include <algorithm>
#include <cmath>

#include "math/bessel_erf.hpp"
#include "math/radial_integrals.hpp"
#include "single_crystal/form_factors/form_factors.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"

namespace Korvel {

using LTCX_Harmonic_Functions::Slater_Bessel_Integral;
using LTCX_Math_General::Factorial_dp;

namespace {

void Clear(std::span<float> a, std::span<float> b) {
    std::fill(a.begin(), a.end(), 0.0f);
    std::fill(b.begin(), b.end(), 0.0f);
}

// Entries k = 0 .. Lmax/2 that both arrays can hold.
int Orders(int Lmax, std::span<float> jl, std::span<float> djl) {
    return std::min({Lmax / 2 + 1, int(jl.size()), int(djl.size())});
}

double Scaled_I(int N, int L, double x) { return double(Slater_Bessel_Integral(N, L, 1.0f, float(x))); }

}  // namespace

void HYDROGEN_RADIAL(Job_State& job, int n, int l, int Lmax, float Zeff, float Q, std::span<float> jl,
                     std::span<float> djl) {
    Clear(jl, djl);
    const double f = 2.0 * double(Zeff) / (double(n) * double(BOHR_RADIUS));
    if (l >= n || l < 0) {
        STOP_WARNING(job, " Invalid n in hydrogen-like radial function", true);
        return;
    }
    if (!(f > 0.0)) {
        STOP_WARNING(job, "Zeff smaller or equal zero in hydrogen-like radial function", true);
        return;
    }
    const int nr = n - l - 1;   // degree of P(rho)
    const double w = Factorial_dp(n + l) * Factorial_dp(nr) * 0.5 / double(n);
    const double x = double(Q) / f;
    const int kmax = Orders(Lmax, jl, djl);
    for (int m = 0; m <= 2 * nr; ++m) {
        double S = 0.0;
        for (int j = std::max(0, m - nr); j <= std::min(m, nr); ++j)
            S += 1.0 / (Factorial_dp(j) * Factorial_dp(m - j) * Factorial_dp(2 * l + 1 + j) *
                        Factorial_dp(2 * l + 1 + m - j) * Factorial_dp(nr - j) * Factorial_dp(nr - m + j));
        const double c = (m % 2 ? -S : S) * w;
        const int M = m + 2 * l;
        for (int k = 0; k < kmax; ++k) {
            const double i0 = Scaled_I(M, 2 * k, x), i1 = Scaled_I(M + 1, 2 * k, x);
            jl[std::size_t(k)] += float(c * i0);
            // d/df of f^(M+3) I(M, 2k, f, Q), then df/dZeff.
            djl[std::size_t(k)] += float(c * (double(M + 3) * i0 - i1) / f * 2.0 / (double(n) * double(BOHR_RADIUS)));
        }
    }
}

void SLATER_RADIAL(int n, int Lmax, float zeta, float Q, std::span<float> jl, std::span<float> djl) {
    Clear(jl, djl);
    if (!(zeta > 0.0f) || n < 0) return;   // refused when the control file is read
    const double z = double(zeta), x = double(Q) / (2.0 * z), norm = 1.0 / Factorial_dp(2 * n + 2);
    const int kmax = Orders(Lmax, jl, djl);
    for (int k = 0; k < kmax; ++k) {
        const double j = norm * Scaled_I(2 * n, 2 * k, x);
        jl[std::size_t(k)] = float(j);
        djl[std::size_t(k)] = float((double(2 * n + 3) * j - norm * Scaled_I(2 * n + 1, 2 * k, x)) / z);
    }
}

void TABLE_RADIAL(const Job_State& job, int pattern, int species, float s2, std::span<float> jl,
                  std::span<float> djl) {
    Clear(jl, djl);
    if (species < 1 || species > N_SPE) return;
    const auto& c = job.formf.Species(species, pattern).FFV;
    const int kmax = std::min(4, int(jl.size()));
    for (int k = 0; k < kmax; ++k) {
        const std::size_t o = std::size_t(7 * k);
        const float g = c[o] * std::exp(-c[o + 1] * s2) + c[o + 2] * std::exp(-c[o + 3] * s2) +
                        c[o + 4] * std::exp(-c[o + 5] * s2) + c[o + 6];
        jl[std::size_t(k)] = k == 0 ? g : s2 * g;
    }
}

}  // namespace Korvel
