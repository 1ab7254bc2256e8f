#include "math/lu.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace LTCX_Math_General {

namespace {

using LTCX_Error::Set_Error;

// The factorisation and the inversion are built twice, for AVX2 and for the
// baseline, and the processor picks at load time. The kernels are inlined
// into those entry points so that their loops get the wider vectors; no
// contraction into fused multiply-adds is allowed, so both builds give the
// same bits.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define LTCX_LU_CLONES __attribute__((target_clones("avx2", "default")))
#define LTCX_LU_INLINE [[gnu::always_inline]] inline
#else
#define LTCX_LU_CLONES
#define LTCX_LU_INLINE inline
#endif

template <class Real> struct LU_Limits;
template <> struct LU_Limits<float> {
    static constexpr float tiny_pivot = 1.0e-7f;
    static constexpr float det_min = 1.0e-36f;
};
template <> struct LU_Limits<double> {
    static constexpr double tiny_pivot = 1.0e-35;
    static constexpr double det_min = double(1.0e-36f);  // the single threshold, widened
};

template <class Real>
LTCX_LU_INLINE void lu_decomp(Matrix<Real>& a, Real& parity, bool& singular, std::span<int> pivot, const char* name) {
    const std::size_t n = a.rows();
    singular = false;
    parity = Real(1);
    if (a.cols() != n || (!pivot.empty() && pivot.size() < n)) {
        singular = true;
        Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                  std::string(name) + ": the matrix is not square or the pivot vector is too short");
        return;
    }
    for (std::size_t i = 0; i < pivot.size() && i < n; ++i) pivot[i] = int(i + 1);
    constexpr Real tiny = LU_Limits<Real>::tiny_pivot;

    std::vector<Real> s(n, Real(0));
    for (std::size_t k = 0; k < n; ++k) {
        const Real* col = a.data() + k * n;
        for (std::size_t i = 0; i < n; ++i) s[i] = std::max(s[i], std::abs(col[i]));
    }
    for (std::size_t i = 0; i < n; ++i)
        if (std::abs(s[i]) <= tiny) {
            singular = true;
            return;
        }
    for (auto& v : s) v = Real(1) / v;

