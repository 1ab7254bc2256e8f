// Fourier transforms: the 1D mixed-radix and split-radix transforms at 2^16,
// the 3D HFFT at 128^3 on 1 .. all threads (argument = thread count), and
// FFT_Multidim on whole 3D grids of several sizes on 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <random>

#include "bench_inputs.hpp"
#include "math/fft.hpp"

using namespace LTCX_FFT;

namespace {

using Bench_Inputs::Random_Complex;

void BM_FFT_Multidim_1D(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto a = Random_Complex(n);
    const std::array<int, 1> dim{n};
    for (auto _ : state) {
        // The array is not refilled between iterations, so whatever one call leaves in it is the
        // input of the next, and no copying is timed.
        FFT_Multidim(a, dim);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// 65536 is a pure power of two; 3600 * 16 = 57600 = 2^8 * 3^2 * 5^2 also needs factors 3 and 5.
BENCHMARK(BM_FFT_Multidim_1D)->Arg(1 << 16)->Arg(3600 * 16)->Unit(benchmark::kMicrosecond);

void BM_FFT_1D_Generic(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto a = Random_Complex(n);
    // The input is const, so each iteration transforms the same data; handing the result to
    // DoNotOptimize keeps the call from being dropped as unused.
    for (auto _ : state) benchmark::DoNotOptimize(FFT_1D(a));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FFT_1D_Generic)->Arg(1 << 16)->Unit(benchmark::kMicrosecond);

void BM_Split_Radix_FFT(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto a = Random_Complex(n);
    for (auto _ : state) {
        Split_Radix_FFT(a);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Split_Radix_FFT)->Arg(1 << 16)->Unit(benchmark::kMicrosecond);

void BM_HFFT_128(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    // The OpenMP thread count outlives this function, so it is put back after the loop; otherwise
    // later benchmarks in the process would inherit it.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    const std::array<int, 3> n{128, 128, 128};
    auto a = Random_Complex(std::size_t{128} * 128 * 128);
    int iferr = 0;
    for (auto _ : state) {
        HFFT(a, n, -1, iferr);
        benchmark::DoNotOptimize(a.data());
    }
    omp_set_num_threads(saved);
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(a.size()));
    state.counters["threads"] = threads;
}
// Wall-clock time is needed here: the default CPU time is that of the main thread and would leave
// out the work of the other OpenMP threads. The last argument is evaluated at registration, on the
// machine that runs the benchmark.
BENCHMARK(BM_HFFT_128)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(omp_get_num_procs())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Whole 3D grids, powers of two and not, on 1 and 8 threads.
void BM_FFT_Multidim_3D(benchmark::State& state) {
    const std::array<int, 3> dim{int(state.range(0)), int(state.range(1)), int(state.range(2))};
    const int threads = int(state.range(3)), saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    // The cast comes first so that the whole product is formed in std::size_t, not int.
    auto a = Random_Complex(std::size_t(dim[0]) * dim[1] * dim[2]);
    for (auto _ : state) {
        FFT_Multidim(a, dim);
        benchmark::DoNotOptimize(a.data());
    }
    omp_set_num_threads(saved);
    // Items are grid points, which makes rates comparable between grids: 48 x 60 x 80 counts
    // 230400 per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(a.size()));
}
// Registers 7 grids times 2 thread counts, 14 rows. The order of the four arguments must match the
// range(0) to range(3) reads and the ArgNames.
void Grids(benchmark::internal::Benchmark* b) {
    for (const std::array<int, 3> g : {std::array<int, 3>{128, 128, 128}, std::array<int, 3>{64, 64, 64},
                                       std::array<int, 3>{90, 90, 90}, std::array<int, 3>{100, 100, 100},
                                       std::array<int, 3>{120, 120, 120}, std::array<int, 3>{135, 90, 72},
                                       std::array<int, 3>{48, 60, 80}})
        for (int threads : {1, 8}) b->Args({g[0], g[1], g[2], threads});
}
BENCHMARK(BM_FFT_Multidim_3D)
    ->ArgNames({"n1", "n2", "n3", "threads"})
    ->Apply(Grids)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
