#include "cycle/point_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/degrees.hpp"
#include "math/interpolation.hpp"
#include "math/sorting.hpp"
#include "math/threads.hpp"
#include "structure_factors/stfac_contract.hpp"

namespace Korvel {

namespace {

// First point of the range at or after a background position: by the step
// when the abscissae are equally spaced, else by search; at least 1.
int Leading_Point(std::span<const float> x, const Pattern_Range& range, float pos) {
    int k = range.const_step && range.step != 0.0f
                ? int((pos - range.thmin) / range.step + 1.5f)
                : LTCX_Math_General::Locate_R(x, int(x.size()), pos);
    return std::max(k, 1);
}

void Fill(std::span<float> bk, int last, float value) {
    const int n = std::min<int>(last, int(bk.size()));
    for (int i = 0; i < n; ++i) bk[std::size_t(i)] = value;
}

void Append(Background_Points& pts, float thmax) {
    pts.pos.push_back(thmax);
    pts.height.push_back(pts.height.back());
}

}  // namespace

namespace {

#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes4d = double __attribute__((vector_size(32)));
using Lanes4f = float __attribute__((vector_size(16)));

// The series c_0 + sum of c_k T_k(u), k = 1 .. nc - 1, T_k by the
// recurrence T_(k+1) = 2 u T_k - T_(k-1) in double (cos(k a) for u = cos a).
double Recurrence_Series(double u, const float* c, int nc) {
    double t0 = 1.0, t1 = u;
    double s = double(c[0]) + double(c[1]) * u;
    for (int k = 2; k < nc; ++k) {
        const double t2 = 2.0 * u * t1 - t0;
        s += double(c[k]) * t2;
        t0 = t1;
        t1 = t2;
    }
    return s;
}

// Points in flight at once: each term of a point waits for the one before
// (a multiply, then a subtraction), so a single vector of points would
// leave the processor idle most of the time.
constexpr int Series_Block = 16;
constexpr int Series_Vectors = Series_Block / 4;

// Recurrence_Series of a block of points side by side in vector lanes, each
// lane with the same operations in the same order as a point alone, the
// results rounded to single precision.
[[gnu::always_inline]] inline void Series_Of_Block(const Lanes4d (&u)[Series_Vectors], const float* c, int nc,
                                                   float* out) {
    constexpr int V = Series_Vectors;
    Lanes4d t0[V], t1[V], s[V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        t0[v] = Lanes4d{} + 1.0;
        t1[v] = u[v];
        s[v] = double(c[0]) + double(c[1]) * u[v];
    }
#pragma GCC unroll 2
    for (int k = 2; k < nc; ++k) {
        const double ck = c[k];
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) {
            const Lanes4d t2 = 2.0 * u[v] * t1[v] - t0[v];
            s[v] += ck * t2;
            t0[v] = t1[v];
            t1[v] = t2;
        }
    }
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        const Lanes4f r = __builtin_convertvector(s[v], Lanes4f);
        std::memcpy(out + 4 * v, &r, sizeof r);
    }
}

// The abscissa of the Chebyshev series, x mapped onto [-1, 1] and clamped
// there in two selects (a NaN stays one).
template <class T>
[[gnu::always_inline]] inline T Chebyshev_Abscissa(T x, float mid, float half) {
    T a = 2.0f * (x - mid) / half;
    a = a < -1.0f ? -1.0f : a;
    a = 1.0f < a ? 1.0f : a;
    return a;
}

// The Chebyshev series of a run of points, by blocks of Series_Block (without
// trapping math only so that the clamp's selects may be vector blends).
KORVEL_SIMD_CLONES KORVEL_NO_TRAPPING_MATH void Chebyshev_Run(const float* x, long n, float mid, float half, const float* c, float* bk) {
    long i0 = 0;
    for (; i0 + Series_Block <= n; i0 += Series_Block) {
        Lanes4d u[Series_Vectors];
#pragma GCC unroll 8
        for (int v = 0; v < Series_Vectors; ++v) {
            Lanes4f a;
            std::memcpy(&a, x + i0 + 4 * v, sizeof a);
            u[v] = __builtin_convertvector(Chebyshev_Abscissa(a, mid, half), Lanes4d);
        }
        Series_Of_Block(u, c, 24, bk + i0);
    }
    for (long i = i0; i < n; ++i) bk[i] = float(Recurrence_Series(Chebyshev_Abscissa(x[i], mid, half), c, 24));
}

