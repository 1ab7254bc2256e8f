// Adding a pattern slot to the work arrays of a three-pattern job with the
// standard dimensions (R 20000, N 70000), and copying a pattern, which adds
// the slot and fills it.
#include <benchmark/benchmark.h>

#include "state/job_state.hpp"
#include "state/pattern_slots.hpp"
#include "state/work_arrays.hpp"

namespace {

// Starts from the default dimensions with the count set to three before the allocation, then fills
// the points and texts. The strings are longer than the usual inline buffer of std::string, so
// each owns heap memory and moving the slots has a realistic cost.
void Three_Patterns(Korvel::Job_State& job) {
    job.dims = Korvel::Run_Dimensions{};
    job.dims.NumPATT = 3;
    Korvel::ALLOCATE_WORK_ARRAYS(job);
    for (float& y : job.work.point.Y.data) y = 1.0f;
    for (std::string& s : job.work.refl.extraSXinfo.data) s = "  12.5  0.3  a line of an intensity file";
}

// The callers change the count after a success.
void Back_To_Three(Korvel::Job_State& job) {
    // The count has to read 4 while slot 4 is removed, and only then goes back to 3.
    job.dims.NumPATT = 4;
    Korvel::DECREASE_PATTERNS(job, 4);
    job.dims.NumPATT = 3;
}

void BM_Increase_Patterns(benchmark::State& state) {
    Korvel::Job_State job;
    Three_Patterns(job);
    for (auto _ : state) {
        if (Korvel::INCREASE_PATTERNS(job) != Korvel::Slot_Status::done) state.SkipWithError("increase failed");
        // Undoing the step is kept out of the time, and each iteration starts from three patterns
        // again.
        state.PauseTiming();
        Back_To_Three(job);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Increase_Patterns)->Unit(benchmark::kMillisecond);

void BM_Decrease_Patterns(benchmark::State& state) {
    Korvel::Job_State job;
    Three_Patterns(job);
    for (auto _ : state) {
        state.PauseTiming();
        // Here the growth is the untimed part. The removal takes slot 2, which has slots 3 and 4
        // behind it, unlike the last slot that Back_To_Three drops.
        Korvel::INCREASE_PATTERNS(job);
        job.dims.NumPATT = 4;
        state.ResumeTiming();
        if (Korvel::DECREASE_PATTERNS(job, 2) != Korvel::Slot_Status::done) state.SkipWithError("decrease failed");
        job.dims.NumPATT = 3;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Decrease_Patterns)->Unit(benchmark::kMillisecond);

void BM_Copy_Pattern(benchmark::State& state) {
    Korvel::Job_State job;
    Three_Patterns(job);
    for (auto _ : state) {
        if (Korvel::COPY_PATTERN(job, 1) != Korvel::Slot_Status::done) state.SkipWithError("copy failed");
        state.PauseTiming();
        // Drops the copy, so the next iteration copies pattern 1 into a new slot again.
        Back_To_Three(job);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Copy_Pattern)->Unit(benchmark::kMillisecond);

}  // namespace
