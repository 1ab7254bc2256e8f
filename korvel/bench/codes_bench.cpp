// The split, numbering and restoration of the codes of full tables, and the
// symmetry constraints of a large phase.
#include <benchmark/benchmark.h>

#include <random>

#include "codes/codes.hpp"
#include "crystal/cell.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using namespace Korvel;

// 16 phases in 80 patterns, 830 atoms: about 500 parameters, shared
// numbers, bare codes and holes spread over every group.
void Fill(Job_State& job) {
    // With 16 phases, 14 x 52 + 2 x 51 = 830 atoms, so the phase counts add up to the rows coded
    // below.
    job.kvc.Nph = NPHT;
    job.kvc.Aut = 1;
    job.dims.NumPATT = NPATT;
    for (int p = 1; p <= NPHT; ++p) {
        job.phase.phase[std::size_t(p - 1)].Nat = p <= 14 ? 52 : 51;
        for (int n = 1; n <= NPATT; ++n) job.phase.In_Pattern(p, n).Contribution = 1;
    }
    // Sized by hand, so the extent must follow the data; the extra element makes MaxPARAM itself a
    // valid index.
    auto& valx = job.work.param.VALX;
    valx.data.assign(std::size_t(job.dims.MaxPARAM) + 1, 0.0f);
    valx.extent = {valx.data.size(), 1, 1};
    // The fixed seed repeats the same codes from run to run, which keeps timings comparable.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> number(1, 460), pick(0, 99);
    // About 15 in 100 codes are a bare 1.0; the others are 10 x number + 1, so number 37 gives
    // 371. Drawing from only 460 numbers makes different entries share one.
    auto code = [&] { return pick(rng) < 15 ? 1.0f : 10.0f * float(number(rng)) + 1.0f; };
    for (int i = 1; i <= NATS; ++i)
        for (int k = 1; k <= 5; ++k) job.atoms.code[Atom_Tables::Index(i, k)] = pick(rng) < 5 ? code() : 0.0f;
    for (int n = 1; n <= NPATT; ++n) {
        for (int p = 1; p <= NPHT; ++p)
            for (int k = 1; k <= 12; ++k)
                if (pick(rng) < 2) job.phase_params.code[Phase_Params::Index(p, k, n)] = code();
        for (int k = 1; k <= 20; ++k)
            if (pick(rng) < 3) job.globals.code[Pattern_Globals::Index(k, n)] = code();
    }
}

void BM_Set_And_Restore_Codes(benchmark::State& state) {
    Job_State job;
    Fill(job);
    // Both timed calls work on the live tables, so each iteration starts again from these copies,
    // put back while the clock is stopped.
    const auto atoms = job.atoms.code, phase = job.phase_params.code, globals = job.globals.code;
    int npar = 0;
    for (auto _ : state) {
        state.PauseTiming();
        job.atoms.code = atoms;
        job.phase_params.code = phase;
        job.globals.code = globals;
        job.kvc.Num_Refined = 1;
        state.ResumeTiming();
        SET_PARAMETER_CODES(job);
        // Taken between the two calls, so the counter shows what the numbering left, before the
        // restoration runs.
        npar = job.kvc.Num_Refined;
        RESTORE_CODES(job);
    }
    state.counters["npar"] = npar;
    // Counts every code slot of the three tables, zero ones included, not just the refined
    // parameters.
    state.SetItemsProcessed(state.iterations() *
                            int64_t(NATS * NAT_P + NPHT * MPAR * NPATT + NGL * NPATT));
}
BENCHMARK(BM_Set_And_Restore_Codes)->Unit(benchmark::kMillisecond);

void BM_Symmetry_Constraints(benchmark::State& state) {
    Job_State job;
    job.kvc.Nph = 1;
    job.kvc.Aut = 1;
    job.dims.NumPATT = 1;
    auto& ph = job.phase.phase[0];
    ph.Nat = NATS;
    ph.Name = "Spinel VARY xyz b";
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("F d -3 m", job.crystal.phase[0].SpG);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({8.4f, 8.4f, 8.4f}, {90, 90, 90}, job.crystal.phase[0].Cell, 'A');
    // Repeats the edges and angles given to Set_Crystal_Cell above; change both together.
    job.codes.Working_Cell = {8.4f, 8.4f, 8.4f, 90, 90, 90};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 1; i <= NATS; ++i) {
        // All three numbers are drawn even where the switch overwrites them, so changing one case
        // does not shift the coordinates of later atoms.
        float x = u(rng), y = u(rng), z = u(rng);
        switch (i % 5) {   // 8a, 32e, 48f, 96g, general
            case 0: x = y = z = 0.125f; break;
            case 1: y = z = x; break;
            case 2: y = z = 0.125f; break;
            case 3: y = x; break;
            default: break;
        }
        job.atoms.value[Atom_Tables::Index(i, 1)] = x;
        job.atoms.value[Atom_Tables::Index(i, 2)] = y;
        job.atoms.value[Atom_Tables::Index(i, 3)] = z;
        // Alternates with i while the site kind follows i % 5, so over ten atoms each kind meets
        // both values: atom 5 is an 8a site with 0, atom 10 one with 2.
        job.atoms.N_t[std::size_t(i - 1)] = i % 2 == 0 ? 2 : 0;
    }
    // The codes and N_t are put back before each pass, so that no pass starts from the previous
    // one's result.
    const auto codes = job.atoms.code;
    const auto nt = job.atoms.N_t;
    for (auto _ : state) {
        state.PauseTiming();
        job.atoms.code = codes;
        job.atoms.N_t = nt;
        state.ResumeTiming();
        int work = 0;
        SYMMETRY_CONSTRAINTS(job, work);
        benchmark::DoNotOptimize(work);
    }
    state.SetItemsProcessed(state.iterations() * NATS);
}
BENCHMARK(BM_Symmetry_Constraints)->Unit(benchmark::kMillisecond);

}  // namespace
