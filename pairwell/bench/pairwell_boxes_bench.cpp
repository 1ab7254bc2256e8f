// The G(r) of a calculation run on boxes of atoms, beside a C++ direct sum
// of the same pairs (the peer). MgO rock salt (a = 4.2112 A) up to 20 A with
// an r step of 0.01 A, two series: P 1 boxes whose every atom is in the
// asymmetric unit (64 to 288 atoms; each pair of atoms its own kind), and
// supercells of the 8-atom P 1 cell (64 to 2,000 atoms).
//
// Ours: Calc_Pairs_PDF with the pair histogram, as the calculation run makes
// it (PAIRFILE). The peer: the plain loops a reader of the formulas would
// write: every atom of the asymmetric unit with every atom of the supercell
// and every translation, the same range of distances, each Gaussian summed
// point by point with std::exp over its window of +-2.15 FWHM (clamped to
// the grid) into a sum in double, then the normalisation and the damping.
// Counters: the pairs, the peak memory of ours per pair, and the largest
// difference of the two G(r), of the largest |G|.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <vector>

#include "math/threads_benchmark.hpp"
#include "pairwell/bench/bench_job.hpp"
#include "pairwell/pairwell_job.hpp"

namespace {

// The job of an MgO box: n cells of the P 1 cell of 8 atoms along each axis
// in the asymmetric unit, repeated `sup` times by SUPCEL.
std::string MgO_Box_Text(std::array<int, 3> n, std::array<int, 3> sup) {
    const double a = 4.2112;
    const double fcc[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
    char line[200];
    std::snprintf(line, sizeof line,
                  "PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.01 20.0\nDAMP 0.03\nPHASE_1 1.0\nSUPCEL %d %d %d N\n"
                  "PAIRFILE\nCell %.4f %.4f %.4f 90 90 90\nSpgr P 1\n",
                  sup[0], sup[1], sup[2], a * n[0], a * n[1], a * n[2]);
    std::string text = line;
    int k = 0;
    for (int i = 0; i < n[0]; ++i)
        for (int j = 0; j < n[1]; ++j)
            for (int l = 0; l < n[2]; ++l)
                for (const auto& f : fcc)
                    for (const bool oxygen : {false, true}) {
                        const double x = std::fmod(f[0] + (oxygen ? 0.5 : 0.0), 1.0);
                        std::snprintf(line, sizeof line, "Atom %s%d %s %.6f %.6f %.6f %.3f 1.0\n", oxygen ? "O" : "Mg",
                                      ++k, oxygen ? "O" : "Mg", (x + i) / n[0], (f[1] + j) / n[1], (f[2] + l) / n[2],
                                      oxygen ? 0.4 : 0.3);
                        text += line;
                    }
    return text;
}

Pairwell::Job MgO_Box(std::array<int, 3> n, std::array<int, 3> sup) {
    return Pairwell_Bench::Job_Of_Text(MgO_Box_Text(n, sup));
}

// The boxes by their number of atoms: P 1 boxes (every atom its own) and
// supercells of the 8-atom cell.
Pairwell::Job Box_Of(int atoms, bool supercell) {
    const int cells = atoms / 8;
    std::array<int, 3> n{};
    for (const auto& c : {std::array<int, 3>{2, 2, 2}, {2, 2, 4}, {3, 3, 3}, {3, 3, 4}, {4, 4, 4}, {5, 5, 5},
                          {5, 5, 10}})
        if (c[0] * c[1] * c[2] == cells) n = c;
    return supercell ? MgO_Box({1, 1, 1}, n) : MgO_Box(n, {1, 1, 1});
}

// The peer's G(r) of phase 1 on pattern 1.
std::vector<float> Direct_Sum(const Pairwell::Job& job) {
    const auto& pat = job.Patterns[0];
    const auto& ph = job.Phases[0];
    const auto& cell = job.Cells[0];
    const auto& super = job.Super_Cells[0];
    const auto& A = job.Asym_Atoms[0].Atom;
    const auto& B = job.Supercell_Atoms[0].Atom;
    const auto& kinds = job.Scatts[0][0];
    const auto& parent = job.Parent[0];
    std::vector<Pairwell::Vec3f> T;
    float D = 0.0f;
    Pairwell::Get_Lattice_Translations(super, pat.Rmin, pat.Rmax, T, &D);
    const double rlo = std::max(pat.Rmin - D, 0.1f), rhi = pat.Rmax + D;
    const auto cart = [](const Pairwell::Cell_Type& c, const Pairwell::Vec3f& f) {
        std::array<double, 3> out{};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) out[r] += double(c.Cr_Orth_cel[r][k]) * double(f[k]);
        return out;
    };
    const int npts = pat.Npts;
    std::vector<double> acc(std::size_t(npts), 0.0);
    const float multip = float(std::max(job.SpGs[0].Multiplicity, 1));
    for (std::size_t i = 0; i < A.size(); ++i) {
        const auto xi = cart(cell, A[i].X);
        const float ci = A[i].Occ / (float(A[i].Mult) / multip);
        for (std::size_t j = 0; j < B.size(); ++j) {
            const auto xj = cart(super, B[j].X);
            const int kind = kinds.Kind[std::size_t(parent[j]) * std::size_t(kinds.nA) + i];
            const float w = float(A[i].Mult) * ci * kinds.Kinds[std::size_t(kind)].Amp * B[j].Occ;
            const double s2 = (double(A[i].Biso) + double(B[j].Biso)) * 0.012665148;
            for (const auto& t : T) {
                const auto tc = cart(super, t);
                const double dx = xj[0] - xi[0] + tc[0], dy = xj[1] - xi[1] + tc[1], dz = xj[2] - xi[2] + tc[2];
                const double r2 = dx * dx + dy * dy + dz * dz;
                if (r2 < rlo * rlo || r2 > rhi * rhi) continue;
                const double r = std::sqrt(r2);
                const double f = 1.0 - ph.delta1 / r - ph.delta2 / r2 + r2 * pat.Qbroad * pat.Qbroad;
                if (f < 0.0) continue;
                const float W = float(2.35482 * std::sqrt(s2 * f));
                const int i1 = std::clamp(int(std::lround((r - 2.15 * W - pat.Rmin) / pat.Dr)), 0, npts - 1);
                const int i2 = std::clamp(int(std::lround((r + 2.15 * W - pat.Rmin) / pat.Dr)), 0, npts - 1);
                const float amp = w * 0.93943727f / W, a = 2.7725887f / (W * W), rf = float(r);
                for (int k = i1; k <= i2; ++k) {
                    const float x = pat.R[std::size_t(k)] - rf;
                    acc[std::size_t(k)] += amp * std::exp(-a * x * x);
                }
            }
        }
    }
    return Pairwell_Bench::Normalised_G(job, acc);
}

// Arguments: atoms, 1 for the supercell series, threads (ours). Warm: the
// calculation repeated, its buffers kept (as a fit's repeated calculations
// would find them); first call: every buffer returned before each, so
// each takes its memory anew (the program's one calculation).
void Box_PDF(benchmark::State& state, bool first_call) {
    Pairwell::Job job = Box_Of(int(state.range(0)), state.range(1) != 0);
    std::string message;
    const auto release = [&] {
        Pairwell::Pair_List().swap(job.Pairs);
        Pairwell::Pair_List().swap(job.Work.Pair_Slots);
        std::vector<double>().swap(job.Work.Task_G);
        decltype(job.PDF_Pairs.Keys)().swap(job.PDF_Pairs.Keys);
        job.PDF_Pairs.Kinds.clear();
        job.PDF_Pairs.Kinds.shrink_to_fit();
    };
    Pairwell_Bench::Start_Peak();
    const double before = Pairwell_Bench::Memory_Bytes("VmRSS");
    if (!first_call && !Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, int(state.range(2))))
        state.SkipWithError(message.c_str());
    for (auto _ : state) {
        if (first_call) {
            state.PauseTiming();
            release();
            state.ResumeTiming();
        }
        if (!Pairwell::Calc_Pairs_PDF(job, 0, 0, job.Patterns[0], message, int(state.range(2))))
            state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(job.Patterns[0].G_Calc.data());
    }
    const double pairs = double(job.N_Gaussians);
    state.counters["pairs"] = pairs;
    // The peak of the calculation above the job itself, per pair.
    state.counters["peak_bytes_per_pair"] = (Pairwell_Bench::Memory_Bytes("VmHWM") - before) / std::max(pairs, 1.0);
    state.counters["differ"] = Pairwell_Bench::Difference(Direct_Sum(job), job.Patterns[0].G_Calc);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pairs));
}

