// Parallel three-dimensional power-of-two transform HFFT: radix-4
// decimation in frequency (one radix-2 step first for odd exponents) with
// bit-reversed output, twiddles from one quarter-wave sine table.
//
// Every line of a dimension is transformed on its own, so the lines are
// shared out among the threads; each line is computed the same way whatever
// the number of threads, so the result does not depend on it.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "math/fft.hpp"
#include "math/threads.hpp"

namespace LTCX_FFT {

namespace {

// Lines handled together: adjacent in memory, so each row of a block is one
// or two cache lines and the butterflies vectorise over the block.
constexpr int Block = 32;

struct Line_Tables {
    int n = 0, m = 0;
    std::vector<float> wr, wi;  // exp(+2 pi i k / n), k = 0 .. n-1
    std::vector<int> rev;       // m-bit reversal of k
};

// Twiddles of a dimension from the quarter-wave table S(i) = sin(i pi / (2 nt)),
// i = 0 .. nt, through the quadrant symmetries.
void Build_Line_Tables(Line_Tables& t, int m, const std::vector<double>& quarter, int nt) {
    t.m = m;
    t.n = 1 << m;
    t.wr.resize(t.n);
    t.wi.resize(t.n);
    t.rev.resize(t.n);
    const int quanta_per_k = 4 * nt / t.n;  // angle 2 pi k / n in units of pi / (2 nt)
    for (int k = 0; k < t.n; ++k) {
        const int i = k * quanta_per_k;
        const int quadrant = i / nt, r = i % nt;
        const double s = quarter[r], c = quarter[nt - r];
        double cr = c, ci = s;
        for (int q = 0; q < quadrant; ++q) {  // multiply by i
            const double x = cr;
            cr = -ci;
            ci = x;
        }
        t.wr[k] = static_cast<float>(cr);
        t.wi[k] = static_cast<float>(ci);
        int v = 0;
        for (int b = 0; b < m; ++b)
            if (k & (1 << b)) v |= 1 << (m - 1 - b);
        t.rev[k] = v;
    }
}

// Wider vectors where the processor has them (chosen once at load time).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define LTCX_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LTCX_FFT_CLONES
#endif

// Transforms cnt lines (cnt <= Block) of length n held as rows: element j of
// line b is at d[2 (j js + b)] (real) and the next float (imaginary).
LTCX_FFT_CLONES void Transform_Lines(float* d, std::ptrdiff_t js, int cnt, const Line_Tables& t) {
    const int n = t.n;
    const float* wr = t.wr.data();
    const float* wi = t.wi.data();
    auto row = [&](int j) { return d + 2 * (j * js); };
    int len = n;
    if (t.m % 2 == 1) {
        const int half = n / 2;
        for (int k = 0; k < half; ++k) {
            float* a = row(k);
            float* c = row(k + half);
            const float cr = wr[k], ci = wi[k];
#pragma omp simd
            for (int b = 0; b < 2 * cnt; b += 2) {
                const float ar = a[b], ai = a[b + 1], br = c[b], bi = c[b + 1];
                const float dr = ar - br, di = ai - bi;
                a[b] = ar + br;
                a[b + 1] = ai + bi;
                c[b] = dr * cr - di * ci;
                c[b + 1] = dr * ci + di * cr;
            }
        }
        len = half;
    }
    for (; len >= 4; len /= 4) {
        const int q = len / 4, step = n / len;
        for (int blk = 0; blk < n; blk += len) {
            for (int k = 0; k < q; ++k) {
                const int i1 = k * step, i2 = 2 * i1, i3 = 3 * i1;
                const float w1r = wr[i1], w1i = wi[i1], w2r = wr[i2], w2i = wi[i2];
                const float w3r = wr[i3], w3i = wi[i3];
                float* p0 = row(blk + k);
                float* p1 = row(blk + k + q);
                float* p2 = row(blk + k + 2 * q);
                float* p3 = row(blk + k + 3 * q);
#pragma omp simd
                for (int b = 0; b < 2 * cnt; b += 2) {
                    const float ar = p0[b], ai = p0[b + 1], br = p1[b], bi = p1[b + 1];
                    const float cr = p2[b], ci = p2[b + 1], dr = p3[b], di = p3[b + 1];
                    const float t0r = ar + cr, t0i = ai + ci, t1r = ar - cr, t1i = ai - ci;
                    const float t2r = br + dr, t2i = bi + di;
                    const float t3r = -(bi - di), t3i = br - dr;  // i (b - d)
                    const float x0r = t0r + t2r, x0i = t0i + t2i;
                    const float x2r = t0r - t2r, x2i = t0i - t2i;
                    const float x1r = t1r + t3r, x1i = t1i + t3i;
                    const float x3r = t1r - t3r, x3i = t1i - t3i;
                    // Bit-reversed order: X0, X2, X1, X3.
                    p0[b] = x0r;
                    p0[b + 1] = x0i;
                    p1[b] = x2r * w2r - x2i * w2i;
                    p1[b + 1] = x2r * w2i + x2i * w2r;
                    p2[b] = x1r * w1r - x1i * w1i;
                    p2[b + 1] = x1r * w1i + x1i * w1r;
                    p3[b] = x3r * w3r - x3i * w3i;
                    p3[b + 1] = x3r * w3i + x3i * w3r;
                }
            }
        }
    }
    for (int j = 0; j < n; ++j) {
        const int r = t.rev[j];
        if (r > j) {
            float* a = row(j);
            float* c = row(r);
            for (int b = 0; b < 2 * cnt; ++b) std::swap(a[b], c[b]);
        }
    }
}

}  // namespace

void HFFT(std::span<Complex> array, const std::array<int, 3>& n, int ifset, int& iferr) {
    std::array<int, 3> m{};
    for (int d = 0; d < 3; ++d) {
        m[d] = 0;
        for (int e = 3; e <= 20; ++e)
            if (n[d] == (1 << e)) m[d] = e;
        if (m[d] == 0) {
            iferr = 1;
            return;
        }
    }
    const std::ptrdiff_t n1 = n[0], n2 = n[1], n3 = n[2];
    const std::ptrdiff_t total = n1 * n2 * n3;
    if (array.size() != static_cast<std::size_t>(total)) {
        iferr = 2;
        return;
    }
    iferr = 0;
    if (ifset == 0) return;

    // The quarter wave, sized from the largest extent; the first dimension's
    // lines go through a buffer of block1 lines per thread (fewer for
    // very long lines, so the buffer stays small).
    const int mt = std::max(*std::max_element(m.begin(), m.end()) - 2, 2);
    const int nt = 1 << mt;
    const std::ptrdiff_t block1 = std::clamp<std::ptrdiff_t>((std::ptrdiff_t{1} << 16) / n1, 1, Block);
    const int threads = omp_get_max_threads();
    std::vector<double> quarter;
    std::array<Line_Tables, 3> tables;
    std::vector<float> blocks;
    try {
        quarter.resize(nt + 1);
        for (int i = 0; i <= nt; ++i) quarter[i] = std::sin(i * std::numbers::pi / (2.0 * nt));
        quarter[0] = 0.0;
        quarter[nt] = 1.0;
        for (int d = 0; d < 3; ++d) Build_Line_Tables(tables[d], m[d], quarter, nt);
        blocks.resize(static_cast<std::size_t>(threads) * 2 * block1 * n1);
    } catch (const std::bad_alloc&) {
        iferr = 3;  // no memory for the tables: the array is untouched
        return;
    }

    float* data = reinterpret_cast<float*>(array.data());
    const bool backward = ifset < 0;
    const float inv_n = 1.0f / static_cast<float>(total);
    const std::ptrdiff_t plane = n1 * n2;
    const std::ptrdiff_t lines1 = n2 * n3;
    const std::ptrdiff_t chunks2 = (n1 + Block - 1) / Block;
    const std::ptrdiff_t chunks3 = (plane + Block - 1) / Block;

#pragma omp parallel if (long(total) * 4 * mt >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(total) * 4 * mt))
    {
        float* buffer = blocks.data() + static_cast<std::size_t>(omp_get_thread_num()) * 2 * block1 * n1;

        // The negative exponent as the conjugate of the positive one.
        if (backward) {
#pragma omp for schedule(static)
            for (std::ptrdiff_t i = 0; i < total; ++i) {
                data[2 * i] *= inv_n;
                data[2 * i + 1] *= -inv_n;
            }
        }

        // First dimension: blocks of lines copied to rows of a buffer.
#pragma omp for schedule(dynamic, 4)
        for (std::ptrdiff_t first = 0; first < lines1; first += block1) {
            const int cnt = static_cast<int>(std::min<std::ptrdiff_t>(block1, lines1 - first));
            for (int b = 0; b < cnt; ++b) {
                const float* src = data + 2 * (first + b) * n1;
                for (std::ptrdiff_t j = 0; j < n1; ++j) {
                    buffer[2 * (j * block1 + b)] = src[2 * j];
                    buffer[2 * (j * block1 + b) + 1] = src[2 * j + 1];
                }
            }
            Transform_Lines(buffer, block1, cnt, tables[0]);
            for (int b = 0; b < cnt; ++b) {
                float* dst = data + 2 * (first + b) * n1;
                for (std::ptrdiff_t j = 0; j < n1; ++j) {
                    dst[2 * j] = buffer[2 * (j * block1 + b)];
                    dst[2 * j + 1] = buffer[2 * (j * block1 + b) + 1];
                }
            }
        }

        // Second dimension: in each plane, rows of n1 values, in place.
#pragma omp for schedule(dynamic, 4)
        for (std::ptrdiff_t item = 0; item < n3 * chunks2; ++item) {
            const std::ptrdiff_t k3 = item / chunks2, b0 = (item % chunks2) * Block;
            const int cnt = static_cast<int>(std::min<std::ptrdiff_t>(Block, n1 - b0));
            Transform_Lines(data + 2 * (k3 * plane + b0), n1, cnt, tables[1]);
        }

        // Third dimension: rows of whole planes, in place.
#pragma omp for schedule(dynamic, 4)
        for (std::ptrdiff_t item = 0; item < chunks3; ++item) {
            const std::ptrdiff_t b0 = item * Block;
            const int cnt = static_cast<int>(std::min<std::ptrdiff_t>(Block, plane - b0));
            Transform_Lines(data + 2 * b0, plane, cnt, tables[2]);
        }

        if (backward) {
#pragma omp for schedule(static)
            for (std::ptrdiff_t i = 0; i < total; ++i) data[2 * i + 1] = -data[2 * i + 1];
        }
    }
}

}  // namespace LTCX_FFT