// The cosine series of a run of points: the cosines one by one, the
// recurrence by blocks.
KORVEL_SIMD_CLONES void Cosine_Run(const float* x, long n, float scale, const float* c, float* bk) {
    const auto first_cosine = [&](long i) { return std::cos(double(scale) * double(x[i]) * 0.017453292519943295); };
    long i0 = 0;
    for (; i0 + Series_Block <= n; i0 += Series_Block) {
        alignas(32) double c1[Series_Block];
        for (int j = 0; j < Series_Block; ++j) c1[j] = first_cosine(i0 + j);
        Lanes4d u[Series_Vectors];
#pragma GCC unroll 8
        for (int v = 0; v < Series_Vectors; ++v) std::memcpy(&u[v], c1 + 4 * v, sizeof u[v]);
        Series_Of_Block(u, c, 18, bk + i0);
    }
    for (long i = i0; i < n; ++i) bk[i] = float(Recurrence_Series(first_cosine(i), c, 18));
}

}  // namespace

void Chebyshev_Background(std::span<const float> x, float thmin, float thmax,
                          std::span<const float, 24> c, std::span<float> bk) {
    const long n = long(std::min(x.size(), bk.size()));
    const float mid = 0.5f * (thmax + thmin);
    const float half = thmax - thmin;
    // T_k(u) = cos(k arccos u), by the three-term recurrence. A point costs
    // some 5 ns (as much as 4 simple operations of the thread rule): a
    // pattern of less than some 60,000 points stays on one thread.
    constexpr long Chunk = 4096;
    const long chunks = (n + Chunk - 1) / Chunk;
    const int team = LTCX_Threads::Whole_Team_For(n * 4);
#pragma omp parallel for schedule(static) if (team > 1) num_threads(team)
    for (long b = 0; b < chunks; ++b) {
        const long i0 = b * Chunk;
        Chebyshev_Run(x.data() + i0, std::min(Chunk, n - i0), mid, half, c.data(), bk.data() + i0);
    }
}

void Polynomial_Background(std::span<const float> x, float bkpos, std::span<const float, 12> c,
                           std::span<float> bk) {
    const long n = long(std::min(x.size(), bk.size()));
    const int team = LTCX_Threads::Whole_Team_For(n * 30);
#pragma omp parallel for schedule(static) if (team > 1) num_threads(team)
    for (long ip = 0; ip < n; ++ip) {
        const std::size_t i = std::size_t(ip);
        const float xi = x[i];
        const float t = xi / bkpos - 1.0f;
        const float t2 = t * t, t4 = t2 * t2;
        const float x2 = xi * xi, x3 = x2 * xi;
        float b = c[0] + t * (c[1] + t * (c[2] + t * c[3]));
        b += t4 * (c[4] + t * c[5] + t2 * c[6] + t2 * t * c[7] + t4 * c[8]);
        b += c[9] / xi + c[10] / x2 + c[11] / x3;
        bk[i] = b;
    }
}

void Add_Debye_Terms(std::span<const float> x, float lambda, std::span<const float, 6> a,
                     std::span<const float, 6> r, std::span<float> bk) {
    const long n = long(std::min(x.size(), bk.size()));
#pragma omp parallel for schedule(static) if (n * 150 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(n * 150))
    for (long ip = 0; ip < n; ++ip) {
        const std::size_t i = std::size_t(ip);
        const float q = 12.566371f * LTCX_Math_General::Sind_sp(x[i] * 0.5f) / lambda;
        for (std::size_t k = 0; k < 6; ++k) {
            const float u = q * r[k];
            bk[i] += std::fabs(u) < 1.0e-4f ? a[k] : a[k] * std::sin(u) / u;
        }
    }
}

