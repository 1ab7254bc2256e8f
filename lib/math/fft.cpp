// General mixed-radix transform: factor list, passes over one dimension,
// the multidimensional driver and the generic FFT.
#include "math/fft.hpp"

#include "math/fft_lines.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>
#include <utility>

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

// Work space of one pass, sized from the factor list.
struct Pass_Work {
    std::vector<Complex> twiddle;      // exp(s 2 pi i j / n), j = 0 .. n-1
    std::vector<Complex> line;         // one line of the dimension
    std::vector<Complex> other;        // the second buffer of the self-sorting stages
    std::vector<float> cos_p, sin_p;   // multiples of 2 pi / p for a general odd factor
    std::vector<Complex> sums, diffs;  // symmetric pair sums and differences of that factor
    int twiddle_n = 0;                 // length and direction the twiddles were made for
    bool twiddle_inverse = false;
};

// Work space kept per thread between calls, so that repeated transforms of
// one length neither allocate nor rebuild their twiddles; very long
// lengths give theirs back after the call.
constexpr std::size_t Kept_Work_Length = std::size_t{1} << 18;
Pass_Work& Thread_Work() {
    thread_local Pass_Work work;
    return work;
}
void Release_If_Large(Pass_Work& w) {
    if (w.line.size() > Kept_Work_Length) w = Pass_Work{};
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define LTCX_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LTCX_FFT_CLONES
#endif

// One radix-4 butterfly: inputs at x, x + sm2, x + 2 sm2, x + 3 sm2 (re, im
// pairs), outputs times their twiddles at y0 .. y3.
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
    y1[0] = x1r * w1r - x1i * w1i;
    y1[1] = x1r * w1i + x1i * w1r;
    y2[0] = x2r * w2r - x2i * w2i;
    y2[1] = x2r * w2i + x2i * w2r;
    y3[0] = x3r * w3r - x3i * w3i;
    y3[1] = x3r * w3i + x3i * w3r;
}

