// The states of the code cells of an atoms grid as a dialog opens them: one
// histogram of the parameter numbers over the whole model, then one state
// per cell. A grid of 500 atoms x 11 codes in a job of 830 atoms, 16 phases
// and 7 patterns.
#include <benchmark/benchmark.h>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace {

using namespace Tabrell;

void Fill(Korvel::Job_State& job) {
    Korvel::Job_Values_In(job).Nph = 16;
    job.dims.NumPATT = 7;
    int atoms = 0;
    for (int p = 1; p <= 16; ++p) {
        const int nat = p == 16 ? Korvel::NATS - atoms : Korvel::NATS / 16;
        job.phase.phase[std::size_t(p - 1)].Nat = nat;
        atoms += nat;
    }
    int n = 1;
    for (int i = 1; i <= Korvel::NATS; ++i)
        for (int k = 1; k <= 11; ++k) job.atoms.code[Korvel::Atom_Tables::Index(i, k)] = float(10 * (n++ % 4000) + 1);
    for (int pat = 1; pat <= 7; ++pat)
        for (int p = 1; p <= 16; ++p)
            for (int k = 1; k <= 40; ++k)
                job.phase_params.code[Korvel::Phase_Params::Index(p, k, pat)] = float(10 * (n++ % 4000) + 1);
}

void BM_Code_State_Grid(benchmark::State& state) {
    Korvel::Job_State job(Korvel::NPATT_EDITOR);
    Fill(job);
    for (auto _ : state) {
        const Code_Counts counts = Count_Codes(job);  // once per opening
        int refco = 0;
        for (int i = 1; i <= 500; ++i)
            for (int k = 1; k <= 11; ++k)
                refco += Code_State(counts, job.atoms.code[Korvel::Atom_Tables::Index(i, k)])[3] == 'c';
        benchmark::DoNotOptimize(refco);
    }
}
BENCHMARK(BM_Code_State_Grid)->Unit(benchmark::kMillisecond);

}  // namespace
