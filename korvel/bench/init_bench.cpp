// The reset of a job and the allocation of its work arrays, as every run
// does them before the first line of its control file is read.
#include <benchmark/benchmark.h>

#include <omp.h>

#include "state/init_values.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace {

void BM_Init_And_Allocate(benchmark::State& state) {
    omp_set_num_threads(int(state.range(1)));
    Korvel::Job_State job;
    job.dims.NumPATT = int(state.range(0));
    for (auto _ : state) {
        Korvel::DEALLOCATE_WORK_ARRAYS(job);
        Korvel::ALLOCATE_WORK_ARRAYS(job);
        Korvel::INIT_ALL_VALUES(job);
        benchmark::DoNotOptimize(job.work.point.Y.data.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * job.run.ARRAY_MEMORY);
}
BENCHMARK(BM_Init_And_Allocate)->ArgNames({"patterns", "threads"})
    ->Args({1, 1})->Args({1, 8})->Args({2, 8})->Unit(benchmark::kMillisecond);

void BM_Init_Only(benchmark::State& state) {
    omp_set_num_threads(int(state.range(0)));
    Korvel::Job_State job;
    Korvel::ALLOCATE_WORK_ARRAYS(job);
    for (auto _ : state) Korvel::INIT_ALL_VALUES(job);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Init_Only)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
