// The Fourier synthesis: one coefficient per reflection by the kind of map,
// spread over the equivalent reflections of the group and their Friedel
// mates, transformed by the library FFT and scaled into the density.
//
// rho(x) = scale (F000/V + (1/V) sum over all h of F(h) exp(-2 pi i h.x)),
// with F(hR) = F(h) exp(-2 pi i h.t), the convention in which F(h) sums
// exp(+2 pi i h.x) over the atoms: peaks fall on the atoms.
#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <new>
#include <numbers>
#include <omp.h>

#include "fourier/fourier_job.hpp"
#include "maps/maps_calculations.hpp"
#include "math/degrees.hpp"
#include "math/fft.hpp"

namespace Fourier {

using LTCX_FFT::Complex;

namespace {

// Below this much work (points plus coefficient writes) one thread does it.
constexpr long long Parallel_Work_Minimum = 1LL << 17;

struct Spread_Operator {
    LTCX_Math::Mat3<int> R;
    LTCX_Math::Vec3<int> t24;  // 24 t, when every translation is a multiple of 1/24
    LTCX_Math::Vec3<double> t;
};

// The operators whose writes survive: of several with the same rotation the
// last one writes the same points after the others, so only it is kept, in
// its place in the order.
std::vector<Spread_Operator> Surviving_Operators(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                                                 bool& in_24ths) {
    std::vector<Spread_Operator> ops;
    in_24ths = true;
    const int m = std::min<int>(g.Multiplicity, int(g.SymOp.size()));
    for (int k = 0; k < m; ++k) {
        bool later = false;
        for (int q = k + 1; q < m && !later; ++q) later = g.SymOp[std::size_t(q)].Rotation == g.SymOp[std::size_t(k)].Rotation;
        if (later) continue;
        Spread_Operator op;
        op.R = g.SymOp[std::size_t(k)].Rotation;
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

int Modulo(int i, int n) {
    const int r = i % n;
    return r < 0 ? r + n : r;
}

}  // namespace

void Calc_Fourier_Map(Fourier_Job_Type& job) {
    const int nx = job.ngrid[0], ny = job.ngrid[1], nz = job.ngrid[2];
    job.nref_used = 0;
    job.limits = {{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
    job.steps = {1.0f / float(nx), 1.0f / float(ny), 1.0f / float(nz)};

    // The coefficients by kind (AA in Aux2, BB in Aux3).
    for (auto& r : job.refl) {
        const float c = LTCX_Math_General::Cosd_sp(r.Phase), s = LTCX_Math_General::Sind_sp(r.Phase);
        const float w = r.Aux1;
        switch (job.kind) {
        case 1: r.Aux2 = w * r.Fobs * c; r.Aux3 = w * r.Fobs * s; break;
        case 2: r.Aux2 = w * r.Fc * c; r.Aux3 = w * r.Fc * s; break;
        case 3: r.Aux2 = (r.Fobs - r.Fc) * c; r.Aux3 = (r.Fobs - r.Fc) * s; break;
        case 4: r.Aux2 = r.Fobs * r.Fobs; r.Aux3 = 0.0f; break;
        case 5: r.Aux2 = r.Fc * r.Fc; r.Aux3 = 0.0f; break;
        default: r.Aux2 = r.A; r.Aux3 = r.B; break;
        }
    }

    const std::size_t npoints = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    try {
        job.rho.assign(npoints, 0.0f);
    } catch (const std::exception&) {
        job.rho.clear();
        return Step_Error(job, "Allocating memory for RHO array");
    }
    // Complex<float> is an implicit-lifetime type: raw storage holds its
    // values, and the clearing below runs on all threads.
    std::unique_ptr<Complex[], void (*)(Complex*)> C(
        static_cast<Complex*>(::operator new[](npoints * sizeof(Complex), std::nothrow)),
        [](Complex* p) { ::operator delete[](p); });
    if (!C) return Step_Error(job, "Allocating memory for Re[RHO]");
    const bool parallel_points = (long long)npoints >= Parallel_Work_Minimum;
#pragma omp parallel for schedule(static) if (parallel_points)
    for (long long n = 0; n < (long long)npoints; ++n) C[std::size_t(n)] = Complex(0.0f, 0.0f);

    // The reflections used and their coefficients c = (AA + i BB)/V.
    const float volume = job.cell.volume;
    struct Used { LTCX_Math::Vec3<int> h; Complex c; };
    std::vector<Used> used;
    used.reserve(job.refl.size());
    float F0 = 0.0f;
    for (const auto& r : job.refl) {
        if (r.SinTh_Lda < job.smin || r.SinTh_Lda > job.smax) continue;
        if (r.Fobs < job.sigma_factor * r.SFobs) continue;
        ++job.nref_used;
        F0 = job.f000 / volume;
        used.push_back({r.H, Complex(r.Aux2 / volume, r.Aux3 / volume)});
    }

    bool in_24ths = true;
    const std::vector<Spread_Operator> ops = Surviving_Operators(job.spg, in_24ths);
    // The Patterson coefficients |F|^2 are the same at every h R: no shift.
    const bool shifted = job.kind != 4 && job.kind != 5;
    std::array<Complex, 24> turn{};
    for (int m = 0; m < 24; ++m) {
        const double psi = -2.0 * std::numbers::pi * double(m) / 24.0;
        turn[std::size_t(m)] = Complex(float(std::cos(psi)), float(std::sin(psi)));
    }

    // Each thread writes the planes of one slab of l, every coefficient in
    // the same order as one thread would, so a later write replaces an
    // earlier one exactly as it would in a serial loop.
    const long long spread_work = (long long)used.size() * (long long)ops.size();
    const bool parallel_spread = spread_work >= Parallel_Work_Minimum / 4 && nz >= 2;
    Complex* const c_data = C.get();
#pragma omp parallel if (parallel_spread)
    {
        const int nthreads = omp_get_num_threads(), me = omp_get_thread_num();
        const int z0 = int((long long)nz * me / nthreads), z1 = int((long long)nz * (me + 1) / nthreads);
        for (const Used& u : used) {
            const LTCX_Math::Vec3<int>& h = u.h;
            for (const Spread_Operator& op : ops) {
                int hp[3];
                for (int j = 0; j < 3; ++j) hp[j] = h[0] * op.R[0][j] + h[1] * op.R[1][j] + h[2] * op.R[2][j];
                const int lz = Modulo(hp[2], nz), lzm = Modulo(-hp[2], nz);
                const bool mine = lz >= z0 && lz < z1, mate = lzm >= z0 && lzm < z1;
                if (!mine && !mate) continue;
                Complex v = u.c;
                if (shifted) {
                    Complex e;
                    if (in_24ths) {
                        const int m = Modulo(h[0] * op.t24[0] + h[1] * op.t24[1] + h[2] * op.t24[2], 24);
                        e = turn[std::size_t(m)];
                    } else {
                        const double psi =
                            -2.0 * std::numbers::pi * (double(h[0]) * op.t[0] + double(h[1]) * op.t[1] + double(h[2]) * op.t[2]);
                        e = Complex(float(std::cos(psi)), float(std::sin(psi)));
                    }
                    v *= e;
                }
                if (mine)
                    c_data[std::size_t(Modulo(hp[0], nx)) +
                           std::size_t(nx) * (std::size_t(Modulo(hp[1], ny)) + std::size_t(ny) * std::size_t(lz))] = v;
                if (mate)
                    c_data[std::size_t(Modulo(-hp[0], nx)) +
                           std::size_t(nx) * (std::size_t(Modulo(-hp[1], ny)) + std::size_t(ny) * std::size_t(lzm))] =
                        std::conj(v);
            }
        }
    }

    int iferr = 0;
    LTCX_FFT::HFFT(std::span<Complex>(c_data, npoints), {nx, ny, nz}, -1, iferr);
    if (iferr != 0)
        return Step_Error(job, "The FFT of the map failed (error " + std::to_string(iferr) + ", grid " +
                                   std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz) + ")");
    const float N = float(npoints), scale = job.scale;
    float* const rho = job.rho.data();
#pragma omp parallel for schedule(static) if (parallel_points)
    for (long long n = 0; n < (long long)npoints; ++n) rho[n] = (N * c_data[n].real() + F0) * scale;
    C.reset();

    if (!LTCX_Maps_Calculations::Map_Statistics(job.rho, job.ngrid, job.rho_max, job.rho_min, job.rho_mean,
                                                 job.rho_sigma))
        return Step_Error(job, LTCX_Text::Trimmed(LTCX_Maps_Calculations::ERR_Maps_Mess));
}

}  // namespace Fourier
