// Reading powder patterns of 100,000 points from their files, through
// Read_Pattern (open, read, header completion), one thread; the background
// estimate of 100,000 points (N = 20, 10 passes) and the merge of 10
// patterns of 20,000 points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_inputs.hpp"
#include "math/fixed_format.hpp"
#include "patterns/diffraction_patterns.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace LTCX_Diffraction_Patterns;

// The file of a smooth pattern of n points: 0 free format, 1 XY-sigma
// (numpy.loadtxt reads the same in bench/peers_numpy.py).
std::string Pattern_File(int kind, int n) {
    // Kind and size are part of the name, so the files of the two registered cases do not
    // overwrite each other.
    const auto path = LTCX_Testing::Process_Scratch() /
                      ("latticore_patterns_bench_" + std::to_string(kind) + "_" + std::to_string(n) + ".dat");
    std::string text;
    if (kind == 0) {
        // The header line gives start, step, end and a title. For 100,000 points the end is 5 +
        // 0.001 * 99999 = 104.999.
        text = "   5.000000 0.001000 " + LTCX_Format::Fmt_F(5.0 + 0.001 * (n - 1), 0, 6) + "  bench\n";
        for (int i = 0; i < n; ++i) {
            LTCX_Format::Put_I(text, std::lround(Bench_Inputs::Smooth_Counts(i)), 8);
            // Lines hold ten counts, and the last one is closed even when short: 25 points give
            // lines of 10, 10 and 5. When n is a multiple of ten both conditions hold at the last
            // point, but only one newline is added.
            if (i % 10 == 9 || i == n - 1) text += '\n';
        }
    } else {
        text = Bench_Inputs::XY_Sigma_Text(n);
    }
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

void BM_ReadPattern(benchmark::State& state) {
    const int kind = int(state.range(0)), n = int(state.range(1));
    // The file is written before the loop, so only reading is timed.
    const std::string file = Pattern_File(kind, n);
    const char* mode = kind == 0 ? "DEFAULT" : "XYSIGMA";
    state.SetLabel(kind == 0 ? "free format" : "XY-sigma");
    Diffraction_Pattern p;
    for (auto _ : state) {
        Read_Pattern(file, p, mode);
        // The point count is checked as well as the error flag, since a read that stopped early
        // would look fast.
        if (ERR_Patterns || p.npts != n) state.SkipWithError(ERR_Patterns_Mess.c_str());
        benchmark::DoNotOptimize(p.y.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadPattern)->Args({0, 100000})->Args({1, 100000})->Unit(benchmark::kMillisecond);

// A pattern of n points from x0 with a smooth background and peaks.
Diffraction_Pattern Synthetic(int n, float x0, float step) {
    Diffraction_Pattern p;
    // The arrays must have their n elements before the loop writes to them by index.
    Allocate_Diffraction_Pattern(p, n);
    for (int i = 0; i < n; ++i) {
        const float x = x0 + step * float(i);
        const float s = std::sin(0.37f * x);
        p.x[std::size_t(i)] = x;
        // The eighth power of the sine makes narrow peaks, one about every 8.5 units of x, with a
        // flat floor between them. The i % 7 term adds a repeatable ripple of 0 to 6 counts.
        p.y[std::size_t(i)] = 200.0f + 0.5f * x + 3000.0f * s * s * s * s * s * s * s * s + float(i % 7);
        // The field sigma receives the count itself, not its square root.
        p.sigma[std::size_t(i)] = p.y[std::size_t(i)];
    }
    // The header fields are set by hand and must agree with the x values written above.
    p.x_min = x0, p.x_max = x0 + step * float(n - 1), p.step = step, p.constant_step = true;
    p.y_min = *std::min_element(p.y.begin(), p.y.end());
    p.y_max = *std::max_element(p.y.begin(), p.y.end());
    return p;
}

// state.range(0): 0 the background estimate, 1 the merge.
void BM_Backgrounds(benchmark::State& state) {
    if (state.range(0) == 0) {
        state.SetLabel("Estimate_Background 100000 points, N 20, 10 passes");
        Diffraction_Pattern p = Synthetic(100000, 5.0f, 0.001f);
        for (auto _ : state) {
            // The arguments are the 10 passes first, then N = 20.
            Estimate_Background(p, 10, 20);
            if (ERR_Patterns) state.SkipWithError(ERR_Patterns_Mess.c_str());
            benchmark::DoNotOptimize(p.bgr.data());
        }
        state.SetItemsProcessed(state.iterations() * 100000);
    } else {
        state.SetLabel("Merge_Patterns 10 x 20000 points");
        std::vector<Diffraction_Pattern> pats;
        // Starts differ by 0.3 of a step, so the ten grids interleave instead of sharing points:
        // pattern 1 begins at 5.0003, between 5.000 and 5.001 of pattern 0.
        for (int k = 0; k < 10; ++k) pats.push_back(Synthetic(20000, 5.0f + 0.0003f * float(k), 0.001f));
        const std::array<bool, 10> active{true, true, true, true, true, true, true, true, true, true};
        Diffraction_Pattern out;
        for (auto _ : state) {
            Merge_Patterns(pats, 10, active, out);
            if (ERR_Patterns) state.SkipWithError(ERR_Patterns_Mess.c_str());
            benchmark::DoNotOptimize(out.y.data());
        }
        // The rate counts input points, 10 * 20000, whatever the length of the merged pattern.
        state.SetItemsProcessed(state.iterations() * 200000);
    }
}
BENCHMARK(BM_Backgrounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
