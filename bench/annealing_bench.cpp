// The single-configuration annealing engine on a 100-parameter quadratic:
// 100 temperatures of 50 cycles, 500,000 trials. The engine's own time per
// trial is the run's time less that of the same number of cost evaluations
// made alone (counter engine_ns_per_trial).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "annealing/simann_engines.hpp"

namespace {

using namespace LTCX_Simulated_Annealing;
// Quadratic reads this many leading elements of whatever span it gets, so v must hold at least
// 100.
constexpr int N_Par = 100;

// The noinline attribute keeps a real call both in the engine's run and in the lone evaluations,
// so the subtraction compares like with like. The minimum is 0 at v[i] = 0.01 i, with weights
// cycling from 1 to 5: parameter 7 has target 0.07 and weight 1 + 7 % 5 = 3.
[[gnu::noinline]] float Quadratic(std::span<const float> v) {
    float s = 0.0f;
    for (int i = 0; i < N_Par; ++i) {
        const float d = v[i] - 0.01f * float(i);
        s += (1.0f + float(i % 5)) * d * d;
    }
    return s;
}

// Built once per benchmark call and kept const; each iteration copies c and vs from it, so every
// run starts from the same values, limits and seed.
struct Job {
    SimAnn_Conditions_Type c;
    State_Vector_Type vs;
    Job() {
        c.t_ini = 50.0f, c.anneal = 0.9f, c.num_temps = 100, c.nm_cycl = 50, c.num_therm = 5, c.seed = 2026;
        std::vector<int> bcond(N_Par, 0);
        std::vector<std::array<float, 3>> lim(N_Par, {-5.0f, 5.0f, 1.0f});
        std::vector<std::string> names(N_Par, "p");
        std::vector<float> values(N_Par, 0.5f);
        Set_SimAnn_StateV(N_Par, bcond, lim, names, values, vs);
    }
};

void BM_Simanneal_Gen_Quadratic100(benchmark::State& state) {
    const Job job;
    SimAnn_Context ctx;
    long long trials = 0;
    // Counting here, by reference, gives the number of evaluations the engine really made, which
    // the replay loop then repeats.
    const Cost_Procedure cost = [&trials](std::span<const float> v, float& f) {
        ++trials;
        f = Quadratic(v);
    };
    // A stream without a buffer is in a bad state and drops whatever is written, so no listing
    // output enters the measured time.
    std::ostream null_listing(nullptr);
    double engine_seconds = 0, total_seconds = 0;
    long long all_trials = 0;
    std::vector<float> v(Max_SimAnn_Par, 0.5f);
    for (auto _ : state) {
        SimAnn_Conditions_Type c = job.c;
        State_Vector_Type vs = job.vs;
        // The count must restart before each run, since it sets the length of this iteration's
        // replay and is then added to all_trials.
        trials = 0;
        const auto t0 = std::chrono::steady_clock::now();
        Simanneal_Gen(cost, c, vs, null_listing, {}, ctx);
        const auto t1 = std::chrono::steady_clock::now();
        // The same number of evaluations alone, one parameter changed each time.
        for (long long k = 0; k < trials; ++k) {
            // Floats just above 0.5 lie about 6e-8 apart, so adding 1e-7 does change the value,
            // and no two successive evaluations see the same input.
            v[k % N_Par] += 1e-7f;
            benchmark::DoNotOptimize(Quadratic(v));
        }
        const auto t2 = std::chrono::steady_clock::now();
        const double run = std::chrono::duration<double>(t1 - t0).count();
        const double costs = std::chrono::duration<double>(t2 - t1).count();
        // Only the engine's run is reported as iteration time; the replay stays out of it. This
        // depends on UseManualTime in the registration below.
        state.SetIterationTime(run);
        total_seconds += run;
        engine_seconds += run - costs;
        all_trials += trials;
    }
    state.SetItemsProcessed(all_trials);
    state.counters["engine_ns_per_trial"] = 1e9 * engine_seconds / double(all_trials);
    state.counters["ns_per_trial"] = 1e9 * total_seconds / double(all_trials);
}
BENCHMARK(BM_Simanneal_Gen_Quadratic100)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
