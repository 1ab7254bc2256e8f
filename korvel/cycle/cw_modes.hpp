// The width and profile routines of the optimised constant-wavelength
// modes: 1 and 5 (crystal and profile-matching phases of codes 5, 7 and 12
// with X-rays or neutrons) and 10 to 18 (every phase of code 7). Both are
// the general pair with what these modes leave out (cw_general.hpp).
#pragma once

namespace Korvel {

struct Job_State;
struct Width_Result;
struct Point_Context;

void REFL_WIDTHS_NX(Job_State& job, int k, int n, Width_Result& r);
float PROFILE_NX(const Job_State& job, int i, int n, float x, int first, int last, Point_Context& ctx);
void REFL_WIDTHS_PV(Job_State& job, int k, int n, Width_Result& r);
float PROFILE_PV(const Job_State& job, int i, int n, float x, int first, int last, Point_Context& ctx);

}  // namespace Korvel
