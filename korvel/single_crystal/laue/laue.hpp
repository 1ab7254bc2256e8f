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
// Corr of the observation into CORR(K, n), its single factors into the
// report entry j, and d ln Corr / dp of the extinction, spectrum and
// efficiency parameters assigned into deriv (DERIV(p) is deriv[p - 1]).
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
