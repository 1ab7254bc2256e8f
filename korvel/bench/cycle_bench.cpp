// The hot kernels of the least-squares cycle: the accumulation of the
// normal equations (at 500 parameters beside OpenBLAS's rank-k update on
// one thread, when its serial library is installed, and by blocks of
// points as the point pass sums them), the inversion, the reflection ordering with its sort and
// the Chebyshev background, at the sizes of a large refinement; the series
// backgrounds and the clipping of the background column at the size of the
// cycle benchmark.
#include <benchmark/benchmark.h>
#include <omp.h>
#ifdef KORVEL_PEER_OPENBLAS_TEAM
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "cycle/cycle.hpp"
#include "math/threads_benchmark.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/point_kernels.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace {

using namespace Korvel;

// One block of dense derivative rows of n parameters (g = 0.01 d, a weight
// of 0.01) with their residuals, as the point pass adds them.
Point_Rows Dense_Rows_Block(int n, int block) {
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
    return rows;
}

// npts points x n parameters in blocks of 256 points.
void Normal_Accumulation(benchmark::State& state, int n, int npts) {
    const int threads = int(state.range(0)), block = 256;
    Point_Rows rows = Dense_Rows_Block(n, block);
    std::vector<float> rjac(static_cast<std::size_t>(n) * n), vx(static_cast<std::size_t>(n));
    omp_set_num_threads(threads);
    for (auto _ : state) {
#pragma omp parallel
        for (int start = 0; start < npts; start += block) Add_Point_Rows(rows, rjac.data(), n, vx.data());
        benchmark::DoNotOptimize(rjac.data());
    }
    state.SetItemsProcessed(state.iterations() * npts);
}

