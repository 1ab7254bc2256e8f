#include "math/eigen_dc.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "math/float_gemm.hpp"
#include "math/lanes8.hpp"
#include "math/math_general.hpp"

// No product is fused with its sum, whatever the processor offers: the
// wider build and the baseline give the same bits.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#endif
// The vectors of the kernels never cross a call (the helpers are inlined
// into the entry points), so the note on their calling convention concerns
// no one.
#pragma GCC diagnostic ignored "-Wpsabi"

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define LTCX_DC_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LTCX_DC_CLONES
#endif
#define LTCX_DC_INLINE [[gnu::always_inline]] inline

namespace LTCX_Math_General {

namespace {

using LTCX_Lanes::Fold8;
using LTCX_Lanes::Lanes8;
using LTCX_Lanes::Load8;
using Lanes4d = double __attribute__((vector_size(32)));

LTCX_DC_INLINE void Store8(float* p, Lanes8 v) { std::memcpy(p, &v, sizeof v); }
LTCX_DC_INLINE Lanes4d Load4d(const double* p) {
    Lanes4d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
LTCX_DC_INLINE double Sum4d(Lanes4d v) { return (v[0] + v[2]) + (v[1] + v[3]); }

// Unit roundoff of single precision: the tolerances of the tridiagonal
// problem are multiples of it.
constexpr double Eps_Float = 0.5 * double(FLT_EPSILON);
constexpr double Eps_Double = 0.5 * DBL_EPSILON;

// ============================================================ the reduction
//
// Q^T A Q = T for the lower triangle of A, column after column from the
// left: reflection c (I - tau_c v v^T, v(c + 1) = 1, zero above) takes
// column c below its subdiagonal to zero; v is kept in column c from row
// c + 1 on (the 1 written out), the diagonal of T in d, its subdiagonal in
// e (e(c) couples c and c + 1).

// Panels of Panel columns while the trailing matrix has more than
// Unblocked_Order rows; the last ones step by step.
constexpr int Panel = 32, Unblocked_Order = 256;

// The sum of squares of x(0..n-1) in double (no overflow or underflow
// from single-precision values), in four sums.
LTCX_DC_INLINE double Square_Sum(const float* x, int n) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        s0 += double(x[k]) * double(x[k]);
        s1 += double(x[k + 1]) * double(x[k + 1]);
        s2 += double(x[k + 2]) * double(x[k + 2]);
        s3 += double(x[k + 3]) * double(x[k + 3]);
    }
    for (; k < n; ++k) s0 += double(x[k]) * double(x[k]);
    return (s0 + s1) + (s2 + s3);
}

// The reflection I - tau v v^T with v = (1, x / (alpha - beta)) that takes
// (alpha, x) to (beta, 0); none (tau = 0) when x is zero. alpha returns
// beta and x the rest of v.
LTCX_DC_INLINE float Reflector(float& alpha, float* x, int n) {
    const double xx = Square_Sum(x, n);
    if (xx == 0.0) return 0.0f;
    const double al = alpha;
    const double beta = -std::copysign(std::sqrt(al * al + xx), al);
    const float scale = float(1.0 / (al - beta));
    for (int k = 0; k < n; ++k) x[k] *= scale;
    alpha = float(beta);
    return float((beta - al) / beta);
}

// Column c (c < n - 1) from its diagonal down, its updates done: the
// diagonal into d(c), the reflection of the rest into e(c) and tau(c), its
// vector in place (the 1 written out). Returns tau(c).
LTCX_DC_INLINE float Reflect_Column(float* col, int c, int n, float* d, float* e, float* tau) {
    d[c] = col[c];
    float alpha = col[c + 1];
    const float t = Reflector(alpha, col + c + 2, n - c - 2);
    tau[c] = t;
    e[c] = alpha;
    col[c + 1] = 1.0f;
    return t;
}

// y = A x for the symmetric matrix whose lower triangle is the m x m block
// at a (leading dimension lda); with Update, each column first takes the
// pending rank-2 update A -= pv pw^T + pw pv^T (rows and columns as x), in
// the same pass. Columns four at a time: each row of x and y is read once
// for the four, their dot products summed in lanes.
template <bool Update>
LTCX_DC_INLINE void Symv_Lower(int m, float* __restrict a, std::size_t lda, const float* __restrict x,
                               float* __restrict y, const float* __restrict pv = nullptr,
                               const float* __restrict pw = nullptr) {
    std::fill_n(y, m, 0.0f);
    auto at = [&](int i, int j) -> float& { return a[std::size_t(j) * lda + std::size_t(i)]; };
    int j = 0;
    for (; j + 4 <= m; j += 4) {
        float* c0 = &at(0, j);
        float* c1 = c0 + lda;
        float* c2 = c1 + lda;
        float* c3 = c2 + lda;
        float* col[4] = {c0, c1, c2, c3};
        // The 4 x 4 block on the diagonal (its lower triangle).
        if constexpr (Update) {
            for (int q = 0; q < 4; ++q)
                for (int r = j + q; r < j + 4; ++r)
                    col[q][r] = col[q][r] - pv[r] * pw[j + q] - pw[r] * pv[j + q];
        }
        float dot[4];
        for (int q = 0; q < 4; ++q) {
            float s = col[q][j + q] * x[j + q];
            for (int r = j + q + 1; r < j + 4; ++r) {
                s += col[q][r] * x[r];
                y[r] += col[q][r] * x[j + q];
            }
            dot[q] = s;
        }
        const float x0 = x[j], x1 = x[j + 1], x2 = x[j + 2], x3 = x[j + 3];
        float v0 = 0, v1 = 0, v2 = 0, v3 = 0, w0 = 0, w1 = 0, w2 = 0, w3 = 0;
        if constexpr (Update) {
            v0 = pv[j], v1 = pv[j + 1], v2 = pv[j + 2], v3 = pv[j + 3];
            w0 = pw[j], w1 = pw[j + 1], w2 = pw[j + 2], w3 = pw[j + 3];
        }
        Lanes8 s0{}, s1{}, s2{}, s3{};
        int r = j + 4;
        for (; r + 8 <= m; r += 8) {
            Lanes8 a0 = Load8(c0 + r), a1 = Load8(c1 + r), a2 = Load8(c2 + r), a3 = Load8(c3 + r);
            if constexpr (Update) {
                const Lanes8 vr = Load8(pv + r), wr = Load8(pw + r);
                a0 = a0 - vr * w0 - wr * v0;
                a1 = a1 - vr * w1 - wr * v1;
                a2 = a2 - vr * w2 - wr * v2;
                a3 = a3 - vr * w3 - wr * v3;
                Store8(c0 + r, a0);
                Store8(c1 + r, a1);
                Store8(c2 + r, a2);
                Store8(c3 + r, a3);
            }
            const Lanes8 xr = Load8(x + r);
            Store8(y + r, Load8(y + r) + a0 * x0 + a1 * x1 + a2 * x2 + a3 * x3);
            s0 += a0 * xr;
            s1 += a1 * xr;
            s2 += a2 * xr;
            s3 += a3 * xr;
        }
        float t0 = 0, t1 = 0, t2 = 0, t3 = 0;
        for (; r < m; ++r) {
            float a0 = c0[r], a1 = c1[r], a2 = c2[r], a3 = c3[r];
            if constexpr (Update) {
                const float vr = pv[r], wr = pw[r];
                a0 = a0 - vr * w0 - wr * v0;
                a1 = a1 - vr * w1 - wr * v1;
                a2 = a2 - vr * w2 - wr * v2;
                a3 = a3 - vr * w3 - wr * v3;
                c0[r] = a0, c1[r] = a1, c2[r] = a2, c3[r] = a3;
            }
            const float xr = x[r];
            y[r] = y[r] + a0 * x0 + a1 * x1 + a2 * x2 + a3 * x3;
            t0 += a0 * xr;
            t1 += a1 * xr;
            t2 += a2 * xr;
            t3 += a3 * xr;
        }
        y[j] += dot[0] + (t0 + Fold8(s0));
        y[j + 1] += dot[1] + (t1 + Fold8(s1));
        y[j + 2] += dot[2] + (t2 + Fold8(s2));
        y[j + 3] += dot[3] + (t3 + Fold8(s3));
    }
    for (; j < m; ++j) {
        float* c = &at(0, j);
        if constexpr (Update)
            for (int r = j; r < m; ++r) c[r] = c[r] - pv[r] * pw[j] - pw[r] * pv[j];
        float s = c[j] * x[j];
        for (int r = j + 1; r < m; ++r) {
            s += c[r] * x[r];
            y[r] += c[r] * x[j];
        }
        y[j] += s;
    }
}

// The dot product of x and y over n elements, in lanes.
LTCX_DC_INLINE float Dot(const float* __restrict x, const float* __restrict y, int n) {
    Lanes8 s0{}, s1{};
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        s0 += Load8(x + k) * Load8(y + k);
        s1 += Load8(x + k + 8) * Load8(y + k + 8);
    }
    float t = 0;
    for (; k < n; ++k) t += x[k] * y[k];
    return t + Fold8(s0 + s1);
}

