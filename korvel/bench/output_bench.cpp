// The end-of-run partition and reflection listing of a large two-phase
// pattern: 20,000 points, 5,000 reflections, on one thread.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "crystal/cell.hpp"
#include "cycle/cycle.hpp"
#include "data/data.hpp"
#include "output/fourier_density.hpp"
#include "update/fourier_filter.hpp"
#include "output/microstructure_files.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "output/profile_layouts.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_point.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"
#include "crystal/reflections.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Korvel;

// Builds one pattern shared by two phases, with reflections dealt to the phases in turn. nrefl has
// to be even: each phase is told it has nrefl / 2 reflections, so an odd count would leave the
// last one, which goes to phase 1, out of its count. The dimensions are set before the allocation
// and the tables filled after it.
std::unique_ptr<Job_State> Make_Pattern(int npts, int nrefl) {
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    j.dims.NumPATT = 1;
    j.dims.MaxPOINT = npts + 10;
    j.dims.MaxREFLX = nrefl;
    j.dims.MaxPARAM = 10;
    j.dims.MaxOVERL = 50;
    ALLOCATE_WORK_ARRAYS(j);
    j.kvc.Nph = 2;
    auto& pf = j.patt.pattern[0];
    // Thmax is derived from the step so that the last point falls on it: with 20,000 points, 5 +
    // 0.007 * 19999 = 144.993.
    pf.Job = 0, pf.Thmin = 5.0f, pf.Step = 0.007f, pf.Thmax = 5.0f + 0.007f * float(npts - 1), pf.Wdt = 8.0f;
    pf.Ioc = 1;
    j.setup.pattern[0].NPTS = npts;
    j.setup.pattern[0].CONST_STEP = 1;
    j.data.pattern[0].YMAX = 1.0e4f;
    auto& pt = j.work.point;
    // The sine only gives the profile some shape. Observed minus calculated is 10 + 5 sin(x), so
    // it stays between 5 and 15 and is never zero, and the variance equals the observed value, as
    // for plain counts.
    for (int i = 0; i < npts; ++i) {
        const float x = pf.Thmin + pf.Step * float(i);
        pt.TXV(std::size_t(i)) = x;
        pt.BK(std::size_t(i)) = 100.0f;
        pt.Y(std::size_t(i)) = 150.0f + 50.0f * std::sin(x);
        pt.YC(std::size_t(i)) = 140.0f + 45.0f * std::sin(x);
        pt.VAR(std::size_t(i)) = pt.Y(std::size_t(i));
        pt.IWW(std::size_t(i)) = 1;
    }
    auto& r = j.work.refl;
    for (int ph = 1; ph <= 2; ++ph) {
        j.phase.In_Pattern(ph, 1).Npr = 7;
        j.phase.In_Pattern(ph, 1).Contribution = 1;
        j.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Scale, 1)] = 1.0f;
        j.data.NREF(ph, 1) = nrefl / 2;
    }
    // Even k go to phase 1 and odd k to phase 2, so neighbouring reflections belong to different
    // phases. Positions rise by 0.026 from 6.0; with 5,000 reflections the last lies at 6 + 0.026
    // * 4999 = 135.974, inside the 144.993 that 20,000 points reach. A larger nrefl or a smaller
    // npts has to keep that true.
    for (int k = 0; k < nrefl; ++k) {
        const int ph = k % 2 + 1;
        const std::size_t kk = std::size_t(k);
        r.REFS(kk, 0, 0) = 0.05f + 0.00001f * float(k);
        r.REFS(kk, 1, 0) = 6.0f + 0.026f * float(k);
        r.REFS(kk, 2, 0) = 1.0f;
        r.REFS(kk, 3, 0) = 2.0f;
        r.FF(kk) = 100.0f, r.CORR(kk) = 1.0f, r.MLT(kk) = 4;
        r.GAM(kk) = 0.4f, r.HALFG(kk) = 0.04f, r.HALFL(kk) = 0.02f;
        r.IREFS(kk) = Pack_IREFS({1, 2, 3, 0, ph});
    }
    return job;
}

