// The engine's kernels: the powder spectrum of a faulted three-layer model,
// the intensity at one point with 20 layer types, and the pseudo-Voigt
// convolution of a 5,751-point pattern.
#include <benchmark/benchmark.h>

#include <cmath>
#include <omp.h>
#include <sstream>

#include "strativ/engine/engine.hpp"

namespace {

constexpr double Pi = 3.141592653589793;

// n layer types of four atoms each, every transition present, X-rays.
std::unique_ptr<Strativ::Strativ_Job> Model(int n, std::ostringstream& console) {
    // Fills a job by hand, with no input file read, then runs the engine's set-up calls on it. The
    // model fields must all be set before those calls, since the job is their only source of data.
    // The benchmarks change broadening, streak or fit settings on the returned job afterwards.
    auto job = std::make_unique<Strativ::Strativ_Job>();
    Strativ::Strativ_Job& j = *job;
    // The job keeps a bare pointer to the caller's stream, so the stream must outlive the job. The
    // benchmarks declare console before job, and it is therefore destroyed after it.
    j.console = &console;
    Strativ::STACK_MODEL& m = j.model;
    m.pi = Pi, m.pi2 = 2 * Pi, m.deg2rad = Pi / 180, m.rad2deg = 180 / Pi;
    m.rad_type = Strativ::X_Ray;
    m.lambda = 1.5406;
    m.cell_a = 5.2, m.cell_b = 9.0, m.cell_c = 7.1, m.cell_gamma = Pi / 2;
    m.n_layers = n, m.n_unique_layers = n;
    j.sfc.n_atom_types = 4;
    const double coeff[4][9] = {{2.31, 20.84, 1.02, 10.21, 1.59, 0.57, 0.87, 51.65, 0.22},
                                {3.05, 13.28, 2.29, 5.70, 1.55, 0.32, 0.87, 32.91, 0.25},
                                {6.29, 2.44, 3.04, 32.33, 1.99, 0.68, 1.54, 81.69, 1.14},
                                {5.43, 2.83, 2.18, 79.26, 1.23, 0.38, 2.31, 7.19, 0.86}};
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 9; ++c) j.sfc.xray_sf_coeff[std::size_t(t)][std::size_t(c)] = coeff[t][c];
    for (int u = 0; u < n; ++u) {
        m.layer_equiv[std::size_t(u)] = u + 1;
        m.layer_n_atoms[std::size_t(u)] = 4;
        for (int a = 0; a < 4; ++a) {
            m.atom_pos[std::size_t(u)][std::size_t(a)] = {0.1 * a + 0.03 * u, 0.25 * a, 0.05 * a - 0.1};
            m.atom_occ[std::size_t(u)][std::size_t(a)] = 1.0;
            m.atom_Biso[std::size_t(u)][std::size_t(a)] = 0.5 + 0.1 * a;
            // Atom types are numbered from 1 here, while the coefficient rows above are filled
            // from 0.
            j.sfc.atom_type_index[std::size_t(u)][std::size_t(a)] = a + 1;
        }
        for (int v = 0; v < n; ++v) {
            // Each row of probabilities sums to 1: the diagonal weighs 2, the other n - 1 entries
            // 1, over n + 1. With n = 3 a row holds 0.5, 0.25 and 0.25; with n = 1 the single
            // entry is 1.
            m.alpha_ij[std::size_t(u)][std::size_t(v)] = (u == v ? 2.0 : 1.0) / (n + 1);
            m.R_ij[std::size_t(u)][std::size_t(v)] = {0.1 * v, 0.05 * (u + v), 1.0 + 0.01 * v};
        }
    }
    m.recursive = true, m.infinite_stack = true;
    m.point_group_no = 3;  // 2/M(2)
    j.calc.th2_min = 5.0 * Pi / 180, j.calc.th2_max = 120.0 * Pi / 180;
    // The limits above are in two-theta but this step is in theta, hence the factor 0.5 on 0.02
    // degrees. From 5 to 120 degrees that makes 115 / 0.02 = 5750 steps, so 5751 points.
    j.calc.d_theta = 0.5 * 0.02 * Pi / 180;
    j.calc.n_points = 5751;
    Strativ::GET_G(j);
    Strativ::SET_RECIP_METRIC(j);
    Strativ::INIT_TRANS_FACTORS(j);
    j.engine.mirror_hl = true;
    bool ok = true;
    Strativ::OPTIMZ(j, "", ok);
    Strativ::PRESCALE_POSITIONS(j);
    // The work object is dereferenced here, so it has to exist by this point.
    j.engine.work->out = &console;
    return job;
}

void BM_GETSPC_ThreeLayerTypes(benchmark::State& state) {
    std::ostringstream console;
    auto job = Model(3, console);
    // The benchmark argument is the number of OpenMP threads, 1 or 8. Wall time is what gets
    // reported, because the CPU time of the main thread alone would not show the work of the
    // others.
    omp_set_num_threads(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Strativ::GETSPC(*job));
    state.counters["rods_bragg"] = double(job->engine.bragg_hkl.size());
}
BENCHMARK(BM_GETSPC_ThreeLayerTypes)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_INTENS_TwentyLayerTypes(benchmark::State& state) {
    std::ostringstream console;
    auto job = Model(20, console);
    bool ok = true;
    for (auto _ : state) benchmark::DoNotOptimize(Strativ::INTENS(*job, *job->engine.work, 1, 2, 1.37, ok));
}
BENCHMARK(BM_INTENS_TwentyLayerTypes)->Unit(benchmark::kMicrosecond);

