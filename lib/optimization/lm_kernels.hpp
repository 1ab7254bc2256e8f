// Levenberg-Marquardt kernels with a trust region: the MINPACK-1 algorithm
// (lmder, lmdif, lmpar, qrfac, qrsolv, fdjac2, lmder1, lmdif1) step for
// step, as templates on the real type. The least-squares drivers run them in
// single precision; the double instantiation follows the classical double
// routines operation for operation on columns of fewer than 256 rows (longer
// column products are summed in partial sums, for speed).
//
// Matrices are Matrix<Real> (column by column, leading dimension = rows).
// Pivot vectors ipvt hold column numbers from 1: column j of the
// permutation P is column ipvt(j) of the identity, and P^T (J^T J) P =
// R^T R. Work vectors are local to each call; nothing is kept between calls.
//
// Model functions (called on the caller's thread):
//   Lmder:  fcn(m, n, x, fvec, fjac, iflag): iflag 1 fills fvec, 2 fills
//           fjac (d fvec(i) / d x(j)), 0 is a printing call;
//   Lmdif:  fcn(m, n, x, fvec, iflag): iflag 1 and 2 fill fvec.
// Setting iflag negative stops the kernel, which returns info = iflag.
//
// Termination info: 0 improper input (mode 2 is not offered and gives 0
// too), 1 relative reduction of the sum of squares <= ftol, 2 relative
// step <= xtol, 3 both, 4 |cos(fvec, J columns)| <= gtol, 5 nfev >= maxfev,
// 6/7/8 ftol/xtol/gtol below machine precision.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "math/matrix.hpp"

