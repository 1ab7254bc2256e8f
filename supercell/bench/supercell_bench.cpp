// The commensurate search up to 4 x 4 x 4 on a 10 A orthorhombic cell with
// S_max 0.5 1/A and ten lines, for a thread count (Arg 0; 0 the run's own choice).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "supercell/supercell.hpp"

static void BM_Supercell_Commensurate(benchmark::State& state) {
    auto s = std::make_unique<Supercell::Supercell_State>();
    Supercell::Supercell_Var& v = s->supercell_var;
    const float cell[6] = {10, 10.5f, 11, 90, 90, 90};
    std::copy(cell, cell + 6, v.cell);
    std::copy(cell, cell + 6, v.basic);
    v.lambda = 1.5406f;
    v.NOBS = 10;
    for (int i = 0; i < 10; ++i) {
        v.dstar[i] = 0.05f + 0.04f * float(i);
        v.window[i] = 0.0005f;
        v.two_theta[i] = 0;
    }
    v.S_max = 0.5f;  // the reach of the generated reflections
    v.IaMax = v.IbMax = v.IcMax = 4;
    v.NTRIALS = 1;
    v.Ind = 1;
    v.Nsol = 20;
    s->threads = int(state.range(0));
    std::ostringstream sup;
    for (auto _ : state) {
        sup.str("");
        s->sup = &sup;
        benchmark::DoNotOptimize(Supercell::superlattice(*s));
    }
    state.counters["rows"] = double(v.rows.size());
}
BENCHMARK(BM_Supercell_Commensurate)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
