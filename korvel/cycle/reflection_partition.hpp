// The partition of a reflection's observed intensity among the points
// under its peak, as the final calculations make it (their listing, the
// phase R-factors, the reflection files a profile-matching phase starts the
// next run from); the cycles' judge of the values written makes it too.
#pragma once

#include <array>
#include <cstdint>

#include "cycle/profile_shapes.hpp"

namespace Korvel {

struct Job_State;

// The per-reflection values of the final calculations.
struct Reflection_Result {
    float x = 0.0f;                  // corrected position
    float Icalc0 = 0.0f, Icalc = 0.0f, Iobs = 0.0f, sIobs = 0.0f;
    float Fobs = 0.0f, Fcalc = 0.0f, sFobs = 0.0f;
    float R = 0.0f, N = 0.0f, s2 = 0.0f, rf = 1.0f;
    float sig_aux = 0.0f;            // the auxiliary sigma of the partition
    float V = 0.0f, sV = 0.0f;       // the value of a profile-matching phase and its sigma
};

// What the partition needs of one phase in one pattern, gathered once.
struct Partition_Context {
    int pattern = 1, phase = 1, npr = 0, uni = 0, npts = 0;
    bool const_step = true, simulated = false, geometry = false;
    float scale = 1.0f, vS = 0.0f, pn = 1.0f;
    float zero = 0.0f, sycos = 0.0f, sysin = 0.0f, dtt2 = 0.0f;
    float zero_ph = 0.0f, sycos_ph = 0.0f, sysin_ph = 0.0f;
    float thmin = 0.0f, step = 1.0f, thmax = 0.0f, wdt = 8.0f, asylim = 0.0f, ymax_obs = 0.0f;
    std::array<float, 4> asym{};     // P1..P4
    float asym_sl = 0.0f, asym_dl = 0.0f;   // S_L, D_L of function 7
    int nex = 0;
    const float* exc_low = nullptr;
    const float* exc_high = nullptr;
    const float *txv = nullptr, *y = nullptr, *yc = nullptr, *var = nullptr;
    // The calculated profile without the background (null: yc less b).
    const float* peaks = nullptr;
    const std::int32_t* iww = nullptr;   // 0 marks an excluded point
    int jbt = 0;
};
Partition_Context Make_Partition_Context(const Job_State& job, int phase, int pattern, float vS);

// Corrected position of reflection r (1-based); false when the reflection is
// skipped (beyond Thmax or inside an excluded region).
bool Reflection_Position(const Job_State& job, const Partition_Context& c, int r, float& x);
// The observed intensity of reflection r and its derived values; `b` the
// background of the pattern's points (1-based by point in b[i - 1]).
void PARTITION_REFLECTION(const Job_State& job, const Partition_Context& c, const float* b, int r, float x,
                          PROFILE_POINT& pp, const Profile_Shape_Tables& shapes, Reflection_Result& out);
// The final values of the mixing table for reflection r (before its partition).
void Mixing_Values(Job_State& job, int phase, int pattern, int r, Profile_Shape_Tables& shapes, float& hwg,
                   float& hwl);

}  // namespace Korvel
