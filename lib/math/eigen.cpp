#include "math/eigen.hpp"

#include "math/eigen_dc.hpp"
#include "math/lanes8.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace LTCX_Math_General {

namespace {

using LTCX_Error::Set_Error;
using LTCX_Math::Matrix;

bool negligible(float x) { return std::abs(double(x)) <= Epss_dp; }

bool fits(const Matrix<float>& a, int n, std::size_t nd, std::size_t ne, const char* name) {
    if (n >= 0 && a.rows() >= std::size_t(n) && a.cols() >= std::size_t(n) && nd >= std::size_t(n) &&
        ne >= std::size_t(n))
        return true;
    return Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                     std::string(" ") + name + ": arrays smaller than the order n");
}

// Partial sums in four vectors of eight lanes, so the additions do not wait
// on one another; the lanes are added at the end.
using LTCX_Lanes::Lanes8;
using LTCX_Lanes::Load8;
// The helpers are always inlined into their caller, built for AVX2 beside
// the baseline: no vector crosses a call, whatever the ABI note says.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::always_inline]] inline float Sum8(Lanes8 v) {
    float s = 0.0f;
    for (int q = 0; q < 8; ++q) s += v[q];
    return s;
}

// A dot product summed in lanes from element k on, with the lanes so far:
// whole blocks of 32 into the lanes, the tail in order, then the lanes.
[[gnu::always_inline]] inline float Dot_Rest(const float* __restrict a, const float* __restrict b, int k, int n,
                                             Lanes8 s0, Lanes8 s1, Lanes8 s2, Lanes8 s3) {
    for (; k + 32 <= n; k += 32) {
        s0 += Load8(a + k) * Load8(b + k);
        s1 += Load8(a + k + 8) * Load8(b + k + 8);
        s2 += Load8(a + k + 16) * Load8(b + k + 16);
        s3 += Load8(a + k + 24) * Load8(b + k + 24);
    }
    // The tail by whole vectors as far as it goes, the last few in two
    // scalar sums: a chain of dependent additions is what costs here.
    if (k + 8 <= n) {
        s0 += Load8(a + k) * Load8(b + k);
        k += 8;
    }
    if (k + 8 <= n) {
        s1 += Load8(a + k) * Load8(b + k);
        k += 8;
    }
    if (k + 8 <= n) {
        s2 += Load8(a + k) * Load8(b + k);
        k += 8;
    }
    float s = 0.0f, t = 0.0f;
    for (; k + 2 <= n; k += 2) {
        s += a[k] * b[k];
        t += a[k + 1] * b[k + 1];
    }
    if (k < n) s += a[k] * b[k];
    return (s + t) + Sum8((s0 + s1) + (s2 + s3));
}

[[gnu::always_inline]] inline float Dot(const float* __restrict a, const float* __restrict b, int n) {
    return Dot_Rest(a, b, 0, n, Lanes8{}, Lanes8{}, Lanes8{}, Lanes8{});
}

// The dot product of col and u over n elements, with p += col * uc on the
// way (one pass over the column). With Update, the column first takes the
// rank-2 update of the step before, col -= w ek + f wk (w, f the vectors of
// that step), in the same pass: each element updated as in a pass of its
// own, the dot product summed the same way.
template <bool Update>
[[gnu::always_inline]] inline float Dot_Axpy(float* __restrict col, const float* __restrict u,
                                             float* __restrict p, float uc, int n,
                                             const float* __restrict w = nullptr,
                                             const float* __restrict f = nullptr, float ek = 0.0f,
                                             float wk = 0.0f) {
    Lanes8 s0{}, s1{};
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        Lanes8 c0 = Load8(col + k), c1 = Load8(col + k + 8);
        if constexpr (Update) {
            c0 = c0 - Load8(w + k) * ek - Load8(f + k) * wk;
            c1 = c1 - Load8(w + k + 8) * ek - Load8(f + k + 8) * wk;
            std::memcpy(col + k, &c0, sizeof c0);
            std::memcpy(col + k + 8, &c1, sizeof c1);
        }
        s0 += c0 * Load8(u + k);
        s1 += c1 * Load8(u + k + 8);
        const Lanes8 p0 = Load8(p + k) + c0 * uc, p1 = Load8(p + k + 8) + c1 * uc;
        std::memcpy(p + k, &p0, sizeof p0);
        std::memcpy(p + k + 8, &p1, sizeof p1);
    }
    if (k + 8 <= n) {
        Lanes8 c0 = Load8(col + k);
        if constexpr (Update) {
            c0 = c0 - Load8(w + k) * ek - Load8(f + k) * wk;
            std::memcpy(col + k, &c0, sizeof c0);
        }
        s0 += c0 * Load8(u + k);
        const Lanes8 p0 = Load8(p + k) + c0 * uc;
        std::memcpy(p + k, &p0, sizeof p0);
        k += 8;
    }
    float s = 0.0f;
    for (; k < n; ++k) {
        if constexpr (Update) col[k] = col[k] - w[k] * ek - f[k] * wk;
        s += col[k] * u[k];
        p[k] += col[k] * uc;
    }
    return s + Sum8(s0 + s1);
}

