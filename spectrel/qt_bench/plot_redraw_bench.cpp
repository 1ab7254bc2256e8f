// The redraw on the Qt kit in a 1600 x 1000 window: a profile of 100,000
// points with 20,000 reflections of three phases, and 15 patterns of 50,000
// points drawn as lines.
#include <benchmark/benchmark.h>

#include <cmath>

#include "spectrel/io/io.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

using Spectrel::Session;

// Shared set-up, called before either benchmark fills its slots or draws; the 32 trace flags cover
// the 15 patterns of the larger case.
void Open(Session& s) {
    s.kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
    s.st.file_read_ok = true;
    s.st.frame_width = 0.7;
    s.st.trace_pattern.assign(32, true);
}

// Filling the slots and styles stays outside the timed loop, so only the repeated dessin calls are
// measured.
void Profile_Redraw(benchmark::State& state) {
    Session s(LTCX_UI::Shared_Kit());
    Open(s);
    constexpr int n = 100000, nr = 20000;
    std::vector<float> x(n), obs(n), calc(n), dif(n);
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i)] = 10 + 0.0012f * float(i);
        // A peak of height 1000 every 500 points, centred on i = 250, 750 and so on, which makes
        // 200 peaks; ten points off a centre it has fallen to about 607.
        const double peak = 1000 * std::exp(-std::pow(std::fmod(i, 500.0) - 250, 2) / 200);
        calc[std::size_t(i)] = float(100 + peak);
        obs[std::size_t(i)] = float(100 + peak * 1.02 + 5 * std::sin(i));
        // Lowered by 300, the difference stays between about -305 and -275, well below the curves'
        // base near 100.
        dif[std::size_t(i)] = obs[std::size_t(i)] - calc[std::size_t(i)] - 300;
    }
    std::vector<float> rx(nr), ry(nr);
    s.st.H_ref.assign(nr, {});
    for (int j = 0; j < nr; ++j) {
        // Phases take turns, so j = 0, 1, 2, 3 gives 1, 2, 3, 1 and tick heights -100, -200, -300,
        // -100.
        const int phase = 1 + j % 3;
        // The product is a float before the division, so the ticks advance by 0.006 from 10 to
        // just under 130, the profile's own X range.
        rx[std::size_t(j)] = 10 + 120.0f * float(j) / nr;
        ry[std::size_t(j)] = -100.0f * float(phase);
        s.st.H_ref[std::size_t(j)].phase = phase;
    }
    Spectrel::Set_Slot(s, 1, x, obs);
    Spectrel::Set_Slot(s, 2, x, calc);
    Spectrel::Set_Slot(s, 3, x, dif);
    Spectrel::Set_Slot(s, 4, rx, ry);
    s.st.nb_patterns = s.st.nb_plotted = 4;
    s.st.prf_file_loaded = s.st.profile_loaded = true;
    s.st.PRF_pattern = {{255, 2, 1.5f, 0, 1}, {0, 0, 0, 1, 1}, {16711680, 0, 0, 1, 1}, {32768, 8, 3, 0, 1}};
    s.st.PRF_pattern.resize(16);
    s.st.pattern = {{255, 0, 0, 1, 1}, {32768, 0, 0, 1, 1}, {16711680, 0, 0, 1, 1}};
    s.st.pattern.resize(16);
    s.st.colored_tics = true;
    for (auto _ : state) Spectrel::dessin(s);
}
BENCHMARK(Profile_Redraw)->Unit(benchmark::kMillisecond);

void Patterns_As_Lines(benchmark::State& state) {
    Session s(LTCX_UI::Shared_Kit());
    Open(s);
    constexpr int n = 50000, np = 15;
    s.st.pattern.assign(16, {});
    for (int p = 1; p <= np; ++p) {
        std::vector<float> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[std::size_t(i)] = 0.002f * float(i);
            // Pattern 1 spans 10 to 90 and pattern 2 spans 60 to 140: neighbours overlap, which
            // gives the hiding case something to hide.
            y[std::size_t(i)] = float(p * 50 + 40 * std::sin(0.01 * i * p));
        }
        Spectrel::Set_Slot(s, p, x, y);
        // Slots count from 1 but styles from 0, hence p - 1.
        s.st.pattern[std::size_t(p - 1)] = {p * 4000, 0, 0, 1, 1};
    }
    s.st.nb_patterns = s.st.nb_plotted = np;
    s.st.hidden_parts = state.range(0) != 0;
    for (auto _ : state) Spectrel::dessin(s);
}
// 1: every part drawn; 0: each pattern hides what lies behind it.
BENCHMARK(Patterns_As_Lines)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
