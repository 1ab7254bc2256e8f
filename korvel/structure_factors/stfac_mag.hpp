// The magnetic conventions every magnetic kernel shares and the pieces of
// STFAC_MAG the other magnetic kernels build on.
#pragma once

#include <array>
#include <complex>

#include "state/atom_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_kernels.hpp"

namespace Korvel {

// Operators a magnetic kernel sums at most (2 NS with a time-reversed centre).
inline constexpr int MAX_MAG_OPERATORS = 384;

// The factors of one reflection: propagation vector kv and its sign s_k, the
// Fourier factor c_h, chirality chi, sigma = chi c_h s_k, the operators and
// centric code after a time-reversed centre, the scattering constant p, the
// cell lengths and the cosines of alpha, beta, gamma.
struct Mag_Conventions {
    int kv = 0, ns = 1, icent = 1, nk = 0;
    bool nvk_negative = false;
    float sk = -1.0f, ch = 1.0f, chi = 1.0f, sigma = -1.0f;
    double p = 0.26954200863838196;
    std::array<float, 3> len{1, 1, 1}, cosang{};
};
Mag_Conventions Magnetic_Conventions(const Job_State& job, const Stfac_Args& a, const Mag_Kernel_Options& o);

// The nonzero elements of the cache's magnetic matrices (mag_nz from mag_M).
void Index_Magnetic_Matrices(Stfac_Phase_Cache& c);

// Domains: the reflection of the call (H D in mode "T", else H); the
// position an atom's phases use (D x + t with a translation); a gradient by
// that position taken back to x (D^T d with a translation).
std::array<float, 3> Domain_Reflection(const std::array<float, 3>& H, const Mag_Kernel_Options& o);
std::array<float, 3> Domain_Position(const std::array<float, 3>& x, const Mag_Kernel_Options& o);
std::array<float, 3> Domain_Gradient(const std::array<float, 3>& d, const Mag_Kernel_Options& o);
// Row-major 3 x 3 blocks: X v, and X replaced by X D.
std::array<float, 3> Block_Apply(const float* X, const std::array<float, 3>& v);
void Block_Times_D(float* X, const LTCX_Math::Mat3<float>& D);

// Whether atom A (row of the atom tables) takes part in reflections of kv.
bool Mag_Atom_Passes(const Atom_Tables& at, int A, const Mag_Conventions& mc);

// The <j0> form factor (or the tabulated value) of atom A's magnetic species.
float Magnetic_Form_Factor(const Job_State& job, int pattern, int A, float ss);

// |F_perp|^2 of F (axis components) in the cell frame; with g_re, g_im the
// gradient by the real and imaginary components.
float Magnetic_Interaction(const Mag_Conventions& mc, const std::array<float, 3>& H, float ss,
                           const std::array<std::complex<float>, 3>& F, std::array<float, 3>* g_re = nullptr,
                           std::array<float, 3>* g_im = nullptr);

// The rotated indices H R_s (into ws.hq) and H.t_s (into ws.cyc) of the
// reflection's operators, once per reflection for every atom.
void Mag_Rotate_Indices(const Stfac_Phase_Cache& cache, const Mag_Conventions& mc, const std::array<float, 3>& H,
                        Stfac_Workspace& ws);
// What one atom's phases take: its position as the phases see it, its
// betas, its magnetic phase and its set of magnetic matrices (0-based).
struct Mag_Atom_Phase {
    std::array<float, 3> x{};
    std::array<float, 6> beta{};
    float magph = 0.0f;
    int set = 0;
};
// T_s cos phi_s and T_s sin phi_s of one atom's operators (into ws.cs,
// ws.sn), after Mag_Rotate_Indices.
void Mag_Phase_Factors(const Stfac_Phase_Cache& cache, const Mag_Conventions& mc, const Mag_Atom_Phase& atom,
                       Stfac_Workspace& ws);
// The sums over operators of one atom with its matrix set, after
// Mag_Rotate_Indices: A = sum M C, B = sum M S (row-major 3 x 3, unscaled by
// ICENT) and, with derivatives, the same weighted by h'_q (out[18 + 9 q],
// out[45 + 9 q]).
void Mag_Operator_Sums(const Stfac_Phase_Cache& cache, const Mag_Conventions& mc, const Mag_Atom_Phase& atom,
                       bool derivatives, Stfac_Workspace& ws, float* out);

// STFAC_MAG and its value-only twin: one body. form_factors, when given, is
// the per-atom f_M row of the reflection (atom j of the phase at [j - 1]).
// With `helix`, the moments of the cache are Mr u and Mi v and c_h is 1/2.
void Stfac_Mag_Kernel(Job_State& job, const Stfac_Args& a, float& F2, const Mag_Kernel_Options& o,
                      const float* form_factors, bool allow_derivatives, bool helix = false);

}  // namespace Korvel