// x -= g v over la elements, then the dot product of u and x over ld >= la
// elements, summed exactly as Dot sums it; the two share one pass over x.
[[gnu::always_inline]] inline float Axpy_Dot(float* __restrict x, const float* __restrict v, float g, int la,
                                             const float* __restrict u, int ld) {
    Lanes8 s0{}, s1{}, s2{}, s3{};
    int k = 0;
    for (; k + 32 <= la; k += 32) {
        Lanes8 x0 = Load8(x + k), x1 = Load8(x + k + 8), x2 = Load8(x + k + 16), x3 = Load8(x + k + 24);
        x0 -= g * Load8(v + k);
        x1 -= g * Load8(v + k + 8);
        x2 -= g * Load8(v + k + 16);
        x3 -= g * Load8(v + k + 24);
        std::memcpy(x + k, &x0, sizeof x0);
        std::memcpy(x + k + 8, &x1, sizeof x1);
        std::memcpy(x + k + 16, &x2, sizeof x2);
        std::memcpy(x + k + 24, &x3, sizeof x3);
        s0 += Load8(u + k) * x0;
        s1 += Load8(u + k + 8) * x1;
        s2 += Load8(u + k + 16) * x2;
        s3 += Load8(u + k + 24) * x3;
    }
    for (int q = k; q < la; ++q) x[q] -= g * v[q];
    return Dot_Rest(u, x, k, ld, s0, s1, s2, s3);
}

// Axpy_Dot on two vectors x[0], x[1] with their own g and the same v and u:
// each vector gets the operations of Axpy_Dot (the same bits); v and u are
// read once for both, and the two sums of the tails run side by side.
[[gnu::always_inline]] inline void Axpy_Dot_2(float* const* x, const float* __restrict v, const float* g, int la,
                                              const float* __restrict u, int ld, float* dot) {
    float* __restrict xa = x[0];
    float* __restrict xb = x[1];
    const float ga = g[0], gb = g[1];
    Lanes8 a0{}, a1{}, a2{}, a3{}, b0{}, b1{}, b2{}, b3{};
    int k = 0;
    for (; k + 32 <= la; k += 32) {
        const Lanes8 v0 = Load8(v + k), v1 = Load8(v + k + 8), v2 = Load8(v + k + 16), v3 = Load8(v + k + 24);
        const Lanes8 xa0 = Load8(xa + k) - ga * v0, xa1 = Load8(xa + k + 8) - ga * v1;
        const Lanes8 xa2 = Load8(xa + k + 16) - ga * v2, xa3 = Load8(xa + k + 24) - ga * v3;
        const Lanes8 xb0 = Load8(xb + k) - gb * v0, xb1 = Load8(xb + k + 8) - gb * v1;
        const Lanes8 xb2 = Load8(xb + k + 16) - gb * v2, xb3 = Load8(xb + k + 24) - gb * v3;
        std::memcpy(xa + k, &xa0, sizeof xa0);
        std::memcpy(xa + k + 8, &xa1, sizeof xa1);
        std::memcpy(xa + k + 16, &xa2, sizeof xa2);
        std::memcpy(xa + k + 24, &xa3, sizeof xa3);
        std::memcpy(xb + k, &xb0, sizeof xb0);
        std::memcpy(xb + k + 8, &xb1, sizeof xb1);
        std::memcpy(xb + k + 16, &xb2, sizeof xb2);
        std::memcpy(xb + k + 24, &xb3, sizeof xb3);
        const Lanes8 u0 = Load8(u + k), u1 = Load8(u + k + 8), u2 = Load8(u + k + 16), u3 = Load8(u + k + 24);
        a0 += u0 * xa0;
        a1 += u1 * xa1;
        a2 += u2 * xa2;
        a3 += u3 * xa3;
        b0 += u0 * xb0;
        b1 += u1 * xb1;
        b2 += u2 * xb2;
        b3 += u3 * xb3;
    }
    for (int q = k; q < la; ++q) {
        xa[q] -= ga * v[q];
        xb[q] -= gb * v[q];
    }
    for (; k + 32 <= ld; k += 32) {
        const Lanes8 u0 = Load8(u + k), u1 = Load8(u + k + 8), u2 = Load8(u + k + 16), u3 = Load8(u + k + 24);
        a0 += u0 * Load8(xa + k);
        a1 += u1 * Load8(xa + k + 8);
        a2 += u2 * Load8(xa + k + 16);
        a3 += u3 * Load8(xa + k + 24);
        b0 += u0 * Load8(xb + k);
        b1 += u1 * Load8(xb + k + 8);
        b2 += u2 * Load8(xb + k + 16);
        b3 += u3 * Load8(xb + k + 24);
    }
    for (; k + 8 <= ld; k += 8) {
        const Lanes8 u0 = Load8(u + k);
        a0 += u0 * Load8(xa + k);
        b0 += u0 * Load8(xb + k);
    }
    float sa = 0.0f, sb = 0.0f;
    for (; k < ld; ++k) {
        sa += u[k] * xa[k];
        sb += u[k] * xb[k];
    }
    const Lanes8 la8 = (a0 + a1) + (a2 + a3), lb8 = (b0 + b1) + (b2 + b3);
    float ta = 0.0f, tb = 0.0f;
    for (int q = 0; q < 8; ++q) {
        ta += la8[q];
        tb += lb8[q];
    }
    dot[0] = sa + ta;
    dot[1] = sb + tb;
}
#pragma GCC diagnostic pop

