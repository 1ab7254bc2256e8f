// Draw_Map of a 256 x 256 section with 20 levels into a 1000 x 800 image of
// the Qt kit, line contours and filled contours (the kit's drawing counts,
// so it runs on the Qt kit when that is built, else on the recording kit).
#include <benchmark/benchmark.h>

#include <cmath>

#include "crystal/cell.hpp"
#include "jorren/jorren.hpp"
#include "ui/recording_kit.hpp"
#ifdef JORREN_QT
#include "ui/qt/shared_kit.hpp"
#endif

namespace {

LTCX_UI::Kit& Bench_Kit() {
#ifdef JORREN_QT
    return LTCX_UI::Shared_Kit();
#else
    static LTCX_UI::Recording_Kit kit;
    return kit;
#endif
}

void Draw(benchmark::State& state, int mode) {
    LTCX_UI::Kit& kit = Bench_Kit();
    Jorren::Jorren_State s(kit);
    const int n = 255;  // 256 points a side with the closing row
    s.map.nx = s.map.ny = n;
    s.map.nz = 2;
    Jorren::Allocate_Map_Arrays(s);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double x = double(i) / n, y = double(j) / n;
                s.map.rho[std::size_t(i + n * (j + n * k))] =
                    float(std::sin(6.2832 * 3 * x) * std::cos(6.2832 * 2 * y) + std::exp(-30 * ((x - 0.4) * (x - 0.4) + (y - 0.6) * (y - 0.6))));
            }
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 8, 6}, {90, 90, 90}, s.map.cell);
    for (std::size_t a = 0; a < 3; ++a) s.plot.limit_min[a] = 0.0f, s.plot.limit_max[a] = 1.0f;
    s.plot.limit_step = {1.0f / n, 1.0f / n, 0.5f};
    Jorren::Build_Plot_Map(s);
    s.map.map_loaded = true;
    kit.Open_Main_Window({"bench", 0.7, true, {}, 1000, 800});
    s.plot.mode = mode;
    s.plot.n_levels = 20;
    s.plot.bitmap = kit.Create_Image({1000, 800});
    for (auto _ : state) Jorren::Draw_Map(s);
    kit.Destroy_Image(s.plot.bitmap);
    kit.Close();
}

// The isosurface redraw during a mouse turn: a sphere whose mesh holds
// about 200,000 points, turned by 2 degrees and drawn each time.
void BM_IsoSurface_Turn(benchmark::State& state) {
    LTCX_UI::Kit& kit = Bench_Kit();
    Jorren::Jorren_State s(kit);
    const int n = 128;
    s.map.nx = s.map.ny = s.map.nz = n;
    Jorren::Allocate_Map_Arrays(s);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double x = double(i) / n - 0.5, y = double(j) / n - 0.5, z = double(k) / n - 0.5;
                s.map.rho[std::size_t(i + n * (j + n * k))] = float(std::exp(-(x * x + y * y + z * z) / 0.02));
            }
    LTCX_Crystal_Metrics::Set_Crystal_Cell({20, 20, 20}, {90, 90, 90}, s.map.cell);
    s.map.rho_mean = 0.0f;
    s.map.rho_sigma = 0.1f;
    s.plot.iso_sigma = 0.004f;  // level 0.0004: a sphere of radius 0.4 cells
    kit.Open_Main_Window({"bench", 0.7, true, {}, 1000, 800});
    s.plot.bitmap = kit.Create_Image({1000, 800});
    Jorren::Build_Iso_Mesh(s);
    state.counters["points"] = s.plot.mesh_count;
    for (auto _ : state) {
        Jorren::Rotate_Y(s, 2.0);
        Jorren::Draw_IsoSurface(s);
    }
    kit.Destroy_Image(s.plot.bitmap);
    kit.Close();
}

void BM_Draw_Map_Lines(benchmark::State& state) { Draw(state, 1); }
void BM_Draw_Map_Filled(benchmark::State& state) { Draw(state, 2); }

}  // namespace

BENCHMARK(BM_Draw_Map_Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw_Map_Filled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsoSurface_Turn)->Unit(benchmark::kMillisecond);
