// One pass of the fitter's models with derivatives: the constant-wavelength
// sum (30 doublets; argument 1 with the axial asymmetry, 0 without) and the
// time-of-flight sum (30 peaks; argument 1 with the Lorentzian part, 0
// without), each over 10,000 points with every parameter free.
#include <benchmark/benchmark.h>

#include <vector>

#include "math/profile_finger.hpp"
#include "spectrel/fitter/fitter.hpp"

namespace {

using namespace Spectrel;

// Times one evaluation of each profile sum, sum_pv_peaks and sum_jorgensen_vondreele_peaks, with
// derivatives at every point. Both benchmarks call set_nampar, write the parameters straight into
// vs.pv, set the codes, and then pass the values collected by Free along with a derivative array
// of the same length. The codes must be final before Free runs, because they decide how many
// entries there are.
constexpr int Points = 10000, Peaks = 30;

// Keeps the values whose code is not 0, in the order of vs.pv. An index in the result is therefore
// the rank among the free parameters: codes 1, 0, 1 give pv[0] and pv[2].
std::vector<float> Free(const LTCX_Optimization_LSQ::LSQ_State_Vector& vs) {
    std::vector<float> a;
    for (int j = 0; j < vs.np; ++j)
        if (vs.code[std::size_t(j)] != 0) a.push_back(vs.pv[std::size_t(j)]);
    return a;
}

void BM_Sum_Pv_Peaks(benchmark::State& state) {
    LTCX_PowderProfiles_Finger::Init_Prof_Val();
    Cw_Diffraction_Pv m;
    set_nampar(m, 2, Peaks);
    const float globals[9] = {0.5f, 0.02f, 0.02f, 0.02f, -0.01f, 0.01f, 0.002f, 0.3f, 0.001f};
    for (int j = 0; j < 9; ++j) m.vs.pv[std::size_t(j)] = globals[j];
    m.bg_pos[0] = 10.0f, m.bg_pos[1] = 110.0f;
    // Nine globals fill pv[0] to pv[8] and two background values follow, so the peaks start at 11
    // with four entries each: peak 0 at 11, peak 1 at 15.
    m.vs.pv[9] = 100.0f, m.vs.pv[10] = 60.0f;
    for (int k = 0; k < Peaks; ++k) {
        m.vs.pv[std::size_t(11 + 4 * k)] = 13.0f + 3.1f * float(k);
        m.vs.pv[std::size_t(12 + 4 * k)] = 500.0f + 10.0f * float(k);
    }
    for (int j = 0; j < m.vs.np; ++j) m.vs.code[std::size_t(j)] = 1;
    m.fit_mode = 1;
    m.lambda_ratio = 1.544390f / 1.540598f;
    m.asymmetry_active = state.range(0) != 0;
    std::vector<float> x(Points);
    for (int i = 0; i < Points; ++i) x[std::size_t(i)] = 10.0f + 0.01f * float(i);
    const std::vector<float> a = Free(m.vs);
    std::vector<float> der(a.size());
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < Points; ++i) {
            float y = 0.0f;
            sum_pv_peaks(m, i + 1, x[std::size_t(i)], y, a, der);
            // Both the value and a derivative flow into sum, which DoNotOptimize receives, so the
            // compiler cannot drop the calls.
            sum += y + der[0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Sum_Pv_Peaks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Sum_Jorgensen_Vondreele_Peaks(benchmark::State& state) {
    Tof_Diffraction m;
    set_nampar(m, 2, Peaks);
    m.Dtt1 = 10000.0f;
    const float globals[6] = {0.05f, 0.02f, 20.0f, 40.0f, 10.0f, 0.2f};
    for (int j = 0; j < 6; ++j) m.vs.pv[std::size_t(j)] = globals[j];
    m.bg_pos[0] = 5000.0f, m.bg_pos[1] = 35000.0f;
    m.vs.pv[6] = 50.0f, m.vs.pv[7] = 30.0f;
    for (int k = 0; k < Peaks; ++k) {
        // Six globals and two background values come first here, so the peaks start at 8 with six
        // entries each. The last one stands at 33550, still below the upper background point at
        // 35000.
        m.vs.pv[std::size_t(8 + 6 * k)] = 6000.0f + 950.0f * float(k);
        m.vs.pv[std::size_t(9 + 6 * k)] = 5000.0f;
    }
    for (int j = 0; j < m.vs.np; ++j) m.vs.code[std::size_t(j)] = 1;
    // Argument 0 sets pv[5] to zero and fixes it together with the last entry of every peak, at 13
    // + 6k. That takes 31 parameters out of a and der, so it has to happen before Free is called.
    if (state.range(0) == 0) {
        m.vs.pv[5] = 0.0f, m.vs.code[5] = 0;
        for (int k = 0; k < Peaks; ++k) m.vs.code[std::size_t(13 + 6 * k)] = 0;
    }
    std::vector<float> x(Points);
    for (int i = 0; i < Points; ++i) x[std::size_t(i)] = 5000.0f + 3.0f * float(i);
    const std::vector<float> a = Free(m.vs);
    std::vector<float> der(a.size());
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < Points; ++i) {
            float y = 0.0f;
            sum_jorgensen_vondreele_peaks(m, i + 1, x[std::size_t(i)], y, a, der);
            sum += y + der[0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Sum_Jorgensen_Vondreele_Peaks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
