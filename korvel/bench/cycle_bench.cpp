// The hot kernels of the least-squares cycle: the accumulation of the
// normal equations, the inversion, the reflection ordering with its sort and
// the Chebyshev background, at the sizes of a large refinement; the series
// backgrounds and the clipping of the background column at the size of the
// cycle benchmark.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/point_kernels.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/work_arrays.hpp"

namespace {

using namespace Korvel;

// 70,000 points x 200 parameters with dense derivative rows, in blocks of
// 256 points as the point pass adds them.
void BM_Normal_Accumulation(benchmark::State& state) {
    const int threads = int(state.range(0));
    const int n = 200, npts = 70000, block = 256;
    Point_Rows rows;
    rows.Resize(n, block);
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int k = 0; k < block; ++k) {
        for (int p = 0; p < n; ++p) rows.G(k)[p] = 0.01f * (rows.D(k)[p] = u(gen));
        rows.r[std::size_t(k)] = u(gen);
        rows.active[std::size_t(k)] = k;
    }
    rows.count = block;
    std::vector<float> rjac(static_cast<std::size_t>(n) * n), vx(static_cast<std::size_t>(n));
    omp_set_num_threads(threads);
    for (auto _ : state) {
#pragma omp parallel
        for (int start = 0; start < npts; start += block) Add_Point_Rows(rows, rjac.data(), n, vx.data());
        benchmark::DoNotOptimize(rjac.data());
    }
    state.SetItemsProcessed(state.iterations() * npts);
}
BENCHMARK(BM_Normal_Accumulation)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Invert_Normal_Matrix(benchmark::State& state) {
    const int n = 500;
    omp_set_num_threads(int(state.range(0)));
    std::mt19937 gen(2);
    std::normal_distribution<double> g;
    std::vector<double> B(static_cast<std::size_t>(n) * n);
    for (double& x : B) x = g(gen);
    std::vector<float> a0(static_cast<std::size_t>(n) * n), v0(static_cast<std::size_t>(n), 1.0f);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = i == j ? n : 0.0;
            for (int k = 0; k < n; ++k) s += B[std::size_t(i) * n + k] * B[std::size_t(j) * n + k];
            a0[std::size_t(i) + std::size_t(n) * j] = float(s);
        }
    std::vector<float> a, v;
    for (auto _ : state) {
        state.PauseTiming();
        a = a0;
        v = v0;
        state.ResumeTiming();
        float cond = 0.0f;
        benchmark::DoNotOptimize(Invert_Normal_Kernel(a.data(), n, v.data(), n, cond));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Invert_Normal_Matrix)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A job of one pattern: 70,000 points, 20,000 reflections of three phases.
std::unique_ptr<Job_State> Order_Job() {
    auto job = std::make_unique<Job_State>();
    job->run.hooks = std::make_unique<Recording_Hooks>();
    job->dims.NumPATT = 1;
    ALLOCATE_WORK_ARRAYS(*job);
    job->kvc.Nph = 3;
    auto& pf = job->patt.pattern[0];
    pf.Thmin = 5.0f;
    pf.Step = 0.002f;
    pf.Thmax = 5.0f + 0.002f * 69999;
    pf.Wdt = 8.0f;
    pf.Uni = 0;
    job->setup.pattern[0].NPTS = 70000;
    job->setup.pattern[0].CONST_STEP = 1;
    for (int i = 0; i < 70000; ++i) job->work.point.TXV.data[std::size_t(i)] = 5.0f + 0.002f * float(i);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> pos(5.0f, 145.0f);
    const std::size_t R = job->work.refl.MLT.extent[0];
    for (int j = 0; j < 20000; ++j) {
        const int phase = 1 + j % 3;
        job->work.refl.REFS.data[std::size_t(j)] = 0.01f;            // FWHM
        job->work.refl.REFS.data[std::size_t(j) + R] = pos(gen);     // position
        job->work.refl.IREFS.data[std::size_t(j)] = Pack_IREFS({1, 0, 0, 0, phase});
    }
    for (int k = 1; k <= 3; ++k) job->phase.In_Pattern(k, 1).Npr = 7;
    job->data.NREF(1, 1) = 6667, job->data.NREF(2, 1) = 6667, job->data.NREF(3, 1) = 6666;
    return job;
}

