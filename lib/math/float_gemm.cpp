#include "math/float_gemm.hpp"

#include <algorithm>
#include <cstring>

#include "math/lanes8.hpp"

// No product is fused with its sum, whatever the processor offers: the
// wider build and the baseline give the same bits.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#endif
// The vectors of the tiles never cross a call (the helpers are inlined into
// the entry point), so the note on their calling convention concerns no one.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace LTCX_Gemm {

namespace {

using LTCX_Lanes::Lanes8;
using LTCX_Lanes::Load8;

// A tile of C of Tile_Rows x Tile_Cols in twelve vectors; panels of A are
// Tile_Rows rows wide, panels of B Tile_Cols columns. Rows of A are taken
// Block_Rows at a time (their packed block stays in the second-level cache
// while the columns of B stream past), columns Block_Cols at a time.
constexpr int Tile_Vectors = 2, Tile_Rows = 8 * Tile_Vectors, Tile_Cols = 6;
constexpr int Block_Rows = 192, Block_Cols = 3072, Direct_Rows = 4 * Tile_Rows;

[[gnu::always_inline]] inline void Store8(float* p, Lanes8 v) { std::memcpy(p, &v, sizeof v); }

// A panel W values wide over kb steps, step after step, from count <= W
// vectors that each run along the steps (ld apart): they are read side by
// side and the panel written in order; places past count are zero.
template <int W>
[[gnu::always_inline]] inline void Interleave(const float* first, std::size_t ld, int count, int kb,
                                              float* __restrict dst) {
    if (count == W) {
        const float* src[W];
        for (int r = 0; r < W; ++r) src[r] = first + std::size_t(r) * ld;
        for (int p = 0; p < kb; ++p) {
            float* out = dst + std::size_t(p) * W;
#pragma GCC unroll 16
            for (int r = 0; r < W; ++r) out[r] = src[r][p];
        }
        return;
    }
    for (int r = 0; r < W; ++r) {
        if (r < count) {
            const float* src = first + std::size_t(r) * ld;
            for (int p = 0; p < kb; ++p) dst[std::size_t(p) * W + r] = src[p];
        } else {
            for (int p = 0; p < kb; ++p) dst[std::size_t(p) * W + r] = 0.0f;
        }
    }
}

// The same panel from count values of each step lying side by side (steps
// ld apart).
template <int W>
[[gnu::always_inline]] inline void Copy_Panel(const float* first, std::size_t ld, int count, int kb,
                                              float* __restrict dst) {
    for (int p = 0; p < kb; ++p) {
        const float* src = first + std::size_t(p) * ld;
        float* out = dst + std::size_t(p) * W;
        if (count == W && W % 8 == 0) {
            for (int v = 0; v < W / 8; ++v) Store8(out + 8 * v, Load8(src + 8 * v));
        } else {
            for (int r = 0; r < W; ++r) out[r] = r < count ? src[r] : 0.0f;
        }
    }
}

// Rows i0 .. i0 + mb - 1 and steps p0 .. p0 + kb - 1 of op(A), panel after
// panel of Tile_Rows rows; rows past mb are zero.
[[gnu::always_inline]] inline void Pack_A(bool trans, const float* a, std::size_t lda, int i0, int mb, int p0,
                                          int kb, float* __restrict dst) {
    for (int s = 0; s < mb; s += Tile_Rows, dst += std::size_t(kb) * Tile_Rows) {
        const int rows = std::min(Tile_Rows, mb - s);
        if (trans)
            Interleave<Tile_Rows>(a + std::size_t(i0 + s) * lda + std::size_t(p0), lda, rows, kb, dst);
        else
            Copy_Panel<Tile_Rows>(a + std::size_t(p0) * lda + std::size_t(i0 + s), lda, rows, kb, dst);
    }
}

// Steps p0 .. p0 + kb - 1 and columns j0 .. j0 + nb - 1 of op(B), panel
// after panel of Tile_Cols columns; columns past nb are zero.
[[gnu::always_inline]] inline void Pack_B(bool trans, const float* b, std::size_t ldb, int p0, int kb, int j0,
                                          int nb, float* __restrict dst) {
    for (int s = 0; s < nb; s += Tile_Cols, dst += std::size_t(kb) * Tile_Cols) {
        const int cols = std::min(Tile_Cols, nb - s);
        if (trans)
            Copy_Panel<Tile_Cols>(b + std::size_t(p0) * ldb + std::size_t(j0 + s), ldb, cols, kb, dst);
        else
            Interleave<Tile_Cols>(b + std::size_t(j0 + s) * ldb + std::size_t(p0), ldb, cols, kb, dst);
    }
}

// One tile: the sum over the kb steps of the packed panel of A and of B,
// packed (Direct false: Tile_Cols values a step) or read in place (Direct:
// Tile_Cols columns ldb apart), then C = alpha sum (first block of steps
// with beta 0) or C += alpha sum; only the first rows x cols of the tile
// are written.
template <bool Direct>
[[gnu::always_inline]] inline void Tile(int kb, const float* __restrict ap, const float* __restrict bp,
                                        std::size_t ldb, float* __restrict c, std::size_t ldc, float alpha,
                                        bool add, int rows, int cols) {
    Lanes8 acc[Tile_Cols][Tile_Vectors] = {};
    const float* bc[Tile_Cols];
    for (int j = 0; j < Tile_Cols; ++j) bc[j] = bp + (Direct ? std::size_t(j) * ldb : std::size_t(j));
    for (int p = 0; p < kb; ++p) {
        Lanes8 av[Tile_Vectors];
#pragma GCC unroll 4
        for (int v = 0; v < Tile_Vectors; ++v) av[v] = Load8(ap + 8 * v);
#pragma GCC unroll 8
        for (int j = 0; j < Tile_Cols; ++j) {
            const float bj = Direct ? bc[j][p] : bp[j];
#pragma GCC unroll 4
            for (int v = 0; v < Tile_Vectors; ++v) acc[j][v] += av[v] * bj;
        }
        ap += Tile_Rows;
        if (!Direct) bp += Tile_Cols;
    }
    if (rows == Tile_Rows && cols == Tile_Cols) {
#pragma GCC unroll 8
        for (int j = 0; j < Tile_Cols; ++j) {
            float* cj = c + std::size_t(j) * ldc;
#pragma GCC unroll 4
            for (int v = 0; v < Tile_Vectors; ++v) {
                const Lanes8 x = acc[j][v] * alpha;
                Store8(cj + 8 * v, add ? Load8(cj + 8 * v) + x : x);
            }
        }
        return;
    }
    float t[Tile_Cols][Tile_Rows];
    std::memcpy(t, acc, sizeof t);
    for (int j = 0; j < cols; ++j) {
        float* cj = c + std::size_t(j) * ldc;
        for (int r = 0; r < rows; ++r) {
            const float x = t[j][r] * alpha;
            cj[r] = add ? cj[r] + x : x;
        }
    }
}

}  // namespace

