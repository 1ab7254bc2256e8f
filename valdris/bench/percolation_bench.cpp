// PERCOL_ANALYSIS of a 64^3 landscape over 20 levels on one thread.
#include <benchmark/benchmark.h>

#include "../tests/landscapes.hpp"
#include "valdris/percolation.hpp"

static void BM_Percol_Analysis_64(benchmark::State& state) {
    const std::array<int, 3> n{64, 64, 64};
    const auto map = Valdris_Test::Landscape(n, Valdris_Test::Channel_And_Network);
    LTCX_Percolation::Percolation_State st;
    // Levels -2.4 .. -0.6: the channel along c opens, a and b stay closed, so
    // all 20 levels are analysed.
    for (auto _ : state) {
        std::array<float, 3> e{-1.0f, -1.0f, -1.0f};
        LTCX_Percolation::PERCOL_ANALYSIS(st, map, n, {0.0f, -2.4f, -0.6f + 1.0e-4f, 0.09f}, e);
        benchmark::DoNotOptimize(e);
    }
    state.SetItemsProcessed(state.iterations() * 20);
    state.counters["nodes_last_level"] = st.node_count;
}
BENCHMARK(BM_Percol_Analysis_64)->Unit(benchmark::kMillisecond);
