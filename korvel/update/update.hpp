// The per-cycle parameter update: ITER calls UPDATE_PARAMETERS after each
// solved cycle; it walks the refined groups in a fixed order (phases with
// their atoms, restraints, magnetic and profile blocks, then the global
// parameters of every pattern), moves every slot by the slot rule and writes
// the cycle's listing, on the final cycle the summary and keyword file.
#pragma once

#include <array>

#include "run/bounds.hpp"
#include "update/slot_rule.hpp"

namespace Korvel {

struct Job_State;

// state 123: ITER found convergence at this cycle (every shift already zero).
void UPDATE_PARAMETERS(Job_State& job, int cycle, int state);

// What the head of each phase computes for its blocks.
struct Update_Phase {
    int phase = 0;
    int atom_offset = 0;               // Nat of the phases before it
    float display[5]{1, 1, 1, 1, 1};   // x, y, z, B, occupancy
    bool magnetic_type = false, structure = false, modulated = false;
    bool spherical_moment = false, nt3 = false;
};

// The group blocks of the update; those not built yet are pending bodies
// (update/pending.cpp).
void UPDATE_ATOMS(Job_State& job, Update_Cycle& uc, const Update_Phase& ph);
void UPDATE_MODULATION(Job_State& job, Update_Cycle& uc, const Update_Phase& ph);
void UPDATE_ANISOTROPIC(Job_State& job, Update_Cycle& uc, const Update_Phase& ph);
void UPDATE_FORM_FACTORS(Job_State& job, Update_Cycle& uc, const Update_Phase& ph);
void LIST_RESTRAINTS(Job_State& job, Update_Cycle& uc, const Update_Phase& ph);
void MAG_WRITE(Job_State& job, Update_Cycle& uc, const Update_Phase& ph);
void NEW_PROFILE_PARAMETERS(Job_State& job, Update_Cycle& uc, int pattern, int phase);
void UPDATE_GLOBAL_PARAMETERS(Job_State& job, Update_Cycle& uc, int pattern);
void UPDATE_LINEAR_RESTRAINTS(Job_State& job, Update_Cycle& uc);
void FILTER_BACKGROUND(Job_State& job, int pattern, int m);


// The global parameters of a pattern: the shifts and deviations of its NGL
// slots in this cycle (slot k at [k - 1]) for the blocks that list them, and
// which slots recorded their parameter's VALX, SVALX, DVX, so a repair can
// record the value it leaves.
struct Global_Changes {
    std::array<float, NGL> shift{}, sigma{};
    std::array<bool, NGL> recorded_here{};
    float Shift(int k) const { return shift[std::size_t(k - 1)]; }
    float Sigma(int k) const { return sigma[std::size_t(k - 1)]; }
};
// The background lines of a pattern after its slots moved, and the repair of
// runaway transforming coefficients.
void UPDATE_BACKGROUND(Job_State& job, Update_Cycle& uc, int pattern, Global_Changes& g);
// The single-crystal and Laue listings of a pattern of kind 10.
void UPDATE_LAUE_GLOBALS(Job_State& job, Update_Cycle& uc, int pattern, const Global_Changes& g);

}  // namespace Korvel
