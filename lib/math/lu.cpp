#include "math/lu.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace LTCX_Math_General {

namespace {

using LTCX_Error::Set_Error;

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
void lu_decomp(Matrix<Real>& a, Real& parity, bool& singular, std::span<int> pivot, const char* name) {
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

    Real* const base = a.data();
    for (std::size_t j = 0; j < n; ++j) {
        Real* const colj = base + j * n;
        std::size_t p = j;
        Real best = Real(-1);  // products are >= 0; NaN never compares greater
        for (std::size_t i = j; i < n; ++i) {
            const Real v = s[i] * std::abs(colj[i]);
            if (v > best) {
                best = v;
                p = i;
            }
        }
        if (p != j) {
            for (std::size_t k = 0; k < n; ++k) std::swap(base[k * n + p], base[k * n + j]);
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
        // Right-looking update, column by column so that the inner loop runs
        // down contiguous storage.
        for (std::size_t k = j + 1; k < n; ++k) {
            Real* __restrict colk = base + k * n;
            const Real* __restrict lj = colj;
            const Real ajk = colk[j];
            if (ajk == Real(0)) continue;
            _Pragma("omp simd") for (std::size_t i = j + 1; i < n; ++i) colk[i] -= lj[i] * ajk;
        }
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

// Solves the n columns of b (the identity on entry) with the LU factors,
// a block of columns at a time so that every column of the factors is read
// once per block and stays in the first-level cache meanwhile.
template <class Real> void solve_identity(const Matrix<Real>& w, const std::vector<int>& piv, Matrix<Real>& b) {
    const std::size_t n = w.rows();
    constexpr std::size_t block = 8;
    const Real* const f = w.data();
    for (std::size_t c0 = 0; c0 < n; c0 += block) {
        const std::size_t nb = std::min(block, n - c0);
        Real* x[block];
        for (std::size_t c = 0; c < nb; ++c) {
            x[c] = b.data() + (c0 + c) * n;
            for (std::size_t i = 0; i < n; ++i) std::swap(x[c][i], x[c][piv[i] - 1]);
        }
        for (std::size_t k = 0; k < n; ++k) {
            const Real* __restrict lk = f + k * n;
            for (std::size_t c = 0; c < nb; ++c) {
                Real* __restrict xc = x[c];
                const Real xk = xc[k];
                if (xk == Real(0)) continue;  // leading zeros of the right-hand side cost nothing
                _Pragma("omp simd") for (std::size_t i = k + 1; i < n; ++i) xc[i] -= lk[i] * xk;
            }
        }
        for (std::size_t k = n; k-- > 0;) {
            const Real* __restrict uk = f + k * n;
            const Real ukk = uk[k];
            for (std::size_t c = 0; c < nb; ++c) {
                Real* __restrict xc = x[c];
                xc[k] /= ukk;
                const Real xk = xc[k];
                if (xk == Real(0)) continue;
                _Pragma("omp simd") for (std::size_t i = 0; i < k; ++i) xc[i] -= uk[i] * xk;
            }
        }
    }
}

template <class Real>
void invert_matrix(const Matrix<Real>& a, Matrix<Real>& b, bool& singular, std::span<int> pivot, const char* name) {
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

void LU_Decomp(Matrix<float>& a, float& parity, bool& singular, std::span<int> pivot) {
    lu_decomp(a, parity, singular, pivot, "LU_Decomp");
}
void LU_Decomp_dp(Matrix<double>& a, double& parity, bool& singular, std::span<int> pivot) {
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

void Invert_Matrix(const Matrix<float>& a, Matrix<float>& b, bool& singular, std::span<int> pivot) {
    invert_matrix(a, b, singular, pivot, "Invert_Matrix");
}
void Invert_Matrix_dp(const Matrix<double>& a, Matrix<double>& b, bool& singular, std::span<int> pivot) {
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
