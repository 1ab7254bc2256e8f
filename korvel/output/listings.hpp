// The closing sections of the run listing: the inverse matrix with the
// correlations, the table of refined parameters and the array dimensions.
// The job-level routines write on the listing (channel 7); the stream forms
// are what they call, for the tests.
#pragma once

#include <cstdint>
#include <ostream>

namespace Korvel {

struct Job_State;
struct Run_Dimensions;

// With Mat 3 the inverse matrix of the last cycle and the last shifts, then
// the pairs of parameters correlated by more than 50 % in either sign.
void WRITE_CORRELATIONS(Job_State& job);
void Write_Correlations(std::ostream& out, const Job_State& job, int nparam, int mat);

// The refined parameters under their names (the annealing's averages with Cry 3).
void WRITE_PARAMETER_LISTING(Job_State& job);
void Write_Parameter_Listing(std::ostream& out, const Job_State& job, int nparam, int cry);

// The run dimensions, the array memory and the fixed limits of the tables.
void WRITE_ARRAY_DIMENSIONS(Job_State& job);
void Write_Array_Dimensions(std::ostream& out, const Run_Dimensions& dims, std::int64_t total_bytes);

// The correlation of a pair in per cent, rounded half away from zero; false
// when the two variances multiply to zero.
bool Correlation_Percent(double cii, double cjj, double cij, int& percent);

}  // namespace Korvel