std::size_t Gemm_Pack_A() { return std::size_t(Block_Rows) * Gemm_Depth; }
std::size_t Gemm_Pack_B(int max_cols) {
    const int cols = std::min((std::max(max_cols, 1) + Tile_Cols - 1) / Tile_Cols * Tile_Cols, Block_Cols);
    return std::size_t(cols) * Gemm_Depth;
}

namespace {

// The product on packed panels pa and pb. GCC takes a call to a function of
// target clones for one that cannot throw (an exception leaving it ends the
// process), so the panels are grown by the caller, where memory refused
// reaches the caller's handler.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void Gemm_Panels(bool trans_a, bool trans_b, int m, int n, int k, float alpha, const float* a, std::size_t lda,
                 const float* b, std::size_t ldb, float beta, float* c, std::size_t ldc, float* const pa,
                 float* const pb) {
    // With few rows of A, B is read in place: each of its values serves
    // only a few tiles, and packing it would cost as much as using it.
    const bool direct = !trans_b && m <= Direct_Rows;
    for (int jc = 0; jc < n; jc += Block_Cols) {
        const int nb = std::min(Block_Cols, n - jc);
        for (int pc = 0; pc < k; pc += Gemm_Depth) {
            const int kb = std::min(Gemm_Depth, k - pc);
            const bool add = pc > 0 || beta != 0.0f;
            if (!direct) Pack_B(trans_b, b, ldb, pc, kb, jc, nb, pb);
            for (int ic = 0; ic < m; ic += Block_Rows) {
                const int mb = std::min(Block_Rows, m - ic);
                Pack_A(trans_a, a, lda, ic, mb, pc, kb, pa);
                for (int jr = 0; jr < nb; jr += Tile_Cols) {
                    const int cols = std::min(Tile_Cols, nb - jr);
                    float* const cc = c + std::size_t(jc + jr) * ldc + std::size_t(ic);
                    if (direct && cols == Tile_Cols) {
                        const float* bp = b + std::size_t(jc + jr) * ldb + std::size_t(pc);
                        for (int ir = 0; ir < mb; ir += Tile_Rows)
                            Tile<true>(kb, pa + std::size_t(ir) * kb, bp, ldb, cc + ir, ldc, alpha, add,
                                       std::min(Tile_Rows, mb - ir), cols);
                        continue;
                    }
                    // A packed panel: of the block, or of these columns alone.
                    const float* bp = pb + std::size_t(jr) * kb;
                    if (direct) {
                        Pack_B(false, b, ldb, pc, kb, jc + jr, cols, pb);
                        bp = pb;
                    }
                    for (int ir = 0; ir < mb; ir += Tile_Rows)
                        Tile<false>(kb, pa + std::size_t(ir) * kb, bp, 0, cc + ir, ldc, alpha, add,
                                    std::min(Tile_Rows, mb - ir), cols);
                }
            }
        }
    }
}

}  // namespace

void Gemm(bool trans_a, bool trans_b, int m, int n, int k, float alpha, const float* a, std::size_t lda,
          const float* b, std::size_t ldb, float beta, float* c, std::size_t ldc, Gemm_Work& work) {
    if (m <= 0 || n <= 0) return;
    if (k <= 0) {
        if (beta == 0.0f)
            for (int j = 0; j < n; ++j) std::fill_n(c + std::size_t(j) * ldc, m, 0.0f);
        return;
    }
    const int kc_max = std::min(k, Gemm_Depth);
    const int mc_max = std::min((m + Tile_Rows - 1) / Tile_Rows * Tile_Rows, Block_Rows);
    const int nc_max = std::min((n + Tile_Cols - 1) / Tile_Cols * Tile_Cols, Block_Cols);
    const std::size_t need_a = std::size_t(mc_max) * kc_max, need_b = std::size_t(nc_max) * kc_max;
    float* const pa = need_a <= work.size_a ? work.a : work.own_a.Get(need_a);
    float* const pb = need_b <= work.size_b ? work.b : work.own_b.Get(need_b);
    Gemm_Panels(trans_a, trans_b, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, pa, pb);
}

}  // namespace LTCX_Gemm
