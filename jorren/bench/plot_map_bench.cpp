// The plotted map of a 128^3 density over the limits 0.2 to 1.3 on every
// axis (129^3 interpolated points), and the whole-cell copy.
#include <benchmark/benchmark.h>

#include <random>

#include "jorren/jorren.hpp"
#include "ui/recording_kit.hpp"

namespace {

void Plot_Map(benchmark::State& state, float lo, float hi) {
    LTCX_UI::Recording_Kit kit;
    Jorren::Jorren_State s(kit);
    const int n = 128;
    s.map.nx = s.map.ny = s.map.nz = n;
    Jorren::Allocate_Map_Arrays(s);
    // The seed is fixed, so successive runs on one platform interpolate the same density and their
    // times can be compared.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> rho(-5.0f, 20.0f);
    for (float& v : s.map.rho) v = rho(random);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 11, 12}, {90, 100, 90}, s.map.cell);
    for (std::size_t a = 0; a < 3; ++a) {
        s.plot.limit_min[a] = lo;
        s.plot.limit_max[a] = hi;
        // A step of (hi - lo) / 128 places 129 points from limit to limit, both ends included; for
        // 0.2 to 1.3 it is about 0.0086.
        s.plot.limit_step[a] = (hi - lo) / float(n);
    }
    for (auto _ : state) {
        Jorren::Build_Plot_Map(s);
        benchmark::DoNotOptimize(s.map.plot_map.data());
    }
    // The LL suffix has the product formed in 64 bits: 129^3 = 2,146,689 points per pass, times
    // the number of passes, can exceed an int.
    state.SetItemsProcessed(state.iterations() * 129LL * 129 * 129);
}

void BM_BuildPlotMap_Limits(benchmark::State& state) { Plot_Map(state, 0.2f, 1.3f); }
void BM_BuildPlotMap_WholeCell(benchmark::State& state) { Plot_Map(state, 0.0f, 1.0f); }

}  // namespace

BENCHMARK(BM_BuildPlotMap_Limits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlotMap_WholeCell)->Unit(benchmark::kMillisecond);
