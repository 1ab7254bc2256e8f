// The embedded constant-wavelength fit to convergence: pattern (b) of the
// tests scaled to 20 Kalpha1/Kalpha2 doublets over 5,000 points (91
// parameters; U, V, W, Eta0, X, the two background ends and each peak's
// position and intensity refined), one thread; and one pass of the model
// with its derivatives over the same points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "math/profile_finger.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Spectrel2006;

constexpr int Points = 5000, Peaks = 20;
constexpr float X0 = 15.0f, Step = 0.022f;

// The selection of the fit; true values, or the start values offset from them.
void Select(S_State& s, bool start) {
    Fit_Selection& f = s.fit;
    f = Fit_Selection{};
    f.Fit_Lambda = {1.540560f, 1.544390f};
    f.Fit_Ka_Ratio = 0.5f;
    f.Fit_Shape = {start ? 0.025f : 0.02f, start ? -0.012f : -0.01f, start ? 0.012f : 0.01f, 0.0f,
                   start ? 0.35f : 0.3f, start ? 0.0015f : 0.002f};
    f.Fit_Shape_Refine = {1, 1, 1, 0, 1, 1};
    f.x_ini = X0 + 0.5f * Step;
    f.x_fin = X0 + (float(Points) - 1.5f) * Step;
    f.Fit_Background_Count = f.Picked_Background_Count = 2;
    f.Fit_Background[0] = {f.x_ini, start ? 45.0f : 50.0f};
    f.Fit_Background[1] = {f.x_fin, start ? 85.0f : 80.0f};
    f.Fit_Background_Refine = {1, 1};
    f.Fit_Peak_Count = Peaks;
    for (int j = 0; j < Peaks; ++j) {
        Fit_Peak& p = f.Fit_Peaks[std::size_t(j)];
        p.position = 17.5f + 5.5f * float(j) + (start ? 0.01f * float(j % 3 - 1) : 0.0f);
        p.intensity = (1000.0f + 250.0f * float(j % 7)) * (start ? 0.92f : 1.0f);
        p.refine = {1, 1, 0, 0, 0, 0};
    }
    f.Fit_Cycles = 3000;
}

// Slot 1 holds the model of the true values with Poisson-like noise from a
// fixed generator.
void Pattern(S_State& s) {
    s.store.nperfiles = 1;
    Diffraction_Pattern& d = s.store.Data(1);
    Init_Profile_Data(d);
    d.npts = Points;
    d.scattering_variable = "2theta";
    d.x.resize(Points);
    d.y.resize(Points);
    d.sigma.resize(Points);
    Select(s, false);
    Fill_Quenta_State(s);
    Peak_Fit_Work& w = s.peakfit;
    w.Nbac = 2;
    w.xb = {s.fit.x_ini, s.fit.x_fin};
    w.Jobt = 1;
    w.Lambda_Ratio = s.fit.Fit_Lambda_Ratio;
    w.nobs = 0;
    LSQ_State_Vector& v = s.fit.Fit_State;
    v.deriv.resize(std::size_t(v.np));
    std::uint32_t seed = 12345u;
    for (int i = 0; i < Points; ++i) {
        const float x = X0 + Step * float(i);
        float y = 0;
        Quenta_Model(w, i + 1, x, y, v, false, nullptr, false);
        float g = 0;  // sum of uniforms, about a unit normal
        for (int k = 0; k < 12; ++k) {
            seed = seed * 1664525u + 1013904223u;
            g += float(seed >> 8) / float(1u << 24);
        }
        d.x[std::size_t(i)] = x;
        d.y[std::size_t(i)] = std::round(y + std::sqrt(y) * (g - 6.0f));
        d.sigma[std::size_t(i)] = std::max(d.y[std::size_t(i)], 1.0f);
    }
    s.store.Info(1).file_name = "bench_fit.dat";
}

void BM_Run_Quenta_20_Peaks(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    auto s = std::make_unique<S_State>();
    LTCX_PowderProfiles_Finger::Init_Prof_Val();
    Pattern(*s);
    const Diffraction_Pattern data = s->store.Data(1);
    int free = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s->store.nperfiles = 1;
        Copy_Profile_Data(data, s->store.Data(1));
        Select(*s, true);
        Fill_Quenta_State(*s);
        kit.calls.clear();
        state.ResumeTiming();
        int status = 0;
        Run_Quenta(kit, *s, status);
        free = s->fit.Fit_Conditions.nfree;
        if (!s->fit.Fit_Conditions.reached) state.SkipWithError("no convergence");
    }
    state.counters["parameters"] = double(s->fit.Fit_State.np);
    state.counters["refined"] = double(free);
    state.counters["chi2"] = double(s->peakfit.Fit_Chi2);
}
BENCHMARK(BM_Run_Quenta_20_Peaks)->Unit(benchmark::kMillisecond);

void BM_Quenta_Model_Pass(benchmark::State& state) {
    auto s = std::make_unique<S_State>();
    LTCX_PowderProfiles_Finger::Init_Prof_Val();
    Pattern(*s);
    LSQ_State_Vector& v = s->fit.Fit_State;
    const Diffraction_Pattern& d = s->store.Data(1);
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < Points; ++i) {
            float y = 0;
            Quenta_Model(s->peakfit, i + 1, d.x[std::size_t(i)], y, v, true, nullptr, false);
            sum += y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Quenta_Model_Pass)->Unit(benchmark::kMicrosecond);

}  // namespace