// 70,000 points x 200 parameters.
void BM_Normal_Accumulation(benchmark::State& state) { Normal_Accumulation(state, 200, 70000); }
BENCHMARK(BM_Normal_Accumulation)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dense normal matrix of a large refinement: 10,000 points x 500
// parameters.
void BM_Normal_Accumulation_500(benchmark::State& state) { Normal_Accumulation(state, 500, 10000); }
BENCHMARK(BM_Normal_Accumulation_500)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 10,000 points x 500 parameters as the point pass sums them:
// blocks of 64 points, each summed apart (packed triangle) by the thread
// that takes it, into sums of its own.
void BM_Normal_Block_Sums_500(benchmark::State& state) {
    const int n = 500, npts = 10000, block = 64, threads = int(state.range(0));
    omp_set_num_threads(threads);
    std::vector<Point_Rows> rows(std::size_t(threads), Dense_Rows_Block(n, block));
    std::vector<std::vector<float>> sums(std::size_t(threads), std::vector<float>(Block_Sums_Size(n)));
    for (auto _ : state) {
#pragma omp parallel
        {
            const std::size_t t = std::size_t(omp_get_thread_num());
#pragma omp for schedule(dynamic, 1)
            for (int start = 0; start < npts; start += block) Add_Point_Rows_Packed(rows[t], 0, block, sums[t].data());
        }
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(state.iterations() * npts);
}
BENCHMARK(BM_Normal_Block_Sums_500)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The roads of a team for 10,000 points x n parameters (the second
// argument) in blocks of 64 points, as the point pass takes them. One
// thread adds each block's sums to the totals as they are made, in block
// order, as many together as a panel holds (either road).
void One_Thread_Road(std::vector<Point_Rows>& rows, int npts, int block, std::vector<float>& total,
                     std::vector<float>& room) {
    const int nblocks = (npts + block - 1) / block;
    constexpr int Runs = Point_Rows::Panel_Points / 64;
    for (int b = 0; b < nblocks; b += Runs) {
        int ends[Runs];
        for (int k = 0; k < Runs; ++k) ends[k] = std::max(0, std::min((k + 1) * block, npts - b * block));
        Add_Point_Rows_Into(rows[0], ends, std::min(Runs, nblocks - b), total.data(), room);
    }
}

// The panels: the rows of runs of 16 blocks packed into shared panels by
// the threads that take the blocks, and the totals' tiles shared by the
// team, each adding the blocks' sums in block order (Add_Block_Panels),
// the next run's rows packed meanwhile.
void BM_Normal_Road(benchmark::State& state) {
    const int threads = int(state.range(0)), n = int(state.range(1)), npts = 10000, block = 64;
    const int nblocks = (npts + block - 1) / block;
    omp_set_num_threads(threads);
    std::vector<Point_Rows> rows(std::size_t(threads), Dense_Rows_Block(n, threads == 1 ? Point_Rows::Panel_Points : block));
    std::vector<float> total, room;
    constexpr int Chunk = 16;
    std::array<Block_Panels, 2> panels;
    for (Block_Panels& p : panels) p.Resize(n, Chunk, block);
    std::vector<float> rjac(static_cast<std::size_t>(n) * n), vx(static_cast<std::size_t>(n));
    for (auto _ : state) {
        Pack_Totals(rjac.data(), n, vx.data(), n, total);
        if (threads == 1) {
            One_Thread_Road(rows, npts, block, total, room);
        } else {
            const int runs = (nblocks + Chunk - 1) / Chunk;
#pragma omp parallel
            {
                const Point_Rows& mine = rows[std::size_t(omp_get_thread_num())];
                const auto fill = [&](int c) {
                    Block_Panels& p = panels[std::size_t(c % 2)];
#pragma omp for schedule(dynamic, 1) nowait
                    for (int s = 0; s < Chunk; ++s) {
                        const int b = c * Chunk + s;
                        if (b < nblocks) Pack_Block_Rows(mine, std::min(block, npts - b * block), p, s);
                        else p.count[std::size_t(s)] = 0;
                    }
                };
                fill(0);
#pragma omp barrier
                for (int c = 0; c < runs; ++c) {
                    if (c + 1 < runs) fill(c + 1);
                    Add_Block_Panels(panels[std::size_t(c % 2)], total.data());
                }
            }
        }
        Unpack_Totals(total, n, rjac.data(), n, vx.data());
        benchmark::DoNotOptimize(rjac.data());
    }
    state.SetItemsProcessed(state.iterations() * npts);
}
// The kept sums: each block's sums made from zero by the thread that takes
// it, a window of blocks at a time (Kept_Sums_Window), and added up in
// block order by the team (Add_Kept_Block_Sums), the last window's after
// the blocks' region. The pass takes this road where the window allows.
void BM_Normal_Kept_Sums_Road(benchmark::State& state) {
    const int threads = int(state.range(0)), n = int(state.range(1)), npts = 10000, block = 64;
    const int nblocks = (npts + block - 1) / block;
    omp_set_num_threads(threads);
    std::vector<Point_Rows> rows(std::size_t(threads), Dense_Rows_Block(n, threads == 1 ? Point_Rows::Panel_Points : block));
    const std::size_t size = Block_Sums_Size(n);
    if (threads > 1 && Kept_Sums_Window(n, nblocks, threads) == 0) {
        state.SkipWithError("a team takes the panels at this size");
        return;
    }
    const int window = std::max(Kept_Sums_Window(n, nblocks, threads), 1);
    std::vector<float> sums(size * std::size_t(window)), total, room;
    std::vector<unsigned char> used(std::size_t(window), 1);
    std::vector<float> rjac(static_cast<std::size_t>(n) * n), vx(static_cast<std::size_t>(n));
    state.counters["window"] = Kept_Sums_Window(n, nblocks, threads);
    for (auto _ : state) {
        Pack_Totals(rjac.data(), n, vx.data(), n, total);
        if (threads == 1) {
            One_Thread_Road(rows, npts, block, total, room);
        } else {
            int w0 = 0;
#pragma omp parallel
            {
                Point_Rows& mine = rows[std::size_t(omp_get_thread_num())];
                const auto take = [&](int b, int from) {
                    Add_Point_Rows_Packed(mine, 0, std::min(block, npts - b * block), sums.data() + size * std::size_t(b - from));
                };
                int from = 0;
                for (; from + window < nblocks; from += window) {
#pragma omp for schedule(dynamic, 1)
                    for (int b = from; b < from + window; ++b) take(b, from);
                    Add_Kept_Block_Sums(sums.data(), used.data(), window, n, total.data());
                }
#pragma omp for schedule(dynamic, 1) nowait
                for (int b = from; b < nblocks; ++b) take(b, from);
#pragma omp master
                w0 = from;
            }
            Add_Kept_Block_Sums_On(sums.data(), used.data(), nblocks - w0, n, total.data(), threads);
        }
        Unpack_Totals(total, n, rjac.data(), n, vx.data());
        benchmark::DoNotOptimize(rjac.data());
    }
    state.SetItemsProcessed(state.iterations() * npts);
}
void Normal_Road_Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {40, 100, 200, 300, 400, 500})
        for (int t : {1, 2, 4, 8}) b->Args({t, n});
    b->ArgNames({"threads", "n"})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}
