// The global block of one constant-wavelength pattern after a cycle: 300 of
// its 400 slots refined (Chebyshev background, microabsorption, ten
// additional background profiles), a third of them with limits, listing and
// summary on.
#include <benchmark/benchmark.h>

#include <memory>

#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace {

using namespace Korvel;

// Fills the global slots of a single pattern directly in the job state and times
// UPDATE_GLOBAL_PARAMETERS on them. Numbers follow slot order, and shifts, matrix diagonal and
// limits use the number less one as index. The job lives through all iterations, while the records
// of the cycle are cleared before each call.
std::unique_ptr<Job_State> Global_Job() {
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    j.dims.NumPATT = 1;
    j.dims.MaxPOINT = 100;
    j.dims.MaxREFLX = 100;
    j.dims.MaxPARAM = 320;
    j.dims.MaxOVERL = 10;
    ALLOCATE_WORK_ARRAYS(j);
    j.kvc.Nre = 1;
    j.kvc.Rpa = 1;
    j.codes.NUM_LSQ_PARAMS = 300;
    auto& p = j.patt.pattern[0];
    p.Nba = 5;
    p.Nba_Sign = -1;
    p.MORE = 3;
    p.Nadd_Back = 10;
    p.Lambda1 = p.Lambda2 = 1.54f;
    int n = 0;
    for (int k = 1; k <= NGL && n < 300; ++k) {
        const std::size_t x = Pattern_Globals::Index(k, 1);
        // Slot 9 repeats the 1.54 of Lambda1 and Lambda2, where the ramp would give 0.09.
        j.globals.value[x] = k == 9 ? 1.54f : 0.01f * float(k);
        j.globals.code[x] = 1.0f;
        j.globals.number[x] = ++n;
    }
    for (int i = 0; i < 300; ++i) {
        j.work.param.VX(std::size_t(i)) = 1.0e-7f;
        j.work.lsq.RJAC(std::size_t(i), std::size_t(i)) = 1.0e-6f;
        if (i % 3 == 0) {
            j.work.param.NUMPAR(std::size_t(i)) = 1;
            // The ramp ends at 0.01 * 300 = 3.0, so the values start inside these limits.
            j.work.param.VLIM1(std::size_t(i)) = -10.0f;
            j.work.param.VLIM2(std::size_t(i)) = 10.0f;
        }
    }
    return job;
}

void BM_UPDATE_GLOBAL_PARAMETERS(benchmark::State& state) {
    auto job = Global_Job();
    Update_Cycle uc;
    uc.list_flag = uc.summary_flag = true;
    uc.method_label.assign(1, "L.S.");
    for (auto _ : state) {
        // Entries 0 to 320 let a parameter number up to MaxPARAM index directly. This clearing is
        // part of the measured time.
        uc.recorded.assign(321, 0);
        uc.out_of_limits_count = 0;
        job->work.param.IANA.data.assign(job->work.param.IANA.data.size(), 0);
        UPDATE_GLOBAL_PARAMETERS(*job, uc, 1);
        benchmark::ClobberMemory();
    }
    // The rate counts all slots of the block, refined or not.
    state.SetItemsProcessed(state.iterations() * NGL);
}
BENCHMARK(BM_UPDATE_GLOBAL_PARAMETERS)->Unit(benchmark::kMicrosecond);

}  // namespace
