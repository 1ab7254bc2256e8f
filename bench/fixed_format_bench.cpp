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

// G12.5 of values of a listing's columns: fixed below 10^5, exponent form
// for shifts and deviations of 10^-2 and less.
void BM_Put_G(benchmark::State& state) {
    std::string line;
    double x = 1.0;
    constexpr double scale[10] = {0.351, -0.0213, 400.12, 12.3456, 0.00123, 1.5e-5, 4.759, 98765.4, -3.2e-4, 0.7};
    for (auto _ : state) {
        line.clear();
        for (double s : scale) LTCX_Format::Put_G(line, x * s, 12, 5);
        x *= 1.0001;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Put_G);

}  // namespace
