// Power-of-two split-radix transform (decimation in frequency, L-shaped
// butterflies) and the convolutions of two sampled profiles built on it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "math/fft.hpp"
#include "math/fixed_text.hpp"
#include "math/lanes8.hpp"

namespace LTCX_FFT {

namespace {

// m with 2^m = n for 1 <= m <= 20, else 0.
int Power_Of_Two(std::size_t n) {
    for (int m = 1; m <= 20; ++m)
        if (n == (std::size_t{1} << m)) return m;
    return 0;
}

// Sine and cosine of one angle in one evaluation where the C library has it.
inline void Sin_Cos(float a, float& s, float& c) {
#if defined(__GLIBC__)
    ::sincosf(a, &s, &c);
#else
    s = std::sin(a);
    c = std::cos(a);
#endif
}

bool Is_Inverse(std::string_view inv) { return LTCX_Text::Trimmed(inv) == "INV"; }

// What depends only on the length: per stage, the cosines and sines of a
// and 3a and the first indices of the L-shaped blocks; the pairs the bit
// reversal swaps. Built once per length and then only read, so any number
// of threads may share it.
struct Split_Radix_Tables {
    struct Stage_Table {
        int quarter = 0;
        std::vector<float> cc1, ss1, cc3, ss3;  // 1-based, as the butterflies read
        std::vector<int> starts;
    };
    std::vector<Stage_Table> stages;
    std::vector<int> order;     // 1-based: output i is the butterflies' element order[i] (bit reversal)
    std::vector<int> rev_tile;  // reversal of Tile_Bits bits
    std::vector<int> rev_mid;   // reversal of the m - 2 Tile_Bits middle bits
};

constexpr int Tile_Bits = 4;

int Reverse_Bits(int v, int bits) {
    int out = 0;
    for (int b = 0; b < bits; ++b)
        if (v & (1 << b)) out |= 1 << (bits - 1 - b);
    return out;
}

Split_Radix_Tables Build_Tables(int m) {
    const int n = 1 << m;
    Split_Radix_Tables t;
    int span = 2 * n;
    for (int stage = 1; stage <= m - 1; ++stage) {
        span /= 2;
        Split_Radix_Tables::Stage_Table st;
        st.quarter = span / 4;
        st.cc1.resize(st.quarter + 1);
        st.ss1.resize(st.quarter + 1);
        st.cc3.resize(st.quarter + 1);
        st.ss3.resize(st.quarter + 1);
        const float e = 6.2831855f / static_cast<float>(span);
        for (int j = 1; j <= st.quarter; ++j) {
            const float a = static_cast<float>(j - 1) * e;
            Sin_Cos(a, st.ss1[j], st.cc1[j]);
            Sin_Cos(3.0f * a, st.ss3[j], st.cc3[j]);
        }
        for (int is = 1, id = 2 * span; is < n; is = 2 * id - span + 1, id *= 4)
            for (int i0 = is; i0 <= n - 1; i0 += id) st.starts.push_back(i0);
        t.stages.push_back(std::move(st));
    }
    // The exchanges of the classic in-place bit reversal, applied to the
    // identity: the output then reads its elements straight from the work
    // arrays in natural order, with no scattered exchanges per call.
    if (m >= 2 * Tile_Bits) {
        for (int v = 0; v < (1 << Tile_Bits); ++v) t.rev_tile.push_back(Reverse_Bits(v, Tile_Bits));
        for (int v = 0; v < (1 << (m - 2 * Tile_Bits)); ++v)
            t.rev_mid.push_back(Reverse_Bits(v, m - 2 * Tile_Bits));
        return t;
    }
    t.order.resize(n + 1);
    for (int i = 0; i <= n; ++i) t.order[i] = i;
    for (int i = 1, j = 1; i <= n - 1; ++i) {
        if (i < j) std::swap(t.order[i], t.order[j]);
        int k = n / 2;
        while (k < j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    return t;
}

const Split_Radix_Tables& Tables(int m) {
    static std::array<std::once_flag, 21> once;
    static std::array<std::unique_ptr<const Split_Radix_Tables>, 21> tables;
    std::call_once(once[m], [m] { tables[m] = std::make_unique<const Split_Radix_Tables>(Build_Tables(m)); });
    return *tables[m];
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
using LTCX_Lanes::Lanes8;
using LTCX_Lanes::Load8;
using LTCX_Lanes::Shuffle;

// Rows r[0..7] become columns, in place.
[[gnu::always_inline]] inline void Transpose8(Lanes8* r) {
    Lanes8 t[8], u[8];
    for (int q = 0; q < 4; ++q) {
        t[2 * q] = Shuffle<0, 8, 1, 9, 4, 12, 5, 13>(r[2 * q], r[2 * q + 1]);
        t[2 * q + 1] = Shuffle<2, 10, 3, 11, 6, 14, 7, 15>(r[2 * q], r[2 * q + 1]);
    }
    for (int h = 0; h < 2; ++h) {
        u[4 * h] = Shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t[4 * h], t[4 * h + 2]);
        u[4 * h + 1] = Shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t[4 * h], t[4 * h + 2]);
        u[4 * h + 2] = Shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t[4 * h + 1], t[4 * h + 3]);
        u[4 * h + 3] = Shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t[4 * h + 1], t[4 * h + 3]);
    }
    for (int q = 0; q < 4; ++q) {
        r[q] = Shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u[q], u[q + 4]);
        r[q + 4] = Shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u[q], u[q + 4]);
    }
}