void Cosine_Background(std::span<const float> x, float scale, std::span<const float, 18> c,
                       std::span<float> bk) {
    const long n = long(std::min(x.size(), bk.size()));
    // cos(m a) by the recurrence cos((m+1)a) = 2 cos a cos(m a) - cos((m-1)a).
    // A point costs some 15 ns, its cosine most of it (as much as 12 simple
    // operations of the thread rule).
    constexpr long Chunk = 4096;
    const long chunks = (n + Chunk - 1) / Chunk;
    const int team = LTCX_Threads::Whole_Team_For(n * 12);
#pragma omp parallel for schedule(static) if (team > 1) num_threads(team)
    for (long b = 0; b < chunks; ++b) {
        const long i0 = b * Chunk;
        Cosine_Run(x.data() + i0, std::min(Chunk, n - i0), scale, c.data(), bk.data() + i0);
    }
}

bool Linear_Background(std::span<const float> x, const Pattern_Range& range, Background_Points& pts,
                       std::span<float> bk) {
    const int npts = int(std::min(x.size(), bk.size()));
    if (pts.pos.empty() || npts == 0) return false;
    int k = 1;
    if (pts.pos.front() - range.thmin >= 0.0f) {
        k = Leading_Point(x, range, pts.pos.front());
        Fill(bk, k, pts.height.front());
    }
    bool appended = false;
    if (pts.pos.back() <= range.thmax) {
        Append(pts, range.thmax);
        appended = true;
    }
    const int nb = int(pts.pos.size());
    int start = 2;   // 1-based point of the search
    for (int i = k; i <= npts; ++i) {
        const float xi = x[std::size_t(i - 1)];
        int j = std::max(start, 2);
        while (j <= nb && !(pts.pos[std::size_t(j - 1)] > xi)) ++j;
        if (j > nb) continue;
        const float p0 = pts.pos[std::size_t(j - 2)], p1 = pts.pos[std::size_t(j - 1)];
        const float h0 = pts.height[std::size_t(j - 2)], h1 = pts.height[std::size_t(j - 1)];
        const float slope = std::fabs(p1 - p0) > 1.0e-4f ? (h1 - h0) / (p1 - p0) : 0.0f;
        bk[std::size_t(i - 1)] = h0 + (xi - p0) * slope;
        start = j - 1;
    }
    if (npts >= 2) bk[std::size_t(npts - 1)] = bk[std::size_t(npts - 2)];
    return appended;
}

bool Spline_Background(std::span<const float> x, const Pattern_Range& range, Background_Points& pts,
                       std::span<float> y2, std::span<float> bk) {
    const int npts = int(std::min(x.size(), bk.size()));
    if (pts.pos.empty() || npts == 0) return false;
    int k = 1;
    if (pts.pos.front() > range.thmin) {
        k = Leading_Point(x, range, pts.pos.front());
        Fill(bk, k, pts.height.front());
    }
    bool appended = false;
    if (range.thmax > pts.pos.back()) {
        Append(pts, range.thmax);
        appended = true;
    }
    const int nb = int(pts.pos.size());
    if (nb < 2) {
        Fill(bk, npts, pts.height.front());
        return appended;
    }
    LTCX_Math_General::Spline(pts.pos, pts.height, nb, 9.9e32f, 9.9e32f, y2.first(std::size_t(nb)));
    // The spline's value at each point (the end cubics beyond the nodes),
    // each point with its own interval search.
    const std::span<const float> xa = pts.pos, ya = pts.height, y2a = y2.first(std::size_t(nb));
    const int team = LTCX_Threads::Whole_Team_For(long(npts - k + 1) * 40);
#pragma omp parallel for schedule(static) if (team > 1) num_threads(team)
    for (int i = k; i <= npts; ++i) {
        const float xi = x[std::size_t(i - 1)];
        std::size_t hi = std::size_t(std::upper_bound(xa.begin(), xa.end(), xi) - xa.begin());
        hi = std::clamp<std::size_t>(hi, 1, std::size_t(nb - 1));
        const std::size_t lo = hi - 1;
        const float h = xa[hi] - xa[lo];
        if (h == 0.0f) {
            bk[std::size_t(i - 1)] = ya[lo];
            continue;
        }
        const float a = (xa[hi] - xi) / h, b = (xi - xa[lo]) / h;
        bk[std::size_t(i - 1)] =
            a * ya[lo] + b * ya[hi] + ((a * a * a - a) * y2a[lo] + (b * b * b - b) * y2a[hi]) * (h * h) / 6.0f;
    }
    return appended;
}

