// The agreement sums of one cycle: a pattern of 70,000 points with 30
// excluded regions, the correlated-residual pass included, with the
// logarithms formed here or taken from the point pass. The
// integrated-intensity cycle: 10,000 reflections of 40 anisotropic atoms in
// P 1 21/c 1 with 400 refined parameters, on 1 and 8 threads. The reading of
// an intensity file of 10,000 reflections.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "single_crystal/tests/int_file_job.hpp"
#include "single_crystal/tests/intint_job.hpp"

#include "single_crystal/profile_agreement.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "symmetry/space_group_builder.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "math/tests/process_scratch.hpp"
#include "state/laue_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace {

// Times the single-crystal side of the program: agreement sums, intensity cycles for one
// wavelength and for Laue data, the merge of equivalents, flipping ratios and the reading of an
// intensity file. Jobs are built outside the timed loop, and order matters there: cell, atoms and
// refined codes come first, then the reflections, then the preparation that depends on them.
// Cycles that run on several threads save the OpenMP thread count and put it back. The helper here
// gives one work array its storage, extent and allocated flag together, for the job that does not
// go through ALLOCATE_WORK_ARRAYS.
template <class T>
void Sized(Korvel::Work_Array<T>& a, std::size_t rows) {
    a.data.assign(rows, T{});
    a.extent = {rows, 1, 1};
    a.allocated = true;
}

// state.range(0): constant step; range(1): NCY (2 leaves Scor out). With
// `pass_logs` the logarithms come from the point pass, as in a cycle.
void Calc_Scor(benchmark::State& state, bool pass_logs) {
    auto job = std::make_unique<Korvel::Job_State>();
    const int n = 70000;
    job->dims.MaxREFLX = 20000;
    auto& p = job->work.point;
    for (auto* a : {&p.TXV, &p.Y, &p.VAR, &p.YC, &p.BK}) Sized(*a, n);
    Sized(p.KR, n);
    for (int i = 0; i < n; ++i) {
        const double x = 5.0 + 0.002 * i;
        p.TXV(std::size_t(i)) = float(x);
        p.BK(std::size_t(i)) = float(100.0 + 0.1 * x);
        // A peak of height 500 every 1.7 in x, centred where the remainder is 0.85: at 5.95, 7.65
        // and so on. YC holds the peaks alone; the background is added only in Y.
        p.YC(std::size_t(i)) = float(500.0 * std::exp(-std::pow(std::fmod(x, 1.7) - 0.85, 2) / 0.01));
        // The residuals run -3, -2, ... 3 and start again, so they sum to zero over seven points
        // while neighbours stay correlated, which gives the correlated-residual pass something to
        // work on.
        p.Y(std::size_t(i)) = p.YC(std::size_t(i)) + p.BK(std::size_t(i)) + float((i % 7) - 3);
        // The floor of 1 keeps a variance from reaching zero. With this background Y does not fall
        // below about 97.5, so here the variance equals Y.
        p.VAR(std::size_t(i)) = std::max(1.0f, p.Y(std::size_t(i)));
        // Points within about 0.25 of a peak centre get 40,001, where 500 exp(-d^2 / 0.01) is
        // above 1; the others get 0. The 20000 is the same number as MaxREFLX above.
        p.KR(std::size_t(i)) = p.YC(std::size_t(i)) > 1.0f ? 1 + 20000 * 2 : 0;
    }
    auto& pf = job->patt.pattern[0];
    pf.Nex = 30;
    // Each region is 0.3 wide, about 150 points, and the last runs from 136.5 to 136.8, inside the
    // pattern. Together they take out some 4,500 of the 70,000 points.
    for (int r = 0; r < 30; ++r) pf.Exc_Low[std::size_t(r)] = float(6.0 + 4.5 * r), pf.Exc_High[std::size_t(r)] = float(6.3 + 4.5 * r);
    auto& pts = job->profile_agreement.points[0];
    pts.NPTS = n;
    // The x column is evenly spaced whatever this flag says, so the two settings time different
    // paths over the same data. First_X and Step_X must match the formula that filled TXV.
    pts.Constant_Step = state.range(0) == 1;
    pts.First_X = 5.0f;
    pts.Step_X = 0.002f;
    job->kvc.NCY = int(state.range(1));
    auto& room = job->cycle.room;
    if (pass_logs) {
        // This has to follow the filling of Y, YC and BK, since the logarithms are formed from
        // them. Each point is marked as set, so the excluded ones have a logarithm as well.
        room.log_ratio.resize(std::size_t(n));
        room.log_set.assign(std::size_t(n), 1);
        for (int i = 0; i < n; ++i)
            room.log_ratio[std::size_t(i)] =
                Korvel::Agreement_Log(p.Y(std::size_t(i)), p.YC(std::size_t(i)), p.BK(std::size_t(i)));
    }
    for (auto _ : state) {
        if (pass_logs) room.log_pattern = 1;   // read once per pass
        Korvel::CALC_SCOR(*job, 1, 1, 0);
        benchmark::DoNotOptimize(job->profile_agreement.row[0].Scor);
    }
    // The rate counts all 70,000 points, those in excluded regions too.
    state.SetItemsProcessed(state.iterations() * n);
}
void BM_CalcScor(benchmark::State& state) { Calc_Scor(state, false); }
BENCHMARK(BM_CalcScor)->Args({1, 1})->Args({0, 1})->Args({1, 2})->Unit(benchmark::kMicrosecond);
void BM_CalcScor_Pass_Logs(benchmark::State& state) { Calc_Scor(state, true); }
BENCHMARK(BM_CalcScor_Pass_Logs)->Args({1, 1})->Args({1, 2})->Unit(benchmark::kMicrosecond);

