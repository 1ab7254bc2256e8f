// The initial background of a 70,000-point pattern, each kind, as the set-up
// computes it once per job (the Chebyshev series is the parallel loop).
#include <benchmark/benchmark.h>

#include <omp.h>

#include <filesystem>
#include <fstream>

#include "cycle/point_kernels.hpp"
#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

// Times four routines on made-up data: the initial background, the profile correction, the atom
// masses and the search for missing parameter numbers. The input is built before the timed loop,
// through Bench_Job for the background and by hand for the others, and the loop then calls one
// routine over and over. Bench_Job has to set the dimensions before it allocates the work arrays
// and fills them. The hole test also checks its answer and fails the run when it is wrong. Points
// is both the column length and the item count behind the points-per-second rates.
constexpr int Points = 70000;

// A job with one pattern for INITIAL_BACKGROUND; nba and sign together choose the kind of
// background. Of the pairs registered below only nba 1 with sign 1 sets BACK_FROM_FILE; 1 with -1
// does not.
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
        // The -1 makes Thmax the last point itself: 5 + 0.002 x 69,999 = 144.998.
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
        // With nba 0 the loop does not run, so nothing is divided by zero. For nba 300 the nodes
        // lie 139.998 / 300 = 0.467 apart, the first on Thmin and none on Thmax; IBACP caps how
        // many are stored.
        for (int j = 0; j < std::min(nba, Korvel::IBACP); ++j) {
            p.Bkg_Pos[std::size_t(j)] = p.Thmin + float(j) * (p.Thmax - p.Thmin) / float(nba);
            job.globals.value[Korvel::Pattern_Globals::Index(Korvel::Global_Slot::Bck(j), 1)] = 100.0f + float(j % 7);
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
        // Ten values a line, from 100 to 169.999; the stream's default six significant digits are
        // enough for the 0.001 steps. The stream closes at the end of this block, so the file is
        // complete before the timed loop starts.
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

// The correction of a pattern's points by a form-2 function (a Maxwellian
// and two Gaussians), as CORR_PROF runs it, on 1 and 8 threads.
void BM_Corr_Prof(benchmark::State& state) {
    omp_set_num_threads(int(state.range(0)));
    std::vector<float> x(Points), y(Points), var(Points);
    for (int i = 0; i < Points; ++i) x[std::size_t(i)] = 1.0f + 0.0001f * float(i);
    const std::vector<float> coef{1.0f, 0.5f, 2.0f, 0.1f, 0.3f, 0.05f, 0.7f}, sigma(7, 0.01f);
    std::vector<int> kept;
    for (auto _ : state) {
        // The correction changes the columns in place, so both are refilled in each pass;
        // otherwise one correction would be applied on top of the last. The two fills are part of
        // the measured time.
        std::fill(y.begin(), y.end(), 100.0f);
        std::fill(var.begin(), var.end(), 100.0f);
        Korvel::Apply_Correction(x, y, var, Korvel::Correction_Function{2, 6, coef, sigma}, kept);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * Points);
}
// Wall-clock time is used because the CPU time taken by default is that of the calling thread and
// misses the work of the other OpenMP threads.
BENCHMARK(BM_Corr_Prof)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Cell mass and ATZ of a 200-atom phase in Fd-3m (multiplicities included).
void BM_Write_Atom_Masses(benchmark::State& state) {
    Korvel::Job_State job;
    constexpr int Atoms = 200;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("F d -3 m:2", job.crystal.phase[0].SpG);
    job.phase.phase[0].Nat = Atoms;
    const char* species[] = {"MG", "AL", "O", "FE"};
    // The coordinates repeat after 50, 37 and 29 atoms, so no two of the 200 atoms share a
    // position; the species cycle gives 50 atoms of each.
    for (int i = 1; i <= Atoms; ++i) {
        job.atoms.Species[std::size_t(i - 1)] = species[i % 4];
        job.atoms.value[Korvel::Atom_Tables::Index(i, 1)] = 0.01f * float(i % 50);
        job.atoms.value[Korvel::Atom_Tables::Index(i, 2)] = 0.013f * float(i % 37);
        job.atoms.value[Korvel::Atom_Tables::Index(i, 3)] = 0.017f * float(i % 29);
        job.atoms.value[Korvel::Atom_Tables::Index(i, 5)] = 1.0f;
    }
    float mass = 0, atz = 0;
    for (auto _ : state) {
        Korvel::WRITE_ATOM_MASSES(job, 1, mass, atz);
        benchmark::DoNotOptimize(mass);
    }
    state.SetItemsProcessed(state.iterations() * Atoms);
}
BENCHMARK(BM_Write_Atom_Masses)->Unit(benchmark::kMicrosecond);

}  // namespace

// The hole test of 500 refined parameters over full tables: 16 phases, 830
// atoms, 80 patterns (every slot of every table visited once).
static void BM_Hole_Test(benchmark::State& state) {
    using namespace Korvel;
    // Kept between calls, as the library may enter the function several times to settle the
    // iteration count. The loops below write the same numbers to the same slots, so a second entry
    // finds the same tables.
    static Job_State job;
    constexpr int N = 500;
    job.dims.NumPATT = NPATT;
    job.kvc.Nph = NPHT;
    for (int ph = 1; ph <= NPHT; ++ph) job.phase.phase[std::size_t(ph - 1)].Nat = ph <= 14 ? 52 : 51;
    // Numbers spread over the pattern, phase and atom slots; one left out.
    for (int k = 1; k <= N; ++k) {
        // 377 has remainder 2 and would have gone to an atom slot. If two numbers fell on one slot
        // the earlier would be lost, and the check in the timed loop would count more than one
        // hole.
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
    // The leading factor of each product is made double, so the slot count is not formed in int
    // arithmetic.
    const double slots = double(NGL) * NPATT + double(MPAR) * NPHT * NPATT + double(NATS) * NAT_P;
    state.SetItemsProcessed(std::int64_t(state.iterations() * slots));
}
BENCHMARK(BM_Hole_Test)->Unit(benchmark::kMillisecond);