// Element j + 1 of the work arrays is output rev(j), rev the m-bit
// reversal; the inverse takes (x r, -y r) with r = 1/n. With j = (hi, mid,
// lo), rev(j) = (rev lo, rev mid, rev hi): for each mid, the 16 x 16 tile
// of (hi, lo) is read in rows of hi = rev c and transposed by blocks of 8 x
// 8, so that row lo of the result is output row rev lo, columns c in order,
// written 8 adjacent values at a time (writing straight through would hit
// 16 lines a power of two apart). Only moves and the same scaling: the
// same bits as element by element.
template <bool Inverse>
[[gnu::always_inline]] inline void Reorder(std::span<Complex> array, int m, const Split_Radix_Tables& tab,
                                           const float* xs, const float* ys, float r) {
    const int n = 1 << m;
    if (m >= 2 * Tile_Bits) {
        constexpr int tile = 1 << Tile_Bits;
        static_assert(tile == 16);
        const int* rq = tab.rev_tile.data();
        const int* rmid = tab.rev_mid.data();
        const int mid_bits = m - 2 * Tile_Bits;
        const int row_shift = m - Tile_Bits;
        float* out = reinterpret_cast<float*>(array.data());
        for (int b = 0; b < (1 << mid_bits); ++b) {
            const int jb = (b << Tile_Bits) + 1, kb = rmid[b] << Tile_Bits;
            for (int q = 0; q < 2; ++q)      // columns c = 8q .. 8q + 7
                for (int p = 0; p < 2; ++p) {  // rows lo = 8p .. 8p + 7
                    Lanes8 x[8], y[8];
                    for (int c = 0; c < 8; ++c) {
                        const int j = (rq[8 * q + c] << row_shift) + jb + 8 * p;
                        x[c] = Load8(xs + j);
                        y[c] = Load8(ys + j);
                    }
                    Transpose8(x);
                    Transpose8(y);
                    for (int l = 0; l < 8; ++l) {
                        Lanes8 re = x[l], im = y[l];
                        if constexpr (Inverse) {
                            re = re * r;
                            im = -im * r;
                        }
                        const Lanes8 z0 = Shuffle<0, 8, 1, 9, 2, 10, 3, 11>(re, im);
                        const Lanes8 z1 = Shuffle<4, 12, 5, 13, 6, 14, 7, 15>(re, im);
                        float* o = out + 2 * ((rq[8 * p + l] << row_shift) + kb + 8 * q);
                        std::memcpy(o, &z0, sizeof z0);
                        std::memcpy(o + 8, &z1, sizeof z1);
                    }
                }
        }
    } else {
        const int* order = tab.order.data();
        for (int i = 1; i <= n; ++i) {
            const float x = xs[order[i]], y = ys[order[i]];
            array[i - 1] = Inverse ? Complex(x * r, -y * r) : Complex(x, y);
        }
    }
}
#pragma GCC diagnostic pop

