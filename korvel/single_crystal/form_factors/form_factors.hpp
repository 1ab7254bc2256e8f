// Magnetic form factors of single-crystal data: the radial integrals <j_L>
// of orbital densities, the spherical (MPOL) and multipole (MULT) models
// with the dispatcher of the aspherical models, the extinction factors of
// a flipping-ratio reflection and the flipping ratio itself.
#pragma once

#include <array>
#include <bit>
#include <complex>
#include <span>
#include <string_view>
#include <vector>

#include "math/matrix.hpp"
#include "state/bounds.hpp"

namespace Korvel {

struct Job_State;
struct Stfac_Args;

// Magnetic scattering length of one Bohr magneton, in 10^-12 cm.
inline constexpr float MAG_FACTOR = 0.26954200863838196f;
inline constexpr float BOHR_RADIUS = 0.52917725f;

// Derivative buffer of one atom's form factor: element j - 1 is atom parameter j.
using Formf_Derivs = std::span<float, NAT_P>;

// <j_L>(Q) for L = 0, 2, .., Lmax (jl[L/2]) of the squared hydrogen-like
// radial function R_nl with effective charge Zeff, and d<j_L>/dZeff. Both
// arrays are cleared over their whole length first. l >= n or Zeff <= 0
// stop the run.
void HYDROGEN_RADIAL(Job_State& job, int n, int l, int Lmax, float Zeff, float Q, std::span<float> jl,
                     std::span<float> djl);
// The same for the Slater-type function r^n exp(-zeta r), d/dzeta.
void SLATER_RADIAL(int n, int Lmax, float zeta, float Q, std::span<float> jl, std::span<float> djl);
// The tabulated approximation of magnetic species m of pattern n (L = 0..6).
void TABLE_RADIAL(const Job_State& job, int pattern, int species, float s2, std::span<float> jl,
                  std::span<float> djl);

// The magnetic form-factor species of an atom in a pattern: the set-up
// stores it negative for the density models (as it does the scattering
// code of every atom with a special form factor).
int Magnetic_Species(const Job_State& job, int atom, int pattern);

// The spherical model "MPOL": 0.269542 (W0<j0> + W2<j2> + W4<j4> + W6<j6>);
// ff2 = 0. The buffers (both or neither) receive the weights' derivatives.
void MAG_FORMF(const Job_State& job, int pattern, int species, int atom, float s2, float& ff, float& ff2,
               float* G1 = nullptr, float* G2 = nullptr);

// The multipole model "MULT", in Bohr magnetons (not scaled).
void FORMF_MULT(const Job_State& job, int atom, float s2, const LTCX_Math::Vec3<float>& u, float& Fr, float& Fi,
                float* dFr = nullptr, float* dFi = nullptr);

// The orbital models "DIPO", "QUAD", "HXAP" (l = 1, 2, 3), in Bohr
// magnetons; phases are reduced modulo 360 in the atom table. Fi = 0.
void Orbital_Model(Job_State& job, int pattern, int atom, int l, float s2, const LTCX_Math::Vec3<float>& u,
                   float& Fr, float& Fi, float* dFr = nullptr, float* dFi = nullptr);
// An orbital model reduced to its angular part: F(v) = sum_i K_i y_i(v)
// over the real harmonics y_i of even order L <= 2l (index L(L-1)/2 + L + M),
// with dK[p] the derivatives of K by parameter slot[p]. Radial integrals
// and amplitudes depend on the reflection only, so callers form these once
// per atom and reflection and evaluate the harmonics per operator.
// K and the rows of dK hold zeros after their n terms up to a whole number
// of fours.
struct Orbital_Coefficients {
    int l = 0, n = 0, np = 0;
    bool zero = false;   // amplitudes of zero norm: nothing is calculated
    std::array<float, 28> K{};
    std::array<std::array<float, 28>, 15> dK{};
    std::array<int, 15> slot{};
};
inline int Orbital_Terms(int l) { return l == 1 ? 6 : l == 2 ? 15 : 28; }
void Orbital_Prepare(Job_State& job, int pattern, int atom, int l, float s2, Orbital_Coefficients& o);
// The same in two steps: the angular part, which depends on the atom's Occ,
// amplitudes and phases alone (K = <j_L> A, the derivatives by Occ <j_L> A0,
// by Zeff d<j_L>/dZeff A, by the others <j_L> D[p]), and its combination with
// the radial integrals of a reflection. A caller may keep the angular part
// while the slots it was formed from keep their values.
struct Orbital_Angular {
    int atom = 0, l = 0, n = 0, np = 0;
    bool zero = false;
    std::array<float, 28> A{}, A0{};
    std::array<std::array<float, 28>, 15> D{};
    std::array<float, 14> key{};   // the slots 19.. it was formed from
};
void Orbital_Angular_Part(Job_State& job, int atom, int l, Orbital_Angular& g);
bool Orbital_Angular_Current(const Job_State& job, int atom, int l, const Orbital_Angular& g);
// Without `derivatives` only K (dK is left as it was).
void Orbital_Combine(const Orbital_Angular& g, const float* jl, const float* djl, Orbital_Coefficients& o,
                     bool derivatives = true);
// The half order L/2 of term i (index L(L-1)/2 + L + M, L even up to 6).
inline int Term_Half_Order(int i) { return i < 1 ? 0 : i < 6 ? 1 : i < 15 ? 2 : 3; }
// The real harmonics y_i(v) of even order up to Lmax (v need not be unit).
void Orbital_Harmonics(int Lmax, const LTCX_Math::Vec3<float>& v, std::span<float> y);
// 1 / sqrt(s) for s > 0 to the last bits of a float, without a library call
// (so loops over vector lanes calling it vectorise): the exponent halved on
// the bits, then three Newton steps.
[[gnu::always_inline]] inline float Inv_Sqrt_Lane(float s) {
    float y = std::bit_cast<float>(0x5f3759df - (std::bit_cast<int>(s) >> 1));
    const float h = 0.5f * s;
    y *= 1.5f - h * y * y;
    y *= 1.5f - h * y * y;
    y *= 1.5f - h * y * y;
    return y;
}
// <j_L>, L = 0..2l, and d<j_L>/dZeff of an orbital atom's radial model.
void Orbital_Radial(Job_State& job, int pattern, int atom, int l, float s2, std::span<float> jl, std::span<float> djl);

// The sp-hybrid model "DISP": complex, in Bohr magnetons.
void FORMF_DISP(Job_State& job, int atom, float s2, const LTCX_Math::Vec3<float>& u, float& Fr, float& Fi,
                float* dFr = nullptr, float* dFi = nullptr);
// <j1> of R_s R_p (Slater functions r^n exp(-zeta r), or hydrogen-like
// functions with principal numbers ns and np) and its derivatives by the
// p and s exponents.
struct Sp_Overlap {
    float j1 = 0.0f, dj_p = 0.0f, dj_s = 0.0f;
};
Sp_Overlap SP_OVERLAP(Job_State& job, int np, int ns, bool slater, float Zp, float Zs, float Q);

// The aspherical models by the atom's keyword; v is the unit scattering
// vector in the atom's local frame. re and im are scaled by 0.269542 (a
// keyword without a model leaves the caller's values, scaled).
void FORMF_MODEL(Job_State& job, int pattern, int atom, float s2, const LTCX_Math::Vec3<float>& v, float& re,
                 float& im, float* G1 = nullptr, float* G2 = nullptr);

// Extinction factors y+, y- and ysf of a flipping-ratio reflection with
// their derivatives: dEp/dEm/dEs by Ext1..Ext6, dF = (dy+/dAM, dy+/dBM,
// dy-/dAM, dy-/dBM, dysf/dAM, dysf/dBM).
struct Flipr_Extinction {
    float yp = 1.0f, ym = 1.0f, ysf = 1.0f;
    std::array<float, 6> dEp{}, dEm{}, dEs{}, dF{};
    // dy+/dAN, dy+/dBN, dy-/dAN, dy-/dBN, dysf/dAN, dysf/dBN (every model).
    std::array<float, 6> dN{};
};
// The nuclear (AN + i BN) and magnetic (AM + i BM) structure factors of a
// flipping-ratio reflection.
struct Flipr_Amplitudes {
    float AN = 0.0f, BN = 0.0f, AM = 0.0f, BM = 0.0f;
};
void FLIPR_EXTINCTION(const Job_State& job, int pattern, int reflection, int phase, const std::array<float, 3>& hkl,
                      float s2, const Flipr_Amplitudes& F, Flipr_Extinction& e);

// The work tables of FLIPR, one per thread: per atom the derivatives of its
// magnetic and of its nuclear amplitude by each of its 64 parameters.
// Grown, never shrunk, so a thread's reflections allocate nothing after the
// first.
struct Flipr_Work {
    std::vector<std::complex<float>> dFM, dFN;   // natm x NAT_P each
    std::array<float, NAT_P> G1{}, G2{}, sr{}, si{};
    Orbital_Coefficients orbital;
    // Per atom of the phase the angular part of its orbital model, and the
    // radial integrals of the last orbital atom (atoms of one radial
    // function share them at a reflection).
    std::vector<Orbital_Angular> angular;
    struct Radial_Key {
        int pattern = 0, kind = 0, l = 0, species = 0;
        float zeff = 0.0f, s2 = -1.0f;
        bool operator==(const Radial_Key&) const = default;
    } radial_key;
    std::array<float, 4> jl{}, djl{};
    // The operators in vector lanes (`stride` of them, padded with zeros):
    // rows of one reflection (rotated indices, h.t, the frame matrices) and
    // of one atom (its phase factors, terms and harmonics).
    std::vector<float> lanes;
    int stride = 0;
    // The cell matrix and operators the frame rows were formed from, and
    // the row stride then (0: none formed).
    std::vector<float> frame_key;
    int frame_stride = 0;
};

// The flipping ratio R of reflection a.IREF of phase a.IPH in pattern
// a.IPAT, with its stores and derivatives (Stfac_Args names the phase's
// operators, atoms and centric factor).
void FLIPR(Job_State& job, const Stfac_Args& a, float& R, Flipr_Work& w);

// The magnetisation-density Fourier coefficient of reflection a.HKL of the
// phase, in Bohr magnetons: out = (modulus, phase in radians; a weak
// coefficient keeps the phase given), ab = (A, B) when given.
void DENSITY_FCOEF(Job_State& job, const Stfac_Args& a, std::array<float, 2>& out, std::array<float, 2>* ab = nullptr);

// A message that does not stop the run: between lines of stars in the
// listing and in the job's error box titled "Error Message".
void Show_Error_Message(Job_State& job, std::string_view text);

}  // namespace Korvel
