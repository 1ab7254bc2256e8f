// The structure-factor kernels of the other phase descriptions. Each takes
// the common arguments (stfac_contract.hpp); kernels with two results give
// the nuclear and the magnetic part.
#pragma once

#include <array>
#include <complex>
#include <optional>

#include "structure_factors/stfac_crystal.hpp"

namespace Korvel {

// The optional arguments of the magnetic kernels.
struct Mag_Kernel_Options {
    bool chirality = false;
    std::optional<LTCX_Math::Mat3<float>> domain_matrix;
    std::optional<std::array<float, 3>> domain_translation;
    char domain_mode = ' ';
    int kvec = 0;
};

void STFAC_RIGID(Job_State& job, const Stfac_Args& a, float& F2);
void STFAC_MODES(Job_State& job, const Stfac_Args& a, float& F2);
// A displacively modulated phase (Jbt +-15): the crystal structure factor
// averaged over the cells of the commensurate supercell (prepared with the
// phase), each atom displaced by its waves (slots 12 + 7w .. 18 + 7w, w = 1 to
// Nki: R, I along the axes in angstrom, and the wave's phase); AMPFAC and
// MULTFAC as STFAC_CRYSTAL applies them, so an unmodulated phase gives its F2.
void MOD_STFAC(Job_State& job, const Stfac_Args& a, float& F2);
// The denominator q of a component (1 for an integer within 1e-5), by the
// first n = 1..500, q = 2..1000 with |n/q - |c|| < 0.001; 0 when none fits.
int Mod_Denominator(float component);
// The structural propagation vectors of a modulated phase (half of them
// when the second half are the negatives).
int Mod_Vectors(const Job_State& job, int phase);
// N: the least common multiples of the denominators of the first nk
// vectors along each axis (magnetic vectors left out). False, with the
// vector and component, when a component has no denominator.
bool MOD_SUPERCELL(const Job_State& job, int phase, int nk, std::array<int, 3>& N, int* bad_vector = nullptr,
                   int* bad_component = nullptr);
// The displacement (cell fractions) of atom A under operator s in cell
// (l1, l2, l3).
void MOD_DISPLACEMENT(const Job_State& job, std::array<float, 3>& u, int phase, int A, int s, int l1, int l2, int l3);
// At most this many cells in a modulated phase's supercell.
inline constexpr long long MAX_MOD_CELLS = 1000000;
// The wave phases of a modulated phase are tabulated up to this many values.
inline constexpr long long MAX_MOD_TABLE = 8000000;
// The supercell of a modulated phase into its cache; refuses (naming the
// vector and component, or the atom and wave) a failed fraction search, a
// supercell above MAX_MOD_CELLS and waves naming sets or vectors the phase
// lacks.
bool Prepare_Modulated_Phase(Job_State& job, int phase);
void STFAC_MAG(Job_State& job, const Stfac_Args& a, float& F2, const Mag_Kernel_Options& o = {});
// The value-only twin: no derivatives; f_M of atom j from form_factors[j - 1]
// when given (the search's per-reflection table), else evaluated.
void STFAC_MAG_ND(Job_State& job, const Stfac_Args& a, float& F2, const float* form_factors = nullptr,
                  const Mag_Kernel_Options& o = {});
void STFAC_MAG_BASIS(Job_State& job, const Stfac_Args& a, float& F2, const Mag_Kernel_Options& o = {});
// STFAC_MAG_BASIS_ND: the value-only twin (f_M from form_factors as above).
void STFAC_MAG_BASIS_ND(Job_State& job, const Stfac_Args& a, float& F2, const float* form_factors = nullptr,
                        const Mag_Kernel_Options& o = {});
// With `interaction`, also AMPFAC (F - (F.e) e) for the unit scattering
// vector e, in the axis components of Mhv.
void STFAC_MAG_HELIX(Job_State& job, const Stfac_Args& a, float& F2, const Mag_Kernel_Options& o = {},
                     std::array<std::complex<float>, 3>* interaction = nullptr);
// ihkl: the integer indices (the phase of a satellite leaves out k); kvec
// not 0: the propagation-vector number in place of IHKL.
void STFAC_CONICAL(Job_State& job, const Stfac_Args& a, const std::array<int, 3>& ihkl, float& F2, int kvec = 0);
// Both parts of a Shubnikov phase in one pass; the reflection's kind from
// IHKL (0 nuclear, 2 both, else magnetic). _SA: the same reentrant routine
// under the name the annealing calls.
void STFAC_CRYSTAL_MAG(Job_State& job, const Stfac_Args& a, float& F_nuc, float& F_mag,
                       const Mag_Kernel_Options& o = {});
void STFAC_CRYSTAL_MAG_SA(Job_State& job, const Stfac_Args& a, float& F_nuc, float& F_mag,
                          const Mag_Kernel_Options& o = {});
// The two parts of a reflection's result.
struct Stfac_Parts {
    float nuclear = 0.0f, magnetic = 0.0f;
};
// Runs a magnetic route entry (Mag, Mag_Basis, Mag_Helix, Conical,
// Crystal_Mag, Nuc_Mag_Modes) on `a`; ihkl are the integer indices (the cone's phase).
// False for any other kernel, which the caller runs itself.
bool Run_Magnetic_Kernel(Job_State& job, Stfac_Kernel kernel, const Stfac_Args& a, const std::array<int, 3>& ihkl,
                         Stfac_Parts& result, const Mag_Kernel_Options& o = {});
// A Jbt -6 phase: STFAC_CRYSTAL_MAG on the prepared structure of its
// structural, occupational and magnetic mode amplitudes (moments of atoms
// whose slot 12 is above 1 given as modulus and angles, without magnetic
// modes); the derivatives of atom quantities without a code of their own go
// to the refined amplitudes, the phase angle by the arc sine rule.
// _ND: the value-only twin of the search (no derivatives, no phase angle).
void STFAC_NUC_MAG_MODES(Job_State& job, const Stfac_Args& a, float& F_nuc, float& F_mag,
                         const Mag_Kernel_Options& o = {});
void STFAC_MAG_MODES_ND(Job_State& job, const Stfac_Args& a, float& F_nuc, float& F_mag,
                        const Mag_Kernel_Options& o = {});

}  // namespace Korvel