// One L-shaped butterfly: the four elements of one angle in the quarters
// of a block.
// T is a float or a short vector of floats (butterflies side by side, each
// lane with the operations of the float form).
template <class T>
[[gnu::always_inline]] inline void Butterfly(T& x0, T& x1, T& x2, T& x3, T& y0, T& y1, T& y2, T& y3, T cc1, T ss1,
                                             T cc3, T ss3) {
    T r1 = x0 - x2;
    x0 += x2;
    T r2 = x1 - x3;
    x1 += x3;
    T s1 = y0 - y2;
    y0 += y2;
    T s2 = y1 - y3;
    y1 += y3;
    const T s3 = r1 - s2;
    r1 += s2;
    s2 = r2 - s1;
    r2 += s1;
    x2 = r1 * cc1 - s2 * ss1;
    y2 = -s2 * cc1 - r1 * ss1;
    x3 = s3 * cc3 + r2 * ss3;
    y3 = r2 * cc3 - s3 * ss3;
}

// The butterflies of one L-shaped block of a stage: elements first ..
// first + span - 1 (from 1). The index sets of angle j are those of j = 1
// shifted by j - 1, and no two butterflies of a stage share an element; so
// the block runs with j innermost (contiguous, vectorisable).
[[gnu::always_inline]] inline void L_Block(float* xs, float* ys, const Split_Radix_Tables::Stage_Table& st,
                                           int first, int n) {
    const int quarter = st.quarter;
    const float* cc1 = st.cc1.data();
    const float* ss1 = st.ss1.data();
    const float* cc3 = st.cc3.data();
    const float* ss3 = st.ss3.data();
    const int last_j = std::min(quarter, n - first);  // i0 = first + j - 1 <= n - 1
    float* x0 = xs + first - 1;
    float* y0 = ys + first - 1;
    float* x1 = x0 + quarter;
    float* y1 = y0 + quarter;
    float* x2 = x1 + quarter;
    float* y2 = y1 + quarter;
    float* x3 = x2 + quarter;
    float* y3 = y2 + quarter;
#pragma omp simd
    for (int j = 1; j <= last_j; ++j)
        Butterfly(x0[j], x1[j], x2[j], x3[j], y0[j], y1[j], y2[j], y3[j], cc1[j], ss1[j], cc3[j], ss3[j]);
}

// Two and four floats side by side.
using Lanes2 = float __attribute__((vector_size(8)));
using Lanes4 = float __attribute__((vector_size(16)));