void BM_PV_5751Points(benchmark::State& state) {
    std::ostringstream console;
    auto job = Model(1, console);
    Strativ::STACK_MODEL& m = job->model;
    m.u = 0.01, m.v = -0.005, m.w = 0.004, m.x = 0.01f, m.Dg = 1.0e5f, m.Dl = 1.0e5f;
    m.lambda2 = 1.5444, m.ratio = 0.5;
    // The raw spectrum is written directly, so GETSPC need not run and only the convolution is
    // timed. The array has its full length, with zeros beyond the pattern.
    job->engine.raw_spectrum.assign(std::size_t(Strativ::Max_Spectrum), 0.0);
    // A flat level of 1 with a peak of 501 at every 97th point, starting at point 0: 60 peaks in
    // all.
    for (int i = 0; i < 5751; ++i) job->engine.raw_spectrum[std::size_t(i)] = 1.0 + (i % 97 == 0 ? 500.0 : 0.0);
    omp_set_num_threads(int(state.range(0)));
    for (auto _ : state) {
        // Both are passed as variables, so they are set anew in each pass and every call starts
        // from the same values.
        double cut = 0.0;
        bool ok = true;
        Strativ::PV(*job, cut, ok);
        benchmark::DoNotOptimize(job->engine.broad_spectrum.data());
    }
}
BENCHMARK(BM_PV_5751Points)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CALC_STREAK_2000Points(benchmark::State& state) {
    std::ostringstream console;
    auto job = Model(3, console);
    Strativ::Calc_Settings& c = job->calc;
    c.n_streaks = 1, c.h_streak = {1}, c.k_streak = {1};
    c.l0_streak = {0.0f}, c.l1_streak = {3.998f}, c.dl_streak = {0.002};
    // Replaces the powder point count set by Model. From 0 to 3.998 in steps of 0.002 there are
    // 1999 steps, so 2000 points.
    c.n_points = 2000, c.streak_start = {1, 2000}, c.adapt_quad = 1;
    Strativ::STACK_MODEL& m = job->model;
    m.u = 0.01, m.v = -0.005, m.w = 0.004, m.x = 0.01f, m.Dg = 1.0e5f, m.Dl = 1.0e5f;
    omp_set_num_threads(int(state.range(0)));
    for (auto _ : state) {
        bool ok = true;
        Strativ::CALC_STREAK(*job, "", "", ok);
        benchmark::DoNotOptimize(job->engine.broad_spectrum.data());
        // Empties the stream after each pass, so that text written by the call does not pile up
        // over the iterations.
        console.str(std::string());
    }
}
BENCHMARK(BM_CALC_STREAK_2000Points)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One derivative evaluation of a powder fit: the whole unbroadened
// spectrum (a structural name is refined), its broadening, the pattern at
// the 5,751 observed points and the residuals.
void BM_MODEL_FUNCTION_Powder(benchmark::State& state) {
    std::ostringstream console;
    auto job = Model(3, console);
    Strativ::Strativ_Job& j = *job;
    Strativ::STACK_MODEL& m = j.model;
    m.u = 0.01, m.v = -0.005, m.w = 0.004, m.x = 0.01f, m.Dg = 1.0e5f, m.Dl = 1.0e5f;
    j.calc.thmin_sp = 5.0f, j.calc.step_sp = 0.02f, j.calc.thmax_sp = 120.0f;
    auto& pat = j.data.observed_pattern;
    pat.npts = 5751;
    pat.x.resize(5751), pat.y.assign(5751, 100.0f), pat.sigma.assign(5751, 100.0f);
    // The last point is 5 + 0.02 * 5750 = 120, so the observed points cover the same range and
    // step as the calculation settings above.
    for (int i = 0; i < 5751; ++i) pat.x[std::size_t(i)] = 5.0f + 0.02f * float(i);
    j.input.Scale_Factor = 1.0f;
    j.input.n_refined = 1;
    j.tables.ref_name[0] = "Scale_Factor";
    j.tables.n_free = 1;
    j.input.ref_number[0] = 1, j.input.ref_multiplier[0] = 1.0f, j.input.ref_value[0] = 1.0f;
    j.refine.refine_structure = 1;
    j.refine.n_calc = 1;
    j.refine.x_last = {1.0f};
    // The trial value lies 0.001 away from the 1.0 held in x_last and ref_value. The residual
    // vector has one element for each observed point.
    std::vector<float> x = {1.001f}, fvec(5751);
    omp_set_num_threads(int(state.range(0)));
    for (auto _ : state) {
        // Set again in each pass, so a value left by the call cannot reach the next one.
        int iflag = 2;
        Strativ::MODEL_FUNCTION(j, 5751, 1, x, fvec, iflag);
        benchmark::DoNotOptimize(fvec.data());
        console.str(std::string());
    }
}
BENCHMARK(BM_MODEL_FUNCTION_Powder)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
