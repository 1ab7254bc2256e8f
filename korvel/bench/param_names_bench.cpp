// PARAM_NAME over the largest job (16 phases, 830 atoms, 80 patterns) with
// 500 refined parameters spread over every category, the last one refined
// only in the last global slot of pattern 80, so the walk cannot end early.
#include <benchmark/benchmark.h>

#include "codes/param_names.hpp"
#include "setup/tests/param_job.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/work_arrays.hpp"

namespace {

constexpr int Params = 500;

// Writes parameter numbers straight into the tables of a full-size job. p counts the numbers given
// so far and runs on from one loop to the next, so no number is given twice.
std::unique_ptr<Korvel::Job_State> Numbered_Job() {
    using namespace Korvel;
    auto job = Testing::Full_Name_Job();
    Job_State& j = *job;
    j.codes.Codes_Split = true;
    int p = 0;
    // Every fourth atom gets one number, and 1 + p % 18 moves through the value slots: atom 1 slot
    // 1 is number 1, atom 5 slot 2 is number 2.
    for (int atom = 1; atom <= NATS && p < 200; atom += 4, ++p)
        j.atoms.number[Atom_Tables::Index(atom, 1 + p % 18)] = p + 1;
    // Both conditions test p, so the filling can stop in the middle of a pattern. It begins at p =
    // 200 with phase 1, slot 1 + 200 % 97 = 7, number 201.
    for (int n = 1; n <= NPATT && p < Params - 100; n += 2)
        for (int ph = 1; ph <= NPHT && p < Params - 100; ph += 3, ++p)
            j.phase_params.number[Phase_Params::Index(ph, 1 + p % 97, n)] = p + 1;
    for (int n = 1; n <= NPATT && p < Params - 1; ++n, ++p)
        j.globals.number[Pattern_Globals::Index(1 + p % 20, n)] = p + 1;
    j.globals.number[Pattern_Globals::Index(NGL, NPATT)] = ++p;
    // The array is sized by hand, so data and extent have to be changed together.
    j.work.param.NAMPAR.data.assign(Params, std::string());
    j.work.param.NAMPAR.extent = {std::size_t(Params), 1, 1};
    return job;
}

void BM_Param_Name_Full_Job(benchmark::State& state) {
    const auto job = Numbered_Job();
    for (auto _ : state) {
        Korvel::PARAM_NAME(*job, Params);
        benchmark::DoNotOptimize(job->work.param.NAMPAR.data.data());
    }
    state.SetItemsProcessed(state.iterations() * Params);
}
BENCHMARK(BM_Param_Name_Full_Job)->Unit(benchmark::kMillisecond);

void BM_Parse_Param_Name(benchmark::State& state) {
    const auto job = Numbered_Job();
    // The names have to be made before the loop; until then NAMPAR holds only empty strings to
    // parse.
    Korvel::PARAM_NAME(*job, Params);
    Korvel::Param_Name_Key key;
    int status = 0;
    for (auto _ : state) {
        for (const std::string& name : job->work.param.NAMPAR.data)
            Korvel::PARSE_PARAM_NAME(*job, name, key, status);
        benchmark::DoNotOptimize(key);
    }
    state.SetItemsProcessed(state.iterations() * Params);
}
BENCHMARK(BM_Parse_Param_Name)->Unit(benchmark::kMicrosecond);

}  // namespace