// The .bac text of 20000 points, backgrounds spanning the powers of ten a
// pattern can hold (0.5 to 1.2E9, and below zero): the counts of the
// constant-step layout (Arg 1) and the value pairs of the other (Arg 0).
void BM_BackgroundFileText(benchmark::State& state) {
    auto job = Make_Pattern(20000, 20);
    Job_State& j = *job;
    j.patt.pattern[0].Ppl = 2;
    // Make_Pattern sets the constant-step flag to 1, so the benchmark's argument has to be stored
    // after it.
    j.setup.pattern[0].CONST_STEP = int(state.range(0));
    // The magnitude repeats every 100 points and the minus sign falls on every seventh, point 0
    // included: i = 0 gives -0.5, i = 7 about -2.5, i = 10 gives 5. As 7 and 100 share no factor,
    // each magnitude turns up negative once in 700 points.
    for (int i = 0; i < 20000; ++i) j.work.point.BK(std::size_t(i)) = float(0.5 * std::pow(10.0, (i % 100) / 10.0)) * (i % 7 == 0 ? -1.0f : 1.0f);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = Background_File_Text(j, 1, 0.01f);
        size += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    benchmark::DoNotOptimize(size);
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_BackgroundFileText)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ExputPartition(benchmark::State& state) {
    omp_set_num_threads(1);
    const int npts = 20000, nrefl = 5000;
    auto job = Make_Pattern(npts, nrefl);
    std::vector<float> background(std::size_t(npts), 100.0f);
    Profile_Shape_Tables shapes;
    std::ostringstream out;
    for (auto _ : state) {
        // Empties the stream so that each iteration writes the same amount of text; otherwise the
        // listing of earlier iterations would stay in memory and grow with the iteration count.
        out.str("");
        for (int ph = 1; ph <= 2; ++ph) PHASE_REFLECTIONS_FINAL(*job, 1, ph, background, shapes, out);
        benchmark::DoNotOptimize(job->output.RB[0]);
    }
    // One iteration lists both phases, 2,500 reflections each, hence nrefl items and not twice
    // that.
    state.SetItemsProcessed(state.iterations() * nrefl);
}
BENCHMARK(BM_ExputPartition)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The background filter of one pattern of 70,000 points: 140,000 values,
// window 100, padded to 262,144.
void BM_FourierFilter(benchmark::State& state) {
    omp_set_num_threads(1);
    const int n = 2 * 70000;
    const float w = 100.0f;
    // The buffers take the padded length m, not n, because the kernel is given only the pointer, n
    // and w and works on the padded length. The values from n to m are the zeros the vectors start
    // with.
    const int m = Korvel::Fourier_Filter_Length(n, w);
    std::vector<float> data(static_cast<std::size_t>(m)), y(static_cast<std::size_t>(m));
    // The first half is a slow wave between 40 and 60, the second half zeros, so the signal drops
    // sharply in the middle of the n values.
    for (int i = 0; i < n; ++i) data[std::size_t(i)] = i < n / 2 ? 50.0f + 10.0f * std::sin(0.001f * float(i)) : 0.0f;
    for (auto _ : state) {
        // The kernel is handed y itself, so y is filled again from data each time; otherwise an
        // iteration would start from what the one before left there. The copy is part of the
        // measured time.
        std::copy(data.begin(), data.end(), y.begin());
        Korvel::Fourier_Filter_Kernel(y.data(), n, w);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FourierFilter)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The single-crystal list of a cubic phase (P m -3 m, a = 10 A) to
// sin(theta)/lambda 0.8 with two propagation vectors: every candidate meets
// the symmetry test against the vectors stored before it.
void BM_GenerateHklDrange(benchmark::State& state) {
    omp_set_num_threads(1);
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    j.dims.NumPATT = 1;
    j.dims.MaxPOINT = 10;
    j.dims.MaxREFLX = 40000;
    j.dims.MaxPARAM = 10;
    j.dims.MaxOVERL = 10;
    ALLOCATE_WORK_ARRAYS(j);
    j.kvc.Nph = 1;
    auto& pf = j.patt.pattern[0];
    pf.Thmin = 2.0f;
    // With a wavelength of 1, sin(theta)/lambda is sin(theta), so the limit 0.8 gives theta =
    // 53.13 degrees and Thmax = 106.26. Another Lambda below would need asin(0.8 * Lambda) here to
    // keep the same limit.
    pf.Thmax = 2.0f * std::asin(0.8f) * 57.29578f;
    j.int_data.At(1, 1).Lambda = 1.0f;
    auto& c = j.crystal.phase[0];
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P m -3 m", c.SpG);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, c.Cell);
    // The count has to equal the number of vectors stored in Kvec on the next line.
    j.phase.phase[0].Nvk = 2;
    c.Kvec = {{0.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.0f}};
    for (auto _ : state) {
        // Puts the count back to zero so that each iteration starts from an empty list, as the
        // first one does. The counter after the loop is therefore the size of one list, not a sum.
        j.data.NREF(1, 1) = 0;
        GENERATE_HKL_DRANGE(j, j.dims.MaxREFLX, 1);
    }
    state.counters["reflections"] = double(j.data.NREF(1, 1));
}
BENCHMARK(BM_GenerateHklDrange)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The phase-contribution file of one of two phases of a 70,000-point
// pattern with 20,000 reflections (TCH pseudo-Voigt), drawn from the widths
// of the last point pass and written as two-column lines.
void BM_WritePhaseContributions(benchmark::State& state) {
    omp_set_num_threads(int(state.range(0)));
    const int npts = 70000, nrefl = 20000;
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    j.dims.NumPATT = 1;
    j.dims.MaxPOINT = npts + 10;
    j.dims.MaxREFLX = nrefl + 1;
    j.dims.MaxPARAM = 10;
    j.dims.MaxOVERL = 200;
    ALLOCATE_WORK_ARRAYS(j);
    j.kvc.Nph = 2;
    j.shell.CODEFIL[0] = "bench";
    auto& pf = j.patt.pattern[0];
    // The last of the 70,000 points lies at 5 + 0.0025 * 69999 = 179.9975; the last reflection
    // below, at 6 + 0.0085 * 19999 = 175.99, stays inside.
    pf.Job = 0, pf.Thmin = 5.0f, pf.Step = 0.0025f, pf.Thmax = 5.0f + 0.0025f * float(npts - 1), pf.Wdt = 8.0f;
    pf.Ipr = 3;
    j.setup.pattern[0].NPTS = npts;
    j.setup.pattern[0].CONST_STEP = 0;
    auto& pt = j.work.point;
    for (int i = 0; i < npts; ++i) {
        pt.TXV(std::size_t(i)) = pf.Thmin + pf.Step * float(i);
        pt.BK(std::size_t(i)) = 100.0f;
    }
    auto& r = j.work.refl;
    for (int ph = 1; ph <= 2; ++ph) {
        j.phase.In_Pattern(ph, 1).Npr = 7;
        j.phase.In_Pattern(ph, 1).Contribution = 1;
        j.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Scale, 1)] = 1.0f;
        j.data.NREF(ph, 1) = nrefl / 2;
    }
    // One width record per reflection, with the same index k as the reflection tables. The
    // benchmark runs no point pass, so the widths such a pass would leave are made up here.
    std::vector<Width_Result> widths(static_cast<std::size_t>(nrefl));
    for (int k = 0; k < nrefl; ++k) {
        const std::size_t kk = std::size_t(k);
        const float T = 6.0f + 0.0085f * float(k);
        r.REFS(kk, 0, 0) = 0.05f + 0.0000025f * float(k);
        r.REFS(kk, 1, 0) = T;
        r.REFS(kk, 2, 0) = 1.0f;
        r.REFS(kk, 3, 0) = 2.0f;
        r.FF(kk) = 100.0f, r.CORR(kk) = 1.0f, r.MLT(kk) = 4;
        r.GAM(kk) = 0.4f, r.HALFG(kk) = 0.04f, r.HALFL(kk) = 0.02f;
        r.IREFS(kk) = Pack_IREFS({1, 2, 3, 0, k % 2 + 1});
        Width_Result& w = widths[kk];
        // Phase and position repeat what the reflection tables hold for the same k; a change to
        // one side has to be made on the other, or a width would be paired with the wrong peak.
        w.phase = k % 2 + 1;
        w.position = T;
        // TANN is the tangent of half the position and TANN2 of the whole, both turned from
        // degrees to radians by 57.29578. For k = 4000 the position is 40 degrees, giving tan 20 =
        // 0.364 and tan 40 = 0.839.
        w.TANN = std::tan(0.5f * T / 57.29578f);
        w.TANN2 = std::tan(T / 57.29578f);
    }
    // Runs once the reflection tables are complete. Positions rise with k, so ordering by position
    // leaves the list as it is, and the widths stored next, indexed by k, still match their
    // reflections.
    ORDER_REFLECTIONS(j, 1, npts);
    j.cycle.last_widths[0] = std::move(widths);
    const std::filesystem::path folder = LTCX_Testing::Process_Scratch() / "korvel_bench_sub";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    for (auto _ : state) WRITE_PHASE_CONTRIBUTIONS(j, 1, 1, 0);
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * npts);
}
// Real time is reported because the thread count is the argument: CPU time would not show how much
// sooner eight threads finish than one.
BENCHMARK(BM_WritePhaseContributions)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The size and strain direction files of an anisotropic phase (32,851
// directions each, with their diagram maps written too: the maps are part of
// both calls).
std::unique_ptr<Job_State> Micro_Phase() {
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    j.dims.NumPATT = 1, j.dims.MaxPOINT = 20, j.dims.MaxREFLX = 20, j.dims.MaxPARAM = 10, j.dims.MaxOVERL = 5;
    ALLOCATE_WORK_ARRAYS(j);
    j.kvc.Nph = 1;
    j.shell.CODEFIL[0] = "bench";
    j.patt.pattern[0].Lambda1 = 1.54056f;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.1f, 5.9f, 7.3f}, {90.0f, 101.0f, 90.0f}, j.crystal.phase[0].Cell, 'A');
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 21/c", j.crystal.phase[0].SpG);
    j.phase.phase[0].Str = 1;
    // Returns a reference into the job's parameter table for phase 1 and pattern 1, so the
    // assignments below write straight into the job.
    auto P = [&](int k) -> float& { return j.phase_params.value[Phase_Params::Index(1, k, 1)]; };
    const auto& c = j.crystal.phase[0].Cell;
    // The cell slots take entries of the metric GR, not lengths and angles, so the cell has to be
    // set first. Only beta differs from 90 degrees, so the entries [0][1] and [1][2] are zero and
    // need no assignment.
    P(Phase_Slot::Cell_A) = c.GR[0][0], P(Phase_Slot::Cell_B) = c.GR[1][1],
    P(Phase_Slot::Cell_C) = c.GR[2][2], P(Phase_Slot::Cell_E) = c.GR[0][2];
    P(Phase_Slot::X) = 0.05f, P(Phase_Slot::Y) = 0.03f, P(Phase_Slot::LorStr) = 0.4f,
    P(Phase_Slot::G_Size) = 0.002f, P(Phase_Slot::U) = 0.01f;
    // The coefficients all differ from zero and from one another, so no term of these two groups
    // drops out: slots 18 to 32 get 0.01 to 0.15, slots 51 to 59 get 0.001 to 0.009.
    for (int k = 18; k <= 32; ++k) P(k) = 0.01f * float(k - 17);
    for (int k = 51; k <= 59; ++k) P(k) = 0.001f * float(k - 50);
    return job;
}

