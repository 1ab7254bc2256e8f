// Writers of listings and profile files format every number through these.
#include <benchmark/benchmark.h>

#include <string>

#include "math/fixed_format.hpp"
#include "math/number_text.hpp"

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

// The atom values of the files read back (the SHELX, Magport, scene and
// atom-list writers): F10.5 where it gives back the float, the shortest
// further decimals where not. Half the values of the row hold in F10.5
// (0.5, 0.25, the cell's 90), half need more (1/12, refined coordinates).
void BM_Float_Field_Text(benchmark::State& state) {
    std::string line;
    constexpr float row[10] = {0.5f, 0.0833333358f, 0.3979907f, 0.25f, 1.0e-5f,
                               90.0f, 0.0812012f, 2.5e-7f, 1.0f, 11.2314f};
    for (auto _ : state) {
        line.clear();
        for (float x : row) line += LTCX_String_Utilities::Float_Field_Text(x, 10, 5);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Float_Field_Text);

}  // namespace
