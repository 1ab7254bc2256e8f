#include "cycle/normal_matrix.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace Korvel {
namespace {

TEST(InvertNormalMatrix, TwoByTwoGivesInverseShiftAndCondition) {
    // Column-major, leading dimension 3 (a larger MaxPARAM than n).
    std::vector<float> a = {4, 2, 99, 2, 3, 99};
    std::vector<float> v = {2, 1};
    float cond = 0.0f;
    ASSERT_TRUE(Invert_Normal_Kernel(a.data(), 3, v.data(), 2, cond));
    EXPECT_FLOAT_EQ(a[0], 0.375f);
    EXPECT_FLOAT_EQ(a[1], -0.25f);
    EXPECT_FLOAT_EQ(a[3], -0.25f);
    EXPECT_FLOAT_EQ(a[4], 0.5f);
    EXPECT_EQ(a[2], 99.0f);   // outside the block: untouched
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_NEAR(v[1], 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(cond, 4.5f);   // ||A|| 6 times ||A^-1|| 0.75
}

TEST(InvertNormalMatrix, PivotChoiceFollowsScaledRowsAndEarliestTie) {
    struct Case {
        std::vector<float> a;   // column-major 2 x 2
        std::vector<int> pivots;
    };
    // Rows [1 1] and [1 -1]: equal scaled candidates, the earlier row wins.
    // Rows [2 4] and [1e-3 1e-4]: scaled [0.5 1] and [1 0.1], so the small
    // row is the pivot although its raw entry is 2000 times smaller.
    for (const Case& c : {Case{{1, 1, 1, -1}, {0, 1}}, Case{{2, 1e-3f, 4, 1e-4f}, {1, 0}}}) {
        std::vector<float> a = c.a, v = {1, 1};
        std::vector<int> piv;
        float cond = 0.0f;
        ASSERT_TRUE(Invert_Normal_Kernel(a.data(), 2, v.data(), 2, cond, &piv));
        EXPECT_EQ(piv, c.pivots);
        // A A^-1 = I whatever the order.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                const double s = double(c.a[i]) * a[2 * j] + double(c.a[i + 2]) * a[2 * j + 1];
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-5);
            }
    }
}

TEST(InvertNormalMatrix, SingularOrNonFiniteLeavesTheArrays) {
    for (std::vector<float> a : {std::vector<float>{1, 2, 2, 4}, std::vector<float>{0, 0, 0, 0},
                                 std::vector<float>{1, NAN, NAN, 1}}) {
        const std::vector<float> a0 = a;
        std::vector<float> v = {1, 2};
        float cond = -1.0f;
        EXPECT_FALSE(Invert_Normal_Kernel(a.data(), 2, v.data(), 2, cond));
        EXPECT_EQ(std::memcmp(a.data(), a0.data(), sizeof(float) * 4), 0);
        EXPECT_EQ(v, (std::vector<float>{1, 2}));
    }
}

TEST(InvertNormalMatrix, LargeRandomSystemsSolveTheirEquations) {
    // Residual check in double against the float input; the comparison with
    // numpy runs in the reference test.
    std::mt19937 gen(7);
    std::normal_distribution<double> g;
    for (int n : {3, 64, 257}) {
        std::vector<double> B(std::size_t(n * n));
        for (double& x : B) x = g(gen);
        std::vector<float> a(static_cast<std::size_t>(n * n)), v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            v[std::size_t(i)] = float(g(gen));
            for (int j = 0; j < n; ++j) {
                double s = i == j ? n : 0.0;
                for (int k = 0; k < n; ++k) s += B[std::size_t(i * n + k)] * B[std::size_t(j * n + k)];
                a[std::size_t(i + n * j)] = float(s);
            }
        }
        const std::vector<float> a0 = a, v0 = v;
        float cond = 0.0f;
        ASSERT_TRUE(Invert_Normal_Kernel(a.data(), n, v.data(), n, cond));
        double worst = 0.0, vmax = 0.0;
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int j = 0; j < n; ++j) s += double(a0[std::size_t(i + n * j)]) * v[std::size_t(j)];
            worst = std::max(worst, std::fabs(s - v0[std::size_t(i)]));
            vmax = std::max(vmax, double(std::fabs(v0[std::size_t(i)])));
        }
        EXPECT_LT(worst / vmax, 1e-4) << n;
        EXPECT_GT(cond, 1.0f);
    }
}

