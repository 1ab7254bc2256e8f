// The per-cycle parameter update: ITER calls UPDATE_PARAMETERS after each
// solved cycle; it walks the refined groups in a fixed order (phases with
// their atoms, restraints, magnetic and profile blocks, then the global
// parameters of every pattern), moves every slot by the slot rule and writes
// the cycle's listing, on the final cycle the summary and keyword file.
#pragma once

#include <array>

#include "state/bounds.hpp"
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
// The "magph" search: the first phase j < ph whose name holds "magph" and the
// number of ph, 0 none; with `modes_only` only symmetry-mode phases
// (|Jbt| 6) count, the hosts whose displaced positions a magnetic phase takes.
int Magph_Host(const Job_State& job, int ph, bool modes_only = false);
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
// The single-crystal and Laue listings of a pattern of kind 10 (laue_globals.cpp).
void UPDATE_LAUE_GLOBALS(Job_State& job, Update_Cycle& uc, int pattern, const Global_Changes& g);

// ---- profile, cell and propagation vectors of a phase in a pattern --------

// What the slot update of one phase in one pattern leaves for its listings:
// every slot's standard deviation and applied shift (0 when not refined),
// the direct cell's shifts and deviations, the propagation vectors'.
inline constexpr int Max_Listed_Kvec = 24;
// The slots of the 24 scale factors of an integrated-intensity phase (Irf
// +-4), in order; with twin domains the first is the scale and the others
// the domain fractions.
inline constexpr int Scale_Factor_Slots[24] = {1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                               26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
struct Profile_Slots {
    std::array<float, MPAR> sigma{}, shift{};
    std::array<float, 6> cell_shift{}, cell_sigma{};
    std::array<std::array<float, 3>, Max_Listed_Kvec> vector_sigma{}, vector_shift{};
};

// The steps of NEW_PROFILE_PARAMETERS (profile_params.cpp, cell_update.cpp,
// profile_listing.cpp), in the order it calls them.
void UPDATE_PROFILE_SLOTS(Job_State& job, Update_Cycle& uc, Profile_Slots& ps, int pattern, int phase);
void REPAIR_PROFILE_PARAMETERS(Job_State& job, Update_Cycle& uc, int pattern, int phase);
// A repair of profile slot k: the value replaced and recorded for its
// parameter (VALX, and DVX moved by the change); with `halve` the parameter
// is marked for HALVE_REPAIRED_MULTIPLIERS.
void Set_Profile_Slot(Job_State& job, Update_Cycle& uc, int pattern, int phase, int k, float v, bool halve);
void UPDATE_PROPAGATION_VECTORS(Job_State& job, Update_Cycle& uc, Profile_Slots& ps, int phase);
// A cell that the library refuses ends the run (Run_Stop) naming phase and cycle.
void UPDATE_CELL(Job_State& job, Update_Cycle& uc, Profile_Slots& ps, int pattern, int phase);
void WRITE_PROFILE_HEADING(Job_State& job, const Update_Cycle& uc, int pattern, int phase);
void WRITE_PROFILE_LISTING(Job_State& job, const Update_Cycle& uc, const Profile_Slots& ps, int pattern, int phase);
void WRITE_PROFILE_SUMMARY(Job_State& job, const Update_Cycle& uc, const Profile_Slots& ps, int pattern, int phase);
// Halves the multiplier of every profile slot whose parameter was repaired
// in this cycle; UPDATE_PARAMETERS calls it after the last group.
void HALVE_REPAIRED_MULTIPLIERS(Job_State& job, Update_Cycle& uc);
// Angles within 2e-5 degrees of 90, then of 120, made exact.
void Snap_Cell_Angles(std::array<float, 6>& cell);
// d ln V / d A..F of V = 1 / sqrt(det G*) (zeros for a form that is not
// positive definite).
std::array<double, 6> Cell_Volume_Log_Gradient(const std::array<double, 6>& g);
// The variance of V = 1 / sqrt(det G*) from the coefficients A..F of the
// reciprocal form and their covariance (6 x 6, column-major).
double Cell_Volume_Variance(const std::array<double, 6>& g, const std::array<double, 36>& cov);
// Whether any block of the microstructure and shift-model stage applies.
bool Has_Microstructure_Blocks(const Job_State& job, const Update_Cycle& uc, int pattern, int phase);
// The further parameters of pattern 1 (TLS, mode amplitudes kept within
// their limits; further_params.cpp) and the microstructure and shift-model
// stage (microstructure_update.cpp, shift_models.cpp).
void UPDATE_FURTHER_PARAMETERS(Job_State& job, Update_Cycle& uc, const Profile_Slots& ps, int phase);
void UPDATE_MICROSTRUCTURE(Job_State& job, Update_Cycle& uc, const Profile_Slots& ps, int pattern, int phase);

}  // namespace Korvel