void BM_Order_Reflections(benchmark::State& state) {
    omp_set_num_threads(8);
    auto job = Order_Job();
    const auto refs = job->work.refl.REFS.data;
    const auto irefs = job->work.refl.IREFS.data;
    for (auto _ : state) {
        state.PauseTiming();
        job->work.refl.REFS.data = refs;   // unsorted again, so the sort is timed
        job->work.refl.IREFS.data = irefs;
        state.ResumeTiming();
        ORDER_REFLECTIONS(*job, 1, 70000);
    }
    state.SetItemsProcessed(state.iterations() * 70000);
}
BENCHMARK(BM_Order_Reflections)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Chebyshev_Background(benchmark::State& state) {
    omp_set_num_threads(int(state.range(0)));
    auto job = Order_Job();
    auto& pf = job->patt.pattern[0];
    pf.Nba = 5;
    pf.Nba_Sign = -1;
    pf.Job = 2;   // no clipping: the series alone
    for (int k = 14; k < 38; ++k) job->globals.value[Pattern_Globals::Index(k, 1)] = 1.0f / float(k);
    for (auto _ : state) {
        CYCLE_BACKGROUND(*job, 1);
        benchmark::DoNotOptimize(job->work.point.BK.data.data());
    }
    state.SetItemsProcessed(state.iterations() * 70000);
}
BENCHMARK(BM_Chebyshev_Background)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The series of the background kinds over 10,000 points on one thread
// (state.range(0): 0 Chebyshev, 1 cosines, 2 polynomial).
void BM_Series_Background(benchmark::State& state) {
    omp_set_num_threads(1);
    constexpr int n = 10000;
    std::vector<float> x(n), bk(n);
    for (int i = 0; i < n; ++i) x[std::size_t(i)] = 10.0f + 0.014f * float(i);
    std::array<float, 24> c{};
    for (int k = 0; k < 24; ++k) c[std::size_t(k)] = 100.0f / float(k + 1);
    for (auto _ : state) {
        if (state.range(0) == 0) Chebyshev_Background(x, 10.0f, 150.0f, c, bk);
        else if (state.range(0) == 1) Cosine_Background(x, 1.0f, std::span<const float, 18>(c.data(), 18), bk);
        else Polynomial_Background(x, 80.0f, std::span<const float, 12>(c.data(), 12), bk);
        benchmark::DoNotOptimize(bk.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Series_Background)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The background of the 10,000-point cycle benchmark's pattern with its
// clipping (neutrons): the series and the clipping of the whole column.
void BM_Cycle_Background_Clipped(benchmark::State& state) {
    omp_set_num_threads(1);
    auto job = Order_Job();
    auto& pf = job->patt.pattern[0];
    pf.Nba = 5;
    pf.Nba_Sign = -1;
    pf.Job = 1;
    pf.Thmin = 10.0f, pf.Step = 0.014f, pf.Thmax = 149.986f;
    job->setup.pattern[0].NPTS = 10000;
    for (int i = 0; i < 10000; ++i) job->work.point.TXV.data[std::size_t(i)] = 10.0f + 0.014f * float(i);
    job->data.pattern[0].YMAX = 1000.0f;
    job->globals.value[Pattern_Globals::Index(14, 1)] = 400.0f;
    job->globals.value[Pattern_Globals::Index(15, 1)] = -30.0f;
    job->globals.value[Pattern_Globals::Index(16, 1)] = 20.0f;
    for (auto _ : state) {
        CYCLE_BACKGROUND(*job, 1);
        benchmark::DoNotOptimize(job->work.point.BK.data.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Cycle_Background_Clipped)->Unit(benchmark::kMicrosecond);

}  // namespace
