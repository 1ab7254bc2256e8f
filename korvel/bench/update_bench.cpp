// The per-cycle update of a job of three phases, two patterns, 120 atoms and
// 300 refined parameters, every cycle listed.
#include <benchmark/benchmark.h>

#include <memory>

#include "crystal/cell.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace {

using namespace Korvel;

// Builds a complete job state by hand, without a control file, and times UPDATE_PARAMETERS on it.
// One counter, n, hands out the parameter numbers: 1 to 240 go to atom slots and 241 to 300 to the
// phase slots of the three phases in two patterns. Shifts, matrix diagonal and limits are then
// filled by the same numbering, less one. The job is built once, so its state carries over from
// one iteration to the next.
std::unique_ptr<Job_State> Update_Job() {
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    j.dims.NumPATT = 2;
    j.dims.MaxPOINT = 1000;
    j.dims.MaxREFLX = 1000;
    j.dims.MaxPARAM = 320;
    j.dims.MaxOVERL = 100;
    // The dimensions above come first because the work arrays are allocated from them; MaxPARAM
    // 320 leaves room for the 300 parameters.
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
            // Three slots an atom use up the 240 numbers at atom 80, so phases 1 and 2 are refined
            // in full and the 40 atoms of phase 3 stay fixed.
            if (n < 240 && k <= 3) {
                j.atoms.number[x] = ++n;
                j.atoms.code[x] = 1.0f;
            }
        }
    // Per phase and pattern the scale, U, V, W, the cell (A = B = C tied),
    // asymmetry, X, Y: 60 profile parameters beside the 240 of the atoms.
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.43f, 5.43f, 5.43f}, {90.0f, 90.0f, 90.0f}, cell);
    for (int p = 1; p <= 3; ++p)
        for (int r = 1; r <= 2; ++r) {
            auto& pp = j.phase_params;
            // Number 0 goes with multiplier 0, which leaves the slot fixed.
            const auto Slot = [&](int k, float v, int num) {
                const std::size_t s = Phase_Params::Index(p, k, r);
                pp.value[s] = v;
                pp.number[s] = num;
                pp.code[s] = num > 0 ? 1.0f : 0.0f;
            };
            Slot(1, 1.0f, ++n);
            Slot(3, 0.01f, ++n);
            Slot(4, -0.002f, ++n);
            Slot(5, 0.003f, ++n);
            // One number serves slots 6 to 8, so a single shift moves all three and the cell stays
            // cubic; for phase 1 in pattern 1 it is 245.
            const int a = ++n;
            for (int k = 6; k <= 8; ++k) Slot(k, cell.GR[0][0], a);
            for (int k = 9; k <= 11; ++k) Slot(k, 0.0f, 0);
            Slot(14, 0.05f, ++n);
            Slot(35, 0.01f, ++n);
            Slot(15, 0.02f, ++n);
            Slot(16, 0.01f, ++n);
            Slot(2, 0.5f, ++n);
            j.profile.In_Pattern(p, r).Cell = {5.43f, 5.43f, 5.43f, 90.0f, 90.0f, 90.0f};
        }
    // Index i belongs to parameter i + 1, so i < 240 picks out the atoms' parameters.
    for (int i = 0; i < 300; ++i) {
        // The profile slots stay put, so every repetition keeps a valid cell.
        j.work.param.VX(std::size_t(i)) = i < 240 ? 1.0e-4f : 0.0f;
        j.work.lsq.RJAC(std::size_t(i), std::size_t(i)) = 1.0e-6f;
        // Indices 0, 3, ... 297 give 100 parameters with limits.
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