// The inversion one pivot at a time, as written for the cycle: equilibrated
// rows, Gauss-Jordan in double, unscrambled and unscaled.
bool Plain_Inverse(std::vector<float>& a, std::vector<float>& v, int n) {
    const std::size_t N = std::size_t(n);
    std::vector<double> M(N * N), s(N), b(N);
    std::vector<int> perm(N);
    for (std::size_t k = 0; k < N; ++k) {
        double big = 0.0;
        for (std::size_t j = 0; j < N; ++j) big = std::max(big, std::fabs(double(a[k + N * j])));
        s[k] = big;
        b[k] = double(v[k]) / big;
        for (std::size_t j = 0; j < N; ++j) M[k * N + j] = double(a[k + N * j]) / big;
        perm[k] = int(k);
    }
    for (std::size_t K = 0; K < N; ++K) {
        std::size_t l = K;
        for (std::size_t m = K + 1; m < N; ++m)
            if (std::fabs(M[std::size_t(perm[m]) * N + K]) > std::fabs(M[std::size_t(perm[l]) * N + K])) l = m;
        std::swap(perm[K], perm[l]);
        const std::size_t p = std::size_t(perm[K]);
        const double piv = M[p * N + K];
        if (!(std::fabs(piv) >= 1.0e-40)) return false;
        M[p * N + K] = 1.0 / piv;
        b[p] /= piv;
        for (std::size_t j = 0; j < N; ++j)
            if (j != K) M[p * N + j] *= M[p * N + K];
        for (std::size_t R = 0; R < N; ++R) {
            if (R == K) continue;
            const std::size_t S = std::size_t(perm[R]);
            const double U = M[S * N + K];
            b[S] -= b[p] * U;
            M[S * N + K] = -M[p * N + K] * U;
            for (std::size_t j = 0; j < N; ++j)
                if (j != K) M[S * N + j] -= M[p * N + j] * U;
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        v[i] = float(b[std::size_t(perm[i])]);
        for (std::size_t j = 0; j < N; ++j)
            a[i + N * std::size_t(perm[j])] = float(M[std::size_t(perm[i]) * N + j] / s[std::size_t(perm[j])]);
    }
    return true;
}

TEST(InvertNormalMatrix, PanelsGiveTheBitsOfOnePivotAtATime) {
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int n : {1, 2, 7, 8, 9, 16, 23, 64, 200}) {
        std::vector<float> a(static_cast<std::size_t>(n * n)), v(static_cast<std::size_t>(n));
        for (float& x : a) x = u(gen);   // general matrices: pivots move rows around
        for (float& x : v) x = u(gen);
        std::vector<float> a1 = a, v1 = v, a2 = a, v2 = v;
        float cond = 0.0f;
        ASSERT_TRUE(Invert_Normal_Kernel(a1.data(), n, v1.data(), n, cond)) << n;
        ASSERT_TRUE(Plain_Inverse(a2, v2, n)) << n;
        EXPECT_EQ(std::memcmp(a1.data(), a2.data(), a1.size() * sizeof(float)), 0) << n;
        EXPECT_EQ(std::memcmp(v1.data(), v2.data(), v1.size() * sizeof(float)), 0) << n;
    }
}

