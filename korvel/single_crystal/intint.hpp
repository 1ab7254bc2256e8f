// The calculated intensity of an integrated-intensity reflection, the cycle
// that adds every reflection of a pattern to the normal equations, the
// intensities without normal matrix, and the agreement factors.
//
// One rule for every caller (cycle, intensities without normal matrix,
// agreement factors, the reader's statistics): a negative observed value
// joins a group of overlapping reflections only for powder data (iPow not
// 0); a reflection is observed when F2 >= Rmub sigma, a flipping ratio when
// |R - 1| >= Rmub sigma; the calculated ratio is the one FLIPR returns; the
// weight of Iwg 1, 2 and 3 is Intint_Weight's.
#pragma once

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "state/int_data.hpp"
#include "state/value_tables.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "single_crystal/form_factors/form_factors.hpp"

namespace Korvel {

struct Job_State;

// Scratch of one thread's reflections: the kernels' workspace and the span
// one kernel call of a weighted (domain or chirality) sum adds into, sized
// once so that a reflection allocates nothing.
struct F2_Refl_Work {
    Stfac_Workspace ws;
    // Values only, from the phase's atom-by-reflection table when it holds
    // the reflection: the value-only kernels (crystal, modes, rigid bodies,
    // the magnetic ones with their f_M rows), every reflection computed.
    const Atom_Refl_Table* tables = nullptr;
    std::vector<float> scratch;
    std::array<float, N_DOMAINS> f2_dom{}, f2_chir{};
    Flipr_Work flipr;   // the flipping ratio's tables, grown once per thread
    void Size(const Job_State& job, int nderiv);
};

// F2 (or flipping ratio) of slot a.IREF of phase a.IPH in pattern a.IPAT at
// the position a.HKL (integer part ihkl), a.SS = (sin(theta)/lambda)^2. The
// kernel derivatives, those of the domain populations and of Chir_frac are
// added into a.DERIV (empty: values only). A structure type without a kernel
// returns `previous`. With `mdom` the magnetic-domain line of the reflection
// is appended there (the caller writes the lines in reflection order).
float CALC_F2_REFL(Job_State& job, const Stfac_Args& a, const std::array<int, 3>& ihkl, float previous,
                   F2_Refl_Work& w, std::string* mdom = nullptr);

// The atom-by-reflection table of phase `phase` for rows h_hi down to h_lo
// of pattern n: per atom the scattering factor (user table, or the
// coefficients, electrons by Mott-Bethe) and the magnetic form factor, and
// CORR of every row. metric: A..F of 1/d^2 = A h^2 + B k^2 + C l^2 + D k l +
// E h l + F h k. More rows x atoms than MaxPOINT stops the run.
void PREP_ATOM_REFL_TABLES(Job_State& job, int n, int phase, int atom_offset, int h_hi, int h_lo,
                           const std::array<float, 6>& metric);
// The simulation of a Cry 4 run: FF, CORR and the magnetic part of every
// reflection of every phase of pattern n by the value-only kernels, with
// the _mdom.hkl lines in the first cycle.
void SIMUL_SX_INTENS(Job_State& job, int n);

// Flipping ratio R of one reflection with its derivatives in a.DERIV.
void FLIPR(Job_State& job, const Stfac_Args& a, float& R);

// One least-squares cycle of integrated-intensity pattern n: every reflection
// of its intensity phases into RJAC and VX (the same bits for any number of
// threads). The domain variant scales the reflections of phases with domain
// fractions by Scale x fraction.
void CALC_INTINT(Job_State& job, int n, int nparam);
void CALC_INTINT_DOM(Job_State& job, int n, int nparam);

// Agreement factors of phase k in pattern n: mode 2 (cycle: stores Chi2 and
// RF2), 0 (report after the shifts), 1 (final: listings and files as well).
void RFACT_INTINT(Job_State& job, int n, int k, int mode, int cycle);
// The factors (per cent) RFACT_INTINT forms and reports.
struct Intint_Factors {
    double RF2 = 0, RF2w = 0, RF = 0, Chi2 = 0, RFlip = 0, RFlipW = 0;
    double RF_main = 0, RF2_main = 0, RF2w_main = 0, RF_sat = 0, RF2_sat = 0, RF2w_sat = 0;
    int neff = 0;
};
// The refined parameters of phase k in pattern n (its own and its atoms').
int Phase_Refined(const Job_State& job, int n, int k);
Intint_Factors Intint_Agreement(Job_State& job, int n, int k, int mode, int cycle);

// What the final call lists and writes for one reflection (or group).
struct Intint_Listing_Row {
    int d = 0;                       // slot
    std::array<float, 3> position{};
    float F2cal = 0, F2mag = 0, group = 0, harmonic = 0, delta_sigma = 0;
    bool member = false, counted = false;
};
// The final call's listings and files of phase k in pattern n (mode 1), and
// in a simulation run the calculated intensities as an intensity file (every
// mode).
void INTINT_LISTINGS(Job_State& job, int n, int k, int mode, const std::vector<Intint_Listing_Row>& rows);

// The run's list of badly fitted reflections (job code + "_bad_refl.hkl"),
// opened with its head by the first phase that writes to it.
std::ostream& Open_Bad_List(Job_State& job);

// The variance v and factor q of one observation by the pattern's Iwg
// (1 mean variance, 2 modified, 3 the WGHT scheme, other 1/sigma^2), scaled
// by the phase's Chi2 when Rmuc > 0.9 and Chi2 > 0.1, at least 1e-10.
struct Int_Weight {
    float v = 1.0f, q = 1.0f;
};
Int_Weight Intint_Weight(int iwg, const std::array<float, 6>& wght, const Int_Phase_Data& d, float rmuc, float fobs,
                         float ical, float sigma, float t);

// The observation rules above.
inline bool Int_Observed(const Int_Phase_Data& d, float fobs, float sigma, float rmub) {
    return d.Itypdata == 2 ? std::abs(fobs - 1.0f) >= rmub * sigma : fobs >= rmub * sigma;
}
inline bool Int_Group_Member(const Int_Phase_Data& d, float fobs, float sigma, float rmub) {
    return d.iPow != 0 && fobs < 0.0f && fobs < rmub * sigma;
}

// The first and the one-past-last slot (1-based, visited downwards from
// top) of phase k's reflections in pattern n, and the pattern's total.
struct Int_Slots {
    int top = 0, count = 0, total = 0;
};
Int_Slots Intint_Slots(const Job_State& job, int n, int k);

}  // namespace Korvel