// The product of the Householder reflections of the reduction, in place of
// its vectors (the diagonal into d). Column j of the product is e_j with the
// reflections i = j + 1 .. n applied in turn: x -= (u_i . x) v_i over the
// first i - 1 rows, u_i the vector kept in row i of the lower triangle, v_i
// = u_i / h_i kept above the diagonal in column i. The columns do not depend
// on one another, so they are built in blocks of Columns: each u_i and v_i
// is then read once per block, not once per column, and every element gets
// the operations of the column-by-column form in the same order.
[[gnu::always_inline]] inline void Accumulate(Matrix<float>& am, int n, std::span<float> d) {
    constexpr int Columns = 16;
    const std::size_t ld = am.rows();
    float* const base = am.data();
    auto a = [&](int i, int j) -> float& { return base[std::size_t(j - 1) * ld + (i - 1)]; };
    // u_i contiguous (row i of the lower triangle, i - 1 values), packed.
    auto u_of = [](int i) { return std::size_t(i - 1) * std::size_t(i - 2) / 2; };
    std::vector<float> u(u_of(n + 1));
    std::vector<unsigned char> reflect(std::size_t(n) + 1, 0);
    for (int i = 2; i <= n; ++i) {
        float* ui = u.data() + u_of(i);
        for (int k = 1; k < i; ++k) ui[k - 1] = a(i, k);
        reflect[std::size_t(i)] = std::abs(double(d[i - 1])) > Epss_dp;
    }
    for (int i = 1; i <= n; ++i) d[i - 1] = a(i, i);
    // next[i]: the first step after i that reflects (n + 1 for none).
    std::vector<int> next(std::size_t(n) + 2, n + 1);
    for (int i = n - 1; i >= 0; --i) next[std::size_t(i)] = reflect[std::size_t(i + 1)] ? i + 1 : next[std::size_t(i + 1)];
    std::vector<float> x(std::size_t(n) * Columns);
    for (int j0 = 1; j0 <= n; j0 += Columns) {
        const int j1 = std::min(n, j0 + Columns - 1);
        std::fill(x.begin(), x.end(), 0.0f);
        for (int j = j0; j <= j1; ++j) x[std::size_t(j - j0) * n + std::size_t(j - 1)] = 1.0f;
        // g[c]: the dot product of column c with the u of the step to come,
        // made with the update of the step before (one pass over x).
        float g[Columns];
        bool known[Columns] = {};
        int i = next[std::size_t(j0)];
        while (i <= n) {
            const int l = i - 1, i_next = next[std::size_t(i)];
            const float* ui = u.data() + u_of(i);
            const float* vi = &a(1, i);
            const float* un = i_next <= n ? u.data() + u_of(i_next) : nullptr;
            const int active = std::min(j1, l) - j0 + 1;
            for (int c = 0; c < active; ++c)
                if (!known[c]) {
                    g[c] = Dot(ui, x.data() + std::size_t(c) * n, l);
                    known[c] = true;
                }
            if (!un) {
                for (int c = 0; c < active; ++c) {
                    float* xj = x.data() + std::size_t(c) * n;
                    const float gj = g[c];
                    _Pragma("omp simd") for (int k = 0; k < l; ++k) xj[k] -= gj * vi[k];
                }
            } else {
                int c = 0;
                for (; c + 2 <= active; c += 2) {
                    float* xs[2] = {x.data() + std::size_t(c) * n, x.data() + std::size_t(c + 1) * n};
                    float dots[2];
                    Axpy_Dot_2(xs, vi, g + c, l, un, i_next - 1, dots);
                    g[c] = dots[0];
                    g[c + 1] = dots[1];
                }
                if (c < active) g[c] = Axpy_Dot(x.data() + std::size_t(c) * n, vi, g[c], l, un, i_next - 1);
            }
            i = i_next;
        }
        // Columns j0..j1 are written only now: the later blocks still read
        // the v_i above the diagonal of columns beyond j1 (never these), and
        // the u_i were copied out.
        for (int j = j0; j <= j1; ++j)
            std::copy_n(x.data() + std::size_t(j - j0) * n, n, &a(1, j));
    }
}

// Householder reduction. The products with the lower triangle run down its
// columns (contiguous storage); the dot products are summed in lanes, so
// they differ from a sum in row order by rounding only.
[[gnu::always_inline]] inline void tred(Matrix<float>& am, int n, std::span<float> d, std::span<float> e,
                                        bool keep) {
    const std::size_t ld = am.rows();
    float* const base = am.data();
    auto a = [&](int i, int j) -> float& { return base[std::size_t(j - 1) * ld + (i - 1)]; };
    const std::size_t nn = std::size_t(std::max(n, 1));
    std::vector<float> u(nn), p(nn);
    // The rank-2 update of step i (col_k -= u e_k + e u_k over rows k..l)
    // is left pending: its row l is applied before step i - 1 reads that
    // row, the rest in one pass with the products of step i - 1 (see
    // Dot_Axpy). Every element gets the same operations in the same
    // order as with the update done at once.
    std::vector<float> wu(nn), we(nn);
    int pending = 0;  // l of the pending update, 0 for none
    auto update_element = [&](int j, int k) {
        a(j, k) = a(j, k) - wu[j - 1] * we[k - 1] - we[j - 1] * wu[k - 1];
    };
    // The pending update on rows k..last of each column k <= last.
    auto finish_pending = [&](int last) {
        for (int k = 1; k <= last; ++k) {
            float* col = &a(1, k);
            const float ek = we[k - 1], uk = wu[k - 1];
            const float* w = wu.data();
            const float* f = we.data();
            _Pragma("omp simd") for (int j = k; j <= last; ++j) col[j - 1] = col[j - 1] - w[j - 1] * ek - f[j - 1] * uk;
        }
        pending = 0;
    };
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        // Row i of the pending update (l of that step is i): columns 1..i.
        if (pending)
            for (int k = 1; k <= i; ++k) update_element(i, k);
        float h = 0.0f;
        bool reduced = false;
        if (l > 1) {
            float scale = 0.0f;
            for (int k = 1; k <= l; ++k) scale += std::abs(a(i, k));
            if (negligible(scale)) {
                e[i - 1] = a(i, l);
            } else {
                reduced = true;
                for (int k = 1; k <= l; ++k) {
                    a(i, k) /= scale;
                    h += a(i, k) * a(i, k);
                }
                float f = a(i, l);
                float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
                e[i - 1] = scale * g;
                h -= f * g;
                a(i, l) = f - g;
                for (int k = 1; k <= l; ++k) u[k - 1] = a(i, k);
                if (keep) {
                    float* coli = &a(1, i);
                    const float* uu = u.data();
                    _Pragma("omp simd") for (int j = 0; j < l; ++j) coli[j] = uu[j] / h;
                }
                // p = (symmetric matrix of the lower triangle) u, column by column:
                // one pass down each column gives its dot product with u and
                // adds its share to the later elements of p.
                std::fill(p.begin(), p.begin() + l, 0.0f);
                float* const pp = p.data();
                const float* const uu = u.data();
                for (int c = 1; c <= l; ++c) {
                    float* col = &a(1, c);
                    const float uc = uu[c - 1];
                    float dot;
                    if (pending) {
                        update_element(c, c);
                        dot = Dot_Axpy<true>(col + c, uu + c, pp + c, uc, l - c, wu.data() + c, we.data() + c,
                                             we[c - 1], wu[c - 1]);
                    } else {
                        dot = Dot_Axpy<false>(col + c, uu + c, pp + c, uc, l - c);
                    }
                    pp[c - 1] = pp[c - 1] + col[c - 1] * uc + dot;
                }
                pending = 0;
                f = 0.0f;
                for (int j = 1; j <= l; ++j) {
                    e[j - 1] = p[j - 1] / h;
                    f += e[j - 1] * u[j - 1];
                }
                const float hh = f / (h + h);
                for (int j = 1; j <= l; ++j) e[j - 1] = e[j - 1] - hh * u[j - 1];
                std::copy_n(u.begin(), l, wu.begin());
                std::copy_n(e.begin(), l, we.begin());
                pending = l;
            }
        } else {
            e[i - 1] = a(i, l);
        }
        // A step without a reflection: the rest of the pending update now.
        if (!reduced && pending) finish_pending(l);
        d[i - 1] = h;
    }
    if (pending) finish_pending(pending);
    if (!keep) {
        if (n >= 1) e[0] = 0.0f;
        for (int i = 1; i <= n; ++i) d[i - 1] = a(i, i);
        return;
    }
    if (n < 1) return;
    d[0] = 0.0f;
    e[0] = 0.0f;
    Accumulate(am, n, d);
}

