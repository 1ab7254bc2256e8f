// The G(r) of a calculation run on boxes of atoms, beside a C++ direct sum
// of the same pairs (the peer). MgO rock salt (a = 4.2112 A) up to 20 A with
// an r step of 0.01 A, two series: P 1 boxes whose every atom is in the
// asymmetric unit (64 to 288 atoms; each pair of atoms its own kind), and
// supercells of the 8-atom P 1 cell (64 to 2,000 atoms).
//
// Ours: Calc_Pairs_PDF with the pair histogram, as the calculation run makes
// it (PAIRFILE). The peer: the cell-list direct sum of direct_sum.hpp (the
// pairs within Rmax plus five sigma, each Gaussian point by point with
// std::exp, in double).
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
#include "pairwell/bench/direct_sum.hpp"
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
std::vector<float> Direct_Sum(const Pairwell::Job& job) { return Pairwell_Bench::Cell_List_Direct_Sum(job).G; }

// Arguments: atoms, 1 for the supercell series, threads (ours). Warm: the
// calculation repeated, its buffers kept (as a fit's repeated calculations
// would find them); first call: every buffer returned before each, so
// each takes its memory anew (the program's one calculation).
void Box_PDF(benchmark::State& state, bool first_call) {
    Pairwell::Job job = Box_Of(int(state.range(0)), state.range(1) != 0);
    std::string message;
    const auto release = [&] { Pairwell_Bench::Release_Pair_Buffers(job); };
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
