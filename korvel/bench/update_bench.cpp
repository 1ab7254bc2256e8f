// The per-cycle update of a job of three phases, two patterns, 120 atoms and
// 300 refined parameters, every cycle listed.
#include <benchmark/benchmark.h>

#include <memory>

#include "codes/code_numbering.hpp"
#include "run/job_state.hpp"
#include "run/work_arrays.hpp"
#include "update/update.hpp"

namespace {

using namespace Korvel;

std::unique_ptr<Job_State> Update_Job() {
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    j.dims.NumPATT = 2;
    j.dims.MaxPOINT = 1000;
    j.dims.MaxREFLX = 1000;
    j.dims.MaxPARAM = 320;
    j.dims.MaxOVERL = 100;
    ALLOCATE_WORK_ARRAYS(j);
    j.kvc.Nph = 3;
    j.kvc.NCY = 10;
    j.kvc.Sho = 0;
    j.kvc.Nre = 1;
    j.codes.NUM_LSQ_PARAMS = 300;
    int n = 0;
    for (int p = 1; p <= 3; ++p) {
        j.phase.phase[std::size_t(p - 1)].Nat = 40;
        j.phase.phase[std::size_t(p - 1)].Name = "Phase";
        for (int r = 1; r <= 2; ++r) j.phase.In_Pattern(p, r).Contribution = 1;
    }
    for (int a = 1; a <= 120; ++a)
        for (int k = 1; k <= 5; ++k) {
            const std::size_t x = Atom_Tables::Index(a, k);
            j.atoms.value[x] = 0.1f * float(k);
            if (n < 300 && k <= 3) {
                j.atoms.number[x] = ++n;
                j.atoms.code[x] = 1.0f;
            }
        }
    for (int i = 0; i < 300; ++i) {
        j.work.param.VX(std::size_t(i)) = 1.0e-4f;
        j.work.lsq.RJAC(std::size_t(i), std::size_t(i)) = 1.0e-6f;
        if (i % 3 == 0) {
            j.work.param.NUMPAR(std::size_t(i)) = 1;
            j.work.param.VLIM1(std::size_t(i)) = -1.0f;
            j.work.param.VLIM2(std::size_t(i)) = 1.0f;
        }
    }
    return job;
}

void BM_UPDATE_PARAMETERS(benchmark::State& state) {
    auto job = Update_Job();
    for (auto _ : state) {
        UPDATE_PARAMETERS(*job, 1, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UPDATE_PARAMETERS)->Unit(benchmark::kMicrosecond);

}  // namespace