// The vector w of the rank-2 update A -= v w^T + w v^T that applies the
// reflection to the trailing matrix, from y = A v: w = tau y - (tau^2 / 2)
// (y . v) v.
LTCX_DC_INLINE void Update_Vector(float tau, const float* v, float* y, int m) {
    for (int r = 0; r < m; ++r) y[r] *= tau;
    const float alpha = -0.5f * tau * Dot(y, v, m);
    for (int r = 0; r < m; ++r) y[r] += alpha * v[r];
}

// The work arrays of one call, allocated once and shared by its stages.
struct Rotation_Record {
    int a, b;
    double c, s;
};
struct Eigen_Work {
    LTCX_Gemm::Gemm_Work gemm;
    float* stage = nullptr;  // each stage's own arrays, from the start
    double* dbl = nullptr;
    int* ints = nullptr;
    Rotation_Record* rot = nullptr;
};

struct Reduction_Work {
    float* w;   // the panel's update vectors (n x Panel)
    float* y;   // one vector of n
    float* pw;  // the pending update vector (unblocked steps)
    float* vw;  // [V W] and [W V] of a panel's trailing rows (n x 2 Panel each)
    float* wv;
    float* p;  // 2 Panel dot products
    LTCX_Gemm::Gemm_Work* gemm;
};

// Columns c0 .. n-1 one at a time; each step's rank-2 update is left
// pending and applied column by column in the next step's product.
LTCX_DC_INLINE void Reduce_Unblocked(float* a, std::size_t lda, int n, int c0, float* d, float* e, float* tau,
                                     Reduction_Work& rw) {
    auto at = [&](int i, int j) -> float& { return a[std::size_t(j) * lda + std::size_t(i)]; };
    float* const pw = rw.pw;    // w of the pending step, rows from its first trailing row
    const float* pv = nullptr;  // v of the pending step (in the matrix)
    int pending = -1;           // first trailing row of the pending step, -1 for none
    float* const y = rw.y;
    for (int c = c0; c < n; ++c) {
        float* col = &at(0, c);
        if (pending >= 0) {
            // Column c of the pending update (rows c .. n-1; pending == c).
            const float vc = pv[0], wc = pw[0];
            for (int r = c; r < n; ++r) col[r] = col[r] - pv[r - c] * wc - pw[r - c] * vc;
        }
        if (c == n - 1) {
            d[c] = col[c];
            break;
        }
        const float t = Reflect_Column(col, c, n, d, e, tau);
        const int m = n - c - 1;
        float* a22 = &at(c + 1, c + 1);
        if (t == 0.0f) {
            // No reflection: the rest of the pending update now.
            if (pending >= 0) {
                for (int j = 0; j < m; ++j) {
                    float* cj = a22 + std::size_t(j) * lda;
                    const float vj = pv[j + 1], wj = pw[j + 1];
                    for (int r = j; r < m; ++r) cj[r] = cj[r] - pv[r + 1] * wj - pw[r + 1] * vj;
                }
            }
            pending = -1;
            continue;
        }
        const float* v = col + c + 1;
        if (pending >= 0)
            Symv_Lower<true>(m, a22, lda, v, y, pv + 1, pw + 1);
        else
            Symv_Lower<false>(m, a22, lda, v, y);
        Update_Vector(t, v, y, m);
        std::copy_n(y, m, pw);
        pv = v;
        pending = c + 1;
    }
}

