#include "math/lu.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

// Products and sums are never fused into one rounding, whatever the
// processor offers: the factors stay those of the step-by-step
// elimination, the same on every machine.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#endif
// The tile lambdas pass vectors by value only inside this file, so the
// note that their calling convention differs without AVX concerns no caller.
#pragma GCC diagnostic ignored "-Wpsabi"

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

// The update X(i, c) -= sum over q of A(i, k_q) * X(k_q, c) for rows [i0, i1)
// of up to four columns of X, the products subtracted one at a time in the
// order of the steps q, exactly as the step-by-step elimination does; only
// the arrangement changes. A holds the steps' columns packed by tiles of
// rows (Tile rows for each step in turn), so a tile of X stays in registers
// through all the steps; rows past the last whole tile are taken one by
// one from `a_col` (the columns of A in the order of the steps).
#if defined(__GNUC__)
// 256-bit vectors: wider ones measured slower here (the clock drops).
typedef float LU_V8f __attribute__((vector_size(32)));
typedef double LU_V4d __attribute__((vector_size(32)));
template <class Real> struct LU_Vec {
    using V = std::conditional_t<std::is_same_v<Real, float>, LU_V8f, LU_V4d>;
    static constexpr std::size_t lanes = 32 / sizeof(Real);
    [[gnu::always_inline]] static V Load(const Real* p) {
        V v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static void Store(Real* p, const V& v) { __builtin_memcpy(p, &v, sizeof v); }
};
#endif

template <class Real, std::size_t NC>
LTCX_LU_INLINE void tile_update(Real* const* x, std::size_t i0, std::size_t i1, const Real* packed,
                                const Real* const* a_col, const Real* bk, std::size_t nk) {
    std::size_t i = i0;
#if defined(__GNUC__)
    using VT = LU_Vec<Real>;
    using V = typename VT::V;
    constexpr std::size_t L = VT::lanes, R = 2 * L;
    // The tile's accumulators are named, so that they stay in registers.
    for (const Real* p = packed; i + R <= i1; i += R) {
        if constexpr (NC == 4) {
            V c00 = VT::Load(x[0] + i), c01 = VT::Load(x[0] + i + L);
            V c10 = VT::Load(x[1] + i), c11 = VT::Load(x[1] + i + L);
            V c20 = VT::Load(x[2] + i), c21 = VT::Load(x[2] + i + L);
            V c30 = VT::Load(x[3] + i), c31 = VT::Load(x[3] + i + L);
            const Real* b = bk;
            for (std::size_t q = 0; q < nk; ++q, p += R, b += 4) {
                const V a0 = VT::Load(p), a1 = VT::Load(p + L);
                const Real b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
                c00 = c00 - a0 * b0;
                c01 = c01 - a1 * b0;
                c10 = c10 - a0 * b1;
                c11 = c11 - a1 * b1;
                c20 = c20 - a0 * b2;
                c21 = c21 - a1 * b2;
                c30 = c30 - a0 * b3;
                c31 = c31 - a1 * b3;
            }
            VT::Store(x[0] + i, c00), VT::Store(x[0] + i + L, c01);
            VT::Store(x[1] + i, c10), VT::Store(x[1] + i + L, c11);
            VT::Store(x[2] + i, c20), VT::Store(x[2] + i + L, c21);
            VT::Store(x[3] + i, c30), VT::Store(x[3] + i + L, c31);
        } else {
            static_assert(NC == 1);
            V c00 = VT::Load(x[0] + i), c01 = VT::Load(x[0] + i + L);
            for (std::size_t q = 0; q < nk; ++q, p += R) {
                const Real b0 = bk[q * 4];
                c00 = c00 - VT::Load(p) * b0;
                c01 = c01 - VT::Load(p + L) * b0;
            }
            VT::Store(x[0] + i, c00), VT::Store(x[0] + i + L, c01);
        }
    }
#endif
    for (; i < i1; ++i)
        for (std::size_t c = 0; c < NC; ++c) {
            Real v = x[c][i];
            for (std::size_t q = 0; q < nk; ++q) v -= a_col[q][i] * bk[q * 4 + c];
            x[c][i] = v;
        }
}

// Tile rows of the packed form (one when there are no vectors).
template <class Real> constexpr std::size_t Tile_Rows() {
#if defined(__GNUC__)
    return 2 * LU_Vec<Real>::lanes;
#else
    return 1;
#endif
}

// Packs rows [i0, i1) of the columns a_col[0..nk) by whole tiles.
template <class Real>
LTCX_LU_INLINE void pack_tiles(std::vector<Real>& buf, const Real* const* a_col, std::size_t nk, std::size_t i0,
                               std::size_t i1) {
    constexpr std::size_t R = Tile_Rows<Real>();
    const std::size_t tiles = (i1 - i0) / R;
    if (buf.size() < tiles * R * nk) buf.resize(tiles * R * nk);
    Real* p = buf.data();
    for (std::size_t t = 0; t < tiles; ++t) {
        const std::size_t i = i0 + t * R;
        for (std::size_t q = 0; q < nk; ++q, p += R)
            for (std::size_t r = 0; r < R; ++r) p[r] = a_col[q][i + r];
    }
}

#if defined(__GNUC__)
typedef float LU_Q4f __attribute__((vector_size(16)));
typedef double LU_Q4d __attribute__((vector_size(32)));
#endif

// One block of steps k0..k1 (ascending with the unit lower factor, or
// descending with the upper one, each row then divided by its pivot when
// its turn comes) for the columns `cols` of X: the rows of the block step
// by step, four columns side by side, then rows [i0, i1) through the
// tiles. The four columns' rows of the block are the multipliers of the
// tiles (bk).
template <bool Backward, class Real>
LTCX_LU_INLINE void block_step(Real* const* cols, std::size_t ncols, const Real* f, std::size_t n, std::size_t k0,
                               std::size_t k1, std::size_t i0, std::size_t i1, const Real* packed,
                               const Real* const* a_col, Real* bk) {
    const std::size_t nk = k1 - k0;
    auto row = [&](std::size_t q) { return Backward ? k1 - 1 - q : k0 + q; };
    for (std::size_t c = 0; c < ncols; c += 4) {
        const std::size_t nc = std::min<std::size_t>(4, ncols - c);
        for (std::size_t q = 0; q < nk; ++q)
            for (std::size_t j = 0; j < 4; ++j) bk[q * 4 + j] = j < nc ? cols[c + j][row(q)] : Real(0);
#if defined(__GNUC__)
        using Q = std::conditional_t<std::is_same_v<Real, float>, LU_Q4f, LU_Q4d>;
        auto load = [&](std::size_t q) {
            Q v;
            __builtin_memcpy(&v, bk + q * 4, sizeof v);
            return v;
        };
        auto store = [&](std::size_t q, const Q& v) { __builtin_memcpy(bk + q * 4, &v, sizeof v); };
        for (std::size_t q = 0; q < nk; ++q) {
            const std::size_t k = row(q);
            const Real* __restrict fk = f + k * n;
            Q t = load(q);
            if constexpr (Backward) {
                t = t / fk[k];
                store(q, t);
            }
            for (std::size_t r = q + 1; r < nk; ++r) store(r, load(r) - fk[row(r)] * t);
        }
#else
        for (std::size_t q = 0; q < nk; ++q) {
            const std::size_t k = row(q);
            const Real* fk = f + k * n;
            if constexpr (Backward)
                for (std::size_t j = 0; j < 4; ++j) bk[q * 4 + j] /= fk[k];
            for (std::size_t r = q + 1; r < nk; ++r)
                for (std::size_t j = 0; j < 4; ++j) bk[r * 4 + j] -= fk[row(r)] * bk[q * 4 + j];
        }
#endif
        for (std::size_t q = 0; q < nk; ++q)
            for (std::size_t j = 0; j < nc; ++j) cols[c + j][row(q)] = bk[q * 4 + j];
        if (i0 >= i1) continue;
        if (nc == 4)
            tile_update<Real, 4>(cols + c, i0, i1, packed, a_col, bk, nk);
        else
            for (std::size_t j = 0; j < nc; ++j) tile_update<Real, 1>(cols + c + j, i0, i1, packed, a_col, bk + j, nk);
    }
}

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
    // at once. The trailing columns then receive the panel's exchanges first
    // and its updates after, through the register tiles of block_step; for
    // every element the products are subtracted in the order of the steps,
    // so the arithmetic is that of the step-by-step elimination.
    // Exchanges of later panels reach the finished columns at the end (no
    // later step reads them there).
    constexpr std::size_t panel = 32;
    Real* const base = a.data();
    std::vector<std::size_t> exchanged(n);
    std::vector<Real*> trailing(n);
    std::vector<Real> packed;
    std::array<const Real*, panel> a_col;
    alignas(32) std::array<Real, 4 * panel> bk;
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
        if (j1 == n) continue;
        // The trailing columns: the panel's exchanges, the rows of the
        // panel step by step, then all the rows below through the tiles.
        const std::size_t nk = j1 - j0;
        for (std::size_t q = 0; q < nk; ++q) a_col[q] = col(j0 + q);
        pack_tiles(packed, a_col.data(), nk, j1, n);
        for (std::size_t k = j1; k < n; ++k) {
            Real* __restrict colk = col(k);
            for (std::size_t j = j0; j < j1; ++j)
                if (exchanged[j] != j) std::swap(colk[exchanged[j]], colk[j]);
            trailing[k - j1] = colk;
        }
        block_step<false>(trailing.data(), n - j1, base, n, j0, j1, j1, n, packed.data(), a_col.data(), bk.data());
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

// The inverse from the factors of P A = L U: A^-1 = U^-1 L^-1 P. b is the
// identity on entry. The forward pass makes L^-1 (column c starts at row
// c, so a block of steps only reaches the columns up to its end), the
// backward pass U^-1 L^-1, and the exchanges, undone in reverse order, move
// its columns. Each pass goes by blocks of steps: within a block step by
// step, below (or above) it through the register tiles.
template <class Real> LTCX_LU_INLINE void solve_identity(const Matrix<Real>& w, const std::vector<int>& piv, Matrix<Real>& b) {
    const std::size_t n = w.rows();
    constexpr std::size_t block = 32;
    const Real* const f = w.data();
    std::vector<Real*> cols(n);
    for (std::size_t c = 0; c < n; ++c) cols[c] = b.data() + c * n;
    std::vector<Real> packed;
    std::array<const Real*, block> a_col;
    alignas(32) std::array<Real, 4 * block> bk;
    for (std::size_t k0 = 0; k0 < n; k0 += block) {
        const std::size_t k1 = std::min(n, k0 + block), nk = k1 - k0;
        for (std::size_t q = 0; q < nk; ++q) a_col[q] = f + (k0 + q) * n;
        pack_tiles(packed, a_col.data(), nk, k1, n);
        block_step<false>(cols.data(), k1, f, n, k0, k1, k1, n, packed.data(), a_col.data(), bk.data());
    }
    for (std::size_t k1 = n; k1 > 0;) {
        const std::size_t k0 = k1 > block ? k1 - block : 0, nk = k1 - k0;
        for (std::size_t q = 0; q < nk; ++q) a_col[q] = f + (k1 - 1 - q) * n;
        pack_tiles(packed, a_col.data(), nk, 0, k0);
        block_step<true>(cols.data(), n, f, n, k0, k1, 0, k0, packed.data(), a_col.data(), bk.data());
        k1 = k0;
    }
    for (std::size_t j = n; j-- > 0;) {
        const std::size_t p = std::size_t(piv[j] - 1);
        if (p != j) std::swap_ranges(cols[j], cols[j] + n, cols[p]);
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
