// Writers of listings and profile files format every number through these.
#include <benchmark/benchmark.h>

#include <string>

#include "math/fixed_format.hpp"

namespace {

void BM_Put_F(benchmark::State& state) {
    std::string line;
    double x = 0.0;
    for (auto _ : state) {
        line.clear();
        for (int i = 0; i < 10; ++i) LTCX_Format::Put_F(line, x + i * 1.37, 12, 5);
        x += 0.001;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Put_F);

void BM_Put_E(benchmark::State& state) {
    std::string line;
    double x = 1.0e-3;
    for (auto _ : state) {
        line.clear();
        for (int i = 0; i < 10; ++i) LTCX_Format::Put_E(line, x * (i + 1), 14, 6);
        x *= 1.0001;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Put_E);

}  // namespace
