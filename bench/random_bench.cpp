// The simulated-annealing and Monte Carlo engines draw millions of these.
#include <benchmark/benchmark.h>

#include "math/random_deviates.hpp"

namespace {

using namespace LTCX_Random_Deviates;

// Each benchmark below calls this before its timed loop. The library may enter a benchmark
// function several times with different iteration counts, so seeding here starts each entry from
// the same pair of integers, whatever ran before it.
void Seed() {
    const int seed[2] = {12345, 678};
    Random_Set_Seed(seed);
}

void BM_Random_Uniform(benchmark::State& state) {
    Seed();
    for (auto _ : state) {
        // The draws are summed so that each has a use. DoNotOptimize then keeps the sum alive,
        // without which the compiler could drop the inner loop.
        float sum = 0.0f;
        for (int i = 0; i < 1000; ++i) sum += Random_Uniform();
        benchmark::DoNotOptimize(sum);
    }
    // One iteration is 1000 draws, so the reported rate is per deviate, not per pass.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Random_Uniform);

void BM_Normal_Deviate(benchmark::State& state) {
    Seed();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < 1000; ++i) sum += Normal_Deviate();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Normal_Deviate);

// Box-Muller (2) and the plain ratio of uniforms (3).
void BM_Normal_Deviate_Method(benchmark::State& state) {
    Seed();
    const int method = int(state.range(0));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < 1000; ++i) sum += Normal_Deviate_Method(method);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Normal_Deviate_Method)->Arg(2)->Arg(3);

// Counting noise added to profiles: means from a few counts to many thousands.
void BM_Poisson_Deviate(benchmark::State& state) {
    Seed();
    const float mu = float(state.range(0));
    for (auto _ : state) {
        // An int is wide enough here: at the largest mean, 5000, a thousand draws add up to about
        // 5,000,000.
        int sum = 0;
        for (int i = 0; i < 1000; ++i) sum += Poisson_Deviate(mu);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Poisson_Deviate)->Arg(5)->Arg(50)->Arg(200)->Arg(5000);

}  // namespace