// One panel of Panel columns from column j0 (slatrd's scheme): each column
// takes the updates of the panel's earlier reflections, its reflection is
// made, and its update vector w comes from the trailing matrix as it stood
// at the panel's start, corrected by the panel's earlier vectors; then the
// trailing matrix takes the panel's rank-2k update in blocks.
LTCX_DC_INLINE void Reduce_Panel(float* a, std::size_t lda, int n, int j0, float* d, float* e, float* tau,
                                 Reduction_Work& rw) {
    auto at = [&](int i, int j) -> float& { return a[std::size_t(j) * lda + std::size_t(i)]; };
    const std::size_t ldw = std::size_t(n);
    float* const W = rw.w;  // W(r, t) at W[t * ldw + r], rows from j0 + t + 1
    float* const y = rw.y;
    float* const p = rw.p;
    for (int i = 0; i < Panel; ++i) {
        const int c = j0 + i;
        float* col = &at(0, c);
        // col(c:n) -= V(c:n, 0:i) W(c, 0:i)^T + W(c:n, 0:i) V(c, 0:i)^T.
        if (i > 0) {
            int r = c;
            for (; r + 8 <= n; r += 8) {
                Lanes8 x = Load8(col + r);
                for (int t = 0; t < i; ++t) {
                    const float* vt = &at(0, j0 + t);
                    const float* wt = W + std::size_t(t) * ldw;
                    x = x - Load8(vt + r) * wt[c] - Load8(wt + r) * vt[c];
                }
                Store8(col + r, x);
            }
            for (; r < n; ++r) {
                float x = col[r];
                for (int t = 0; t < i; ++t) {
                    const float* vt = &at(0, j0 + t);
                    const float* wt = W + std::size_t(t) * ldw;
                    x = x - vt[r] * wt[c] - wt[r] * vt[c];
                }
                col[r] = x;
            }
        }
        const float t = Reflect_Column(col, c, n, d, e, tau);
        const int m = n - c - 1;
        float* w = W + std::size_t(i) * ldw + std::size_t(c + 1);
        if (t == 0.0f) {
            std::fill_n(w, m, 0.0f);
            continue;
        }
        const float* v = col + c + 1;
        Symv_Lower<false>(m, &at(c + 1, c + 1), lda, v, y);
        // y -= V (W^T v) + W (V^T v) over the panel's earlier columns.
        for (int q = 0; q < i; ++q) {
            p[q] = Dot(W + std::size_t(q) * ldw + std::size_t(c + 1), v, m);
            p[Panel + q] = Dot(&at(c + 1, j0 + q), v, m);
        }
        if (i > 0) {
            int r = 0;
            for (; r + 8 <= m; r += 8) {
                Lanes8 x = Load8(y + r);
                for (int q = 0; q < i; ++q) {
                    const float* vq = &at(c + 1, j0 + q);
                    const float* wq = W + std::size_t(q) * ldw + std::size_t(c + 1);
                    x = x - Load8(vq + r) * p[q] - Load8(wq + r) * p[Panel + q];
                }
                Store8(y + r, x);
            }
            for (; r < m; ++r) {
                float x = y[r];
                for (int q = 0; q < i; ++q) {
                    const float* vq = &at(c + 1, j0 + q);
                    const float* wq = W + std::size_t(q) * ldw + std::size_t(c + 1);
                    x = x - vq[r] * p[q] - wq[r] * p[Panel + q];
                }
                y[r] = x;
            }
        }
        Update_Vector(t, v, y, m);
        std::copy_n(y, m, w);
    }
    // The trailing matrix from row and column j1 = j0 + Panel: A -= [V W]
    // [W V]^T, its lower triangle in column blocks.
    const int j1 = j0 + Panel, m2 = n - j1;
    if (m2 <= 0) return;
    const std::size_t ldp = std::size_t(m2);
    float* const vw = rw.vw;
    float* const wv = rw.wv;
    for (int t = 0; t < Panel; ++t) {
        const float* vt = &at(j1, j0 + t);
        const float* wt = W + std::size_t(t) * ldw + std::size_t(j1);
        std::copy_n(vt, m2, vw + std::size_t(t) * ldp);
        std::copy_n(wt, m2, vw + std::size_t(Panel + t) * ldp);
        std::copy_n(wt, m2, wv + std::size_t(t) * ldp);
        std::copy_n(vt, m2, wv + std::size_t(Panel + t) * ldp);
    }
    constexpr int Update_Columns = 96;
    for (int jb = 0; jb < m2; jb += Update_Columns) {
        const int cb = std::min(Update_Columns, m2 - jb);
        LTCX_Gemm::Gemm(false, true, m2 - jb, cb, 2 * Panel, -1.0f, vw + jb, ldp, wv + jb, ldp, 1.0f,
                        &at(j1 + jb, j1 + jb), lda, *rw.gemm);
    }
}

LTCX_DC_CLONES void Tridiagonalize(float* a, std::size_t lda, int n, float* d, float* e, float* tau,
                                   Eigen_Work& ew) {
    const std::size_t nn = std::size_t(std::max(n, 1));
    float* f = ew.stage;
    Reduction_Work rw;
    rw.y = f;
    rw.pw = f + nn;
    rw.w = f + 2 * nn;
    rw.vw = rw.w + nn * Panel;
    rw.wv = rw.vw + nn * 2 * Panel;
    rw.p = rw.wv + nn * 2 * Panel;
    rw.gemm = &ew.gemm;
    int c = 0;
    for (; n - c - 1 > Unblocked_Order; c += Panel) Reduce_Panel(a, lda, n, c, d, e, tau, rw);
    Reduce_Unblocked(a, lda, n, c, d, e, tau, rw);
    if (n >= 1) tau[n - 1] = 0.0f;
    if (n >= 2) tau[n - 2] = 0.0f;
}

