// Least squares: the conditions of a fit, the state vector of a model's
// parameters, the state that a fit leaves behind (curvature, correlations,
// free-parameter names), the reduced chi-square, the box rule, the final
// reports and the three Levenberg-Marquardt fits (analytic derivatives on a
// state vector, analytic derivatives on a plain vector with regularised
// covariance, numerical derivatives on a state vector).
//
// The fits run in single precision on the kernels of lm_kernels.hpp. The
// model functions are the caller's and run on the caller's thread.
#pragma once

#include <cstdint>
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
    int corrmax = 50;       // listing threshold of correlations, percent
    int iter_count = 0;     // counters for the caller's model function;
    int jac_count = 0;      //   no routine here reads or writes them
    int maxfun = 0;         // largest number of model calls (or cycles)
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
};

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

// Levenberg-Marquardt fit of the free parameters of vs with analytic
// derivatives; standard deviations from the inverse of the normalised
// curvature matrix (diagonal raised to 1.00001), written back into vs.
// info_text receives the account of the outcome (empty when there is none).
void LM_Der(LSQ_Module_State& st, const Lmder_Function<float>& fcn, int m, LSQ_Conditions& c, LSQ_State_Vector& vs,
            float& chi2, std::string& info_text, std::span<float> residuals = {});

// The same on a plain vector v of n free parameters; a singular curvature
// matrix is regularised (SVD, Tikhonov) up to four times. sv(i) =
// sqrt(|C^-1(i,i)| max(chi2, 1)); Correl is left holding correlations.
void LM_DERV(LSQ_Module_State& st, const Lmder_Function<float>& fcn, int m, LSQ_Conditions& c, std::span<float> v,
             std::span<float> sv, float& chi2, std::string& info_text, std::span<float> residuals = {});

// Forward-difference Jacobian; normalised diagonal 1.0001; listing of the
// intermediate matrices on `listing` when given.
void LM_DIF(LSQ_Module_State& st, const Lmdif_Function<float>& fcn, int m, LSQ_Conditions& c, LSQ_State_Vector& vs,
            float& chi2, std::string& info_text, std::span<float> residuals = {}, std::ostream* listing = nullptr);

}  // namespace LTCX_Optimization_LSQ
