// The profile and the least-squares cycles.
#pragma once

#include <span>
#include <vector>

namespace Korvel {

struct Job_State;
struct Width_Result;
struct Profile_Pair;
struct Dense_Rows;

// The cycle loop; `abort` becomes 1 when the cycles end abnormally. `nref`
// is the number of refined parameters.
void ITER(Job_State& job, int& abort, int nref);

// Background of pattern n at point i: BK(i, n), or for a background read
// from a file (Nba +1) its scaled, shifted and stretched interpolation.
float BACKGROUND_AT_POINT(const Job_State& job, int i, int n);
// True where BACKGROUND_AT_POINT(job, i, n) is BK(i, n) itself at every point.
bool Background_Is_Column(const Job_State& job, int n);
// The same; the name the other routines of the program call it by.
inline float POINT_INDEX(const Job_State& job, int i, int n) { return BACKGROUND_AT_POINT(job, i, n); }
// The background of pattern n for this cycle (BK of every point).
void CYCLE_BACKGROUND(Job_State& job, int n);
// A background read from a file (Nba +1): BK of pattern n made the file's
// background at the refined scale, offset, stretch and shift, so every
// reader of the column (agreement factors, profile files, plots) takes the
// background the fit uses. Nothing without the file's values as read.
void FILE_BACKGROUND(Job_State& job, int n);
// The scattering variable q of x on the pattern's axis (0 for Laue and
// other axes without one).
float Debye_Q(const Job_State& job, int n, float x);

// The point passes of pattern n: widths of the reflections reached, then
// every point with its profile, background derivatives and normal-equation
// rows. The flags are set when a width came out negative.
void POINTS_PROFILE_CW(Job_State& job, int n, bool& neg_gauss, bool& neg_lorentz);
void POINTS_PROFILE_TOF(Job_State& job, int n, bool& neg_gauss, bool& neg_lorentz);
void POINTS_PROFILE_EDX(Job_State& job, int n, bool& neg_gauss, bool& neg_lorentz);
// The width and profile pair the point pass of pattern n runs (by its axis
// and, at constant wavelength, its calculation mode).
const Profile_Pair& Pattern_Profile_Pair(const Job_State& job, int n);

// The stored rows of the width results in dense form (see Dense_Rows);
// false when a row is not tagged by role or names a number outside
// 1..nparam, or the blocks would be too large. `slot` is the caller's room.
bool Build_Dense_Rows(const std::vector<Width_Result>& results, int nparam, std::vector<int>& slot,
                      Dense_Rows& dense);

// Background entries of the derivative row of point i of pattern n at x.
// A slot numbered beyond the row (a calculation-only job keeps its numbers
// with no refined parameters) adds nothing.
void Background_Derivatives(const Job_State& job, int i, int n, float x, std::span<float> deriv);
// The terms of the Chebyshev background at the points of pattern n, kept
// for Background_Derivatives from pass to pass while the points and the
// range stay (nothing for another background). `deferred` only sizes and
// marks new terms, true when they are then to be made: the caller fills
// every point's through Fill_Background_Terms before any is read (or
// clears room.terms_pattern when it will not).
bool Prepare_Background_Terms(Job_State& job, int n, bool deferred = false);
// The terms of points i0 .. i1 - 1 (from 0) of the marked ones.
void Fill_Background_Terms(Job_State& job, int n, int i0, int i1);

// The reflections reaching each point of pattern n, packed into KR.
void ORDER_REFLECTIONS(Job_State& job, int n, int npts);
// Sorts the reflections of one phase (code 1 to Nph) or of all phases of
// pattern n (code 1000) by position, carrying their arrays.
void SORT_REFLECTIONS(Job_State& job, int pattern, int limit, int code);

// The soft distance, angle and moment restraints of every phase and the
// general linear restraints, added to RJAC (upper triangle) and VX with the
// weight chi2 / sigma^2; the calculated values and sums are left in
// job.closing (soft_calc, Calc of each restraint, Linear_Chi2).
void DISTANCE_CONSTRAINTS(Job_State& job, float chi2);
void LINEAR_RESTRAINTS(Job_State& job, float chi2);
// The current value of refined parameter q that a linear restraint reads:
// VALX(q), but for a cell coefficient its slot's value (VALX holds the
// direct cell there); 0 outside 1..MaxPARAM.
float Linear_Term_Value(const Job_State& job, int q);

// The phase parameters and pattern globals of the last point pass, in place
// while the object lives (and put back whatever happens): what is made from
// that pass's profile after the update moved them (the phases' agreement and
// the intensities profile matching takes on, a profile drawn at the end)
// takes the zero, scale and shape values the pass used.
class Pass_Values {
public:
    explicit Pass_Values(Job_State& job);
    ~Pass_Values();
    Pass_Values(const Pass_Values&) = delete;
    Pass_Values& operator=(const Pass_Values&) = delete;

private:
    void Swap();
    Job_State& job_;
    bool active_ = false;
};

}  // namespace Korvel