// ================================================= the tridiagonal problem
//
// T = diag(T1, T2) + beta w w^T with w = e(s-1) + sigma e(s), beta = |e|,
// sigma its sign, T1 and T2 their corner diagonals less beta (Cuppen's
// tear). With T1 = Q1 D1 Q1^T and T2 = Q2 D2 Q2^T, T = Q (D + rho z z^T)
// Q^T, Q = diag(Q1, Q2), z = Q^T w / |Q^T w| and rho = beta |Q^T w|^2.
// Components of z too small to matter, and pairs of equal values of D, are
// deflated (their vectors are columns of Q, a pair after a rotation); the
// rest solve the secular equation 1 + rho sum z_i^2 / (d_i - lambda) = 0.
// The eigenvectors of D + rho z z^T follow from the computed roots
// (Loewner's formula gives the z for which they are exact, so they are
// orthogonal to working accuracy), and Q times them is a product of
// blocks: the top rows of Q only meet the columns of Q1 and the mixed
// ones, the bottom rows those of Q2 and the mixed ones.

// Blocks of up to Leaf_Order go to the QL iteration in double precision.
constexpr int Leaf_Order = 24;

struct DC_Work {
    int n = 0;
    float* q = nullptr;  // the eigenvector matrix (n x n), ldq
    std::size_t ldq = 0;
    float* d = nullptr;  // eigenvalues of the blocks (in place of the diagonal)
    const float* e = nullptr;
    int* idx;   // per block: the columns in ascending order of their values
    float* qp;  // the columns of Q regrouped for the products (n x n)
    float* v;   // eigenvectors of the secular problem (n x n)
    double *ds, *zs, *dk, *zk, *dorg, *root, *zhat, *col, *leaf;
    int *from, *half, *nd, *df, *pos, *org;
    Rotation_Record* rot;
    LTCX_Gemm::Gemm_Work* gemm;
    bool failed = false;
};

// The QL iteration with implicit shifts in double precision on the
// tridiagonal matrix (dd, ee(0..m-2), ee(m-1) = 0); with Vectors its
// rotations are accumulated in z (m x m). The elements are at most about 1
// (the matrix is scaled), so the hypotenuses are plain square roots. False
// when an eigenvalue needs more than 200 iterations.
template <bool Vectors>
LTCX_DC_INLINE bool QL_Double(int m, double* dd, double* ee, double* z) {
    bool converged = true;
    for (int l = 0; l < m; ++l) {
        int iter = 0;
        for (;;) {
            int mm = l;
            for (; mm < m - 1; ++mm)
                if (std::abs(ee[mm]) <= Eps_Double * (std::abs(dd[mm]) + std::abs(dd[mm + 1]))) break;
            if (mm == l) break;
            if (++iter > 200) {
                converged = false;
                break;
            }
            double g = (dd[l + 1] - dd[l]) / (2.0 * ee[l]);
            double r = std::sqrt(g * g + 1.0);
            g = dd[mm] - dd[l] + ee[l] / (g + std::copysign(r, g));
            double s = 1.0, c = 1.0, p = 0.0;
            bool restart = false;
            for (int i = mm - 1; i >= l; --i) {
                const double f = s * ee[i], b = c * ee[i];
                r = std::sqrt(f * f + g * g);
                ee[i + 1] = r;
                if (r == 0.0) {
                    dd[i + 1] -= p;
                    ee[mm] = 0.0;
                    restart = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = dd[i + 1] - p;
                r = (dd[i] - g) * s + 2.0 * c * b;
                p = s * r;
                dd[i + 1] = g + p;
                g = c * r - b;
                if constexpr (Vectors) {
                    double* zi = z + std::size_t(i) * m;
                    double* zi1 = zi + m;
                    for (int k = 0; k < m; ++k) {
                        const double t = zi1[k];
                        zi1[k] = s * zi[k] + c * t;
                        zi[k] = c * zi[k] - s * t;
                    }
                }
            }
            if (restart) continue;
            dd[l] -= p;
            ee[l] = g;
            ee[mm] = 0.0;
        }
    }
    return converged;
}

// The block of order m at o by the QL iteration, its eigenvectors
// accumulated from the identity.
LTCX_DC_INLINE void Leaf(DC_Work& w, int o, int m) {
    double* z = w.leaf;  // m x m
    double* dd = w.dk;
    double* ee = w.zk;
    for (int i = 0; i < m; ++i) dd[i] = w.d[o + i];
    for (int i = 0; i + 1 < m; ++i) ee[i] = w.e[o + i];
    ee[m - 1] = 0.0;
    std::fill_n(z, std::size_t(m) * m, 0.0);
    for (int i = 0; i < m; ++i) z[std::size_t(i) * m + i] = 1.0;
    if (!QL_Double<true>(m, dd, ee, z)) w.failed = true;
    for (int j = 0; j < m; ++j) {
        w.d[o + j] = float(dd[j]);
        float* qj = w.q + std::size_t(o + j) * w.ldq + std::size_t(o);
        for (int k = 0; k < m; ++k) qj[k] = float(z[std::size_t(j) * m + k]);
    }
    int* idx = w.idx + o;
    std::iota(idx, idx + m, 0);
    std::sort(idx, idx + m, [&](int x, int y) { return w.d[o + x] < w.d[o + y]; });
}

// The sums over i in [i0, i1) of zz_i / (dl_i - tau) and of its square
// over zz_i, dl_i = d_i - origin, in lanes.
LTCX_DC_INLINE void Secular_Sums(const double* __restrict d, const double* __restrict zz, int i0, int i1,
                                 double origin, double tau, double& sum, double& deriv) {
    Lanes4d s{}, t{};
    int i = i0;
    for (; i + 4 <= i1; i += 4) {
        const Lanes4d r = 1.0 / ((Load4d(d + i) - origin) - tau);
        const Lanes4d u = Load4d(zz + i) * r;
        s += u;
        t += u * r;
    }
    double a = 0, b = 0;
    for (; i < i1; ++i) {
        const double r = 1.0 / ((d[i] - origin) - tau);
        const double u = zz[i] * r;
        a += u;
        b += u * r;
    }
    sum = a + Sum4d(s);
    deriv = b + Sum4d(t);
}

// Root j of 1 + rho sum zz_i / (d_i - lambda), d increasing, sum zz_i = 1:
// lambda = d(org) + tau with org the nearer pole, found by the rational
// model of two poles (the nearest two) with the constant term, fitted to
// the value and slope on each side (Bunch, Nielsen and Sorensen), inside a
// bracket that every evaluation narrows; a model step that leaves the
// bracket is replaced by bisection.
LTCX_DC_INLINE void Secular_Root(const double* d, const double* zz, int k, double rho, int j, int& org,
                                 double& tau) {
    if (k == 1) {
        org = 0;
        tau = rho * zz[0];
        return;
    }
    // The poles of the model: j and j + 1 inside, the last two for the last.
    const int pa = j < k - 1 ? j : k - 2, pb = pa + 1;
    double lo, hi, t;
    if (j < k - 1) {
        const double gap = d[j + 1] - d[j];
        double s1, t1, s2, t2;
        Secular_Sums(d, zz, 0, j + 1, d[j], 0.5 * gap, s1, t1);
        Secular_Sums(d, zz, j + 1, k, d[j], 0.5 * gap, s2, t2);
        const double f = 1.0 + rho * (s1 + s2);
        if (f >= 0.0) {
            org = j;
            lo = 0.0;
            hi = 0.5 * gap;
            t = hi;
        } else {
            org = j + 1;
            lo = -0.5 * gap;
            hi = 0.0;
            t = lo;
        }
    } else {
        org = k - 1;
        lo = 0.0;
        hi = rho;
        t = hi;
    }
    const double origin = d[org];
    for (int iter = 0; iter < 100; ++iter) {
        double psi, dpsi, phi, dphi;
        Secular_Sums(d, zz, 0, pa + 1, origin, t, psi, dpsi);
        Secular_Sums(d, zz, pb, k, origin, t, phi, dphi);
        const double f = 1.0 + rho * (psi + phi);
        const double bound = Eps_Double * (8.0 * (1.0 + rho * (std::abs(psi) + std::abs(phi))) +
                                           std::abs(t) * rho * (dpsi + dphi));
        if (std::abs(f) <= bound) break;
        if (f < 0.0)
            lo = t;
        else
            hi = t;
        if (hi - lo <= 4.0 * Eps_Double * std::max(std::abs(lo), std::abs(hi))) break;
        // The model C + A / (al - x) + B / (be - x) = 0 for the step x,
        // al and be the distances of the two poles from the point.
        const double al = (d[pa] - origin) - t, be = (d[pb] - origin) - t;
        const double ca = rho * al * al * dpsi, cb = rho * be * be * dphi;
        const double cc = f - ca / al - cb / be;
        const double qa = cc, qb = -(cc * (al + be) + ca + cb), qc = al * be * f;
        double x = 0.0;
        bool ok = false;
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc >= 0.0) {
            const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
            const double cand[2] = {q != 0.0 ? qc / q : 0.0, qa != 0.0 ? q / qa : 0.0};
            for (double c : cand) {
                if (c != 0.0 && t + c > lo && t + c < hi) {
                    x = c;
                    ok = true;
                    break;
                }
            }
        }
        const double next = ok ? t + x : 0.5 * (lo + hi);
        if (next == t) break;
        t = next;
    }
    tau = t;
}

