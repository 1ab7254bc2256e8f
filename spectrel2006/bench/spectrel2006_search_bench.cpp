// The automatic peak search over 100,000 points (200 peaks and a sloping
// background, fixed noise) with its peak list, and the time-of-flight fit
// to convergence: 20 peaks over 5,000 points (128 parameters; alpha, beta,
// Sig-1, the two background ends and each peak's position and intensity
// refined), one thread. The lists go to a folder of their own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "math/tof_profiles.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/analysis/peak_search.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Spectrel2006;
namespace fs = std::filesystem;

// A folder of its own for the files the runs write, removed at the end.
struct Bench_Folder {
    // Read before the constructor body changes the working folder, so the destructor has the
    // folder to go back to.
    fs::path old = fs::current_path();
    fs::path dir = LTCX_Testing::Scratch_Path("spectrel2006_search_bench");
    Bench_Folder() {
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~Bench_Folder() {
        // Leaves the folder before deleting it: some platforms refuse to remove a process's
        // working folder.
        fs::current_path(old);
        fs::remove_all(dir);
    }
};

// Sum of twelve uniforms in [0, 1), which has mean 6 and variance 1, less 6; the result stays
// within -6 to 6. The caller's seed moves on twelve steps a call, so a fixed start value gives the
// same noise in every run.
float Unit_Normal(std::uint32_t& seed) {
    float g = 0;
    for (int k = 0; k < 12; ++k) {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, so the quotient stays below 1.
        g += float(seed >> 8) / float(1u << 24);
    }
    return g - 6.0f;
}

void BM_Search_Background_Peaks_100000(benchmark::State& state) {
    // Must stand before the search runs: the "." in the file settings below is relative to the
    // working folder set here.
    Bench_Folder folder;
    constexpr int N = 100000;
    Diffraction_Pattern d;
    d.scattering_variable = "2theta";
    d.npts = N;
    d.step = 0.0012f;
    std::uint32_t seed = 777u;
    for (int i = 0; i < N; ++i) {
        const float x = 5.0f + d.step * float(i);
        float y = 200.0f + 0.5f * x;
        for (int j = 0; j < 200; ++j) {
            // t is the distance from peak j in full widths at half maximum: 2.7725887 is 4 ln 2,
            // so t = 0.5 gives exp(-0.693), or one half. Centres run from 5.5 to 122.91, inside
            // the x range of 5 to about 125. Beyond six widths the term is negligible and is
            // skipped to save time.
            const float t = (x - (5.5f + 0.59f * float(j))) / 0.08f;
            if (std::fabs(t) < 6.0f) y += (300.0f + 40.0f * float(j % 9)) * std::exp(-2.7725887f * t * t);
        }
        d.x.push_back(x);
        d.y.push_back(y + std::sqrt(y) * 0.3f * Unit_Normal(seed));
    }
    Peak_Search_Work w;
    const Search_Conditions c;
    const Search_Files files{".", "bench.dat", "XYSIGMA"};
    int found = 0;
    for (auto _ : state) {
        Detected_Points r;
        Search_Background_Peaks(w, c, d, 0.0f, 1.0e9f, " ", r, files);
        if (w.Err_Search) state.SkipWithError(w.Err_Search_Mess.c_str());
        found = r.np;
    }
    state.counters["peaks"] = double(found);
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_Search_Background_Peaks_100000)->Unit(benchmark::kMillisecond);

constexpr int Points = 5000, Peaks = 20;
constexpr float T0 = 5000.0f, Step = 4.0f;

// Fills the selection afresh, with the true values or with the start values of the fit. For j = 5
// the true position is 10500 and the start 10502; the true intensity is 90000 and the start 83700.
void Select_TOF(S_State& s, bool start) {
    Fit_Selection& f = s.fit;
    f = Fit_Selection{};
    f.Fit_D2TOF = 5000.0f;
    f.Fit_Shape = {start ? 0.055f : 0.06f, start ? 0.033f : 0.03f, 0.0f, start ? 27.0f : 30.0f, 5.0f, 0.0f};
    // The shape entries left fixed have the same value in both selections, so the offsets lie only
    // in what the fit may change.
    f.Fit_Shape_Refine = {1, 1, 0, 1, 0, 0};
    // Both limits fall midway between grid points, 5002 and 24994, so rounding cannot decide
    // whether a point is inside.
    f.x_ini = T0 + 0.5f * Step;
    f.x_fin = T0 + (float(Points) - 1.5f) * Step;
    f.Fit_Background_Count = f.Picked_Background_Count = 2;
    f.Fit_Background[0] = {f.x_ini, start ? 45.0f : 50.0f};
    f.Fit_Background[1] = {f.x_fin, start ? 85.0f : 80.0f};
    f.Fit_Background_Refine = {1, 1};
    f.Fit_Peak_Count = Peaks;
    for (int j = 0; j < Peaks; ++j) {
        Fit_Peak& p = f.Fit_Peaks[std::size_t(j)];
        p = Fit_Peak{};
        p.position = 6000.0f + 900.0f * float(j) + (start ? 2.0f * float(j % 3 - 1) : 0.0f);
        p.intensity = (40000.0f + 10000.0f * float(j % 7)) * (start ? 0.93f : 1.0f);
        p.refine = {1, 1, 0, 0, 0, 0};
    }
    f.Fit_Cycles = 3000;
}

// Makes slot 1 from the model itself: the state is filled from the true selection first, then
// evaluated at each point. It leaves the true values in the selection, so a caller must select the
// start values before fitting.
void TOF_Pattern(S_State& s) {
    s.store.nperfiles = 1;
    Diffraction_Pattern& d = s.store.Data(1);
    Init_Profile_Data(d);
    d.npts = Points;
    d.scattering_variable = "TOF";
    Select_TOF(s, false);
    Fill_Quentor_State(s);
    Peak_Fit_Work& w = s.peakfit;
    w.Nbac = 2;
    w.xb = {s.fit.x_ini, s.fit.x_fin};
    w.Dtt1 = s.fit.Fit_D2TOF;
    LSQ_State_Vector& v = s.fit.Fit_State;
    v.deriv.resize(std::size_t(v.np));
    std::uint32_t seed = 12345u;
    for (int i = 0; i < Points; ++i) {
        const float x = T0 + Step * float(i);
        float y = 0;
        Quentor_Model(w, i + 1, x, y, v, false);
        d.x.push_back(x);
        d.y.push_back(std::round(y + std::sqrt(y) * Unit_Normal(seed)));
        // Takes the count itself, which is the variance of a Poisson count, not its root; the
        // floor of 1 keeps it above zero.
        d.sigma.push_back(std::max(d.y.back(), 1.0f));
    }
    s.store.Info(1).file_name = "bench_tof.dat";
}

void BM_Run_Quentor_20_Peaks(benchmark::State& state) {
    Bench_Folder folder;
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    auto s = std::make_unique<S_State>();
    TOF_Pattern(*s);
    // An untouched copy, from which slot 1 is restored before each run.
    const Diffraction_Pattern data = s->store.Data(1);
    int free = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s->store.nperfiles = 1;
        Copy_Profile_Data(data, s->store.Data(1));
        // The previous run's selection and state are replaced, so each fit begins at the same
        // offsets; the selection comes first because the state is filled from it.
        Select_TOF(*s, true);
        Fill_Quentor_State(*s);
        kit.calls.clear();
        fs::remove("bench_tof.pik");
        state.ResumeTiming();
        bool error = false;
        Run_Quentor(kit, *s, error);
        free = s->fit.Fit_Conditions.nfree;
        if (error || !s->fit.Fit_Conditions.reached) state.SkipWithError("no convergence");
    }
    state.counters["parameters"] = double(s->fit.Fit_State.np);
    state.counters["refined"] = double(free);
    state.counters["chi2"] = double(s->peakfit.Fit_Chi2);
}
BENCHMARK(BM_Run_Quentor_20_Peaks)->Unit(benchmark::kMillisecond);

}  // namespace