void BM_DirectionFiles(benchmark::State& state) {
    omp_set_num_threads(1);
    auto job = Micro_Phase();
    const std::filesystem::path folder = LTCX_Testing::Process_Scratch() / "korvel_bench_dirs";
    std::filesystem::create_directories(folder);
    // CODEFIL is the bare name \"bench\", so the files land in the current folder; the benchmark
    // moves to a scratch folder and remembers where it was.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GEN_SIZEF(*job, 1, 1, 5000.0f));
        benchmark::DoNotOptimize(GEN_STRAINF(*job, 1, 1));
    }
    // Goes back before deleting, so that the process is not standing in the folder it removes.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(folder);
    // Each iteration handles the directions twice, once for size and once for strain.
    state.SetItemsProcessed(state.iterations() * 2 * Dir_Cells);
}
BENCHMARK(BM_DirectionFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiagramMaps(benchmark::State& state) {
    omp_set_num_threads(1);
    auto job = Micro_Phase();
    std::vector<float> grid(static_cast<std::size_t>(Dir_Cells));
    // One value per direction, between 0.1 and 0.9. It stays positive, as a size must, and varies
    // slowly, so neighbouring directions have similar values.
    for (int i = 0; i < Dir_Cells; ++i) grid[std::size_t(i)] = 0.5f + 0.4f * std::sin(0.001f * float(i));
    const std::filesystem::path folder = LTCX_Testing::Process_Scratch() / "korvel_bench_maps";
    std::filesystem::create_directories(folder);
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (auto _ : state) WRITE_DIAGRAM_MAPS(*job, 1, grid, "bench_size_1", "size");
    std::filesystem::current_path(old);
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * Map_Points * Map_Points * Map_Points);
}
BENCHMARK(BM_DiagramMaps)->Unit(benchmark::kMillisecond)->UseRealTime();

