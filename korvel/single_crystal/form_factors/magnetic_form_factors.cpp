// Form factors of magnetic atoms: the spherical model (MPOL), the multipole
// model (MULT) and the dispatcher of the aspherical models by keyword.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "math/bessel_erf.hpp"
#include "math/harmonics.hpp"
#include "math/radial_integrals.hpp"
#include "single_crystal/form_factors/form_factors.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"

namespace Korvel {

using LTCX_Harmonic_Functions::Density_Harmonic_Ylmp;
using LTCX_Harmonic_Functions::Slater_Bessel_Integral;
using LTCX_Math_General::Factorial_dp;

namespace {

// Computes the magnetic form factor of one atom and its derivatives by that atom's parameters.
// MAG_FORMF evaluates the spherical model and applies MAG_FACTOR itself. FORMF_MODEL picks an
// aspherical model by the atom's keyword, and the model returns unscaled values; FORMF_MODEL then
// drops the derivatives of unrefined parameters and applies MAG_FACTOR once. Parameter slots count
// from 1 and the derivative arrays from 0, so the derivative by slot k sits in element k - 1.
constexpr float FOUR_PI = 12.566370614359172f;

float Param(const Job_State& job, int atom, int k) { return job.atoms.value[Atom_Tables::Index(atom, k)]; }
bool Refined(const Job_State& job, int atom, int k) { return job.atoms.number[Atom_Tables::Index(atom, k)] != 0; }

// The name is padded with blanks, which are trimmed so that it compares equal to a bare keyword.
// The result is a view, not a copy.
std::string_view Keyword(const Job_State& job, int atom) {
    std::string_view t = job.atoms.Species[std::size_t(atom - 1)];
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

// h_lm of the multipole model: cosine type for m >= 0, sine type for m < 0.
float H(int l, int m, const LTCX_Math::Vec3<float>& u) {
    return Density_Harmonic_Ylmp(l, std::abs(m), m >= 0 ? 1 : -1, u);
}

}  // namespace

int Magnetic_Species(const Job_State& job, int atom, int pattern) { return std::abs(job.formf.ISPC(atom, 2, pattern)); }

// Sums four radial curves weighted by slots 19 to 22. A species outside 1..N_SPE leaves the curves
// at 0, so ff and its derivatives come out 0 rather than reading past the table.
void MAG_FORMF(const Job_State& job, int pattern, int species, int atom, float s2, float& ff, float& ff2, float* G1,
               float* G2) {
    std::array<float, 4> j{};
    if (species >= 1 && species <= N_SPE) {
        const auto& c = job.formf.Species(species, pattern).FFV;
        for (int k = 0; k < 4; ++k) {
            const std::size_t o = std::size_t(7 * k);
            const float g = c[o] * std::exp(-c[o + 1] * s2) + c[o + 2] * std::exp(-c[o + 3] * s2) +
                            c[o + 4] * std::exp(-c[o + 5] * s2) + c[o + 6];
            // Curves 1 to 3 carry a factor s2 and so vanish at s2 = 0, where only the first one
            // contributes.
            j[std::size_t(k)] = k == 0 ? g : s2 * g;
        }
    }
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) sum += Param(job, atom, 19 + k) * j[std::size_t(k)];
    ff = MAG_FACTOR * sum;
    ff2 = 0.0f;
    if (G1) {
        std::fill(G1, G1 + NAT_P, 0.0f);
        for (int k = 0; k < 4; ++k)
            if (Refined(job, atom, 19 + k)) G1[18 + k] = MAG_FACTOR * j[std::size_t(k)];
    }
    if (G2) std::fill(G2, G2 + NAT_P, 0.0f);
}

// Adds up to six multipole terms, each a radial integral times a sum of populations times
// harmonics. Even l go to the real part and odd l to the imaginary part. Derivatives are formed
// only when both arrays are given, and only slots 19 to 50 of them are cleared here.
void FORMF_MULT(const Job_State& job, int atom, float s2, const LTCX_Math::Vec3<float>& u, float& Fr, float& Fi,
                float* dFr, float* dFi) {
    const bool deriv = dFr && dFi;
    Fr = Fi = 0.0f;
    if (deriv)
        for (int j = 18; j < 50; ++j) dFr[j] = dFi[j] = 0.0f;
    const int spc = job.atoms.Spc[std::size_t(atom - 1)];
    if (spc < 1 || spc > job.formf.N_Multipole) return;
    const auto& radial = job.formf.Multipole[std::size_t(spc - 1)].Radial;
    const double Q = 4.0 * M_PI * std::sqrt(double(std::max(s2, 0.0f)));
    // term: l, power, exponent slot, first population slot; sign of i^l and
    // whether it adds to the imaginary part.
    struct Term {
        int l, n, zed, first;
        float sign;
        bool imaginary;
    };
    // A term of order l owns 2l + 1 population slots followed by its exponent: l = 2 has
    // populations 27 to 31 and exponent 32. The two l = 0 terms have one population each.
    const Term terms[6] = {{4, radial[5], 50, 41, 1.0f, false},  {3, radial[4], 40, 33, -1.0f, true},
                           {2, radial[3], 32, 27, -1.0f, false}, {1, radial[2], 26, 23, 1.0f, true},
                           {0, radial[1], 22, 21, 1.0f, false},  {0, radial[0], 20, 19, 1.0f, false}};
    for (const Term& t : terms) {
        const double zeta = double(Param(job, atom, t.zed)) / double(BOHR_RADIUS);
        // Written as a negated test so that a NaN exponent is skipped too. A negative power
        // switches the term off.
        if (!(zeta > 0.0) || t.n < 0) continue;
        const double norm = 1.0 / Factorial_dp(t.n + 2), x = Q / zeta;
        // The integral is taken at unit exponent, so only Q / zeta enters. Dividing by (n + 2)!
        // makes j equal 1 for l = 0 at Q = 0.
        const float j = float(norm * double(Slater_Bessel_Integral(t.n, t.l, 1.0f, float(x))));
        float S = 0.0f;
        std::array<float, 9> h{};
        const int np = t.l == 0 ? 1 : 2 * t.l + 1;
        for (int k = 0; k < np; ++k) {
            const int m = t.l == 0 ? 0 : k - t.l;
            h[std::size_t(k)] = H(t.l, m, u);
            S += Param(job, atom, t.first + k) * h[std::size_t(k)];
        }
        (t.imaginary ? Fi : Fr) += t.sign * j * S;
        if (!deriv) continue;
        float* d = t.imaginary ? dFi : dFr;
        for (int k = 0; k < np; ++k) d[t.first + k - 1] += FOUR_PI * t.sign * j * h[std::size_t(k)];
        // Product rule: the normalisation zeta^(n+3) gives the first part, and exp(-zeta r) raises
        // the power by one in the second. Check for l = 0, n = 2, Q = 0: 5 * 1 - 120 / 24 = 0, as
        // a normalised function must give.
        const double dj =
            (double(t.n + 3) * double(j) - norm * double(Slater_Bessel_Integral(t.n + 1, t.l, 1.0f, float(x)))) / zeta;
        // The parameter is zeta times BOHR_RADIUS, hence the extra division.
        d[t.zed - 1] += FOUR_PI * t.sign * S * float(dj) / BOHR_RADIUS;
    }
    // The derivatives already carry FOUR_PI; only the two sums still lack it.
    Fr *= FOUR_PI;
    Fi *= FOUR_PI;
}

void FORMF_MODEL(Job_State& job, int pattern, int atom, float s2, const LTCX_Math::Vec3<float>& v, float& re,
                 float& im, float* G1, float* G2) {
    const bool deriv = G1 && G2;
    // Cleared before the call because Orbital_Model and FORMF_DISP write only their own slots. For
    // DIPO, QUAD and HXAP a nonzero orbital leaves G2 untouched, and this fill is what makes it 0.
    if (G1) std::fill(G1, G1 + NAT_P, 0.0f);
    if (G2) std::fill(G2, G2 + NAT_P, 0.0f);
    const std::string_view key = Keyword(job, atom);
    bool ran = false;
    if (key == "MULT") {
        FORMF_MULT(job, atom, s2, v, re, im, deriv ? G1 : nullptr, deriv ? G2 : nullptr);
        ran = true;
    } else if (key == "DIPO" || key == "QUAD" || key == "HXAP") {
        Orbital_Model(job, pattern, atom, key == "DIPO" ? 1 : key == "QUAD" ? 2 : 3, s2, v, re, im,
                      deriv ? G1 : nullptr, deriv ? G2 : nullptr);
        ran = true;
    } else if (key == "DISP") {
        FORMF_DISP(job, atom, s2, v, re, im, deriv ? G1 : nullptr, deriv ? G2 : nullptr);
        ran = true;
    }
    // The models fill derivatives for all their parameters without looking at the refinement
    // numbers, so the fixed ones are zeroed here.
    if (ran && deriv)
        for (int j = 19; j <= NAT_P; ++j)
            if (!Refined(job, atom, j)) G1[j - 1] = G2[j - 1] = 0.0f;
    re *= MAG_FACTOR;
    im *= MAG_FACTOR;
    if (G1)
        for (int j = 0; j < NAT_P; ++j) G1[j] *= MAG_FACTOR;
    if (G2)
        for (int j = 0; j < NAT_P; ++j) G2[j] *= MAG_FACTOR;
}

}  // namespace Korvel