// The plane rotations of the QL sweeps applied to the columns of z. Sweep
// q rotates columns m - 1 - r and m - r (from 1) by rotation r (from 0) in
// turn. The rotations depend on the tridiagonal matrix only, so those of
// many sweeps are collected and applied together: rows are independent of
// one another, and each block of rows is taken through all the collected
// sweeps in turn, in registers, before the next block; two sweeps from the
// same column go through a block together, the second one step behind the
// first, so that each column is read and written once for both.
//
// The rotations are applied in scaled form: every column of z, and the
// carried column of a sweep, is held as stored values times a scale common
// to all rows. A rotation (c, s) of the column x (scale al) with the carry
// t (scale be), y = s x + c t and t' = c x - s t, is then y = c be (mu X +
// T) and t' = c al (X - nu T), mu = s al / (c be), nu = s be / (c al): a
// product and a sum for each output instead of two products and a sum,
// each term rounded as in the plain rotation. The scales shrink by |c| per
// rotation: the carry's is brought back by a power of two (exactly) below
// 2^-100, the columns take theirs at the end of the batch. A rotation with
// |c| below 2^-8 is applied in full (scales 1). The scales follow from the
// rotations alone, so they are worked out as the rotations are made, in
// the shadow of the QL iteration's chain of divisions.
constexpr unsigned char Rotation_Scaled = 0, Rotation_Full = 1, Rotation_Rescale = 2;

struct Rotation_Batch {
    struct Sweep {
        int m, n_rot;
        std::size_t first;
    };
    std::vector<Sweep> sweeps;
    // Per rotation: its kind, y = fa X + T and t' = X - fb T (scaled), or
    // y = fa X + fb T and t' = fc X + fd T (full); then t' *= rho (rescale).
    std::vector<unsigned char> kind;
    std::vector<float> fa, fb, fc, fd, rho;
    // The scale of every column as the rotations so far leave it.
    std::vector<float> scale;
    float be = 1.0f;  // the carry's scale in the sweep under way

    void Reserve(std::size_t rotations, std::size_t columns) {
        kind.reserve(rotations);
        for (auto* v : {&fa, &fb, &fc, &fd, &rho}) v->reserve(rotations);
        scale.assign(columns, 1.0f);
    }
    void Clear() {
        sweeps.clear();
        kind.clear();
        for (auto* v : {&fa, &fb, &fc, &fd, &rho}) v->clear();
        std::fill(scale.begin(), scale.end(), 1.0f);
    }
    std::size_t Size() const { return kind.size(); }
    void Start_Sweep(int m) { be = scale[std::size_t(m - 1)]; }
    // Rotation (c, s) of columns i - 1 and i (from 0) of the sweep under way.
    [[gnu::always_inline]] inline void Add(int i, float c, float s) {
        const float al = scale[std::size_t(i - 1)];
        unsigned char k;
        float a, b, cc = 0.0f, dd = 0.0f, r = 1.0f;
        if (std::abs(c) >= 0x1p-8f) {
            const float cb = c * be, ca = c * al;
            a = (s * al) / cb;
            b = (s * be) / ca;
            scale[std::size_t(i)] = cb;
            be = ca;
            k = Rotation_Scaled;
        } else {
            a = s * al;
            b = c * be;
            cc = c * al;
            dd = -s * be;
            scale[std::size_t(i)] = 1.0f;
            be = 1.0f;
            k = Rotation_Full;
        }
        if (!(std::abs(be) >= 0x1p-100f) && std::isfinite(be) && be != 0.0f) {
            int e = 0;
            (void)std::frexp(be, &e);
            r = std::ldexp(1.0f, e);
            be = std::ldexp(be, -e);
            k |= Rotation_Rescale;
        }
        kind.push_back(k);
        fa.push_back(a);
        fb.push_back(b);
        fc.push_back(cc);
        fd.push_back(dd);
        rho.push_back(r);
    }
    // The sweep done: the carry goes into column m - 1 - n_rot (from 0).
    void End_Sweep(int m, int n_rot, std::size_t first) {
        if (n_rot <= 0) return;
        scale[std::size_t(m - 1 - n_rot)] = be;
        sweeps.push_back({m, n_rot, first});
    }
};

