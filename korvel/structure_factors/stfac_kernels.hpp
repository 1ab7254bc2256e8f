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
void MOD_STFAC(Job_State& job, const Stfac_Args& a, float& F2);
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