// The density transform on 128^3 with its diagnostic text (every operator
// line and the 2,097,152 grid values), on the run's threads.
void BM_DensityTransform(benchmark::State& state) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 21/c", spg);
    std::vector<LTCX_Reflections_Utilities::Reflection_Type> list;
    // Makes 41 * 21 * 21 = 18,081 reflections, with k and l even. The largest index, 40, is below
    // 64, half of the 128 grid points along an axis, so no index folds onto another. A and B are
    // smooth made-up values that make the density uneven.
    for (int h = 0; h <= 40; ++h)
        for (int k = -20; k <= 20; k += 2)
            for (int l = -20; l <= 20; l += 2) {
                LTCX_Reflections_Utilities::Reflection_Type r;
                r.H = {h, k, l};
                r.A = std::cos(0.1f * float(h + k + l));
                r.B = std::sin(0.07f * float(h - l));
                list.push_back(r);
            }
    std::vector<float> rho;
    for (auto _ : state) {
        // The text and the count start afresh in each iteration, so text does not pile up from one
        // transform to the next, while rho lives outside the loop and can keep its storage.
        std::string inf;
        int left = 0;
        DO_FFT(list, 1000.0f, spg, {128, 128, 128}, rho, &inf, left);
        benchmark::DoNotOptimize(inf.data());
    }
    state.SetItemsProcessed(state.iterations() * 128 * 128 * 128);
}
BENCHMARK(BM_DensityTransform)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#include "output/p1_mcif.hpp"