// The product of the ratios (lambda_j - d_i) / (d_j' - d_i) over j in
// [j0, j1), j' = j + shift, lambda_j = dorg_j + root_j, in lanes.
LTCX_DC_INLINE double Ratio_Product(const double* __restrict dorg, const double* __restrict root,
                                    const double* __restrict d, int j0, int j1, int shift, double di) {
    Lanes4d p = {1.0, 1.0, 1.0, 1.0};
    int j = j0;
    for (; j + 4 <= j1; j += 4)
        p *= ((Load4d(dorg + j) - di) + Load4d(root + j)) / (Load4d(d + j + shift) - di);
    double a = 1.0;
    for (; j < j1; ++j) a *= ((dorg[j] - di) + root[j]) / (d[j + shift] - di);
    return a * ((p[0] * p[2]) * (p[1] * p[3]));
}

// Merges the two solved halves of the block of order m at o (the first n1
// rows and columns the upper one), torn at beta (> 0) with sign sigma.
LTCX_DC_INLINE void Merge(DC_Work& w, int o, int n1, int m, double beta, double sigma) {
    const int n2 = m - n1;
    const std::size_t ldq = w.ldq;
    float* const qb = w.q + std::size_t(o) * ldq + std::size_t(o);  // the block
    auto qcol = [&](int c) { return qb + std::size_t(c) * ldq; };
    const int* idx1 = w.idx + o;
    const int* idx2 = w.idx + o + n1;
    double* const ds = w.ds;
    double* const zs = w.zs;
    int* const from = w.from;  // column of the block
    int* const half = w.half;  // 1 upper, 3 lower, 2 both
    // The values in ascending order, with z = (last row of Q1, sigma first row of Q2).
    {
        int a = 0, b = 0, s = 0;
        while (a < n1 || b < n2) {
            const bool take_a = b >= n2 || (a < n1 && w.d[o + idx1[a]] <= w.d[o + n1 + idx2[b]]);
            if (take_a) {
                const int c = idx1[a++];
                from[s] = c;
                half[s] = 1;
                ds[s] = w.d[o + c];
                zs[s] = qcol(c)[n1 - 1];
            } else {
                const int c = n1 + idx2[b++];
                from[s] = c;
                half[s] = 3;
                ds[s] = w.d[o + c];
                zs[s] = sigma * double(qcol(c)[n1]);
            }
            ++s;
        }
    }
    double zz = 0.0;
    for (int s = 0; s < m; ++s) zz += zs[s] * zs[s];
    const double rho = beta * zz, zscale = 1.0 / std::sqrt(zz);
    for (int s = 0; s < m; ++s) zs[s] *= zscale;
    double dmax = 0.0;
    for (int s = 0; s < m; ++s) dmax = std::max(dmax, std::abs(ds[s]));
    const double tol = 8.0 * Eps_Float * std::max(dmax, rho);

    // Deflation, in ascending order of the values.
    int* const nd = w.nd;
    int* const df = w.df;
    int k = 0, kd = 0, nrot = 0;
    int pj = -1;
    for (int s = 0; s < m; ++s) {
        if (rho * std::abs(zs[s]) <= tol) {
            df[kd++] = s;
            continue;
        }
        if (pj < 0) {
            pj = s;
            continue;
        }
        const double t = std::hypot(zs[pj], zs[s]);
        const double c = zs[s] / t, sn = -zs[pj] / t;
        if (std::abs((ds[s] - ds[pj]) * c * sn) <= tol) {
            zs[s] = t;
            zs[pj] = 0.0;
            w.rot[nrot++] = {pj, s, c, sn};
            if (half[pj] != half[s]) half[pj] = half[s] = 2;
            const double dp = ds[pj] * c * c + ds[s] * sn * sn;
            ds[s] = ds[pj] * sn * sn + ds[s] * c * c;
            ds[pj] = dp;
            df[kd++] = pj;
        } else {
            nd[k++] = pj;
        }
        pj = s;
    }
    if (pj >= 0) nd[k++] = pj;
    std::sort(df, df + kd, [&](int x, int y) { return ds[x] < ds[y]; });

    // Places in the regrouped matrix: kept columns of the upper half, the
    // mixed ones, those of the lower half, then the deflated ones.
    int* const pos = w.pos;
    int k1 = 0, k2 = 0;
    for (int i = 0; i < k; ++i) {
        if (half[nd[i]] == 1) ++k1;
        if (half[nd[i]] == 2) ++k2;
    }
    {
        int p1 = 0, p2 = k1, p3 = k1 + k2;
        for (int i = 0; i < k; ++i) {
            const int h = half[nd[i]];
            pos[nd[i]] = h == 1 ? p1++ : h == 2 ? p2++ : p3++;
        }
        for (int i = 0; i < kd; ++i) pos[df[i]] = k + i;
    }
    float* const qp = w.qp;
    const std::size_t ldp = std::size_t(m);
    for (int s = 0; s < m; ++s) {
        float* dst = qp + std::size_t(pos[s]) * ldp;
        const float* src = qcol(from[s]);
        if (from[s] < n1) {
            std::copy_n(src, n1, dst);
            std::fill_n(dst + n1, n2, 0.0f);
        } else {
            std::fill_n(dst, n1, 0.0f);
            std::copy_n(src + n1, n2, dst + n1);
        }
    }
    for (int r = 0; r < nrot; ++r) {
        const Rotation_Record& g = w.rot[r];
        float* x = qp + std::size_t(pos[g.a]) * ldp;
        float* y = qp + std::size_t(pos[g.b]) * ldp;
        const float c = float(g.c), sn = float(g.s);
        for (int i = 0; i < m; ++i) {
            const float xi = x[i], yi = y[i];
            x[i] = c * xi + sn * yi;
            y[i] = c * yi - sn * xi;
        }
    }

    // The secular equation of the kept values.
    double* const dk = w.dk;
    double* const zk = w.zk;  // z_i^2
    double* const dorg = w.dorg;
    double* const root = w.root;
    int* const org = w.org;
    for (int i = 0; i < k; ++i) {
        dk[i] = ds[nd[i]];
        zk[i] = zs[nd[i]] * zs[nd[i]];
    }
    for (int j = 0; j < k; ++j) {
        Secular_Root(dk, zk, k, rho, j, org[j], root[j]);
        dorg[j] = dk[org[j]];
    }
    double* const zhat = w.zhat;
    for (int i = 0; i < k; ++i) {
        const double di = dk[i];
        double p = ((dorg[k - 1] - di) + root[k - 1]) / rho;
        p *= Ratio_Product(dorg, root, dk, 0, i, 0, di);
        p *= Ratio_Product(dorg, root, dk, i, k - 1, 1, di);
        zhat[i] = std::copysign(std::sqrt(std::abs(p)), zs[nd[i]]);
    }
    // The eigenvectors of the secular problem, rows in the regrouped order.
    float* const v = w.v;
    const std::size_t ldv = std::size_t(std::max(k, 1));
    double* const u = w.col;
    for (int j = 0; j < k; ++j) {
        const double dj = dorg[j], tj = root[j];
        Lanes4d s4{};
        int i = 0;
        for (; i + 4 <= k; i += 4) {
            const Lanes4d x = Load4d(zhat + i) / ((Load4d(dk + i) - dj) - tj);
            std::memcpy(u + i, &x, sizeof x);
            s4 += x * x;
        }
        double s1 = 0.0;
        for (; i < k; ++i) {
            u[i] = zhat[i] / ((dk[i] - dj) - tj);
            s1 += u[i] * u[i];
        }
        const double scale = 1.0 / std::sqrt(s1 + Sum4d(s4));
        float* vj = v + std::size_t(j) * ldv;
        for (int i2 = 0; i2 < k; ++i2) vj[pos[nd[i2]]] = float(u[i2] * scale);
    }

    // Q times them: the upper rows from the upper and mixed columns, the
    // lower rows from the mixed and lower ones; the deflated columns as
    // they are.
    if (k > 0) {
        LTCX_Gemm::Gemm(false, false, n1, k, k1 + k2, 1.0f, qp, ldp, v, ldv, 0.0f, qb, ldq, *w.gemm);
        LTCX_Gemm::Gemm(false, false, n2, k, k - k1, 1.0f, qp + std::size_t(k1) * ldp + n1, ldp, v + k1, ldv,
                        0.0f, qb + n1, ldq, *w.gemm);
    }
    for (int i = 0; i < kd; ++i) std::copy_n(qp + std::size_t(k + i) * ldp, m, qcol(k + i));
    // The values, and their ascending order for the merge above.
    for (int j = 0; j < k; ++j) w.d[o + j] = float(dorg[j] + root[j]);
    for (int i = 0; i < kd; ++i) w.d[o + k + i] = float(ds[df[i]]);
    int* idx = w.idx + o;
    {
        int a = 0, b = 0, s = 0;
        while (a < k || b < kd) {
            const bool take_a = b >= kd || (a < k && w.d[o + a] <= w.d[o + k + b]);
            idx[s++] = take_a ? a++ : k + b++;
        }
    }
}

