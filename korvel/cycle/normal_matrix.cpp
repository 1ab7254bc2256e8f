#include "cycle/normal_matrix.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <omp.h>

#include "math/narrowing.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_state.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

namespace {

// Gauss-Jordan elimination of M (row by row) and b in place, pivots chosen
// in order among the rows not yet used, by the largest |M(row, K)|, the
// earliest on a tie. The rows are updated panel by panel: the panel's
// columns of every row are kept current (they give the pivots and the
// multipliers), and each row receives the panel's pivots together at its
// end, while it is in cache. Every element sees the same operations in the
// same order as with one pivot at a time, so the result has the same bits.
bool Eliminate(std::vector<double>& M, std::vector<double>& b, std::vector<int>& perm, std::size_t N,
               std::vector<int>* pivots) {
    constexpr std::size_t W = 8;
    std::vector<double> L(N * W), U(N * W), snap(W * N), bsnap(W);
    std::vector<std::size_t> done(N);   // panel pivots already applied to the whole row
    // A panel's rows are shared among a few threads, only for large N: at the
    // standard MaxPARAM (500) one thread takes about 40 ms, and a step's
    // barrier costs more than it saves on a busy machine.
    const int threads = std::max(1, std::min(omp_get_max_threads(), int(N / 128)));
    const auto apply = [&](std::size_t S, std::size_t K0, std::size_t from, std::size_t to) {
        double* const Ms = M.data() + S * N;
        for (std::size_t j = from; j < to; ++j) {
            const double u = U[S * W + j];
            const double* const Mp = snap.data() + j * N;   // a copy: no overlap with Ms
#pragma omp simd
            for (std::size_t c = 0; c < N; ++c) Ms[c] -= Mp[c] * u;
            Ms[K0 + j] = -Mp[K0 + j] * u;
        }
    };
    for (std::size_t K0 = 0; K0 < N; K0 += W) {
        const std::size_t w = std::min(W, N - K0);
        for (std::size_t S = 0; S < N; ++S) {
            for (std::size_t j = 0; j < w; ++j) L[S * W + j] = M[S * N + K0 + j];
            done[S] = 0;
        }
        for (std::size_t k = 0; k < w; ++k) {
            const std::size_t K = K0 + k;
            std::size_t l = K;
            double best = std::fabs(L[std::size_t(perm[K]) * W + k]);
            for (std::size_t m = K + 1; m < N; ++m) {
                const double x = std::fabs(L[std::size_t(perm[m]) * W + k]);
                if (x > best) {
                    best = x;
                    l = m;
                }
            }
            std::swap(perm[K], perm[l]);
            const std::size_t p = std::size_t(perm[K]);
            if (pivots) pivots->push_back(int(p));
            const double piv = L[p * W + k];
            if (!(std::fabs(piv) >= 1.0e-40)) return false;
            apply(p, K0, done[p], k);
            double* const Mp = M.data() + p * N;
            const double inv = 1.0 / piv;
            b[p] /= piv;
#pragma omp simd
            for (std::size_t c = 0; c < N; ++c) Mp[c] *= inv;
            Mp[K] = inv;
            done[p] = k + 1;
            std::copy(Mp, Mp + N, snap.begin() + std::ptrdiff_t(k * N));
            bsnap[k] = b[p];
            for (std::size_t j = k + 1; j < w; ++j) L[p * W + j] = Mp[K0 + j];
            // The other rows: multiplier, right-hand side, panel columns.
            for (std::size_t R = 0; R < N; ++R) {
                if (R == K) continue;
                const std::size_t S = std::size_t(perm[R]);
                const double u = L[S * W + k];
                U[S * W + k] = u;
                b[S] -= bsnap[k] * u;
                for (std::size_t j = k + 1; j < w; ++j) L[S * W + j] -= Mp[K0 + j] * u;
                L[S * W + k] = -Mp[K] * u;
            }
        }
        const long nn = long(N);
#pragma omp parallel for schedule(static) num_threads(threads) if (nn >= 1024)
        for (long S = 0; S < nn; ++S) apply(std::size_t(S), K0, done[std::size_t(S)], w);
    }
    return true;
}

}  // namespace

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
    if (!Eliminate(M, b, perm, N, pivots)) return false;
    // Check before storing, so a failed inversion leaves the caller's arrays;
    // the inverse's entries are made once, in the rows of M (read no more).
    for (std::size_t i = 0; i < N; ++i) {
        if (!LTCX_Narrow::Fits<float>(b[std::size_t(perm[i])])) return false;
        double* const row = M.data() + std::size_t(perm[i]) * N;
        for (std::size_t j = 0; j < N; ++j) {
            const double q = row[j] / s[std::size_t(perm[j])];
            if (!LTCX_Narrow::Fits<float>(q)) return false;
            row[j] = double(float(q));
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        v[i] = float(b[std::size_t(perm[i])]);
        const double* const row = M.data() + std::size_t(perm[i]) * N;
        for (std::size_t j = 0; j < N; ++j) a[i + std::size_t(lda) * std::size_t(perm[j])] = float(row[j]);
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

void Singular_Pivot_Lines(Job_State& job) {
    job.run.Out(7) << " ==> Singular matrix!!, fix some parameters!\n";
    WRITE_MESSAGE(job, " Singular matrix!!, fix some parameters!");
}

bool INVERT_NORMAL_MATRIX(Job_State& job, float* a, int lda, float* v, int n, float& cond) {
    if (Invert_Normal_Kernel(a, lda, v, n, cond)) return true;
    Singular_Pivot_Lines(job);
    STOP_WARNING(job, " Singular Matrix!! ", false);
    return false;
}

void Point_Rows::Resize(int nparam, int rows, bool zero) {
    n = nparam;
    // Rows padded to 16 floats, so the column chunks of Add_Point_Rows stay
    // inside a row, and to an odd number of 16, so that the chunks of one
    // column of successive rows do not all fall in a few sets of the cache.
    stride = ((std::max(nparam, 1) + 15) / 16 | 1) * 16;
    const std::size_t size = std::size_t(stride) * std::size_t(rows);
    if (d.size() < size && !zero) {
        d.resize(size);
        g.resize(size);
    } else if (d.size() < size) {
        d.assign(size, 0.0f);
        g.assign(size, 0.0f);
    }
    if (r.size() < std::size_t(rows)) r.assign(std::size_t(rows), 0.0f);
    if (active.size() < std::size_t(rows)) active.assign(std::size_t(rows), 0);
    const std::size_t points = std::size_t(std::min(rows, Panel_Points));
    const std::size_t room = std::size_t(stride) * points;
    if (panel.size() < room) panel.resize(room);
    const std::size_t droom = std::size_t((std::max(nparam, 1) + 5) / 6 * 6) * points;
    if (dpanel.size() < droom) dpanel.resize(droom);
}

namespace {
// Eight floats as one register (GCC and Clang vector extension; two halves
// on processors without AVX); each lane rounds like the scalar a + g * f, so
// the sums keep their bits.
// (Loaded and stored in place by memcpy: passed by value, such a vector
// would take another calling convention with and without AVX.)
using V8 = float __attribute__((vector_size(32)));

// Tiles of C rows (two registers of g) by Q columns of the upper
// triangle: twelve sums held in registers over a panel of points, so each
// point loads two chunks of g and Q numbers of d for 2 Q vector products.
// Twelve sums are enough to hide the latency of each one's addition from
// point to point, and leave room for the two g chunks, the d number and
// the product (sixteen registers with AVX).
constexpr int C = 16, Q = 6;

// Column q of the matrix: of leading dimension ld, or packed (ld 0).
inline float* Column_Of(float* rjac, int ld, int q) {
    return ld > 0 ? rjac + std::size_t(ld) * std::size_t(q) : rjac + Packed_Column(q);
}

// The g numbers of rows p0 .. p0 + C - 1 of a run of points: packed (C a
// point, one after the other) or in the rows (rows `act` of `step` floats).
struct G_Source {
    const float* base;
    const int* act;   // null when packed
    std::size_t step;
    const float* Point(int j) const { return base + std::size_t(act[j]) * step; }
};

// The active rows a0 .. a1 - 1 (at most Panel_Points of them) packed into
// the rows' panels, in point order: g by strips of C rows (strip s at
// s (a1 - a0) C, C floats a point), d by column groups of Q (group at
// group (a1 - a0) Q, Q floats a point, zeros beyond the last column).
KORVEL_SIMD_CLONES void Pack_Rows(Point_Rows& rows, int a0, int a1) {
    const int n = rows.n, strips = (n + C - 1) / C, groups = (n + Q - 1) / Q;
    const std::size_t stride = std::size_t(rows.stride), count = std::size_t(a1 - a0);
    const int* const act = rows.active.data();
    // A few rows at a time, strip by strip (rows padded: whole strips
    // readable) and group by group, each written in runs.
    constexpr int Rows_At_Once = 16;
    for (int from = a0; from < a1; from += Rows_At_Once) {
        const int to = std::min(a1, from + Rows_At_Once);
        for (int s = 0; s < strips; ++s) {
            const float* const g = rows.g.data() + std::size_t(s) * C;
            float* out = rows.panel.data() + (std::size_t(s) * count + std::size_t(from - a0)) * C;
            for (int a = from; a < to; ++a, out += C)
                std::memcpy(out, g + std::size_t(act[a]) * stride, C * sizeof(float));
        }
        for (int group = 0; group < groups; ++group) {
            const int q0 = group * Q;
            const float* const d = rows.d.data() + q0;
            float* out = rows.dpanel.data() + (std::size_t(group) * count + std::size_t(from - a0)) * Q;
            if (q0 + Q <= n) {
                for (int a = from; a < to; ++a, out += Q)
                    std::memcpy(out, d + std::size_t(act[a]) * stride, Q * sizeof(float));
                continue;
            }
            for (int a = from; a < to; ++a, out += Q)
                for (int c = 0; c < Q; ++c)
                    out[c] = q0 + c < n ? d[std::size_t(act[a]) * stride + std::size_t(c)] : 0.0f;
        }
    }
}

// The points of a tile of 8 H rows: the sums acc[c][h] of rows
// p0 + 8 h .. p0 + 8 h + 7 of column q0 + c.
template <int H, bool Packed>
[[gnu::always_inline]] inline void Tile_Points(G_Source g, const float* dq, int kn, V8 (&acc)[Q][H]) {
    const float* gp = g.base;
#pragma GCC unroll 2
    for (int j = 0; j < kn; ++j, dq += Q) {
        const float* const row = Packed ? gp : g.Point(j);
        V8 gh[H];
        for (int h = 0; h < H; ++h) gh[h] = V8{row[8 * h], row[8 * h + 1], row[8 * h + 2], row[8 * h + 3],
                                               row[8 * h + 4], row[8 * h + 5], row[8 * h + 6], row[8 * h + 7]};
        if (Packed) gp += C;
#pragma GCC unroll 6
        for (int c = 0; c < Q; ++c) {
            const float f = dq[c];
            const V8 b = {f, f, f, f, f, f, f, f};
            for (int h = 0; h < H; ++h) acc[c][h] += gh[h] * b;
        }
    }
}

// How a tile's sums meet the matrix: added point by point to what it holds
// (Onto), or the points' sums from zero written over it (Fresh).
enum class Tile_Mode { Onto, Fresh };

// The entries of columns q0 .. q0 + qn - 1, rows p0 .. p0 + 8 H - 1 (only
// those p <= q) into registers, and back.
template <int H>
[[gnu::always_inline]] inline void Load_Tile(V8 (&acc)[Q][H], int p0, int q0, int qn, const float* rjac, int ld) {
    constexpr int R = 8 * H;
    // The tile is above the diagonal when its last row is at most its
    // first column: whole column chunks then, loaded and stored as they are
    // (straight between the matrix and the registers: a register loaded
    // from halves just stored would wait for them).
    const bool whole = p0 + R - 1 <= q0;
    for (int c = 0; c < Q; ++c) {
        for (int h = 0; h < H; ++h) acc[c][h] = V8{};
        if (c >= qn) continue;
        const float* const col = Column_Of(const_cast<float*>(rjac), ld, q0 + c) + p0;
        if (whole) {
            for (int h = 0; h < H; ++h) std::memcpy(&acc[c][h], col + 8 * h, sizeof(V8));
            continue;
        }
        float init[R] = {};
        for (int t = 0; t < R && p0 + t <= q0 + c; ++t) init[t] = col[t];
        for (int h = 0; h < H; ++h) std::memcpy(&acc[c][h], init + 8 * h, sizeof(V8));
    }
}
template <int H>
[[gnu::always_inline]] inline void Store_Tile(const V8 (&acc)[Q][H], int p0, int q0, int qn, float* rjac, int ld) {
    constexpr int R = 8 * H;
    const bool whole = p0 + R - 1 <= q0;
    for (int c = 0; c < qn; ++c) {
        float* const col = Column_Of(rjac, ld, q0 + c) + p0;
        if (whole) {
            for (int h = 0; h < H; ++h) std::memcpy(col + 8 * h, &acc[c][h], sizeof(V8));
            continue;
        }
        float out[R];
        for (int h = 0; h < H; ++h) std::memcpy(out + 8 * h, &acc[c][h], sizeof(V8));
        for (int t = 0; t < R && p0 + t <= q0 + c; ++t) col[t] = out[t];
    }
}

// Tile (p0, q0) of 8 H rows by qn columns over kn points: g their g numbers
// of those rows, dq their d numbers of columns q0 .. q0 + Q - 1 (Q a
// point). Each entry adds the points in their order; only the entries
// p <= q are read and written.
template <int H, Tile_Mode Mode>
[[gnu::always_inline]] inline void Tile(G_Source g, const float* dq, int kn, int p0, int q0, int qn, float* rjac,
                                        int ld) {
    V8 acc[Q][H];
    if constexpr (Mode == Tile_Mode::Onto) {
        Load_Tile<H>(acc, p0, q0, qn, rjac, ld);
    } else {
        for (int c = 0; c < Q; ++c)
            for (int h = 0; h < H; ++h) acc[c][h] = V8{};
    }
    if (g.act) Tile_Points<H, false>(g, dq, kn, acc);
    else Tile_Points<H, true>(g, dq, kn, acc);
    Store_Tile<H>(acc, p0, q0, qn, rjac, ld);
}

// The packed points of runs of rows (run s ends at point ends[s] of the
// panel, from 0), each run's sums from zero added in turn to the totals'
// tile (p0, q0): one addition an entry for each run, in their order, as
// Add_Block_Sums adds blocks. g and dq as for Tile, from the panel's first
// point.
template <int H>
[[gnu::always_inline]] inline void Tile_Runs(const float* g, const float* dq, const int* ends, int runs, int p0,
                                             int q0, int qn, float* total) {
    V8 sum[Q][H];
    Load_Tile<H>(sum, p0, q0, qn, total, 0);
    for (int s = 0, j0 = 0; s < runs; j0 = ends[s++]) {
        if (ends[s] == j0) continue;
        V8 acc[Q][H];
        for (int c = 0; c < Q; ++c)
            for (int h = 0; h < H; ++h) acc[c][h] = V8{};
        Tile_Points<H, true>(G_Source{g + std::size_t(j0) * C, nullptr, C}, dq + std::size_t(j0) * Q, ends[s] - j0, acc);
        for (int c = 0; c < Q; ++c)
            for (int h = 0; h < H; ++h) sum[c][h] = sum[c][h] + acc[c][h];
    }
    Store_Tile<H>(sum, p0, q0, qn, total, 0);
}

// A tile of C rows, and one of 8 for the diagonal where the rows below
// p0 + 8 alone reach the columns (half the work).
template <Tile_Mode Mode>
KORVEL_SIMD_CLONES void Add_Tile(G_Source g, const float* dq, int kn, int p0, int q0, int qn, float* rjac,
                                 int ld) {
    Tile<C / 8, Mode>(g, dq, kn, p0, q0, qn, rjac, ld);
}
template <Tile_Mode Mode>
KORVEL_SIMD_CLONES void Add_Half_Tile(G_Source g, const float* dq, int kn, int p0, int q0, int qn, float* rjac,
                                      int ld) {
    Tile<1, Mode>(g, dq, kn, p0, q0, qn, rjac, ld);
}
KORVEL_SIMD_CLONES void Add_Tile_Runs(const float* g, const float* dq, const int* ends, int runs, int p0, int q0,
                                      int qn, float* total) {
    Tile_Runs<C / 8>(g, dq, ends, runs, p0, q0, qn, total);
}
KORVEL_SIMD_CLONES void Add_Half_Tile_Runs(const float* g, const float* dq, const int* ends, int runs, int p0,
                                           int q0, int qn, float* total) {
    Tile_Runs<1>(g, dq, ends, runs, p0, q0, qn, total);
}

// acc += f g over the C numbers of g at `row`.
[[gnu::always_inline]] inline void Add_Scaled_Row(const float* row, float f, V8& acc0, V8& acc1) {
    const V8 b = {f, f, f, f, f, f, f, f};
    V8 g0, g1;
    std::memcpy(&g0, row, sizeof g0);
    std::memcpy(&g1, row + 8, sizeof g1);
    acc0 += g0 * b;
    acc1 += g1 * b;
}

template <bool Packed>
[[gnu::always_inline]] inline void Vector_Points(const Point_Rows& rows, G_Source g, int a0, int a1, V8& acc0,
                                                 V8& acc1) {
    const float* gp = g.base;
    for (int a = a0; a < a1; ++a) {
        const float* const row = Packed ? gp : g.Point(a - a0);
        if (Packed) gp += C;
        Add_Scaled_Row(row, rows.r[std::size_t(rows.active[std::size_t(a)])], acc0, acc1);
    }
}

// VX(p) += r g(p) for p0 <= p < p0 + C over the active rows a0 .. a1 - 1
// (g their g numbers of those rows), in point order; VX met as a tile is.
template <Tile_Mode Mode>
KORVEL_SIMD_CLONES void Add_Vector(const Point_Rows& rows, G_Source g, int a0, int a1, int p0, float* vx) {
    const int m = std::min(C, rows.n - p0);
    float init[C] = {};
    if constexpr (Mode == Tile_Mode::Onto) std::copy(vx + p0, vx + p0 + m, init);
    V8 acc0, acc1;
    std::memcpy(&acc0, init, sizeof acc0);
    std::memcpy(&acc1, init + 8, sizeof acc1);
    if (g.act) Vector_Points<false>(rows, g, a0, a1, acc0, acc1);
    else Vector_Points<true>(rows, g, a0, a1, acc0, acc1);
    std::memcpy(init, &acc0, sizeof acc0);
    std::memcpy(init + 8, &acc1, sizeof acc1);
    std::copy(init, init + m, vx + p0);
}

// The vector's entries p0 .. p0 + C - 1 as Tile_Runs takes the tiles: the
// packed rows b0 .. of the runs (run s ends at row b0 + ends[s]).
KORVEL_SIMD_CLONES void Add_Vector_Runs(const Point_Rows& rows, const float* g, int b0, const int* ends, int runs,
                                        int p0, float* vx) {
    const int m = std::min(C, rows.n - p0);
    float held[C] = {};
    std::copy(vx + p0, vx + p0 + m, held);
    V8 sum0, sum1;
    std::memcpy(&sum0, held, sizeof sum0);
    std::memcpy(&sum1, held + 8, sizeof sum1);
    for (int s = 0, j0 = 0; s < runs; j0 = ends[s++]) {
        if (ends[s] == j0) continue;
        V8 acc0 = {}, acc1 = {};
        Vector_Points<true>(rows, G_Source{g + std::size_t(j0) * C, nullptr, C}, b0 + j0, b0 + ends[s], acc0, acc1);
        sum0 = sum0 + acc0;
        sum1 = sum1 + acc1;
    }
    std::memcpy(held, &sum0, sizeof sum0);
    std::memcpy(held + 8, &sum1, sizeof sum1);
    std::copy(held, held + m, vx + p0);
}

// A tile of the totals over the slots of block panels: each slot's sums
// from zero added in turn, as Tile_Runs adds runs. g and dq at the first
// point of the panels' strip and group.
template <int H>
[[gnu::always_inline]] inline void Tile_Slots(const float* g, const float* dq, const int* count, int slots,
                                              int slot_points, int p0, int q0, int qn, float* total) {
    V8 sum[Q][H];
    Load_Tile<H>(sum, p0, q0, qn, total, 0);
    for (int s = 0; s < slots; ++s) {
        if (count[s] == 0) continue;
        const std::size_t j0 = std::size_t(s) * std::size_t(slot_points);
        V8 acc[Q][H];
        for (int c = 0; c < Q; ++c)
            for (int h = 0; h < H; ++h) acc[c][h] = V8{};
        Tile_Points<H, true>(G_Source{g + j0 * C, nullptr, C}, dq + j0 * Q, count[s], acc);
        for (int c = 0; c < Q; ++c)
            for (int h = 0; h < H; ++h) sum[c][h] = sum[c][h] + acc[c][h];
    }
    Store_Tile<H>(sum, p0, q0, qn, total, 0);
}
KORVEL_SIMD_CLONES void Add_Tile_Slots(const float* g, const float* dq, const int* count, int slots,
                                       int slot_points, int p0, int q0, int qn, float* total) {
    Tile_Slots<C / 8>(g, dq, count, slots, slot_points, p0, q0, qn, total);
}
KORVEL_SIMD_CLONES void Add_Half_Tile_Slots(const float* g, const float* dq, const int* count, int slots,
                                            int slot_points, int p0, int q0, int qn, float* total) {
    Tile_Slots<1>(g, dq, count, slots, slot_points, p0, q0, qn, total);
}

// The vector's entries p0 .. p0 + C - 1 over the slots, as Add_Vector_Runs
// takes the runs: g at the first point of the strip, r the residuals.
KORVEL_SIMD_CLONES void Add_Vector_Slots(const float* g, const float* r, const int* count, int slots,
                                         int slot_points, int n, int p0, float* vx) {
    const int m = std::min(C, n - p0);
    float held[C] = {};
    std::copy(vx + p0, vx + p0 + m, held);
    V8 sum0, sum1;
    std::memcpy(&sum0, held, sizeof sum0);
    std::memcpy(&sum1, held + 8, sizeof sum1);
    for (int s = 0; s < slots; ++s) {
        const std::size_t j0 = std::size_t(s) * std::size_t(slot_points);
        V8 acc0 = {}, acc1 = {};
        const float* row = g + j0 * C;
        for (int j = 0; j < count[s]; ++j, row += C) Add_Scaled_Row(row, r[j0 + std::size_t(j)], acc0, acc1);
        if (count[s] == 0) continue;
        sum0 = sum0 + acc0;
        sum1 = sum1 + acc1;
    }
    std::memcpy(held, &sum0, sizeof sum0);
    std::memcpy(held + 8, &sum1, sizeof sum1);
    std::copy(held, held + m, vx + p0);
}

// Points a tile takes at a time, its sums held in registers: the rows'
// panels hold as many.
constexpr int Block_Points = Point_Rows::Panel_Points;

// The tiles of column group `group` (the vector when negative) over the
// active rows b0 .. b1 - 1 (at most Block_Points of them) of a0 .. a1 - 1:
// their numbers read from the rows' panels when `packed` (as Pack_Rows
// leaves those of a0 .. a1 - 1), else from the rows, the group's d numbers
// gathered first.
template <Tile_Mode Mode>
void Add_Group(const Point_Rows& rows, bool packed, int group, int a0, int a1, int b0, int b1, float* rjac, int ld,
               float* vx) {
    const int n = rows.n;
    const std::size_t count = std::size_t(a1 - a0), j0 = std::size_t(b0 - a0), stride = std::size_t(rows.stride);
    const auto strip = [&](int p0) {
        if (packed) return G_Source{rows.panel.data() + (std::size_t(p0 / C) * count + j0) * C, nullptr, C};
        return G_Source{rows.g.data() + std::size_t(p0), rows.active.data() + b0, stride};
    };
    if (group < 0) {
        for (int p0 = 0; p0 < n; p0 += C) Add_Vector<Mode>(rows, strip(p0), b0, b1, p0, vx);
        return;
    }
    const int q0 = group * Q, qn = std::min(Q, n - q0);
    const int len = q0 + qn;   // rows 0 .. len - 1 reach the group's last column
    float gathered[Block_Points * Q];
    const float* dq = rows.dpanel.data() + (std::size_t(group) * count + j0) * Q;
    if (!packed) {
        float* e = gathered;
        for (int a = b0; a < b1; ++a, e += Q) {
            const float* const d = rows.d.data() + std::size_t(rows.active[std::size_t(a)]) * stride + q0;
            for (int c = 0; c < Q; ++c) e[c] = c < qn ? d[c] : 0.0f;
        }
        dq = gathered;
    }
    for (int p0 = 0; p0 < len; p0 += C) {
        if (len - p0 <= 8) Add_Half_Tile<Mode>(strip(p0), dq, b1 - b0, p0, q0, qn, rjac, ld);
        else Add_Tile<Mode>(strip(p0), dq, b1 - b0, p0, q0, qn, rjac, ld);
    }
}

// The sums over the active rows a0 .. a1 - 1 on the calling thread: the
// rows packed, then block by block of points, each over every group while
// its packed numbers are in cache. The first block meets the matrix as
// `first` says, the others add onto it.
void Add_Packed(Point_Rows& rows, int a0, int a1, float* rjac, int ld, float* vx, Tile_Mode first) {
    const int groups = (rows.n + Q - 1) / Q;
    for (int b0 = a0; b0 < a1; b0 += Block_Points) {
        const int b1 = std::min(a1, b0 + Block_Points);
        const Tile_Mode mode = b0 == a0 ? first : Tile_Mode::Onto;
        Pack_Rows(rows, b0, b1);
        for (int group = -1; group < groups; ++group) {
            if (mode == Tile_Mode::Fresh) Add_Group<Tile_Mode::Fresh>(rows, true, group, b0, b1, b0, b1, rjac, ld, vx);
            else Add_Group<Tile_Mode::Onto>(rows, true, group, b0, b1, b0, b1, rjac, ld, vx);
        }
    }
}

// The runs of the active rows 0 .. ends[runs - 1] - 1 (at most
// Block_Points of them), each run's sums from zero added in turn to the
// packed totals: the rows packed once, then every tile of the totals
// loaded and stored once for all the runs.
void Add_Runs_Packed(Point_Rows& rows, const int* ends, int runs, float* total) {
    const int n = rows.n, groups = (n + Q - 1) / Q, count = ends[runs - 1];
    Pack_Rows(rows, 0, count);
    float* const vx = total + Packed_Column(n);
    for (int p0 = 0; p0 < n; p0 += C)
        Add_Vector_Runs(rows, rows.panel.data() + std::size_t(p0 / C) * std::size_t(count) * C, 0, ends, runs, p0, vx);
    for (int group = 0; group < groups; ++group) {
        const int q0 = group * Q, qn = std::min(Q, n - q0), len = q0 + qn;
        const float* const dq = rows.dpanel.data() + std::size_t(group) * std::size_t(count) * Q;
        for (int p0 = 0; p0 < len; p0 += C) {
            const float* const g = rows.panel.data() + std::size_t(p0 / C) * std::size_t(count) * C;
            if (len - p0 <= 8) Add_Half_Tile_Runs(g, dq, ends, runs, p0, q0, qn, total);
            else Add_Tile_Runs(g, dq, ends, runs, p0, q0, qn, total);
        }
    }
}

}  // namespace

void Add_Point_Rows_Packed(Point_Rows& rows, int a0, int a1, float* sums) {
    if (rows.n <= 0) return;
    if (a1 <= a0) {
        std::fill(sums, sums + Block_Sums_Size(rows.n), 0.0f);
        return;
    }
    Add_Packed(rows, a0, a1, sums, 0, sums + Packed_Column(rows.n), Tile_Mode::Fresh);
}

void Add_Point_Rows_Into(Point_Rows& rows, const int* ends, int runs, float* total, std::vector<float>& room) {
    if (rows.n <= 0 || runs <= 0 || ends[runs - 1] <= 0) return;
    if (ends[runs - 1] <= Block_Points) {
        Add_Runs_Packed(rows, ends, runs, total);
        return;
    }
    // More rows than a tile holds its sums over: each run's sums apart first.
    room.resize(Block_Sums_Size(rows.n));
    for (int s = 0, a0 = 0; s < runs; a0 = ends[s++]) {
        if (ends[s] == a0) continue;
        Add_Point_Rows_Packed(rows, a0, ends[s], room.data());
        for (std::size_t e = 0; e < room.size(); ++e) total[e] += room[e];
    }
}

void Block_Panels::Resize(int nparam, int nslots, int points) {
    n = std::max(nparam, 0), slots = nslots, slot_points = points;
    const std::size_t all = std::size_t(std::max(slots, 0)) * std::size_t(std::max(points, 0));
    const std::size_t strips = std::size_t((n + C - 1) / C), groups = std::size_t((n + Q - 1) / Q);
    if (g.size() < strips * C * all) g.resize(strips * C * all);
    if (d.size() < groups * Q * all) d.resize(groups * Q * all);
    if (r.size() < all) r.resize(all);
    count.assign(std::size_t(std::max(slots, 0)), 0);
}

void Pack_Block_Rows(const Point_Rows& rows, int count, Block_Panels& panels, int slot) {
    const int n = panels.n, strips = (n + C - 1) / C, groups = (n + Q - 1) / Q;
    const std::size_t all = std::size_t(panels.slots) * std::size_t(panels.slot_points);
    const std::size_t j0 = std::size_t(slot) * std::size_t(panels.slot_points), stride = std::size_t(rows.stride);
    for (int a = 0; a < count; ++a) {
        const std::size_t row = std::size_t(rows.active[std::size_t(a)]) * stride, j = j0 + std::size_t(a);
        // Rows padded to whole strips.
        for (int s = 0; s < strips; ++s)
            std::memcpy(panels.g.data() + (std::size_t(s) * all + j) * C, rows.g.data() + row + std::size_t(s) * C,
                        C * sizeof(float));
        for (int group = 0; group < groups; ++group) {
            const int q0 = group * Q;
            float* const out = panels.d.data() + (std::size_t(group) * all + j) * Q;
            for (int c = 0; c < Q; ++c) out[c] = q0 + c < n ? rows.d[row + std::size_t(q0 + c)] : 0.0f;
        }
        panels.r[j] = rows.r[std::size_t(rows.active[std::size_t(a)])];
    }
    panels.count[std::size_t(slot)] = count;
}

void Add_Block_Panels(const Block_Panels& panels, float* total) {
    const int n = panels.n, strips = (n + C - 1) / C, groups = (n + Q - 1) / Q;
    if (n <= 0) return;
    const std::size_t all = std::size_t(panels.slots) * std::size_t(panels.slot_points);
    float* const vx = total + Packed_Column(n);
    // The units: the vector's strips, then the column groups, the widest
    // first so that the last units are short.
    const int units = strips + groups;
#pragma omp for schedule(dynamic, 1)
    for (int u = 0; u < units; ++u) {
        if (u < strips) {
            Add_Vector_Slots(panels.g.data() + std::size_t(u) * all * C, panels.r.data(), panels.count.data(),
                             panels.slots, panels.slot_points, n, u * C, vx);
            continue;
        }
        const int group = groups - 1 - (u - strips);
        const int q0 = group * Q, qn = std::min(Q, n - q0), len = q0 + qn;
        const float* const dq = panels.d.data() + std::size_t(group) * all * Q;
        for (int p0 = 0; p0 < len; p0 += C) {
            const float* const g = panels.g.data() + std::size_t(p0 / C) * all * C;
            if (len - p0 <= 8)
                Add_Half_Tile_Slots(g, dq, panels.count.data(), panels.slots, panels.slot_points, p0, q0, qn, total);
            else
                Add_Tile_Slots(g, dq, panels.count.data(), panels.slots, panels.slot_points, p0, q0, qn, total);
        }
    }
}

void Pack_Totals(const float* rjac, int ld, const float* vx, int n, std::vector<float>& total) {
    if (n <= 0) return;
    total.resize(Block_Sums_Size(n));
    float* const t = total.data();
    for (int q = 0; q < n; ++q)
        std::copy(rjac + std::size_t(ld) * std::size_t(q), rjac + std::size_t(ld) * std::size_t(q) + q + 1,
                  t + Packed_Column(q));
    std::copy(vx, vx + n, t + Packed_Column(n));
}

void Unpack_Totals(const std::vector<float>& total, int n, float* rjac, int ld, float* vx) {
    if (n <= 0) return;
    const float* const t = total.data();
    for (int q = 0; q < n; ++q)
        std::copy(t + Packed_Column(q), t + Packed_Column(q) + q + 1, rjac + std::size_t(ld) * std::size_t(q));
    std::copy(t + Packed_Column(n), t + Block_Sums_Size(n), vx);
}

namespace {
// Entries of the totals a thread takes at a time from a block's kept sums.
constexpr std::size_t Kept_Sums_Run = 4096;
// The room of a team's window of kept sums: every block of most jobs (at
// 40 parameters those of 300,000 points).
constexpr std::size_t Kept_Sums_Bytes = std::size_t(16) << 20;
// Blocks a window must hold for a team to share it evenly (each thread
// then takes several blocks of unequal cost).
constexpr int Window_Blocks_Per_Thread = 4;
// The largest sums of a block kept apart: beyond (about 440 parameters)
// writing a block's triangle and reading it back costs more than the
// panels' tiles, which hold each entry in registers over 16 blocks
// (cycle_bench, 10,000 points on 8 threads: at 400 parameters both 4.0 ms,
// at 500 the panels 5.8 ms, the kept sums 6.2; at 40, 0.15 ms against 0.77).
constexpr std::size_t Kept_Block_Bytes = std::size_t(384) << 10;
}  // namespace

int Kept_Sums_Window(int n, int blocks, int team) {
    if (blocks <= 0) return 1;
    if (Block_Sums_Size(n) * sizeof(float) > Kept_Block_Bytes) return 0;
    const std::size_t fit = Kept_Sums_Bytes / (Block_Sums_Size(n) * sizeof(float));
    const int window = int(std::min<std::size_t>(std::size_t(blocks), fit));
    return window >= std::min(blocks, Window_Blocks_Per_Thread * std::max(team, 1)) ? std::max(window, 1) : 0;
}

void Add_Kept_Block_Sums(const float* sums, const unsigned char* used, int blocks, int n, float* total) {
    if (n <= 0) return;
    // Each entry adds the blocks' in their order, the blocks added as one
    // run of floats each. The entries are shared among the threads by runs
    // short enough to stay in cache while every block's run is added to them.
    const std::size_t size = Block_Sums_Size(n);
    const long runs = long((size + Kept_Sums_Run - 1) / Kept_Sums_Run);
#pragma omp for schedule(dynamic, 1)
    for (long r = 0; r < runs; ++r) {
        const std::size_t e0 = std::size_t(r) * Kept_Sums_Run, e1 = std::min(size, e0 + Kept_Sums_Run);
        for (int b = 0; b < blocks; ++b) {
            if (!used[b]) continue;
            const float* const m = sums + std::size_t(b) * size;
#pragma omp simd
            for (std::size_t e = e0; e < e1; ++e) total[e] += m[e];
        }
    }
}

void Add_Kept_Block_Sums_On(const float* sums, const unsigned char* used, int blocks, int n, float* total,
                            int threads) {
    // A team only where there are runs to share: starting one costs more
    // than adding a small triangle's blocks alone.
    const bool team = threads > 1 && Block_Sums_Size(n) > Kept_Sums_Run;
#pragma omp parallel num_threads(std::max(threads, 1)) if (team)
    Add_Kept_Block_Sums(sums, used, blocks, n, total);
}

void Add_Block_Sums(const float* sums, const unsigned char* used, int blocks, int n, float* rjac, int ld,
                    float* vx, std::vector<float>& total, int threads) {
    if (n <= 0) return;
    // The totals packed like the blocks, from RJAC and VX as they stand:
    // each entry then adds the blocks' in their order, as it would in place.
    Pack_Totals(rjac, ld, vx, n, total);
    Add_Kept_Block_Sums_On(sums, used, blocks, n, total.data(), threads);
    Unpack_Totals(total, n, rjac, ld, vx);
}

void Add_Point_Rows(Point_Rows& rows, float* rjac, int ld, float* vx) {
    const int n = rows.n, count = rows.count;
    if (n <= 0 || count <= 0) return;
    // One thread packs the rows and takes them block by block. A team
    // shares the units of work: VX (the first, as long as a wide group),
    // then the column groups of Q columns, the widest first so that the
    // last units are short; every entry belongs to one of them. The units
    // are handed out as threads come free, so a thread the system holds
    // back delays only its own; each reads the rows in place (packing them
    // for the team would take another barrier, and each thread would read
    // the packed rows from the others' caches).
    if (omp_get_num_threads() == 1) {
        Add_Packed(rows, 0, count, rjac, ld, vx, Tile_Mode::Onto);
        return;
    }
    const int groups = (n + Q - 1) / Q;
#pragma omp for schedule(dynamic, 1)
    for (int task = -1; task < groups; ++task)
        for (int b0 = 0; b0 < count; b0 += Block_Points)
            Add_Group<Tile_Mode::Onto>(rows, false, task < 0 ? -1 : groups - 1 - task, 0, count, b0,
                                       std::min(count, b0 + Block_Points), rjac, ld, vx);
}

}  // namespace Korvel
