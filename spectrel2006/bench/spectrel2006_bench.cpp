// Reordering the profile store: 2000 slots of 5000 points each.
#include <benchmark/benchmark.h>

#include <numeric>

#include "spectrel2006/spectrel2006.hpp"

namespace {

using namespace Spectrel2006;

// Times Sort_Profile_Slots on a full store; filling stays outside the timed loop, and every pass
// starts from the slot order the previous one left.
void BM_Sort_Profile_Slots(benchmark::State& state) {
    const int points = int(state.range(0));
    Profile_Store store;
    store.nperfiles = Max_Profiles;
    for (int i = 1; i <= Max_Profiles; ++i) {
        Diffraction_Pattern& d = store.Data(i);
        d.npts = points;
        d.x.assign(std::size_t(points), float(i));
        d.y.assign(std::size_t(points), 1.f);
        d.sigma.assign(std::size_t(points), 1.f);
        store.Info(i).file_name = "profile_" + std::to_string(i) + ".dat";
    }
    // Keys with ties, ascending then descending: every pass moves slots.
    std::vector<float> key(Max_Profiles);
    // Keys repeat every 997 slots: i = 0, 997 and 1994 all give 0, so the sort has to deal with
    // equal keys.
    for (int i = 0; i < Max_Profiles; ++i) key[std::size_t(i)] = float((i * 7919) % 997);
    int mode = 1;
    for (auto _ : state) {
        Sort_Profile_Slots(store, mode, key);
        mode = 3 - mode;
        benchmark::DoNotOptimize(store.data.front().get());
    }
    // Counts slots, not points, so the reported rate is slots per second.
    state.SetItemsProcessed(state.iterations() * Max_Profiles);
}
BENCHMARK(BM_Sort_Profile_Slots)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