namespace LTCX_Optimization_LSQ {

using LTCX_Math::Matrix;

template <class Real>
using Lmder_Function =
    std::function<void(int m, int n, std::span<const Real> x, std::span<Real> fvec, Matrix<Real>& fjac, int& iflag)>;
template <class Real>
using Lmdif_Function = std::function<void(int m, int n, std::span<const Real> x, std::span<Real> fvec, int& iflag)>;

// Limits of the parameters of a fit, for a model whose parameters have a
// domain (an intensity at least 0, a width above 0). `box` gives the limits
// [lower, upper] of every parameter at x (they may move with x, as the least
// width shift of a peak moves with its Caglioti width); `feasible`, when
// given, tests a trial point against what a box cannot say (a width made of
// several parameters). In each iteration a parameter on a limit that the
// gradient pushes out of the box is held there (its column of the Jacobian
// cleared); a step that would cross a limit is shortened to end on it, with
// the reduction predicted for the step taken; a trial point that is not
// feasible is turned down as one that raised the sum of squares. `held`
// receives the parameters held in the last iteration (1 held, 0 free),
// `met` whether any limit was met at all.
// Without limits the kernels are the classical ones, operation for
// operation.
template <class Real> struct LM_Limits {
    std::function<void(std::span<const Real> x, std::span<Real> lower, std::span<Real> upper)> box;
    std::function<bool(std::span<const Real> x)> feasible;
    std::vector<char> held;
    // Set when a limit held a parameter or shortened a step (never cleared
    // by the kernels).
    bool met = false;
};

// The rules of limits both kinds of fit share. A parameter at x on a limit
// (or beyond it, the box having moved) is held there when the gradient of
// half the sum of squares, `gradient`, pushes it out of the box.
template <class Real> bool Held_On_Limit(Real x, Real lower, Real upper, Real gradient) {
    return (x <= lower && gradient > Real(0)) || (x >= upper && gradient < Real(0));
}
// The step s from x shortened as a whole so that no parameter crosses a
// limit (a held parameter, or one on a limit, does not go beyond it; the
// others keep the direction of the step); to receives x + s, exactly on the
// limit for the parameter that shortened the step. The fraction of the step
// kept (1 when it crosses no limit); `changed` tells whether the step was
// changed at all.
template <class Real>
Real Limit_Step(std::span<const Real> x, std::span<Real> s, std::span<Real> to, std::span<const Real> lower,
                std::span<const Real> upper, std::span<const char> held, bool& changed);

// The only scaling mode offered: the scaling follows the column norms of the
// Jacobian. Any other mode is improper input (info 0).
inline constexpr int LM_Mode_Internal_Scaling = 1;

template <class Real>
Real Limit_Step(std::span<const Real> x, std::span<Real> s, std::span<Real> to, std::span<const Real> lower,
                std::span<const Real> upper, std::span<const char> held, bool& changed) {
    const std::size_t n = s.size();
    Real alpha = 1;
    std::size_t limiting = n;
    changed = false;
    for (std::size_t j = 0; j < n; ++j) {
        if (held[j] || (x[j] <= lower[j] && s[j] < Real(0)) || (x[j] >= upper[j] && s[j] > Real(0))) {
            changed = changed || s[j] != Real(0);
            s[j] = 0;
            continue;
        }
        Real a = 1;
        if (s[j] < Real(0) && x[j] + s[j] < lower[j]) a = (lower[j] - x[j]) / s[j];
        if (s[j] > Real(0) && x[j] + s[j] > upper[j]) a = (upper[j] - x[j]) / s[j];
        if (a < alpha) alpha = a, limiting = j;
    }
    alpha = alpha > Real(0) ? alpha : Real(0);
    for (std::size_t j = 0; j < n; ++j) {
        if (alpha < Real(1)) s[j] *= alpha;
        const Real v = x[j] + s[j];
        const Real lo = x[j] < lower[j] ? x[j] : lower[j], hi = x[j] > upper[j] ? x[j] : upper[j];
        to[j] = v < lo ? lo : (v > hi ? hi : v);
    }
    if (limiting < n) to[limiting] = s[limiting] < Real(0) ? lower[limiting] : upper[limiting];
    changed = changed || alpha < Real(1);
    return alpha;
}

template <class Real>
void Lmder(const Lmder_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<Real> fvec, Matrix<Real>& fjac,
           Real ftol, Real xtol, Real gtol, int maxfev, int mode, Real factor, int nprint, int& info, int& nfev,
           int& njev, std::span<int> ipvt, LM_Limits<Real>* limits = nullptr);

template <class Real>
void Lmdif(const Lmdif_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<Real> fvec, Real ftol, Real xtol,
           Real gtol, int maxfev, Real epsfcn, int mode, Real factor, int nprint, int& info, int& nfev,
           Matrix<Real>& fjac, std::span<int> ipvt, LM_Limits<Real>* limits = nullptr);

// ftol = xtol = tol, gtol = 0, maxfev 100(n+1) (Lmder1) or 200(n+1)
// (Lmdif1, epsfcn 0), mode 1, factor 100; info 8 is returned as 4.
template <class Real>
void Lmder1(const Lmder_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<Real> fvec, Matrix<Real>& fjac,
            Real tol, int nprint, int& info, std::span<int> ipvt);
template <class Real>
void Lmdif1(const Lmdif_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<Real> fvec, Real tol,
            int nprint, int& info, std::span<int> ipvt);

// Levenberg-Marquardt parameter for the trust radius delta; r (n x n) holds
// R in its upper triangle, its strict lower triangle is overwritten.
template <class Real>
void Lmpar(int n, Matrix<Real>& r, std::span<const int> ipvt, std::span<const Real> diag, std::span<const Real> qtb,
           Real delta, Real& par, std::span<Real> x, std::span<Real> sdiag);

// Householder QR of the m x n matrix a, with column pivoting when asked:
// a holds the Householder vectors below and R strictly above the diagonal,
// rdiag the diagonal of R, acnorm the norms of the columns of the input.
template <class Real>
void Qrfac(int m, int n, Matrix<Real>& a, bool pivot, std::span<int> ipvt, std::span<Real> rdiag,
           std::span<Real> acnorm);

// Least-squares solution of A x = b, D x = 0 given the QR factors of A
// (upper triangle of r, ipvt) and Q^T b; sdiag receives the diagonal of
// the triangular factor S of P^T (A^T A + D D) P = S^T S, the strict lower
// triangle of r its off-diagonal part.
template <class Real>
void Qrsolv(int n, Matrix<Real>& r, std::span<const int> ipvt, std::span<const Real> diag, std::span<const Real> qtb,
            std::span<Real> x, std::span<Real> sdiag);

// Forward-difference Jacobian; x is moved one component at a time and put
// back. A negative iflag from fcn returns at once. With an upper limit per
// component, one whose step would pass it steps backwards instead: the
// model is never asked beyond its domain (a probability above 1).
template <class Real>
void Fdjac2(const Lmdif_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<const Real> fvec,
            Matrix<Real>& fjac, int& iflag, Real epsfcn, std::span<const Real> upper = {});

}  // namespace LTCX_Optimization_LSQ