// The block of order m at o: halves torn apart, solved, merged.
LTCX_DC_CLONES void Solve_Block(DC_Work& w, int o, int m) {
    if (m <= Leaf_Order) {
        Leaf(w, o, m);
        return;
    }
    const int n1 = m / 2;
    const double coupling = w.e[o + n1 - 1];
    const float beta = std::abs(w.e[o + n1 - 1]);
    w.d[o + n1 - 1] -= beta;
    w.d[o + n1] -= beta;
    Solve_Block(w, o, n1);
    Solve_Block(w, o + n1, m - n1);
    Merge(w, o, n1, m, double(beta), coupling >= 0.0 ? 1.0 : -1.0);
}

// Eigenvalues (ascending within each unreduced block, blocks in order) and
// eigenvectors of the tridiagonal matrix (d, e) into d and z (n x n,
// zeroed here). e is scaled in place along with d.
// The power of two that brings the largest element of (d, e) near 1
// (exactly undone), 0 for a zero matrix, or false when an element is not
// finite.
bool Scale_Exponent(int n, const float* d, const float* e, int& ex) {
    float norm = 0.0f;
    bool finite = true;
    for (int i = 0; i < n; ++i) {
        finite = finite && std::isfinite(d[i]);
        norm = std::max(norm, std::abs(d[i]));
    }
    for (int i = 0; i + 1 < n; ++i) {
        finite = finite && std::isfinite(e[i]);
        norm = std::max(norm, std::abs(e[i]));
    }
    ex = 0;
    if (norm > 0.0f) (void)std::frexp(norm, &ex);
    return finite;
}