constexpr int N_ATOMS = 40, N_REFL = 10000;

// Builds the job shared by the full cycle and the kernel benchmark, so that both time the same
// atoms, parameters and reflections.
std::unique_ptr<Korvel::Testing::Intint_Job> Make_Intint_Job() {
    using namespace Korvel::Testing;
    std::vector<Test_Atom> atoms;
    const char* el[] = {"Fe", "O", "Si", "Ca", "Mg"};
    for (int j = 0; j < N_ATOMS; ++j)
        atoms.push_back({std::string(el[j % 5]) + std::to_string(j + 1), el[j % 5], 0.013 + 0.023 * j, 0.071 + 0.017 * j,
                         0.29 + 0.011 * j, 0.0, 1.0, {0.004, 0.003, 0.005, 0.0004, -0.0003, 0.0002}, 2});
    // The last two arguments leave room beyond what is used: 420 against the 400 parameters
    // numbered below.
    auto t = std::make_unique<Intint_Job>("P 1 21/c 1", std::array<double, 6>{10.2, 12.9, 14.1, 90, 101.5, 90}, atoms,
                                          N_REFL + 500, 420);
    int p = 0;
    // Ten parameters an atom, numbered without gaps: atom 1 takes 1 to 10, atom 2 takes 11 to 20,
    // atom 40 ends at 400. The pre-increment makes the numbers start at 1.
    for (int j = 1; j <= N_ATOMS; ++j)
        for (int q : {1, 2, 3, 5, 13, 14, 15, 16, 17, 18}) t->cj->Refine(j, q, ++p);
    // Only 0 0 0 is left out by the index test. The remainder keeps the sign of its operand, so
    // negative l can lower the intensity below 100: 0 0 -16 gives 100 - 48 = 52, and the result
    // stays positive because a remainder is above -97.
    for (int h = 0; h <= 12 && t->nref < N_REFL; ++h)
        for (int k = 0; k <= 15 && t->nref < N_REFL; ++k)
            for (int l = -16; l <= 16 && t->nref < N_REFL; ++l)
                if (h + k + std::abs(l) > 0) t->Add(h, k, l, 100.0f + float((h * 31 + k * 7 + l * 3) % 97), 5.0f);
    return t;
}

