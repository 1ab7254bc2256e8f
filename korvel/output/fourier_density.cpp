// The spin-density synthesis of a flipping-ratio phase.
#include "output/fourier_density.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <string>

#include "crystal/reflection_generation.hpp"
#include "formats/grid_export.hpp"
#include "math/fft.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/threads.hpp"
#include "output/microstructure_files.hpp"
#include "single_crystal/form_factors/form_factors.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "state/run_files.hpp"

namespace Korvel {

using LTCX_Format::Put_F_Float;
using LTCX_Format::Put_G;
using LTCX_Format::Put_I;
using LTCX_Reflections_Utilities::Reflection_Type;

namespace {

// Degrees in one radian. It turns the phase angle that DENSITY_FCOEF returns in out[1] into the
// degrees listed in the .fou file.
constexpr float Rad = 57.29578f;

// The representative of the pair {h, -h}: third index positive, or zero
// and the first positive, or both zero and the second not negative.
bool Is_Representative(const std::array<int, 3>& h) {
    // Of h and -h exactly one passes, save {0, 0, 0}, which is its own mate and passes: {1, -2, 0}
    // is a representative, {-1, 2, 0} is not.
    if (h[2] != 0) return h[2] > 0;
    if (h[0] != 0) return h[0] > 0;
    return h[1] >= 0;
}

// Maps an index of either sign to a grid position from 0 to n - 1, negative indices counting back
// from the end: with n = 64, -3 gives 61. The outer % is needed for negative multiples of n, where
// -64 would otherwise give 64, one past the end. n must be positive.
int Wrap(int h, int n) { return h >= 0 ? h % n : (n - (-h) % n) % n; }

}  // namespace

int Density_Grid_Points(float length, float step, int m) {
    // Rounds to the nearest count; a step that is not positive gives 0, so the index rule alone
    // decides. A length of 10 with step 0.2 gives 50 and then 64 points; with m = 40 the 50 is
    // raised to 81 and the result is 128.
    int n = step > 0.0f ? int(length / step + 0.5f) : 0;
    if (n <= 2 * m) n = 2 * m + 1;
    int p = 64;
    while (p < n && p < Max_Density_Grid) p *= 2;
    return p;
}

int DO_FFT(std::span<const Reflection_Type> list, float volume,
           const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg, const std::array<int, 3>& n,
           std::vector<float>& rho, std::string* inf, int& left_out) {
    left_out = 0;
    const std::size_t N = std::size_t(n[0]) * std::size_t(n[1]) * std::size_t(n[2]);
    std::vector<LTCX_FFT::Complex> work;
    try {
        rho.assign(N, 0.0f);
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector gives the memory back, which clear() need not do, and
        // leaves rho empty for the caller.
        std::vector<float>().swap(rho);
        return Density_No_Rho;
    }
    try {
        work.assign(N, LTCX_FFT::Complex(0.0f, 0.0f));
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(rho);
        return Density_No_Work;
    }
    const float V = volume > 0.0f ? volume : 1.0f;
    // Multiplicity is capped by the operators actually stored. With none, the loop below still
    // runs once and takes the reflection's own indices with no phase shift.
    const int nops = std::min<int>(spg.Multiplicity, int(spg.SymOp.size()));
    auto Cell = [&](const std::array<int, 3>& h) {
        return std::size_t(Wrap(h[0], n[0])) +
               std::size_t(n[0]) * (std::size_t(Wrap(h[1], n[1])) + std::size_t(n[1]) * std::size_t(Wrap(h[2], n[2])));
    };
    for (const Reflection_Type& r : list) {
        const std::complex<float> F(r.A / V, r.B / V);
        for (int o = 0; o < std::max(nops, 1); ++o) {
            std::array<int, 3> hp{r.H[0], r.H[1], r.H[2]};
            float ht = 0.0f;
            if (nops > 0) {
                const auto& op = spg.SymOp[std::size_t(o)];
                for (int j = 0; j < 3; ++j) {
                    int s = 0;
                    // The index is a row vector multiplied from the left, hp = h R, so the sum
                    // runs over the rows of R. Using R h instead would give wrong images wherever
                    // R is not symmetric, as for a threefold axis.
                    for (int i = 0; i < 3; ++i) s += r.H[std::size_t(i)] * op.Rotation[std::size_t(i)][std::size_t(j)];
                    hp[std::size_t(j)] = s;
                }
                for (int i = 0; i < 3; ++i) ht += float(r.H[std::size_t(i)]) * op.Translation[std::size_t(i)];
            }
            // For an operator x' = R x + t, F(hR) = F(h) e^(-2 pi i h.t). With h = (0, 0, 1) and t
            // = (0, 0, 1/2) the angle is -pi and the coefficient changes sign.
            const float phi = -6.2831853f * ht;
            const std::complex<float> Fp = F * std::complex<float>(std::cos(phi), std::sin(phi));
            if (inf) {
                for (int j = 0; j < 3; ++j) Put_I(*inf, hp[std::size_t(j)], 4);
                *inf += ' ';
                for (float v : {r.A, r.B, Fp.real(), Fp.imag()}) Put_F_Float(*inf, v, 12, 4);
                *inf += '\n';
            }
            bool fits = true;
            // The test is strict because n/2 and -n/2 share a cell: for n = 64, 31 fits and 32
            // does not. The operator line has already been listed by then, and left_out grows by
            // one for each image that fails, so one reflection can add several.
            for (int j = 0; j < 3; ++j) fits = fits && 2 * std::abs(hp[std::size_t(j)]) < n[std::size_t(j)];
            if (!fits) {
                ++left_out;
                continue;
            }
            // The density is real: the grid holds the whole sphere, each
            // coefficient with its Friedel mate.
            const std::array<int, 3> hm{-hp[0], -hp[1], -hp[2]};
            if (Is_Representative(hp)) {
                // Coefficients are assigned, not added. Several operators can carry a reflection
                // to the same index, as the identity and a twofold axis along c do for (0, 0, 4),
                // and adding would count it twice.
                work[Cell(hp)] = Fp;
                work[Cell(hm)] = std::conj(Fp);
            } else {
                work[Cell(hm)] = std::conj(Fp);
                work[Cell(hp)] = Fp;
            }
        }
    }
    if (inf) {
        inf->reserve(inf->size() + N * 11 + N / 10 + 1);
        // The coefficients have to be listed before HFFT, which puts its result into the same
        // array. Ten values go on a line, and the last line is closed even when it is short.
        for (std::size_t i = 0; i < N; ++i) {
            Put_G(*inf, work[i].real(), 11, 4);
            if (i % 10 == 9 || i + 1 == N) *inf += '\n';
        }
    }
    int err = 0;
    LTCX_FFT::HFFT(work, n, -1, err);
    if (err != 0) {
        std::vector<float>().swap(rho);
        return Density_Bad_Grid;
    }
    // The density is the plain sum over the coefficients, so the transform's result is multiplied
    // by the number of grid points.
    const float scale = float(N);
    const long nk = n[2], slab = long(n[0]) * long(n[1]);
#pragma omp parallel for schedule(static) if (long(N) >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(long(N)))
    // Each pass fills its own slab of n1 n2 values, so the threads never write to the same
    // element.
    for (long k = 0; k < nk; ++k)
        for (long i = k * slab; i < (k + 1) * slab; ++i) rho[std::size_t(i)] = scale * work[std::size_t(i)].real();
    return Density_Ok;
}

// pattern and phase count from 1. The unique reflections are generated, given their coefficients,
// listed, and only then handed to DO_FFT, which needs A and B of the whole list as well as the
// grid derived from the largest indices.
void GEN_FOURIER_DENSITY(Job_State& job, int pattern, int phase) {
    const auto& cr = job.crystal.phase[std::size_t(phase - 1)];
    const std::string code(LTCX_Text::Trimmed(job.shell.CODEFIL[0]));
    const int maxref = std::max(job.dims.MaxREFLX, 1);
    std::vector<Reflection_Type> list(static_cast<std::size_t>(maxref));
    int count = 0;
    bool ok = true;
    LTCX_Reflections_Utilities::Hkl_Uni_Reflection(cr.Cell, cr.SpG, true, {0.0f, 1.0f, 's'}, count, list, std::nullopt,
                                                    &ok);
    if (!ok) {
        std::string t = " => Maximum number or reflections attained! Increase MaxREFLX above ";
        Put_I(t, job.dims.MaxREFLX, 7);
        WRITE_MESSAGE(job, t);
        WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxREFLX);
        WRITE_MESSAGE(job, " => Spin Density not calculated!");
        // The list is written empty, so that no .fou file of an earlier run stays behind as if it
        // belonged to this one.
        Write_Run_Output(job, code + "_dens.fou", "");
        return;
    }
    list.resize(std::size_t(std::max(count, 0)));
    Stfac_Args a = Phase_Args(job, pattern, phase);
    Stfac_Workspace ws;
    // One workspace serves the whole loop. Both sizes are kept at 1 or more, so a phase without
    // atoms or operators still gets a valid one, and ws must outlive a, which holds its address.
    Size_Stfac_Workspace(ws, std::max(a.Nat, 1), std::max(cr.SpG.Multiplicity, 1));
    a.IREF = 1;
    a.work = &ws;
    std::string fou;
    // A line takes 3 x 4 + 3 x 12 + 1 = 49 characters.
    fou.reserve(list.size() * 49);
    std::array<int, 3> m{};
    for (Reflection_Type& r : list) {
        a.HKL = {float(r.H[0]), float(r.H[1]), float(r.H[2])};
        a.SS = r.SinTh_Lda * r.SinTh_Lda;
        std::array<float, 2> out{0.0f, 0.0f}, ab{0.0f, 0.0f};
        DENSITY_FCOEF(job, a, out, &ab);
        r.Fobs = r.Fc = out[0];
        r.Phase = out[1] * Rad;
        r.A = ab[0];
        r.B = ab[1];
        for (int j = 0; j < 3; ++j) {
            Put_I(fou, r.H[std::size_t(j)], 4);
            m[std::size_t(j)] = std::max(m[std::size_t(j)], std::abs(r.H[std::size_t(j)]));
        }
        Put_F_Float(fou, r.Fobs, 12, 4);
        Put_F_Float(fou, r.Fc, 12, 4);
        Put_F_Float(fou, r.Phase, 12, 4);
        fou += '\n';
    }
    Write_Run_Output(job, code + "_dens.fou", fou);

