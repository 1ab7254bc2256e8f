// Reading powder patterns of 100,000 points from their files, through
// Read_Pattern (open, read, header completion), one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "math/fixed_format.hpp"
#include "patterns/diffraction_patterns.hpp"

namespace {

using namespace LTCX_Diffraction_Patterns;

// The file of a smooth pattern of n points: 0 free format, 1 XY-sigma.
std::string Pattern_File(int kind, int n) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("latticore_patterns_bench_" + std::to_string(kind) + "_" + std::to_string(n) + ".dat");
    std::string text;
    auto y = [](int i) { return 1000.0 + 800.0 * std::sin(0.01 * i) * std::sin(0.01 * i) + (i % 37); };
    if (kind == 0) {
        text = "   5.000000 0.001000 " + LTCX_Format::Fmt_F(5.0 + 0.001 * (n - 1), 0, 6) + "  bench\n";
        for (int i = 0; i < n; ++i) {
            LTCX_Format::Put_I(text, std::lround(y(i)), 8);
            if (i % 10 == 9 || i == n - 1) text += '\n';
        }
    } else {
        text = "bench pattern\n! x y sigma\n";
        for (int i = 0; i < n; ++i) {
            LTCX_Format::Put_F(text, 5.0 + 0.001 * i, 12, 4);
            LTCX_Format::Put_F(text, y(i), 12, 2);
            LTCX_Format::Put_F(text, std::sqrt(y(i)), 10, 3);
            text += '\n';
        }
    }
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

void BM_ReadPattern(benchmark::State& state) {
    const int kind = int(state.range(0)), n = int(state.range(1));
    const std::string file = Pattern_File(kind, n);
    const char* mode = kind == 0 ? "DEFAULT" : "XYSIGMA";
    state.SetLabel(kind == 0 ? "free format" : "XY-sigma");
    Diffraction_Pattern p;
    for (auto _ : state) {
        Read_Pattern(file, p, mode);
        if (ERR_Patterns || p.npts != n) state.SkipWithError(ERR_Patterns_Mess.c_str());
        benchmark::DoNotOptimize(p.y.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadPattern)->Args({0, 100000})->Args({1, 100000})->Unit(benchmark::kMillisecond);

}  // namespace