namespace {

// Coefficient k (1-based) of a table; beyond it the term vanishes.
inline float At(std::span<const float> t, int k) { return k >= 1 && k <= int(t.size()) ? t[std::size_t(k - 1)] : 0.0f; }

// F(x) and the variance term S of the correction function.
inline void Correction_At(const Correction_Function& f, float t, float& F, float& S) {
    const auto& c = f.coef;
    const auto& s = f.sigma;
    if (f.form == 1) {
        F = 0.0f;
        S = 0.0f;
        float p = 1.0f;
        for (int k = 1; k <= f.m; ++k) {
            F += At(c, k) * p;
            S += At(s, k) * At(s, k) * p * p;
            p *= t;
        }
        return;
    }
    const float t2 = t * t;
    const float u = std::exp(-At(c, 3) / t2) / (t2 * t2 * t);
    F = At(c, 1) + At(c, 2) * u;
    const float a2s3 = At(c, 2) * At(s, 3);
    S = At(s, 1) * At(s, 1) + u * u * (At(s, 2) * At(s, 2) - a2s3 * a2s3 / t2);
    for (int j = 1; j <= (f.m - 2) / 2; ++j) {
        const float e = std::exp(-At(c, 2 * j + 3) * t2);
        const float a = At(c, 2 * j + 2), sg = At(s, 2 * j + 2);
        F += a * e;
        S += e * e * (sg * sg - a * a * t2);
    }
}

}  // namespace

void Apply_Correction(std::span<const float> x, std::span<float> y, std::span<float> var,
                      const Correction_Function& f, std::vector<int>& zero_points) {
    const long n = long(std::min({x.size(), y.size(), var.size()}));
    // A point with Y = 0 or a correction of 0 (or one that is not a number)
    // keeps its values; the marks are gathered after the loop, in point order.
    std::vector<unsigned char> kept(std::size_t(n), 0);
#pragma omp parallel for schedule(static) if (f.form == 2 && n * 60 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(n * 60))
    for (long i = 0; i < n; ++i) {
        const std::size_t p = std::size_t(i);
        float F = 0.0f, S = 0.0f;
        if (y[p] != 0.0f) Correction_At(f, x[p], F, S);
        if (y[p] == 0.0f || F == 0.0f || !std::isfinite(F) || !std::isfinite(S)) {
            kept[p] = 1;
            continue;
        }
        var[p] = var[p] / (F * F) + S / y[p];
        y[p] = y[p] / F;
    }
    zero_points.clear();
    for (long i = 0; i < n; ++i)
        if (kept[std::size_t(i)]) zero_points.push_back(int(i + 1));
}

int Anomalous_Index(float lambda) {
    static const std::array<float, 4> table{2.28962f, 1.93597f, 1.54051f, 0.709260f};
    for (int k = 0; k < 4; ++k)
        if (table[std::size_t(k)] < lambda + 0.1f) return k + 1;
    return 5;
}

long long Fourier_Size(int npts, float fwindow) {
    const long long w = std::llround(double(fwindow));
    const long long l = 2 * (npts + w);
    long long m = 2;
    while (m < l) m *= 2;
    return m;
}

int Generated_Points(float first, float step, float last) { return int((last - first) / step + 1.5f); }

}  // namespace Korvel
