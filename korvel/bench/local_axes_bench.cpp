// The local frame of an oriented atom from its four-atom text, and the
// conversion of six cell limits of a triclinic phase into bounds of the
// reciprocal metric; rates in frames and in conversions per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "crystal/cell.hpp"
#include "setup/local_axes.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace {

using namespace Korvel;

// Builds the one-phase, four-atom triclinic job that both benchmarks of this file start from.
// MaxPARAM is set before ALLOCATE_WORK_ARRAYS, which gets its dimensions through the job.
std::unique_ptr<Job_State> Bench_Job() {
    auto job = std::make_unique<Job_State>();
    job->kvc.Nph = 1;
    job->phase.phase[0].Nat = 4;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({6.11f, 7.43f, 8.02f}, {78.4f, 85.2f, 101.7f},
                                           job->crystal.phase[0].Cell);
    // The same six constants as in the call above, kept a second time with the profile of pattern
    // 1; change both together, or the job describes two different cells.
    job->profile.In_Pattern(1, 1).Cell = {6.11f, 7.43f, 8.02f, 78.4f, 85.2f, 101.7f};
    const char* labels[4] = {"Cu1", "O1", "O2", "O3"};
    const float x[4][3] = {
        {0.1f, 0.2f, 0.3f}, {0.35f, 0.18f, 0.31f}, {0.12f, 0.45f, 0.28f}, {0.09f, 0.22f, 0.61f}};
    for (int i = 1; i <= 4; ++i) {
        job->atoms.Label[std::size_t(i - 1)] = labels[i - 1];
        for (int k = 1; k <= 3; ++k) job->atoms.value[Atom_Tables::Index(i, k)] = x[i - 1][k - 1];
    }
    job->dims.MaxPARAM = 10;
    ALLOCATE_WORK_ARRAYS(*job);
    return job;
}

void BM_RotationMatrixFromAtoms(benchmark::State& state) {
    auto job = Bench_Job();
    LTCX_Math::Mat3<float> r{};
    for (auto _ : state) {
        // The labels in the text are those Bench_Job gives its atoms, so renaming an atom there
        // needs the same change here.
        ROTATION_MATRIX_FROM_ATOMS(*job, 0, 1, "3 1 Cu1 O1 O2 O3", r);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RotationMatrixFromAtoms);

void BM_CellLimitsToMetric(benchmark::State& state) {
    auto job = Bench_Job();
    const float low[6] = {6.0f, 7.3f, 7.9f, 76.0f, 84.0f, 99.0f},
                high[6] = {6.2f, 7.5f, 8.1f, 80.0f, 87.0f, 104.0f};
    // Slots 6 to 11 get parameter numbers 1 to 6, each with a limit line of the same number. Slot
    // 6 becomes parameter 1 with limits 6.0 to 6.2 around a = 6.11, slot 11 parameter 6 with 99 to
    // 104 around 101.7.
    for (int s = 6; s <= 11; ++s) {
        job->phase_params.number[Phase_Params::Index(1, s, 1)] = s - 5;
        job->closing.limits.push_back(Limit_Line{s - 5, low[s - 6], high[s - 6], 0.0f, false, 0, "Cell"});
    }
    bool changed = false;
    for (auto _ : state) {
        CELL_LIMITS_TO_METRIC(*job, changed);
        benchmark::DoNotOptimize(job->work.param.VLIM1.data.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellLimitsToMetric);

}  // namespace
