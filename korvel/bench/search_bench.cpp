// The search's hot path on one thread: one trial of CALC_COST (1,000
// reflections of 24 atoms in P 21 21 21), a full evaluation and a move of
// one atom; the scattering-factor fit of a 40-point table; and STFAC_CRYSTAL_ND over 2,000 reflections of 50 atoms with 48
// operators (P m -3 m summed without its centre).
#include <benchmark/benchmark.h>

#include <omp.h>

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "formats/element_tables.hpp"
#include "search/look_scatt.hpp"
#include "search/tests/anneal_job.hpp"
#include "search/tests/search_job.hpp"
#include "state/cycle_tables.hpp"
#include "state/int_data.hpp"
#include "state/kvc_frame.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"
#include "math/tests/process_scratch.hpp"
#include "state/value_tables.hpp"
#include "state/work_arrays.hpp"

namespace {

using namespace Korvel;
using namespace Korvel::Testing;

void BM_CalcCostTrial(benchmark::State& state) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    Search_Job s("P 21 21 21", Random_Atoms(24, 11), 1000);
    for (int j = 1; j <= s.t->nref; ++j) s.FOBS(j) = 100.0f + float(j % 17);
    s.Setup();
    const float sum_obs = s.Sum_Obs();
    s.Cost(sum_obs);
    const bool move = state.range(0) == 1;
    int j = 0;
    float step = 0.01f;
    for (auto _ : state) {
        // Atom j moves (and comes back on the next trial of the same atom).
        s.Atom(j + 1, 1) += step;
        const int moved[1] = {j};
        benchmark::DoNotOptimize(move ? s.Cost(sum_obs, moved) : s.Cost(sum_obs));
        j = (j + 1) % 24;
        if (j == 0) step = -step;
    }
    omp_set_num_threads(saved);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(move ? "one-atom move (items: trials)" : "full evaluation (items: trials)");
}
BENCHMARK(BM_CalcCostTrial)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StfacCrystalND(benchmark::State& state) {
    const int nref = 2000, nat = 50;
    std::vector<Test_Atom> atoms = Random_Atoms(nat, 3);
    for (Test_Atom& a : atoms) a.beta = {0.004, 0.003, 0.005, 0.0004, -0.0003, 0.0002}, a.n_t = 2;
    Search_Job s("P m -3 m", atoms, nref, {9.8, 9.8, 9.8, 90, 90, 90});
    Job_State& job = *s.job;
    // All 48 operators summed, sine sums included.
    Phase_Entry& ph = job.phase.phase[0];
    ph.Nsym = 48;
    ph.Cen = 1;
    ph.F_Mult = 1.0f;
    ph.Fsq_Mult = 1;
    Clear_Structure_Cache(job, 1);
    PREPARE_STFAC_PHASE(job, 1);
    std::array<float, 6> metric{};
    for (int q = 0; q < 6; ++q) metric[std::size_t(q)] = s.t->Param(6 + q);
    PREP_ATOM_REFL_TABLES(job, 1, 1, 0, s.Hi(), s.Lo(), metric);
    const Atom_Refl_Table& table = job.value_tables.phase[0];
    Stfac_Workspace ws;
    Size_Stfac_Workspace(ws, nat, 48);
    const auto& R = job.work.refl;
    for (auto _ : state) {
        float total = 0.0f;
        for (int h = s.Hi(); h >= s.Lo(); --h) {
            const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(std::size_t(h - 1), 0));
            Stfac_Args a = Phase_Args(job, 1, 1);
            a.IREF = h;
            a.HKL = {float(id.h), float(id.k), float(id.l)};
            const float sv = R.REFS(std::size_t(h - 1), 3, 0);
            a.SS = sv * sv;
            a.work = &ws;
            a.form_factors = table.F_Row(h);
            float v = 0.0f;
            STFAC_CRYSTAL_ND(job, a, v);
            total += v;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * nref);
}
BENCHMARK(BM_StfacCrystalND)->Unit(benchmark::kMillisecond);

// The whole annealing of the known P 1 21/c 1 structure (one heavy and four
// light atoms, 15 coordinates, 40 temperatures x 60 cycles) on one thread,
// from a scrambled start; its log files go to the temporary folder.
void BM_AnnealKnownStructure(benchmark::State& state) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(LTCX_Testing::Process_Scratch());
    long trials = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto a = std::make_unique<Anneal_Job>();
        Record_Messages(*a->job);
        a->job->shell.CODEFIL[0] = "korvel_bench_anneal";
        a->Scramble();
        state.ResumeTiming();
        SIMULATED_ANNEALING(*a->job, 1, 15);
        trials += a->job->cycle.ICYCLE;
        benchmark::DoNotOptimize(a->job->kvc_frame.Bragg_R(1, 1));
    }
    for (const char* ext : {".anl", ".cfg", ".so1", ".so2", ".so3"})
        std::filesystem::remove(std::string("korvel_bench_anneal") + ext);
    std::filesystem::current_path(old);
    omp_set_num_threads(saved);
    state.SetItemsProcessed(trials);
    state.SetLabel("items: cost evaluations");
}
BENCHMARK(BM_AnnealKnownStructure)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Three variable-metric iterations of the scattering-factor fit on a table
// of 40 points (the Fe row from 0 to 1.5 per angstrom), started 5 % off.
#include "formats/element_tables.hpp"
#include "search/look_scatt.hpp"

namespace {

void BM_LookScattFit(benchmark::State& state) {
    namespace E = LTCX_Element_Tables;
    E::Set_Xray_Form_Table();
    const auto& row = E::Xray_Form_Coef[std::size_t(E::Find_Xray_Form_Row("Fe") - 1)];
    std::vector<double> s, f;
    for (int i = 0; i < 40; ++i) {
        s.push_back(1.5 * i / 39.0);
        f.push_back(E::Xray_Form_Factor(row, s.back()));
    }
    Korvel::Look_Scatt d;
    d.Set_Table(s, f);
    std::array<double, 10> start{};
    for (int j = 0; j < 4; ++j) {
        start[std::size_t(2 * j)] = 1.05 * row.a[std::size_t(j)];
        start[std::size_t(2 * j + 1)] = 0.95 * row.b[std::size_t(j)];
    }
    start[8] = 1.05 * row.c;
    for (auto _ : state) {
        auto x = start;
        Korvel::STEEP(d, x, 3, 10);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_LookScattFit);

}  // namespace