// The columns given their scales (rows 0 .. nz-1).
void Unscale_Columns(Matrix<float>& z, int nz, const std::vector<float>& scale) {
    const std::size_t rows = z.rows();
    for (std::size_t j = 0; j < scale.size(); ++j) {
        if (scale[j] == 1.0f) continue;
        float* col = z.data() + j * rows;
        const float f = scale[j];
        _Pragma("omp simd") for (int k = 0; k < nz; ++k) col[k] *= f;
    }
}

// One rotation of the rows held in lanes: y from x and the carry, then the
// carry itself. Plain arrays of the batch, so that nothing is read again
// after the stores.
struct Rotation_Coefficients {
    const unsigned char* __restrict kind;
    const float* __restrict fa;
    const float* __restrict fb;
    const float* __restrict fc;
    const float* __restrict fd;
    const float* __restrict rho;
    explicit Rotation_Coefficients(const Rotation_Batch& b)
        : kind(b.kind.data()), fa(b.fa.data()), fb(b.fb.data()), fc(b.fc.data()), fd(b.fd.data()),
          rho(b.rho.data()) {}
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class L, int V>
[[gnu::always_inline]] inline void Rotate_Lanes(const L (&x)[V], L (&y)[V], L (&carry)[V],
                                                const Rotation_Coefficients& rc, std::size_t k) {
    const unsigned char kind = rc.kind[k];
    const float a = rc.fa[k], b = rc.fb[k];
    if (__builtin_expect(kind == Rotation_Scaled, 1)) {
#pragma GCC unroll 16
        for (int q = 0; q < V; ++q) {
            y[q] = a * x[q] + carry[q];
            carry[q] = x[q] - b * carry[q];
        }
        return;
    }
    if (kind & Rotation_Full) {
        const float c = rc.fc[k], d = rc.fd[k];
#pragma GCC unroll 16
        for (int q = 0; q < V; ++q) {
            y[q] = a * x[q] + b * carry[q];
            carry[q] = c * x[q] + d * carry[q];
        }
    } else {
#pragma GCC unroll 16
        for (int q = 0; q < V; ++q) {
            y[q] = a * x[q] + carry[q];
            carry[q] = x[q] - b * carry[q];
        }
    }
    if (kind & Rotation_Rescale) {
        const float f = rc.rho[k];
#pragma GCC unroll 16
        for (int q = 0; q < V; ++q) carry[q] *= f;
    }
}

template <class L, int V>
[[gnu::always_inline]] inline void Load_Lanes(L (&v)[V], const float* p) {
#pragma GCC unroll 16
    for (int q = 0; q < V; ++q) std::memcpy(&v[q], p + q * (sizeof(L) / sizeof(float)), sizeof(L));
}
template <class L, int V>
[[gnu::always_inline]] inline void Store_Lanes(float* p, const L (&v)[V]) {
#pragma GCC unroll 16
    for (int q = 0; q < V; ++q) std::memcpy(p + q * (sizeof(L) / sizeof(float)), &v[q], sizeof(L));
}

// A sweep's steps from step `from` on, alone (carry in registers), then its
// last carry into place. top = m - 1: step r writes column top - r from
// column top - r - 1 (from 0).
template <class L, int V>
[[gnu::always_inline]] inline void Finish_Sweep_Lanes(float* __restrict z, std::size_t rows, int top, int n_rot,
                                                      int from, const Rotation_Coefficients& rc, std::size_t first,
                                                      L (&carry)[V]) {
    L x[V], y[V];
    for (int r = from; r < n_rot; ++r) {
        const int i = top - r;
        Load_Lanes(x, z + std::size_t(i - 1) * rows);
        Rotate_Lanes(x, y, carry, rc, first + std::size_t(r));
        Store_Lanes(z + std::size_t(i) * rows, y);
    }
    Store_Lanes(z + std::size_t(top - n_rot) * rows, carry);
}

// Two sweeps from the same column, B one step behind A: B takes the column
// A has just made from registers. Every row gets the operations of A then
// B in their order: the bits of applying them one after the other.
template <class L, int V>
[[gnu::always_inline]] inline void Rotate_Pair_Lanes(float* __restrict z, std::size_t rows,
                                                     const Rotation_Batch::Sweep& A, const Rotation_Batch::Sweep& B,
                                                     const Rotation_Coefficients& rc) {
    const int top = A.m - 1, na = A.n_rot, nb = B.n_rot;
    L ca[V], cb[V] = {}, x[V], ya[V], yb[V];
    Load_Lanes(ca, z + std::size_t(top) * rows);
    for (int k = 0; k < na; ++k) {
        const int i = top - k;
        Load_Lanes(x, z + std::size_t(i - 1) * rows);
        Rotate_Lanes(x, ya, ca, rc, A.first + std::size_t(k));
        if (k == 0) {
#pragma GCC unroll 16
            for (int q = 0; q < V; ++q) cb[q] = ya[q];  // B's first carry: column top after A
        } else if (k <= nb) {
            Rotate_Lanes(ya, yb, cb, rc, B.first + std::size_t(k - 1));
            Store_Lanes(z + std::size_t(i + 1) * rows, yb);
            if (k == nb) Store_Lanes(z + std::size_t(i) * rows, cb);  // B ends here
        } else {
            Store_Lanes(z + std::size_t(i) * rows, ya);
        }
    }
    if (nb >= na) {
        // B's step na - 1 takes A's last carry as its column, then B goes on alone.
        Rotate_Lanes(ca, yb, cb, rc, B.first + std::size_t(na - 1));
        Store_Lanes(z + std::size_t(top - na + 1) * rows, yb);
        Finish_Sweep_Lanes(z, rows, top, nb, na, rc, B.first, cb);
    } else {
        Store_Lanes(z + std::size_t(top - na) * rows, ca);
    }
}

// The batch on the rows k0 .. k0 + 8 V - 1 of blocks of V vectors of lanes L.
template <class L, int V>
[[gnu::always_inline]] inline void Rotate_Block(float* zb, std::size_t rows, const Rotation_Batch& batch) {
    const Rotation_Coefficients rc(batch);
    const auto& sw = batch.sweeps;
    for (std::size_t q = 0; q < sw.size();) {
        if (q + 1 < sw.size() && sw[q + 1].m == sw[q].m) {
            Rotate_Pair_Lanes<L, V>(zb, rows, sw[q], sw[q + 1], rc);
            q += 2;
        } else {
            L carry[V];
            Load_Lanes(carry, zb + std::size_t(sw[q].m - 1) * rows);
            Finish_Sweep_Lanes(zb, rows, sw[q].m - 1, sw[q].n_rot, 0, rc, sw[q].first, carry);
            q += 1;
        }
    }
}
#pragma GCC diagnostic pop

// One sweep on rows k0 .. k0 + kb - 1 (any kb up to Block), plain loops.
void Rotate_Rows(Matrix<float>& z, int k0, int kb, const Rotation_Batch::Sweep& sweep,
                 const Rotation_Coefficients& rc) {
    constexpr int Block = 64;
    const std::size_t rows = z.rows();
    float carry[Block];
    const int m = sweep.m, n_rot = sweep.n_rot;
    const float* top = z.data() + std::size_t(m - 1) * rows + std::size_t(k0);
    for (int k = 0; k < kb; ++k) carry[k] = top[k];
    for (int r = 0; r < n_rot; ++r) {
        const int i = m - 1 - r;  // the rotation of columns i and i + 1 (from 1)
        float* __restrict zi = z.data() + std::size_t(i - 1) * rows + std::size_t(k0);
        float* __restrict zi1 = zi + rows;
        const std::size_t q = sweep.first + std::size_t(r);
        const float a = rc.fa[q], b = rc.fb[q];
        if ((rc.kind[q] & Rotation_Full) == 0) {
            for (int k = 0; k < kb; ++k) {
                const float x = zi[k], t = carry[k];
                zi1[k] = a * x + t;
                carry[k] = x - b * t;
            }
        } else {
            const float c = rc.fc[q], d = rc.fd[q];
            for (int k = 0; k < kb; ++k) {
                const float x = zi[k], t = carry[k];
                zi1[k] = a * x + b * t;
                carry[k] = c * x + d * t;
            }
        }
        if (rc.kind[q] & Rotation_Rescale)
            for (int k = 0; k < kb; ++k) carry[k] *= rc.rho[q];
    }
    float* last = z.data() + std::size_t(m - 1 - n_rot) * rows + std::size_t(k0);
    for (int k = 0; k < kb; ++k) last[k] = carry[k];
}

// Blocks of 64 rows: in sixteen-float vectors where the processor has them
// (four of them hold the carries, the column and the new columns of a pair
// in registers), in eight-float ones otherwise; the arithmetic of every
// element is the same either way.
using Lanes16 = float __attribute__((vector_size(64)));
constexpr int Rotation_Rows = 64;

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target("arch=x86-64-v4"))) void Rotate_Blocks_Wide(Matrix<float>& z, int blocks,
                                                                  const Rotation_Batch& batch) {
    for (int b = 0; b < blocks; ++b)
        Rotate_Block<Lanes16, 4>(z.data() + std::size_t(b) * Rotation_Rows, z.rows(), batch);
}
bool Wide_Lanes() {
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return wide;
}
#else
void Rotate_Blocks_Wide(Matrix<float>&, int, const Rotation_Batch&) {}
bool Wide_Lanes() { return false; }
#endif