// A stage of quarter Q (1, 2 or 4): the angles read once, the blocks
// unrolled; for Q = 2 and 4 the Q butterflies of a block run as one vector
// butterfly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <int Q>
[[gnu::always_inline]] inline void Short_Stage(float* xs, float* ys,
                                               const Split_Radix_Tables::Stage_Table& st) {
    if constexpr (Q == 1) {
        const float c1 = st.cc1[1], s1 = st.ss1[1], c3 = st.cc3[1], s3 = st.ss3[1];
        for (int first : st.starts) {
            float* x = xs + first;
            float* y = ys + first;
            Butterfly(x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3], c1, s1, c3, s3);
        }
    } else {
        using V = std::conditional_t<Q == 2, Lanes2, Lanes4>;
        static_assert(sizeof(V) == sizeof(float) * Q);
        V c1, s1, c3, s3;
        std::memcpy(&c1, st.cc1.data() + 1, sizeof c1);
        std::memcpy(&s1, st.ss1.data() + 1, sizeof s1);
        std::memcpy(&c3, st.cc3.data() + 1, sizeof c3);
        std::memcpy(&s3, st.ss3.data() + 1, sizeof s3);
        for (int first : st.starts) {
            float* x = xs + first;
            float* y = ys + first;
            V v[8];
            for (int q = 0; q < 4; ++q) {
                std::memcpy(&v[q], x + q * Q, sizeof(V));
                std::memcpy(&v[4 + q], y + q * Q, sizeof(V));
            }
            Butterfly(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], c1, s1, c3, s3);
            for (int q = 0; q < 4; ++q) {
                std::memcpy(x + q * Q, &v[q], sizeof(V));
                std::memcpy(y + q * Q, &v[4 + q], sizeof(V));
            }
        }
    }
}
#pragma GCC diagnostic pop

// The whole transform of length n = 2^m on xs(1..n), ys(1..n) stage by
// stage, then the closing two-point butterflies.
[[gnu::always_inline]] inline void Stages(float* xs, float* ys, const Split_Radix_Tables& tab, int n) {
    for (const auto& st : tab.stages) {
        // The short stages have many small blocks: their angles are held
        // for the whole stage and each block is unrolled.
        switch (st.quarter) {
            case 1:
                Short_Stage<1>(xs, ys, st);
                break;
            case 2:
                Short_Stage<2>(xs, ys, st);
                break;
            case 4:
                Short_Stage<4>(xs, ys, st);
                break;
            default:
                for (int first : st.starts) L_Block(xs, ys, st, first, n);
        }
    }
    for (int is = 1, id = 4; is < n; is = 2 * id - 1, id *= 4) {
        for (int i0 = is; i0 <= n; i0 += id) {
            if (i0 + 1 > n) break;
            const float x = xs[i0], y = ys[i0];
            xs[i0] = x + xs[i0 + 1];
            xs[i0 + 1] = x - xs[i0 + 1];
            ys[i0] = y + ys[i0 + 1];
            ys[i0 + 1] = y - ys[i0 + 1];
        }
    }
}

// Blocks of 2^Leaf_Bits elements (two arrays of 16 kB) stay in the
// first-level cache through all their stages.
constexpr int Leaf_Bits = 11;

// The blocks of a stage are aligned to their span, and a block of the next
// stage lies inside one of them or outside them all. So the transform may go
// depth first: the block of span 2^k at offset f, then its half and its two
// quarters, each element getting the same operations in the same order as
// stage by stage (the same bits). Below Leaf_Bits a block is a transform of
// its own length on its own elements. Built for AVX2 beside the baseline,
// like the transform that calls it.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void Block(float* xs, float* ys, const Split_Radix_Tables& tab, int m, int f, int k,
           const Split_Radix_Tables* const* leaf) {
    if (k <= Leaf_Bits) {
        if (k >= 1) Stages(xs + f, ys + f, *leaf[k], 1 << k);
        return;
    }
    const int span = 1 << k;
    L_Block(xs, ys, tab.stages[std::size_t(m - k)], f + 1, 1 << m);
    Block(xs, ys, tab, m, f, k - 1, leaf);
    Block(xs, ys, tab, m, f + span / 2, k - 2, leaf);
    Block(xs, ys, tab, m, f + 3 * span / 4, k - 2, leaf);
}

