// The profile-file plot on the Qt kit, 1600 x 1000 pixels: a 100,000-point
// profile with 20,000 reflections of three phases; the full redraw, the
// refresh from the bitmap and the reflection search of one mouse move.
#include <benchmark/benchmark.h>

#include <cmath>

#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/bench/big_profile.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

using namespace Spectrel2006;

// One window and one loaded state serve all three benchmarks, so what one of them changes in the
// state is still there for the next. The constructor's order matters: the plot is made last, from
// the preferences and profile filled in before it.
struct Big_Plot {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    std::unique_ptr<S_State> s = std::make_unique<S_State>();
    Big_Plot() {
        LTCX_UI::Main_Window_Spec w;
        w.title = "bench";
        w.width = 1600;
        w.height = 1000;
        kit.Open_Main_Window(w);
        Set_Default_Preferences(s->prefs);
        Fill_Big_Profile(*s);
        Plot_ReMake(kit, *s);
    }
};

Big_Plot& Plot() {
    // Built on the first call only; each benchmark calls this before its timed loop, so the set-up
    // stays out of the measured time.
    static Big_Plot p;
    return p;
}

void BM_plot_graph2d(benchmark::State& state) {
    Big_Plot& b = Plot();
    const Limits& l = b.s->plot.Plot_Limits;
    for (auto _ : state) plot_graph2d(b.kit, *b.s, 1, l.xmin, l.xmax, l.ymin, l.ymax);
}
BENCHMARK(BM_plot_graph2d)->Unit(benchmark::kMillisecond);

void BM_Plot_Refresh(benchmark::State& state) {
    Big_Plot& b = Plot();
    for (auto _ : state) Plot_Refresh(b.kit, *b.s);
}
BENCHMARK(BM_Plot_Refresh)->Unit(benchmark::kMillisecond);

void BM_Search_PRF_Refl(benchmark::State& state) {
    Big_Plot& b = Plot();
    const Plot_State& p = b.s->plot;
    // Mid-height of the second tick row (index 1), shifted by the difference offset.
    const double row = p.Diff_Offset + 0.5 * (p.Tick_Top[1] + p.Tick_Bottom[1]);
    bool draw = false, erase = false;
    int n = 0;
    std::array<int, 28> list{};
    double x = 6;
    for (auto _ : state) {
        Search_PRF_Refl(b.kit, *b.s, x, row, draw, erase, n, list);
        // The test precedes the step, so x runs 6, 6.37 and so on to about 120.33, then restarts
        // at 6: 310 positions a sweep.
        x = x > 120 ? 6 : x + 0.37;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_Search_PRF_Refl)->Unit(benchmark::kMicrosecond);

}  // namespace
