// Blocks of power-of-two lines: radix-4 decimation in frequency (one
// radix-2 step first for odd exponents), bit-reversed rows, twiddles from
// one quarter wave; gathers and scatters between arrays and blocks; the 3D
// driver over them.
#include "math/fft_lines.hpp"
#include "math/fft_transpose.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace LTCX_FFT {

using Complex = std::complex<float>;

namespace {

// Wider vectors where the processor has them (chosen once at load time).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define LTCX_FFT_LINE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define LTCX_FFT_LINE_CLONES
#endif

// One radix-4 butterfly on W lanes: rows p0, p0 + qs, p0 + 2 qs, p0 + 3 qs
// (qs floats apart) replaced by X0, X2 w^2, X1 w, X3 w^3 (bit-reversed order).
template <int W, bool Twiddled>
[[gnu::always_inline]] inline void Butterfly_4(float* p0, std::ptrdiff_t qs, float s, float w1r, float w1i,
                                               float w2r, float w2i, float w3r, float w3i) {
    // qs counts floats, not rows or complex values: in Block_Body it is q rows times the 2 W
    // floats of a row.
    float* p1 = p0 + qs;
    float* p2 = p1 + qs;
    float* p3 = p2 + qs;
#pragma omp simd
    for (int b = 0; b < W; ++b) {
        // A row holds W real parts, then W imaginary parts, and lane b of every row belongs to the
        // same line. The four rows are all loaded before any is stored, which the in-place update
        // relies on.
        const float ar = p0[b], ai = p0[W + b], br = p1[b], bi = p1[W + b];
        const float cr = p2[b], ci = p2[W + b], dr = p3[b], di = p3[W + b];
        const float t0r = ar + cr, t0i = ai + ci, t1r = ar - cr, t1i = ai - ci;
        const float t2r = br + dr, t2i = bi + di;
        const float t3r = s * (di - bi), t3i = s * (br - dr);  // s i (b - d)
        // Worked case without twiddles: for a, b, c, d = 0, 1, 0, 0 and s = +1, t2 is 1 and t3 is
        // i, so X0..X3 are 1, i, -1, -i and the rows end up holding 1, -1, i, -i.
        const float x0r = t0r + t2r, x0i = t0i + t2i, x2r = t0r - t2r, x2i = t0i - t2i;
        const float x1r = t1r + t3r, x1i = t1i + t3i, x3r = t1r - t3r, x3i = t1i - t3i;
        p0[b] = x0r;
        p0[W + b] = x0i;
        if constexpr (Twiddled) {
            p1[b] = x2r * w2r - x2i * w2i;
            p1[W + b] = x2r * w2i + x2i * w2r;
            p2[b] = x1r * w1r - x1i * w1i;
            p2[W + b] = x1r * w1i + x1i * w1r;
            p3[b] = x3r * w3r - x3i * w3i;
            p3[W + b] = x3r * w3i + x3i * w3r;
        } else {
            p1[b] = x2r;
            p1[W + b] = x2i;
            p2[b] = x1r;
            p2[W + b] = x1i;
            p3[b] = x3r;
            p3[W + b] = x3i;
        }
    }
}

// Transforms the n rows of a block in place, unscaled, all W lanes at once. Each stage splits the
// length and leaves its parts in bit-reversed order, so output k ends in row rev[k]; the scatters
// put it back in order. A length below 2 is its own transform.
template <int W>
[[gnu::always_inline]] inline void Block_Body(float* d, const Line_Plan& t) {
    const int n = t.n;
    if (n < 2) return;
    constexpr std::ptrdiff_t R = 2 * W;
    const float* wr = t.wr.data();
    const float* wi = t.wi.data();
    const float s = t.sign;
    int len = n;
    // An odd exponent cannot be split into fours alone, so one radix-2 step comes first: sums go
    // to the upper half, twiddled differences to the lower. For n = 32 this leaves two lengths of
    // 16, each finished by two radix-4 stages.
    if (t.m % 2 == 1) {
        const int half = n / 2;
        for (int k = 0; k < half; ++k) {
            float* a = d + k * R;
            float* c = a + half * R;
            const float cr = wr[k], ci = wi[k];
#pragma omp simd
            for (int b = 0; b < W; ++b) {
                const float ar = a[b], ai = a[W + b], br = c[b], bi = c[W + b];
                const float dr = ar - br, di = ai - bi;
                a[b] = ar + br;
                a[W + b] = ai + bi;
                c[b] = dr * cr - di * ci;
                c[W + b] = dr * ci + di * cr;
            }
        }
        len = half;
    }
    // Each pass turns every sub-length len into four of len / 4, until len reaches 1. For n = 16
    // the passes have len 16 with q = 4, then len 4 with q = 1.
    for (; len >= 4; len /= 4) {
        // The tables hold powers of the root for n; a stage of length len needs the root for len,
        // which is every step-th entry.
        const int q = len / 4, step = n / len;
        const std::ptrdiff_t qs = q * R;
        for (int blk = 0; blk < n; blk += len) {
            float* base = d + blk * R;
            // For k = 0 the three twiddles are 1, so the multiplications are left out. The last
            // stage, with q = 1, consists of these butterflies alone.
            Butterfly_4<W, false>(base, qs, s, 1, 0, 1, 0, 1, 0);
            for (int k = 1; k < q; ++k) {
                // The largest index, 3 (q - 1) step, stays below 3 n / 4, so no wrap-around is
                // needed. For n = 16 and k = 3 it is 9.
                const int i1 = k * step, i2 = 2 * i1, i3 = 3 * i1;
                Butterfly_4<W, true>(base + k * R, qs, s, wr[i1], wi[i1], wr[i2], wi[i2], wr[i3], wi[i3]);
            }
        }
    }
}

// The body is force-inlined so that it is compiled again inside each clone, with that clone's
// vector instructions.
LTCX_FFT_LINE_CLONES void Block_16(float* d, const Line_Plan& t) { Block_Body<16>(d, t); }
void Block_1(float* d, const Line_Plan& t) { Block_Body<1>(d, t); }

// Row j of the block takes cnt adjacent values starting at src + j * row_step, one for each lane,
// and splits them into real and imaginary halves. Neighbouring columns of an array thus become the
// lines of one block.
template <int W>
[[gnu::always_inline]] inline void Gather_Rows_Body(const Complex* src, std::ptrdiff_t row_step, int cnt,
                                                    int n, float* block, const unsigned char* present) {
    for (int j = 0; j < n; ++j) {
        float* r = block + std::ptrdiff_t(j) * 2 * W;
        // A zero flag means the row is taken as zeros and its source is not read; without flags
        // every row is read.
        if (present != nullptr && present[j] == 0) {
            std::fill_n(r, 2 * W, 0.0f);
            continue;
        }
        const float* f = reinterpret_cast<const float*>(src + j * row_step);
        // The same row of the block of lines after the next: rows far apart
        // are not fetched ahead by the processor.
        __builtin_prefetch(f + 4 * W);
        // A row of 16 complex values is 128 bytes, two cache lines of 64, hence the second fetch
        // 16 floats on. Near the end of the array the address may lie past it; a prefetch does not
        // fault on that.
        __builtin_prefetch(f + 4 * W + 16);
        if (cnt == W) {
#pragma omp simd
            for (int b = 0; b < W; ++b) {
                r[b] = f[2 * b];
                r[W + b] = f[2 * b + 1];
            }
        } else {
            // A short block still goes through butterflies on all W lanes, so the lanes from cnt
            // on are zeroed instead of keeping values of an earlier block.
            for (int b = 0; b < W; ++b) {
                r[b] = b < cnt ? f[2 * b] : 0.0f;
                r[W + b] = b < cnt ? f[2 * b + 1] : 0.0f;
            }
        }
    }
}

// Writes output j from block row rev[j], scaled, to dst + j * row_step. For n = 8, output 1 comes
// from row 4. Just the first cnt lanes are written, so values beside a short block stay as they
// are.
template <int W>
[[gnu::always_inline]] inline void Scatter_Rows_Body(const float* block, const Line_Plan& t, Complex* dst,
                                                     std::ptrdiff_t row_step, int cnt, float scale) {
    const int* rev = t.rev.data();
    for (int j = 0; j < t.n; ++j) {
        const float* r = block + std::ptrdiff_t(rev[j]) * 2 * W;  // bit reversal is its own inverse
        float* f = reinterpret_cast<float*>(dst + j * row_step);
        if (cnt == W) {
#pragma omp simd
            for (int b = 0; b < W; ++b) {
                f[2 * b] = r[b] * scale;
                f[2 * b + 1] = r[W + b] * scale;
            }
        } else {
            for (int b = 0; b < cnt; ++b) {
                f[2 * b] = r[b] * scale;
                f[2 * b + 1] = r[W + b] * scale;
            }
        }
    }
}

LTCX_FFT_LINE_CLONES void Gather_Rows_16(const Complex* src, std::ptrdiff_t row_step, int cnt, int n,
                                         float* block, const unsigned char* present) {
    Gather_Rows_Body<16>(src, row_step, cnt, n, block, present);
}
LTCX_FFT_LINE_CLONES void Scatter_Rows_16(const float* block, const Line_Plan& t, Complex* dst,
                                          std::ptrdiff_t row_step, int cnt, float scale) {
    Scatter_Rows_Body<16>(block, t, dst, row_step, cnt, scale);
}

}  // namespace

