// Adding 200 VR5 numors (nine banks of 64 cells each) onto one 2theta grid
// of 1024 points by cubic splines, on 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "instruments/vintor_instrm_data.hpp"

namespace {

using namespace LTCX_Vintor_Instrm_Data;

std::vector<Powder_Numor> Vr5_Numors(int n) {
    std::vector<Powder_Numor> v;
    Allocate_Powder_Numors(n, 64, 12, 9, v);
    for (int i = 0; i < n; ++i) {
        Powder_Numor& r = v[std::size_t(i)];
        r.Numor = 1000 + i;
        r.Instrument = "VR5";
        r.Monitor = 1.0e5f + float(i);
        r.Time = 60;
        // Numors a little apart in angle, as a scan of the detector.
        r.Per_Frame_Values(3, 1) = 10.0f + 0.0125f * float(i % 10);
        for (int b = 1; b <= 9; ++b)
            for (int k = 1; k <= 64; ++k)
                r.Counts(k, b) = 1000.0f + 300.0f * std::sin(0.1f * float(k + 64 * b + i));
    }
    return v;
}

void BM_AddNumors(benchmark::State& state) {
    const auto numors = Vr5_Numors(200);
    const std::unique_ptr<bool[]> active(new bool[numors.size()]);
    std::fill_n(active.get(), numors.size(), true);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(int(state.range(0)));
    Diffraction_Pattern pat;
    for (auto _ : state) {
        ADDING_NUMORS_VR5_DIFFPATTERN(numors, int(numors.size()), std::span<const bool>(active.get(), numors.size()),
                                      pat);
        benchmark::DoNotOptimize(pat.y.data());
    }
    omp_set_num_threads(threads);
    state.counters["points"] = pat.npts;
}
BENCHMARK(BM_AddNumors)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
