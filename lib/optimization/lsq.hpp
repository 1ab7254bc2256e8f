// Least squares: the conditions of a fit, the state vector of a model's
// parameters, the state that a fit leaves behind (curvature, correlations,
// free-parameter names), the reduced chi-square, the box rule, the final
// reports, the three Levenberg-Marquardt fits (analytic derivatives on a
// state vector, analytic derivatives on a plain vector with regularised
// covariance, numerical derivatives on a state vector) and the classic
// Marquardt fits (one cycle, the fit drivers with their per-cycle tables,
// the report with agreement factors).
//
// The fits run in single precision, the Levenberg-Marquardt ones on the
// kernels of lm_kernels.hpp. The model functions are the caller's and run
// on the caller's thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "math/error_state.hpp"
#include "math/matrix.hpp"
#include "optimization/lm_kernels.hpp"

namespace LTCX_Optimization_LSQ {

inline constexpr int LSQ_Max_Param = 3000;
inline constexpr std::size_t LSQ_Name_Length = 40;

// Set when the final curvature matrix of a fit cannot be inverted (or had
// to be regularised); every fit clears it on entry.
LTCX_MODULE_ERR_STATE(ERR_Lsq, ERR_Lsq_Mess, Init_Err_Lsq)

struct LSQ_Conditions {
    bool constr = false;    // box constraints in the Marquardt fits
    bool reached = false;   // out: convergence reached
    // out: the fit failed, its values no result (a start no step improved,
    // a free parameter without effect); a fit that only ran out of calls has not
    bool failed = false;
    int corrmax = 50;       // listing threshold of correlations, percent
    int iter_count = 0;     // counters for the caller's model function;
    int jac_count = 0;      //   no routine here reads or writes them
    int maxfun = 0;         // largest number of model calls (or cycles)
    int max_cycles = -1;    // LM_DERV: the most cycles, each one Jacobian and its steps (-1 no bound)
    int nfree = 0;          // number of free parameters n
    int weighting = 0;      // Marquardt fits: 1 = weights 1/yc
    int nprint = 0;         // > 0: printing call (iflag 0) every nprint iterations
    float tol = 0.0f;       // relative tolerance on the sum of squares and on x
    float boxp = 0.0f;      // largest relative change per cycle, percent
};

// Parameters of a model. With plain codes a non-zero code(i) makes
// parameter i the next free parameter; with numbered codes code(i) is the
// number (1..n) of the free parameter that parameter i follows with its
// multiplier mul(i). The arrays hold at least np entries.
struct LSQ_State_Vector {
    int np = 0;
    bool numbered_codes = false;
    int reserved = 0;
    std::vector<float> mul, pv, spv, deriv;
    std::vector<std::int16_t> code;
    std::vector<std::string> nampar;  // 40 characters each

