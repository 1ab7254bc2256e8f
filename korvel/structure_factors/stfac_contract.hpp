// What every structure-factor kernel shares: its arguments, its workspace,
// the derivative gate and sign, and the one choice of kernel by structure
// type and caller.
//
// A kernel computes one reflection of one phase in one pattern. It reads
// the job tables and the phase's prepared cache, writes only its own
// reflection's entries (ASFA, BSFA, FHASEN, Mhv) and adds into the
// derivative span its caller passes, so a caller may run reflections on
// several threads, each with its own workspace and derivative vector.
// Kernels set no error state and write no message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/scattering_factor.hpp"

namespace Korvel {

// Scratch of one thread's kernel calls, sized once for the largest phase
// (Size_Stfac_Workspace), so a call allocates nothing.
struct Stfac_Workspace {
    int max_atoms = 0;
    // Per atom: cosine and sine sums, weights.
    std::vector<float> C1, C2, S1, S2, u, v;
    // Per atom the weights without the occupancy (the occupancy derivative
    // of an atom with Occ 0 stays finite).
    std::vector<float> u0, v0;
    // Per atom and slot: K[(j - 1) * NAT_P + (q - 1)], the four derivative
    // sums of the operator loop.
    std::vector<float> K1, K2, K3, K4;
    // Rotated indices per operator of the current reflection.
    std::vector<std::array<float, 3>> hr;
    std::array<std::vector<float>, 3> hq;   // the same, component by component
    std::array<Species_Factor, N_SPE> species{};   // the pattern's species at this reflection
    // Per operator of the current atom: exponent, phase in cycles, then the
    // anisotropic factor, cosine and sine.
    std::vector<float> arg, cyc, T, cs, sn;
    // The operator sums of plain atoms formed with the atoms in the vector
    // lanes: [m * max_atoms + j], m the 20 sums of one atom.
    std::vector<float> lane_sums;
    int lane_stride = 0;   // max_atoms padded to whole vectors
    std::array<float, NAT_P> dfr{}, dfi{};
    // Magnetic kernels: per atom the operator sums kept for the derivative
    // pass (MAG_STRIDE each).
    std::vector<float> mag;
    // Per operator of the current atom the eight weighted terms of the
    // magnetic sums (C, S, h'_q C, h'_q S), operators outer.
    std::vector<float> mag_terms;
    // Per atom a row a kernel keeps for its derivative pass.
    struct alignas(8) Atom_Row {
        float v[64];
    };
    std::vector<Atom_Row> atom_pass;
};
inline constexpr int MAG_STRIDE = 80;
inline constexpr int LANE_SUMS = 20;   // lane_sums per atom
// The hot lane passes carry a clone for AVX2 beside the portable one. Not
// for FMA: without fused multiply-adds and with nothing reassociated both
// clones give the same bits (KORVEL_NO_SIMD_CLONES builds the portable one
// alone, to check that). Clang builds the portable one alone too: it refuses
// the vector helpers in the portable clone, where their vectors would cross
// a call, before it inlines them.
#if defined(KORVEL_NO_SIMD_CLONES) || defined(__clang__)
#define KORVEL_SIMD_CLONES
#else
#define KORVEL_SIMD_CLONES [[gnu::target_clones("avx2", "default")]]
#endif
// No trapping assumed in a lane loop, so that its selects may be vector
// blends: GCC's option for one function; Clang assumes it by default.
#if defined(__clang__)
#define KORVEL_NO_TRAPPING_MATH
#else
#define KORVEL_NO_TRAPPING_MATH [[gnu::optimize("no-trapping-math")]]
#endif
// Rows of atoms in the vector lanes are padded to whole vectors of 8.
inline constexpr int LANE_PAD = 8;
inline int Lane_Padded(int n) { return (n + LANE_PAD - 1) / LANE_PAD * LANE_PAD; }
void Size_Stfac_Workspace(Stfac_Workspace& ws, int max_atoms, int max_operators);

// A special atom in one reflection: its pattern, phase, species (a
// negative code) and row of the atom tables, and (sin(theta)/lambda)^2.
struct Special_Atom {
    int pattern = 1, phase = 1, species = 0, atom = 0;
    float ss = 0.0f;
};

// The complex form factor (fr, fi) of a special atom (objects, harmonic
// atoms) at the rotated indices hr, with its derivatives with respect to
// slots 19..64 (dfr[q - 1], dfi[q - 1]; the others are left alone).
class Special_Form_Factor {
public:
    virtual ~Special_Form_Factor() = default;
    virtual void Evaluate(const Special_Atom& at, const std::array<float, 3>& hr, float& fr, float& fi,
                          std::span<float, NAT_P> dfr, std::span<float, NAT_P> dfi) const = 0;
};

// The common arguments of a kernel call (the names of the contract).
struct Stfac_Args {
    int IPAT = 1, IREF = 1, IPH = 1;
    int NS = 1, Nat = 0, IOFF = 0, ICENT = 1;
    std::array<float, 3> HKL{};
    float SS = 0.0f;                 // (sin(theta)/lambda)^2
    bool NO_FPP = false;             // f'' taken as 0, no derivatives
    std::span<float> DERIV;          // DERIV(p) is DERIV[p - 1]; only added to
    Stfac_Workspace* work = nullptr; // the calling thread's workspace
    // Form factors of special atoms; without one they scatter as (1, 0)
    // (the preparation step then notes their routines as not built).
    const Special_Form_Factor* special = nullptr;
    // The value-only kernels: f of atom j of the phase at this reflection
    // (f' included) from form_factors[j - 1], the row of the prepared
    // atom-by-reflection table; null: evaluated from the species.
    const float* form_factors = nullptr;
};

// The arguments of phase `phase` from PHASE_FLAGS (NS, Nat, IOFF, ICENT).
Stfac_Args Phase_Args(const Job_State& job, int pattern, int phase);
// Atoms of the phases before `phase`.
int Atom_Offset(const Job_State& job, int phase);

// The phase computes nuclear and magnetic structure factors in one call.
inline bool NUC_MAG_PH(const Job_State& job, int phase) {
    const Stfac_Codes& c = job.stfac.phase[std::size_t(phase - 1)];
    return (std::abs(c.Jbt) == 10 && c.Isy == 2) || c.Jbt == -6 || std::abs(c.Jbt) == 7;
}

// Derivatives are formed only when something is refined in a cycle run,
// the phase's structure is not fixed and the call is not the final one.
inline bool Derivative_Gate(const Job_State& job, const Stfac_Args& a, bool tests_fixed = true) {
    return job.codes.NUM_LSQ_PARAMS != 0 && std::abs(job.kvc.Cry) < 2 && !a.NO_FPP && !a.DERIV.empty() &&
           !(tests_fixed && job.codes.Fixed_Structure[std::size_t(a.IPH - 1)]);
}
// Crystal-type kernels use the sign of a slot's multiplier (0 counts as
// positive), magnetic kernels its value.
inline float Crystal_Derivative_Sign(float atcode) { return atcode >= 0.0f ? 1.0f : -1.0f; }
inline float Magnetic_Derivative_Factor(float atcode) { return atcode; }

// ------------------------------------------------------------ dispatch

enum class Stfac_Kernel {
    None,               // nothing for this part
    Not_Served,         // the caller has no kernel for the structure type
    Profile_Matching,   // FF keeps its value
    Crystal, Rigid, Modes, Mod_Stfac,
    Mag, Mag_Basis, Mag_Helix, Conical,
    Crystal_Mag, Nuc_Mag_Modes,
};
std::string_view Kernel_Name(Stfac_Kernel k);

enum class Stfac_Caller {
    Constant_Wavelength, Pseudo_Voigt, Time_Of_Flight, Energy_Dispersive,
    Single_Crystal, Laue, Monte_Carlo, Final_Output,
    Global_Search,      // the cost of a trial configuration (values only)
};
std::string_view Caller_Name(Stfac_Caller c);

// What the reflection is: a satellite of a propagation vector (IHKL not 0);
// the phase has magnetic matrix sets and no propagation vector (k = 0); the
// reflection's vector is a magnetic one and the phase has matrix sets.
struct Stfac_Reflection_Kind {
    bool satellite = false;
    bool magnetic_k0 = false;
    bool magnetic_vector = false;
};

// The kernels of one reflection: the nuclear (or only) part and the
// magnetic part; a combined kernel is the nuclear entry with magnetic None.
struct Stfac_Route {
    Stfac_Kernel nuclear = Stfac_Kernel::None;
    Stfac_Kernel magnetic = Stfac_Kernel::None;
    bool Served() const { return nuclear != Stfac_Kernel::Not_Served; }
};

Stfac_Route Select_Stfac_Kernel(Stfac_Caller caller, const Stfac_Codes& codes, const Stfac_Reflection_Kind& kind = {});
// Whether the caller serves the structure type at all (any reflection).
bool Stfac_Served(Stfac_Caller caller, const Stfac_Codes& codes);
// The caller of the reflections of pattern n (from its job line, data kind
// and calculation mode).
Stfac_Caller Pattern_Caller(const Job_State& job, int pattern);
// The pattern runs on the pseudo-Voigt routines (calculation modes 10 to 18):
// optimisation on and every phase contributing to it of code 7.
bool Pseudo_Voigt_Pattern(const Job_State& job, int pattern);
// The profile codes the routines of each kind of powder pattern compute,
// by the beams of the codes' table (state/profile_codes.hpp; the time-of-
// flight shapes have a rise and decay no angle-dispersive routine sets).
// Every code for the other callers, which draw no profile.
bool Profile_Code_Served(Stfac_Caller caller, int npr);
// Refuses, before the first cycle, a phase whose structure type the caller of
// a pattern it contributes to does not serve, or whose profile code the
// pattern's routines do not compute: names the phase's line (and the job
// line when the phase takes the pattern's code) and ends the run.
void CHECK_STFAC_SERVICE(Job_State& job);

// ------------------------------------------------------ per-phase caches

// Cleared for all phases at the start of every cycle, for the evaluated
// phase by the cost function, and by the control-file initialisation.
void Clear_Structure_Caches(Job_State& job);
void Clear_Structure_Cache(Job_State& job, int phase);

}  // namespace Korvel
