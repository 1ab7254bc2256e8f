// The two kernels of numfetch: the VR3 frame integration (20 numors of 25
// frames, one thread) and the Z_hkl binning of 50 VR9 frames (8.2 million
// pixels), on 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <filesystem>
#include <sstream>

#include "numfetch/numfetch.hpp"
#include "numfetch/tests/synthetic_numors.hpp"
#include "numfetch/zhkl_volume.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Numfetch;

// Times two kernels on synthetic numors, so no measured data are needed. Each benchmark builds its
// input and sets the thread count before the timed loop, which leaves the kernel alone in the
// measurement. Vr3_Numors supplies the frames for the integration; the binning starts from a
// synthetic omega scan.
std::vector<Instrm::Powder_Numor> Vr3_Numors() {
    std::vector<Instrm::Powder_Numor> v(20);
    for (std::size_t a = 0; a < v.size(); ++a) {
        auto& r = v[a];
        r.N_Frames = 25;
        r.N_Pixels = 16384;
        r.Per_Frame_Values.Allocate(4, 25);
        r.Counts.Allocate(16384, 25);
        for (int f = 1; f <= 25; ++f) {
            r.Per_Frame_Values(2, f) = 1000;
            // Rises by 0.05 per frame, from 160 at frame 1 to 161.2 at frame 25.
            r.Per_Frame_Values(4, f) = 160.0f + 0.05f * float(f - 1);
            // A repeatable pattern from 0 to 499 that differs between pixels, frames and numors.
            for (int p = 1; p <= 16384; ++p) r.Counts(p, f) = float((p * 7 + f * 13 + int(a)) % 500);
        }
    }
    return v;
}

void BM_IntegrateVR3Frames(benchmark::State& state) {
    omp_set_num_threads(1);
    const auto num = Vr3_Numors();
    // A plain bool array, because std::vector<bool> packs its bits and cannot be viewed as a span
    // of bool.
    const std::unique_ptr<bool[]> active(new bool[num.size()]);
    for (std::size_t i = 0; i < num.size(); ++i) active[i] = true;
    std::array<bool, 129> excluded{};
    VR3_Detector_Tables tables;
    LTCX_Diffraction_Patterns::Diffraction_Pattern pat;
    std::ostringstream out;
    const auto file = LTCX_Testing::Process_Scratch() / "numfetch_bench_vr3.bin";
    for (auto _ : state) {
        Integrate_VR3_Frames(tables, num, int(num.size()), std::span<const bool>(active.get(), num.size()),
                             excluded, pat, {.percent = 100.0f, .image_file = file}, out);
        benchmark::DoNotOptimize(pat.y.data());
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_IntegrateVR3Frames)->Unit(benchmark::kMillisecond);

void BM_ZhklBinning(benchmark::State& state) {
    omp_set_num_threads(int(state.range(0)));
    std::vector<Instrm::SXTAL_Numor> num = {Numfetch_Test::Omega_Scan(true, 4711, 50, 20.0f, 0.2f)};
    // Replaces the scan's counts: 640 * 256 * 50 gives 8,192,000 pixels.
    for (int f = 1; f <= 50; ++f)
        for (int p = 1; p <= 640 * 256; ++p) num[0].Counts(p, f) = float(p % 97);
    std::array<float, 3> lo{}, hi{};
    Covered_HKL_Range(num, lo, hi);
    Zhkl_Grid g;
    g.Box = {lo, hi, {100, 100, 100}};
    for (auto _ : state) {
        Bin_Zhkl(num, g);
        benchmark::DoNotOptimize(g.Z.data());
    }
    // The thread count is process-wide, so it is raised again for whatever runs next.
    omp_set_num_threads(omp_get_num_procs());
}
// Wall-clock time is what shows the gain from 8 threads; CPU time would not.
BENCHMARK(BM_ZhklBinning)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
