// The cell search on 400 visible spots of a simulated monoclinic tilt
// series (about 80,000 spot and inter-spot vectors), and on 1000.
#include <benchmark/benchmark.h>

#include <sstream>

#include "orvane/tests/ed_simulation.hpp"
#include "ui/recording_kit.hpp"

namespace {

void BM_Find_Cells(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Orvane::Visualiser v(kit);
    std::ostringstream console;
    v.console = &console;
    Orvane::Cell_Type known;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({6.1f, 7.4f, 8.3f}, {90, 101, 90}, known);
    const auto planes = Orvane_Test::Tilt_Series(known, 'P', 8, 0.01, 0.5, 11);
    float d_min = 2.0f;
    do {
        Orvane_Test::Load_Planes(v, planes, d_min);
        d_min *= 0.97f;
    } while (v.points.Num_Points < state.range(0));
    v.points.Num_Points = int(state.range(0));
    bool ok = true;
    for (auto _ : state) {
        console.str("");
        ok = Orvane::Find_Cells(v) && ok;
    }
    state.counters["vectors"] = double(state.range(0)) * double(state.range(0) + 1) / 2.0;
    if (!ok) state.SkipWithError("no cell found");
}
// 400 spots is the case the search must serve within half a second; 1000,
// the most it takes, shows the cost at its limit.
BENCHMARK(BM_Find_Cells)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