// Expects n to be a power of two. The exponent m is the smallest with 2^m >= n, so for n = 6 it
// would be 3 and rev[3] would be 6, beyond the last row.
void Make_Line_Plan(Line_Plan& t, int n, int sign) {
    int m = 0;
    while ((1 << m) < n) ++m;
    t.n = n;
    t.m = m;
    // The lane count fixes the block layout. The gather, the transform and the scatter each read
    // it from the plan, so all three must be given the same one.
    t.lanes = Block_Lanes(n);
    t.sign = sign > 0 ? 1.0f : -1.0f;
    t.wr.resize(std::size_t(n));
    t.wi.resize(std::size_t(n));
    t.rev.resize(std::size_t(n));
    // A quarter wave in double, the other quadrants by multiples of i, so
    // symmetric twiddles are exactly symmetric.
    const int quarter = std::max(n / 4, 1);
    // For n = 8 a quadrant has 2 entries: k = 3 gives quadrant 1 and r = 1, so the value at 45
    // degrees is multiplied by i once and becomes the one at 135 degrees.
    for (int k = 0; k < n; ++k) {
        const int quadrant = k / quarter, r = k % quarter;
        const double a = 2.0 * std::numbers::pi * double(r) / double(n);
        double cr = r == 0 ? 1.0 : std::cos(a), ci = r == 0 ? 0.0 : std::sin(a);
        for (int q = 0; q < quadrant; ++q) {  // times i
            const double x = cr;
            cr = -ci;
            ci = x;
        }
        t.wr[std::size_t(k)] = float(cr);
        // The direction is stored in the sign of the sine here and again in t.sign, which the
        // butterflies use for their factor of i. The two must agree, so changing direction means
        // building the plan anew.
        t.wi[std::size_t(k)] = float(t.sign * ci);
        int v = 0;
        // Mirrors the m low bits of k: for n = 8, k = 3 (011) gives 6 (110).
        for (int b = 0; b < m; ++b)
            if (k & (1 << b)) v |= 1 << (m - 1 - b);
        t.rev[std::size_t(k)] = v;
    }
}

