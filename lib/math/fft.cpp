// General mixed-radix transform: factor list, passes over one dimension,
// the multidimensional driver and the generic FFT.
#include "math/fft.hpp"

#include "math/fft_lines.hpp"
#include "math/fft_transpose.hpp"
#include "math/threads.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>
#include <utility>

#if defined(__clang__)
// Clang keeps the twiddled radix-5 loop scalar (its cost model declines the
// interleaved form) and says so in every build; the arithmetic, and so the
// result, is the same either way.
#pragma clang diagnostic ignored "-Wpass-failed"
#endif

namespace LTCX_FFT {

namespace {

// Plain complex product: std::complex<float> multiplication goes through the
// Annex G NaN recovery, which is far slower than the butterflies need.
inline Complex Mul(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Work arrays of one pass; allocation failures become a status instead of
// an exception (and the testing seam can provoke one).
template <class T>
bool Allocate(std::vector<T>& v, std::size_t n) {
    if (FFT_Fail_Allocation_At > 0 && --FFT_Fail_Allocation_At == 0) return false;
    try {
        if (v.size() < n) v.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

int Report(int code, int* status) {
    if (status) *status = code;
    return code;
}

// What the stages of one length need, built once for a length and a
// direction: the radices, the twiddles exp(s 2 pi i j / n) (j = 0 .. n-1)
// and, for each stage of a general odd radix p, the cosines and sines of
// the multiples of 2 pi / p.
struct Pass_Plan {
    int n = 0;
    bool inverse = false;
    std::vector<int> radices, one_line;  // for batches of lines, for one line alone
    std::vector<Complex> twiddle;
    std::vector<float> trig;                        // per such stage: p cosines, then p sines
    std::vector<int> trig_at, one_line_trig_at;     // per stage: where its cosines start in trig
    int maxf = 0;                                   // the largest radix
};

// The buffers of one thread: two of n x Batch values for the stages, and
// the sums and differences of a general odd radix.
struct Lane_Work {
    Complex* line = nullptr;
    Complex* other = nullptr;
    Complex* sums = nullptr;
    Complex* diffs = nullptr;
};

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define LTCX_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LTCX_FFT_CLONES
#endif

// y = z w, or z itself where the twiddle is one (exactly the product's
// value for any finite z, without its arithmetic).
template <bool Twiddled>
[[gnu::always_inline]] inline void Turn(float* y, float zr, float zi, float wr, float wi) {
    if constexpr (Twiddled) {
        y[0] = zr * wr - zi * wi;
        y[1] = zr * wi + zi * wr;
    } else {
        y[0] = zr;
        y[1] = zi;
    }
}

// One radix-4 butterfly: inputs at x, x + sm2, x + 2 sm2, x + 3 sm2 (re, im
// pairs), outputs times their twiddles at y0 .. y3.
template <bool Tw = true>
[[gnu::always_inline]] inline void Radix_4(const float* x, std::ptrdiff_t sm2, float* y0, float* y1, float* y2,
                                           float* y3, float w1r, float w1i, float w2r, float w2i, float w3r,
                                           float w3i, float sign) {
    const float ar = x[0], ai = x[1];
    const float br = x[sm2], bi = x[sm2 + 1];
    const float cr = x[2 * sm2], ci = x[2 * sm2 + 1];
    const float dr = x[3 * sm2], di = x[3 * sm2 + 1];
    const float t0r = ar + cr, t0i = ai + ci, t1r = ar - cr, t1i = ai - ci;
    const float t2r = br + dr, t2i = bi + di;
    const float t3r = -sign * (bi - di), t3i = sign * (br - dr);  // sign i (b - d)
    const float x1r = t1r + t3r, x1i = t1i + t3i;
    const float x2r = t0r - t2r, x2i = t0i - t2i;
    const float x3r = t1r - t3r, x3i = t1i - t3i;
    y0[0] = t0r + t2r;
    y0[1] = t0i + t2i;
    Turn<Tw>(y1, x1r, x1i, w1r, w1i);
    Turn<Tw>(y2, x2r, x2i, w2r, w2i);
    Turn<Tw>(y3, x3r, x3i, w3r, w3i);
}

// A four-point transform with exponent sign s: (a, b, c, d) -> Y0 = a + b
// + c + d, Y1 = (a - c) + s i (b - d), Y2 = (a + c) - (b + d), Y3 = (a - c)
// - s i (b - d).
struct Four {
    float r0, i0, r1, i1, r2, i2, r3, i3;
};
[[gnu::always_inline]] inline Four DFT_4(float ar, float ai, float br, float bi, float cr, float ci, float dr,
                                         float di, float s) {
    const float t0r = ar + cr, t0i = ai + ci, t1r = ar - cr, t1i = ai - ci;
    const float t2r = br + dr, t2i = bi + di;
    const float t3r = -s * (bi - di), t3i = s * (br - dr);
    return {t0r + t2r, t0i + t2i, t1r + t3r, t1i + t3i, t0r - t2r, t0i - t2i, t1r - t3r, t1i - t3i};
}

// One radix-8 butterfly: inputs at x + r sm2 (r = 0 .. 7), the eight-point
// transform with exponent sign `sign`, output r times its twiddle
// (w1 .. w7) at y + r q2: the four-point transforms of the even and the
// odd inputs, the odd ones turned by the eighth roots of one.
template <bool Tw>
[[gnu::always_inline]] inline void Radix_8(const float* x, std::ptrdiff_t sm2, float* y, std::ptrdiff_t q2,
                                           const float (&w)[14], float sign) {
    constexpr float h = 0.70710678118654752f;  // sqrt(1/2)
    const Four e = DFT_4(x[0], x[1], x[2 * sm2], x[2 * sm2 + 1], x[4 * sm2], x[4 * sm2 + 1], x[6 * sm2],
                         x[6 * sm2 + 1], sign);
    const Four o = DFT_4(x[sm2], x[sm2 + 1], x[3 * sm2], x[3 * sm2 + 1], x[5 * sm2], x[5 * sm2 + 1], x[7 * sm2],
                         x[7 * sm2 + 1], sign);
    // The odd ones times exp(s 2 pi i k / 8), k = 1, 2, 3.
    const float o1r = h * (o.r1 - sign * o.i1), o1i = h * (o.i1 + sign * o.r1);
    const float o2r = -sign * o.i2, o2i = sign * o.r2;
    const float o3r = -h * (o.r3 + sign * o.i3), o3i = h * (sign * o.r3 - o.i3);
    const auto put = [&](int r, float zr, float zi) __attribute__((always_inline)) {
        Turn<Tw>(y + r * q2, zr, zi, w[2 * (r - 1)], w[2 * (r - 1) + 1]);
    };
    y[0] = e.r0 + o.r0;
    y[1] = e.i0 + o.i0;
    put(1, e.r1 + o1r, e.i1 + o1i);
    put(2, e.r2 + o2r, e.i2 + o2i);
    put(3, e.r3 + o3r, e.i3 + o3i);
    put(4, e.r0 - o.r0, e.i0 - o.i0);
    put(5, e.r1 - o1r, e.i1 - o1i);
    put(6, e.r2 - o2r, e.i2 - o2i);
    put(7, e.r3 - o3r, e.i3 - o3i);
}

// One self-sorting (Stockham) stage of radix p: reads cur, writes out in
// the order that leaves the final stage in natural order. The data hold
// `batch` lines interleaved (element e of line b at e * batch + b), so a
// stage of stride s on each line is one stage of stride s * batch here
// whose twiddles still step by s: the arithmetic of every element is that
// of a single line, and the loop over q is long enough to vectorise.
// Raw floats, so that the loops over q vectorise.
// Butterflies j0 .. j1 - 1 of the stage; Tw false for the first alone,
// whose twiddles are all one.
template <bool Tw>
[[gnu::always_inline]] inline void Stage_Body(const Complex* cur, Complex* out, int len, int s, int batch, int p,
                                              float sign, const Pass_Plan& plan, const float* trig,
                                              const Lane_Work& w, int j0, int j1) {
    const int m = len / p;
    const int sd = s * batch;  // data stride
    const std::ptrdiff_t sm2 = 2 * static_cast<std::ptrdiff_t>(sd) * m;
    const float* tf = reinterpret_cast<const float*>(plan.twiddle.data());
    const float* xf = reinterpret_cast<const float*>(cur);
    float* yf = reinterpret_cast<float*>(out);
    const int q2 = 2 * sd;
    switch (p) {
        case 2:
            for (int j = j0; j < j1; ++j) {
                const std::ptrdiff_t js2 = 2 * static_cast<std::ptrdiff_t>(j) * s;
                const float w1r = tf[js2], w1i = tf[js2 + 1];
                const float* x = xf + static_cast<std::ptrdiff_t>(q2) * j;
                float* y = yf + static_cast<std::ptrdiff_t>(q2) * 2 * j;
                float* y1 = y + q2;
#pragma omp simd
                for (int q = 0; q < q2; q += 2) {
                    const float ar = x[q], ai = x[q + 1], br = x[q + sm2], bi = x[q + sm2 + 1];
                    y[q] = ar + br;
                    y[q + 1] = ai + bi;
                    const float dr = ar - br, di = ai - bi;
                    Turn<Tw>(y1 + q, dr, di, w1r, w1i);
                }
            }
            break;
        case 3: {
            const float s60 = sign * 0.8660254f;
            for (int j = j0; j < j1; ++j) {
                const std::ptrdiff_t js2 = 2 * static_cast<std::ptrdiff_t>(j) * s;
                const float w1r = tf[js2], w1i = tf[js2 + 1], w2r = tf[2 * js2], w2i = tf[2 * js2 + 1];
                const float* x = xf + static_cast<std::ptrdiff_t>(q2) * j;
                float* y = yf + static_cast<std::ptrdiff_t>(q2) * 3 * j;
                float* y1 = y + q2;
                float* y2 = y + 2 * q2;
#pragma omp simd
                for (int q = 0; q < q2; q += 2) {
                    const float ar = x[q], ai = x[q + 1];
                    const float br = x[q + sm2], bi = x[q + sm2 + 1];
                    const float cr = x[q + 2 * sm2], ci = x[q + 2 * sm2 + 1];
                    const float tr = br + cr, ti = bi + ci;
                    const float hr = ar - 0.5f * tr, hi = ai - 0.5f * ti;
                    const float rr = -s60 * (bi - ci), ri = s60 * (br - cr);
                    y[q] = ar + tr;
                    y[q + 1] = ai + ti;
                    const float ur = hr + rr, ui = hi + ri, vr = hr - rr, vi = hi - ri;
                    Turn<Tw>(y1 + q, ur, ui, w1r, w1i);
                    Turn<Tw>(y2 + q, vr, vi, w2r, w2i);
                }
            }
            break;
        }
        case 4: {
            if (sd == 1) {
                // The first stage of a single line: one butterfly per j, so
                // the loop runs over j (the q loop would be of length one).
#pragma omp simd
                for (int j = 0; j < m; ++j) {
                    const float* x = xf + 2 * static_cast<std::ptrdiff_t>(j);
                    float* y = yf + 8 * static_cast<std::ptrdiff_t>(j);
                    const std::ptrdiff_t js2 = 2 * static_cast<std::ptrdiff_t>(j) * s;
                    const float w1r = tf[js2], w1i = tf[js2 + 1];
                    const float w2r = tf[2 * js2], w2i = tf[2 * js2 + 1];
                    const float w3r = tf[3 * js2], w3i = tf[3 * js2 + 1];
                    Radix_4(x, sm2, y, y + 2, y + 4, y + 6, w1r, w1i, w2r, w2i, w3r, w3i, sign);
                }
                break;
            }
            for (int j = j0; j < j1; ++j) {
                const float* x = xf + static_cast<std::ptrdiff_t>(q2) * j;
                float* y = yf + static_cast<std::ptrdiff_t>(q2) * 4 * j;
                const std::ptrdiff_t js2 = 2 * static_cast<std::ptrdiff_t>(j) * s;
                const float w1r = tf[js2], w1i = tf[js2 + 1];
                const float w2r = tf[2 * js2], w2i = tf[2 * js2 + 1];
                const float w3r = tf[3 * js2], w3i = tf[3 * js2 + 1];
                float* y1 = y + q2;
                float* y2 = y + 2 * q2;
                float* y3 = y + 3 * q2;
#pragma omp simd
                for (int q = 0; q < q2; q += 2)
                    Radix_4<Tw>(x + q, sm2, y + q, y1 + q, y2 + q, y3 + q, w1r, w1i, w2r, w2i, w3r, w3i, sign);
            }
            break;
        }
        case 8: {
            for (int j = j0; j < j1; ++j) {
                const std::ptrdiff_t js2 = 2 * static_cast<std::ptrdiff_t>(j) * s;
                float w[14];
                for (int r = 1; r < 8; ++r) {
                    w[2 * (r - 1)] = tf[r * js2];
                    w[2 * (r - 1) + 1] = tf[r * js2 + 1];
                }
                const float* x = xf + static_cast<std::ptrdiff_t>(q2) * j;
                float* y = yf + static_cast<std::ptrdiff_t>(q2) * 8 * j;
#pragma omp simd
                for (int q = 0; q < q2; q += 2) Radix_8<Tw>(x + q, sm2, y + q, q2, w, sign);
            }
            break;
        }
        case 5: {
            const float c1 = 0.309017f, s1 = sign * 0.95105654f;
            const float c2 = c1 * c1 - s1 * s1, s2 = 2.0f * c1 * s1;
            for (int j = j0; j < j1; ++j) {
                const std::ptrdiff_t js2 = 2 * static_cast<std::ptrdiff_t>(j) * s;
                const float w1r = tf[js2], w1i = tf[js2 + 1], w2r = tf[2 * js2], w2i = tf[2 * js2 + 1];
                const float w3r = tf[3 * js2], w3i = tf[3 * js2 + 1], w4r = tf[4 * js2], w4i = tf[4 * js2 + 1];
                const float* x = xf + static_cast<std::ptrdiff_t>(q2) * j;
                float* y = yf + static_cast<std::ptrdiff_t>(q2) * 5 * j;
                float* y1 = y + q2;
                float* y2 = y + 2 * q2;
                float* y3 = y + 3 * q2;
                float* y4 = y + 4 * q2;
#pragma omp simd
                for (int q = 0; q < q2; q += 2) {
                    const float a0r = x[q], a0i = x[q + 1];
                    const float a1r = x[q + sm2], a1i = x[q + sm2 + 1];
                    const float a2r = x[q + 2 * sm2], a2i = x[q + 2 * sm2 + 1];
                    const float a3r = x[q + 3 * sm2], a3i = x[q + 3 * sm2 + 1];
                    const float a4r = x[q + 4 * sm2], a4i = x[q + 4 * sm2 + 1];
                    const float t1r = a1r + a4r, t1i = a1i + a4i, t2r = a2r + a3r, t2i = a2i + a3i;
                    const float d1r = a1r - a4r, d1i = a1i - a4i, d2r = a2r - a3r, d2i = a2i - a3i;
                    const float r1r = a0r + c1 * t1r + c2 * t2r, r1i = a0i + c1 * t1i + c2 * t2i;
                    const float r2r = a0r + c2 * t1r + c1 * t2r, r2i = a0i + c2 * t1i + c1 * t2i;
                    // i z for z = s1 d1 + s2 d2 and z = s2 d1 - s1 d2
                    const float i1r = -(s1 * d1i + s2 * d2i), i1i = s1 * d1r + s2 * d2r;
                    const float i2r = -(s2 * d1i - s1 * d2i), i2i = s2 * d1r - s1 * d2r;
                    y[q] = a0r + t1r + t2r;
                    y[q + 1] = a0i + t1i + t2i;
                    const float u1r = r1r + i1r, u1i = r1i + i1i, u2r = r2r + i2r, u2i = r2i + i2i;
                    const float u3r = r2r - i2r, u3i = r2i - i2i, u4r = r1r - i1r, u4i = r1i - i1i;
                    Turn<Tw>(y1 + q, u1r, u1i, w1r, w1i);
                    Turn<Tw>(y2 + q, u2r, u2i, w2r, w2i);
                    Turn<Tw>(y3 + q, u3r, u3i, w3r, w3i);
                    Turn<Tw>(y4 + q, u4r, u4i, w4r, w4i);
                }
            }
            break;
        }
        default: {
            // General odd factor: the sums and differences of symmetric pairs,
            // then each output pair (k, p - k) as accumulated products.
            const Complex* tw = plan.twiddle.data();
            const int half = (p - 1) / 2;
            const float* cp = trig;
            const float* sp = trig + p;
            Complex* sums = w.sums;
            Complex* diffs = w.diffs;
            const std::ptrdiff_t sm = static_cast<std::ptrdiff_t>(sd) * m;
            for (int j = 0; j < m; ++j) {
                const Complex* x = cur + static_cast<std::ptrdiff_t>(sd) * j;
                Complex* y = out + static_cast<std::ptrdiff_t>(sd) * p * j;
                for (int q = 0; q < sd; ++q) {
                    const Complex a0 = x[q];
                    Complex total = a0;
                    for (int r = 1; r <= half; ++r) {
                        const Complex u = x[q + r * sm], v = x[q + (p - r) * sm];
                        sums[r] = u + v;
                        diffs[r] = u - v;
                        total += sums[r];
                    }
                    y[q] = total;
                    for (int k = 1; k <= half; ++k) {
                        float re = a0.real(), im = a0.imag(), dre = 0.0f, dim = 0.0f;
                        int idx = 0;
                        for (int r = 1; r <= half; ++r) {
                            idx += k;
                            if (idx >= p) idx -= p;
                            re += cp[idx] * sums[r].real();
                            im += cp[idx] * sums[r].imag();
                            dre += sp[idx] * diffs[r].real();
                            dim += sp[idx] * diffs[r].imag();
                        }
                        // i * (dre + i dim) = -dim + i dre
                        y[q + k * sd] = Mul(Complex(re - dim, im + dre), tw[j * k * s]);
                        y[q + (p - k) * sd] = Mul(Complex(re + dim, im - dre), tw[j * (p - k) * s]);
                    }
                }
            }
            break;
        }
    }
}

// One stage: its first butterflies without their twiddles (all one) for
// the radices written out; the last stage has no others.
LTCX_FFT_CLONES void Stage(const Complex* cur, Complex* out, int len, int s, int batch, int p, float sign,
                           const Pass_Plan& plan, const float* trig, const Lane_Work& w) {
    const int m = len / p;
    if (p == 2 || p == 3 || p == 5 || p == 8 || (p == 4 && s * batch > 1)) {
        Stage_Body<false>(cur, out, len, s, batch, p, sign, plan, trig, w, 0, 1);
        if (m > 1) Stage_Body<true>(cur, out, len, s, batch, p, sign, plan, trig, w, 1, m);
    } else {
        Stage_Body<true>(cur, out, len, s, batch, p, sign, plan, trig, w, 0, m);
    }
}

}  // namespace

FFT_Factors FFT_Factorize(int n) {
    FFT_Factors out;
    std::vector<int>& f = out.factors;
    if (n < 2) return out;
    long long k = n;
    while (k % 16 == 0) {
        f.push_back(4);
        k /= 16;
    }
    for (long long j = 3; j * j <= k; j += 2)
        while (k % (j * j) == 0) {
            f.push_back(static_cast<int>(j));
            k /= j * j;
        }
    if (k <= 4) {
        out.kt = static_cast<int>(f.size());
        if (k != 1) f.push_back(static_cast<int>(k));
    } else {
        if (k % 4 == 0) {
            f.push_back(2);
            k /= 4;
        }
        out.kt = static_cast<int>(f.size());
        // Square-free remainder, each prime once; a remainder with no factor
        // up to its square root is itself prime.
        for (long long j = 2; j <= k; j = (j + 1) / 2 * 2 + 1) {
            if (j * j > k) {
                f.push_back(static_cast<int>(k));
                break;
            }
            if (k % j == 0) {
                f.push_back(static_cast<int>(j));
                k /= j;
            }
        }
    }
    for (int i = out.kt - 1; i >= 0; --i) f.push_back(f[i]);
    return out;
}

std::vector<int> FFT_Pass_Radices(int n, bool one_line) {
    std::vector<int> r;
    if (n < 2) return r;
    int k = n, twos = 0;
    while (k % 2 == 0) k /= 2, ++twos;
    // The power of two in radix 8, ending in one radix 4 or two (an 8 and
    // a 2 would cost a stage of radix 2); a single 2 alone. One line alone
    // in radix 4 and a 2.
    int eights = one_line ? 0 : twos / 3, fours = 0;
    if (one_line) {
        fours = twos / 2;
        if (twos % 2 == 1) r.push_back(2);
    } else if (twos % 3 == 2) {
        fours = 1;
    } else if (twos % 3 == 1) {
        if (eights > 0) --eights, fours = 2;
        else r.push_back(2);
    }
    r.insert(r.end(), std::size_t(eights), 8);
    r.insert(r.end(), std::size_t(fours), 4);
    for (int p = 3; p <= k; p += 2) {
        if (static_cast<long long>(p) * p > k) {
            if (k > 1) r.push_back(k);
            break;
        }
        while (k % p == 0) r.push_back(p), k /= p;
    }
    if (one_line) return r;
    // Batches: the largest radix written out last, whose stage has no
    // twiddles to apply (its butterflies are all the first of their group).
    int last = -1;
    for (int i = 0; i < int(r.size()); ++i)
        if (r[i] <= 8 && r[i] != 7 && (last < 0 || r[i] >= r[last])) last = i;
    if (last >= 0) std::rotate(r.begin() + last, r.begin() + last + 1, r.end());
    return r;
}

namespace {

// Lines transformed together: one gathered row of a batch is 128 bytes, and
// the butterflies run over the whole batch at once.
constexpr int Batch = 16;

// Plans and buffers are kept per thread between calls, so that repeated
// transforms of one shape neither allocate nor rebuild their twiddles;
// very long lengths give theirs back after the call.
constexpr std::size_t Kept_Work_Length = std::size_t{1} << 18;

bool Pass_Shape_Ok(std::size_t size, int ntot, int n, int nspan) {
    return ntot >= 1 && nspan >= n && nspan % n == 0 && ntot % nspan == 0 &&
           size >= static_cast<std::size_t>(ntot);
}

void Make_Twiddles(Complex* twiddle, int n, float sign) {
    // exp(s 2 pi i j / n) as the product of a coarse and a fine rotation,
    // both from the sine: double-precision accuracy for a few hundred sine
    // calls instead of one per entry.
    const double turn = 2.0 * std::numbers::pi / n;
    constexpr int fine = 64;
    std::array<std::complex<double>, fine> small;
    for (int r = 0; r < fine; ++r) small[r] = {std::cos(turn * r), sign * std::sin(turn * r)};
    for (int j0 = 0; j0 < n; j0 += fine) {
        const std::complex<double> coarse(std::cos(turn * j0), sign * std::sin(turn * j0));
        const int count = std::min(fine, n - j0);
        for (int r = 0; r < count; ++r) {
            const std::complex<double>& f = small[r];
            twiddle[j0 + r] = Complex(static_cast<float>(coarse.real() * f.real() - coarse.imag() * f.imag()),
                                      static_cast<float>(coarse.real() * f.imag() + coarse.imag() * f.real()));
        }
    }
}

// The plan of length n (>= 2) in one direction; false when its tables
// cannot be had (the plan is then unusable).
bool Make_Plan(Pass_Plan& plan, int n, bool inverse) {
    plan.n = 0;
    try {
        plan.radices = FFT_Pass_Radices(n);
        plan.one_line = FFT_Pass_Radices(n, true);
        plan.trig_at.assign(plan.radices.size(), 0);
        plan.one_line_trig_at.assign(plan.one_line.size(), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::size_t trig = 0;
    plan.maxf = 0;
    const auto place = [&](const std::vector<int>& radices, std::vector<int>& at) {
        for (std::size_t k = 0; k < radices.size(); ++k) {
            const int p = radices[k];
            plan.maxf = std::max(plan.maxf, p);
            at[k] = static_cast<int>(trig);
            if (p > 5) trig += 2 * static_cast<std::size_t>(p);
        }
    };
    place(plan.radices, plan.trig_at);
    place(plan.one_line, plan.one_line_trig_at);
    if (!Allocate(plan.twiddle, static_cast<std::size_t>(n)) || !Allocate(plan.trig, std::max<std::size_t>(trig, 1)))
        return false;
    const float sign = inverse ? 1.0f : -1.0f;
    Make_Twiddles(plan.twiddle.data(), n, sign);
    const auto fill = [&](const std::vector<int>& radices, const std::vector<int>& at) {
        for (std::size_t k = 0; k < radices.size(); ++k) {
            const int p = radices[k];
            if (p <= 5) continue;
            float* c = plan.trig.data() + at[k];
            const double a = 2.0 * std::numbers::pi / p;
            for (int r = 0; r < p; ++r) {
                c[r] = static_cast<float>(std::cos(a * r));
                c[p + r] = static_cast<float>(sign * std::sin(a * r));
            }
        }
    };
    fill(plan.radices, plan.trig_at);
    fill(plan.one_line, plan.one_line_trig_at);
    plan.n = n;
    plan.inverse = inverse;
    return true;
}

// The calling thread's plans, the one used longest ago replaced first: the
// plans of one call (at most seven) are never replaced by each other.
struct Plan_Cache {
    static constexpr int Slots = 8;
    std::array<Pass_Plan, Slots> plans;
    std::array<unsigned long long, Slots> used{};
    unsigned long long clock = 0;
};
Plan_Cache& Thread_Plans() {
    thread_local Plan_Cache cache;
    return cache;
}

// The plan of n and direction; null when its tables cannot be had.
const Pass_Plan* Plan_For(int n, bool inverse) {
    Plan_Cache& c = Thread_Plans();
    int slot = 0;
    for (int k = 0; k < Plan_Cache::Slots; ++k) {
        if (c.plans[k].n == n && c.plans[k].inverse == inverse) {
            c.used[k] = ++c.clock;
            return &c.plans[k];
        }
        if (c.used[k] < c.used[slot]) slot = k;
    }
    c.used[slot] = ++c.clock;
    if (!Make_Plan(c.plans[slot], n, inverse)) {
        c.plans[slot] = Pass_Plan{};
        return nullptr;
    }
    return &c.plans[slot];
}

void Release_Large_Plans() {
    for (Pass_Plan& p : Thread_Plans().plans)
        if (static_cast<std::size_t>(p.n) > Kept_Work_Length) p = Pass_Plan{};
}

// The buffers of every thread of a call, had on the calling thread before
// the data are touched; each thread's slices apart from the others' by a
// page (Thread_Slice_Floats).
struct Work_Slices {
    std::vector<Complex> lines, sums, diffs;
    std::size_t room = 0, maxf = 0, line_stride = 0, odd_stride = 0;
    Lane_Work For(int thread) {
        const std::size_t t = static_cast<std::size_t>(thread);
        Complex* const own = lines.data() + t * line_stride;
        return {own, own + room, sums.data() + t * odd_stride, diffs.data() + t * odd_stride};
    }
};
Work_Slices& Thread_Slices() {
    thread_local Work_Slices w;
    return w;
}
bool Allocate_Slices(Work_Slices& w, int threads, std::size_t room, int maxf) {
    const std::size_t t = static_cast<std::size_t>(std::max(threads, 1));
    w.room = room;
    w.maxf = static_cast<std::size_t>(std::max(maxf, 1));
    w.line_stride = Thread_Slice_Floats(4 * w.room) / 2;  // two buffers of room values
    w.odd_stride = Thread_Slice_Floats(2 * w.maxf) / 2;
    return Allocate(w.lines, t * w.line_stride) && Allocate(w.sums, t * w.odd_stride) &&
           Allocate(w.diffs, t * w.odd_stride);
}
void Release_If_Large(Work_Slices& w) {
    const std::size_t threads = w.line_stride > 0 ? w.lines.size() / w.line_stride : 0;
    if (threads * w.room > Kept_Work_Length * Batch) w = Work_Slices{};
}

// Every value times the norm factor, on the floats so that it vectorises.
LTCX_FFT_CLONES void Scale_All(Complex* data, long long ntot, float scale) {
    float* f = reinterpret_cast<float*>(data);
    const long long nf = 2 * ntot;
#pragma omp simd
    for (long long i = 0; i < nf; ++i) f[i] *= scale;
}

// A row of a batch times the scale (exact when it is 1); a full one with a
// constant length, so that it becomes a few vector operations.
[[gnu::always_inline]] inline void Scaled_Row(const Complex* from, Complex* to, int batch, float scale) {
    const float* f = reinterpret_cast<const float*>(from);
    float* t = reinterpret_cast<float*>(to);
    if (batch == Batch) {
#pragma omp simd
        for (int b = 0; b < 2 * Batch; ++b) t[b] = f[b] * scale;
    } else {
        for (int b = 0; b < 2 * batch; ++b) t[b] = f[b] * scale;
    }
}
[[gnu::always_inline]] inline void Copy_Row(const Complex* from, Complex* to, int batch) {
    if (batch == Batch)
        std::memcpy(static_cast<void*>(to), from, sizeof(Complex) * Batch);
    else
        std::copy_n(from, batch, to);
}

// Every stage of the plan over `batch` interleaved lines; the result ends
// in cur.
void Run_Stages(Complex*& cur, Complex*& out, int batch, const Pass_Plan& plan, const Lane_Work& w) {
    const float sign = plan.inverse ? 1.0f : -1.0f;
    const std::vector<int>& radices = batch == 1 ? plan.one_line : plan.radices;
    const std::vector<int>& trig_at = batch == 1 ? plan.one_line_trig_at : plan.trig_at;
    int len = plan.n, s = 1;
    for (std::size_t k = 0; k < radices.size(); ++k) {
        const int p = radices[k];
        Stage(cur, out, len, s, batch, p, sign, plan, plan.trig.data() + trig_at[k], w);
        std::swap(cur, out);
        len /= p;
        s *= p;
    }
}

// The lines base[0 .. batch) of plan.n values each, elements `step` apart,
// transformed in place, every value times scale on the way in. A line's
// result does not depend on the other lines of its batch.
LTCX_FFT_CLONES void Transform_Batch(Complex* const* base, int batch, std::ptrdiff_t step, const Pass_Plan& plan, const Lane_Work& w,
                     float scale) {
    const int n = plan.n;
    Complex* cur = w.line;
    Complex* out = w.other;
    if (batch == 1 && step == 1) {
        // One contiguous line: the stages alternate between the array
        // itself and one buffer, so the line is never copied in and, with
        // an even number of stages, never copied out.
        Complex* line = base[0];
        if (scale != 1.0f) Scale_All(line, n, scale);
        cur = line;
        out = w.line;
        Run_Stages(cur, out, 1, plan, w);
        if (cur != line) std::copy_n(cur, n, line);
        return;
    }
    // The batch's lines side by side in memory (a strided dimension) or
    // one after the other (the first dimension): plain block copies.
    const bool adjacent = base[batch - 1] - base[0] == batch - 1;
    const bool stacked = step == 1 && base[batch - 1] - base[0] == static_cast<std::ptrdiff_t>(batch - 1) * n;
    if (batch == 1) {
        for (int j = 0; j < n; ++j) cur[j] = base[0][j * step] * scale;
    } else if (adjacent) {
        for (int j = 0; j < n; ++j) {
            const Complex* row = base[0] + j * step;
            __builtin_prefetch(row + 2 * Batch);
            __builtin_prefetch(row + 2 * Batch + 8);
            Scaled_Row(row, cur + static_cast<std::ptrdiff_t>(j) * batch, batch, scale);
        }
    } else if (stacked) {
        Transpose::Lines_To_Rows(base[0], n, batch, n, cur, batch, scale);
    } else {
        for (int j = 0; j < n; ++j) {
            Complex* row = cur + static_cast<std::ptrdiff_t>(j) * batch;
            for (int b = 0; b < batch; ++b) row[b] = base[b][j * step] * scale;
        }
    }
    Run_Stages(cur, out, batch, plan, w);
    if (batch == 1) {
        for (int j = 0; j < n; ++j) base[0][j * step] = cur[j];
    } else if (adjacent) {
        for (int j = 0; j < n; ++j) Copy_Row(cur + static_cast<std::ptrdiff_t>(j) * batch, base[0] + j * step, batch);
    } else if (stacked) {
        Transpose::Rows_To_Lines(cur, batch, batch, n, base[0], n);
    } else {
        for (int j = 0; j < n; ++j) {
            const Complex* row = cur + static_cast<std::ptrdiff_t>(j) * batch;
            for (int b = 0; b < batch; ++b) base[b][j * step] = row[b];
        }
    }
}

// Work of one pass over ntot values, in simple operations: some ten for a
// value in each stage (a butterfly, a twiddle, the copies).
long Pass_Work_Count(long long ntot, const Pass_Plan& plan) {
    return static_cast<long>(std::min<long long>(ntot * 10 * static_cast<long long>(plan.radices.size() + 1),
                                                 std::numeric_limits<long>::max() / 2));
}

// One pass over the dimension of length plan.n, span nspan, of the flat
// array of ntot values, every value times scale on the way in; the batches
// of lines shared among the threads (the same batches on any count).
void Run_Pass(Complex* data, long long ntot, long long nspan, const Pass_Plan& plan, float scale, int threads,
              Work_Slices& work) {
    const int n = plan.n;
    const long long stride = nspan / n, outer = ntot / nspan, lines = outer * stride;
    const long long batches = (lines + Batch - 1) / Batch;
    threads = static_cast<int>(std::min<long long>(threads, batches));
#pragma omp parallel for num_threads(threads) if (threads > 1) schedule(dynamic, 2)
    for (long long k = 0; k < batches; ++k) {
        const Lane_Work w = work.For(omp_get_thread_num());
        const long long first = k * Batch;
        const int batch = static_cast<int>(std::min<long long>(Batch, lines - first));
        // Lines are numbered o * stride + i; consecutive ones are adjacent in
        // memory for a strided dimension, one span apart for the first.
        std::array<Complex*, Batch> base{};
        for (int b = 0; b < batch; ++b) {
            const long long line = first + b;
            base[static_cast<std::size_t>(b)] = data + (line / stride) * nspan + line % stride;
        }
        Transform_Batch(base.data(), batch, static_cast<std::ptrdiff_t>(stride), plan, w, scale);
    }
}

// A whole 3D array plane by plane (both of its first two lengths while the
// plane is in cache), then its columns in blocks of adjacent ones, every
// value times scale in the first transform; the planes and the blocks
// shared among the threads.
void Run_Planes(Complex* data, const std::array<int, 3>& n, const std::array<const Pass_Plan*, 3>& plans, float scale,
                int threads, Work_Slices& work) {
    const std::ptrdiff_t n1 = n[0], n2 = n[1], n3 = n[2], plane = n1 * n2;
    const bool in_planes = n1 >= 2 || n2 >= 2;
    const float s1 = scale, s2 = n1 >= 2 ? 1.0f : scale, s3 = in_planes ? 1.0f : scale;
    const std::ptrdiff_t columns = (plane + Batch - 1) / Batch;
    // No more threads than there are planes or blocks of columns to share.
    threads = static_cast<int>(std::min<std::ptrdiff_t>(threads, std::max(in_planes ? n3 : 1, n3 >= 2 ? columns : 1)));
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const Lane_Work w = work.For(omp_get_thread_num());
        std::array<Complex*, Batch> base{};
        // Runs of neighbouring planes and blocks (guided), as in Transform_3D.
        if (in_planes) {
#pragma omp for schedule(guided)
            for (std::ptrdiff_t k3 = 0; k3 < n3; ++k3) {
                Complex* p = data + k3 * plane;
                if (n1 >= 2)
                    for (std::ptrdiff_t k2 = 0; k2 < n2; k2 += Batch) {
                        const int batch = static_cast<int>(std::min<std::ptrdiff_t>(Batch, n2 - k2));
                        for (int b = 0; b < batch; ++b) base[static_cast<std::size_t>(b)] = p + (k2 + b) * n1;
                        Transform_Batch(base.data(), batch, 1, *plans[0], w, s1);
                    }
                if (n2 >= 2)
                    for (std::ptrdiff_t k1 = 0; k1 < n1; k1 += Batch) {
                        const int batch = static_cast<int>(std::min<std::ptrdiff_t>(Batch, n1 - k1));
                        for (int b = 0; b < batch; ++b) base[static_cast<std::size_t>(b)] = p + k1 + b;
                        Transform_Batch(base.data(), batch, n1, *plans[1], w, s2);
                    }
            }
        }
        if (n3 >= 2) {
#pragma omp for schedule(guided)
            for (std::ptrdiff_t item = 0; item < columns; ++item) {
                const std::ptrdiff_t c0 = item * Batch;
                const int batch = static_cast<int>(std::min<std::ptrdiff_t>(Batch, plane - c0));
                for (int b = 0; b < batch; ++b) base[static_cast<std::size_t>(b)] = data + c0 + b;
                Transform_Batch(base.data(), batch, plane, *plans[2], w, s3);
            }
        }
    }
}

bool Power_Of_Two_Shape(std::span<const int> dim) {
    for (int e : dim)
        if (e < 1 || (e & (e - 1)) != 0) return false;
    return true;
}

// Each of the r dimensions listed exactly once.
bool Covers_All(const std::vector<int>& list, int r) {
    if (static_cast<int>(list.size()) != r) return false;
    for (int d = 1; d <= r; ++d)
        if (std::count(list.begin(), list.end(), d) != 1) return false;
    return true;
}

// The threads a transform of `work` operations pays for; one inside a
// parallel region (whose threads each transform their own arrays).
int Threads_Of(long work) {
    if (omp_in_parallel() || work < LTCX_Threads::Min_Parallel_Work) return 1;
    return LTCX_Threads::Threads_For(work);
}

}  // namespace

int FFT_Mixed_Radix(std::span<Complex> array, int ntot, int n, int nspan, bool inverse, int* status) {
    if (n < 2) return 0;
    if (!Pass_Shape_Ok(array.size(), ntot, n, nspan)) return Report(FFT_Status_Bad_Shape, status);
    const Pass_Plan* plan = Plan_For(n, inverse);
    if (!plan) return Report(FFT_Status_No_Memory, status);
    const int threads = Threads_Of(Pass_Work_Count(ntot, *plan));
    Work_Slices& work = Thread_Slices();
    const std::size_t room = static_cast<std::size_t>(n) * static_cast<std::size_t>(std::min(ntot / n, Batch));
    if (!Allocate_Slices(work, threads, room, plan->maxf)) return Report(FFT_Status_No_Memory, status);
    Run_Pass(array.data(), ntot, nspan, *plan, 1.0f, threads, work);
    Release_If_Large(work);
    Release_Large_Plans();
    return Report(FFT_Status_Ok, status);
}

int FFT_Multidim(std::span<Complex> array, std::span<const int> dim, std::optional<std::span<const int>> dims,
                 bool inverse, int* status) {
    const int r = static_cast<int>(dim.size());
    std::vector<int> list;
    if (dims) {
        const std::size_t k = std::min(dims->size(), dim.size());
        list.assign(dims->begin(), dims->begin() + static_cast<std::ptrdiff_t>(k));
    } else {
        for (int d = 1; d <= r; ++d) list.push_back(d);
    }
    long long ntot = 1, a = 1;
    for (int e : dim) {
        if (e < 1) return Report(FFT_Status_Bad_Shape, status);
        ntot *= e;
        if (ntot > std::numeric_limits<int>::max()) return Report(FFT_Status_Bad_Shape, status);
    }
    for (int d : list) {
        if (d < 1 || d > r) return Report(FFT_Status_Bad_Shape, status);
        a *= dim[d - 1];
    }
    if (array.size() < static_cast<std::size_t>(ntot)) return Report(FFT_Status_Bad_Shape, status);
    const float scale = std::sqrt(1.0f / static_cast<float>(a));
    const bool whole_3d = r == 3 && Covers_All(list, r);

    // A whole 3D array of power-of-two extents goes through the blocked
    // line kernel (planes in cache, then columns), scaled in its last pass.
    if (whole_3d && Power_Of_Two_Shape(dim)) {
        const std::array<int, 3> n{dim[0], dim[1], dim[2]};
        int m = 0;
        while ((1LL << m) < ntot) ++m;
        const int threads = Threads_Of(static_cast<long>(ntot) * 4 * std::max(m / 2, 1));
        if (FFT_Fail_Allocation_At > 0 && --FFT_Fail_Allocation_At == 0) return Report(FFT_Status_No_Memory, status);
        Transform_3D_Work* w = nullptr;
        try {
            w = &Prepare_3D(n, inverse ? 1 : -1, threads);
        } catch (const std::bad_alloc&) {
            return Report(FFT_Status_No_Memory, status);
        } catch (const std::length_error&) {
            return Report(FFT_Status_No_Memory, status);
        }
        Transform_3D(array.data(), n, w->plans, scale, threads, w->blocks.data());
        Release_Large_3D();
        return Report(FFT_Status_Ok, status);
    }

    // All plans and work space are had before the data are touched, so a
    // failure never leaves a half-transformed array behind.
    std::array<const Pass_Plan*, 7> plans{};
    std::size_t room = 1;
    int maxf = 1;
    long work_count = 0;
    for (int d : list) {
        const int e = dim[d - 1];
        if (e < 2) continue;
        const Pass_Plan* plan = Plan_For(e, inverse);
        if (!plan) return Report(FFT_Status_No_Memory, status);
        plans[static_cast<std::size_t>(d - 1)] = plan;
        room = std::max(room, static_cast<std::size_t>(e) * static_cast<std::size_t>(std::min<long long>(ntot / e, Batch)));
        maxf = std::max(maxf, plan->maxf);
        work_count = std::min(work_count + Pass_Work_Count(ntot, *plan), std::numeric_limits<long>::max() / 2);
    }
    const int threads = Threads_Of(work_count);
    Work_Slices& work = Thread_Slices();
    if (!Allocate_Slices(work, threads, room, maxf)) return Report(FFT_Status_No_Memory, status);

    if (whole_3d) {
        const std::array<int, 3> n{dim[0], dim[1], dim[2]};
        if (ntot == 1)
            array[0] *= scale;
        else
            Run_Planes(array.data(), n, {plans[0], plans[1], plans[2]}, scale, threads, work);
    } else {
        // The scale goes in with the first pass (before any pass when none
        // runs).
        float pending = scale;
        for (int d : list) {
            const int e = dim[d - 1];
            if (e < 2) continue;
            long long nspan = 1;
            for (int k = 0; k < d; ++k) nspan *= dim[k];
            Run_Pass(array.data(), ntot, nspan, *plans[static_cast<std::size_t>(d - 1)], pending, threads, work);
            pending = 1.0f;
        }
        if (pending != 1.0f) Scale_All(array.data(), ntot, pending);
    }
    Release_If_Large(work);
    Release_Large_Plans();
    return Report(FFT_Status_Ok, status);
}

std::vector<Complex> FFT(std::span<const Complex> array, std::span<const int> shape,
                         std::optional<std::span<const int>> dims, bool inverse,
                         std::span<const std::ptrdiff_t> strides) {
    const int r = static_cast<int>(shape.size());
    if (r < 1 || r > 7 || (!strides.empty() && strides.size() != shape.size())) {
        FFT_Alloc_Status = FFT_Status_Bad_Shape;
        return {};
    }
    long long ntot = 1;
    for (int e : shape) {
        if (e < 1 || (ntot *= e) > std::numeric_limits<int>::max()) {
            FFT_Alloc_Status = FFT_Status_Bad_Shape;
            return {};
        }
    }
    std::vector<Complex> result;
    if (!Allocate(result, static_cast<std::size_t>(ntot))) {
        FFT_Alloc_Status = FFT_Status_No_Memory;
        return {};
    }
    if (strides.empty()) {
        if (array.size() < result.size()) {
            FFT_Alloc_Status = FFT_Status_Bad_Shape;
            return {};
        }
        std::copy(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(ntot), result.begin());
    } else {
        // Element by element through the strides; every reached position is
        // checked against the argument's size.
        std::array<int, 7> idx{};
        for (long long flat = 0; flat < ntot; ++flat) {
            std::ptrdiff_t pos = 0;
            for (int d = 0; d < r; ++d) pos += idx[d] * strides[d];
            if (pos < 0 || static_cast<std::size_t>(pos) >= array.size()) {
                FFT_Alloc_Status = FFT_Status_Bad_Shape;
                return {};
            }
            result[flat] = array[pos];
            for (int d = 0; d < r && ++idx[d] == shape[d]; ++d) idx[d] = 0;
        }
    }
    FFT_Multidim(result, shape, dims, inverse, &FFT_Alloc_Status);
    if (FFT_Alloc_Status != 0) return {};
    return result;
}

}  // namespace LTCX_FFT
