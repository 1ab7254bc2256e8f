// The report of the magnetic Fourier coefficients of a phase with
// spherical moments, and the phase's moment list that it fills.
#pragma once

#include <array>
#include <complex>
#include <vector>

#include "crystal/cell.hpp"
#include "state/job_state.hpp"

namespace Korvel {

// Lists the Fourier coefficients of phase `phase` (atoms ioff + 1 ..) as
// components along the cell axes in the listing of the run, and enters the
// real parts of its magnetic atoms with their standard deviations (from
// SVALX) in MAG_MOMENT_LIST and MAG_MOMENT_SIGMA. Every atom is listed; past
// the list's room the rest are left out of it, with one warning.
void WRITE_MAG_FOURIER(Job_State& job, int pattern, int phase, int ioff);

// The .mstf file of phase `phase` in pattern `pattern` (with SAVE_MAG_STRF)
// and, unless the phase computes both parts in one call, its merged
// magnetic reflections with RF2 on the .hkl file (code 10). BSFA holds the
// observed F2.
void WRITE_MSTF(Job_State& job, int pattern, int phase);

using Vec3_Complex = std::array<std::complex<float>, 3>;
// The part of M (components along the unit axis vectors) perpendicular to
// the scattering vector H of d-spacing d, in the same components.
Vec3_Complex Magnetic_Interaction_Vector(const LTCX_Crystal_Metrics::Cell_Type& cell, const std::array<float, 3>& H,
                                         float d, const Vec3_Complex& M);

struct Magnetic_Reflection {
    int h = 0, k = 0, l = 0, n = 0, MLT = 1;
    std::array<float, 3> H{};
    float FF = 0, BSFA = 0, pos = 0, d = 0;
    Vec3_Complex M{};
};
struct Merged_Magnetic_Reflection {
    Magnetic_Reflection rep;   // the closing entry
    float calc = 0, obs = 0;
    int mult = 0;
    bool excluded = false;
};
// FF below 0.001 dropped; runs within 0.001 of their first position sorted
// by decreasing FF; neighbours closer than 0.001 whose FF differ by less
// than 0.1 percent merged (sums of FF and BSFA, count times MLT).
std::vector<Merged_Magnetic_Reflection> Merge_Magnetic_Reflections(const std::vector<Magnetic_Reflection>& in);

}  // namespace Korvel
