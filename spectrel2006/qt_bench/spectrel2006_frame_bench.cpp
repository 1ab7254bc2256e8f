// A 640 x 256 detector frame drawn into the 1000 x 650 window of the 2D
// display on the Qt kit, in contour lines, the granulated and smooth fills and the
// custom bands.
#include <benchmark/benchmark.h>

#include <cmath>

#include "spectrel2006/detector/frame_plot.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

using namespace Spectrel2006;

void BM_Plot_Frame_2D(benchmark::State& state) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    LTCX_UI::Main_Window_Spec w;
    w.title = "Graphics in 2D";
    w.width = 1000;
    w.height = 650;
    kit.Open_Main_Window(w);
    auto s = std::make_unique<S_State>();
    Set_Default_Preferences(s->prefs);
    s->prefs.Contour_Type = int(state.range(0));
    Detector2D_State d;
    d.Det_NX = 640, d.Det_NY = 256;
    d.Image2D.resize(640 * 256);
    // Spots on a smooth background.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 640; ++x) {
            const double u = std::fmod(x, 64.0) - 32, v = std::fmod(y, 64.0) - 32;
            d.Image2D[std::size_t(y * 640 + x)] =
                float(20 + 0.1 * x + 1000 * std::exp(-(u * u + v * v) / 18));
        }
    for (auto _ : state) Plot_Frame_2D(kit, *s, d, 1, 640, 1, 256);
    kit.Close();
}
BENCHMARK(BM_Plot_Frame_2D)->Arg(1)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