// The real and imaginary parts of n complex values into x and y (y
// negated for the inverse), eight values at a time.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline void Split_Parts(const float* __restrict in, int n, bool inverse,
                                               float* __restrict x, float* __restrict y) {
    const float sign = inverse ? -1.0f : 1.0f;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Lanes8 a, b;
        std::memcpy(&a, in + 2 * i, sizeof a);
        std::memcpy(&b, in + 2 * i + 8, sizeof b);
        const Lanes8 re = Shuffle<0, 2, 4, 6, 8, 10, 12, 14>(a, b);
        const Lanes8 im = Shuffle<1, 3, 5, 7, 9, 11, 13, 15>(a, b) * sign;
        std::memcpy(x + i, &re, sizeof re);
        std::memcpy(y + i, &im, sizeof im);
    }
    for (; i < n; ++i) {
        x[i] = in[2 * i];
        y[i] = in[2 * i + 1] * sign;
    }
}
#pragma GCC diagnostic pop

// The transform proper on a length 2^m (m >= 1); an AVX2 build beside the
// baseline, chosen at load time (no fused multiply-adds: the same bits).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void Split_Radix_Pass(std::span<Complex> array, int m, bool inverse, const Split_Radix_Tables& tab,
                      const Split_Radix_Tables* const* leaf, float* xs, float* ys) {
    const int n = static_cast<int>(array.size());
    Split_Parts(reinterpret_cast<const float*>(array.data()), n, inverse, xs + 1, ys + 1);
    if (m <= Leaf_Bits)
        Stages(xs, ys, tab, n);
    else
        Block(xs, ys, tab, m, 0, m, leaf);
    const float r = inverse ? 1.0f / static_cast<float>(n) : 1.0f;
    if (inverse)
        Reorder<true>(array, m, tab, xs, ys, r);
    else
        Reorder<false>(array, m, tab, xs, ys, r);
}

// The tables and the work space are made here, outside the clones: GCC
// takes a call to a function of target clones for one that cannot throw
// (an exception leaving it ends the process), and memory refused must
// reach the caller's handler.
void Split_Radix(std::span<Complex> array, int m, bool inverse) {
    const int n = static_cast<int>(array.size());
    const Split_Radix_Tables& tab = Tables(m);
    std::array<const Split_Radix_Tables*, Leaf_Bits + 1> leaf{};
    if (m > Leaf_Bits)
        for (int k = 1; k <= Leaf_Bits; ++k) leaf[std::size_t(k)] = &Tables(k);
    // 1-based work arrays, as the butterfly indexing reads, in one buffer
    // kept per thread so that repeated calls do not allocate. Element 1 of
    // each starts a cache line, and the two lie 2 kB + 64 B apart modulo 4
    // kB, so that a load from one never waits on a store to the same offset
    // of the other (4 kB aliasing).
    thread_local std::vector<float> work;
    const std::size_t stride = (static_cast<std::size_t>(n) + 16) / 16 * 16 + 528;
    if (work.size() < 2 * stride + 32) work.resize(2 * stride + 32);
    const std::size_t misalign = (reinterpret_cast<std::uintptr_t>(work.data()) / sizeof(float)) % 16;
    float* xs = work.data() + (31 - misalign) % 16;
    float* ys = xs + stride;
    Split_Radix_Pass(array, m, inverse, tab, leaf.data(), xs, ys);
    if (n > (1 << 18)) work = {};  // very long lengths give their work space back
}

}  // namespace

void Split_Radix_FFT(std::span<Complex> array, std::string_view inv, int* err) {
    const int m = Power_Of_Two(array.size());
    if (err) *err = m == 0 ? 1 : 0;
    if (m == 0) return;  // outside the domain: data unchanged
    Split_Radix(array, m, Is_Inverse(inv));
}

std::vector<Complex> Split_Radix_FFT_Copy(std::span<const Complex> array, std::string_view inv) {
    std::vector<Complex> out(array.begin(), array.end());
    const int m = Power_Of_Two(out.size());
    if (m != 0) Split_Radix(out, m, Is_Inverse(inv));
    return out;
}

namespace {

// Transform of the product of the transforms of a and b, back in a.
void Convolve_Transforms(std::vector<Complex>& a, std::vector<Complex>& b) {
    Split_Radix_FFT(a);
    Split_Radix_FFT(b);
    for (std::size_t k = 0; k < a.size(); ++k) {
        const Complex x = a[k], y = b[k];
        a[k] = Complex(x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real());
    }
    Split_Radix_FFT(a, "INV");
}

}  // namespace