    const auto& nn = job.phase.phase[std::size_t(phase - 1)].NN_Grid;
    const auto& L = cr.Cell.lengths;
    float step = 0.2f;
    // The smallest spacing asked for on any axis is applied to all three. Lengths 10, 10, 20 with
    // NN_Grid 50, 0, 80 give 0.2 and 0.25, so step is 0.2 and the grid becomes 64 x 64 x 128. With
    // all three at 0 the default of 0.2 stays.
    if (nn[0] + nn[1] + nn[2] != 0) {
        step = 1.0e30f;
        for (int j = 0; j < 3; ++j)
            if (nn[std::size_t(j)] > 0) step = std::min(step, L[std::size_t(j)] / float(nn[std::size_t(j)]));
    }
    std::array<int, 3> n{};
    for (int j = 0; j < 3; ++j) n[std::size_t(j)] = Density_Grid_Points(L[std::size_t(j)], step, m[std::size_t(j)]);

    std::vector<float> rho;
    std::string inf;
    int left_out = 0;
    // Without a density no grid file is written: a file of zeros would pass
    // for a result.
    const int status = DO_FFT(list, cr.Cell.volume, cr.SpG, n, rho, &inf, left_out);
    if (status != Density_Ok) {
        WRITE_MESSAGE(job, status == Density_No_Rho    ? " => Error Allocating memory for RHO array"
                           : status == Density_No_Work ? " => Error Allocating memory for Re[RHO]"
                                                       : " => Error in the Fourier transform of the density");
        WRITE_MESSAGE(job, " => Spin Density not calculated!");
        return;
    }
    if (left_out > 0) {
        std::string t = " => Reflections beyond the largest density grid left out:";
        Put_I(t, left_out, 8);
        WRITE_MESSAGE(job, t);
    }
    Write_Run_Output(job, Beside_The_Job(job, "do_fft_Korvel.inf"), inf);
    const LTCX_Grid_Export::Grid_3D<float> g{rho, n[0], n[1], n[2]};
    LTCX_Grid_Export::Write_Grid_File(g, cr.Cell, "Spin Density Generated by Korvel", code + "_dens", "P");
    if (LTCX_Grid_Export::ERR_Grid_Export) FILE_NOT_WRITTEN(job, LTCX_Grid_Export::ERR_Grid_Export_Mess);
}

}  // namespace Korvel
