// Form factor of an atom whose density is a sum of symmetry-adapted
// harmonics: sum_j P_j Y_j(u') j_l(Q rho) i^l, scaled by 2 sqrt(pi) K f_X.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/reflections.hpp"
#include "math/harmonics.hpp"
#include "math/radial_integrals.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/formf_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/scattering_factor.hpp"

namespace Korvel {

namespace {

// Evaluates one atom's complex scattering factor by adding angular harmonics weighted by radial
// Bessel values. The code picks the atom's description, fetches the species factor, turns the
// scattering vector into the description's local axes, then sums the terms into S = Sr + i Si. The
// factor is S times a complex scale. The terms and the slope of S are kept, so that the
// derivatives at the end reuse them without a second evaluation.
constexpr double PI = 3.14159265358979323846;
constexpr double TWO_SQRT_PI = 3.5449077018110320546;
constexpr int MAX_L = 19;

// i^l as (re, im).
std::array<float, 2> I_Power(int l) {
    // The second modulo keeps the case in 0 to 3 for a negative l too; l = 6 gives case 2, so i^6
    // = -1.
    switch (((l % 4) + 4) % 4) {
    case 0: return {1, 0};
    case 1: return {0, 1};
    case 2: return {-1, 0};
    default: return {0, -1};
    }
}

}  // namespace

// The outputs first get the neutral answer, factor (1, 0) and zero derivatives, so an early return
// leaves them defined. Slots are numbered from 1 while the derivative spans start at 0.
void FORMF_SASH(const Job_State& job, const Special_Atom& at, const std::array<float, 3>& hr, float& fr, float& fi,
                std::span<float, NAT_P> dfr, std::span<float, NAT_P> dfi) {
    const int pattern = at.pattern, phase = at.phase, species = at.species, atom = at.atom;
    const float ss = at.ss;
    std::fill(dfr.begin(), dfr.end(), 0.0f);
    std::fill(dfi.begin(), dfi.end(), 0.0f);
    fr = 1.0f;
    fi = 0.0f;
    const int set = job.atoms.Spc[std::size_t(atom - 1)];
    if (set < 1 || set > job.formf.N_Sash) return;
    const Sash_Description& d = job.formf.Sash[std::size_t(set - 1)];
    const int n = std::min(d.N_Harm, 12);
    const bool ylmp = d.Kind == "ylmp";
    const auto slot = [&](int q) { return job.atoms.value[Atom_Tables::Index(atom, q)]; };
    const float Q = float(4 * PI * std::sqrt(double(ss)));
    // The X-ray (or electron) factor of the species.
    const int k = -species;
    float fX = 1.0f, fpp = 0.0f;
    if (k >= 1 && k <= N_SPE) {
        const bool electrons = std::abs(job.phase.In_Pattern(phase, pattern).Jtyp) == 4;
        fX = Scattering_Factor(job.formf, pattern, k, job.patt.pattern[std::size_t(pattern - 1)].Nsc, electrons, ss,
                               true)
                 .f;
        fpp = job.formf.Species(k, pattern).Dfpp;
    }
    const double rho = slot(19), K = slot(20);
    // The scale without K: slot 20 stays finite at K = 0.
    const float sr = float(TWO_SQRT_PI * fX), si = float(TWO_SQRT_PI * fpp);
    // The scale is complex because f'' is its imaginary part: cr + i ci = K (sr + i si). Without a
    // valid species it stays at fX = 1 and fpp = 0.
    const float cr = float(K * sr), ci = float(K * si);
    const double x = double(Q) * rho;
    // Direction of the scattering vector in the set's local axes.
    const auto u = LTCX_Reflections_Utilities::Unit_Cart_Hklr(hr, job.crystal.phase[std::size_t(phase - 1)].Cell);
    LTCX_Math::Vec3<float> ul{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ul[std::size_t(i)] += d.Matrix[std::size_t(i)][std::size_t(j)] * u[std::size_t(j)];
    std::array<double, MAX_L + 1> jl{}, djl{};
    int lmax = 0;
    // This bound on l sizes the Bessel set for all harmonics at once. The clamp keeps it inside
    // the arrays of MAX_L + 1 entries; the loop below skips an l outside 0 to MAX_L, whose term
    // and derivative stay 0.
    for (int h = 0; h < n; ++h) lmax = std::max(lmax, std::clamp(d.Indices[std::size_t(h)][0], 0, MAX_L));
    int nm = 0;
    LTCX_Harmonic_Functions::Spherical_Bessel_Set(lmax, x, nm, jl, djl);
    // Orders the recurrence did not reach (below 1e-200) stay 0.
    float Sr = 0, Si = 0, Dr = 0, Di = 0;   // S and its slope by x
    std::array<std::array<float, 2>, 12> term{};   // Y_j j_l i^l
    for (int h = 0; h < n; ++h) {
        const auto& ix = d.Indices[std::size_t(h)];
        const int l = ix[0];
        if (l < 0 || l > MAX_L) continue;
        const float Y = ylmp ? LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(l, ix[1], ix[2], ul)
                             : LTCX_Harmonic_Functions::Cubic_Harmonic_Vec(l, ix[1], ul);
        const std::array<float, 2> il = I_Power(l);
        const float P = slot(21 + h);
        term[std::size_t(h)] = {float(Y * il[0] * jl[std::size_t(l)]), float(Y * il[1] * jl[std::size_t(l)])};
        Sr += P * term[std::size_t(h)][0];
        Si += P * term[std::size_t(h)][1];
        Dr += float(P * Y * il[0] * djl[std::size_t(l)]);
        Di += float(P * Y * il[1] * djl[std::size_t(l)]);
    }
    // Complex product (cr + i ci)(Sr + i Si). The value is complete here, before the derivative
    // gate can return.
    fr = cr * Sr - ci * Si;
    fi = ci * Sr + cr * Si;
    const bool deriv = job.codes.NUM_LSQ_PARAMS != 0 && std::abs(job.kvc.Cry) < 2 &&
                       !job.codes.Fixed_Structure[std::size_t(phase - 1)];
    if (!deriv) return;
    const auto refined = [&](int q) { return job.atoms.number[Atom_Tables::Index(atom, q)] != 0; };
    // (a + i b)(c + i e) into slot q.
    const auto put = [&](int q, float a, float b, float c, float e) {
        if (!refined(q)) return;
        dfr[std::size_t(q - 1)] = a * c - b * e;
        dfi[std::size_t(q - 1)] = b * c + a * e;
    };
    // The argument is x = Q rho, so the slope by rho is Q times the slope by x.
    put(19, cr, ci, Q * Dr, Q * Di);
    put(20, sr, si, Sr, Si);
    for (int h = 0; h < n; ++h) put(21 + h, cr, ci, term[std::size_t(h)][0], term[std::size_t(h)][1]);
}

}  // namespace Korvel
