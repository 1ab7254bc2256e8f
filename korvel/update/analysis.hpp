// The analysis of the refinement of a powder pattern, written at the end of
// a least-squares run: the reflection pass (effective numbers of
// reflections), the classes of the refined parameters and the block of the
// summary file with its keyword lines.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

namespace Korvel {

struct Job_State;

// The reflection pass over one pattern. Per-phase vectors hold phases 1..Nph
// at [i - 1]; levels [0], [1], [2] are p = 1, 1/2, 1/4.
struct Reflection_Pass {
    int Nref = 0;
    std::array<float, 3> Enref{};
    std::vector<int> Nref_Phase;
    std::vector<std::array<float, 3>> Enref_Phase;
    float Sum_FWHM = 0.0f;
    int rF = 0, rL = 0;                 // first and last counted reflection, 0 when none
    std::vector<float> minF, posF;      // sharpest counted reflection; minF 1000 when none
    std::vector<bool> Has_Sharpest;
};

// True when lower <= x <= upper, in single precision.
inline bool IN_WINDOW(float x, float lower, float upper) { return lower <= x && x <= upper; }

// x: the phase fractions (Nph of them); counted: the phases whose smallest
// FWHM starts at 1000 (those left out of the fractions keep 0).
Reflection_Pass EFFECTIVE_REFLECTIONS(const Job_State& job, int pattern, std::span<const float> x,
                                      const std::vector<bool>& counted);

// The refined parameters 1..npar seen from one pattern: class 1 global, 2
// profile, 3 propagation-vector component, 4 intensity-affecting, 0 in no
// table of the pattern. M: the places refined by the number; D: those of a
// class other than the number's. Vectors by parameter number at [n - 1],
// per phase at [i - 1].
struct Parameter_Classes {
    std::vector<int> Class, M, D;
    int Ng = 0, Nprof = 0, Nint = 0;
    std::vector<int> Nprof_Phase, Nint_Phase;
    bool Preferred_Orientation = false;
};
Parameter_Classes PARAMETER_CLASSES(const Job_State& job, int pattern, int npar);

// The point pass: region sums of Y - YC, the sum of simulated absolute
// deviations (one Poisson deviate per point taking part) and the points of
// zero or non-finite variance left out of the simulation. The generator is
// the caller's (seeded before the call).
struct Point_Pass {
    std::array<double, 4> r{};
    double Sdev = 0.0;
    int Points = 0, Bad_Variance = 0;
};
Point_Pass SIMULATED_POINTS(const Job_State& job, int pattern, bool all_points);

// The closing lines of the block: warnings and the verdict.
std::vector<std::string> ANALYSIS_VERDICT(float chi2, float rbav, float eclectic, int distinct_kind,
                                          bool preferred_orientation, int job_kind);

// The analysis block of a powder pattern in the summary file (and its
// keyword lines when Rpa > 0). The phase sums of Output_Tables::SUM_IOBS
// of the pattern are replaced by the phase fractions.
void WRITE_ANALYSIS(Job_State& job, int pattern);

}  // namespace Korvel