// state.range(0): threads. One cycle's contribution: F2 and derivatives of
// every reflection, the rows added to RJAC and VX.
void BM_CalcIntint(benchmark::State& state) {
    auto t = Make_Intint_Job();
    // Saved before the change and restored after the loop, so the thread count of this run does
    // not leak into the benchmarks that follow.
    const int before = omp_get_max_threads();
    omp_set_num_threads(int(state.range(0)));
    for (auto _ : state) {
        t->Cycle();
        benchmark::DoNotOptimize(t->job.work.param.VX.data.data());
    }
    omp_set_num_threads(before);
    state.SetItemsProcessed(state.iterations() * N_REFL);
}
BENCHMARK(BM_CalcIntint)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel-and-derivative part alone on one thread: F2 and the 400
// derivatives of every reflection (the peer of korvel/bench/peers_cctbx.py).
void BM_CalcIntint_Kernels(benchmark::State& state) {
    using namespace Korvel;
    auto t = Make_Intint_Job();
    Job_State& job = t->job;
    // Caches are cleared and the phase prepared once, ahead of the loop. The timing therefore
    // leaves out the preparation, unlike the Laue cycle below, which clears its caches in each
    // pass.
    Clear_Structure_Caches(job);
    PREPARE_STFAC_PHASE(job, 1);
    F2_Refl_Work w;
    // One workspace, sized from the length of DERIV, serves all the calls, so it is not sized
    // again for each reflection.
    w.Size(job, int(job.work.param.DERIV.data.size()));
    std::vector<float> deriv(job.work.param.DERIV.data.size());
    for (auto _ : state) {
        for (int j = 1; j <= t->nref; ++j) {
            // The indices are unpacked from the packed reflection column, so this small cost is
            // part of the time.
            const Reflection_Identity id = Unpack_Int_Reflection(job.work.refl.IREFS(t->Row(j), 0));
            // Zeroed before each reflection, so that no derivative of the previous one is left in
            // the row. The fill is timed with the kernel.
            std::fill(deriv.begin(), deriv.end(), 0.0f);
            Stfac_Args a = t->cj->Args(t->Slot(j), id.h, id.k, id.l, deriv);
            a.work = &w.ws;
            benchmark::DoNotOptimize(CALC_F2_REFL(job, a, {id.h, id.k, id.l}, 0.0f, w));
        }
    }
    state.SetItemsProcessed(state.iterations() * N_REFL);
}
BENCHMARK(BM_CalcIntint_Kernels)->Unit(benchmark::kMillisecond);

}  // namespace

// The merge of equivalent reflections: 10,000 observations of F m -3 m
// (indices up to 12, about 48 equivalents a group) under the group's
// operators with Friedel's law.
#include <random>

#include "crystal/reflections.hpp"
#include "single_crystal/merge.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

void BM_Merge_Equivalents(benchmark::State& state) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("F m -3 m", g);
    // The fixed seed repeats the same observations from run to run. The engine's numbers are set
    // by the C++ standard but the distributions' are not, so another standard library may give
    // another list.
    std::mt19937 rng(83);
    std::uniform_int_distribution<int> idx(-12, 12);
    std::uniform_real_distribution<double> u(0.2, 3.0);
    std::vector<Korvel::Merge_Item> items;
    while (items.size() < 10000) {
        Korvel::Merge_Item it;
        // The calls in a braced list are evaluated from left to right, so h, k and l take the
        // draws in a fixed order.
        it.hkl = {idx(rng), idx(rng), idx(rng)};
        const int h = it.hkl[0], k = it.hkl[1], l = it.hkl[2];
        // Two even sums make the third even as well, so h, k and l are all even or all odd: 1 1 1
        // passes and 2 1 0 does not. Comparing with 0 also works for negative sums, whose
        // remainder is -1. About one draw in four is kept.
        if ((h + k) % 2 != 0 || (h + l) % 2 != 0) continue;   // F centring
        // 1/(2d) for a cubic cell of edge 5.64: 2 0 0 gives 2 / 11.28 = 0.177. The sum of squares
        // is an integer and the same for all equivalents, so their s values are exactly equal.
        it.s = std::sqrt(double(h * h + k * k + l * l)) / (2 * 5.64);
        it.sigma = u(rng);
        // F follows its random sigma, from 50.2 to 53, so equivalents differ and the internal
        // agreement factor has a real spread to measure.
        it.F = 50.0 + it.sigma;
        items.push_back(it);
    }
    for (auto _ : state) {
        // The caller supplies the test for equivalence. Its last argument, true, joins h k l with
        // -h -k -l; this group has an inversion centre, so it joins those two already.
        const Korvel::Merge_Result m = Korvel::Merge_Equivalents(items, [&](const auto& x, const auto& y) {
            return LTCX_Reflections_Utilities::Hkl_Equivi({x.hkl[0], x.hkl[1], x.hkl[2]}, {y.hkl[0], y.hkl[1], y.hkl[2]}, g, true);
        });
        benchmark::DoNotOptimize(m.R_internal);
    }
}
BENCHMARK(BM_Merge_Equivalents)->Unit(benchmark::kMillisecond);

}  // namespace

// The Laue cycle: 20,000 observations (several wavelengths and two data sets
// per reflection) of 6,000 generated reflections, 30 atoms in P 1 21/c 1, 80
// refined parameters, on 1 and 8 threads.
#include <filesystem>

