// The peak shapes run at every profile point of every reflection in every
// refinement cycle; figures are per profile point.
#include <benchmark/benchmark.h>

#include "math/profile_finger.hpp"
#include "math/tof_profiles.hpp"

namespace {

constexpr int points = 256;

void BM_Tof_Jorgensen(benchmark::State& state) {
    const bool lorentzian = state.range(0) != 0;
    tof_profiles::Tof_Derivatives d;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < points; ++i) {
            float v;
            tof_profiles::Tof_Jorgensen(-6.0f + 0.05f * float(i), 0.6f, 0.08f, 2.5f, 0.3f, lorentzian, v, &d);
            sum += v + d.D_Alpha;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_Tof_Jorgensen)->ArgName("lorentzian")->Arg(0)->Arg(1);

void BM_Tof_Jorgensen_Value(benchmark::State& state) {
    const bool lorentzian = state.range(0) != 0;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < points; ++i) {
            float v;
            tof_profiles::Tof_Jorgensen(-6.0f + 0.05f * float(i), 0.6f, 0.08f, 2.5f, 0.3f, lorentzian, v, nullptr);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_Tof_Jorgensen_Value)->ArgName("lorentzian")->Arg(0)->Arg(1);

// The same points through one reflection's track (constants set once, the
// Lorentzian part walked along its lines).
void BM_Tof_Jorgensen_Track(benchmark::State& state) {
    const bool lorentzian = state.range(0) != 0;
    tof_profiles::Tof_Derivatives d;
    for (auto _ : state) {
        tof_profiles::Jorgensen_Track track;
        track.Set(0.6f, 0.08f, 2.5f, 0.3f, lorentzian);
        float sum = 0;
        for (int i = 0; i < points; ++i) {
            float v;
            track.Eval(-6.0f + 0.05f * float(i), v, &d);
            sum += v + d.D_Alpha;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_Tof_Jorgensen_Track)->ArgName("lorentzian")->Arg(0)->Arg(1);

// exp(z) E1(z) close to the cut (z = 0.15 t + 0.3 i, Re z from -36 to 40),
// the range where only the power series serves: pointwise (0) and walked (1).
void BM_Expi_E1_Near_Cut(benchmark::State& state) {
    const bool walk = state.range(0) != 0;
    constexpr int n = 508;
    for (auto _ : state) {
        tof_profiles::Expi_E1_Line line(0.15, 0.3);
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const double t = -240.0 + 1.0 * i;
            sum += walk ? line.At(t).imag() : tof_profiles::Expi_E1({0.15 * t, 0.3}).imag();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Expi_E1_Near_Cut)->ArgName("walk")->Arg(0)->Arg(1);

void BM_Tof_Jorgensen_Vondreele(benchmark::State& state) {
    const bool lorentzian = state.range(0) != 0;
    tof_profiles::Tof_Derivatives d;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < points; ++i) {
            float v;
            tof_profiles::Tof_Jorgensen_Vondreele(-6.0f + 0.05f * float(i), 1.6f, 0.8f, 0.12f, 2.5f, 0.3f, 25.0f,
                                                  1.25f, lorentzian, v, &d);
            sum += v + d.D_Kappa;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_Tof_Jorgensen_Vondreele)->ArgName("lorentzian")->Arg(0)->Arg(1);

// Points of one reflection (the set-up is cached across them) at 2theta0 with
// the asymmetry of a typical laboratory instrument.
void Prof_Val_Points(benchmark::State& state, float tth0, float asym1, float asym2) {
    LTCX_PowderProfiles_Finger::Init_Prof_Val();
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < points; ++i) {
            float dt, dg, de, ds, dd, p;
            LTCX_PowderProfiles_Finger::Prof_Val(0.4f, 0.1f, asym1, asym2, tth0 - 0.6f + 0.004f * float(i), tth0,
                                                 dt, dg, de, ds, dd, p, true, false);
            sum += p + ds;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * points);
}
void BM_Prof_Val_Low_Angle(benchmark::State& state) { Prof_Val_Points(state, 5.0f, 0.03f, 0.02f); }      // 1000 + 40 nodes
void BM_Prof_Val_Typical(benchmark::State& state) { Prof_Val_Points(state, 60.0f, 0.018f, 0.012f); }    // 20 + 6 nodes
void BM_Prof_Val_High_Angle(benchmark::State& state) { Prof_Val_Points(state, 150.0f, 0.006f, 0.004f); }  // 6 + 6 nodes
void BM_Prof_Val_Symmetric(benchmark::State& state) { Prof_Val_Points(state, 90.2f, 0.03f, 0.02f); }
BENCHMARK(BM_Prof_Val_Low_Angle);
BENCHMARK(BM_Prof_Val_Typical);
BENCHMARK(BM_Prof_Val_High_Angle);
BENCHMARK(BM_Prof_Val_Symmetric);

// A new reflection at every call: the set-up of the peak each time.
void BM_Prof_Val_Set_Up(benchmark::State& state) {
    LTCX_PowderProfiles_Finger::Init_Prof_Val();
    int i = 0;
    for (auto _ : state) {
        float dt, dg, de, ds, dd, p;
        const float tth0 = 30.0f + 0.01f * float(i++ % 1000);
        LTCX_PowderProfiles_Finger::Prof_Val(0.4f, 0.1f, 0.01f, 0.008f, tth0, tth0, dt, dg, de, ds, dd, p, true,
                                             false);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Prof_Val_Set_Up);

}  // namespace