// The plain rank-1 updates of the normal equations, point after point.
void Serial_Rows(const Point_Rows& rows, std::vector<float>& rjac, int ld, std::vector<float>& vx) {
    for (int a = 0; a < rows.count; ++a) {
        const int k = rows.active[std::size_t(a)];
        const float* g = rows.g.data() + std::size_t(k) * std::size_t(rows.stride);
        const float* d = rows.d.data() + std::size_t(k) * std::size_t(rows.stride);
        for (int p = 0; p < rows.n; ++p) {
            vx[std::size_t(p)] += rows.r[std::size_t(k)] * g[p];
            for (int q = p; q < rows.n; ++q) rjac[std::size_t(p) + std::size_t(ld) * std::size_t(q)] += g[p] * d[q];
        }
    }
}

TEST(AddPointRows, SameBitsAsSerialUpdatesForAnyThreadCount) {
    const int n = 37, ld = 40, count = 90;
    Point_Rows rows;
    rows.Resize(n, count);
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    rows.count = 0;
    for (int k = 0; k < count; ++k) {
        for (int p = 0; p < n; ++p) {
            rows.D(k)[p] = u(gen);
            rows.G(k)[p] = rows.D(k)[p] * 0.37f;
        }
        rows.r[std::size_t(k)] = u(gen);
        if (k % 7 != 3) rows.active[std::size_t(rows.count++)] = k;   // some points add nothing
    }
    std::vector<float> ref(static_cast<std::size_t>(ld * n), 0.5f), vref(std::size_t(n), 0.25f);
    Serial_Rows(rows, ref, ld, vref);
    for (int threads : {1, 2, 5, 8}) {
        std::vector<float> rjac(static_cast<std::size_t>(ld * n), 0.5f), vx(std::size_t(n), 0.25f);
        omp_set_num_threads(threads);
#pragma omp parallel
        Add_Point_Rows(rows, rjac.data(), ld, vx.data());
        EXPECT_EQ(std::memcmp(rjac.data(), ref.data(), rjac.size() * sizeof(float)), 0) << threads;
        EXPECT_EQ(std::memcmp(vx.data(), vref.data(), vx.size() * sizeof(float)), 0) << threads;
    }
    omp_set_num_threads(omp_get_num_procs());
}

// Row counts across the blocks of points a tile holds its sums over,
// parameter counts across the tile and column-group widths, rows left out,
// numbers of many magnitudes (so that any other order of the points in an
// entry, or a fused multiply-add, shows in the bits): the square layout
// (RJAC with a larger leading dimension, on one thread and on a team) and
// the packed one of a block's sums (from a row offset) both keep the bits
// of the point-by-point updates, and leave the lower triangle as it was.
TEST(AddPointRows, BlockingKeepsTheBitsOfPointByPointUpdates) {
    struct Case {
        int n, points;
    };
    const Case cases[] = {{1, 5}, {6, 129}, {15, 40}, {16, 128}, {17, 300}, {37, 257}, {97, 131}, {200, 64}};
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> e(-12, 12);
    for (const Case& c : cases) {
        const int n = c.n, ld = n + 3, skip = 1;   // the first row is left out
        Point_Rows rows;
        rows.Resize(n, c.points + skip);
        rows.count = 0;
        for (int k = 0; k < c.points + skip; ++k) {
            for (int p = 0; p < n; ++p) {
                rows.D(k)[p] = std::ldexp(u(gen), e(gen));
                rows.G(k)[p] = std::ldexp(u(gen), e(gen));
            }
            rows.r[std::size_t(k)] = std::ldexp(u(gen), e(gen));
            if (k >= skip && k % 5 != 2) rows.active[std::size_t(rows.count++)] = k;
        }
        std::vector<float> ref(std::size_t(ld) * std::size_t(n)), vref(static_cast<std::size_t>(n));
        for (float& x : ref) x = std::ldexp(u(gen), e(gen));
        for (float& x : vref) x = u(gen);
        const std::vector<float> start = ref, vstart = vref;
        Serial_Rows(rows, ref, ld, vref);
        for (int threads : {1, 3}) {
            std::vector<float> rjac = start, vx = vstart;
            omp_set_num_threads(threads);
#pragma omp parallel
            Add_Point_Rows(rows, rjac.data(), ld, vx.data());
            EXPECT_EQ(std::memcmp(rjac.data(), ref.data(), rjac.size() * sizeof(float)), 0) << n << " " << threads;
            EXPECT_EQ(std::memcmp(vx.data(), vref.data(), vx.size() * sizeof(float)), 0) << n << " " << threads;
        }
        omp_set_num_threads(omp_get_num_procs());
        // The packed sums of the active rows from the third on, from zero.
        const int a0 = std::min(2, rows.count);
        Point_Rows tail = rows;
        std::copy(rows.active.begin() + a0, rows.active.begin() + rows.count, tail.active.begin());
        tail.count = rows.count - a0;
        std::vector<float> square(std::size_t(n) * std::size_t(n), 0.0f), v(std::size_t(n), 0.0f);
        Serial_Rows(tail, square, n, v);
        std::vector<float> sums(Block_Sums_Size(n), 0.0f), expect(Block_Sums_Size(n));
        for (int q = 0; q < n; ++q)
            for (int p = 0; p <= q; ++p) expect[Packed_Column(q) + std::size_t(p)] = square[std::size_t(p + n * q)];
        std::copy(v.begin(), v.end(), expect.begin() + std::ptrdiff_t(Packed_Column(n)));
        Add_Point_Rows_Packed(rows, a0, rows.count, sums.data());
        EXPECT_EQ(std::memcmp(sums.data(), expect.data(), sums.size() * sizeof(float)), 0) << n;
    }
}

