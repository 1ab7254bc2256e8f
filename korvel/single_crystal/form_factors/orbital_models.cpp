// The orbital form-factor models "DIPO", "QUAD" and "HXAP": the density of
// one p, d or f orbital with complex coefficients, expanded in real
// harmonics of even order by the real Gaunt coefficients.
#include <algorithm>
#include <cmath>

#include "math/harmonics.hpp"
#include "single_crystal/form_factors/form_factors.hpp"
#include "single_crystal/form_factors/real_gaunt_table.hpp"
#include "state/job_state.hpp"

namespace Korvel {

using LTCX_Harmonic_Functions::Real_Harmonic_Ylmp;

namespace {

constexpr float FOUR_PI = 12.566370614359172f;
constexpr float DEG = 0.017453292f;

// Amplitude k of an orbital of order l: the first in 20, then amplitude and
// phase pairs; Zeff after them.
int Amp_Slot(int k) { return k == 0 ? 20 : 21 + 2 * (k - 1); }
int Zeff_Slot(int l) { return 19 + 2 * (2 * l + 1); }

// The entries of REAL_GAUNT of order l: [first, last).
std::pair<std::size_t, std::size_t> Entries(int l) {
    std::size_t b = 0;
    while (b < REAL_GAUNT.size() && REAL_GAUNT[b].l != l) ++b;
    std::size_t e = b;
    while (e < REAL_GAUNT.size() && REAL_GAUNT[e].l == l) ++e;
    return {b, e};
}

}  // namespace

void Orbital_Radial(Job_State& job, int pattern, int atom, int l, float s2, std::span<float> jl, std::span<float> djl) {
    const int spc = job.atoms.Spc[std::size_t(atom - 1)];
    const int v = spc >= 1 && spc <= job.formf.N_Multipole ? job.formf.Multipole[std::size_t(spc - 1)].Radial[1] : 0;
    const float Q = 4.0f * float(M_PI) * std::sqrt(std::max(s2, 0.0f));
    const float zeff = job.atoms.value[Atom_Tables::Index(atom, Zeff_Slot(l))];
    if (v < 0)
        SLATER_RADIAL(-v, 2 * l, zeff, Q, jl, djl);
    else if (v <= l)
        TABLE_RADIAL(job, pattern, job.formf.ISPC(atom, 2, pattern), s2, jl, djl);
    else
        HYDROGEN_RADIAL(job, v, l, 2 * l, zeff, Q, jl, djl);
}

bool Orbital_Norm_Shown(Job_State& job, int atom) {
    auto& shown = job.formf.ZERO_NORM_SHOWN;
    if (shown.size() < std::size_t(NATS)) shown.resize(std::size_t(NATS), 0);
    const bool was = shown[std::size_t(atom - 1)] != 0;
    shown[std::size_t(atom - 1)] = 1;
    return was;
}

void Orbital_Model(Job_State& job, int pattern, int atom, int l, float s2, const LTCX_Math::Vec3<float>& u,
                   float& Fr, float& Fi, float* dFr, float* dFi) {
    const int na = 2 * l + 1;
    auto V = [&](int k) -> float& { return job.atoms.value[Atom_Tables::Index(atom, k)]; };
    std::array<float, 7> A{}, a{}, phi{};
    float N2 = 0.0f;
    for (int k = 0; k < na; ++k) {
        A[std::size_t(k)] = V(Amp_Slot(k));
        N2 += A[std::size_t(k)] * A[std::size_t(k)];
        if (k > 0) {
            float& p = V(Amp_Slot(k) + 1);
            p = std::fmod(p, 360.0f);   // the sign kept: -370 gives -10
            phi[std::size_t(k)] = p * DEG;
        }
    }
    Fi = 0.0f;
    const float N = std::sqrt(N2);
    if (N <= 1e-5f) {
        if (!Orbital_Norm_Shown(job, atom)) Show_Error_Message(job, "Zero norm of an orbital, nothing is calculated");
        Fr = 0.0f;
        if (dFr) std::fill(dFr, dFr + NAT_P, 0.0f);
        if (dFi) std::fill(dFi, dFi + NAT_P, 0.0f);
        return;
    }
    for (int k = 0; k < na; ++k) a[std::size_t(k)] = A[std::size_t(k)] / N;
    std::array<float, 4> jl{}, djl{};
    Orbital_Radial(job, pattern, atom, l, s2, std::span<float>(jl.data(), std::size_t(l + 1)),
                   std::span<float>(djl.data(), std::size_t(l + 1)));
    // i^L <j_L> y_LM(u) and i^L d<j_L> y_LM(u) of every entry.
    const float occ = V(19);
    float bracket = 0.0f, dz = 0.0f;
    std::array<float, 7> g{}, gphi{};
    const auto [b, e] = Entries(l);
    for (std::size_t i = b; i < e; ++i) {
        const Real_Gaunt_Entry& t = REAL_GAUNT[i];
        const float sgn = (t.L / 2) % 2 ? -1.0f : 1.0f;
        const float y = Real_Harmonic_Ylmp(t.L, std::abs(t.M), t.M < 0 ? -1 : 1, u);
        const float S = sgn * jl[std::size_t(t.L / 2)] * y * t.G, dS = sgn * djl[std::size_t(t.L / 2)] * y * t.G;
        const std::size_t k = std::size_t(t.k), kp = std::size_t(t.kp);
        if (k == kp) {
            bracket += a[k] * a[k] * S;
            dz += a[k] * a[k] * dS;
            g[k] += 2.0f * a[k] * S;
        } else {
            const float c = std::cos(phi[k] - phi[kp]), s = std::sin(phi[k] - phi[kp]);
            bracket += 2.0f * a[k] * a[kp] * c * S;
            dz += 2.0f * a[k] * a[kp] * c * dS;
            g[k] += 2.0f * a[kp] * c * S;
            g[kp] += 2.0f * a[k] * c * S;
            gphi[k] -= 2.0f * a[k] * a[kp] * s * S;
            gphi[kp] += 2.0f * a[k] * a[kp] * s * S;
        }
    }
    Fr = FOUR_PI * occ * bracket;
    if (!dFr) return;
    dFr[18] = FOUR_PI * bracket;
    float ag = 0.0f;
    for (int j = 0; j < na; ++j) ag += a[std::size_t(j)] * g[std::size_t(j)];
    for (int k = 0; k < na; ++k) {
        dFr[Amp_Slot(k) - 1] = FOUR_PI * occ * (g[std::size_t(k)] - ag * a[std::size_t(k)]) / N;
        if (k > 0) dFr[Amp_Slot(k)] = FOUR_PI * occ * gphi[std::size_t(k)] * DEG;
    }
    dFr[Zeff_Slot(l) - 1] = FOUR_PI * occ * dz;
}

}  // namespace Korvel
