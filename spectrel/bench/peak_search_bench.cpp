// The automatic peak search on 100,000 points: the whole command with its
// two files, the peak pattern and the prepared job, and the kernel alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "math/tests/process_scratch.hpp"
#include "spectrel/calc/peak_search.hpp"
#include "spectrel/rendering/plot_state.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Spectrel;

// 60 Gaussian peaks on a sloping background from 10 to 110 degrees.
void Pattern(std::vector<float>& x, std::vector<float>& y, int n) {
    x.resize(std::size_t(n)), y.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the last point at 110 itself; n must be at least 2, or this is
        // zero divided by zero.
        const double t = 10.0 + 100.0 * double(i) / double(n - 1);
        double v = 80.0 + 0.3 * (t - 10.0);
        for (int k = 0; k < 60; ++k) {
            // The peak centres run from 12 to 106.4 in steps of 1.6, and at a distance of 0.05 a
            // peak has fallen to 1/e of its height.
            const double d = (t - (12.0 + 1.6 * k)) / 0.05;
            // Beyond 12 widths the term is below exp(-144) of the height, far too small to change
            // a float, so leaving it out saves most of the exponentials. The heights go from 500
            // to 722 and repeat every seven peaks.
            if (std::fabs(d) < 12.0) v += (500.0 + 37.0 * (k % 7)) * std::exp(-d * d);
        }
        x[std::size_t(i)] = float(t), y[std::size_t(i)] = float(v);
    }
}

void BM_Automatic_Search_100000(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    const std::filesystem::path dir = LTCX_Testing::Scratch_Path("spectrel_search_bench");
    std::filesystem::create_directories(dir);
    std::vector<float> x, y;
    Pattern(x, y, 100000);
    s.st.working_directory = dir.string();
    s.st.data_file.resize(1);
    s.st.data_file[0].file_name = "bench.xy";
    s.plot.x_first_grad = 10, s.plot.x_last_grad = 110;
    for (auto _ : state) {
        // The data, the counts and the display flags are set again for each pass, so that a change
        // made by the search does not carry over. These copies are inside the measured time.
        s.st.X = {x}, s.st.Y = {y};
        s.st.nb_patterns = 1, s.st.current_pattern = 1, s.st.trace_pattern = {true};
        s.st.peaks_shown = true, s.st.backgr_shown = false;
        automatic_search(s);
        benchmark::DoNotOptimize(s.st.peak_list.data());
    }
    state.counters["peaks"] = double(s.st.peak_list.size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Automatic_Search_100000)->Unit(benchmark::kMillisecond);

void BM_Search_Kernel_100000(benchmark::State& state) {
    std::vector<float> x, y;
    Pattern(x, y, 100000);
    Search_Settings c;
    // The work and result objects live outside the loop, so their storage can be used again by
    // later passes.
    Search_Work w;
    Search_Found f;
    for (auto _ : state) {
        Search_Peaks_Kernel(x, y, c, false, w, f);
        benchmark::DoNotOptimize(f.position.data());
    }
    state.counters["peaks"] = double(f.position.size());
}
BENCHMARK(BM_Search_Kernel_100000)->Unit(benchmark::kMillisecond);

}  // namespace