void BM_Box_PDF(benchmark::State& state) { Box_PDF(state, false); }
void BM_Box_PDF_First_Call(benchmark::State& state) { Box_PDF(state, true); }

void BM_Box_PDF_Direct_Sum(benchmark::State& state) {
    const Pairwell::Job job = Box_Of(int(state.range(0)), state.range(1) != 0);
    std::vector<float> G;
    for (auto _ : state) {
        G = Direct_Sum(job);
        benchmark::DoNotOptimize(G.data());
    }
}

void Box_Sizes(benchmark::internal::Benchmark* b, bool peer) {
    for (const int atoms : {64, 128, 216, 288})
        for (const int t : {1, 8})
            if (!peer || t == 1) b->Args({atoms, 0, t});
    for (const int atoms : {64, 216, 512, 1000, 2000})
        for (const int t : {1, 8})
            if (!peer || t == 1) b->Args({atoms, 1, t});
}

BENCHMARK(BM_Box_PDF)->Apply([](auto* b) { Box_Sizes(b, false); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Box_PDF_First_Call)->Apply([](auto* b) { Box_Sizes(b, false); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Box_PDF_Direct_Sum)->Apply([](auto* b) { Box_Sizes(b, true); })->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Large blocks mapped and returned at once (no threshold that moves
    // with the blocks freed), so that each benchmark's peak is its own.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    return LTCX_Threads::Benchmark_Main(argc, argv);
}
