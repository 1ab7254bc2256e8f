/*
 * Decomposes a matrix in place, with one template serving both precisions. Householder reflections
 * from the left and right first reduce it to two diagonals, w and e, leaving their vectors in a.
 * These vectors are then expanded into V and after that into U, which overwrites them, so the
 * order of the phases is fixed. QR sweeps finally drive e to zero, applying each rotation to the
 * columns of U or V as well. The variables g and l carry values from one phase or pass to the
 * next.
 */
#include "math/svd.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "math/lu.hpp"

namespace LTCX_Math_General {

namespace {

using LTCX_Error::Set_Error;
using LTCX_Math::Matrix;

// A zero y counts as positive, so the result keeps the size of x even then.
template <class Real> Real sign_of(Real x, Real y) { return y >= Real(0) ? std::abs(x) : -std::abs(x); }

// q is negligible against the norm bound when adding it does not change the
// bound in the working precision. The volatile store rounds the sum to Real,
// so neither a wider register nor a fused operation can decide the test.
template <class Real> bool negligible(Real q, Real anorm) {
    volatile Real sum = std::abs(q) + anorm;
    // The outcome depends on the precision: against a bound of 1, 1e-9 is negligible in float but
    // not in double. Against a bound of 0 only zero is.
    return sum == anorm;
}

// Rotates columns p and q (0-based) of a column-major block of `rows` rows:
// (P, Q) -> (P c + Q s, -P s + Q c).
template <class Real> void rotate(Real* base, std::size_t rows, std::size_t p, std::size_t q, Real c, Real s) {
    // The restrict pointers require p and q to be different columns.
    Real* __restrict cp = base + p * rows;
    Real* __restrict cq = base + q * rows;
    _Pragma("omp simd") for (std::size_t r = 0; r < rows; ++r) {
        const Real pv = cp[r], qv = cq[r];
        cp[r] = pv * c + qv * s;
        cq[r] = qv * c - pv * s;
    }
}

template <class Real> void svdcmp(Matrix<Real>& am, std::span<Real> w1, Matrix<Real>& vm, const char* name) {
    Init_Err_MathGen();
    const int m = int(am.rows()), n = int(am.cols());
    if (int(vm.rows()) != n || int(vm.cols()) != n || int(w1.size()) != n) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                  std::string(" => Physical dimensions of arguments in ") + name + " are not compatible ");
        return;
    }
    if (n == 0) return;
    // Smallest normal number; a column or row whose scale does not exceed it is treated as zero
    // and gets no reflection, which avoids dividing by it.
    constexpr Real tiny = std::numeric_limits<Real>::min();
    constexpr int max_its = 500;
    Real* const ap = am.data();
    Real* const vp = vm.data();
    // 1-based access, as the steps of the algorithm count.
    auto a = [&](int i, int j) -> Real& { return ap[std::size_t(j - 1) * m + (i - 1)]; };
    auto v = [&](int i, int j) -> Real& { return vp[std::size_t(j - 1) * n + (i - 1)]; };
    auto w = [&](int i) -> Real& { return w1[i - 1]; };
    // e1 holds the superdiagonal, e(i) coupling columns i-1 and i; tn and tm collect one factor
    // per column or row, and row is a contiguous copy of a matrix row.
    std::vector<Real> e1(n, Real(0)), tn(n, Real(0)), tm(std::max(m, 1), Real(0)), row(n, Real(0));
    auto e = [&](int i) -> Real& { return e1[i - 1]; };