    // The steps go by panels of columns. Within a panel the elimination is
    // step by step, and its row exchanges reach the panel's finished columns
    // at once. A trailing column then receives the panel's exchanges first
    // and its updates after, four steps in one pass down the column; for
    // every element the products are subtracted in the order of the steps,
    // so the arithmetic is that of the step-by-step elimination, while the
    // panel stays in the second-level cache and the column in the first.
    // Exchanges of later panels reach the finished columns at the end (no
    // later step reads them there).
    constexpr std::size_t panel = 32;
    Real* const base = a.data();
    std::vector<std::size_t> exchanged(n);
    auto col = [&](std::size_t k) { return base + k * n; };
    auto update = [&](std::size_t j, Real* __restrict colk) {
        const Real ajk = colk[j];
        if (ajk == Real(0)) return;
        const Real* __restrict lj = col(j);
        _Pragma("omp simd") for (std::size_t i = j + 1; i < n; ++i) colk[i] -= lj[i] * ajk;
    };
    for (std::size_t j0 = 0; j0 < n; j0 += panel) {
        const std::size_t j1 = std::min(n, j0 + panel);
        for (std::size_t j = j0; j < j1; ++j) {
            Real* const colj = col(j);
            std::size_t p = j;
            Real best = Real(-1);  // products are >= 0; NaN never compares greater
            for (std::size_t i = j; i < n; ++i) {
                const Real v = s[i] * std::abs(colj[i]);
                if (v > best) {
                    best = v;
                    p = i;
                }
            }
            exchanged[j] = p;
            if (p != j) {
                for (std::size_t k = j0; k < j1; ++k) std::swap(col(k)[p], col(k)[j]);
                parity = -parity;
                s[p] = s[j];
            }
            if (!pivot.empty()) pivot[j] = int(p + 1);
            if (std::abs(colj[j]) <= tiny) {
                colj[j] = tiny;
                singular = true;
            }
            const Real d = colj[j];
            for (std::size_t i = j + 1; i < n; ++i) colj[i] /= d;
            for (std::size_t k = j + 1; k < j1; ++k) update(j, col(k));
        }
        for (std::size_t k = j1; k < n; ++k) {
            Real* __restrict colk = col(k);
            for (std::size_t j = j0; j < j1; ++j)
                if (exchanged[j] != j) std::swap(colk[exchanged[j]], colk[j]);
            std::size_t j = j0;
            for (; j + 4 <= j1; j += 4) {
                const Real *__restrict l0 = col(j), *__restrict l1 = col(j + 1), *__restrict l2 = col(j + 2),
                                       *__restrict l3 = col(j + 3);
                const Real a0 = colk[j];
                colk[j + 1] -= l0[j + 1] * a0;
                colk[j + 2] -= l0[j + 2] * a0;
                colk[j + 3] -= l0[j + 3] * a0;
                const Real a1 = colk[j + 1];
                colk[j + 2] -= l1[j + 2] * a1;
                colk[j + 3] -= l1[j + 3] * a1;
                const Real a2 = colk[j + 2];
                colk[j + 3] -= l2[j + 3] * a2;
                const Real a3 = colk[j + 3];
                _Pragma("omp simd") for (std::size_t i = j + 4; i < n; ++i) {
                    Real c = colk[i];
                    c -= l0[i] * a0;
                    c -= l1[i] * a1;
                    c -= l2[i] * a2;
                    c -= l3[i] * a3;
                    colk[i] = c;
                }
            }
            for (; j < j1; ++j) update(j, colk);
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        Real* const colk = col(k);
        const std::size_t panel_end = std::min(n, (k / panel + 1) * panel);
        for (std::size_t j = panel_end; j < n; ++j)
            if (exchanged[j] != j) std::swap(colk[exchanged[j]], colk[j]);
    }
}

template <class Real>
void lu_backsub(const Matrix<Real>& a, std::span<const int> pivot, std::span<Real> b, const char* name) {
    const std::size_t n = a.rows();
    if (a.cols() != n || pivot.size() < n || b.size() < n) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, std::string(name) + ": sizes of factors, pivots and vector differ");
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (pivot[i] < 1 || std::size_t(pivot[i]) > n) {
            Set_Error(ERR_MathGen, ERR_MathGen_Mess, std::string(name) + ": pivot vector out of range");
            return;
        }
    std::size_t first = 0;  // 1-based position of the first non-zero element; 0 while none
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t p = std::size_t(pivot[i] - 1);
        Real sum = b[p];
        b[p] = b[i];
        if (first != 0) {
            for (std::size_t k = first - 1; k < i; ++k) sum -= a(i, k) * b[k];
        } else if (!(sum == Real(0))) {
            first = i + 1;
        }
        b[i] = sum;
    }
    for (std::size_t i = n; i-- > 0;) {
        Real sum = b[i];
        for (std::size_t k = i + 1; k < n; ++k) sum -= a(i, k) * b[k];
        b[i] = sum / a(i, i);
    }
}

// Determinant from LU factors: the sign from the parity and the negative
// pivots, the magnitude from the sum of logarithms, so that no product of
// pivots can overflow or underflow on the way.
template <class Real> Real det_from_lu(const Matrix<Real>& w, Real parity) {
    Real sign = parity, logsum = Real(0);
    for (std::size_t i = 0; i < w.rows(); ++i) {
        const Real u = w(i, i);
        if (u < Real(0)) sign = -sign;
        logsum += std::log(std::abs(u));
    }
    return sign * std::exp(logsum);
}

template <class Real> void determinant_r(const Matrix<Real>& a, int n, Real& det, const char* name) {
    det = Real(0);
    if (n < 0 || std::size_t(n) > a.rows() || std::size_t(n) > a.cols()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, std::string(name) + ": order larger than the matrix");
        return;
    }
    Matrix<Real> w(n, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) w(i, j) = a(i, j);
    Real parity;
    bool singular;
    lu_decomp(w, parity, singular, {}, name);
    if (singular) return;
    det = det_from_lu(w, parity);
}

