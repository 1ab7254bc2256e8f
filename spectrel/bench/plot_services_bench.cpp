// The services that run on every profile plot and X-space change: the rows
// of a 100,000-point profile with 20,000 reflections in three phases, the
// change of 15 patterns of 50,000 points from 2theta to d and back, and the
// sort with companions of 100,000 keys.
#include <benchmark/benchmark.h>

#include <vector>

#include "spectrel/io/io.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Spectrel;

// Times three services: position_y3y4 on a profile with reflections, transf_x_space there and
// back, and classement_par_ordre_croissant on keys with companions. The first two work on Session
// slots that are filled once before the loop, so each pass goes on from the state the previous one
// left. The sort gets a fresh copy of its keys every time, since it would otherwise receive keys
// already in order.
void BM_Position_Y3Y4(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    const int n = 100000, nr = 20000;
    std::vector<float> x(n), obs(n), calc(n), xr(nr);
    for (int i = 0; i < n; ++i) x[std::size_t(i)] = 5 + 0.0015f * float(i), obs[std::size_t(i)] = 1000.0f + float(i % 97),
                                 calc[std::size_t(i)] = 990.0f + float(i % 89);
    for (int j = 0; j < nr; ++j) xr[std::size_t(j)] = 5 + 0.0075f * float(j);
    // Set_Slot counts slots from 1 while st.Y is indexed from 0, so the Y[2] read in the loop is
    // slot 3, filled with zeros here.
    Set_Slot(s, 1, x, obs), Set_Slot(s, 2, x, calc), Set_Slot(s, 3, x, std::vector<float>(std::size_t(n)));
    Set_Slot(s, 4, xr, std::vector<float>(std::size_t(nr)));
    s.st.H_ref.assign(std::size_t(nr), Reflection{});
    // The integer division cuts the reflections into three runs: j up to 6666 is phase 1, 6667 to
    // 13333 phase 2 and the rest phase 3.
    for (int j = 0; j < nr; ++j) s.st.H_ref[std::size_t(j)].phase = 1 + j * 3 / nr;
    s.st.nb_patterns = 4, s.st.prf_nb_phases = 3, s.st.Xmin = 20, s.st.Xmax = 120;
    s.st.excluded = {{30, 31}, {60, 62}}, s.st.nb_excluded = 2;
    for (auto _ : state) {
        position_y3y4(s);
        benchmark::DoNotOptimize(s.st.Y[2].data());
    }
}
BENCHMARK(BM_Position_Y3Y4)->Unit(benchmark::kMillisecond);

void BM_Transf_X_Space(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    const int np = 15, n = 50000;
    std::vector<float> x(n);
    // The grid runs from 5 to just under 155 and so stays clear of 0, where d has no finite value.
    for (int i = 0; i < n; ++i) x[std::size_t(i)] = 5 + 0.003f * float(i);
    for (int p = 1; p <= np; ++p) Set_Slot(s, p, x, std::vector<float>(std::size_t(n), 1.0f));
    s.st.nb_patterns = np, s.st.trace_pattern.assign(std::size_t(np), true);
    s.st.wavelength.assign(std::size_t(np), 1.5406);
    s.st.Xmin = x.front(), s.st.Xmax = x.back();
    for (auto _ : state) {
        transf_x_space(s, "2theta", "d");
        // Turning back within the same pass lets the next one start in 2theta again, apart from
        // float rounding.
        transf_x_space(s, "d", "2theta");
        benchmark::DoNotOptimize(s.st.X[0].data());
    }
}
BENCHMARK(BM_Transf_X_Space)->Unit(benchmark::kMillisecond);

void BM_Sort_With_Companions(benchmark::State& state) {
    const int n = 100000;
    std::vector<float> key0(n), values(n);
    std::vector<int> ids(n);
    // The largest product, 99999 * 7919, is about 792 million and fits an int. Only 10007
    // different keys are possible for 100,000 entries, so the sort also meets ties.
    for (int i = 0; i < n; ++i) key0[std::size_t(i)] = float((i * 7919) % 10007), ids[std::size_t(i)] = i;
    for (auto _ : state) {
        // The copy of the keys is kept out of the measured time; values and ids are not reset and
        // carry over from pass to pass.
        state.PauseTiming();
        std::vector<float> key = key0;
        state.ResumeTiming();
        classement_par_ordre_croissant(key, values, n, {}, std::span<int>(ids));
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(BM_Sort_With_Companions)->Unit(benchmark::kMillisecond);

}  // namespace