    Real g = 0, scale = 0, anorm = 0;
    int l = 1;
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        // Stores the result of the previous pass's right reflection. Both factors start at 0, so
        // e(1) is 0.
        e(i) = scale * g;
        g = scale = 0;
        if (i <= m) {
            // Dividing by the sum of magnitudes keeps the squares below from overflowing or
            // vanishing.
            for (int k = i; k <= m; ++k) scale += std::abs(a(k, i));
            if (std::abs(scale) > tiny) {
                Real s = 0;
                for (int k = i; k <= m; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                const Real f = a(i, i);
                // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits.
                // For a column (3, 4) the scale is 7, f = 3/7, s = 25/49, g = -5/7 and h = -40/49,
                // and w(i) becomes -5; signs are settled at convergence.
                g = -sign_of(std::sqrt(s), f);
                const Real h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j <= n; ++j) {
                    Real sum = 0;
                    for (int k = i; k <= m; ++k) sum += a(k, i) * a(k, j);
                    tn[j - 1] = sum / h;
                }
                for (int j = l; j <= n; ++j) {
                    const Real* __restrict ci = &a(1, i);
                    Real* __restrict cj = &a(1, j);
                    const Real tj = tn[j - 1];
                    _Pragma("omp simd") for (int k = i; k <= m; ++k) cj[k - 1] += ci[k - 1] * tj;
                }
                // The reflection vector stays in the column at its old scale, for building U
                // later.
                for (int k = i; k <= m; ++k) a(k, i) *= scale;
            }
        }
        // Stays 0 for a column past the last row or one without a reflection.
        w(i) = scale * g;
        g = scale = 0;
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::abs(a(i, k));
            if (std::abs(scale) > tiny) {
                Real s = 0;
                for (int k = l; k <= n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const Real f = a(i, l);
                g = -sign_of(std::sqrt(s), f);
                const Real h = f * g - s;
                a(i, l) = f - g;
                // The part of e from l on serves as scratch here; each element gets its final
                // value at the start of its own pass.
                for (int k = l; k <= n; ++k) e(k) = a(i, k) / h;
                // The dot products of the rows l..m with row i, accumulated
                // column by column (the same order of terms for each row).
                for (int j = l; j <= m; ++j) tm[j - 1] = 0;
                for (int k = l; k <= n; ++k) {
                    const Real aik = a(i, k);
                    const Real* __restrict colk = &a(1, k);
                    Real* __restrict t = tm.data();
                    _Pragma("omp simd") for (int j = l; j <= m; ++j) t[j - 1] += colk[j - 1] * aik;
                }
                for (int k = l; k <= n; ++k) {
                    Real* __restrict ck = &a(1, k);
                    const Real* __restrict t = tm.data();
                    const Real ek = e(k);
                    _Pragma("omp simd") for (int j = l; j <= m; ++j) ck[j - 1] += t[j - 1] * ek;
                }
                for (int k = l; k <= n; ++k) a(i, k) *= scale;
            }
        }
    }
    // The largest sum of neighbouring diagonal and superdiagonal elements is the yardstick for
    // what counts as zero in the sweeps.
    for (int i = 1; i <= n; ++i) anorm = std::max(anorm, std::abs(w(i)) + std::abs(e(i)));

    // Runs backwards so that each reflection only has to act on the part of V already built, rows
    // and columns l to n.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            // g is e(i + 1) here, left by the previous pass. It is 0 when no right reflection was
            // made, which includes every i past the last row, so a is not read out of range.
            if (std::abs(g) > tiny) {
                // Dividing twice avoids forming the product a(i, l) * g, which could underflow.
                for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j <= n; ++j) row[j - 1] = a(i, j);
                for (int k = l; k <= n; ++k) {
                    const Real* __restrict colk = &v(1, k);
                    Real sum = 0;
                    for (int j = l; j <= n; ++j) sum += row[j - 1] * colk[j - 1];
                    tn[k - 1] = sum;
                }
                const Real* __restrict coli = &v(1, i);
                for (int k = l; k <= n; ++k) {
                    Real* __restrict colk = &v(1, k);
                    const Real tk = tn[k - 1];
                    _Pragma("omp simd") for (int j = l; j <= n; ++j) colk[j - 1] += coli[j - 1] * tk;
                }
            }
            // Column i held the reflection vector until now, so it may be cleared only after the
            // update above.
            for (int j = l; j <= n; ++j) v(i, j) = v(j, i) = 0;
        }
        v(i, i) = 1;
        g = e(i);
        l = i;
    }

    for (int i = std::min(m, n); i >= 1; --i) {
        l = i + 1;
        g = w(i);
        // These elements held the right reflection's vector, which V no longer needs.
        for (int j = l; j <= n; ++j) a(i, j) = 0;
        if (std::abs(g) > tiny) {
            g = Real(1) / g;
            for (int j = l; j <= n; ++j) {
                Real sum = 0;
                for (int k = l; k <= m; ++k) sum += a(k, i) * a(k, j);
                tn[j - 1] = (sum / a(i, i)) * g;
            }
            for (int j = l; j <= n; ++j) {
                const Real* __restrict ci = &a(1, i);
                Real* __restrict cj = &a(1, j);
                const Real tj = tn[j - 1];
                _Pragma("omp simd") for (int k = i; k <= m; ++k) cj[k - 1] += ci[k - 1] * tj;
            }
            for (int k = i; k <= m; ++k) a(k, i) *= g;
        } else {
            // With no reflection the column becomes a unit vector once 1 is added to its diagonal.
            for (int k = i; k <= m; ++k) a(k, i) = 0;
        }
        a(i, i) += 1;
    }

    // Works from the last value upwards; each k repeats until w(k) stands apart from the rest.
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= max_its; ++its) {
            bool cancel = true;
            int nm = 0;
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                // e(1) is 0, so l = 1 always ends the search; said explicitly
                // for a norm bound that is not a number.
                if (l == 1 || negligible(e(l), anorm)) {
                    cancel = false;
                    break;
                }
                // A vanishing w above the block also allows a split, but e(l) must first be
                // rotated away. The test on l = 1 comes earlier, so nm is at least 1 here.
                if (negligible(w(nm), anorm)) break;
            }
            if (cancel) {
                // Starting with c = 0 and s = 1 takes e(l) out whole; each rotation of columns nm
                // and i of U pushes the remainder one column on, until it is negligible or passes
                // k.
                Real c = 0, s = 1;
                for (int i = l; i <= k; ++i) {
                    const Real f = s * e(i);
                    e(i) = c * e(i);
                    if (negligible(f, anorm)) break;
                    g = w(i);
                    Real h = Pythag(f, g);
                    w(i) = h;
                    h = Real(1) / h;
                    c = g * h;
                    s = -(f * h);
                    rotate(ap, std::size_t(m), std::size_t(nm - 1), std::size_t(i - 1), c, s);
                }
            }
            const Real z = w(k);
            if (l == k) {
                if (z < Real(0)) {
                    // Flipping the sign of w(k) together with column k of V leaves the product U
                    // diag(w) V^T unchanged.
                    w(k) = -z;
                    for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            // Checked after the convergence test, so the last round can still succeed, and 499
            // sweeps at most are made for one k.
            if (its == max_its) {
                Set_Error(ERR_MathGen, ERR_MathGen_Mess, std::string(" => ") + name + ": convergence not reached ! ");
                return;
            }
            Real x = w(l);
            nm = k - 1;
            Real y = w(nm);
            g = e(nm);
            Real h = e(k);
            // The shift comes from the lower end of the block. The search passed over e(k), w(nm)
            // and w(l) without finding them negligible, so h, y and x were not zero when tested.
            Real f = ((y - z) * (y + z) + (g - h) * (g + h)) / ((h + h) * y);
            g = Pythag(f, Real(1));
            f = ((x - z) * (x + z) + h * ((y / (f + sign_of(g, f))) - h)) / x;
            Real c = 1, s = 1;
            // Each step rotates two columns of V and then two of U, moving the unwanted element
            // created by the shift one place down the block.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e(i);
                y = w(i);
                h = s * g;
                g = c * g;
                Real zz = Pythag(f, h);
                e(j) = zz;
                c = f / zz;
                s = h / zz;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                rotate(vp, std::size_t(n), std::size_t(j - 1), std::size_t(i - 1), c, s);
                zz = Pythag(f, h);
                w(j) = zz;
                // When both parts vanish any rotation will do, and c and s keep their values from
                // the V rotation.
                if (std::abs(zz) > tiny) {
                    zz = Real(1) / zz;
                    c = f * zz;
                    s = h * zz;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                rotate(ap, std::size_t(m), std::size_t(j - 1), std::size_t(i - 1), c, s);
            }
            // The first step stored the length of the shift vector in e(l), which is no element of
            // the matrix; zero keeps the block separate from what lies above it.
            e(l) = 0;
            e(k) = f;
            w(k) = x;
        }
    }
}

}  // namespace

// The name passed on appears only in error messages.
void SVDcmp_sp(Matrix<float>& a, std::span<float> w, Matrix<float>& v) { svdcmp(a, w, v, "SVDcmp_sp"); }
void SVDcmp_dp(Matrix<double>& a, std::span<double> w, Matrix<double>& v) { svdcmp(a, w, v, "SVDcmp_dp"); }

}  // namespace LTCX_Math_General
