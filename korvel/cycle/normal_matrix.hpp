// The normal equations of a cycle: the inversion with its shifts, and the
// accumulation of point rows into the upper triangle.
#pragma once

#include <algorithm>

#include <span>
#include <vector>

#include "state/cycle_tables.hpp"

namespace Korvel {

struct Job_State;

// Gauss-Jordan inversion of the leading n x n block of `a` (column-major,
// leading dimension lda, both triangles filled) after row equilibration, in
// double; `v` becomes the solution. `cond` is ||A||_inf ||A^-1||_inf. Returns
// false (a and v unchanged) when a pivot falls below 1.0e-40 or a result is
// not finite. No error state, no messages: safe on any thread. `pivots`,
// when given, receives the row (0-based) taken at each pivot step.
bool Invert_Normal_Kernel(float* a, int lda, float* v, int n, float& cond, std::vector<int>* pivots = nullptr);

// The cycle's inversion: the kernel, and on failure the listing line, the
// message and the box " Singular Matrix!! " (not stopping); the caller ends
// its cycles abnormally on false.
bool INVERT_NORMAL_MATRIX(Job_State& job, float* a, int lda, float* v, int n, float& cond);
// The listing line and the message of a vanished pivot (without the box).
void Singular_Pivot_Lines(Job_State& job);

// The rows of a block of points, ready to be added: for each point k the
// derivative row d_k, the weighted row g_k = w W d_k and the residual r_k.
// Rows are `stride` floats apart.
struct Point_Rows {
    int n = 0, stride = 0, count = 0;
    Unset_Floats d, g;
    std::vector<float> r;
    std::vector<int> active;   // the rows to add (count of them), in point order
    // The g and d of up to Panel_Points active rows packed for adding
    // (room kept by the rows; what it holds is no value).
    static constexpr int Panel_Points = 256;
    Unset_Floats panel, dpanel;
    // Room for `rows` rows of nparam values, zeros when growing unless
    // `zero` is false (the caller then writes every row it adds, padding
    // included, before adding it).
    void Resize(int nparam, int rows, bool zero = true);
    float* D(int k) { return d.data() + std::size_t(k) * std::size_t(stride); }
    float* G(int k) { return g.data() + std::size_t(k) * std::size_t(stride); }
};

// RJAC(p, q) += sum_k g_k(p) d_k(q) for p <= q, VX(p) += sum_k r_k g_k(p)
// over the active rows: every entry adds them in their order, so the result does not
// depend on how the entries are shared among threads. Call from inside a
// parallel region (an orphaned worksharing loop) or outside one; a single
// thread packs the rows into their panels first.
void Add_Point_Rows(Point_Rows& rows, float* rjac, int ld, float* vx);

// The sums of a block of points, apart from the others: the upper triangle
// packed by columns (column q, rows 0 .. q, from q (q + 1) / 2) followed by
// n vector entries. Half a square, so a pass's blocks take half the memory
// the thread adding them up must read from the other threads' caches.
inline std::size_t Packed_Column(int q) { return std::size_t(q) * std::size_t(q + 1) / 2; }
inline std::size_t Block_Sums_Size(int n) { return Packed_Column(n) + std::size_t(std::max(n, 0)); }

// The same sums over the active rows a0 .. a1 - 1 as one block's sums (laid
// out as above, each entry from zero; what `sums` held is not read), on
// the calling thread alone (safe inside a parallel region, for rows of its
// own).
void Add_Point_Rows_Packed(Point_Rows& rows, int a0, int a1, float* sums);

// Blocks of points in turn into the totals `total` (laid out as a block's
// sums): block s the active rows ends[s - 1] .. ends[s] - 1 (from 0), its
// sums from zero added to the totals in one addition an entry, an empty
// block not at all: what Add_Block_Sums makes of those blocks, without
// holding their sums apart. Up to Point_Rows::Panel_Points rows together
// load and store each entry of the totals once; beyond, `room` holds each
// block's sums.
void Add_Point_Rows_Into(Point_Rows& rows, const int* ends, int runs, float* total, std::vector<float>& room);

// (Block_Panels, state/cycle_tables.hpp: a run of blocks' rows for a team.)
// The active rows 0 .. count - 1 of `rows` (at most slot_points) into slot
// s: safe on any thread for a slot of its own.
void Pack_Block_Rows(const Point_Rows& rows, int count, Block_Panels& panels, int slot);
// The totals (laid out as a block's sums) plus each slot's sums from zero,
// slot after slot, one addition an entry, an empty slot not at all: what
// Add_Point_Rows_Into and Add_Block_Sums make of those blocks, whatever
// the team. The tiles of the totals are shared among the threads of the
// enclosing parallel region (an orphaned worksharing loop, its barrier at
// the end), or all taken by the calling thread outside one.
void Add_Block_Panels(const Block_Panels& panels, float* total);

// RJAC(p, q) for p <= q and VX packed as a block's sums, and back.
void Pack_Totals(const float* rjac, int ld, const float* vx, int n, std::vector<float>& total);
void Unpack_Totals(const std::vector<float>& total, int n, float* rjac, int ld, float* vx);

// A team's road for the normal equations of `blocks` blocks of points of
// n parameters: the number of consecutive blocks whose sums it keeps apart
// at a time, each made from zero by the thread that takes the block and
// then added in block order by the team (Add_Kept_Block_Sums): one pass
// over a window's blocks and one over its entries, the last window's
// entries added after the pass. 0 where a window the team could share
// evenly would take too much room (many hundreds of parameters): the team
// then packs the rows of runs of blocks into panels (Add_Block_Panels).
int Kept_Sums_Window(int n, int blocks, int team);

// The totals `total` (laid out as a block's sums) plus S_b, block after
// block in their order, over the blocks b with used[b] true; `sums` holds
// the blocks Block_Sums_Size(n) floats apart. The entries are shared among
// the threads of the enclosing parallel region (an orphaned worksharing
// loop, its barrier at the end), or all taken by the calling thread
// outside one; the sums are the same bits whichever thread adds which.
void Add_Kept_Block_Sums(const float* sums, const unsigned char* used, int blocks, int n, float* total);
// The same outside a parallel region, on a team of up to `threads`.
void Add_Kept_Block_Sums_On(const float* sums, const unsigned char* used, int blocks, int n, float* total,
                            int threads);

// RJAC(p, q) += S_b(p, q) for p <= q and VX(p) += s_b(p), block after block
// in their order, over the blocks b with used[b] true; `sums` holds the
// blocks Block_Sums_Size(n) floats apart. The sums then depend only on how
// the points are cut into blocks, not on which thread summed which block,
// nor on the `threads` that share the entries here. `total` is room for
// one block's sums (kept by the caller). Call outside a parallel region.
void Add_Block_Sums(const float* sums, const unsigned char* used, int blocks, int n, float* rjac, int ld, float* vx,
                    std::vector<float>& total, int threads = 1);

}  // namespace Korvel