#include "crystal/reflection_generation.hpp"
#include "single_crystal/laue/laue.hpp"
#include "single_crystal/single_crystal.hpp"

namespace {

constexpr int Laue_Atoms = 30, Laue_Generated = 6000, Laue_Observations = 20000;

std::unique_ptr<Korvel::Testing::Intint_Job> Make_Laue_Job() {
    using namespace Korvel;
    using namespace Korvel::Testing;
    std::vector<Test_Atom> atoms;
    const char* el[] = {"Fe", "O", "Si", "Ca", "Mg"};
    for (int j = 0; j < Laue_Atoms; ++j)
        atoms.push_back({std::string(el[j % 5]) + std::to_string(j + 1), el[j % 5], 0.013 + 0.023 * j, 0.071 + 0.017 * j,
                         0.29 + 0.011 * j, 0.5});
    const std::array<double, 6> cell{10.2, 12.9, 14.1, 90, 101.5, 90};
    auto t = std::make_unique<Intint_Job>("P 1 21/c 1", cell, atoms, Laue_Observations + 500, 100);
    Job_State& job = t->job;
    auto& crys = job.crystal.phase[0];
    // The cell has to be set before the reflections are generated, as the generator takes it from
    // the phase.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10.2f, 12.9f, 14.1f}, {90.0f, 101.5f, 90.0f}, crys.Cell);
    int p = 0;
    // Two parameters an atom come first, atom j taking 2j - 1 and 2j up to 60; the loop after it
    // gives 61 to 80 to item 4 of the first 20 atoms.
    for (int j = 1; j <= Laue_Atoms; ++j)
        for (int q : {1, 2}) t->cj->Refine(j, q, ++p);
    for (int j = 1; j <= 20; ++j) t->cj->Refine(j, 4, ++p);
    // The unique reflections by ascending sin(theta)/lambda: the first 6,000.
    std::vector<LTCX_Reflections_Utilities::Reflect_Type> uni(20000);
    int num = 0;
    LTCX_Reflections_Utilities::Hkl_Uni_Reflect(crys.Cell, crys.SpG, true, {0.02f, 0.8f, 'S'}, num, uni);
    // Cutting the list keeps the lowest reflections because it is in ascending order. If fewer
    // were generated, num keeps that smaller count, and the code below uses num rather than the
    // constant.
    num = std::min(num, Laue_Generated);
    Pattern_Entry& pf = job.patt.pattern[0];
    pf.Uni = 10, pf.Inc_Spect = 1, pf.Det_Eff = 0, pf.Iwg = 0;
    pf.Lambda_min = 0.5f, pf.Lambda_max = 3.0f, pf.Lambda_norm = 1.0f;
    // The upper limit sits 0.0001 above the last reflection kept, so that rounding cannot push
    // that reflection out of the range.
    pf.Thmin = 0.02f, pf.Thmax = uni[std::size_t(num - 1)].SinTh_Lda + 1.0e-4f, pf.Delta_SinTL = 0.001f;
    job.globals.value[Pattern_Globals::Index(Global_Slot::Laue_Flux_1, 1)] = 0.2f;
    auto& sets = job.int_data.laue.Data_Set;
    sets.assign(1, std::vector<int>(std::size_t(job.dims.MaxREFLX), 0));
    for (int i = 0; i < Laue_Observations; ++i) {
        const auto& r = uni[std::size_t(i % num)];
        const int j = t->Add(r.H[0], r.H[1], r.H[2], 100.0f + float(i % 97), 5.0f);
        const std::size_t row = t->Row(j);
        // Wavelengths run from 0.6 to just under 2.9, inside the 0.5 to 3.0 set for the pattern.
        // The product i x 37 stays below 740,000, well within an int.
        const float s = r.SinTh_Lda, lambda = 0.6f + 2.3f * float((i * 37) % 1000) / 1000.0f;
        auto& R = job.work.refl;
        // Column 2 holds 1 / (s lambda)^2: s = 0.05 and lambda = 0.6 give 1 / 0.0009 = 1,111. The
        // generation limit of 0.02 on s keeps the divisor above zero.
        R.REFS(row, 2, 0) = 1.0f / (s * lambda * s * lambda);
        R.REFS(row, 4, 0) = lambda;
        R.BETI(row, 0) = 12.0f;
        R.Code_ph(row, 0) = 1;
        sets[0][row] = 1 + i % 2;
    }
    // The set-up writes its histogram file in the current folder.
    const std::filesystem::path folder = LTCX_Testing::Process_Scratch() / "korvel_laue_bench";
    // Creating a folder that exists already is not an error, so the job can be built again for
    // each thread count. The folder must exist before it is made current, or that call throws.
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    // Comes last, once the pattern limits, the flux value and the observation rows are in place.
    SET_LAUE_WAVELENGTHS(job);
    return t;
}

// state.range(0): threads. One Laue cycle of the pattern.
void BM_CalcIntintLaue(benchmark::State& state) {
    auto t = Make_Laue_Job();
    const int before = omp_get_max_threads();
    omp_set_num_threads(int(state.range(0)));
    for (auto _ : state) {
        // Both clearings are timed. Without the first a pass could reuse structure factors of the
        // pass before; without the second its rows would be added to the previous sums.
        Korvel::Clear_Structure_Caches(t->job);
        t->Clear_Normal();
        Korvel::CALC_INTINT_LAUE(t->job, 1, t->Npar());
        benchmark::DoNotOptimize(t->job.work.param.VX.data.data());
    }
    omp_set_num_threads(before);
    state.SetItemsProcessed(state.iterations() * Laue_Observations);
}
BENCHMARK(BM_CalcIntintLaue)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// ---- flipping ratios: 2,000 reflections, 8 magnetic atoms with d-orbital
// models and 48 operators, derivatives on, one thread.
#include "single_crystal/form_factors/form_factors.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace {

void BM_Flipr(benchmark::State& state) {
    using namespace Korvel;
    std::vector<Testing::Test_Atom> atoms;
    for (int j = 0; j < 8; ++j)
        atoms.push_back({"M" + std::to_string(j + 1), "QUAD", 0.05 + 0.11 * j, 0.13 + 0.07 * j, 0.21 + 0.05 * j, 0.3, 1.0});
    auto cj = std::make_unique<Testing::Crystal_Job>("P m -3 m", atoms, std::vector<Testing::Test_Species>{}, 1, 2000,
                                                     false);
    Job_State& job = cj->job;
    // The cell is given twice, to the test job and to the phase's crystal data; the two must be
    // kept the same.
    cj->cell = {8.3, 8.3, 8.3, 90, 90, 90};
    LTCX_Crystal_Metrics::Set_Crystal_Cell({8.3f, 8.3f, 8.3f}, {90, 90, 90}, job.crystal.phase[0].Cell, 'A');
    job.patt.pattern[0].Nsc = 0;
    job.formf.Species(1, 1).Dfp = 0.945f;
    job.int_data.polarp = 0.95f;
    job.int_data.polarm = 0.9f;
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 1.0f;
    job.formf.N_Multipole = 8;
    int p = 0;
    for (int j = 1; j <= 8; ++j) {
        // The codes the set-up gives an orbital atom.
        job.formf.ISPC(j, 1, 1) = -1;
        job.formf.ISPC(j, 2, 1) = 0;
        // Each atom points to its own orbital model, number j, stored at j - 1; N_Multipole above
        // therefore equals the number of atoms.
        job.atoms.Spc[std::size_t(j - 1)] = j;
        job.formf.Multipole[std::size_t(j - 1)].Radial = {0, -2, 0, 0, 0, 0};
        job.formf.Multipole[std::size_t(j - 1)].Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        cj->Value(j, 19) = 1.0f;
        // Odd items take large values, 420 at 21 up to 540 at 27; even ones small values, 1.4 at
        // 20 up to 1.8 at 28.
        for (int k = 20; k <= 28; ++k) cj->Value(j, k) = k % 2 ? 20.0f * float(k) : 0.4f + 0.05f * float(k);
        cj->Value(j, 29) = 3.5f;
        for (int k : {1, 2, 3, 4, 5})
            cj->Refine(j, k, ++p);
        // With the five above this makes 16 parameters an atom and 128 in all; the derivative row
        // is sized from p, so it follows a change here.
        for (int k = 19; k <= 29; ++k) cj->Refine(j, k, ++p);
    }
    std::vector<std::array<double, 3>> hkl;
    // The outer loop has no limit of its own and ends on the count. Indices with h >= k >= l,
    // without 0 0 0, give 1,770 reflections up to h = 20, so the list fills during h = 21.
    for (int h = 0; hkl.size() < 2000; ++h)
        for (int k = 0; k <= h && hkl.size() < 2000; ++k)
            for (int l = 0; l <= k && hkl.size() < 2000; ++l)
                if (h + k + l > 0) hkl.push_back({double(h), double(k), double(l)});
    for (std::size_t r = 0; r < hkl.size(); ++r) {
        job.work.refl.GAM(r, 0) = 0.8f;
        job.work.refl.ICOD(r, 0) = 1;
    }
    std::vector<float> deriv(std::size_t(p) + 8);
    Flipr_Work w;
    PREPARE_STFAC_PHASE(job, 1);
    // Read after the preparation, which builds the cached operators. NS and ICENT are then set by
    // hand for each reflection, over what Args filled in, so the whole operator list is summed.
    const int nops = int(job.stfac.cache[0].R.size());
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t r = 0; r < hkl.size(); ++r) {
            Stfac_Args a = cj->Args(int(r) + 1, hkl[r][0], hkl[r][1], hkl[r][2], deriv);
            a.NS = nops;
            a.ICENT = 1;
            float R = 0.0f;
            FLIPR(job, a, R, w);
            sum += R;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["operators"] = nops;
}
BENCHMARK(BM_Flipr)->Unit(benchmark::kMillisecond);

// READ_INT_FILE of 10,000 reflections of F2 with their corrections in
// P 1 21/c 1 (its absences excluded, each said in the listing), into a job
// of room for 20,000, from the process's scratch folder.
void BM_Read_Int_File(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path(), dir = LTCX_Testing::Process_Scratch() / "korvel_int_bench";
    fs::create_directories(dir);
    fs::current_path(dir);
    constexpr int Reflections = 10000;
    {
        // The inner block closes the stream, so the file is fully written before it is read.
        std::ofstream f("data.int");
        // The second line is the Fortran format of the rows: 12 + 26 + 3 + 24 = 65 columns. The
        // snprintf widths below must match it field by field.
        f << "F2 of a monoclinic crystal\n(3i4,2f13.4,i3,3f8.4)\n!  Lambda  Itypdata  iPow\n  0.7107  0  0\n";
        char line[120];
        int written = 0;
        for (int h = 0; written < Reflections; ++h)
            for (int k = 0; k <= 20 && written < Reflections; ++k)
                for (int l = -20; l <= 20 && written < Reflections; ++l) {
                    // Leaves out 0 0 0 and the 0 0 -l row, whose Friedel mates 0 0 l are written.
                    if (h == 0 && k == 0 && l <= 0) continue;
                    const double f2 = 10.0 + double((h * 131 + k * 71 + (l + 20) * 37) % 9000);
                    std::snprintf(line, sizeof line, "%4d%4d%4d%13.4f%13.4f%3d%8.4f%8.4f%8.4f\n", h, k, l, f2,
                                  0.05 * f2 + 1.0, 1, 0.1, 0.2, 0.3);
                    f << line;
                    ++written;
                }
    }
    auto job = std::make_unique<Korvel::Job_State>();
    Korvel::Testing::Int_File_Job(*job);
    // These limits are set after Int_File_Job, so they stand whatever it put there, and before the
    // allocation that uses them.
    job->dims.MaxREFLX = 2 * Reflections;
    job->dims.MaxPOINT = 2 * Reflections + 300;
    Korvel::ALLOCATE_WORK_ARRAYS(*job);
    auto& c = job->crystal.phase[0];
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.1f, 7.3f, 9.2f}, {90.0f, 103.5f, 90.0f}, c.Cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 21/c", c.SpG);
    job->phase.In_Pattern(1, 1).Irf = 4;
    job->phase.In_Pattern(1, 1).RMub = 3.0f;
    for (auto _ : state) {
        // The count goes back to zero before each reading, so a pass does not start from the
        // reflections of the last.
        job->int_data.At(1, 1).Nref = 0;
        Korvel::READ_INT_FILE(*job, 1, 1);
        benchmark::DoNotOptimize(job->int_data.At(1, 1).SumF2);
    }
    if (job->int_data.At(1, 1).Nref != Reflections) state.SkipWithError("the reflections were not all read");
    state.SetItemsProcessed(state.iterations() * Reflections);
    // Order matters: the files are closed and the old folder is made current again before the
    // scratch folder is deleted, since some systems refuse to remove open files or the current
    // folder.
    job->run.files.Close_All(false);
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_Read_Int_File)->Unit(benchmark::kMillisecond);

}  // namespace