// Leaves the rows unscaled and in bit-reversed order; a scatter with the same plan completes the
// transform. A lane count other than 16 takes the one-lane code.
void Transform_Block(float* block, const Line_Plan& plan) {
    if (plan.lanes == 16)
        Block_16(block, plan);
    else
        Block_1(block, plan);
}

// For lines that run across memory: consecutive elements of a line are row_step apart and the
// lines themselves are adjacent. cnt must not exceed plan.lanes.
void Gather_Rows(const Complex* src, std::ptrdiff_t row_step, int cnt, const Line_Plan& plan, float* block,
                 const unsigned char* present) {
    if (plan.lanes == 16)
        Gather_Rows_16(src, row_step, cnt, plan.n, block, present);
    else
        Gather_Rows_Body<1>(src, row_step, cnt, plan.n, block, present);
}

void Scatter_Rows(const float* block, const Line_Plan& plan, Complex* dst, std::ptrdiff_t row_step, int cnt,
                  float scale) {
    if (plan.lanes == 16)
        Scatter_Rows_16(block, plan, dst, row_step, cnt, scale);
    else
        Scatter_Rows_Body<1>(block, plan, dst, row_step, cnt, scale);
}

namespace {

// Lines into a block of 16 lanes and back by 8 x 8 transposes: eight lines
// of four complex values (eight floats each) become the real and imaginary
// halves of four rows for eight lanes. The rest one float at a time.
template <bool Out>
[[gnu::always_inline]] inline void Lines_Block(Complex* lines, std::ptrdiff_t line_step, int cnt, const Line_Plan& plan,
                                               float* block, float scale) {
    using namespace Transpose;
    const int W = plan.lanes, n = plan.n;
    const std::ptrdiff_t R = 2 * W;
    const int* rev = plan.rev.data();
    // c8 is the number of lanes moved in groups of eight: with cnt = 13 it is 8 and the other 5 go
    // singly. Lengths not divisible by 4 go singly altogether, since the transposes take four
    // elements of a line at a time.
    const int c8 = W == 16 && n % 4 == 0 ? cnt / 8 * 8 : 0, n4 = c8 > 0 ? n : 0;
    const F8 s = {scale, scale, scale, scale, scale, scale, scale, scale};
    for (int b0 = 0; b0 < c8; b0 += 8) {
        float* f[8];
        for (int i = 0; i < 8; ++i) f[i] = reinterpret_cast<float*>(lines + (b0 + i) * line_step);
        for (int j = 0; j < n4; j += 4) {
            // Row j + k of the block (bit-reversed on the way out).
            float* row[4];
            // b0 is 0 or 8 and selects the half of the 16 lanes that this group of eight lines
            // fills.
            for (int k = 0; k < 4; ++k) row[k] = block + (Out ? rev[j + k] : j + k) * R + b0;
            if constexpr (!Out) {
                F8 r0 = Load(f[0] + 2 * j), r1 = Load(f[1] + 2 * j), r2 = Load(f[2] + 2 * j), r3 = Load(f[3] + 2 * j);
                F8 r4 = Load(f[4] + 2 * j), r5 = Load(f[5] + 2 * j), r6 = Load(f[6] + 2 * j), r7 = Load(f[7] + 2 * j);
                Float_8x8(r0, r1, r2, r3, r4, r5, r6, r7);
                Store(row[0], r0), Store(row[0] + W, r1), Store(row[1], r2), Store(row[1] + W, r3);
                Store(row[2], r4), Store(row[2] + W, r5), Store(row[3], r6), Store(row[3] + W, r7);
            } else {
                // The same transpose run backwards: it is its own inverse, so loading real and
                // imaginary halves in turn gives back eight pieces of interleaved lines.
                F8 r0 = Load(row[0]) * s, r1 = Load(row[0] + W) * s, r2 = Load(row[1]) * s, r3 = Load(row[1] + W) * s;
                F8 r4 = Load(row[2]) * s, r5 = Load(row[2] + W) * s, r6 = Load(row[3]) * s, r7 = Load(row[3] + W) * s;
                Float_8x8(r0, r1, r2, r3, r4, r5, r6, r7);
                Store(f[0] + 2 * j, r0), Store(f[1] + 2 * j, r1), Store(f[2] + 2 * j, r2), Store(f[3] + 2 * j, r3);
                Store(f[4] + 2 * j, r4), Store(f[5] + 2 * j, r5), Store(f[6] + 2 * j, r6), Store(f[7] + 2 * j, r7);
            }
        }
    }
    for (int b = c8; b < cnt; ++b) {
        float* f = reinterpret_cast<float*>(lines + b * line_step);
        float* col = block + b;
        for (int j = 0; j < n; ++j) {
            if constexpr (!Out) {
                col[j * R] = f[2 * j];
                col[j * R + W] = f[2 * j + 1];
            } else {
                const std::ptrdiff_t r = std::ptrdiff_t(rev[j]) * R;
                f[2 * j] = col[r] * scale;
                f[2 * j + 1] = col[r + W] * scale;
            }
        }
    }
    // Going in, the unused lanes are cleared in both halves of each row: with cnt = 5 and W = 16,
    // floats 5 to 15 and 21 to 31.
    if (!Out && cnt < W)
        for (int j = 0; j < n; ++j) {
            std::fill(block + j * R + cnt, block + j * R + W, 0.0f);
            std::fill(block + j * R + W + cnt, block + (j + 1) * R, 0.0f);
        }
}

}  // namespace