void Apply_Rotations(Matrix<float>& z, int nz, Rotation_Batch& batch) {
    const int blocks = nz / Rotation_Rows;
    if (Wide_Lanes()) {
        Rotate_Blocks_Wide(z, blocks, batch);
    } else {
        for (int b = 0; b < blocks; ++b)
            for (int h = 0; h < 2; ++h)
                Rotate_Block<Lanes8, 4>(z.data() + std::size_t(b) * Rotation_Rows + std::size_t(h) * 32, z.rows(),
                                        batch);
    }
    const int k0 = blocks * Rotation_Rows;
    if (k0 < nz) {
        const Rotation_Coefficients rc(batch);
        for (const auto& q : batch.sweeps) Rotate_Rows(z, k0, nz - k0, q, rc);
    }
    Unscale_Columns(z, nz, batch.scale);
    batch.Clear();
}

// The rotations reach the first n rows of z.
[[gnu::always_inline]] inline void tqli(std::span<float> d, std::span<float> e, int n, Matrix<float>* z,
                                        const char* message) {
    Init_Err_MathGen();
    if (n < 1) return;
    for (int i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0.0f;
    const int nz = z ? int(std::min<std::size_t>(z->rows(), std::size_t(n))) : 0;
    // The rotations of many sweeps, applied to z together (see Rotation_Batch).
    constexpr std::size_t Batch_Rotations = 16384;
    Rotation_Batch batch;
    if (z) batch.Reserve(Batch_Rotations + std::size_t(n), z->cols());
    for (int l = 1; l <= n; ++l) {
        int iter = 0;
        for (;;) {
            int m = l;
            for (; m <= n - 1; ++m) {
                const float dd = std::abs(d[m - 1]) + std::abs(d[m]);
                const float sum = std::abs(e[m - 1]) + dd;
                if (std::abs(double(sum - dd)) <= Epss_dp) break;
            }
            if (m == l) break;
            if (iter == 200) {
                Set_Error(ERR_MathGen, ERR_MathGen_Mess, message);
                break;
            }
            ++iter;
            float g = (d[l] - d[l - 1]) / (2.0f * e[l - 1]);
            float r = std::abs(std::sqrt(g * g + 1.0f));
            g = d[m - 1] - d[l - 1] + e[l - 1] / (g >= 0.0f ? g + r : g - r);
            float s = 1.0f, c = 1.0f, p = 0.0f;
            bool restart = false;
            int n_rot = 0;
            const std::size_t first = batch.Size();
            if (z) batch.Start_Sweep(m);
            for (int i = m - 1; i >= l; --i) {
                const float f = s * e[i - 1];
                const float b = c * e[i - 1];
                r = std::sqrt(g * g + f * f);
                e[i] = r;
                if (std::abs(double(r)) <= Epss_dp) {
                    d[i] -= p;
                    e[m - 1] = 0.0f;
                    restart = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i] - p;
                r = (d[i - 1] - g) * s + 2.0f * c * b;
                p = s * r;
                d[i] = g + p;
                g = c * r - b;
                if (z) {
                    batch.Add(i, c, s);
                    ++n_rot;
                }
            }
            if (z) {
                batch.End_Sweep(m, n_rot, first);
                if (batch.Size() >= Batch_Rotations) Apply_Rotations(*z, nz, batch);
            }
            if (restart) continue;
            d[l - 1] -= p;
            e[l - 1] = g;
            e[m - 1] = 0.0f;
        }
    }
    if (z && !batch.sweeps.empty()) Apply_Rotations(*z, nz, batch);
}

// The selection sort of d; the columns move with their values: swapped in
// *v, or, with order given, only their numbers in order (0-based), so that
// the caller moves each column once.
void eigsrt(std::span<float> d, Matrix<float>* v, int n, std::size_t vrows, int* order = nullptr) {
    for (int i = 1; i < n; ++i) {
        int k = i;
        float p = d[i - 1];
        for (int j = i + 1; j <= n; ++j)
            if (d[j - 1] >= p) {
                k = j;
                p = d[j - 1];
            }
        if (k != i) {
            d[k - 1] = d[i - 1];
            d[i - 1] = p;
            if (order) std::swap(order[i - 1], order[k - 1]);
            if (v)
                for (std::size_t r = 0; r < vrows; ++r)
                    std::swap((*v)(r, std::size_t(i - 1)), (*v)(r, std::size_t(k - 1)));
        }
    }
}

}  // namespace

