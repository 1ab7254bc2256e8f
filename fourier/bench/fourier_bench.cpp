// The Fourier synthesis onto a 128^3 grid: 50,000 reflections of P 21/c and
// 20,000 of F m -3 m (192 operators), coefficients spread, FFT, scaling and
// statistics, as one run does them.
#include <benchmark/benchmark.h>

#include <random>

#include "fourier/fourier_job.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

// Times Calc_Fourier_Map alone: Synthesis_Job builds the cell, space group and reflections in
// memory before the timed loop, and Run repeats the synthesis on that one job. The job is passed
// by reference and reused by every iteration, so the synthesis must leave its input fit for
// another pass.
Fourier::Fourier_Job_Type Synthesis_Job(const char* symbol, LTCX_Math::Vec3<float> lengths, float beta, int count,
                                        bool cubic) {
    Fourier::Fourier_Job_Type job;
    Fourier::Init_Fourier_Job(job);
    LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, {90.0f, beta, 90.0f}, job.cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, job.spg);
    job.kind = 1;
    job.ngrid = {128, 128, 128};
    job.smin = 0.0f;
    job.smax = 1e30f;
    // The fixed seed repeats the same amplitudes and phases in each run, which keeps timings
    // comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> f(1.0f, 100.0f), phase(0.0f, 360.0f);
    auto add = [&](int h, int k, int l) {
        LTCX_Reflections_Utilities::Reflection_Type r;
        r.H = {h, k, l};
        r.Fobs = f(random);
        r.Phase = phase(random);
        r.Aux1 = 1.0f;
        job.refl.push_back(r);
    };
    if (cubic) {
        // The size of the list alone ends this loop. With h >= k >= l >= 0, the indices up to h =
        // 47 give 48*49*50/6 = 19600 reflections, so 20,000 are reached within h = 48.
        for (int h = 0; int(job.refl.size()) < count; ++h)
            for (int k = 0; k <= h && int(job.refl.size()) < count; ++k)
                for (int l = 0; l <= k && int(job.refl.size()) < count; ++l) add(h, k, l);
    } else {
        // The box holds 61*31*31 = 58621 indices, enough for 50,000; a larger count would end
        // short of it.
        for (int h = -30; h <= 30 && int(job.refl.size()) < count; ++h)
            for (int k = 0; k <= 30 && int(job.refl.size()) < count; ++k)
                for (int l = 0; l <= 30 && int(job.refl.size()) < count; ++l) add(h, k, l);
    }
    job.nref = int(job.refl.size());
    return job;
}

void Run(benchmark::State& state, Fourier::Fourier_Job_Type& job) {
    for (auto _ : state) {
        Fourier::Calc_Fourier_Map(job);
        // Keeps the compiler from dropping a synthesis whose result nobody reads.
        benchmark::DoNotOptimize(job.rho.data());
        if (job.error) state.SkipWithError("synthesis failed");
    }
    state.SetItemsProcessed(state.iterations() * job.nref);
    state.counters["operators"] = job.spg.Multiplicity;
}

void BM_Calc_Fourier_Map_P21c_50000_128(benchmark::State& state) {
    auto job = Synthesis_Job("P 21/c", {20.0f, 25.0f, 22.0f}, 100.0f, 50000, false);
    Run(state, job);
}
// Wall-clock time, which also counts fairly any work done on other threads.
BENCHMARK(BM_Calc_Fourier_Map_P21c_50000_128)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Calc_Fourier_Map_Fm3m_20000_128(benchmark::State& state) {
    auto job = Synthesis_Job("F m -3 m", {30.0f, 30.0f, 30.0f}, 90.0f, 20000, true);
    Run(state, job);
}
BENCHMARK(BM_Calc_Fourier_Map_Fm3m_20000_128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
