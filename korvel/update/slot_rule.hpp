// The rule every update block follows for one refinable slot: its standard
// deviation and shift, the shift applied freely or inside the box limits of
// its parameter, and the first positive occurrence recorded in VALX, SVALX
// and DVX for the final outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel {

struct Job_State;

// The shift and standard deviation of a slot, kept for its listing lines.
struct Slot_Change {
    float shift = 0.0f;
    float sigma = 0.0f;
};

// What the per-cycle update hands every block; rebuilt at each cycle.
struct Update_Cycle {
    bool list_flag = false;     // the cycle is written to the listing
    bool summary_flag = false;  // the final cycle: summary and keyword file
    int cycle = 0;
    int out_of_limits_count = 0;
    // By parameter number, 0 to MaxPARAM: VALX, SVALX, DVX of n written in
    // this cycle.
    std::vector<std::uint8_t> recorded;
    // "L.S." or "M.L." per pattern, for WRITE_R_FACTORS.
    std::vector<std::string> method_label;
    // Parameter numbers repaired in this cycle: every slot carrying
    // one has its multiplier halved once the cycle's shifts are all applied,
    // so constrained slots keep their tie.
    std::vector<int> halved;
    // The atom slots 9 to 18 the anisotropic block moved in this cycle, by
    // atom (Anisotropic_Index), so the form-factor block lists the ADPs of
    // its atoms without moving them a second time.
    std::vector<std::uint8_t> anisotropic_moved;
    std::vector<Slot_Change> anisotropic_change;
    static std::size_t Anisotropic_Index(int atom, int k) { return std::size_t(atom - 1) * 10 + std::size_t(k - 9); }
};

// Moves `value` (parameter number n, multiplier m) with the relaxation
// factor r; n = 0 leaves it alone. Returns the shift applied (clamped at a
// limit) and the standard deviation |m| sqrt|RJAC(n, n)|.
Slot_Change Update_Slot(Job_State& job, Update_Cycle& uc, float& value, int n, float m, float r);
// The shift and deviation the slot rule forms for the slot, nothing moved.
Slot_Change Slot_Proposal(const Job_State& job, int n, float m, float r);
// Applies a proposed (possibly altered) change to the slot and records it
// as Update_Slot does; returns the shift applied and the deviation.
Slot_Change Apply_Slot(Job_State& job, Update_Cycle& uc, float& value, int n, float m, Slot_Change c);

// A repaired parameter: n > 0 is marked for HALVE_REPAIRED_MULTIPLIERS (all
// its slots, once, after the last group); an unrefined slot has its own
// multiplier halved at once.
void Mark_Halved(Update_Cycle& uc, float& code, int n);

// The box rule of a limited parameter: the first slot of n is clamped to
// [VLIM1, VLIM2]; SHF(n) keeps the clamped shift per unit of the parameter
// so every later slot moves by its own multiplier times it. Returns the
// shift given to `value`.
float APPLY_SHIFT(Job_State& job, float& value, float shift, float multiplier, int n, int& out_of_limits_count);

// Halves the multiplier of every slot that carries parameter n (n > 0), so
// slots tied to a repaired parameter stay tied.
void Halve_Multipliers(Job_State& job, int n);

// The parameters stopped at a limit in this cycle, to the listing and, on the
// final cycle, to the summary.
void WRITE_OUT_OF_LIMITS(Job_State& job, bool summary_flag, int out_of_limits_count, int npar);

}  // namespace Korvel
