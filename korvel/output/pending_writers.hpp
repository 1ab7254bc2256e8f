// The writers EXPUT calls that output/ builds (the files for other programs
// are exports/, reached through Entry_Points::exports).
#pragma once

#include <ostream>
#include <string_view>

namespace Korvel {

struct Job_State;
struct Reflection_Result;


void WRITE_BACKGROUND_FILES(Job_State& job, int pattern, float zero);      // .bac, difference, XY
void WRITE_ANOMALOUS_DIFF_SGF(Job_State& job, int pattern, int reference);
void WRITE_ANOMALOUS_PRF(Job_State& job, int pattern, int reference);
// Leaves the distorted positions in the atom tables and then sets
// output.MODE_POSITIONS_DISPLACED[phase - 1], so the scene file adds no
// mode displacement to them.
void WRITE_MODE_STRUCTURES(Job_State& job, int phase);
void GEN_DOMAIN_KVW_FILES(Job_State& job, int phase);
// The magnetic block of a scene file (propagation vectors, magnetic
// symmetry, moments), written by GEN_KVW_FILE in its modes -1, -10 and j > 0.
void GEN_KVW_MAGNETIC_BLOCK(Job_State& job, int phase, int offset, std::ostream& out, int mode);
void WRITE_SPR(Job_State& job, int pattern);
void WRITE_TOF_IRF_HEAD(Job_State& job);
void WRITE_TOF_IRF_BANK(Job_State& job, int pattern);
void GENERATE_P1_MCIF(Job_State& job, int phase, const int* multcell);
void WRITE_SCH(Job_State& job, int phase);
void WRITE_LCF_DISTANCES(Job_State& job, int phase);
void WRITE_SAV_HEAD(Job_State& job, int pattern);
void WRITE_SAV_END(Job_State& job, int pattern);
void WRITE_HKL_PHASE_HEAD(Job_State& job, int phase, int pattern);
// The lines of reflection r in the Fourier, reflection, per-phase and .sav
// files, its entry in the extracted-intensity list and the observed F2 of a
// magnetic phase in BSFA; each file decides whether it takes the line.
void WRITE_HKL_REFLECTION(Job_State& job, int phase, int pattern, int r, const Reflection_Result& res);
// The line of reflection r of a profile-matching phase in its reflection
// file alone (a reflection beyond the pattern's end, outside the listing).
void WRITE_MATCHING_LINE(Job_State& job, int phase, int pattern, int r, const Reflection_Result& res);
// The held lines of the SHELX reflection file to channel 9, all scaled by
// the power of ten that keeps the largest in its columns (left in
// HKLF_SCALE for the .ins file).
void WRITE_SHELX_ROWS(Job_State& job);
// The end of a phase in those files.
void WRITE_HKL_PHASE_END(Job_State& job, int phase, int pattern);
// x: the reflection's computed position.
void WRITE_TOF_IRF_REFLECTION(Job_State& job, int pattern, int r, float x);
void WRITE_TOF_IRF_END(Job_State& job, int pattern);
void WRITE_SIMULATED_NOISE(Job_State& job, int pattern);
void WRITE_CALC_FILE(Job_State& job, int pattern);
void WRITE_OTHER_PROFILE_FILE(Job_State& job, int pattern, int prf);  // Prf 1, 2, 4 to 7
void WRITE_PRF_OLD(Job_State& job, int pattern);
void WRITE_SEQUENTIAL_SUMMARY(Job_State& job);
void WRITE_PHASE_CONTRIBUTIONS(Job_State& job, int pattern, int phase, int mode);

}  // namespace Korvel
