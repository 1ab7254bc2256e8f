// The least-squares cycle of a time-of-flight bank of a magnetic phase (the
// Mn moments of MnF2, Jbt 1 and the nuclear-and-magnetic Shubnikov phase,
// Jbt 10 Isy 2, from the route fixtures of the console tests), its scale
// refined: the width pass with the magnetic kernels and their derivatives,
// the profile points and the normal equations, timed by the cycle routine
// itself once kv2k has read and set up the job. Rates in reflections.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_folder.hpp"
#include "console/kv2k_main.hpp"
#include "console/tests/route_files.hpp"
#include "cycle/cycle.hpp"
#include "run/run_job.hpp"
#include "state/console_hooks.hpp"
#include "state/data_tables.hpp"
#include "state/entry_points.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace {

using namespace Korvel;

void Tof_Cycle(benchmark::State& state, const char* fixture) {
    omp_set_num_threads(int(state.range(0)));
    const std::filesystem::path before = std::filesystem::current_path();
    Bench::Enter_Bench_Folder("korvel_tof_routes_bench", 0);
    std::remove("korvel.dim");   // the program's own dimensions
    const Testing::Data_Kind& k = Testing::Time_Of_Flight;
    const std::string code = std::string("tof_") + fixture;
    // One cycle a run.
    std::string kvc = Testing::Route_Control_File(Testing::Route_Fixture(fixture), k, false, 1.0, true);
    kvc.replace(kvc.find(" 10  0.01"), 9, "  1  0.01");
    std::ofstream(code + ".kvc") << kvc;
    const int npts = int((k.hi - k.lo) / k.step + 0.5) + 1;
    std::ofstream(code + ".dat") << Testing::Route_Data_File(k, std::vector<float>(std::size_t(npts), 50.0f));
    auto job = std::make_unique<Job_State>();
    std::ostringstream console;
    std::istringstream closed;
    job->run.hooks = std::make_unique<Console_Hooks>(console, closed);
    Bind_Default_Routines(*job);
    long reflections = 0;
    // The cycles as kv2k runs them, once per benchmark iteration; nothing
    // is written afterwards.
    job->entry_points.ITER = [&](Job_State& j, int& abort, int nparam) {
        for (int q = 1; q <= NPHT; ++q) reflections += j.data.NREF(q, 1);
        for (auto _ : state) {
            ITER(j, abort, nparam);
            benchmark::DoNotOptimize(j.work.point.YC.data.data());
        }
    };
    job->entry_points.EXPUT = [](Job_State&, int) {};
    const std::vector<std::string> args{code, code + ".dat"};
    const int exit = KV2K_MAIN(*job, args, console, Kv2k_Options{"LIN", true});
    std::filesystem::current_path(before);
    if (exit != 0) {
        state.SkipWithError(("kv2k failed:\n" + console.str()).c_str());
        return;
    }
    state.counters["reflections"] = double(reflections);
    state.SetItemsProcessed(state.iterations() * reflections);
}

void BM_Tof_Magnetic_Cycle(benchmark::State& state) { Tof_Cycle(state, "magnetic"); }
void BM_Tof_Shubnikov_Cycle(benchmark::State& state) { Tof_Cycle(state, "shubnikov"); }
BENCHMARK(BM_Tof_Magnetic_Cycle)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tof_Shubnikov_Cycle)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
