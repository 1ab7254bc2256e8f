// The grid search: a 10 A cubic cell with about 2,000 parents and ten
// observations, on a grid of n^3 points (Arg 0) and a thread count (Arg 1).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "vectrix/vectrix.hpp"

static void BM_Vectrix_Grid(benchmark::State& state) {
    auto s = std::make_unique<Vectrix::Vectrix_State>();
    Vectrix::Search_Input& in = s->input;
    const float cell[6] = {10, 10, 10, 90, 90, 90};
    std::copy(cell, cell + 6, in.cell);
    in.n_obs = 10;
    for (int i = 0; i < 10; ++i) {
        in.dstar[i] = 0.1f + 0.061f * float(i);  // the last, 0.649, gives 13^3 = 2197 parents
        in.window[i] = 0.0005f;
        in.position[i] = 0;
    }
    in.threshold = 10.0f;
    in.long_output = in.short_output = false;
    const int div = int(state.range(0)) - 1;
    in.k_div[0] = in.k_div[1] = in.k_div[2] = div;
    s->threads = int(state.range(1));
    std::ostringstream con, kup;
    s->console = &con;
    s->kup = &kup;
    s->metric = Vectrix::Reciprocal_Metric(in.cell);
    Vectrix::Generate_Parents(*s);
    for (auto _ : state) {
        con.str(""), kup.str("");
        Vectrix::Search_K_Vectors(*s);
        benchmark::DoNotOptimize(s->a_count);
    }
    state.counters["parents"] = double(s->parents.size());
    state.counters["points/s"] =
        benchmark::Counter(double(s->grid_points) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Vectrix_Grid)->Args({51, 1})->Args({51, 8})->Args({201, 8})->Unit(benchmark::kMillisecond)->UseRealTime();
