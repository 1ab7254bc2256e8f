// The profile operations on big stores: the x-space change of 100
// profiles of 100,000 points, the compaction of 2000 slots and the
// Fourier window of 100,000 points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/analysis/xspace.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Spectrel2006;

void Fill(S_State& s, int profiles, int points, float x0, float step) {
    s.store.nperfiles = profiles;
    for (int i = 1; i <= profiles; ++i) {
        Diffraction_Pattern& d = s.store.Data(i);
        d.npts = points;
        d.x.resize(std::size_t(points));
        for (int k = 0; k < points; ++k) d.x[std::size_t(k)] = x0 + step * float(k);
        d.y.assign(std::size_t(points), 1.f);
        d.sigma.assign(std::size_t(points), 1.f);
        d.conversion[0] = 1.5406f;
    }
}

// Back and forth between two x-spaces; each iteration is one conversion.
void Run_Conversions(benchmark::State& state, const char* a, const char* b, float x0, float step) {
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    auto s = std::make_unique<S_State>();
    Fill(*s, 100, 100000, x0, step);
    s->plot.XSpace = a;
    bool forward = true;
    for (auto _ : state) {
        int status = -1;
        std::string msg;
        Convert_XSpace(kit, *s, forward ? b : a, status, msg);
        if (status != 0) state.SkipWithError(msg.c_str());
        forward = !forward;
        kit.calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * 100 * 100000);
}

void BM_Convert_XSpace_D_Q(benchmark::State& state) { Run_Conversions(state, "d-space", "q-space", 0.5f, 1e-4f); }
void BM_Convert_XSpace_2Theta_D(benchmark::State& state) {
    Run_Conversions(state, "2theta", "d-space", 5.f, 1.2e-3f);
}
BENCHMARK(BM_Convert_XSpace_D_Q)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert_XSpace_2Theta_D)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every other slot of 2000 deleted; the store is then taken as full again
// (the freed slots are blank), so each pass moves 2000 handles.
void BM_Compact_Profiles(benchmark::State& state) {
    auto s = std::make_unique<S_State>();
    Fill(*s, Max_Profiles, 100, 1, 1);
    std::vector<char> del(Max_Profiles);
    for (int i = 0; i < Max_Profiles; i += 2) del[std::size_t(i)] = 1;
    for (auto _ : state) {
        s->store.nperfiles = Max_Profiles;
        Compact_Profiles(s->store, del);
        benchmark::DoNotOptimize(s->store.data.front().get());
    }
}
BENCHMARK(BM_Compact_Profiles)->Unit(benchmark::kMicrosecond);

// The Fourier window over 100,000 observed counts (transform of 131072).
void BM_Fourier_Window_Filter(benchmark::State& state) {
    std::vector<float> y(100000), work;
    for (std::size_t k = 0; k < y.size(); ++k) y[k] = 100.f + 10.f * std::sin(0.01f * float(k)) + float(k % 7);
    for (auto _ : state) {
        Fourier_Window_Filter(y, 5, work);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_Fourier_Window_Filter)->Unit(benchmark::kMillisecond);

}  // namespace
