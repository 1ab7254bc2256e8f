// The calculations on whole patterns: the Fourier filter of 50,000 points,
// the difference of two 50,000-point patterns of which one lacks points,
// the sum of three, and the hkl list of a large triclinic cell.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "math/tests/process_scratch.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Spectrel;

// Times four whole-pattern calculations on synthetic data: smooft, soustraction, addition and
// Generate_Hkl_Lists. Each benchmark builds its own Session on a Recording_Kit and prepares its
// inputs before the timed loop, through Plotted for the sum and the difference. Those two write
// their result to the slot after the last pattern and leave nb_patterns alone, so repeated passes
// work on the same inputs.
std::vector<float> Peaks(int n) {
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) y[std::size_t(i)] = 100 + 50 * std::sin(0.01f * float(i)) + float(i % 13);
    return y;
}

// Loads slot p, counted from 1, and sets the flag by which the sum and the difference choose their
// inputs. The flags, the file records and nb_patterns only grow, so a later call with a smaller p
// keeps the higher slots.
void Plotted(Session& s, int p, std::vector<float> x, std::vector<float> y) {
    s.st.X_Of(p) = std::move(x), s.st.Y_Of(p) = std::move(y);
    s.st.trace_pattern.resize(std::size_t(std::max<int>(p, int(s.st.trace_pattern.size()))), false);
    s.st.trace_pattern[std::size_t(p - 1)] = true;
    s.st.data_file.resize(std::max(s.st.data_file.size(), std::size_t(p)));
    s.st.nb_patterns = std::max(s.st.nb_patterns, p);
}

void BM_Smooft(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    const int n = int(state.range(0)), window = 30;
    const std::vector<float> y = Peaks(n);
    // m becomes the first power of two that holds 2n values plus twice the window: n = 5000 needs
    // 10060 and gets 16384, n = 50000 needs 100060 and gets 131072.
    int m = 2;
    while (m < 2 * n + 2 * window) m *= 2;
    std::vector<float> work(static_cast<std::size_t>(m));
    for (auto _ : state) {
        // The array is refilled on each pass, so that none starts from what smooft left in it; the
        // refill is part of the measured time.
        std::fill(work.begin(), work.end(), 0.0f);
        std::copy(y.begin(), y.end(), work.begin());
        benchmark::DoNotOptimize(smooft(s, work, 2 * n, float(window), m));
    }
}
BENCHMARK(BM_Smooft)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Difference(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    const int n = 50000;
    std::vector<float> xa(static_cast<std::size_t>(n)), xb;
    for (int i = 0; i < n; ++i) {
        xa[std::size_t(i)] = 5 + 0.002f * float(i);
        // Points 50, 151, 252 and so on are dropped. The shift of 0.0001 stays below a quarter of
        // the 0.002 step, the tolerance of soustraction, so the other points still find their
        // partners, but after the first gap no longer at the same index.
        if (i % 101 != 50) xb.push_back(xa[std::size_t(i)] + 0.0001f);  // b lacks one point in a hundred
    }
    Plotted(s, 1, xa, Peaks(n));
    Plotted(s, 2, xb, Peaks(int(xb.size())));
    for (auto _ : state) {
        soustraction(s, "CMD");
        benchmark::DoNotOptimize(s.st.Y_Of(3).data());
    }
}
BENCHMARK(BM_Difference)->Unit(benchmark::kMillisecond);

void BM_Addition(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    const int n = 50000;
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[std::size_t(i)] = 5 + 0.002f * float(i);
    for (int p = 1; p <= 3; ++p) Plotted(s, p, x, Peaks(n));
    for (auto _ : state) {
        addition(s);
        benchmark::DoNotOptimize(s.st.Y_Of(4).data());
    }
}
BENCHMARK(BM_Addition)->Unit(benchmark::kMillisecond);

void BM_Hkl_Generation(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    const std::filesystem::path dir = LTCX_Testing::Scratch_Path("spectrel_calc_bench");
    std::filesystem::create_directories(dir);
    s.st.working_directory = dir.string();
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    h.spg_number = 2, h.spg_symbol = "P -1";
    h.cell_lengths = {12.1f, 14.3f, 16.7f}, h.cell_angles = {81, 95, 104};
    h.wavelength = 1.5406f, h.two_theta_min = 0, h.two_theta_max = 120;
    for (auto _ : state) benchmark::DoNotOptimize(Generate_Hkl_Lists(s));
    state.counters["reflections"] = h.num_ref;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Hkl_Generation)->Unit(benchmark::kMillisecond);

}  // namespace