LTCX_DC_CLONES bool Tridiagonal_Eigen(int n, float* d, float* e, float* z, std::size_t ldz, Eigen_Work& ew) {
    for (int j = 0; j < n; ++j) std::fill_n(z + std::size_t(j) * ldz, n, 0.0f);
    int ex = 0;
    if (!Scale_Exponent(n, d, e, ex)) {
        for (int j = 0; j < n; ++j) z[std::size_t(j) * ldz + std::size_t(j)] = 1.0f;
        return false;
    }
    for (int i = 0; i < n; ++i) d[i] = std::ldexp(d[i], -ex);
    for (int i = 0; i + 1 < n; ++i) e[i] = std::ldexp(e[i], -ex);

    DC_Work w;
    w.n = n;
    w.q = z;
    w.ldq = ldz;
    w.d = d;
    w.e = e;
    const std::size_t nn = std::size_t(n);
    w.qp = ew.stage;
    w.v = ew.stage + nn * nn;
    double* dp = ew.dbl;
    for (double** x : {&w.ds, &w.zs, &w.dk, &w.zk, &w.dorg, &w.root, &w.zhat, &w.col}) {
        *x = dp;
        dp += nn;
    }
    w.leaf = dp;
    int* ip = ew.ints;
    for (int** x : {&w.idx, &w.from, &w.half, &w.nd, &w.df, &w.pos, &w.org}) {
        *x = ip;
        ip += nn;
    }
    w.rot = ew.rot;
    w.gemm = &ew.gemm;
    // Couplings negligible against their diagonal neighbours split the
    // matrix; each block is solved, then its columns put in ascending order.
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const bool split = i == n - 1 || std::abs(double(e[i])) <= Eps_Float *
                                                                       std::sqrt(std::abs(double(d[i]))) *
                                                                       std::sqrt(std::abs(double(d[i + 1])));
        if (!split) continue;
        const int m = i + 1 - start;
        Solve_Block(w, start, m);
        const int* idx = w.idx + start;
        bool sorted = true;
        for (int j = 0; j < m; ++j) sorted = sorted && idx[j] == j;
        if (!sorted) {
            float* const tmp = w.qp;
            float* const zb = z + std::size_t(start) * ldz + std::size_t(start);
            for (int j = 0; j < m; ++j) {
                std::copy_n(zb + std::size_t(idx[j]) * ldz, m, tmp + std::size_t(j) * m);
                w.zhat[j] = d[start + idx[j]];
            }
            for (int j = 0; j < m; ++j) {
                std::copy_n(tmp + std::size_t(j) * m, m, zb + std::size_t(j) * ldz);
                d[start + j] = float(w.zhat[j]);
            }
        }
        start = i + 1;
    }
    for (int i = 0; i < n; ++i) d[i] = std::ldexp(d[i], ex);
    return !w.failed;
}

// The eigenvalues alone, by the root-free QL iteration in double precision
// (Pal, Walker and Kahan: the squares of the couplings, no square root in
// the sweeps), in its order; dd and ee hold n values each.
LTCX_DC_CLONES bool Tridiagonal_Values(int n, float* d, const float* e, double* dd, double* ee) {
    int ex = 0;
    if (!Scale_Exponent(n, d, e, ex)) return false;
    for (int i = 0; i < n; ++i) dd[i] = std::ldexp(double(d[i]), -ex);
    for (int i = 0; i + 1 < n; ++i) ee[i] = std::ldexp(double(e[i]), -ex) * std::ldexp(double(e[i]), -ex);
    ee[n - 1] = 0.0;
    // A coupling below single precision of its neighbours changes no value
    // that single precision holds: the sweeps stop there.
    constexpr double eps2 = Eps_Float * Eps_Float;
    bool ok = true;
    for (int l = 0; l < n; ++l) {
        int iter = 0;
        for (;;) {
            int m = l;
            for (; m < n - 1; ++m) {
                const double dd2 = std::abs(dd[m]) + std::abs(dd[m + 1]);
                if (ee[m] <= eps2 * dd2 * dd2) break;
            }
            if (m == l) break;
            if (++iter > 200) {
                ok = false;
                break;
            }
            const double rte = std::sqrt(ee[l]);
            double sigma = (dd[l + 1] - dd[l]) / (2.0 * rte);
            const double r0 = std::sqrt(sigma * sigma + 1.0);
            sigma = dd[l] - rte / (sigma + std::copysign(r0, sigma));
            double c = 1.0, s = 0.0, gamma = dd[m] - sigma, p = gamma * gamma;
            for (int i = m - 1; i >= l; --i) {
                const double bb = ee[i], r = p + bb;
                if (i != m - 1) ee[i + 1] = s * r;
                const double oldc = c;
                c = p / r;
                s = bb / r;
                const double oldgam = gamma, alpha = dd[i];
                gamma = c * (alpha - sigma) - s * oldgam;
                dd[i + 1] = oldgam + (alpha - gamma);
                p = c != 0.0 ? (gamma * gamma) / c : oldc * bb;
            }
            ee[l] = s * p;
            dd[l] = sigma + gamma;
        }
    }
    for (int i = 0; i < n; ++i) d[i] = float(std::ldexp(dd[i], ex));
    return ok;
}