void Tred1(Matrix<float>& a, int n, std::span<float> d, std::span<float> e) {
    if (fits(a, n, d.size(), e.size(), "Tred1")) tred(a, n, d, e, false);
}
void Tred2(Matrix<float>& a, int n, std::span<float> d, std::span<float> e) {
    if (fits(a, n, d.size(), e.size(), "Tred2")) tred(a, n, d, e, true);
}

void Tqli1(std::span<float> d, std::span<float> e, int n) {
    if (n < 0 || d.size() < std::size_t(n) || e.size() < std::size_t(n)) {
        Init_Err_MathGen();
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, " Tqli1: vectors shorter than the order n");
        return;
    }
    tqli(d, e, n, nullptr, " Too many iterations in TQLI1");
}
void Tqli2(std::span<float> d, std::span<float> e, int n, Matrix<float>& z) {
    if (n < 0 || d.size() < std::size_t(n) || e.size() < std::size_t(n) || z.rows() < std::size_t(n) ||
        z.cols() < std::size_t(n)) {
        Init_Err_MathGen();
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, " Tqli2: arrays smaller than the order n");
        return;
    }
    tqli(d, e, n, &z, " Too many iterations in TQLI2");
}

void Eigsrt(std::span<float> d, Matrix<float>& v, int n, int option) {
    n = std::min(n, int(d.size()));
    if (option == 1 && (v.rows() < std::size_t(n) || v.cols() < std::size_t(n))) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, " Eigsrt: eigenvector matrix smaller than the order n");
        return;
    }
    eigsrt(d, option == 1 ? &v : nullptr, n, std::size_t(n));
}

