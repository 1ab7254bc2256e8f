// Laue (white-beam) single-crystal data: the reader of the raw intensity
// files, the generated reflections and the assignment of the observations
// (single_crystal.hpp declares READ_LAUE_INTENS and SET_LAUE_WAVELENGTHS),
// the corrections of one observation, F2 of a Laue reflection, the Laue
// cycle and its agreement factors.
#pragma once

#include <array>
#include <span>
#include <string>

#include "single_crystal/intint.hpp"
#include "state/bounds.hpp"

namespace Korvel {

struct Job_State;

// Assignment, counts, report arrays and histogram file of pattern p.
void LAUE_WAVELENGTH_HISTOGRAM(Job_State& job, int p);
// The name of a Laue file of pattern p: pattern 1 keeps `name`, a later
// pattern has its number appended before the extension.
std::string Laue_File_Name(const std::string& name, int p);

// What LAUE_CORRECTIONS needs of an observation besides the job.
struct Laue_Observation {
    int n = 1, K = 1, ph = 1, j = 0;     // pattern, slot (1-based), phase, report entry (1-based, 0 none)
    std::array<float, 3> hkl{};
    float s = 0.0f, lambda = 0.0f, F2 = 0.0f;
};
// The Chebyshev series of the normalised wavelength of Laue pattern p:
// x = 2 (lambda - mid) / (Lambda_max - Lambda_min), mid the band's middle,
// x0 the same of Lambda_norm (x limited to [-1, 1]), T_i = cos(i arccos x).
// LAUE_CHEB_SUM: value = sum_i c_i (T_i(x) - T_i(x0)), i = 1..n (c[i - 1]),
// deriv[i - 1] = T_i(x) - T_i(x0); LAUE_CHEB_FLUX: value = exp(-that sum),
// deriv[i - 1] = -value (T_i(x) - T_i(x0)); n < 1 gives 0 and 1. `deriv`
// may be empty, else it holds at least n entries.
void LAUE_CHEB_SUM(const Job_State& job, int p, float lambda, int n, std::span<const float> c, float& value,
                   std::span<float> deriv = {});
void LAUE_CHEB_FLUX(const Job_State& job, int p, float lambda, int n, std::span<const float> c, float& value,
                    std::span<float> deriv = {});
// The tabulated incident spectrum of pattern p (its Inc_Spect wavelength
// points, the flux values and codes of its spectrum parameters) at lambda:
// the linear interpolation between points j and j + 1, with the codes of
// both points and their weights 1 - t and t (code and weight 0 for a point
// not refined). Outside the table: value 1 and false.
struct Laue_Flux_Point {
    float value = 1.0f;
    int code_lo = 0, code_hi = 0;
    float w_lo = 0.0f, w_hi = 0.0f;
    bool inside = false;
};
Laue_Flux_Point LAUE_FLUX_TABLE(const Job_State& job, int p, float lambda);

// Per phase of Laue pattern n read as intensities (|Irf| 4, or every phase
// of a simulation): the sum of the observed intensities at least Rmub sigma
// over the sum of their calculated intensities (F2 of the generated
// reflection, the extinction correction, the data set's scale; a multiplet
// by the sum of its members), 0 when the calculated sum is not positive.
// FF and CORR change as in a cycle; nothing of the normal equations does.
void LAUE_SCALE_ESTIMATE(Job_State& job, int n, std::array<float, NPHT>& ratios);

// Corr of the observation into CORR(K, n), its single factors into the
// report entry j, and d ln Corr / dp of the extinction, spectrum and
// efficiency parameters assigned into deriv (DERIV(p) is deriv[p - 1]).
// deriv holds d ln F2 / dp on entry; with an extinction model those leave
// as d ln(F2 Corr) / dp, the factor falling as F2 grows.
// Returns true when sin(theta) exceeds 1 (the extinction warning is due).
bool LAUE_CORRECTIONS(Job_State& job, const Laue_Observation& o, std::span<float> deriv);

// F2 of a Laue reflection with its derivatives added into a.DERIV; the same
// kernels and rules as the monochromatic reflections (with `mdom` its
// magnetic-domain line is appended there).
float CALC_F2_REFL_LAUE(Job_State& job, const Stfac_Args& a, const std::array<int, 3>& ihkl, float previous,
                        F2_Refl_Work& w, std::string* mdom = nullptr);

// One least-squares cycle of Laue pattern n (the domain variant scales each
// observation by Scale x the fraction of its domain).
void CALC_INTINT_LAUE(Job_State& job, int n, int nparam);
void CALC_INTINT_LAUE_DOM(Job_State& job, int n, int nparam);

// Agreement factors of phase phi in Laue pattern p (modes as RFACT_INTINT).
void RFACT_INTINT_LAUE(Job_State& job, int p, int phi, int mode, int cycle);

// Set-up checks of a Laue pattern: a structure type no kernel serves, a
// band of zero width. Stops the run naming the pattern and phase.
void CHECK_LAUE_PATTERN(Job_State& job, int p);

}  // namespace Korvel
