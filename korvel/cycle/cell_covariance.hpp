// The cell lengths and angles of a phase and their standard deviations from
// the refined reciprocal-metric coefficients A..F (1/d^2 = A h^2 + B k^2 +
// C l^2 + D k l + E h l + F h k) and the covariance left in RJAC.
#pragma once

#include <array>

namespace Korvel {

struct Job_State;

// For phase k in pattern p: V the covariance of (A..F) (column-major 6 x 6)
// with its diagonal replaced by the standard deviations of a, b, c, alpha,
// beta, gamma (degrees); cell the lengths and angles: the cell the phase
// holds where it gives the coefficients again (Gives_Metric).
void CELL_COVARIANCE(const Job_State& job, int p, std::array<float, 36>& V, std::array<float, 6>& cell, int k);
// Whether the cell, made into A..F as the control file's reader makes it
// (single precision), gives the very coefficients g.
bool Gives_Metric(const std::array<float, 6>& cell, const std::array<double, 6>& g);

// The covariance of refined parameters a and b (numbered from 1) that RJAC
// holds; 0 when either is not one of them.
double Parameter_Covariance(const Job_State& job, int a, int b);

// The six coefficients of phase k in pattern p and their covariance (6 x 6,
// column-major) from the multipliers and RJAC.
void Metric_Covariance(const Job_State& job, int p, int k, std::array<double, 6>& g, std::array<double, 36>& cov);

// The same from the six coefficients and their covariance (6 x 6,
// column-major) alone.
void Cell_From_Metric(const std::array<double, 6>& g, const std::array<double, 36>& cov, std::array<float, 36>& V,
                      std::array<float, 6>& cell);

}  // namespace Korvel