// One self-sorting (Stockham) stage of radix p: reads cur, writes out in
// the order that leaves the final stage in natural order. The data hold
// `batch` lines interleaved (element e of line b at e * batch + b), so a
// stage of stride s on each line is one stage of stride s * batch here
// whose twiddles still step by s: the arithmetic of every element is that
// of a single line, and the loop over q is long enough to vectorise.
// Raw floats, so that the loops over q vectorise.
LTCX_FFT_CLONES void Stage(const Complex* cur, Complex* out, int len, int s, int batch, int p, float sign,
                           Pass_Work& w) {
    const int m = len / p;
    const int sd = s * batch;  // data stride
    const std::ptrdiff_t sm2 = 2 * static_cast<std::ptrdiff_t>(sd) * m;
    const float* tf = reinterpret_cast<const float*>(w.twiddle.data());
    const float* xf = reinterpret_cast<const float*>(cur);
    float* yf = reinterpret_cast<float*>(out);
    const int q2 = 2 * sd;
    switch (p) {
        case 2:
            for (int j = 0; j < m; ++j) {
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
                    y1[q] = dr * w1r - di * w1i;
                    y1[q + 1] = dr * w1i + di * w1r;
                }
            }
            break;
        case 3: {
            const float s60 = sign * 0.8660254f;
            for (int j = 0; j < m; ++j) {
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
                    y1[q] = ur * w1r - ui * w1i;
                    y1[q + 1] = ur * w1i + ui * w1r;
                    y2[q] = vr * w2r - vi * w2i;
                    y2[q + 1] = vr * w2i + vi * w2r;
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
            for (int j = 0; j < m; ++j) {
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
                    Radix_4(x + q, sm2, y + q, y1 + q, y2 + q, y3 + q, w1r, w1i, w2r, w2i, w3r, w3i, sign);
            }
            break;
        }
        case 5: {
            const float c1 = 0.309017f, s1 = sign * 0.95105654f;
            const float c2 = c1 * c1 - s1 * s1, s2 = 2.0f * c1 * s1;
            for (int j = 0; j < m; ++j) {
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
                    y1[q] = u1r * w1r - u1i * w1i;
                    y1[q + 1] = u1r * w1i + u1i * w1r;
                    y2[q] = u2r * w2r - u2i * w2i;
                    y2[q + 1] = u2r * w2i + u2i * w2r;
                    y3[q] = u3r * w3r - u3i * w3i;
                    y3[q + 1] = u3r * w3i + u3i * w3r;
                    y4[q] = u4r * w4r - u4i * w4i;
                    y4[q + 1] = u4r * w4i + u4i * w4r;
                }
            }
            break;
        }
        default: {
            // General odd factor: the sums and differences of symmetric pairs,
            // then each output pair (k, p - k) as accumulated products.
            const Complex* tw = w.twiddle.data();
            const int half = (p - 1) / 2;
            const float* cp = w.cos_p.data();
            const float* sp = w.sin_p.data();
            Complex* sums = w.sums.data();
            Complex* diffs = w.diffs.data();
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

namespace {

// Lines transformed together: one gathered row of a batch is 128 bytes, and
// the butterflies run over the whole batch at once.
constexpr int Batch = 16;

// Work space for passes of lengths up to n whose largest factor is maxf,
// allocated once before the data are touched.
// room: values of the largest batch of lines (n * lines in a batch).
bool Allocate_Work(Pass_Work& w, int n, int maxf, std::size_t room) {
    return Allocate(w.twiddle, n) && Allocate(w.line, room) && Allocate(w.other, room) && Allocate(w.cos_p, maxf) &&
           Allocate(w.sin_p, maxf) && Allocate(w.sums, maxf) && Allocate(w.diffs, maxf);
}

std::size_t Batch_Room(int n, long long ntot) {
    return static_cast<std::size_t>(n) * static_cast<std::size_t>(std::min<long long>(ntot / n, Batch));
}

int Largest_Factor(int n) {
    int maxf = 0;
    for (int p : FFT_Factorize(n).factors) maxf = std::max(maxf, p);
    return maxf;
}

bool Pass_Shape_Ok(std::size_t size, int ntot, int n, int nspan) {
    return ntot >= 1 && nspan >= n && nspan % n == 0 && ntot % nspan == 0 &&
           size >= static_cast<std::size_t>(ntot);
}

void Make_Twiddles(Pass_Work& w, int n, float sign) {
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
            w.twiddle[j0 + r] =
                Complex(static_cast<float>(coarse.real() * f.real() - coarse.imag() * f.imag()),
                        static_cast<float>(coarse.real() * f.imag() + coarse.imag() * f.real()));
        }
    }
    w.twiddle_n = n;
    w.twiddle_inverse = sign > 0;
}

// Every value times the norm factor, on the floats so that it vectorises.
LTCX_FFT_CLONES void Scale_All(Complex* data, long long ntot, float scale) {
    float* f = reinterpret_cast<float*>(data);
    const long long nf = 2 * ntot;
#pragma omp simd
    for (long long i = 0; i < nf; ++i) f[i] *= scale;
}

// A row of a batch; a full one with a constant length, so that it becomes
// a few vector moves instead of a library call.
inline void Copy_Row(const Complex* from, Complex* to, int batch) {
    if (batch == Batch)
        std::memcpy(static_cast<void*>(to), from, sizeof(Complex) * Batch);
    else
        std::copy_n(from, batch, to);
}

// One pass over the dimension of length n, span nspan; w is large enough
// for n * Batch values.
void Run_Pass(std::span<Complex> array, int ntot, int n, int nspan, bool inverse, Pass_Work& w) {
    const FFT_Factors fl = FFT_Factorize(n);
    const float sign = inverse ? 1.0f : -1.0f;
    if (w.twiddle_n != n || w.twiddle_inverse != inverse) Make_Twiddles(w, n, sign);

    const int stride = nspan / n;
    const int outer = ntot / nspan;
    const long long lines = static_cast<long long>(outer) * stride;
    int odd_p = 0;  // the general odd factor whose cosines are in cos_p
    std::array<Complex*, Batch> base{};
    // Every stage of the factor list; the result ends in cur.
    auto Run_Stages = [&](Complex*& cur, Complex*& out, int batch) {
        int len = n, s = 1;
        for (int p : fl.factors) {
            if (p > 5 && p != odd_p) {
                const double a = 2.0 * std::numbers::pi / p;
                for (int r = 0; r < p; ++r) {
                    w.cos_p[r] = static_cast<float>(std::cos(a * r));
                    w.sin_p[r] = static_cast<float>(sign * std::sin(a * r));
                }
                odd_p = p;
            }
            Stage(cur, out, len, s, batch, p, sign, w);
            std::swap(cur, out);
            len /= p;
            s *= p;
        }
    };
    // Lines are numbered o * stride + i; consecutive ones are adjacent in
    // memory for a strided dimension, one span apart for the first.
    for (long long first = 0; first < lines; first += Batch) {
        const int batch = static_cast<int>(std::min<long long>(Batch, lines - first));
        for (int b = 0; b < batch; ++b) {
            const long long line = first + b;
            base[b] = array.data() + (line / stride) * nspan + line % stride;
        }
        Complex* cur = w.line.data();
        Complex* out = w.other.data();
        if (batch == 1 && stride == 1) {
            // One contiguous line: the stages alternate between the array
            // itself and one buffer, so the line is never copied in and, with
            // an even number of stages, never copied out.
            cur = base[0];
            out = w.line.data();
            Run_Stages(cur, out, 1);
            if (cur != base[0]) std::copy_n(cur, n, base[0]);
            continue;
        }
        // The batch's lines side by side in memory (a strided dimension) or
        // one after the other (the first dimension): plain block copies.
        const bool adjacent = base[batch - 1] - base[0] == batch - 1;
        const bool stacked = stride == 1 && base[batch - 1] - base[0] == static_cast<std::ptrdiff_t>(batch - 1) * n;
        if (batch == 1) {
            for (int j = 0; j < n; ++j) cur[j] = base[0][static_cast<std::ptrdiff_t>(j) * stride];
        } else if (adjacent) {
            for (int j = 0; j < n; ++j)
                Copy_Row(base[0] + static_cast<std::ptrdiff_t>(j) * stride, cur + static_cast<std::ptrdiff_t>(j) * batch,
                         batch);
        } else if (stacked) {
            for (int b = 0; b < batch; ++b) {
                const Complex* line = base[0] + static_cast<std::ptrdiff_t>(b) * n;
                for (int j = 0; j < n; ++j) cur[static_cast<std::ptrdiff_t>(j) * batch + b] = line[j];
            }
        } else {
            for (int j = 0; j < n; ++j) {
                const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(j) * stride;
                Complex* row = cur + static_cast<std::ptrdiff_t>(j) * batch;
                for (int b = 0; b < batch; ++b) row[b] = base[b][off];
            }
        }
        Run_Stages(cur, out, batch);
        if (batch == 1) {
            for (int j = 0; j < n; ++j) base[0][static_cast<std::ptrdiff_t>(j) * stride] = cur[j];
        } else if (adjacent) {
            for (int j = 0; j < n; ++j)
                Copy_Row(cur + static_cast<std::ptrdiff_t>(j) * batch, base[0] + static_cast<std::ptrdiff_t>(j) * stride,
                         batch);
        } else if (stacked) {
            for (int b = 0; b < batch; ++b) {
                Complex* line = base[0] + static_cast<std::ptrdiff_t>(b) * n;
                for (int j = 0; j < n; ++j) line[j] = cur[static_cast<std::ptrdiff_t>(j) * batch + b];
            }
        } else {
            for (int j = 0; j < n; ++j) {
                const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(j) * stride;
                const Complex* row = cur + static_cast<std::ptrdiff_t>(j) * batch;
                for (int b = 0; b < batch; ++b) base[b][off] = row[b];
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

}  // namespace

int FFT_Mixed_Radix(std::span<Complex> array, int ntot, int n, int nspan, bool inverse, int* status) {
    if (n < 2) return 0;
    if (!Pass_Shape_Ok(array.size(), ntot, n, nspan)) return Report(FFT_Status_Bad_Shape, status);
    Pass_Work& w = Thread_Work();
    if (!Allocate_Work(w, n, Largest_Factor(n), Batch_Room(n, ntot))) return Report(FFT_Status_No_Memory, status);
    Run_Pass(array, ntot, n, nspan, inverse, w);
    Release_If_Large(w);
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

    // A whole 3D array of power-of-two extents goes through the blocked
    // line kernel (planes in cache, then columns), scaled in its last pass.
    if (r == 3 && Power_Of_Two_Shape(dim) && Covers_All(list, r)) {
        const std::array<int, 3> n{dim[0], dim[1], dim[2]};
        std::vector<float> blocks;
        std::array<Line_Plan, 3> plans;
        if (!Allocate(blocks, Work_Floats_3D(n, 1))) return Report(FFT_Status_No_Memory, status);
        try {
            for (int d = 0; d < 3; ++d) Make_Line_Plan(plans[d], n[d], inverse ? 1 : -1);
        } catch (const std::bad_alloc&) {
            return Report(FFT_Status_No_Memory, status);
        }
        Transform_3D(array.data(), n, plans, std::sqrt(1.0f / static_cast<float>(a)), 1, blocks.data());
        return Report(FFT_Status_Ok, status);
    }

    // All work space is had before the data are touched, so a failure never
    // leaves a half-transformed array behind.
    int maxn = 1, maxf = 0;
    std::size_t room = 0;
    for (int d : list) {
        maxn = std::max(maxn, dim[d - 1]);
        room = std::max(room, Batch_Room(dim[d - 1], ntot));
        maxf = std::max(maxf, Largest_Factor(dim[d - 1]));
    }
    Pass_Work& w = Thread_Work();
    if (maxn >= 2 && !Allocate_Work(w, maxn, maxf, room)) return Report(FFT_Status_No_Memory, status);

    const float scale = std::sqrt(1.0f / static_cast<float>(a));
    Scale_All(array.data(), ntot, scale);

    for (int d : list) {
        long long nspan = 1;
        for (int e = 0; e < d; ++e) nspan *= dim[e];
        if (dim[d - 1] >= 2)
            Run_Pass(array, static_cast<int>(ntot), dim[d - 1], static_cast<int>(nspan), inverse, w);
    }
    Release_If_Large(w);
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