// The blocked solver of eigen_dc.hpp on a copy of the leading block; the
// values it gives (ascending within each block of the tridiagonal form)
// sorted as Eigsrt sorts them, the columns moved once.
void Diagonalize_SYMM(const Matrix<float>& a, int n, std::span<float> eigenvalues, Matrix<float>* eigenvectors,
                      bool no_sort) {
    std::fill(eigenvalues.begin(), eigenvalues.end(), 0.0f);
    Init_Err_MathGen();
    if (n < 0 || a.rows() < std::size_t(n) || a.cols() < std::size_t(n) ||
        eigenvalues.size() < std::size_t(n)) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                  " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ");
        return;
    }
    if (n == 0) return;
    if (!eigenvectors) {
        Symmetric_Eigen(a.data(), a.rows(), n, eigenvalues.data(), nullptr, 0);
        if (!no_sort && n >= 2) eigsrt(eigenvalues, nullptr, n, 0);
        return;
    }
    if (eigenvectors->rows() < std::size_t(n) || eigenvectors->cols() < std::size_t(n)) eigenvectors->resize(n, n);
    Matrix<float>& z = *eigenvectors;
    Symmetric_Eigen(a.data(), a.rows(), n, eigenvalues.data(), z.data(), z.rows());
    if (no_sort || n < 2) return;
    // The sort gives each place the column it takes; the columns then
    // follow their cycles of the permutation, one spare column.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    eigsrt(eigenvalues, nullptr, n, 0, order.data());
    std::vector<float> spare(n);
    std::vector<char> done(n, 0);
    for (int start = 0; start < n; ++start) {
        if (done[start] || order[start] == start) continue;
        std::copy_n(&z(0, std::size_t(start)), n, spare.data());
        int j = start;
        while (order[j] != start) {
            std::copy_n(&z(0, std::size_t(order[j])), n, &z(0, std::size_t(j)));
            done[j] = 1;
            j = order[j];
        }
        std::copy_n(spare.data(), n, &z(0, std::size_t(j)));
        done[j] = 1;
    }
}

void Diagonalize_HERM(const Matrix<std::complex<float>>& a, int n, std::span<float> eigenvalues,
                      Matrix<std::complex<float>>* eigenvectors, bool no_sort) {
    using C = std::complex<float>;
    std::fill(eigenvalues.begin(), eigenvalues.end(), 0.0f);
    Init_Err_MathGen();
    if (n < 0 || a.rows() < std::size_t(n) || a.cols() < std::size_t(n) ||
        eigenvalues.size() < std::size_t(n)) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                  " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n ");
        return;
    }
    if (n == 0) return;
    const int n2 = 2 * n;
    Matrix<float> m(n2, n2);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float u = a(i, j).real(), v = a(i, j).imag();
            m(i, j) = u;
            m(n + i, n + j) = u;
            m(n + i, j) = v;
            m(i, n + j) = -v;
        }
    std::vector<float> d(n2), e(n2);
    const bool vectors = eigenvectors != nullptr;
    tred(m, n2, d, e, vectors);
    tqli(d, e, n2, vectors ? &m : nullptr,
         vectors ? " Too many iterations in TQLI2" : " Too many iterations in TQLI1");

    // Which of the 2n values (each eigenvalue of a appears twice) to return.
    std::vector<int> chosen(n);
    if (!no_sort) {
        eigsrt(d, vectors ? &m : nullptr, n2, std::size_t(n2));
        for (int k = 0; k < n; ++k) chosen[k] = 2 * k;
    } else {
        // The two copies of an eigenvalue need not be neighbours in the QL
        // order: pair them by value, keep the first of each pair in place.
        std::vector<int> order(n2);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return d[x] > d[y]; });
        for (int k = 0; k < n; ++k) chosen[k] = std::min(order[2 * k], order[2 * k + 1]);
        std::sort(chosen.begin(), chosen.end());
    }
    for (int k = 0; k < n; ++k) eigenvalues[k] = d[chosen[k]];
    if (!vectors) return;

    // Column c of m gives the vector x + iy of a; its partner for the same
    // eigenvalue gives i(x + iy), and within a degenerate eigenvalue the
    // columns picked by position may be such partners. Each vector is
    // therefore made orthogonal to those already taken for the same
    // eigenvalue, and replaced by the best-suited column of that eigenvalue
    // when little of it is left.
    float scale = 1.0f;
    for (float x : d) scale = std::max(scale, std::abs(x));
    const float same = 1.0e-4f * scale;
    auto column = [&](int c, std::vector<C>& z) {
        for (int j = 0; j < n; ++j) z[j] = C(m(j, c), m(n + j, c));
    };
    std::vector<std::vector<C>> taken;
    std::vector<float> taken_value;
    std::vector<C> z(n), best(n);
    auto residual = [&](std::vector<C>& v, float value) {
        bool projected = false;
        for (std::size_t t = 0; t < taken.size(); ++t) {
            if (std::abs(taken_value[t] - value) > same) continue;
            C dot(0, 0);
            for (int j = 0; j < n; ++j) dot += std::conj(taken[t][j]) * v[j];
            for (int j = 0; j < n; ++j) v[j] -= dot * taken[t][j];
            projected = true;
        }
        double norm2 = 0;
        for (const C& x : v) norm2 += std::norm(x);
        return std::pair<double, bool>(norm2, projected);
    };
    if (eigenvectors->rows() < std::size_t(n) || eigenvectors->cols() < std::size_t(n))
        eigenvectors->resize(n, n);
    for (int k = 0; k < n; ++k) {
        const float value = d[chosen[k]];
        column(chosen[k], z);
        auto [norm2, projected] = residual(z, value);
        if (norm2 < 0.5) {
            double best_norm = -1;
            for (int c = 0; c < n2; ++c) {
                if (std::abs(d[c] - value) > same) continue;
                column(c, best);
                const double r = residual(best, value).first;
                if (r > best_norm) {
                    best_norm = r;
                    z.swap(best);
                }
            }
            norm2 = best_norm;
            projected = true;
        }
        if (projected) {
            const float inv = float(1.0 / std::sqrt(norm2));
            for (auto& x : z) x *= inv;
        }
        for (int j = 0; j < n; ++j) (*eigenvectors)(j, k) = z[j];
        taken.push_back(z);
        taken_value.push_back(value);
    }
}

}  // namespace LTCX_Math_General
