// One pointer move over the plot on the Qt kit in a 1600 x 1000 window: a
// profile of 100,000 points with 20,000 reflections (read-out and
// reflection highlight), and one pattern of 100,000 points followed by the
// locked cursor. The moves alternate between two places so that every one
// erases a mark and draws another.
#include <benchmark/benchmark.h>

#include <cmath>

#include "spectrel/io/io.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

using Spectrel::Session;
constexpr int Points = 100000, Reflections = 20000;

LTCX_UI::Message Move_To(double x, double y) {
    LTCX_UI::Message m;
    m.type = LTCX_UI::Message_Type::Mouse_Move, m.x = x, m.y = y;
    return m;
}

void Profile(Session& s, bool with_ticks) {
    s.kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
    s.st.file_read_ok = true;
    s.st.frame_width = 0.7;
    s.st.trace_pattern.assign(32, true);
    std::vector<float> x(Points), obs(Points);
    for (int i = 0; i < Points; ++i) {
        x[std::size_t(i)] = 10 + 0.0012f * float(i);
        obs[std::size_t(i)] = float(100 + 1000 * std::exp(-std::pow(std::fmod(i, 500.0) - 250, 2) / 200));
    }
    Spectrel::Set_Slot(s, 1, x, obs);
    s.st.pattern.assign(16, {255, 2, 1.5f, 0, 1});
    s.st.PRF_pattern.assign(16, {32768, 8, 3.0f, 0, 1});
    s.st.cw_data = s.st.wavelength_from_file = true;
    s.st.wavelength.assign(8, 1.5406);
    if (with_ticks) {
        std::vector<float> rx(Reflections), ry(Reflections, -100.0f);
        s.st.H_ref.assign(Reflections, {});
        for (int j = 0; j < Reflections; ++j) rx[std::size_t(j)] = 10 + 120.0f * float(j) / Reflections;
        Spectrel::Set_Slot(s, 2, x, obs);
        Spectrel::Set_Slot(s, 3, x, obs);
        Spectrel::Set_Slot(s, 4, rx, ry);
        s.st.nb_patterns = s.st.nb_plotted = 4;
        s.st.prf_file_loaded = s.st.profile_loaded = true;
    } else {
        s.st.nb_patterns = s.st.nb_plotted = 1;
        s.st.current_pattern = 1;
        s.st.locked_cursor = true;
    }
    Spectrel::dessin(s);
}

void Moves(benchmark::State& state, bool with_ticks, bool zoomed = false) {
    Session s(LTCX_UI::Shared_Kit());
    Profile(s, with_ticks);
    if (zoomed) {
        // A tenth of the range: about 20 reflections under the cursor, not 200.
        s.plot.zoom_active = true;
        s.st.Xmin = 40, s.st.Xmax = 52;
        Spectrel::dessin(s);
    }
    // Over a tick (profile) or a point (locked cursor), at two places.
    const double y = with_ticks ? *Spectrel::get_coord_pixel(s, "Y", -100) : 0.5;
    const double xa = *Spectrel::get_coord_pixel(s, "X", zoomed ? 43 : 10 + 120.0 * 5000 / Reflections),
                 xb = *Spectrel::get_coord_pixel(s, "X", zoomed ? 49 : 10 + 120.0 * 15000 / Reflections);
    bool flip = false;
    for (auto _ : state) {
        Spectrel::Dispatch_Mouse(s, Move_To(flip ? xa : xb, y));
        flip = !flip;
    }
    if (s.plot.mouse.nb_highlighted == 0) state.SkipWithError("nothing highlighted");
}
void Move_Profile_Highlight(benchmark::State& state) { Moves(state, true); }
void Move_Profile_Highlight_Zoomed(benchmark::State& state) { Moves(state, true, true); }
void Move_Locked_Cursor(benchmark::State& state) { Moves(state, false); }
BENCHMARK(Move_Profile_Highlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(Move_Profile_Highlight_Zoomed)->Unit(benchmark::kMicrosecond);
BENCHMARK(Move_Locked_Cursor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