std::vector<float> Convolve_Sampled(const Profile_Function& f, std::span<const float> pf,
                                    const Profile_Function& g, std::span<const float> pg,
                                    const Sample_Interval_Type& interval) {
    const int np = interval.np;
    std::vector<float> result(static_cast<std::size_t>(std::max(np, 0)), 0.0f);
    if (Power_Of_Two(static_cast<std::size_t>(std::max(np, 0))) == 0) return result;
    const float step = (interval.high - interval.low) / static_cast<float>(np - 1);
    const int h = np / 2;
    auto x = [&](int i) { return interval.low + static_cast<float>(i - 1) * step; };

    std::vector<Complex> A(np), B(np);
    for (int i = 1; i <= h; ++i) A[h + i - 1] = f(x(i), pf);
    for (int i = h + 1; i <= np; ++i) A[i - h - 1] = f(x(i), pf);
    for (int i = 1; i <= np; ++i) B[i - 1] = g(x(i), pg);
    Convolve_Transforms(A, B);

    result[0] = A[0].real();
    for (int i = 2; i <= np; ++i) result[i - 1] = 0.5f * (A[i - 2].real() + A[i - 1].real());
    float sum = 0.0f;
    for (float v : result) sum += v;
    const float area = step * sum;
    if (area == 0.0f || !std::isfinite(area)) return std::vector<float>(result.size(), 0.0f);
    for (float& v : result) v /= area;
    return result;
}

std::vector<float> Convolve_Padded(const Profile_Function& f, std::span<const float> pf,
                                   const Profile_Function& g, std::span<const float> pg, float ext,
                                   int npts) {
    if (npts < 1) return {};
    std::vector<float> result(npts, 0.0f);
    if (pf.empty()) return result;
    int nf = 2;
    while (nf < npts && nf < (1 << 20)) nf *= 2;
    const float c = pf[0] * ext;
    const float step = 2.0f * c / static_cast<float>(nf - 1);
    std::vector<float> xf(nf);
    for (int k = 1; k <= nf; ++k) xf[k - 1] = -c + static_cast<float>(k - 1) * step;

    std::vector<Complex> A(nf), B(nf);
    const int half = nf / 2;
    for (int k = 1; k <= half; ++k) A[half + k - 1] = f(xf[k - 1], pf);
    for (int k = half + 1; k <= nf; ++k) A[k - half - 1] = f(xf[k - 1], pf);
    for (int k = 1; k <= nf; ++k) B[k - 1] = g(xf[k - 1], pg);
    Convolve_Transforms(A, B);  // C in A

    std::vector<Complex> S(nf);
    S[0] = A[0];
    for (int k = 1; k <= nf - 1; ++k) S[k] = 0.5f * (A[k - 1] + A[k]);
    float sum = 0.0f;
    for (const Complex& v : S) sum += v.real();
    const float area = step * sum;
    if (area == 0.0f || !std::isfinite(area)) return result;
    for (Complex& v : S) v /= area;

    if (nf == npts) {
        for (int k = 0; k < npts; ++k) result[k] = S[k].real();
        return result;
    }
    result[npts - 1] = S[nf - 1].real();
    if (npts > 1) {
        const float hp = 2.0f * c / static_cast<float>(npts - 1);
        int t = 1;
        for (int i = 1; i <= npts - 1; ++i) {
            const float x = -c + static_cast<float>(i - 1) * hp;
            while (t < nf - 1 && xf[t] < x) ++t;  // first t with xf(t + 1) >= x
            result[i - 1] = S[t - 1].real() + (x - xf[t - 1]) * (S[t].real() - S[t - 1].real()) / step;
        }
    }
    return result;
}

}  // namespace LTCX_FFT
