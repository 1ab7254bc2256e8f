// The density synthesis: coefficients spread over their equivalents in
// reciprocal space, then a Hermitian-to-real 3D transform over the grid.
//
// Only half of the coefficient grid is kept (x from 0 to nx/2, the other
// half being the conjugate mirror of it), and only the part of that half
// the coefficients reach: a box of columns and rows around the origin that
// the indices bound. The transform runs along z over the rows the box
// occupies, along y plane by plane, and along x as a real transform of half
// the length, each plane's lines in cache and written straight into the map.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "maps/maps_calculations.hpp"
#include "math/fft_lines.hpp"
#include "math/threads.hpp"

namespace LTCX_Maps_Calculations {

using Complex = std::complex<float>;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Error::Set_Error;
using LTCX_FFT::Line_Plan;

namespace {

struct Spread_Operator {
    Vec3<Vec3<int>> column;  // column[j][i] = R[i][j]: h' = (h.column[0], h.column[1], h.column[2])
    Vec3<int> t24;           // 24 t, when every translation is a multiple of 1/24
    Vec3<double> t;
};

// The operators whose writes survive: of several with the same rotation the
// last one writes the same points after the others, so only it is kept, in
// its place in the order.
std::vector<Spread_Operator> Surviving_Operators(const Space_Group_Type& g, bool& in_24ths) {
    std::vector<Spread_Operator> ops;
    in_24ths = true;
    const int m = std::max(0, std::min<int>(g.Multiplicity, int(g.SymOp.size())));
    for (int k = 0; k < m; ++k) {
        bool later = false;
        for (int q = k + 1; q < m && !later; ++q)
            later = g.SymOp[std::size_t(q)].Rotation == g.SymOp[std::size_t(k)].Rotation;
        if (later) continue;
        Spread_Operator op;
        const auto& R = g.SymOp[std::size_t(k)].Rotation;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) op.column[j][i] = R[i][j];
        for (int c = 0; c < 3; ++c) {
            const double t = g.SymOp[std::size_t(k)].Translation[c];
            op.t[c] = t;
            const double t24 = t * 24.0;
            op.t24[c] = int(std::lround(t24));
            if (std::fabs(t24 - double(op.t24[c])) > 1e-4) in_24ths = false;
        }
        ops.push_back(op);
    }
    return ops;
}

bool Power_Of_Two(int n) { return n >= 1 && (n & (n - 1)) == 0; }

inline int Dot(const Vec3<int>& h, const Vec3<int>& c) { return h[0] * c[0] + h[1] * c[1] + h[2] * c[2]; }

// Raw storage: every value read is written first.
struct Free_Floats {
    void operator()(float* p) const { ::operator delete[](p); }
};
using Raw_Floats = std::unique_ptr<float[], Free_Floats>;
Raw_Floats Allocate_Floats(std::size_t n) {
    return Raw_Floats(static_cast<float*>(::operator new[](n * sizeof(float), std::nothrow)));
}

// The real transform along x of the lanes of one block: x[2m] + i x[2m+1] =
// sum_k Z_k exp(-2 pi i m k / M), M = nx / 2, with Z_k = (X_k + X*_{M-k}) +
// i w^k (X_k - X*_{M-k}), w = exp(-2 pi i / nx), from the rows X_0 .. X_M of
// `half` (the imaginary parts of X_0 and X_M dropped: they belong to no
// real map). Z goes into `block`.
template <int W>
[[gnu::always_inline]] inline void Hermitian_Rows_Body(const float* half, float* block, int M,
                                                       const float* cr, const float* ci) {
    constexpr std::ptrdiff_t R = 2 * W;
    for (int k = 0; k < M; ++k) {
        const float* a = half + k * R;
        const float* b = half + (M - k) * R;
        float* z = block + k * R;
        const float wr = cr[k], wi = ci[k];
        const bool ends = k == 0;
#pragma omp simd
        for (int l = 0; l < W; ++l) {
            const float ar = a[l], ai = ends ? 0.0f : a[W + l];
            const float br = b[l], bi = ends ? 0.0f : -b[W + l];
            const float sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
            z[l] = sr - (wr * di + wi * dr);
            z[W + l] = si + (wr * dr - wi * di);
        }
    }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define LTCX_MAPS_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define LTCX_MAPS_CLONES
#endif

LTCX_MAPS_CLONES void Hermitian_Rows_16(const float* half, float* block, int M, const float* cr,
                                        const float* ci) {
    Hermitian_Rows_Body<16>(half, block, M, cr, ci);
}

void Hermitian_Rows(const float* half, float* block, int M, int lanes, const float* cr, const float* ci) {
    if (lanes == 16)
        Hermitian_Rows_16(half, block, M, cr, ci);
    else
        Hermitian_Rows_Body<1>(half, block, M, cr, ci);
}

}  // namespace

bool Fourier_Synthesis(std::span<const Fourier_Coefficient> coefficients, const Space_Group_Type& spg,
                       bool phase_shifts, const Vec3<int>& ngrid, float f0, float scale,
                       std::span<float> rho) {
    Init_Err_Maps();
    const int nx = ngrid[0], ny = ngrid[1], nz = ngrid[2];
    if (nx < 2 || !Power_Of_Two(nx) || !Power_Of_Two(ny) || !Power_Of_Two(nz))
        return Set_Error(ERR_Maps, ERR_Maps_Mess,
                         " Fourier_Synthesis: the grid sides must be powers of two (nx >= 2)");
    const std::size_t npoints = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    if (rho.size() < npoints)
        return Set_Error(ERR_Maps, ERR_Maps_Mess,
                         " Fourier_Synthesis: the map holds fewer values than the grid");

    bool in_24ths = true;
    const std::vector<Spread_Operator> ops = Surviving_Operators(spg, in_24ths);
    std::array<Complex, 24> turn{};
    for (int m = 0; m < 24; ++m) {
        const double psi = -2.0 * std::numbers::pi * double(m) / 24.0;
        turn[std::size_t(m)] = Complex(float(std::cos(psi)), float(std::sin(psi)));
    }

    // The box the coefficients reach: |h'_j| <= reach[j] for every image.
    Vec3<long long> hmax{0, 0, 0};
    for (const auto& u : coefficients)
        for (int i = 0; i < 3; ++i) hmax[i] = std::max<long long>(hmax[i], std::llabs(u.h[i]));
    Vec3<long long> reach{0, 0, 0};
    for (const auto& op : ops)
        for (int j = 0; j < 3; ++j) {
            long long r = 0;
            for (int i = 0; i < 3; ++i) r += hmax[i] * std::llabs(op.column[j][i]);
            reach[j] = std::max(reach[j], r);
        }
    const int M = nx / 2;
    const int Lx = reach[0] >= M ? M + 1 : int(reach[0]) + 1;  // columns x = 0 .. Lx-1 kept
    // Rows along y and z the box occupies, and along y the pairs {y, -y}:
    // each pair belongs to one thread, which writes a coefficient and its
    // mate and transforms their columns along z.
    auto occupied = [](long long r, int n) {
        std::vector<unsigned char> in(std::size_t(n), 0);
        for (int i = 0; i < n; ++i) in[std::size_t(i)] = r >= n / 2 || i <= r || n - i <= r;
        return in;
    };
    const std::vector<unsigned char> in_y = occupied(reach[1], ny), in_z = occupied(reach[2], nz);
    std::vector<int> pair_of(std::size_t(ny), -1);
    int pairs = 0;
    for (int y = 0; y <= ny / 2; ++y)
        if (in_y[std::size_t(y)]) {
            pair_of[std::size_t(y)] = pairs;
            pair_of[std::size_t((ny - y) & (ny - 1))] = pairs;
            ++pairs;
        }

    std::array<Line_Plan, 4> plans;  // z, y, the half length M, the x twiddles
    try {
        LTCX_FFT::Make_Line_Plan(plans[0], nz, -1);
        LTCX_FFT::Make_Line_Plan(plans[1], ny, -1);
        LTCX_FFT::Make_Line_Plan(plans[2], M, -1);
        LTCX_FFT::Make_Line_Plan(plans[3], nx, -1);
    } catch (const std::bad_alloc&) {
        return Set_Error(ERR_Maps, ERR_Maps_Mess,
                         " Fourier_Synthesis: not enough memory for the transform tables");
    }
    const Line_Plan &pz = plans[0], &py = plans[1], &pm = plans[2];
    const int lanes_x = pm.lanes;

    const long long work =
        (long long)npoints * 12 + (long long)coefficients.size() * (long long)ops.size() * 4;
    const int threads = work >= LTCX_Threads::Min_Parallel_Work
                            ? LTCX_Threads::Threads_For(long(std::min<long long>(work, 1LL << 40)))
                            : 1;
    // Per thread: one block of lines, the rows X_0 .. X_M of a block of x
    // lines, and one plane of the half grid after its y transform.
    const std::size_t block_floats =
        std::max({LTCX_FFT::Block_Floats(nz), LTCX_FFT::Block_Floats(ny), LTCX_FFT::Block_Floats(M)});
    const std::size_t half_floats = std::size_t(M + 1) * 2 * std::size_t(lanes_x);
    const std::size_t plane_floats = std::size_t(Lx) * std::size_t(ny) * 2;
    const std::size_t per_thread = LTCX_FFT::Thread_Slice_Floats(block_floats + half_floats + plane_floats);
    const std::size_t grid_floats = std::size_t(Lx) * std::size_t(ny) * std::size_t(nz) * 2;
    Raw_Floats grid = Allocate_Floats(grid_floats);
    Raw_Floats work_space = Allocate_Floats(per_thread * std::size_t(threads));
    if (!grid || !work_space)
        return Set_Error(ERR_Maps, ERR_Maps_Mess,
                         " Fourier_Synthesis: not enough memory for the coefficient grid");

    Complex* const C = reinterpret_cast<Complex*>(grid.get());
    const std::ptrdiff_t row = Lx, plane = std::ptrdiff_t(Lx) * ny;
    const int mx = nx - 1, my = ny - 1, mz = nz - 1;
    float* const out = rho.data();
    const float* const cr = plans[3].wr.data();
    const float* const ci = plans[3].wi.data();

#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const int team = omp_get_num_threads(), me = omp_get_thread_num();
        float* const block = work_space.get() + std::size_t(me) * per_thread;
        float* const half = block + block_floats;
        Complex* const P = reinterpret_cast<Complex*>(half + half_floats);
        const int lo = int((long long)pairs * me / team), hi = int((long long)pairs * (me + 1) / team);
        auto mine = [&](int y) {
            const int p = pair_of[std::size_t(y)];
            return p >= lo && p < hi;
        };

        // This thread's rows cleared, then every coefficient written in the
        // serial order, so a later write replaces an earlier one exactly as
        // on one thread.
        for (int y = 0; y < ny; ++y)
            if (mine(y))
                for (int z = 0; z < nz; ++z)
                    if (in_z[std::size_t(z)]) std::fill_n(C + y * row + z * plane, Lx, Complex(0.0f, 0.0f));
        for (const Fourier_Coefficient& u : coefficients) {
            const Vec3<int>& h = u.h;
            for (const Spread_Operator& op : ops) {
                const int hy = Dot(h, op.column[1]);
                if (!mine(hy & my)) continue;
                const int hx = Dot(h, op.column[0]), hz = Dot(h, op.column[2]);
                Complex v = u.c;
                if (phase_shifts) {
                    Complex e;
                    if (in_24ths) {
                        int m = (h[0] * op.t24[0] + h[1] * op.t24[1] + h[2] * op.t24[2]) % 24;
                        if (m < 0) m += 24;
                        e = turn[std::size_t(m)];
                    } else {
                        const double psi =
                            -2.0 * std::numbers::pi *
                            (double(h[0]) * op.t[0] + double(h[1]) * op.t[1] + double(h[2]) * op.t[2]);
                        e = Complex(float(std::cos(psi)), float(std::sin(psi)));
                    }
                    v = Complex(v.real() * e.real() - v.imag() * e.imag(),
                                v.real() * e.imag() + v.imag() * e.real());
                }
                const int px = hx & mx, qx = (-hx) & mx;
                if (px <= M) C[px + (hy & my) * row + (hz & mz) * plane] = v;
                if (qx <= M) C[qx + ((-hy) & my) * row + ((-hz) & mz) * plane] = std::conj(v);
            }
        }
        // Along z, the columns of this thread's rows.
        if (nz >= 2)
            for (int y = 0; y < ny; ++y) {
                if (!mine(y)) continue;
                for (int x0 = 0; x0 < Lx; x0 += pz.lanes) {
                    const int cnt = std::min(pz.lanes, Lx - x0);
                    Complex* column = C + x0 + y * row;
                    LTCX_FFT::Gather_Rows(column, plane, cnt, pz, block, in_z.data());
                    LTCX_FFT::Transform_Block(block, pz);
                    LTCX_FFT::Scatter_Rows(block, pz, column, plane, cnt, 1.0f);
                }
            }
#pragma omp barrier

            // Plane by plane: along y into P, then along x into the map.
#pragma omp for schedule(dynamic, 1)
        for (int z = 0; z < nz; ++z) {
            const Complex* Cz = C + std::ptrdiff_t(z) * plane;
            for (int x0 = 0; x0 < Lx; x0 += py.lanes) {
                const int cnt = std::min(py.lanes, Lx - x0);
                LTCX_FFT::Gather_Rows(Cz + x0, row, cnt, py, block, in_y.data());
                LTCX_FFT::Transform_Block(block, py);
                LTCX_FFT::Scatter_Rows(block, py, P + x0, row, cnt, 1.0f);
            }
            const std::ptrdiff_t R = 2 * lanes_x;
            for (int y0 = 0; y0 < ny; y0 += lanes_x) {
                const int cnt = std::min(lanes_x, ny - y0);
                // Rows X_0 .. X_M of the lines y0 .. y0 + cnt - 1, zero beyond the box.
                for (int l = 0; l < lanes_x; ++l) {
                    const Complex* line = l < cnt ? P + std::ptrdiff_t(y0 + l) * row : nullptr;
                    for (int k = 0; k <= M; ++k) {
                        const bool have = line != nullptr && k < Lx;
                        half[k * R + l] = have ? line[k].real() : 0.0f;
                        half[k * R + lanes_x + l] = have ? line[k].imag() : 0.0f;
                    }
                }
                Hermitian_Rows(half, block, M, lanes_x, cr, ci);
                LTCX_FFT::Transform_Block(block, pm);
                // z_m = x[2m] + i x[2m+1]: the block's lines are map rows.
                const int* rev = pm.rev.data();
                for (int l = 0; l < cnt; ++l) {
                    float* dst = out + (std::ptrdiff_t(y0 + l) + std::ptrdiff_t(ny) * z) * nx;
                    for (int j = 0; j < M; ++j) {
                        const float* r = block + std::ptrdiff_t(rev[j]) * R;
                        dst[2 * j] = (r[l] + f0) * scale;
                        dst[2 * j + 1] = (r[lanes_x + l] + f0) * scale;
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace LTCX_Maps_Calculations
