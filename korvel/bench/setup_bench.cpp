// The initial background of a 70,000-point pattern, each kind, as the set-up
// computes it once per job (the Chebyshev series is the parallel loop).
#include <benchmark/benchmark.h>

#include <omp.h>

#include <filesystem>
#include <fstream>

#include "run/job_state.hpp"
#include "run/run_files.hpp"
#include "setup/point_columns.hpp"
#include "setup/setup.hpp"

namespace {

constexpr int Points = 70000;

struct Bench_Job {
    Korvel::Job_State job;
    explicit Bench_Job(int nba, int sign) {
        job.dims.MaxPOINT = Points;
        job.dims.MaxREFLX = 100;
        job.dims.MaxOVERL = 100;
        job.dims.MaxPARAM = 50;
        Korvel::ALLOCATE_WORK_ARRAYS(job);
        Korvel::Pattern_Entry& p = job.patt.pattern[0];
        p.Thmin = 5.0f;
        p.Step = 0.002f;
        p.Thmax = 5.0f + 0.002f * (Points - 1);
        p.Nba = nba;
        p.Nba_Sign = sign;
        p.Lambda1 = 1.5406f;
        job.setup.pattern[0].NPTS = Points;
        job.setup.pattern[0].BACK_FROM_FILE = nba == 1 && sign > 0;
        auto x = Korvel::Point_Column(job.work.point.TXV, 1, Points);
        for (int i = 0; i < Points; ++i) x[std::size_t(i)] = p.Thmin + p.Step * float(i);
        for (int k = 14; k <= 37; ++k)
            job.globals.value[Korvel::Pattern_Globals::Index(k, 1)] = 1.0f / float(k);
        for (int j = 0; j < std::min(nba, Korvel::IBACP); ++j) {
            p.Bkg_Pos[std::size_t(j)] = p.Thmin + float(j) * (p.Thmax - p.Thmin) / float(nba);
            job.globals.value[Korvel::Pattern_Globals::Index(14 + j, 1)] = 100.0f + float(j % 7);
        }
    }
};

void BM_Initial_Background(benchmark::State& state) {
    omp_set_num_threads(int(state.range(2)));
    Bench_Job b(int(state.range(0)), int(state.range(1)));
    if (b.job.setup.pattern[0].BACK_FROM_FILE) {
        b.job.shell.CODEFIL[0] = "setup_bench";
        std::ofstream f("setup_bench.bac");
        f << "title\n";
        for (int i = 0; i < Points; ++i) f << 100.0 + 0.001 * i << (i % 10 == 9 ? "\n" : " ");
    }
    for (auto _ : state) {
        Korvel::INITIAL_BACKGROUND(b.job, 1);
        benchmark::DoNotOptimize(b.job.work.point.BK.data.data());
    }
    if (b.job.setup.pattern[0].BACK_FROM_FILE) std::filesystem::remove("setup_bench.bac");
    state.SetItemsProcessed(state.iterations() * Points);
}
// nba, sign, threads: polynomial, Debye-like, background file, cosine,
// Chebyshev (1 and 8 threads), linear and spline through 300 points.
BENCHMARK(BM_Initial_Background)->ArgNames({"nba", "sign", "threads"})
    ->Args({0, 1, 8})->Args({1, -1, 8})->Args({1, 1, 8})->Args({4, -1, 8})->Args({5, -1, 1})->Args({5, -1, 8})
    ->Args({300, 1, 8})->Args({300, -1, 8})->Unit(benchmark::kMicrosecond);

}  // namespace

// The hole test of 500 refined parameters over full tables: 16 phases, 830
// atoms, 80 patterns (every slot of every table visited once).
static void BM_Hole_Test(benchmark::State& state) {
    using namespace Korvel;
    static Job_State job;
    constexpr int N = 500;
    job.dims.NumPATT = NPATT;
    job.kvc.Nph = NPHT;
    for (int ph = 1; ph <= NPHT; ++ph) job.phase.phase[std::size_t(ph - 1)].Nat = ph <= 14 ? 52 : 51;
    // Numbers spread over the pattern, phase and atom slots; one left out.
    for (int k = 1; k <= N; ++k) {
        if (k == 377) continue;
        if (k % 3 == 0)
            job.globals.number[Pattern_Globals::Index(1 + k % NGL, 1 + k % NPATT)] = k;
        else if (k % 3 == 1)
            job.phase_params.number[Phase_Params::Index(1 + k % NPHT, 1 + (7 * k) % MPAR, 1 + k % NPATT)] = k;
        else
            job.atoms.number[Atom_Tables::Index(1 + (13 * k) % NATS, 1 + k % NAT_P)] = k;
    }
    for (auto _ : state) {
        Hole_Result r = Find_Holes(job, N);
        benchmark::DoNotOptimize(r.missing.data());
        if (r.missing.size() != 1) state.SkipWithError("wrong holes");
    }
    const double slots = double(NGL) * NPATT + double(MPAR) * NPHT * NPATT + double(NATS) * NAT_P;
    state.SetItemsProcessed(std::int64_t(state.iterations() * slots));
}
BENCHMARK(BM_Hole_Test)->Unit(benchmark::kMillisecond);