// Solves the n columns of b (the identity on entry) with the LU factors.
// Blocks of columns of b share every column of the factors while it is in
// cache, and four columns of the factors are applied in one pass down a
// column of b, so each element of b is loaded and stored once per four
// multiply-adds.
template <class Real> LTCX_LU_INLINE void solve_identity(const Matrix<Real>& w, const std::vector<int>& piv, Matrix<Real>& b) {
    const std::size_t n = w.rows();
    constexpr std::size_t cols_per_block = 32, step = 4;
    const Real* const f = w.data();
    auto at = [&](std::size_t i, std::size_t k) { return f[k * n + i]; };
    for (std::size_t c0 = 0; c0 < n; c0 += cols_per_block) {
        const std::size_t nb = std::min(cols_per_block, n - c0);
        Real* x[cols_per_block];
        for (std::size_t c = 0; c < nb; ++c) {
            x[c] = b.data() + (c0 + c) * n;
            for (std::size_t i = 0; i < n; ++i) std::swap(x[c][i], x[c][piv[i] - 1]);
        }
        // Forward: unit lower factor. Two columns of b share each load of
        // the factors; each element gets the products of a single column.
        for (std::size_t k0 = 0; k0 < n; k0 += step) {
            const std::size_t kb = std::min(step, n - k0), k1 = k0 + kb;
            const Real* __restrict l0 = f + k0 * n;
            const Real *__restrict la = l0, *__restrict lb = l0 + n, *__restrict lc = l0 + 2 * n,
                                   *__restrict ld = l0 + 3 * n;
            auto one = [&](Real* __restrict xc) {
                const Real x0 = xc[k0], x1 = xc[k0 + 1], x2 = xc[k0 + 2], x3 = xc[k0 + 3];
                _Pragma("omp simd") for (std::size_t i = k1; i < n; ++i) xc[i] -=
                    la[i] * x0 + lb[i] * x1 + lc[i] * x2 + ld[i] * x3;
            };
            auto zero = [&](const Real* xc) {
                return xc[k0] == Real(0) && xc[k0 + 1] == Real(0) && xc[k0 + 2] == Real(0) && xc[k0 + 3] == Real(0);
            };
            for (std::size_t c = 0; c < nb; ++c) {
                Real* __restrict xc = x[c];
                for (std::size_t k = k0; k < k1; ++k)
                    for (std::size_t i = k + 1; i < k1; ++i) xc[i] -= at(i, k) * xc[k];
            }
            if (kb != step) {
                for (std::size_t c = 0; c < nb; ++c)
                    for (std::size_t k = k0; k < k1; ++k)
                        for (std::size_t i = k1; i < n; ++i) x[c][i] -= at(i, k) * x[c][k];
                continue;
            }
            std::size_t c = 0;
            for (; c + 2 <= nb; c += 2) {
                Real* __restrict xc = x[c];
                Real* __restrict yc = x[c + 1];
                const bool zx = zero(xc), zy = zero(yc);
                if (zx && zy) continue;
                if (zx || zy) {
                    one(zx ? yc : xc);
                    continue;
                }
                const Real x0 = xc[k0], x1 = xc[k0 + 1], x2 = xc[k0 + 2], x3 = xc[k0 + 3];
                const Real y0 = yc[k0], y1 = yc[k0 + 1], y2 = yc[k0 + 2], y3 = yc[k0 + 3];
                _Pragma("omp simd") for (std::size_t i = k1; i < n; ++i) {
                    const Real a = la[i], b2 = lb[i], c2 = lc[i], d = ld[i];
                    xc[i] -= a * x0 + b2 * x1 + c2 * x2 + d * x3;
                    yc[i] -= a * y0 + b2 * y1 + c2 * y2 + d * y3;
                }
            }
            for (; c < nb; ++c)
                if (!zero(x[c])) one(x[c]);
        }
        // Backward: upper factor, from the last row up; two columns of b at
        // once as above.
        for (std::size_t k1 = n; k1 > 0;) {
            const std::size_t k0 = k1 >= step ? k1 - step : 0, kb = k1 - k0;
            const Real* __restrict u0 = f + k0 * n;
            for (std::size_t c = 0; c < nb; ++c) {
                Real* __restrict xc = x[c];
                for (std::size_t k = k1; k-- > k0;) {
                    xc[k] /= at(k, k);
                    for (std::size_t i = k0; i < k; ++i) xc[i] -= at(i, k) * xc[k];
                }
            }
            if (kb == step) {
                const Real *__restrict ua = u0, *__restrict ub = u0 + n, *__restrict uc = u0 + 2 * n,
                                       *__restrict ud = u0 + 3 * n;
                std::size_t c = 0;
                for (; c + 2 <= nb; c += 2) {
                    Real* __restrict xc = x[c];
                    Real* __restrict yc = x[c + 1];
                    const Real x0 = xc[k0], x1 = xc[k0 + 1], x2 = xc[k0 + 2], x3 = xc[k0 + 3];
                    const Real y0 = yc[k0], y1 = yc[k0 + 1], y2 = yc[k0 + 2], y3 = yc[k0 + 3];
                    _Pragma("omp simd") for (std::size_t i = 0; i < k0; ++i) {
                        const Real a = ua[i], b2 = ub[i], c2 = uc[i], d = ud[i];
                        xc[i] -= a * x0 + b2 * x1 + c2 * x2 + d * x3;
                        yc[i] -= a * y0 + b2 * y1 + c2 * y2 + d * y3;
                    }
                }
                for (; c < nb; ++c) {
                    Real* __restrict xc = x[c];
                    const Real x0 = xc[k0], x1 = xc[k0 + 1], x2 = xc[k0 + 2], x3 = xc[k0 + 3];
                    _Pragma("omp simd") for (std::size_t i = 0; i < k0; ++i) xc[i] -=
                        ua[i] * x0 + ub[i] * x1 + uc[i] * x2 + ud[i] * x3;
                }
            } else {
                for (std::size_t c = 0; c < nb; ++c)
                    for (std::size_t k = k0; k < k1; ++k)
                        for (std::size_t i = 0; i < k0; ++i) x[c][i] -= at(i, k) * x[c][k];
            }
            k1 = k0;
        }
    }
}

