// The per-reflection resolution look-up: 20,000 reflections of one pattern
// against a 400-row table (2theta half widths and time-of-flight d-spacing
// values), and the analytic law for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "resolution/resolution.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/work_arrays.hpp"

namespace {

using namespace Korvel;

// Times a per-reflection look-up over a synthetic job built once before timing starts, so table
// filling and trigonometry stay out of the measured loop. The constructor fills both the table
// columns and the analytic coefficients whatever its argument, and the Res value alone sets the
// benchmarks' jobs apart. Each pass walks the precomputed positions in rising order and writes
// into the same job's work arrays.
constexpr int Reflections = 20000;

struct Bench_Job {
    Job_State job;
    std::vector<float> s, t2, t, c, d;
    Bench_Job(int res) {
        // Set ahead of ALLOCATE_WORK_ARRAYS, which gets its sizes through the job; the reflection
        // limit must cover the highest one-based number passed later, 20000.
        job.dims.MaxREFLX = Reflections;
        job.dims.MaxPOINT = 10;
        job.dims.MaxOVERL = 10;
        job.dims.MaxPARAM = 10;
        ALLOCATE_WORK_ARRAYS(job);
        job.patt.pattern[0].Res = res;
        Irf_Entry& e = job.irf.pattern[0];
        e.N_List = N_IRF_LIST;
        // Sized before the indexed writes below; List_SL and List_DL get their length here but no
        // values from the loop.
        for (auto* col : {&e.List_X, &e.List_Sig2, &e.List_Gam, &e.List_Alf, &e.List_Bet, &e.List_Shift, &e.List_SL,
                          &e.List_DL})
            col->resize(N_IRF_LIST);
        for (int i = 0; i < N_IRF_LIST; ++i) {
            const float x = 2.0f + 0.4f * float(i);
            e.List_X[std::size_t(i)] = x;
            e.List_Sig2[std::size_t(i)] = 0.03f + 0.0004f * x;
            e.List_Gam[std::size_t(i)] = 0.01f + 0.0002f * x;
            e.List_Alf[std::size_t(i)] = 0.3f / (1.0f + x);
            e.List_Bet[std::size_t(i)] = 0.04f / (1.0f + x);
            e.List_Shift[std::size_t(i)] = 0.001f * x;
        }
        e.Has_SigGam_List = e.Has_AlfBet_List = e.Has_Shift_List = true;
        e.U_inst = {0.01f, 0.01f}, e.V_inst = {-0.008f, -0.008f}, e.W_inst = {0.006f, 0.006f};
        e.X_inst = {0.02f, 0.02f}, e.Y_inst = {0.003f, 0.003f};
        for (int r = 0; r < Reflections; ++r) {
            const float tt = 5.0f + 155.0f * float(r) / Reflections;
            // Half of 2theta in radians: tt = 90 gives th = 0.785 and a tangent of 1.
            const float th = tt * 3.14159265f / 360.0f;
            s.push_back(tt);
            t.push_back(std::tan(th));
            t2.push_back(t.back() * t.back());
            c.push_back(std::cos(th));
            // Runs from 2.0 to just under 161.6, the List_X span of 400 rows, so no look-up falls
            // outside the table.
            d.push_back(2.0f + 0.4f * 399.0f * float(r) / Reflections);
        }
    }
};

void Run_Cw(benchmark::State& state, int res) {
    Bench_Job b(res);
    for (auto _ : state) {
        for (int r = 0; r < Reflections; ++r) {
            const std::size_t k = std::size_t(r);
            // Reflection numbers count from 1, the vectors from 0.
            IRF_INTERPOLATE(b.job, 1, 1, r + 1, b.s[k], b.t2[k], b.t[k], b.c[k]);
        }
        benchmark::DoNotOptimize(b.job.work.refl.GGI.data.data());
    }
    // Makes the reported rate one per reflection, not per pass.
    state.SetItemsProcessed(state.iterations() * Reflections);
}

void BM_IrfInterpolate_Table400(benchmark::State& state) { Run_Cw(state, 4); }
void BM_IrfInterpolate_Analytic(benchmark::State& state) { Run_Cw(state, 1); }

void BM_IrfShiftInterpolate_Table400(benchmark::State& state) {
    // Takes d, not the 2theta values.
    Bench_Job b(5);
    for (auto _ : state) {
        for (int r = 0; r < Reflections; ++r) IRF_SHIFT_INTERPOLATE(b.job, 1, r + 1, b.d[std::size_t(r)]);
        benchmark::DoNotOptimize(b.job.work.refl.GGI.data.data());
    }
    state.SetItemsProcessed(state.iterations() * Reflections);
}

BENCHMARK(BM_IrfInterpolate_Table400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IrfInterpolate_Analytic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IrfShiftInterpolate_Table400)->Unit(benchmark::kMillisecond);

}  // namespace