    LSQ_State_Vector() = default;
    // np parameters, all fixed, multipliers 1, names blank (the fits take
    // at most LSQ_Max_Param).
    explicit LSQ_State_Vector(int np);
};

// The work data of the Marquardt cycle and fits: vectors of nfree reals,
// the cycle's working copy of the caller's state vector and the current
// cycle line. Kept with the module state, so that a fit allocates them once
// and its cycles allocate nothing more.
struct Marquardt_Work {
    std::vector<float> beta, a, b;    // gradient, trial start and trial values
    std::vector<float> der, dw;       // derivatives and w * der of a block of observations
    std::vector<float> root_diag;     // square roots of the curvature diagonal
    std::vector<float> fit_a, fit_sa;         // the free values of a plain-array fit and their deviations
    std::vector<float> step, lower, upper;    // a trial's step and the limits of the free values
    std::vector<char> without, held_before;   // free values held on a limit or idle in this cycle
    float step_fraction = 1;                  // of the last trial's step, cut short by a limit (1: none)
    LSQ_State_Vector ws;                      // working copy of the state vector of a cycle on a record
    std::string Info_Line;                    // current cycle line or closing message (180 characters)
};

// What the last fit leaves for the reports: the n x n curvature matrix J^T J
// and the inverse or correlation block in free-parameter order, the names of
// the free parameters, and (Marquardt fits, box rule) the new values and
// changes of the last cycle in state-vector order.
struct LSQ_Module_State {
    Matrix<float> Curvature, Correl;
    std::vector<std::string> Free_Names;
    std::vector<float> New_Values, Changes;
    // Set by a report once Correl holds correlations in percent, so that a
    // second report on the same fit lists the same values.
    bool Correl_In_Percent = false;
    Marquardt_Work Marquardt;
};

// The observations of a Marquardt fit; x, y, w and yc hold at least nobs
// entries. w (1/variance) is rewritten by the cycle when weighting is 1,
// yc by the model function.
struct LSQ_Observations {
    int nobs = 0;
    int spare = 0;  // carried with the record, read by nothing here
    std::vector<float> x, y, w, yc;
};

// The first nobs observations of a fit on plain arrays: abscissae, values,
// weights (rewritten by a fit weighting with 1/yc) and the calculated values
// the fit fills.
struct LSQ_Arrays {
    std::span<const float> x, y;
    std::span<float> w, yc;
    int nobs = 0;
};
// The same as a fit's report reads them.
struct LSQ_Fitted {
    int nobs = 0;
    std::span<const float> x, y, yc, w;
};

// What one Marquardt cycle takes and gives: the damping it starts from (and
// leaves for the next), the chi2 it reached, its outcome code and the number
// of trials it made.
struct Curfit_Cycle {
    float f_lambda = 0.0f;
    float chi2 = 0.0f;
    int ifail = 0;
    int ntrials = 0;
};

// Where a Marquardt fit writes: its listing, the lines of each cycle (each
// element keeping its length) or, without them, the console (the standard
// output unless given).
struct Marquardt_Output {
    std::ostream& out;
    std::vector<std::string>* info_lines = nullptr;
    std::ostream* console = nullptr;
};

// Model of a Marquardt fit on plain arrays: the value ycalc at observation
// i (from 1) with abscissa xval for the free values a; in the derivative
// pass der (nfree entries) receives d ycalc / d a(j), in the trial passes
// der is empty.
using Curfit_Model_V1 =
    std::function<void(int i, float xval, float& ycalc, std::span<const float> a, std::span<float> der)>;
// Model of a Marquardt fit on a state vector: reads vs.pv and, when
// want_derivatives, writes d ycalc / d pv(k) into vs.deriv(k).
using Curfit_Model_V2 = std::function<void(int i, float xval, float& ycalc, LSQ_State_Vector& vs, bool want_derivatives)>;

// sum w (y - yc)^2 / nfree over the first n observations; 0 for n <= 0.
float Fchisq(int nfree, int n, std::span<const float> y, std::span<const float> w, std::span<const float> yc);

// Undoes every step of a free parameter whose change exceeds boxp percent of
// its previous value (|change| / |previous|; previous values of magnitude
// at most 1.0e-7 are never bounded). fixed tells whether any was undone.
void Box_Constraints(LSQ_Module_State& st, std::span<float> a, std::span<float> sa, bool& fixed,
                     const LSQ_Conditions& c, const LSQ_State_Vector& vs);

// Final reports: correlations above corrmax, the list of refined
// parameters, chi2. Correl is left in percent.
void Info_LSQ_LM_V(LSQ_Module_State& st, float chi2, std::ostream& out, const LSQ_Conditions& c,
                   std::span<const float> v, std::span<const float> sv, std::span<const std::string> names);
void Info_LSQ_LM_VS(LSQ_Module_State& st, float chi2, std::ostream& out, const LSQ_Conditions& c,
                    const LSQ_State_Vector& vs);

// Limits of the free parameters of a fit, in free-parameter order: the box
// and feasibility test of the kernels (LM_Limits, with the parameters held
// on a limit in the last iteration in lm.held), and `idle`, which marks the
// parameters that a value on its limit leaves without effect (the position
// and width of a peak of intensity 0). A fit takes neither the held nor the
// idle parameters for faults and gives them no standard deviation (0).
struct LSQ_Limits {
    LM_Limits<float> lm;
    std::function<void(std::span<const float> x, std::span<char> idle)> idle;
};

// The free values x moved into the box of l (which may move with x); the
// free parameters moved, from 0. The caller reports them; false in
// `feasible` when the point is still not feasible after that.
std::vector<int> Enter_Limits(LSQ_Limits& l, std::span<float> x, bool& feasible);

// The same on the free parameters of vs (plain codes), written back into
// vs.pv: a line for each one moved (" => NAME starts at V, outside its
// limits: moved to W"); false when the values are still not feasible.
bool Enter_Limits(LSQ_Limits& l, LSQ_State_Vector& vs, std::vector<std::string>& moved);

// The held and idle parameters of a fit at its free values x (1 in either).
std::vector<char> Without_Effect(LSQ_Limits& l, std::span<const float> x);

// Where an LM fit leaves its outcome: the chi-square, the account of the
// outcome (empty when there is none) and, when given, the residuals at the
// values it leaves.
struct LM_Output {
    float& chi2;
    std::string& info_text;
    std::span<float> residuals = {};
};

// Levenberg-Marquardt fit of the free parameters of vs with analytic
// derivatives; standard deviations from the inverse of the normalised
// curvature matrix J^T J (diagonal raised to 1.00001) of the Jacobian at the
// values written back into vs (one more derivative pass at the end).
// info_text receives the account of the outcome (empty when there is none).
// With limits the free values are kept in their box (a start outside it is
// moved onto it).
void LM_Der(LSQ_Module_State& st, const Lmder_Function<float>& fcn, int m, LSQ_Conditions& c, LSQ_State_Vector& vs,
            const LM_Output& out, LSQ_Limits* limits = nullptr);

// The same on a plain vector v of n free parameters (the curvature that of
// the values left in v); a singular curvature matrix is regularised (SVD,
// Tikhonov) up to four times. sv(i) =
// sqrt(|C^-1(i,i)| max(chi2, 1)); Correl is left holding correlations.
// Messages name parameter i by st.Free_Names[i] when the caller filled it.
//
// Every fit: a free parameter whose derivatives are all zero at the end is
// no convergence ("Convergence NOT reached: NAME has no effect ...").
// With c.max_cycles >= 0 the fit stops when it would begin one cycle more
// ("Convergence NOT reached: the fit ran its N cycles"), whatever c.maxfun.
void LM_DERV(LSQ_Module_State& st, const Lmder_Function<float>& fcn, int m, LSQ_Conditions& c, std::span<float> v,
             std::span<float> sv, const LM_Output& out);

// Forward-difference Jacobian; normalised diagonal 1.0001; the deviations
// from a difference Jacobian at the values the fit leaves, the model then
// evaluated there once more (n + 1 calls), so that it ends at those values;
// listing of the intermediate matrices on `listing` when given.
// With limits, as LM_Der: the free values kept in their box.
void LM_DIF(LSQ_Module_State& st, const Lmdif_Function<float>& fcn, int m, LSQ_Conditions& c, LSQ_State_Vector& vs,
            const LM_Output& out, std::ostream* listing = nullptr, LSQ_Limits* limits = nullptr);

// One Marquardt cycle on the first nobs observations with n = c.nfree free
// values a: curvature and gradient from the derivative pass (weights 1/yc
// when c.weighting is 1), the normalised curvature with its diagonal 1 +
// f_lambda inverted, f_lambda raised tenfold per rejected trial (at most 40
// trials, 20 above 2000 observations) and divided by 10 on exit; below
// 1.0e-20 no step is made and chi2 is that of a. sa receives the standard
// deviations of the last trial's matrix. ifail: 0 step made (or no step
// asked), 1 no trial lowered chi2, 2 singular matrix or fewer observations
// than free parameters plus one (message in ERR_Lsq, a and sa unchanged).
// Only the n x n blocks of Curvature and Correl are set.
//
// With limits, the free values held on a limit (the gradient pushing them
// out) and the idle ones take no part in the cycle (no step, deviation 0),
// a step that would cross a limit is shortened to end on it, and a trial
// point that is not feasible is turned down as one that raised chi2.
void CURFIT_V1(LSQ_Module_State& st, const Curfit_Model_V1& model, const LSQ_Arrays& d,
               const LSQ_Conditions& c, std::span<float> a, std::span<float> sa, Curfit_Cycle& cycle,
               LSQ_Limits* limits = nullptr);

// The same cycle on the observations d and the free parameters of vs
// (codes not 0, in state-vector order). vs.pv is not changed: the values of
// the last trial go to New_Values and Changes, and vs.spv takes the new
// standard deviations only when a step was accepted.
void CURFIT_V2(LSQ_Module_State& st, const Curfit_Model_V2& model, LSQ_Observations& d,
               const LSQ_Conditions& c, LSQ_State_Vector& vs, Curfit_Cycle& cycle);

// Closing report of a fit of observations: Rfact, Rwfact and Rex (over the
// plain sum of y; 0, with a line saying why, when that sum is not
// positive), the final lambda, then the report of Info_LSQ_LM_VS. With
// write_xy the table LM_fit.xy (x, y, yc, sqrt(1/w)) is written in that
// directory (empty: the current one); a file that cannot be written is
// reported on out and changes nothing else.
void Info_LSQ_Output(LSQ_Module_State& st, float chi2, float f_lambda, const LSQ_Fitted& d, std::ostream& out,
                     const LSQ_Conditions& c, const LSQ_State_Vector& vs,
                     const std::optional<std::filesystem::path>& write_xy = std::nullopt);

inline constexpr const char* LM_Fit_XY_Name = "LM_fit.xy";

// Marquardt fits of the free parameters of vs over at most c.maxfun cycles:
// header, cycles until chi2 changes by less than 1.0e-6 of itself, steps
// above c.boxp percent undone when c.constr, a line per cycle (into
// info_lines, each element keeping its length, or on the console), a table
// per cycle when maxfun <= 50, a final undamped pass after convergence and
// the report of Info_LSQ_Output on out. c.nfree is set from the codes;
// c.reached tells whether the fit converged; after convergence vs.spv holds
// the deviations of the final undamped pass (both variants). A fit with no
// more observations than free parameters is refused before any model call
// (ifail 2 closing). ERR_Lsq is cleared on entry. Lines beyond the end of
// info_lines are dropped. The console is the standard output unless given.
// chi2 (and yc) are always those of the values the fit leaves in vs. With
// limits (V1) the free values start inside their box (moved onto it when
// they are not) and stay there, as in CURFIT_V1.
void Marquardt_Fit_V1(LSQ_Module_State& st, const Curfit_Model_V1& model, const LSQ_Arrays& d,
                      LSQ_Conditions& c, LSQ_State_Vector& vs, float& chi2, const Marquardt_Output& to,
                      LSQ_Limits* limits = nullptr);
void Marquardt_Fit_V2(LSQ_Module_State& st, const Curfit_Model_V2& model, LSQ_Observations& d,
                      LSQ_Conditions& c, LSQ_State_Vector& vs, float& chi2, const Marquardt_Output& to);

// The parameter table of one cycle: previous value, change, new value,
// sigma and change/sigma of every free parameter.
void Output_Cyc(const LSQ_Module_State& st, int cycle, std::ostream& out, float chi2, const LSQ_State_Vector& vs);

}  // namespace LTCX_Optimization_LSQ