template <class Real>
LTCX_LU_INLINE void invert_matrix(const Matrix<Real>& a, Matrix<Real>& b, bool& singular, std::span<int> pivot, const char* name) {
    const std::size_t n = a.rows();
    singular = true;
    if (a.cols() != n || (!pivot.empty() && pivot.size() < n)) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                  std::string(name) + ": the matrix is not square or the pivot vector is too short");
        return;
    }
    Matrix<Real> w = a;  // a and b may be the same object
    std::vector<int> piv(n);
    Real parity;
    lu_decomp(w, parity, singular, std::span<int>(piv), name);
    if (!pivot.empty()) std::copy(piv.begin(), piv.end(), pivot.begin());
    if (!singular) {
        const Real det = det_from_lu(w, parity);
        if (!(std::abs(det) > LU_Limits<Real>::det_min)) singular = true;
        // Infinite or undefined entries leave factors that are no inverse
        // of anything: report them as singular rather than return NaNs.
        for (std::size_t k = 0; k < w.size() && !singular; ++k)
            if (!std::isfinite(w.data()[k])) singular = true;
    }
    if (singular) {
        b = std::move(w);
        return;
    }
    b.resize(n, n);
    for (std::size_t i = 0; i < n; ++i) b(i, i) = Real(1);
    solve_identity(w, piv, b);
}

template <class Real> Real pythag(Real a, Real b) {
    const Real x = std::abs(a), y = std::abs(b);
    if (x > y) return x * std::sqrt(Real(1) + (y / x) * (y / x));
    if (y < std::numeric_limits<Real>::min()) return Real(0);
    return y * std::sqrt(Real(1) + (x / y) * (x / y));
}

template <class Real> Matrix<Real> outerprod(std::span<const Real> a, std::span<const Real> b) {
    Matrix<Real> r(a.size(), b.size());
    for (std::size_t j = 0; j < b.size(); ++j)
        for (std::size_t i = 0; i < a.size(); ++i) r(i, j) = a[i] * b[j];
    return r;
}

}  // namespace

LTCX_LU_CLONES void LU_Decomp(Matrix<float>& a, float& parity, bool& singular, std::span<int> pivot) {
    lu_decomp(a, parity, singular, pivot, "LU_Decomp");
}
LTCX_LU_CLONES void LU_Decomp_dp(Matrix<double>& a, double& parity, bool& singular, std::span<int> pivot) {
    lu_decomp(a, parity, singular, pivot, "LU_Decomp_dp");
}
void LU_Backsub(const Matrix<float>& a, std::span<const int> pivot, std::span<float> b) {
    lu_backsub(a, pivot, b, "LU_Backsub");
}
void LU_Backsub_dp(const Matrix<double>& a, std::span<const int> pivot, std::span<double> b) {
    lu_backsub(a, pivot, b, "LU_Backsub_dp");
}
void Determinant_R(const Matrix<float>& a, int n, float& det) { determinant_r(a, n, det, "Determinant_R"); }
void Determinant_R_dp(const Matrix<double>& a, int n, double& det) { determinant_r(a, n, det, "Determinant_R_dp"); }

