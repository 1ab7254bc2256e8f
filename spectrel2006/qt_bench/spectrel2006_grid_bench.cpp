// The views of a series on the Qt kit, 1600 x 1000 pixels: 200 profiles of
// 5,000 points put on one grid, and that grid drawn as a smooth filled
// contour map and as a shaded surface.
#include <benchmark/benchmark.h>

#include <cmath>

#include "spectrel2006/plot/model3d.hpp"
#include "spectrel2006/plot/multi_grid.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

using namespace Spectrel2006;

// Input shared by the benchmarks below. The members are initialised in order before the
// constructor body runs, so the kit and the state exist when the window is opened and the profiles
// are filled.
struct Series {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    std::unique_ptr<S_State> s = std::make_unique<S_State>();
    Series() {
        LTCX_UI::Main_Window_Spec w;
        w.title = "bench";
        w.width = 1600;
        w.height = 1000;
        kit.Open_Main_Window(w);
        Set_Default_Preferences(s->prefs);
        s->plot.XSpace = "2theta";
        // Peaks that drift with the temperature over a sloping background.
        for (int k = 1; k <= 200; ++k) {
            // Profiles are numbered from 1, so k is both the slot and the temperature step: 11 for
            // the first, 210 for the last.
            Diffraction_Pattern& d = s->store.Data(k);
            d.x.resize(5000);
            d.y.resize(5000);
            d.temp_sample = float(10 + k);
            for (int i = 0; i < 5000; ++i) {
                // x rises from 5 to 129.975 in steps of 0.025, which is why the first and last
                // points serve as x_min and x_max below.
                const double x = 5 + 0.025 * i;
                d.x[std::size_t(i)] = float(x);
                double y = 100 + 0.5 * x;
                for (int p = 1; p <= 25; ++p) {
                    // The drift grows with both k and p: peak 10 of profile 100 is centred at 50 +
                    // 2 = 52. Peak 25 passes the end of x from profile 100 on (125 + 5 = 130),
                    // leaving only its tail there.
                    const double c = 5 * p + 0.002 * k * p, u = (x - c) / 0.08;
                    y += 5000.0 / p * std::exp(-0.5 * u * u);
                }
                d.y[std::size_t(i)] = float(y);
            }
            d.x_min = d.x.front();
            d.x_max = d.x.back();
        }
        s->store.nperfiles = 200;
    }
};

Series& Data() {
    // Built on the first call and kept until the program ends, so the filling is not timed, but
    // whatever one benchmark changes in the state is still there for the next.
    static Series d;
    return d;
}

void BM_Prepare_Grid_Multi(benchmark::State& state) {
    Series& b = Data();
    bool error = true;
    std::string message;
    for (auto _ : state) {
        // Arg 0 passes an empty scale and Arg 1 passes "log"; the label set after the loop follows
        // the same test.
        Prepare_Grid_Multi(*b.s, 0, 200, 1, 200, error, message, state.range(0) ? "log" : "");
        benchmark::DoNotOptimize(error);
    }
    state.SetLabel(state.range(0) ? "log" : "linear");
}
BENCHMARK(BM_Prepare_Grid_Multi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_plot_graph2dcontour(benchmark::State& state) {
    Series& b = Data();
    bool error = true;
    std::string message;
    // Prepared again outside the timed loop, so that only drawing is measured and a grid left by
    // an earlier benchmark is not relied on.
    Prepare_Grid_Multi(*b.s, 0, 200, 1, 200, error, message);
    b.s->prefs.Contour_Type = int(state.range(0));
    for (auto _ : state) plot_graph2dcontour(b.kit, *b.s, 0, 200, 1, 200);
}
// Smooth fill, custom granulated fill and fine contour lines.
BENCHMARK(BM_plot_graph2dcontour)->Arg(4)->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Plot_Graph3DSurf(benchmark::State& state) {
    Series& b = Data();
    bool error = true;
    std::string message;
    Prepare_Grid_Multi(*b.s, 0, 200, 1, 200, error, message);
    b.s->prefs.Surface_Type = 1;
    for (auto _ : state) Plot_Graph3DSurf(b.kit, *b.s, 20, 30);
}
BENCHMARK(BM_Plot_Graph3DSurf)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The model of the grid drawn by Gouraud shading into 800 x 600 pixels:
// one animation frame.
void BM_Model3D_Gouraud(benchmark::State& state) {
    Series& b = Data();
    bool error = true;
    std::string message;
    Prepare_Grid_Multi(*b.s, 0, 200, 1, 200, error, message);
    // The order matters: the model comes from the grid just prepared, and the list is compiled
    // from that model.
    Build_Surface_Model(*b.s);
    const LTCX_UI::List_Id list = b.kit.New_Model_List();
    LTCX_UI::Compile_Surface_Model(b.kit, b.s->model3d.Model, LTCX_UI::Render_Method::Gouraud, list);
    // Both positions must be set before the view is made from them; the view is then constant, so
    // each iteration draws the same frame.
    Set_View_Position(*b.s);
    Set_Light_Position(*b.s);
    const LTCX_UI::Image_Id image = b.kit.Create_Image({800, 600});
    b.kit.Select_Image(image);
    const auto& m = b.s->model3d;
    const LTCX_UI::View_3D v = LTCX_UI::Observer_View(m.View_Position, {0, 0, 0}, m.Light_Position, 2.2, 800, 600,
                                                      LTCX_UI::Render_Method::Gouraud, {0.75f, 0.75f, 0.75f, 1});
    for (auto _ : state) benchmark::DoNotOptimize(b.kit.Draw_Model_View(list, v));
    state.SetLabel(std::to_string(m.Model.facets.size()) + " facets");
}
BENCHMARK(BM_Model3D_Gouraud)->Unit(benchmark::kMillisecond);

}  // namespace
