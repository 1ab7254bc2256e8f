/*
 * Fits parameters by nonlinear least squares with the Levenberg-Marquardt method, in float and
 * double. Lmder, which asks the model for its Jacobian, and Lmdif, which forms one by differences
 * in Fdjac2, check their input, wrap the model in small callbacks and hand over to lm_iterate.
 * Each outer round there factors the Jacobian with Qrfac; Lmpar, with Qrsolv, then turns the
 * factors into a damped step, retried with a smaller radius until one is accepted or a stopping
 * test is met. The kernels share fjac in place, so after Qrfac it holds R in pivoted column order,
 * and ipvt counts columns from 1.
 */
#include "optimization/lm_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "math/norms.hpp"

namespace LTCX_Optimization_LSQ {

namespace {

template <class Real> struct LM_Constants {
    // 2^-23 and 2^-126 in single precision, 2^-52 and 2^-1022 in double.
    static constexpr Real epsmch = std::numeric_limits<Real>::epsilon();
    // The smallest normal number, used by Lmpar as a floor so that the damping does not stay at
    // zero.
    static constexpr Real dwarf = std::numeric_limits<Real>::min();
    static constexpr Real p1 = Real(0.1), p5 = Real(0.5), p25 = Real(0.25), p75 = Real(0.75);
    static constexpr Real p0001 = Real(1.0e-4), p05 = Real(0.05), p001 = Real(0.001);
};

template <class Real> Real enorm(int n, const Real* x) {
    return LTCX_Math_General::Euclidean_Norm(n, std::span<const Real>(x, std::size_t(std::max(n, 0))));
}

// Scalar products of columns. Short columns are summed in order, as the
// classical routines do; long ones (the hot loops of large fits) in vector
// lanes, which changes only the rounding of the sum.
constexpr int Ordered_Sum_Length = 256;
constexpr int Partial_Sums = 16;

template <class Real> Real dot(const Real* a, const Real* b, int len) {
    Real s = 0;
    // Below this length the sum runs strictly in order. A column of 300 takes the path underneath
    // instead: 18 rounds of 16 fill the lanes and the last 12 products go into s.
    if (len < Ordered_Sum_Length) {
        for (int i = 0; i < len; ++i) s += a[i] * b[i];
        return s;
    }
    // Sixteen partial sums: several vector accumulators keep the adds in
    // flight instead of waiting on one.
    constexpr int lanes = Partial_Sums;
    Real acc[lanes] = {};
    int i = 0;
    for (; i + lanes <= len; i += lanes) {
#pragma omp simd
        for (int k = 0; k < lanes; ++k) acc[k] += a[i + k] * b[i + k];
    }
    for (; i < len; ++i) s += a[i] * b[i];
    for (int k = 0; k < lanes; ++k) s += acc[k];
    return s;
}

template <class Real> void axpy(Real t, const Real* a, Real* b, int len) {
#pragma omp simd
    for (int i = 0; i < len; ++i) b[i] += t * a[i];
}

// dot(a, b) and dot(a, c) of long columns in one pass, each summed exactly
// as dot() sums it.
template <class Real> void dot2(const Real* a, const Real* b, const Real* c, int len, Real& sb, Real& sc) {
    constexpr int lanes = Partial_Sums;
    Real accb[lanes] = {}, accc[lanes] = {};
    int i = 0;
    for (; i + lanes <= len; i += lanes) {
#pragma omp simd
        for (int k = 0; k < lanes; ++k) {
            accb[k] += a[i + k] * b[i + k];
            accc[k] += a[i + k] * c[i + k];
        }
    }
    // The tail is added first and the lanes after it, in the same order as in dot(). A change to
    // one must be made to the other, or a column's result would depend on whether it was handled
    // in a pair.
    sb = 0;
    sc = 0;
    for (; i < len; ++i) {
        sb += a[i] * b[i];
        sc += a[i] * c[i];
    }
    for (int k = 0; k < lanes; ++k) {
        sb += accb[k];
        sc += accc[k];
    }
}

template <class Real> void axpy2(Real tb, Real tc, const Real* a, Real* b, Real* c, int len) {
#pragma omp simd
    for (int i = 0; i < len; ++i) {
        b[i] += tb * a[i];
        c[i] += tc * a[i];
    }
}

// Runs after proper_input in the callers' && chain, so m and n are already positive when they are
// cast to an unsigned type.
bool spans_fit(int m, int n, std::size_t x, std::size_t fvec, std::size_t ipvt) {
    return x >= static_cast<std::size_t>(n) && fvec >= static_cast<std::size_t>(m) && ipvt >= static_cast<std::size_t>(n);
}

template <class Real>
bool proper_input(int m, int n, Real ftol, Real xtol, Real gtol, int maxfev, int mode, Real factor) {
    // The tests are written as what must hold, so a NaN tolerance or factor fails its comparison
    // and is turned down.
    return n >= 1 && m >= n && ftol >= Real(0) && xtol >= Real(0) && gtol >= Real(0) && maxfev >= 1 &&
           factor > Real(0) && mode == LM_Mode_Internal_Scaling;
}

// x(1..n) as far as the caller's vector holds it (for the closing call).
template <class Real> std::span<const Real> first_n(std::span<Real> x, int n) {
    // The closing call is made even for input that was turned down, so a negative n gives an empty
    // span and a vector that is too short gives only what it has.
    return {x.data(), std::min(x.size(), std::size_t(std::max(n, 0)))};
}

// Work vectors of one Lmder/Lmdif call.
template <class Real> struct LM_Work {
    // These are reused within one iteration. wa1 is the diagonal of R and then the step; wa2 the
    // column norms, then the trial point, then the scaled x; wa3 the scaled step and then J times
    // the step; wa4, the only one of length m, is Q^T fvec and then the trial residuals.
    std::vector<Real> diag, qtf, wa1, wa2, wa3, wa4;
    LM_Work(int m, int n) : diag(n), qtf(n), wa1(n), wa2(n), wa3(n), wa4(m) {}
};

// The limits of one call: the box at the current point and the parameters
// held on it.
template <class Real> struct Limit_Work {
    LM_Limits<Real>& limits;
    std::vector<Real> lower, upper;
    Limit_Work(LM_Limits<Real>& l, int n) : limits(l), lower(std::size_t(n)), upper(std::size_t(n)) {
        limits.held.assign(std::size_t(n), 0);
    }

    // The box at x; the parameters held on it get their columns cleared.
    void hold(int m, int n, std::span<const Real> x, std::span<const Real> fvec, Matrix<Real>& fjac) {
        limits.box(x.first(std::size_t(n)), lower, upper);
        for (int j = 0; j < n; ++j) {
            Real* col = fjac.data() + std::size_t(j) * m;
            // The scalar product of residuals and column is the gradient of half the sum of
            // squares for parameter j. This needs the Jacobian itself, so hold() has to run before
            // Qrfac overwrites fjac.
            const bool out = Held_On_Limit(x[j], lower[j], upper[j], dot(fvec.data(), col, m));
            limits.held[std::size_t(j)] = out ? 1 : 0;
            // A cleared column has norm zero, so pivoting puts it last, the gradient test skips it
            // and the step gets no component along it. met is only ever raised, while held is
            // written anew for each Jacobian.
            if (out) std::fill(col, col + m, Real(0)), limits.met = true;
        }
    }
    // Returns whether the step was changed. The caller must know, because the usual formulas for
    // the predicted reduction hold only for an unchanged solution of the damped system.
    bool shorten(int n, std::span<const Real> x, std::span<Real> s, std::span<Real> to) {
        bool changed = false;
        Limit_Step<Real>(x.first(std::size_t(n)), s.first(std::size_t(n)), to.first(std::size_t(n)), lower, upper,
                         limits.held, changed);
        limits.met = limits.met || changed;
        return changed;
    }
};

// The iterations shared by Lmder and Lmdif; `jacobian` forms fjac at x
// (returning the model's iflag), `evaluate` computes residuals at a point.
template <class Real, class Jacobian, class Evaluate, class Print>
void lm_iterate(int m, int n, std::span<Real> x, std::span<Real> fvec, Matrix<Real>& fjac, Real ftol, Real xtol,
                Real gtol, int maxfev, Real factor, int nprint, int& info, int& nfev, std::span<int> ipvt,
                Jacobian&& jacobian, Evaluate&& evaluate, Print&& print, LM_Limits<Real>* limits) {
    using C = LM_Constants<Real>;
    LM_Work<Real> w(m, n);
    std::optional<Limit_Work<Real>> lw;
    // Limits take effect only when a box is given; without one, feasible is not consulted either.
    if (limits && limits->box) lw.emplace(*limits, n);
    auto& diag = w.diag;
    auto& qtf = w.qtf;
    auto& wa1 = w.wa1;
    auto& wa2 = w.wa2;
    auto& wa3 = w.wa3;
    auto& wa4 = w.wa4;
    int iflag = 1;
    evaluate(std::span<const Real>(x.data(), n), fvec, iflag);
    nfev = 1;
    if (iflag < 0) {
        info = iflag;
        return;
    }
    Real fnorm = enorm(m, fvec.data());
    Real par = 0, delta = 0, xnorm = 0;
    int iter = 1;
    for (;;) {
        iflag = jacobian();
        if (iflag < 0) break;
        // With nprint 3 this prints at iterations 1, 4 and 7. It comes before the limits and Qrfac
        // touch fjac, so the model still sees the plain Jacobian.
        if (nprint > 0 && (iter - 1) % nprint == 0) {
            iflag = 0;
            print(iflag);
            if (iflag < 0) break;
        }
        if (lw) lw->hold(m, n, x, fvec, fjac);
        // wa1 receives the diagonal of R in pivoted order, wa2 the column norms in the original
        // order. That is why wa2 is read through ipvt below but directly next to diag.
        Qrfac<Real>(m, n, fjac, true, ipvt, wa1, wa2);
        if (iter == 1) {
            // The first Jacobian sets the scaling. A zero column gets 1, since diag is later a
            // divisor in Lmpar.
            for (int j = 0; j < n; ++j) diag[j] = wa2[j] == Real(0) ? Real(1) : wa2[j];
            for (int j = 0; j < n; ++j) wa3[j] = diag[j] * x[j];
            xnorm = enorm(n, wa3.data());
            delta = factor * xnorm;
            // A start at x = 0 has no scaled length to multiply, so the radius becomes factor
            // itself.
            if (delta == Real(0)) delta = factor;
        }
        // Q^T fvec into qtf, the diagonal of R put back into fjac.
        std::copy(fvec.begin(), fvec.begin() + m, wa4.begin());
        // Applies the reflections of Qrfac one after another to a copy of the residuals. A zero
        // col[j] means no reflection was made for that column. The head of each Householder vector
        // is overwritten only after its use, and from then on the upper triangle is R complete.
        for (int j = 0; j < n; ++j) {
            Real* col = fjac.data() + std::size_t(j) * m;
            if (col[j] != Real(0)) {
                const Real sum = dot(col + j, wa4.data() + j, m - j);
                axpy(-sum / col[j], col + j, wa4.data() + j, m - j);
            }
            col[j] = wa1[j];
            qtf[j] = wa4[j];
        }
        // Scaled gradient norm.
        Real gnorm = 0;
        // The test value is the largest cosine between the residuals and a Jacobian column, formed
        // from R^T Q^T f, which equals J^T f in pivoted order. With zero residuals gnorm stays 0
        // and meets any allowed gtol, so the loop ends before the step code divides by fnorm.
        if (fnorm != Real(0)) {
            for (int j = 0; j < n; ++j) {
                const int l = ipvt[j] - 1;
                if (wa2[l] == Real(0)) continue;
                const Real* col = fjac.data() + std::size_t(j) * m;
                Real sum = 0;
                for (int i = 0; i <= j; ++i) sum += col[i] * (qtf[i] / fnorm);
                gnorm = std::max(gnorm, std::abs(sum / wa2[l]));
            }
        }
        if (gnorm <= gtol) info = 4;
        if (info != 0) break;
        // The scaling can grow but never shrinks, even when a later Jacobian has smaller columns.
        // This must precede the inner loop, where Lmpar overwrites the norms in wa2.
        for (int j = 0; j < n; ++j) diag[j] = std::max(diag[j], wa2[j]);

        Real ratio = 0;
        // A step that is turned down leaves x, fvec and R as they are; only delta and par change.
        // The next try therefore needs no new Jacobian or factorization.
        do {
            Lmpar<Real>(n, fjac, ipvt, diag, qtf, delta, par, wa1, wa2);
            // Lmpar works on the leading n x n block of fjac (R).
            for (int j = 0; j < n; ++j) {
                // Lmpar solves J p = f in the damped sense, so the step that lowers the residuals
                // is its negative.
                wa1[j] = -wa1[j];
                wa2[j] = x[j] + wa1[j];
                wa3[j] = diag[j] * wa1[j];
            }
            // The step within the limits.
            bool shortened = false;
            if (lw) {
                shortened = lw->shorten(n, x, wa1, wa2);
                // The scaled step is formed again because the step may have been shortened. pnorm
                // below must measure the step really taken.
                for (int j = 0; j < n; ++j) wa3[j] = diag[j] * wa1[j];
            }
            const Real pnorm = enorm(n, wa3.data());
            // The first radius was only a guess from the size of x, so it is cut to the length of
            // the first step.
            if (iter == 1) delta = std::min(delta, pnorm);
            // If feasible refuses the point, the model is not called and nfev does not count it.
            // The infinite norm then leaves actred at -1 and shrinks the radius by the factor 0.1,
            // so the stale wa4 is never taken over as residuals.
            Real fnorm1 = std::numeric_limits<Real>::infinity();
            if (!lw || !limits->feasible || limits->feasible(std::span<const Real>(wa2.data(), n))) {
                iflag = 1;
                evaluate(std::span<const Real>(wa2.data(), n), std::span<Real>(wa4), iflag);
                ++nfev;
                if (iflag < 0) break;
                fnorm1 = enorm(m, wa4.data());
            }
            Real actred = -1;
            // Relative drop in the sum of squares: a norm going from 10 to 8 gives 1 - 0.64 =
            // 0.36. When the norm grows tenfold or more, actred keeps -1 and nothing large is
            // squared.
            if (C::p1 * fnorm1 < fnorm) actred = Real(1) - (fnorm1 / fnorm) * (fnorm1 / fnorm);
            // Predicted reduction and directional derivative.
            for (int j = 0; j < n; ++j) {
                // Builds R P^T p, which has the same length as J p. Column j writes no further
                // than entry j, so each entry can be cleared just before its first use.
                wa3[j] = 0;
                const int l = ipvt[j] - 1;
                const Real temp = wa1[l];
                const Real* col = fjac.data() + std::size_t(j) * m;
                for (int i = 0; i <= j; ++i) wa3[i] += col[i] * temp;
            }
            const Real temp1 = enorm(n, wa3.data()) / fnorm;
            const Real temp2 = (std::sqrt(par) * pnorm) / fnorm;
            // Uses the fact that the step solves the damped system. The general form below agrees
            // with it: with temp1 squared 0.2 and temp2 squared 0.1, qs is -0.3, and 0.6 - 0.2
            // equals 0.2 + 0.2.
            Real prered = temp1 * temp1 + temp2 * temp2 / C::p5;
            Real dirder = -(temp1 * temp1 + temp2 * temp2);
            if (shortened) {
                // The shortened step is no solution of the damped system:
                // the reduction of the linear model along it, as it stands.
                Real qs = 0;
                for (int j = 0; j < n; ++j) qs += (qtf[j] / fnorm) * (wa3[j] / fnorm);
                dirder = qs;
                prered = -(qs + qs) - temp1 * temp1;
            }
            ratio = prered != Real(0) ? actred / prered : Real(0);
            // A shortened step along which the linear model rises promises
            // nothing: it is turned down, never taken for a rise predicted
            // and met (a negative ratio of two negatives).
            if (shortened && !(prered > Real(0))) ratio = Real(0);
            if (ratio <= C::p25) {
                // A rise in the residuals fits a parabola along the step to choose the cut, kept
                // at 0.1 or more. With dirder -0.5 and actred -1 it gives -0.25 / -1 = 0.25, so
                // the radius falls to a quarter of the smaller of delta and ten step lengths, and
                // par grows fourfold.
                Real temp = actred >= Real(0) ? C::p5 : C::p5 * dirder / (dirder + C::p5 * actred);
                if (C::p1 * fnorm1 >= fnorm || temp < C::p1) temp = C::p1;
                delta = temp * std::min(delta, pnorm / C::p1);
                par = par / temp;
            } else if (par == Real(0) || ratio >= C::p75) {
                delta = pnorm / C::p5;
                par = C::p5 * par;
            }
            // The step is taken over only here, and x, fvec, xnorm and fnorm move together. wa2 is
            // the new point until it is copied and then serves as scratch for the scaled x.
            if (ratio >= C::p0001) {
                for (int j = 0; j < n; ++j) {
                    x[j] = wa2[j];
                    wa2[j] = diag[j] * x[j];
                }
                std::copy(wa4.begin(), wa4.begin() + m, fvec.begin());
                xnorm = enorm(n, wa2.data());
                fnorm = fnorm1;
                ++iter;
            }
            // (A shortened step whose model rises says nothing of the
            // reductions left.)
            const bool told = !shortened || prered > Real(0);
            const bool small_reduction =
                told && std::abs(actred) <= ftol && prered <= ftol && C::p5 * ratio <= Real(1);
            if (small_reduction) info = 1;
            // 1 is a small reduction, 2 a small radius, 3 both. These come before the tests below,
            // so a convergence result is not replaced by the evaluation limit.
            if (delta <= xtol * xnorm) info = small_reduction ? 3 : 2;
            if (info != 0) break;
            if (nfev >= maxfev) info = 5;
            // These catch tolerances set finer than the arithmetic can resolve. Later lines
            // overwrite earlier ones, so 8 wins over 7, 6 and 5.
            if (told && std::abs(actred) <= C::epsmch && prered <= C::epsmch && C::p5 * ratio <= Real(1)) info = 6;
            if (delta <= C::epsmch * xnorm) info = 7;
            if (gnorm <= C::epsmch) info = 8;
            if (info != 0) break;
        } while (ratio < C::p0001);
        if (iflag < 0 || info != 0) break;
    }
    // A negative iflag from the model ends the fit and is handed back as info.
    if (iflag < 0) info = iflag;
}

template <class Real> Matrix<Real>& ensure_shape(Matrix<Real>& a, int m, int n) {
    // The row count must be exactly m, not merely enough, because lm_iterate steps from column to
    // column by m while Qrfac steps by rows().
    if (a.rows() != static_cast<std::size_t>(m) || a.cols() != static_cast<std::size_t>(n)) a.resize(static_cast<std::size_t>(m), static_cast<std::size_t>(n));
    return a;
}

}  // namespace

template <class Real>
void Qrfac(int m, int n, Matrix<Real>& a, bool pivot, std::span<int> ipvt, std::span<Real> rdiag,
           std::span<Real> acnorm) {
    using C = LM_Constants<Real>;
    if (m <= 0 || n <= 0 || a.rows() < static_cast<std::size_t>(m) || a.cols() < static_cast<std::size_t>(n)) return;
    const std::size_t ld = a.rows();
    std::vector<Real> wa(n);
    for (int j = 0; j < n; ++j) {
        // acnorm keeps these norms in the original column order. rdiag is worked down as rows are
        // eliminated, and wa remembers the last norm computed in full.
        acnorm[j] = enorm(m, a.data() + j * ld);
        rdiag[j] = acnorm[j];
        wa[j] = rdiag[j];
        if (pivot) ipvt[j] = j + 1;
    }
    const int minmn = std::min(m, n);
    for (int j = 0; j < minmn; ++j) {
        Real* aj = a.data() + j * ld;
        if (pivot) {
            int kmax = j;
            for (int k = j; k < n; ++k)
                if (rdiag[k] > rdiag[kmax]) kmax = k;
            if (kmax != j) {
                Real* ak = a.data() + kmax * ld;
                for (int i = 0; i < m; ++i) std::swap(aj[i], ak[i]);
                // Only the slot at kmax needs the values of column j: rdiag[j] is written at the
                // end of this round and wa[j] is not read again.
                rdiag[kmax] = rdiag[j];
                wa[kmax] = wa[j];
                std::swap(ipvt[j], ipvt[kmax]);
            }
        }
        Real ajnorm = enorm(m - j, aj + j);
        if (ajnorm != Real(0)) {
            // Taking the sign of aj[j] makes the scaled head zero or positive, so adding 1 cannot
            // cancel. For a column (3, 4) the norm is 5, the vector becomes (1.6, 0.8), and the
            // reflection maps the column to (-5, 0), hence rdiag = -5.
            if (aj[j] < Real(0)) ajnorm = -ajnorm;
            for (int i = j; i < m; ++i) aj[i] /= ajnorm;
            aj[j] += Real(1);
            // The column norms left for pivoting, after column k is reflected.
            auto update_norm = [&](int k) {
                if (!pivot || rdiag[k] == Real(0)) return;
                const Real* ak = a.data() + k * ld;
                // Takes row j out of the norm without another pass over the column: a norm of 5
                // with 3 in row j leaves 5 * sqrt(1 - 0.36) = 4. The max with 0 guards against
                // rounding that makes temp slightly larger than 1.
                const Real temp = ak[j] / rdiag[k];
                rdiag[k] *= std::sqrt(std::max(Real(0), Real(1) - temp * temp));
                const Real q = rdiag[k] / wa[k];
                // Repeated updates lose digits as the norm shrinks. Once it has dropped to about
                // 6.7e-8 of the last full norm in double precision, it is computed afresh and
                // becomes the new reference.
                if (C::p05 * (q * q) <= C::epsmch) {
                    rdiag[k] = enorm(m - j - 1, ak + j + 1);
                    wa[k] = rdiag[k];
                }
            };
            const int len = m - j;
            int k = j + 1;
            // Long columns two at a time: one pass over the Householder
            // vector serves both (each sum is the one dot() gives).
            if (len >= Ordered_Sum_Length) {
                for (; k + 1 < n; k += 2) {
                    Real* ak = a.data() + k * ld + j;
                    Real* al = ak + ld;
                    Real sk, sl;
                    dot2(aj + j, ak, al, len, sk, sl);
                    axpy2(-sk / aj[j], -sl / aj[j], aj + j, ak, al, len);
                    update_norm(k);
                    update_norm(k + 1);
                }
            }
            // Takes the columns the pair loop did not: all of them when the vector is short,
            // otherwise at most the last one.
            for (; k < n; ++k) {
                Real* ak = a.data() + k * ld;
                const Real sum = dot(aj + j, ak + j, len);
                axpy(-sum / aj[j], aj + j, ak + j, len);
                update_norm(k);
            }
        }
        rdiag[j] = -ajnorm;
    }
}

template <class Real>
void Qrsolv(int n, Matrix<Real>& r, std::span<const int> ipvt, std::span<const Real> diag, std::span<const Real> qtb,
            std::span<Real> x, std::span<Real> sdiag) {
    using C = LM_Constants<Real>;
    if (n <= 0) return;
    const std::size_t ld = r.rows();
    auto R = [&](int i, int j) -> Real& { return r.data()[std::size_t(j) * ld + i]; };
    std::vector<Real> wa(n);
    // R copied to the lower triangle, its diagonal kept in x.
    for (int j = 0; j < n; ++j) {
        // The rotations work on this copy below the diagonal, so the strict upper triangle of R
        // survives. With the diagonal put back from x, Lmpar can call again with another par on
        // the same factors.
        for (int i = j; i < n; ++i) R(i, j) = R(j, i);
        x[j] = R(j, j);
        wa[j] = qtb[j];
    }
    // Eliminate the diagonal matrix D P by Givens rotations.
    for (int j = 0; j < n; ++j) {
        const int l = ipvt[j] - 1;
        if (diag[l] != Real(0)) {
            // sdiag from j on serves as the extra row being eliminated; the entries before j are
            // finished diagonal elements and must stay.
            for (int k = j; k < n; ++k) sdiag[k] = 0;
            sdiag[j] = diag[l];
            Real qtbpj = 0;
            for (int k = j; k < n; ++k) {
                if (sdiag[k] == Real(0)) continue;
                Real sin, cos;
                // Dividing by the larger of the two keeps the quotient at 1 or below. With R(k, k)
                // = 3 and sdiag[k] = 4, cotan is 0.75, sin 0.8 and cos 0.6, and the new diagonal
                // is 1.8 + 3.2 = 5.
                if (std::abs(R(k, k)) < std::abs(sdiag[k])) {
                    const Real cotan = R(k, k) / sdiag[k];
                    sin = C::p5 / std::sqrt(C::p25 + C::p25 * (cotan * cotan));
                    cos = sin * cotan;
                } else {
                    const Real tan = sdiag[k] / R(k, k);
                    cos = C::p5 / std::sqrt(C::p25 + C::p25 * (tan * tan));
                    sin = cos * tan;
                }
                R(k, k) = cos * R(k, k) + sin * sdiag[k];
                const Real temp = cos * wa[k] + sin * qtbpj;
                qtbpj = -sin * wa[k] + cos * qtbpj;
                wa[k] = temp;
                for (int i = k + 1; i < n; ++i) {
                    const Real t = cos * R(i, k) + sin * sdiag[i];
                    sdiag[i] = -sin * R(i, k) + cos * sdiag[i];
                    R(i, k) = t;
                }
            }
        }
        // Column j of the new triangular factor is final here, as later rounds touch only columns
        // to its right. Its diagonal goes to sdiag and the rest stays below the diagonal of r,
        // where Lmpar reads it.
        sdiag[j] = R(j, j);
        R(j, j) = x[j];
    }
    // Triangular solve; singular components are zero.
    int nsing = n;
    for (int j = 0; j < n; ++j) {
        if (sdiag[j] == Real(0) && nsing == n) nsing = j;
        if (nsing < n) wa[j] = 0;
    }
    for (int k = 0; k < nsing; ++k) {
        const int j = nsing - 1 - k;
        Real sum = 0;
        for (int i = j + 1; i < nsing; ++i) sum += R(i, j) * wa[i];
        wa[j] = (wa[j] - sum) / sdiag[j];
    }
    // Undoes the pivoting, so x comes back in the original parameter order.
    for (int j = 0; j < n; ++j) x[ipvt[j] - 1] = wa[j];
}

template <class Real>
void Lmpar(int n, Matrix<Real>& r, std::span<const int> ipvt, std::span<const Real> diag, std::span<const Real> qtb,
           Real delta, Real& par, std::span<Real> x, std::span<Real> sdiag) {
    using C = LM_Constants<Real>;
    if (n <= 0) return;
    const std::size_t ld = r.rows();
    auto R = [&](int i, int j) -> Real& { return r.data()[std::size_t(j) * ld + i]; };
    std::vector<Real> wa1(n), wa2(n);
    // Gauss-Newton direction; a least-squares solution when R is singular.
    int nsing = n;
    // Pivoting puts the weak columns last, so everything from the first zero diagonal on is
    // treated as undetermined and gets a zero component.
    for (int j = 0; j < n; ++j) {
        wa1[j] = qtb[j];
        if (R(j, j) == Real(0) && nsing == n) nsing = j;
        if (nsing < n) wa1[j] = 0;
    }
    for (int k = 0; k < nsing; ++k) {
        const int j = nsing - 1 - k;
        wa1[j] /= R(j, j);
        const Real temp = wa1[j];
        for (int i = 0; i < j; ++i) wa1[i] -= R(i, j) * temp;
    }
    for (int j = 0; j < n; ++j) x[ipvt[j] - 1] = wa1[j];

    int iter = 0;
    for (int j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
    Real dxnorm = enorm(n, wa2.data());
    Real fp = dxnorm - delta;
    // A full step up to 10 percent over the radius is accepted. With delta 1 and length 1.05, fp
    // is 0.05, no iteration runs and par is set to 0 at the end.
    if (fp > C::p1 * delta) {
        // Lower bound parl from the Newton step (0 when R is rank-deficient).
        Real parl = 0;
        if (nsing >= n) {
            for (int j = 0; j < n; ++j) {
                const int l = ipvt[j] - 1;
                wa1[j] = diag[l] * (wa2[l] / dxnorm);
            }
            for (int j = 0; j < n; ++j) {
                Real sum = 0;
                for (int i = 0; i < j; ++i) sum += R(i, j) * wa1[i];
                wa1[j] = (wa1[j] - sum) / R(j, j);
            }
            const Real temp = enorm(n, wa1.data());
            // Divides twice by temp instead of once by its square, which could overflow or
            // underflow.
            parl = ((fp / delta) / temp) / temp;
        }
        // Upper bound paru.
        for (int j = 0; j < n; ++j) {
            Real sum = 0;
            for (int i = 0; i <= j; ++i) sum += R(i, j) * qtb[i];
            wa1[j] = sum / diag[ipvt[j] - 1];
        }
        const Real gnorm = enorm(n, wa1.data());
        Real paru = gnorm / delta;
        if (paru == Real(0)) paru = C::dwarf / std::min(delta, C::p1);
        // The par of the previous call is the first guess, moved into the bounds found for the
        // present radius.
        par = std::max(par, parl);
        par = std::min(par, paru);
        if (par == Real(0)) par = gnorm / dxnorm;
        for (;;) {
            ++iter;
            if (par == Real(0)) par = std::max(C::dwarf, C::p001 * paru);
            const Real sp = std::sqrt(par);
            for (int j = 0; j < n; ++j) wa1[j] = sp * diag[j];
            Qrsolv<Real>(n, r, ipvt, wa1, qtb, x, sdiag);
            for (int j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
            dxnorm = enorm(n, wa2.data());
            const Real fp_old = fp;
            fp = dxnorm - delta;
            // Stops when the scaled length is within 10 percent of delta, when R is singular and
            // the step is too short and no longer growing, or after ten rounds. Leaving before par
            // is updated keeps par and x a matching pair.
            if (std::abs(fp) <= C::p1 * delta || (parl == Real(0) && fp <= fp_old && fp_old < Real(0)) || iter == 10)
                break;
            // Newton correction.
            for (int j = 0; j < n; ++j) {
                const int l = ipvt[j] - 1;
                wa1[j] = diag[l] * (wa2[l] / dxnorm);
            }
            for (int j = 0; j < n; ++j) {
                // Forward substitution with the factor Qrsolv has just left in sdiag and below the
                // diagonal of r, which includes the present damping.
                wa1[j] /= sdiag[j];
                const Real temp = wa1[j];
                for (int i = j + 1; i < n; ++i) wa1[i] -= R(i, j) * temp;
            }
            const Real temp = enorm(n, wa1.data());
            const Real parc = ((fp / delta) / temp) / temp;
            // A step that is too long shows that par is too small, so par becomes the lower bound;
            // a step that is too short makes it the upper bound. The correction parc has the sign
            // of fp and moves par the matching way.
            if (fp > Real(0)) parl = std::max(parl, par);
            if (fp < Real(0)) paru = std::min(paru, par);
            par = std::max(parl, par + parc);
        }
    }
    if (iter == 0) par = 0;
}

template <class Real>
void Fdjac2(const Lmdif_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<const Real> fvec,
            Matrix<Real>& fjac, int& iflag, Real epsfcn, std::span<const Real> upper) {
    const Real eps = std::sqrt(std::max(epsfcn, LM_Constants<Real>::epsmch));
    std::vector<Real> wa(m);
    for (int j = 0; j < n; ++j) {
        const Real temp = x[j];
        // The increment is relative to x. With epsfcn 0 in double precision eps is about 1.5e-8,
        // so x = 100 moves by about 1.5e-6; x = 0 moves by eps itself.
        Real h = eps * std::abs(temp);
        if (h == Real(0)) h = eps;
        // A parameter sitting on its upper limit is stepped downwards. The quotient divides by the
        // signed h, so it still approximates the same derivative. An empty upper means no limit.
        if (std::size_t(j) < upper.size() && temp + h > upper[std::size_t(j)]) h = -h;
        x[j] = temp + h;
        fcn(m, n, std::span<const Real>(x.data(), n), std::span<Real>(wa), iflag);
        if (iflag < 0) return;
        x[j] = temp;
        Real* col = fjac.data() + std::size_t(j) * fjac.rows();
        for (int i = 0; i < m; ++i) col[i] = (wa[i] - fvec[i]) / h;
    }
}

template <class Real>
void Lmder(const Lmder_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<Real> fvec, Matrix<Real>& fjac,
           Real ftol, Real xtol, Real gtol, int maxfev, int mode, Real factor, int nprint, int& info, int& nfev,
           int& njev, std::span<int> ipvt, LM_Limits<Real>* limits) {
    info = 0;
    nfev = 0;
    njev = 0;
    const bool proper = proper_input(m, n, ftol, xtol, gtol, maxfev, mode, factor) &&
                        spans_fit(m, n, x.size(), fvec.size(), ipvt.size());
    if (proper) {
        ensure_shape(fjac, m, n);
        // The model is told by iflag what to do: 1 asks for residuals, 2 for the Jacobian, 0 for
        // printing. It receives fjac for residuals too, while fjac holds R, so it must leave fjac
        // alone when iflag is 1.
        auto evaluate = [&](std::span<const Real> at, std::span<Real> f, int& iflag) { fcn(m, n, at, f, fjac, iflag); };
        auto jacobian = [&] {
            int iflag = 2;
            fcn(m, n, std::span<const Real>(x.data(), n), fvec, fjac, iflag);
            ++njev;
            return iflag;
        };
        auto print = [&](int& iflag) { fcn(m, n, std::span<const Real>(x.data(), n), fvec, fjac, iflag); };
        lm_iterate<Real>(m, n, x, fvec, fjac, ftol, xtol, gtol, maxfev, factor, nprint, info, nfev, ipvt, jacobian,
                         evaluate, print, limits);
    }
    // The closing call is made even when the input was turned down and info is still 0. Its iflag
    // is not looked at. After a normal end fjac holds the factors rather than the Jacobian.
    if (nprint > 0) {
        int iflag = 0;
        fcn(m, n, first_n(x, n), fvec, fjac, iflag);
    }
}

template <class Real>
void Lmdif(const Lmdif_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<Real> fvec, Real ftol, Real xtol,
           Real gtol, int maxfev, Real epsfcn, int mode, Real factor, int nprint, int& info, int& nfev,
           Matrix<Real>& fjac, std::span<int> ipvt, LM_Limits<Real>* limits) {
    info = 0;
    nfev = 0;
    const bool proper = proper_input(m, n, ftol, xtol, gtol, maxfev, mode, factor) &&
                        spans_fit(m, n, x.size(), fvec.size(), ipvt.size());
    if (proper) {
        ensure_shape(fjac, m, n);
        auto evaluate = [&](std::span<const Real> at, std::span<Real> f, int& iflag) { fcn(m, n, at, f, iflag); };
        std::vector<Real> lower, upper;
        auto jacobian = [&] {
            int iflag = 2;
            // The box is asked for at the current x before each Jacobian. Without one, upper stays
            // empty and the differences are taken forwards.
            if (limits && limits->box) {
                lower.resize(std::size_t(n)), upper.resize(std::size_t(n));
                limits->box(first_n(x, n), lower, upper);
            }
            Fdjac2<Real>(fcn, m, n, x, fvec, fjac, iflag, epsfcn, std::span<const Real>(upper));
            // Each difference Jacobian counts as n evaluations. The limit is tested only after a
            // trial step, so nfev can end above maxfev.
            nfev += n;
            return iflag;
        };
        auto print = [&](int& iflag) { fcn(m, n, std::span<const Real>(x.data(), n), fvec, iflag); };
        lm_iterate<Real>(m, n, x, fvec, fjac, ftol, xtol, gtol, maxfev, factor, nprint, info, nfev, ipvt, jacobian,
                         evaluate, print, limits);
    }
    if (nprint > 0) {
        int iflag = 0;
        fcn(m, n, first_n(x, n), fvec, iflag);
    }
}

template <class Real>
void Lmder1(const Lmder_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<Real> fvec, Matrix<Real>& fjac,
            Real tol, int nprint, int& info, std::span<int> ipvt) {
    info = 0;
    // Returning here also skips the closing print call, unlike input turned down inside Lmder.
    if (n < 1 || m < n || tol < Real(0)) return;
    int nfev = 0, njev = 0;
    Lmder<Real>(fcn, m, n, x, fvec, fjac, tol, tol, Real(0), 100 * (n + 1), LM_Mode_Internal_Scaling, Real(100),
                nprint, info, nfev, njev, ipvt);
    // With gtol 0, a gradient that is tiny but not zero is reported as 8; callers of this short
    // form see the single gradient result 4.
    if (info == 8) info = 4;
}

template <class Real>
void Lmdif1(const Lmdif_Function<Real>& fcn, int m, int n, std::span<Real> x, std::span<Real> fvec, Real tol,
            int nprint, int& info, std::span<int> ipvt) {
    info = 0;
    if (n < 1 || m < n || tol < Real(0)) return;
    int nfev = 0;
    Matrix<Real> fjac(static_cast<std::size_t>(m), static_cast<std::size_t>(n));
    // Allows twice the evaluations of Lmder1, 800 against 400 for n = 3, because the difference
    // Jacobians use up n of them each time. The zero epsfcn makes Fdjac2 fall back on the machine
    // precision.
    Lmdif<Real>(fcn, m, n, x, fvec, tol, tol, Real(0), 200 * (n + 1), Real(0), LM_Mode_Internal_Scaling, Real(100),
                nprint, info, nfev, fjac, ipvt);
    if (info == 8) info = 4;
}

// The template bodies are in this source file, so other sources can link only against the types
// instantiated here. A changed signature must be changed in this list as well.
#define LTCX_LM_INSTANTIATE(Real)                                                                                    \
    template void Lmder<Real>(const Lmder_Function<Real>&, int, int, std::span<Real>, std::span<Real>,              \
                              Matrix<Real>&, Real, Real, Real, int, int, Real, int, int&, int&, int&, std::span<int>, \
                              LM_Limits<Real>*);                                                                  \
    template void Lmdif<Real>(const Lmdif_Function<Real>&, int, int, std::span<Real>, std::span<Real>, Real, Real,  \
                              Real, int, Real, int, Real, int, int&, int&, Matrix<Real>&, std::span<int>,            \
                              LM_Limits<Real>*);                                                                  \
    template void Lmder1<Real>(const Lmder_Function<Real>&, int, int, std::span<Real>, std::span<Real>,             \
                               Matrix<Real>&, Real, int, int&, std::span<int>);                                     \
    template void Lmdif1<Real>(const Lmdif_Function<Real>&, int, int, std::span<Real>, std::span<Real>, Real, int,  \
                               int&, std::span<int>);                                                               \
    template void Lmpar<Real>(int, Matrix<Real>&, std::span<const int>, std::span<const Real>,                      \
                              std::span<const Real>, Real, Real&, std::span<Real>, std::span<Real>);                \
    template void Qrfac<Real>(int, int, Matrix<Real>&, bool, std::span<int>, std::span<Real>, std::span<Real>);     \
    template void Qrsolv<Real>(int, Matrix<Real>&, std::span<const int>, std::span<const Real>,                     \
                               std::span<const Real>, std::span<Real>, std::span<Real>);                            \
    template void Fdjac2<Real>(const Lmdif_Function<Real>&, int, int, std::span<Real>, std::span<const Real>,       \
                               Matrix<Real>&, int&, Real, std::span<const Real>);

LTCX_LM_INSTANTIATE(float)
LTCX_LM_INSTANTIATE(double)

}  // namespace LTCX_Optimization_LSQ
