// The crystal structure factor of free atoms (STFAC_CRYSTAL) and the atom x
// operator sum that the other crystal-type kernels share.
#pragma once

#include <atomic>
#include <cmath>

#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

// Gathers the operators and atoms of a phase once per cycle (a no-op while
// its structure-ready flag is set); called before a reflection loop, on one
// thread.
void PREPARE_STFAC_PHASE(Job_State& job, int phase);
// Its magnetic part (a no-op for a phase without magnetic atoms or while the
// moments-converted flag is set): moments, reduced MagPh written back into
// the atom tables, magnetic matrices; refuses impossible limits, naming the
// phase and atom.
void Prepare_Magnetic_Phase(Job_State& job, int phase);
// The kernels' one way to their phase's cache: a caller that skipped the
// preparation step gets it here, once, whichever thread comes first (with
// `moments`, the magnetic part too).
const Stfac_Phase_Cache& Prepared_Phase_Cache(Job_State& job, int phase, bool moments = false);
// The ready flags are read outside the preparation lock by other threads:
// set with release once what they guard is whole, read with acquire.
inline bool Ready_Flag(bool& flag) { return std::atomic_ref<bool>(flag).load(std::memory_order_acquire); }
inline void Publish_Flag(bool& flag) { std::atomic_ref<bool>(flag).store(true, std::memory_order_release); }

// The eight phase-wide sums of one reflection.
struct Crystal_Sums {
    double a = 0, b = 0, c = 0, d = 0, e = 0, g = 0, h = 0, i = 0;
};

// The sum over atoms and operators of one reflection for the atoms of
// `cache`: per atom j the cosine and sine sums and weights in ws (and with
// `derivatives` its derivative sums K1..K4), and the phase-wide sums.
// `ops` operators of the cache are summed (the atom's own range inside).
// With `only` (0-based atom indices) just those atoms are summed, each
// exactly as in the whole sum, so their per-atom entries in ws can replace
// kept ones.
Crystal_Sums Crystal_Atom_Operator_Sum(const Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a,
                                       bool derivatives, std::span<const int> only = {});

// The weights of an atom at one reflection: f and f'' by its isotropic
// factor tiso = Isotropic_Factor(Biso, SS) (u0, v0), then by its occupancy (u, v).
struct Atom_Weights {
    float u, v, u0, v0;
};
inline float Isotropic_Factor(float Biso, float SS) { return std::exp(-Biso * SS); }
inline Atom_Weights Crystal_Atom_Weights(const Stfac_Atom& at, float f, float fpp, float tiso) {
    const float u0 = f * tiso, v0 = fpp * tiso;
    return {at.Occ * u0, at.Occ * v0, u0, v0};
}

// One atom of a value-only sum (a.form_factors given) at n reflections at
// once: per reflection i its cosine and sine sums C[i], S[i] and weights
// u[i], v[i], bit for bit those Crystal_Atom_Operator_Sum leaves in the
// workspace. h, k, l, ss (indices, (sin(theta)/lambda)^2) and f (the atom's
// f) per reflection. False, nothing written, for an atom with a special
// form factor or its own range of operators (Crystal_Atom_In_Lanes false).
struct Atom_Reflection_Rows {
    int n = 0;
    const float *h = nullptr, *k = nullptr, *l = nullptr, *ss = nullptr, *f = nullptr;
    float *C = nullptr, *S = nullptr, *u = nullptr, *v = nullptr;
};
bool Crystal_Atom_In_Lanes(const Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a, int j);
bool Crystal_Atom_Reflections(const Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a, int j,
                              const Atom_Reflection_Rows& rows);

struct Crystal_Result;

// The derivatives of F2 (the reflection's result r: its sums, A, B, mean
// and multiplier) with respect to the atom slots of atom j of the sums
// (g[q - 1] for slots 1..5 and 13..last_slot; the others untouched), as
// Crystal_Derivatives adds them.
void Crystal_Atom_Gradient(const Stfac_Workspace& ws, int j, const Crystal_Result& r, float SS, int last_slot,
                           std::span<double, NAT_P> g);

// Adds to a.DERIV the derivatives of F2 = M |F|^2 (averaged: M/2 (|F|^2 +
// |F_m|^2), else M |A + iB|^2) of the result r from the sums left in the
// workspace.
void Crystal_Derivatives(const Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a,
                         const Crystal_Result& r);

