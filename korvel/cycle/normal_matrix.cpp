#include "cycle/normal_matrix.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include <omp.h>

#include "run/job_state.hpp"
#include "run/messages.hpp"

namespace Korvel {

bool Invert_Normal_Kernel(float* a, int lda, float* v, int n, float& cond, std::vector<int>* pivots) {
    if (n <= 0) {
        cond = 0.0f;
        return true;
    }
    const std::size_t N = std::size_t(n);
    // M row by row (row r at r * N), so a pivot row and the rows it updates
    // are contiguous.
    std::vector<double> M(N * N), s(N), b(N);
    std::vector<int> perm(N);
    double anorm = 0.0;
    for (std::size_t k = 0; k < N; ++k) {
        double big = 0.0, sum = 0.0;
        for (std::size_t j = 0; j < N; ++j) {
            const double x = a[k + std::size_t(lda) * j];
            M[k * N + j] = x;
            big = std::max(big, std::fabs(x));
            sum += std::fabs(x);
        }
        anorm = std::max(anorm, sum);
        if (!(big > 0.0)) return false;   // a zero row: no pivot can come from it
        s[k] = big;
        b[k] = double(v[k]) / big;
        for (std::size_t j = 0; j < N; ++j) M[k * N + j] /= big;
        perm[k] = int(k);
    }
    // One parallel region for the whole elimination: the pivot steps stay
    // in order (one thread chooses, all wait), the rows of a step are shared.
    bool singular = false;
    const long nn = long(N);
    // A step has only N rows of work: a few threads, and none for small N.
    const int threads = std::max(1, std::min(omp_get_max_threads(), int(N / 64)));
#pragma omp parallel num_threads(threads) if (nn >= 192)
    for (std::size_t K = 0; K < N; ++K) {
#pragma omp single
        {
            // The earliest position wins a tie: a later row must be strictly larger.
            std::size_t l = K;
            double best = std::fabs(M[std::size_t(perm[K]) * N + K]);
            for (std::size_t m = K + 1; m < N; ++m) {
                const double x = std::fabs(M[std::size_t(perm[m]) * N + K]);
                if (x > best) {
                    best = x;
                    l = m;
                }
            }
            std::swap(perm[K], perm[l]);
            const std::size_t p = std::size_t(perm[K]);
            if (pivots) pivots->push_back(int(p));
            double* const Mp = M.data() + p * N;
            const double piv = Mp[K];
            if (!(std::fabs(piv) >= 1.0e-40)) {
                singular = true;
            } else {
                const double inv = 1.0 / piv;
                b[p] /= piv;
                for (std::size_t j = 0; j < N; ++j) Mp[j] *= inv;
                Mp[K] = inv;
            }
        }
        if (singular) break;   // every thread sees the flag after the single's barrier
        const std::size_t p = std::size_t(perm[K]);
        const double* const Mp = M.data() + p * N;
#pragma omp for schedule(static)
        for (long R = 0; R < nn; ++R) {
            if (std::size_t(R) == K) continue;
            const std::size_t S = std::size_t(perm[std::size_t(R)]);
            double* const Ms = M.data() + S * N;
            const double U = Ms[K];
            b[S] -= b[p] * U;
            for (std::size_t j = 0; j < N; ++j) Ms[j] -= Mp[j] * U;
            Ms[K] = -Mp[K] * U;
        }
    }
    if (singular) return false;
    // Check before storing, so a failed inversion leaves the caller's arrays.
    for (std::size_t i = 0; i < N; ++i) {
        if (!std::isfinite(float(b[std::size_t(perm[i])]))) return false;
        for (std::size_t j = 0; j < N; ++j)
            if (!std::isfinite(float(M[std::size_t(perm[i]) * N + j] / s[std::size_t(perm[j])]))) return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        v[i] = float(b[std::size_t(perm[i])]);
        for (std::size_t j = 0; j < N; ++j)
            a[i + std::size_t(lda) * std::size_t(perm[j])] =
                float(M[std::size_t(perm[i]) * N + j] / s[std::size_t(perm[j])]);
    }
    double ainv = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        float sum = 0.0f;
        for (std::size_t j = 0; j < N; ++j) sum += std::fabs(a[i + std::size_t(lda) * j]);
        ainv = std::max(ainv, double(sum));
    }
    cond = float(anorm * ainv);
    return true;
}

bool INVERT_NORMAL_MATRIX(Job_State& job, float* a, int lda, float* v, int n, float& cond) {
    if (Invert_Normal_Kernel(a, lda, v, n, cond)) return true;
    job.run.files.Out(7) << " ==> Singular matrix!!, fix some parameters!\n";
    WRITE_MESSAGE(job, " Singular matrix!!, fix some parameters!");
    STOP_WARNING(job, " Singular Matrix!! ", false);
    return false;
}

void Point_Rows::Resize(int nparam, int rows) {
    n = nparam;
    // Rows padded to 16 floats, so the column chunks of Add_Point_Rows stay
    // inside a row.
    stride = ((std::max(nparam, 1) + 15) / 16) * 16;
    const std::size_t size = std::size_t(stride) * std::size_t(rows);
    if (d.size() < size) {
        d.assign(size, 0.0f);
        g.assign(size, 0.0f);
    }
    if (r.size() < std::size_t(rows)) r.assign(std::size_t(rows), 0.0f);
    if (active.size() < std::size_t(rows)) active.assign(std::size_t(rows), 0);
}

void Add_Point_Rows(const Point_Rows& rows, float* rjac, int ld, float* vx) {
    const int n = rows.n, count = rows.count;
    const std::size_t stride = std::size_t(rows.stride);
    if (n <= 0 || count <= 0) return;
    const float* const G = rows.g.data();
    const float* const D = rows.d.data();
    const float* const R = rows.r.data();
    const int* const act = rows.active.data();
    constexpr int C = 16;   // entries of a column kept in registers over the rows
    // Column q (0-based) of the upper triangle, plus VX as column n.
#pragma omp for schedule(dynamic, 2)
    for (int q = 0; q <= n; ++q) {
        const int len = q < n ? q + 1 : n;
        float* const col = q < n ? rjac + std::size_t(ld) * std::size_t(q) : vx;
        for (int p0 = 0; p0 < len; p0 += C) {
            const int m = std::min(C, len - p0);
            float acc[C];
            for (int t = 0; t < C; ++t) acc[t] = t < m ? col[p0 + t] : 0.0f;
            for (int a = 0; a < count; ++a) {
                const std::size_t k = std::size_t(act[a]);
                const float* const g = G + k * stride + std::size_t(p0);
                const float f = q < n ? D[k * stride + std::size_t(q)] : R[k];
#pragma omp simd
                for (int t = 0; t < C; ++t) acc[t] += g[t] * f;
            }
            for (int t = 0; t < m; ++t) col[p0 + t] = acc[t];
        }
    }
}

}  // namespace Korvel
