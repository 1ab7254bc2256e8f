// A 20-peak constant-wavelength fit of 5,000 points to convergence, from
// start values away from the pattern the model made.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "math/tests/process_scratch.hpp"
#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Spectrel;

// Measures cwl_profile_fitting on a synthetic pattern. Job(0) is loaded into a separate model,
// from which sum_pv_peaks makes the data, and Job(0.01) gives the fit displaced start values for
// the same parameters. Each pass restores the pattern, the exclusions and the start job first, so
// that it does not begin from an earlier result.
Cw_Pik_Job Job(double shift) {
    Cw_Pik_Job j;
    j.ang_init = 10, j.ang_fin = 110, j.ncyc = 50, j.jobt = 2;
    j.lambda1 = j.lambda2 = 1.540598;
    const double g[9] = {0, 0, 0, 0.02, -0.01, 0.02 + shift * 0.2, 0, 0.3 + shift * 2, 0};
    for (int k = 0; k < 9; ++k) j.global[k] = {g[k], k >= 3 && k <= 5 ? 1 : k == 7 ? 1 : 0};
    j.bg_pos = {10, 110}, j.bg = {{80 - 100 * shift, 1}, {120, 1}};
    // The peaks stand at 14, 18.8 and on to 105.2, inside the range of 10 to 110; their heights go
    // from 200 to 240 and repeat every five. A shift of 0.01 moves each by 0.01 and lowers it by
    // one percent.
    for (int k = 0; k < 20; ++k)
        j.peaks.push_back({{{14.0 + 4.8 * k + shift, 1}, {(200.0 + 10 * (k % 5)) * (1 - shift), 1}, {0, 0}, {0, 0}}});
    return j;
}

void BM_Cw_Fit_20_Peaks_5000_Points(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    const std::filesystem::path dir = LTCX_Testing::Scratch_Path("spectrel_fit_bench");
    std::filesystem::create_directories(dir);
    Cw_Diffraction_Pv m;
    Load_Cw_Job(m, Job(0));
    std::vector<float> x, y;
    for (int i = 0; i < 5000; ++i) {
        const float t = 10.0f + 0.02f * float(i);
        float v = 0;
        sum_pv_peaks(m, i + 1, t, v, {}, {});
        x.push_back(t), y.push_back(v);
    }
    s.st.command_file_mode = true;
    s.st.fit_data_file = (dir / "bench.dat").string();
    s.st.data_file.resize(1);
    int cycles = 0;
    for (auto _ : state) {
        s.st.X = {x}, s.st.Y = {y};
        s.st.nb_patterns = 1, s.st.current_pattern = 1, s.st.trace_pattern = {true};
        s.st.excluded.clear();
        Load_Cw_Job(s.fitter.cw, Job(0.01));
        // Queued before the fit, so that a box raised during the run finds an answer.
        kit.box_answers.push_back(LTCX_UI::Answer::No);
        benchmark::DoNotOptimize(cwl_profile_fitting(s));
        // Keeps the outcome of the last pass only, as 1 or 0; it is not a number of cycles.
        cycles = s.fitter.cw.cond.reached ? 1 : 0;
    }
    state.counters["converged"] = cycles;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Cw_Fit_20_Peaks_5000_Points)->Unit(benchmark::kMillisecond);

}  // namespace