// ======================================================= back-transformation
//
// Z = H_0 H_1 ... H_{n-3} Z in blocks of Back_Panel reflections, the last
// block first: H_b0 ... H_b1-1 = I - V T V^T (T upper triangular, built
// column by column), so Z -= V (T (V^T Z)), three products of blocks.
constexpr int Back_Panel = 32;

LTCX_DC_CLONES void Back_Transform(const float* a, std::size_t lda, int n, const float* tau, float* z,
                                   std::size_t ldz, Eigen_Work& ew) {
    const int nref = n - 2;
    if (nref <= 0) return;
    const std::size_t nn = std::size_t(n), bp = Back_Panel;
    float* const vb = ew.stage;
    float* const vt = vb + nn * bp;
    float* const w1 = vt + nn * bp;
    float* const tt = w1 + nn * bp;
    float* const g = tt + bp * bp;
    const int last = (nref - 1) / Back_Panel * Back_Panel;
    for (int b0 = last; b0 >= 0; b0 -= Back_Panel) {
        const int nb = std::min(Back_Panel, nref - b0);
        const int r0 = b0 + 1, mr = n - r0;
        const std::size_t ldv = std::size_t(mr), ldt = std::size_t(nb);
        // V with its zeros above the unit diagonal.
        for (int c = 0; c < nb; ++c) {
            float* vc = vb + std::size_t(c) * ldv;
            std::fill_n(vc, c, 0.0f);
            std::copy_n(a + std::size_t(b0 + c) * lda + std::size_t(r0 + c), mr - c, vc + c);
        }
        // T column by column: T(0:c, c) = -tau_c T(0:c, 0:c) V(:, 0:c)^T v_c.
        for (int c = 0; c < nb; ++c) {
            const float tc = tau[b0 + c];
            const float* vc = vb + std::size_t(c) * ldv;
            for (int q = 0; q < c; ++q) g[q] = Dot(vb + std::size_t(q) * ldv + c, vc + c, mr - c);
            for (int q = 0; q < c; ++q) {
                float s = 0.0f;
                for (int p = q; p < c; ++p) s += tt[std::size_t(p) * ldt + std::size_t(q)] * g[p];
                tt[std::size_t(c) * ldt + std::size_t(q)] = -tc * s;
            }
            tt[std::size_t(c) * ldt + std::size_t(c)] = tc;
            for (int q = c + 1; q < nb; ++q) tt[std::size_t(c) * ldt + std::size_t(q)] = 0.0f;
        }
        // Z -= (V T) (V^T Z).
        float* const zr = z + std::size_t(r0);
        LTCX_Gemm::Gemm(true, false, nb, n, mr, 1.0f, vb, ldv, zr, ldz, 0.0f, w1, ldt, ew.gemm);
        LTCX_Gemm::Gemm(false, false, mr, nb, nb, 1.0f, vb, ldv, tt, ldt, 0.0f, vt, ldv, ew.gemm);
        LTCX_Gemm::Gemm(false, false, mr, n, nb, -1.0f, vt, ldv, w1, ldt, 1.0f, zr, ldz, ew.gemm);
    }
}

}  // namespace

bool Symmetric_Eigen(const float* a_in, std::size_t lda_in, int n, float* w, float* z, std::size_t ldz) {
    if (n <= 0) return true;
    if (n == 1) {
        w[0] = a_in[0];
        if (z) z[0] = 1.0f;
        return true;
    }
    // One block of memory for the copy of A, e and tau, the stages' arrays
    // and the packed panels of the products: allocated once, so that the
    // memory a call returns serves the next one as it is.
    const std::size_t nn = std::size_t(n), P = Panel, B = Back_Panel;
    const std::size_t stage =
        std::max({nn * (5 * P + 2) + 2 * P, z ? 2 * nn * nn : 0, nn * B * 3 + B * B + B});
    const std::size_t pack_a = LTCX_Gemm::Gemm_Pack_A(), pack_b = LTCX_Gemm::Gemm_Pack_B(n);
    LTCX_Gemm::Scratch<float> floats;
    float* const a = floats.Get(nn * nn + 2 * nn + stage + pack_a + pack_b);
    float* const e = a + nn * nn;
    float* const tau = e + nn;
    Eigen_Work ew;
    ew.stage = tau + nn;
    ew.gemm.a = ew.stage + stage;
    ew.gemm.size_a = pack_a;
    ew.gemm.b = ew.gemm.a + pack_a;
    ew.gemm.size_b = pack_b;
    const std::size_t lda = nn;
    for (int j = 0; j < n; ++j) std::copy_n(a_in + std::size_t(j) * lda_in, n, a + std::size_t(j) * lda);
    Tridiagonalize(a, lda, n, w, e, tau, ew);
    LTCX_Gemm::Scratch<double> doubles;
    if (!z) {
        double* const dd = doubles.Get(2 * nn);
        const bool ok = Tridiagonal_Values(n, w, e, dd, dd + nn);
        if (!ok) LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, " Too many iterations in TQLI1");
        return ok;
    }
    LTCX_Gemm::Scratch<int> ints;
    LTCX_Gemm::Scratch<Rotation_Record> rotations;
    ew.dbl = doubles.Get(8 * nn + std::size_t(Leaf_Order) * Leaf_Order);
    ew.ints = ints.Get(7 * nn);
    ew.rot = rotations.Get(nn);
    const bool ok = Tridiagonal_Eigen(n, w, e, z, ldz, ew);
    Back_Transform(a, lda, n, tau, z, ldz, ew);
    if (!ok) LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, " Too many iterations in TQLI2");
    return ok;
}
}  // namespace LTCX_Math_General
