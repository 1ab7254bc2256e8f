// The live plot's drawing of one cycle on the Qt backend, offscreen: a
// pattern of 100,000 points with 20,000 reflection marks of two phases, into
// a 1600 x 1000 image copied to the plot window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "data/data.hpp"
#include "gui/live_plot.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

using namespace LTCX_UI;
using namespace Korvel;

// Times the drawing of one full pattern on a synthetic job. The work arrays are filled with a
// profile and two interleaved sets of reflections, a main and a plot window are opened, and
// PLOT_CYCLE runs once ahead of the timed loop. Each iteration then draws the pattern and lets the
// window repaint, so both costs are in the result.
void BM_Plot_Pattern(benchmark::State& state) {
    const int n = 100000, nr = 20000;
    auto job = std::make_unique<Job_State>();
    job->dims = Run_Dimensions{1, n, nr, 8, 8};
    ALLOCATE_WORK_ARRAYS(*job);
    job->setup.pattern[0].NPTS = n;
    for (int k = 0; k < n; ++k) {
        // Even steps from 5 to 120, the same range as Plot_Low and Plot_High, so no point falls
        // outside the plot.
        const float x = 5.0f + 115.0f * float(k) / float(n - 1);
        // A peak of height 900 every 7 units, the first at 10.5.
        const float peak = 900.0f * std::exp(-std::pow(std::fmod(x, 7.0f) - 3.5f, 2.0f) / 0.02f);
        job->work.point.TXV(std::size_t(k), 0) = x;
        job->work.point.Y(std::size_t(k), 0) = 100.0f + peak + 20.0f * std::sin(0.7f * float(k));
        job->work.point.YC(std::size_t(k), 0) = peak;
        job->work.point.BK(std::size_t(k), 0) = 100.0f;
    }
    job->kvc.Nph = 2;
    for (int j = 0; j < nr; ++j) {
        // Phases alternate 1, 2, 1, 2, which gives each the 10,000 reflections entered in NREF.
        const int phase = 1 + j % 2;
        job->work.refl.IREFS(std::size_t(j), 0) = Reflection_Code(1, 1, 1, 1, phase);
        // The half step keeps the marks off the ends of the range: the first lies near 5.003, the
        // last near 119.997.
        job->work.refl.REFS(std::size_t(j), 1, 0) = 5.0f + 115.0f * (float(j) + 0.5f) / float(nr);
        job->work.refl.REFS(std::size_t(j), 3, 0) = 1.5f;
    }
    job->data.NREF(1, 1) = nr / 2;
    job->data.NREF(2, 1) = nr - nr / 2;
    job->patt.pattern[0].Plot_Low = 5, job->patt.pattern[0].Plot_High = 120;

    Qt_Kit& kit = Shared_Kit();
    kit.Open_Main_Window({"bench", 0.5, true, {}});
    Plot_State plot;
    plot.PLOT_WINDOW = kit.Open_Child_Window({"plot", 1600, 1000});
    PLOT_CYCLE(kit, *job, plot, 0);
    for (auto _ : state) {
        PLOT_PATTERN(kit, *job, plot);
        kit.Process_Pending();  // the window repaints from the copied image
    }
    // Points and marks count alike, 120,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * (n + nr));
    kit.Close();
}
BENCHMARK(BM_Plot_Pattern)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