namespace Korvel {
namespace {

// The P1 magnetic CIF of a 4 x 4 x 4 magnetic cell (k = 1/4, 1/4, 1/4) of a
// 20-atom phase with 48 operators and the inversion images: 122,880
// generated atoms, their duplicates removed, the file written.
void BM_P1Mcif(benchmark::State& state) {
    auto job = std::make_unique<Job_State>();
    auto& pe = job->phase.phase[0];
    auto& cr = job->crystal.phase[0];
    pe.Name = "bench";
    pe.SpaceGroup_Symbol = "P m -3 m";
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P m -3 m", cr.SpG);
    // The operator count is read from the group just built, so it has to follow Set_SpaceGroup.
    // The total comes from 20 atoms * 48 operators * 2 for the inversion * 64 cells = 122,880.
    pe.Nsym = cr.SpG.Multiplicity;
    pe.Cen = 2;
    pe.Nvk = 1;
    cr.Kvec = {{0.25f, 0.25f, 0.25f}};
    LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, cr.Cell);
    job->stfac.phase[0].Jbt = 1;
    job->kvc.Nph = 1;
    pe.Nat = 20;
    for (int i = 1; i <= 20; ++i) {
        job->atoms.Label[std::size_t(i - 1)] = "Fe" + std::to_string(i);
        job->atoms.Species[std::size_t(i - 1)] = "MFE3";
        // Gives each atom three different coordinates inside the cell: atom 1 lies at 0.014,
        // 0.030, 0.048 and atom 20 at 0.261, 0.524, 0.789. Equal or special coordinates would let
        // operators map an atom onto itself and shrink the list after duplicates are removed.
        for (int q = 1; q <= 3; ++q)
            job->atoms.value[Atom_Tables::Index(i, q)] = 0.013f * float(i * q) + 0.001f * float(q * q);
        job->atoms.value[Atom_Tables::Index(i, 6)] = 1.0f;
        job->atoms.value[Atom_Tables::Index(i, 10)] = 0.5f;
    }
    const std::filesystem::path folder = LTCX_Testing::Process_Scratch() / "korvel_bench_mcif";
    std::filesystem::create_directories(folder);
    // The full path is put into the name, so the file goes to the scratch folder without a change
    // of the current folder.
    job->shell.CODEFIL[0] = (folder / "bench").string();
    P1_Cell cell;
    // Builds the cell once outside the timed loop, just to learn how many entries it holds; that
    // count gives the rate and the counter below.
    P1_Magnetic_Cell(*job, 1, nullptr, cell);
    const std::size_t entries = cell.x.size();
    for (auto _ : state) GENERATE_P1_MCIF(*job, 1, nullptr);
    std::filesystem::remove_all(folder);
    state.counters["entries"] = double(entries);
    state.SetItemsProcessed(state.iterations() * std::int64_t(entries));
}
BENCHMARK(BM_P1Mcif)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Korvel