BENCHMARK(BM_Normal_Road)->Apply(Normal_Road_Sizes);
BENCHMARK(BM_Normal_Kept_Sums_Road)->Apply(Normal_Road_Sizes);

#if defined(KORVEL_PEER_OPENBLAS) || defined(KORVEL_PEER_OPENBLAS_TEAM)
// The rows as BLAS takes them, point after point: the derivatives scaled by
// the square root of their weight (0.01) for the rank-k update, the
// weighted rows for sgemv.
void Blas_Rows(Point_Rows& rows, int n, int block, std::vector<float>& a, std::vector<float>& g) {
    a.resize(std::size_t(n) * std::size_t(block));
    g.resize(std::size_t(n) * std::size_t(block));
    for (int k = 0; k < block; ++k)
        for (int p = 0; p < n; ++p) {
            a[std::size_t(k) * n + p] = 0.1f * rows.D(k)[p];
            g[std::size_t(k) * n + p] = rows.G(k)[p];
        }
}
#endif

#if KORVEL_PEER_OPENBLAS
// The same sums by OpenBLAS on one thread: the triangle by its rank-k update
// (ssyrk of the rows scaled by the square root of their weight) and the
// right-hand side by sgemv, block after block. The first pass checks that
// both give one matrix.
using Blas_Int = long long;  // the serial library with 64-bit indices
extern "C" {
void ssyrk_(const char* uplo, const char* trans, const Blas_Int* n, const Blas_Int* k, const float* alpha,
            const float* a, const Blas_Int* lda, const float* beta, float* c, const Blas_Int* ldc);
void sgemv_(const char* trans, const Blas_Int* m, const Blas_Int* n, const float* alpha, const float* a,
            const Blas_Int* lda, const float* x, const Blas_Int* incx, const float* beta, float* y,
            const Blas_Int* incy);
void openblas_set_num_threads(int);
}