// FHASEN of the reflection, the phase of A + iB in [0, 2 pi), when the
// pattern's Fourier output or the run's Rpa asks for it.
void Store_Nuclear_Phase(Job_State& job, const Stfac_Args& a, double A, double B);

// One reflection's F2 of the atoms of `cache` (the stored parts added, or
// ASFA, BSFA stored; FHASEN), with what its derivatives need.
struct Crystal_Result {
    Crystal_Sums s;
    double A = 0, B = 0;
    bool averaged = true;
    float M = 1, F2 = 0;
};
Crystal_Result Crystal_Sum_F2(Job_State& job, const Stfac_Phase_Cache& cache, const Stfac_Args& a, bool derivatives);
// The same from sums already formed (the value-only kernels and the search's
// kept per-atom sums). |F(h)|^2 itself in place of the Friedel mean for |Irf|
// 4: by the type of data below 2, or for the value-only kernels (value_only)
// by |iPow| below 2 (clusters of powder intensities keep the mean).
Crystal_Result Crystal_F2_Of_Sums(Job_State& job, const Stfac_Args& a, const Crystal_Sums& sums,
                                  bool value_only = false);

// The equivalent positions and rotated betas of the cache's atoms (pos,
// beta, n_ops) from its operators; the second form redoes atom j (0-based)
// alone, after its entry in c.atoms changed.
void Fill_Equivalent_Positions(Stfac_Phase_Cache& c);
void Fill_Equivalent_Positions(Stfac_Phase_Cache& c, int j);
// Atom j (0-based) of a prepared phase read again from the atom tables
// (mode-displaced for a symmetry-mode phase) with its equivalent positions:
// a search's move of one atom without preparing the whole phase.
void Refresh_Cache_Atom(Job_State& job, int phase, int j);

// The one builder of mode-displaced positions: atom A (row of the atom
// tables) of `phase` plus, for every vector-mode record of the phase whose
// atom label is A's, coefficient x displacement x amplitude (phase parameter
// 97 + mode number of pattern 1), in record order. With `derivatives`, the
// refined amplitudes that move A are appended there, one entry per
// amplitude (its records' coefficient x displacement summed).
std::array<double, 3> Mode_Displaced_Position(const Job_State& job, int phase, int A,
                                              std::vector<Mode_Derivative>* derivatives = nullptr);
// The entry of amplitude m (phase parameter slot k of the phase
// parameters) in an atom's list derivatives[first ..): found, or appended
// when the amplitude is refined; null when it is not.
Mode_Derivative* Mode_Entry(const Job_State& job, std::vector<Mode_Derivative>& derivatives, std::size_t first, int m,
                            std::size_t k);
// A nuclear and magnetic mode phase (Jbt -6): Occ of atom A plus, for every
// occupational record naming A, Occ_funct x its amplitude (phase parameter
// 97 + N_amplitudes + N_magnetic_amplitudes + No); the refined amplitudes
// appended to `derivatives` as above (t[0] the occupancy per amplitude).
double Mode_Occupancy(const Job_State& job, int phase, int A, std::vector<Mode_Derivative>* derivatives = nullptr);
// The phase's positions whole, atoms in parallel above a size threshold
// (each writes its own entry, so the result does not depend on threads).
void Mode_Displaced_Positions(const Job_State& job, int phase, std::span<std::array<double, 3>> out);

// The value-only kernels of the prepared atom-by-reflection tables: F2 of
// reflection a.IREF (a.form_factors set to its row) as STFAC_CRYSTAL forms it,
// without derivatives; STFAC_MODES_ND with the mode-displaced positions,
// built once while the phase's structure-ready flag is set.
void STFAC_CRYSTAL_ND(Job_State& job, const Stfac_Args& a, float& value);
void STFAC_MODES_ND(Job_State& job, const Stfac_Args& a, float& value);

// F2 of one reflection; ASFA, BSFA, FHASEN of (IREF, IPAT); derivatives
// added into a.DERIV under the gate.
void STFAC_CRYSTAL(Job_State& job, const Stfac_Args& a, float& F2);

}  // namespace Korvel