// For lines that are contiguous in memory and start line_step elements apart, the counterpart of
// Gather_Rows.
LTCX_FFT_LINE_CLONES void Gather_Lines(const Complex* src, std::ptrdiff_t line_step, int cnt, const Line_Plan& plan,
                                       float* block) {
    // Read only: the block is written.
    Lines_Block<false>(const_cast<Complex*>(src), line_step, cnt, plan, block, 1.0f);
}

LTCX_FFT_LINE_CLONES void Scatter_Lines(const float* block, const Line_Plan& plan, Complex* dst,
                                        std::ptrdiff_t line_step, int cnt, float scale) {
    // Read only: the lines are written.
    Lines_Block<true>(dst, line_step, cnt, plan, const_cast<float*>(block), scale);
}

namespace {
// One work area for each calling thread, kept between calls, so concurrent callers do not share
// plans or blocks. The threads of a team reach the caller's area through the pointers passed to
// Transform_3D.
Transform_3D_Work& Thread_3D_Work() {
    thread_local Transform_3D_Work w;
    return w;
}
}  // namespace

// Returns the calling thread's work area with plans for n and sign and room for the given number
// of threads. It may throw when memory runs out, so it has to run before the data are changed. The
// reference stays tied to this thread's area, which the next call here may rebuild.
Transform_3D_Work& Prepare_3D(const std::array<int, 3>& n, int sign, int threads) {
    Transform_3D_Work& w = Thread_3D_Work();
    const float s = sign > 0 ? 1.0f : -1.0f;
    for (int d = 0; d < 3; ++d) {
        Line_Plan& p = w.plans[std::size_t(d)];
        // A plan for the same length and direction is reused. rev is the last table to be sized,
        // so its full size shows that the plan's tables were completed.
        if (p.n == n[d] && p.sign == s && p.rev.size() == std::size_t(n[d])) continue;
        try {
            Make_Line_Plan(p, n[d], sign);
        } catch (...) {
            // Make_Line_Plan sets n and sign before it allocates, so a failed build is reset
            // rather than left describing tables it does not have.
            p = Line_Plan{};
            throw;
        }
    }
    const std::size_t need = Work_Floats_3D(n, threads);
    // The buffer grows but never shrinks here; Release_Large_3D gives back a large one.
    if (w.blocks.size() < need) w.blocks.resize(need);
    return w;
}