void BM_Normal_Accumulation_500_OpenBLAS(benchmark::State& state) {
    const int n = 500, npts = 10000, block = 256;
    Point_Rows rows = Dense_Rows_Block(n, block);
    std::vector<float> a, g;
    Blas_Rows(rows, n, block, a, g);
    openblas_set_num_threads(1);
    const Blas_Int ln = n, lk = block, one = 1;
    const float alpha = 1.0f, beta = 1.0f;
    std::vector<float> c(std::size_t(n) * n), vx(static_cast<std::size_t>(n));
    auto pass = [&] {
        for (int start = 0; start < npts; start += block) {
            ssyrk_("U", "N", &ln, &lk, &alpha, a.data(), &ln, &beta, c.data(), &ln);
            sgemv_("N", &ln, &lk, &alpha, g.data(), &ln, rows.r.data(), &one, &beta, vx.data(), &one);
        }
    };
    {
        // RJAC(p, q), p <= q, by columns as c: its upper triangle.
        std::vector<float> rjac(std::size_t(n) * n), ours_vx(static_cast<std::size_t>(n));
        omp_set_num_threads(1);
        for (int start = 0; start < npts; start += block) Add_Point_Rows(rows, rjac.data(), n, ours_vx.data());
        pass();
        double worst = 0, largest = 0;
        for (int p = 0; p < n; ++p)
            for (int q = p; q < n; ++q) {
                const double x = rjac[std::size_t(q) * n + p], y = c[std::size_t(q) * n + p];
                worst = std::max(worst, std::abs(x - y));
                largest = std::max(largest, std::abs(x));
            }
        if (!(worst <= 1e-4 * largest)) state.SkipWithError("OpenBLAS and the normal matrix differ");
    }
    for (auto _ : state) {
        pass();
        benchmark::DoNotOptimize(c.data());
    }
    state.SetItemsProcessed(state.iterations() * npts);
}
BENCHMARK(BM_Normal_Accumulation_500_OpenBLAS)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef KORVEL_PEER_OPENBLAS_TEAM
// The same sums by OpenBLAS on a team of as many threads as ours: its
// OpenMP library (loaded on its own, its symbols bound to itself, beside
// the serial one), the rank-k update and sgemv of each block of 256 points
// spread by it over the team.
struct OpenBLAS_Team {
    using Syrk = void (*)(const char*, const char*, const long long*, const long long*, const float*, const float*,
                          const long long*, const float*, float*, const long long*);
    using Gemv = void (*)(const char*, const long long*, const long long*, const float*, const float*,
                          const long long*, const float*, const long long*, const float*, float*, const long long*);
    Syrk syrk = nullptr;
    Gemv gemv = nullptr;
    void (*set_threads)(int) = nullptr;
    OpenBLAS_Team() {
        void* h = dlopen(KORVEL_PEER_OPENBLAS_TEAM, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (!h) return;
        syrk = reinterpret_cast<Syrk>(dlsym(h, "ssyrk_"));
        gemv = reinterpret_cast<Gemv>(dlsym(h, "sgemv_"));
        set_threads = reinterpret_cast<void (*)(int)>(dlsym(h, "openblas_set_num_threads"));
    }
};
const OpenBLAS_Team& Team_BLAS() {
    static const OpenBLAS_Team blas;
    return blas;
}

void BM_Normal_Accumulation_500_OpenBLAS_Team(benchmark::State& state) {
    const OpenBLAS_Team& blas = Team_BLAS();
    if (!blas.syrk || !blas.gemv || !blas.set_threads) return state.SkipWithError("OpenBLAS's OpenMP library not loaded");
    const int n = 500, npts = 10000, block = 256, threads = int(state.range(0));
    Point_Rows rows = Dense_Rows_Block(n, block);
    std::vector<float> a, g;
    Blas_Rows(rows, n, block, a, g);
    blas.set_threads(threads);
    const long long ln = n, lk = block, one = 1;
    const float alpha = 1.0f, beta = 1.0f;
    std::vector<float> c(std::size_t(n) * n), vx(static_cast<std::size_t>(n));
    for (auto _ : state) {
        for (int start = 0; start < npts; start += block) {
            blas.syrk("U", "N", &ln, &lk, &alpha, a.data(), &ln, &beta, c.data(), &ln);
            blas.gemv("N", &ln, &lk, &alpha, g.data(), &ln, rows.r.data(), &one, &beta, vx.data(), &one);
        }
        benchmark::DoNotOptimize(c.data());
    }
    state.SetItemsProcessed(state.iterations() * npts);
}
BENCHMARK(BM_Normal_Accumulation_500_OpenBLAS_Team)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
#endif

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
    job->globals.value[Pattern_Globals::Index(Global_Slot::Bck_0, 1)] = 400.0f;
    job->globals.value[Pattern_Globals::Index(Global_Slot::Bck(1), 1)] = -30.0f;
    job->globals.value[Pattern_Globals::Index(Global_Slot::Bck(2), 1)] = 20.0f;
    for (auto _ : state) {
        CYCLE_BACKGROUND(*job, 1);
        benchmark::DoNotOptimize(job->work.point.BK.data.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Cycle_Background_Clipped)->Unit(benchmark::kMicrosecond);

}  // namespace

// Threads that wait asleep, as the programs' (and OpenBLAS's, in the same
// OpenMP runtime, on its team) do: on a shared machine spinning threads
// take the processors the late one needs.
int main(int argc, char** argv) { return LTCX_Threads::Benchmark_Main(argc, argv); }
