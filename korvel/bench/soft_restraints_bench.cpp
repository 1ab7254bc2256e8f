// The soft restraints of a cycle at the largest size a phase holds: 500
// distance and 500 angle restraints in each of 4 phases of 50 refined atoms.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "cycle/cycle.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace {

using namespace Korvel;

// Times DISTANCE_CONSTRAINTS on one job that is filled once, outside the timed loop. The setup
// gives every atom random coordinates with three parameter numbers, then fills each phase's soft
// lists with restraints between atoms of that same phase. The generator has a fixed seed, so every
// run draws the same restraints. Each iteration works on the same job, and its items are counted
// as 4 * 1000 = 4000 restraints.
void BM_Distance_Constraints(benchmark::State& state) {
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    const int phases = 4, nat = 50;
    j.dims.NumPATT = 1;
    j.dims.MaxPOINT = 10;
    j.dims.MaxREFLX = 10;
    j.dims.MaxOVERL = 10;
    // Three coordinates per atom give 3 * 50 * 4 = 600 parameters. The dimensions must be set
    // before ALLOCATE_WORK_ARRAYS, which takes nothing but the job.
    j.dims.MaxPARAM = 3 * nat * phases;
    ALLOCATE_WORK_ARRAYS(j);
    j.codes.NUM_LSQ_PARAMS = j.dims.MaxPARAM;
    j.kvc.Nph = phases;
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::uniform_int_distribution<int> atom(1, nat), op(-36, 36);
    for (int p = 1; p <= phases; ++p) {
        j.phase.phase[std::size_t(p - 1)].Nat = nat;
        auto& cell = j.crystal.phase[std::size_t(p - 1)].Cell;
        cell.lengths = {5.1f, 6.3f, 7.2f};
        cell.angles = {81.0f, 97.0f, 104.0f};
        const int off = (p - 1) * nat;
        for (int a = off + 1; a <= off + nat; ++a)
            for (int k = 1; k <= 3; ++k) {
                const std::size_t x = Atom_Tables::Index(a, k);
                j.atoms.value[x] = u(gen);
                // Atoms count on through the phases, so the numbers are one-based and unique: atom
                // 51, the first of phase 2, gets 151, 152 and 153.
                j.atoms.number[x] = 3 * (a - 1) + k;
                j.atoms.code[x] = 1.0f;
            }
        auto& sc = j.closing.soft[std::size_t(p - 1)];
        auto code = [&] {
            // The range -36 to 36 includes 0, which is not wanted as an operator code, so a zero
            // is drawn again.
            int c = 0;
            while (c == 0) c = op(gen);
            return c;
        };
        for (int r = 0; r < 500; ++r) {
            sc.Dist.push_back({{"A", "B"}, code(), {0.0f, 1.0f, 0.0f}, 2.0f, 0.01f, {off + atom(gen), off + atom(gen)}});
            sc.Ang.push_back({{"A", "B", "C"}, code(), code(), {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 109.0f, 1.0f,
                              {off + atom(gen), off + atom(gen), off + atom(gen)}});
        }
    }
    for (auto _ : state) {
        DISTANCE_CONSTRAINTS(j, 1.3f);
        benchmark::DoNotOptimize(j.work.lsq.RJAC.data.data());
    }
    state.SetItemsProcessed(state.iterations() * phases * 1000);
}
BENCHMARK(BM_Distance_Constraints)->Unit(benchmark::kMicrosecond);

}  // namespace
