// The reciprocal-space map of a 640 x 256 detector over 100 frames of an
// omega scan.
#include <benchmark/benchmark.h>

#include <sstream>

#include "spectrel2006/detector/detector2d.hpp"
#include "spectrel2006/tests/simulated_numor.hpp"

namespace {

using namespace Spectrel2006;

// A detector curved in the horizontal plane, 640 x 256 pixels, 100 frames.
Detector2D_State Big_Numor() {
    Simulated_Scan s;
    s.nc = 640, s.nr = 256, s.nf = 100, s.layout = 3;
    s.dist = 700, s.gamma = 50, s.omega_step = 0.1f;
    s.ub_diagonal = 8, s.ub_off = 0.3f;
    s.count_period = 97, s.count_offset = 0.5f;
    return Simulated_Numor(s);
}

void BM_BuildHKLMap(benchmark::State& state) {
    Detector2D_State d = Big_Numor();
    std::string mess;
    for (auto _ : state) {
        std::ostringstream out;
        if (!Build_HKL_Map(d, out, mess)) state.SkipWithError(mess.c_str());
        benchmark::DoNotOptimize(d.Map.Map_HKL.data());
    }
}
BENCHMARK(BM_BuildHKLMap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
