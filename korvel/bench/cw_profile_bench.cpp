// One point pass of a constant-wavelength pattern in the general modes: the
// widths of every reflection, the TCH profile with axial asymmetry and its
// derivatives at every point, and the normal-equation tail.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <memory>

#include "cycle/cw_general.hpp"
#include "cycle/cycle.hpp"
#include "data/data.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace {

using namespace Korvel;

// npts points from 10 to 110 degrees, nref reflections of an orthorhombic
// profile-matching phase, nparam refined parameters.
std::unique_ptr<Job_State> Cw_Job(int npts, int nref, int nparam) {
    auto job = std::make_unique<Job_State>();
    Job_State& j = *job;
    j.run.hooks = std::make_unique<Recording_Hooks>();
    j.dims.NumPATT = 1;
    // The limits must be set before the arrays are allocated. They exceed what the fills below
    // write, which is npts points and at most nref reflections.
    j.dims.MaxPOINT = npts + 10;
    j.dims.MaxREFLX = nref + 10;
    j.dims.MaxPARAM = nparam + 2;
    j.dims.MaxOVERL = 200;
    ALLOCATE_WORK_ARRAYS(j);
    j.codes.NUM_LSQ_PARAMS = nparam;
    j.kvc.Num_Refined = nparam;
    auto& pf = j.patt.pattern[0];
    // npts points span npts - 1 steps, so the last one lands on 110: 5000 points give 100 / 4999,
    // about 0.020004 degrees. npts must be at least 2.
    const float step = 100.0f / float(npts - 1);
    pf.Job = 0;
    pf.Thmin = 10.0f;
    pf.Step = step;
    pf.Thmax = 110.0f;
    pf.Wdt = 8.0f;
    pf.AsyLim = 60.0f;
    pf.Lambda1 = 1.54056f;
    j.setup.pattern[0].NPTS = npts;
    j.setup.pattern[0].CONST_STEP = 1;
    j.data.pattern[0].YMAX = 1.0e5f;
    for (int i = 0; i < npts; ++i) {
        // Each position comes from its index, not from a running sum, so rounding errors do not
        // build up along the pattern.
        j.work.point.TXV.data[std::size_t(i)] = 10.0f + step * float(i);
        j.work.point.Y.data[std::size_t(i)] = 100.0f;
        j.work.point.VAR.data[std::size_t(i)] = 100.0f;
        j.work.point.IWW.data[std::size_t(i)] = 1;
    }
    j.phase.In_Pattern(1, 1).Contribution = 1;
    j.phase.In_Pattern(1, 1).Npr = 7;
    j.stfac.phase[0].Jbt = 2;
    // P and Num reach the value and the parameter number of the same slot through one index, and
    // both return references so that they can be assigned to.
    auto P = [&](int s) -> float& { return j.phase_params.value[Phase_Params::Index(1, s, 1)]; };
    auto Num = [&](int s) -> std::int32_t& { return j.phase_params.number[Phase_Params::Index(1, s, 1)]; };
    // A cell whose reflection count below 110 degrees reaches nref.
    const float a = 3.8f * std::cbrt(float(nref) / 60.0f);
    P(Phase_Slot::Scale) = 1.0f, P(Phase_Slot::U) = 0.01f, P(Phase_Slot::V) = -0.005f,
    P(Phase_Slot::W) = 0.004f, P(Phase_Slot::X) = 0.01f, P(Phase_Slot::Y) = 0.02f;
    // These slots hold inverse squared edges, not lengths, for axes of a, 1.1 a and 1.23 a; the
    // sum Q below relies on that.
    P(Phase_Slot::Cell_A) = 1.0f / (a * a), P(Phase_Slot::Cell_B) = 1.0f / (1.1f * a * 1.1f * a),
    P(Phase_Slot::Cell_C) = 1.0f / (1.23f * a * 1.23f * a);
    P(Phase_Slot::Shp1) = 0.02f, P(Phase_Slot::Shp2) = 0.015f, P(Phase_Slot::Asym1) = 0.01f;
    const int slots[] = {1, 3, 4, 5, 6, 7, 8, 14, 15, 16, 17, 33, 34, 35, 36, 37, 41, 42};
    int p = 0;
    // Numbers run on from 1 without gaps until nparam is reached. With 30 parameters the 18 slots
    // take 1 to 18 and the three globals 19 to 21.
    for (int s : slots)
        if (p < nparam) Num(s) = ++p;
    for (int g = 1; g <= 3 && p < nparam; ++g) j.globals.number[Pattern_Globals::Index(g, 1)] = ++p;
    // Intensity-type parameters for the rest (as atom parameters would be).
    int k = 0;
    // Q is 1/d², so its limit at 110 degrees is 4 sin²(55°) / lambda², about 1.131 here; 57.29578
    // turns degrees into radians.
    const float lam = pf.Lambda1, qmax = 4.0f * std::pow(std::sin(55.0f / 57.29578f), 2.0f) / (lam * lam);
    // The first nref indices that pass are kept, with l running fastest, so the list is not in
    // order of angle and has to be sorted afterwards.
    for (int h = 0; h < 40 && k < nref; ++h)
        for (int kk = 0; kk < 40 && k < nref; ++kk)
            for (int l = 0; l < 40 && k < nref; ++l) {
                const float Q = P(Phase_Slot::Cell_A) * h * h + P(Phase_Slot::Cell_B) * kk * kk +
                                P(Phase_Slot::Cell_C) * l * l;
                // Besides 000 this drops spacings above 10 A, which would fall near 8.8 degrees,
                // before the first point. With nref = 1000, 001 (Q about 0.0070) is dropped and
                // 100 (about 0.0106) stays.
                if (h + kk + l == 0 || Q > qmax || Q < 0.01f) continue;
                ++k;
                j.work.refl.IREFS.data[std::size_t(k - 1)] = Reflection_Code(h, kk, l, 1, 1);
                j.work.refl.FF.data[std::size_t(k - 1)] = 100.0f + float(k % 17);
                // The table is stored column after column, so twice the row count leads to the
                // third column; k counts from 1 and the rows from 0.
                j.work.refl.REFS.data[std::size_t(k - 1) + 2 * j.work.refl.MLT.extent[0]] = 1.0f;
            }
    // The number found is stored, not nref, since the index loops can end before reaching nref.
    j.data.NREF(1, 1) = k;
    // Positions and widths once, then the order the cycle needs.
    for (int r = 1; r <= k; ++r) {
        Width_Result w;
        REFL_WIDTHS_CW(j, r, 1, w);
    }
    SORT_REFLECTIONS(j, 1, k, 1000);
    ORDER_REFLECTIONS(j, 1, npts);
    return job;
}

// The job is built once, outside the timed loop, and the rate is given in points per second.
void Run(benchmark::State& state, int npts, int nref, int nparam) {
    omp_set_num_threads(int(state.range(0)));
    auto job = Cw_Job(npts, nref, nparam);
    for (auto _ : state) {
        bool g = false, l = false;
        // Clearing the matrix keeps the sums of one pass out of the next. It sits inside the timed
        // loop, so its cost is part of the result.
        std::fill(job->work.lsq.RJAC.data.begin(), job->work.lsq.RJAC.data.end(), 0.0f);
        POINTS_PROFILE_CW(*job, 1, g, l);
        benchmark::DoNotOptimize(job->work.point.YC.data.data());
    }
    state.counters["reflections"] = float(job->data.NREF(1, 1));
    state.SetItemsProcessed(state.iterations() * npts);
}

void BM_Cw_Cycle_5000(benchmark::State& state) { Run(state, 5000, 500, 30); }
void BM_Cw_Cycle_10000(benchmark::State& state) { Run(state, 10000, 1000, 100); }
// Arg gives the thread count that Run reads. Wall time is used because the main thread's processor
// time would not show the work of the team.
BENCHMARK(BM_Cw_Cycle_5000)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cw_Cycle_10000)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