void Determinant_C(const Matrix<std::complex<float>>& a, int n, std::complex<float>& det) {
    using C = std::complex<float>;
    det = C(0.0f, 0.0f);
    if (n < 0 || std::size_t(n) > a.rows() || std::size_t(n) > a.cols()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Determinant_C: order larger than the matrix");
        return;
    }
    constexpr float tiny = LU_Limits<float>::tiny_pivot;
    Matrix<C> w(n, n);
    std::vector<float> s(n, 0.0f);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            w(i, j) = a(i, j);
            s[i] = std::max(s[i], std::abs(w(i, j)));
        }
    for (int i = 0; i < n; ++i)
        if (s[i] <= tiny) return;
    for (auto& v : s) v = 1.0f / v;
    // Same scaled partial pivoting as the real decomposition; magnitude by the
    // sum of logarithms, phase by the product of the unit phases.
    float logsum = 0.0f;
    C phase(1.0f, 0.0f);
    for (int j = 0; j < n; ++j) {
        int p = j;
        float best = -1.0f;
        for (int i = j; i < n; ++i) {
            const float v = s[i] * std::abs(w(i, j));
            if (v > best) {
                best = v;
                p = i;
            }
        }
        if (p != j) {
            for (int k = 0; k < n; ++k) std::swap(w(p, k), w(j, k));
            phase = -phase;
            s[p] = s[j];
        }
        const C d = w(j, j);
        const float ad = std::abs(d);
        if (!(ad > tiny)) return;
        logsum += std::log(ad);
        phase *= d / ad;
        for (int i = j + 1; i < n; ++i) w(i, j) /= d;
        for (int k = j + 1; k < n; ++k) {
            const C ajk = w(j, k);
            for (int i = j + 1; i < n; ++i) w(i, k) -= w(i, j) * ajk;
        }
    }
    det = phase * std::exp(logsum);
}

LTCX_LU_CLONES void Invert_Matrix(const Matrix<float>& a, Matrix<float>& b, bool& singular, std::span<int> pivot) {
    invert_matrix(a, b, singular, pivot, "Invert_Matrix");
}
LTCX_LU_CLONES void Invert_Matrix_dp(const Matrix<double>& a, Matrix<double>& b, bool& singular,
                                     std::span<int> pivot) {
    invert_matrix(a, b, singular, pivot, "Invert_Matrix_dp");
}

bool Matinv(Matrix<float>& a, int n) {
    if (n < 1) return true;
    if (std::size_t(n) > a.rows() || std::size_t(n) > a.cols())
        return Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Matinv: order larger than the matrix");
    const Matrix<float> saved = a;
    std::vector<int> r(n), c(n);
    for (int k = 0; k < n; ++k) {
        float piv = 0.0f;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (!(std::abs(piv) - std::abs(a(i, j)) > 0.0f)) {
                    piv = a(i, j);
                    r[k] = i;
                    c[k] = j;
                }
        if (piv == 0.0f || !std::isfinite(piv)) {
            a = saved;
            return Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Matinv: singular matrix (zero pivot), not inverted");
        }
        if (r[k] != k)
            for (int j = 0; j < n; ++j) {
                const float t = a(k, j);
                a(k, j) = a(r[k], j);
                a(r[k], j) = -t;
            }
        if (c[k] != k)
            for (int i = 0; i < n; ++i) {
                const float t = a(i, k);
                a(i, k) = a(i, c[k]);
                a(i, c[k]) = -t;
            }
        for (int i = 0; i < n; ++i)
            if (i != k) a(i, k) = -a(i, k) / piv;
        for (int j = 0; j < n; ++j) {
            if (j == k) continue;
            const float akj = a(k, j);
            for (int i = 0; i < n; ++i)
                if (i != k) a(i, j) += a(i, k) * akj;
        }
        for (int j = 0; j < n; ++j)
            if (j != k) a(k, j) /= piv;
        a(k, k) = 1.0f / piv;
    }
    for (int k = n - 1; k >= 0; --k) {
        if (r[k] > k)
            for (int i = 0; i < n; ++i) {
                const float t = a(i, k);
                a(i, k) = -a(i, r[k]);
                a(i, r[k]) = t;
            }
        if (c[k] > k)
            for (int j = 0; j < n; ++j) {
                const float t = a(k, j);
                a(k, j) = -a(c[k], j);
                a(c[k], j) = t;
            }
    }
    return true;
}

float Pythag_sp(float a, float b) { return pythag(a, b); }
double Pythag_dp(double a, double b) { return pythag(a, b); }
Matrix<float> Outerprod_sp(std::span<const float> a, std::span<const float> b) { return outerprod(a, b); }
Matrix<double> Outerprod_dp(std::span<const double> a, std::span<const double> b) { return outerprod(a, b); }

}  // namespace LTCX_Math_General