// To be called once the transform is done, since it may free the blocks and plans in use. Up to
// 2^20 floats (4 MiB) and plans up to length 65536 are kept for the next call.
void Release_Large_3D() {
    Transform_3D_Work& w = Thread_3D_Work();
    // Assigning an empty vector returns the storage; clear() would keep the capacity.
    if (w.blocks.size() > (std::size_t(1) << 20)) w.blocks = std::vector<float>{};
    for (Line_Plan& p : w.plans)
        if (p.n > (1 << 16)) p = Line_Plan{};
}

// One slice serves the three dimensions in turn, so it is sized for the most demanding extent, not
// for their sum.
std::size_t Work_Floats_3D(const std::array<int, 3>& n, int threads) {
    std::size_t per = 0;
    for (int e : n) per = std::max(per, Block_Floats(e));
    return Thread_Slice_Floats(per) * std::size_t(std::max(threads, 1));
}

// Expects plans built for these extents and one direction, and work holding Work_Floats_3D(n,
// threads) floats. The data are overwritten in place.
void Transform_3D(Complex* data, const std::array<int, 3>& n, const std::array<Line_Plan, 3>& plans,
                  float scale, int threads, float* work) {
    const std::ptrdiff_t n1 = n[0], n2 = n[1], n3 = n[2], plane = n1 * n2;
    int last = -1;
    // Finds the last dimension that is transformed at all, so that the scale is applied exactly
    // once: for extents 8, 8, 1 it goes with the second. If all extents are 1, the single value is
    // just scaled.
    for (int d = 0; d < 3; ++d)
        if (n[d] >= 2) last = d;
    if (last < 0) {
        data[0] *= scale;
        return;
    }
    // The last transform carries the scale.
    const float s1 = last == 0 ? scale : 1.0f, s2 = last == 1 ? scale : 1.0f;
    const std::size_t per_thread = Work_Floats_3D(n, 1);  // a slice with its guard
    const int l1 = plans[0].lanes, l2 = plans[1].lanes, l3 = plans[2].lanes;
    // Rounded up, so a remainder gets a short block: 64 columns in blocks of 16 make 4 items, 4
    // columns make 1.
    const std::ptrdiff_t columns = (plane + l3 - 1) / l3;
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        // Each thread works in its own slice, so no block is shared.
        float* block = work + std::size_t(omp_get_thread_num()) * per_thread;
        // Planes and columns are taken in runs of neighbours, shorter towards
        // the end (guided): one at a time, neighbouring planes and columns
        // went to different threads, whose caches then traded every page.
        // The first two lengths plane by plane, while the plane is in cache.
        if (n1 >= 2 || n2 >= 2) {
#pragma omp for schedule(guided)
            // The loop ends with OpenMP's implied barrier. It must stay: a line of the third
            // dimension crosses every plane, so all planes have to be finished before the columns
            // start.
            for (std::ptrdiff_t k3 = 0; k3 < n3; ++k3) {
                Complex* p = data + k3 * plane;
                if (n1 >= 2)
                    for (std::ptrdiff_t b0 = 0; b0 < n2; b0 += l1) {
                        const int cnt = int(std::min<std::ptrdiff_t>(l1, n2 - b0));
                        Gather_Lines(p + b0 * n1, n1, cnt, plans[0], block);
                        Transform_Block(block, plans[0]);
                        Scatter_Lines(block, plans[0], p + b0 * n1, n1, cnt, s1);
                    }
                // Within a plane the second length runs across the rows, so its elements are n1
                // apart and up to l2 neighbouring columns form a block. It reads what the first
                // length has just written.
                if (n2 >= 2)
                    for (std::ptrdiff_t c0 = 0; c0 < n1; c0 += l2) {
                        const int cnt = int(std::min<std::ptrdiff_t>(l2, n1 - c0));
                        Gather_Rows(p + c0, n1, cnt, plans[1], block);
                        Transform_Block(block, plans[1]);
                        Scatter_Rows(block, plans[1], p + c0, n1, cnt, s2);
                    }
            }
        }
        // The third length by blocks of adjacent columns, copied out so that
        // rows a plane apart do not compete for the same cache sets.
        if (n3 >= 2) {
#pragma omp for schedule(guided)
            // Items cover disjoint columns, so threads never write the same element. With 16
            // lanes, item 3 starts at column 48.
            for (std::ptrdiff_t item = 0; item < columns; ++item) {
                const std::ptrdiff_t c0 = item * l3;
                const int cnt = int(std::min<std::ptrdiff_t>(l3, plane - c0));
                Gather_Rows(data + c0, plane, cnt, plans[2], block);
                Transform_Block(block, plans[2]);
                // Whenever this loop runs, the third dimension is the last one transformed, so the
                // scale belongs here and s1 and s2 are both 1.
                Scatter_Rows(block, plans[2], data + c0, plane, cnt, scale);
            }
        }
    }
}

}  // namespace LTCX_FFT