// Blocks of points summed apart in the packed layout, then added in block
// order: the same bits as each block's plain updates on a square matrix
// from zero, added entry by entry in that order; a block not used adds
// nothing, and the lower triangle and the rows beyond n stay as they were.
TEST(AddBlockSums, SameBitsAsSquareBlocksAddedInOrder) {
    const int n = 21, ld = 24, points = 16, blocks = 4;
    const std::size_t size = Block_Sums_Size(n);
    ASSERT_EQ(size, std::size_t(n * (n + 1) / 2 + n));
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> sums(size * blocks, 0.0f);
    const std::vector<unsigned char> used = {1, 0, 1, 1};
    std::vector<float> ref(static_cast<std::size_t>(ld * n)), vref(static_cast<std::size_t>(n));
    for (float& x : ref) x = u(gen);
    for (float& x : vref) x = u(gen);
    std::vector<float> rjac = ref, vx = vref;
    for (int b = 0; b < blocks; ++b) {
        Point_Rows rows;
        rows.Resize(n, points);
        rows.count = 0;
        for (int k = 0; k < points; ++k) {
            for (int p = 0; p < n; ++p) {
                rows.D(k)[p] = u(gen);
                rows.G(k)[p] = u(gen);
            }
            rows.r[std::size_t(k)] = u(gen);
            if (k % 5 != 2) rows.active[std::size_t(rows.count++)] = k;
        }
        Add_Point_Rows_Packed(rows, 0, rows.count, sums.data() + size * std::size_t(b));
        if (!used[std::size_t(b)]) continue;
        std::vector<float> square(static_cast<std::size_t>(n * n), 0.0f), v(static_cast<std::size_t>(n), 0.0f);
        Serial_Rows(rows, square, n, v);
        for (int q = 0; q < n; ++q)
            for (int p = 0; p <= q; ++p) ref[std::size_t(p + ld * q)] += square[std::size_t(p + n * q)];
        for (int p = 0; p < n; ++p) vref[std::size_t(p)] += v[std::size_t(p)];
    }
    std::vector<float> total;
    Add_Block_Sums(sums.data(), used.data(), blocks, n, rjac.data(), ld, vx.data(), total);
    EXPECT_EQ(std::memcmp(rjac.data(), ref.data(), rjac.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(vx.data(), vref.data(), vx.size() * sizeof(float)), 0);
}

// The roads of a pass's blocks: each block's sums kept apart and added up
// in block order by a team of 1, 2, 4 or 8 threads (Add_Block_Sums, and by
// windows of blocks in a team's region, Add_Kept_Block_Sums), the
// blocks added to the packed totals as they come, several together
// (Add_Point_Rows_Into, the one-thread road), and the blocks' rows in
// shared panels added by the totals' tiles on a team of 1 to 8
// (Add_Block_Panels): the same bits. Blocks of
// 64 rows and of other sizes, empty ones, numbers of many magnitudes (any
// other order of the additions shows), more rows together than a panel
// holds, parameter counts across the tiles.
TEST(AddBlockSums, EveryRoadGivesTheSameBitsOnAnyTeam) {
    struct Case {
        int n;
        std::vector<int> block_rows;   // active rows of each block
    };
    const std::vector<Case> cases = {{500, {64, 64, 0, 64, 17, 64, 64}},
                                     {37, {5, 0, 0, 64, 64, 64, 64, 64, 3}},
                                     {97, {200, 64, 1}},
                                     {1, {64, 64}}};
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> e(-12, 12);
    for (const Case& c : cases) {
        const int n = c.n, ld = n + 5, blocks = int(c.block_rows.size());
        const std::size_t size = Block_Sums_Size(n);
        int rows_total = 0;
        for (int r : c.block_rows) rows_total += r;
        // All the blocks' rows one after the other, as the one-thread road holds them.
        Point_Rows all;
        all.Resize(n, std::max(rows_total, 1));
        for (int k = 0; k < rows_total; ++k) {
            for (int p = 0; p < n; ++p) {
                all.D(k)[p] = std::ldexp(u(gen), e(gen));
                all.G(k)[p] = std::ldexp(u(gen), e(gen));
            }
            all.r[std::size_t(k)] = std::ldexp(u(gen), e(gen));
            all.active[std::size_t(k)] = k;
        }
        all.count = rows_total;
        std::vector<float> start(std::size_t(ld) * std::size_t(n)), vstart(static_cast<std::size_t>(n));
        for (float& x : start) x = std::ldexp(u(gen), e(gen));
        for (float& x : vstart) x = u(gen);
        // Each block's sums apart.
        std::vector<float> sums(size * std::size_t(blocks), 0.0f);
        std::vector<unsigned char> used(std::size_t(blocks), 0);
        std::vector<int> ends;
        for (int b = 0, a0 = 0; b < blocks; a0 += c.block_rows[std::size_t(b++)]) {
            ends.push_back(a0 + c.block_rows[std::size_t(b)]);
            if (c.block_rows[std::size_t(b)] == 0) continue;
            Add_Point_Rows_Packed(all, a0, ends.back(), sums.data() + size * std::size_t(b));
            used[std::size_t(b)] = 1;
        }
        std::vector<float> first, vfirst, total;
        for (const int threads : {1, 2, 4, 8}) {
            std::vector<float> rjac = start, vx = vstart;
            Add_Block_Sums(sums.data(), used.data(), blocks, n, rjac.data(), ld, vx.data(), total, threads);
            if (first.empty()) {
                first = rjac, vfirst = vx;
                continue;
            }
            EXPECT_EQ(std::memcmp(rjac.data(), first.data(), rjac.size() * sizeof(float)), 0) << n << " " << threads;
            EXPECT_EQ(std::memcmp(vx.data(), vfirst.data(), vx.size() * sizeof(float)), 0) << n << " " << threads;
        }
        // A team's windows of kept sums: the blocks of each window added up
        // in the team's region, the last window's after it.
        for (const int threads : {2, 4, 8})
            for (const int window : {1, 2, 3, blocks}) {
                std::vector<float> rjac = start, vx = vstart, packed;
                Pack_Totals(rjac.data(), ld, vx.data(), n, packed);
                int last = 0;
#pragma omp parallel num_threads(threads)
                {
                    int w0 = 0;
                    for (; w0 + window < blocks; w0 += window)
                        Add_Kept_Block_Sums(sums.data() + size * std::size_t(w0), used.data() + w0, window, n,
                                            packed.data());
#pragma omp master
                    last = w0;
                }
                Add_Kept_Block_Sums_On(sums.data() + size * std::size_t(last), used.data() + last, blocks - last, n,
                                       packed.data(), threads);
                Unpack_Totals(packed, n, rjac.data(), ld, vx.data());
                EXPECT_EQ(std::memcmp(rjac.data(), first.data(), rjac.size() * sizeof(float)), 0)
                    << n << " " << threads << " " << window;
                EXPECT_EQ(std::memcmp(vx.data(), vfirst.data(), vx.size() * sizeof(float)), 0)
                    << n << " " << threads << " " << window;
            }
        // The blocks as they come, as many together as fit in a panel.
        std::vector<float> rjac = start, vx = vstart, packed, room;
        Pack_Totals(rjac.data(), ld, vx.data(), n, packed);
        for (std::size_t b0 = 0; b0 < ends.size(); b0 += 4) {
            const std::size_t b1 = std::min(ends.size(), b0 + 4);
            // The rows of blocks b0 .. b1 - 1 moved to the front, as the road holds them.
            const int from = b0 == 0 ? 0 : ends[b0 - 1];
            Point_Rows held = all;
            for (int k = from; k < ends[b1 - 1]; ++k) held.active[std::size_t(k - from)] = k;
            std::vector<int> run_ends;
            for (std::size_t b = b0; b < b1; ++b) run_ends.push_back(ends[b] - from);
            Add_Point_Rows_Into(held, run_ends.data(), int(run_ends.size()), packed.data(), room);
        }
        Unpack_Totals(packed, n, rjac.data(), ld, vx.data());
        EXPECT_EQ(std::memcmp(rjac.data(), first.data(), rjac.size() * sizeof(float)), 0) << n;
        EXPECT_EQ(std::memcmp(vx.data(), vfirst.data(), vx.size() * sizeof(float)), 0) << n;
        // The team's road: every block's rows packed in its slot of shared
        // panels, the totals' tiles shared by the team (or taken by one
        // thread outside a parallel region).
        Block_Panels panels;
        const int widest = *std::max_element(c.block_rows.begin(), c.block_rows.end());
        panels.Resize(n, blocks, std::max(widest, 1));
        for (int b = 0, a0 = 0; b < blocks; a0 += c.block_rows[std::size_t(b++)]) {
            Point_Rows held = all;
            for (int k = 0; k < c.block_rows[std::size_t(b)]; ++k) held.active[std::size_t(k)] = a0 + k;
            Pack_Block_Rows(held, c.block_rows[std::size_t(b)], panels, b);
        }
        for (const int threads : {0, 1, 2, 4, 8}) {
            std::vector<float> team_rjac = start, team_vx = vstart, team_total;
            Pack_Totals(team_rjac.data(), ld, team_vx.data(), n, team_total);
            if (threads == 0) {
                Add_Block_Panels(panels, team_total.data());
            } else {
#pragma omp parallel num_threads(threads)
                Add_Block_Panels(panels, team_total.data());
            }
            Unpack_Totals(team_total, n, team_rjac.data(), ld, team_vx.data());
            EXPECT_EQ(std::memcmp(team_rjac.data(), first.data(), team_rjac.size() * sizeof(float)), 0) << n << " " << threads;
            EXPECT_EQ(std::memcmp(team_vx.data(), vfirst.data(), team_vx.size() * sizeof(float)), 0) << n << " " << threads;
        }
    }
}

}  // namespace
}  // namespace Korvel
