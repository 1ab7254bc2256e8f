// One mouse step of the 3D view on the Qt kit (offscreen): 20,000 points
// turned a step about y and drawn far to near with the axes and the lines
// of three reciprocal cells into a 1000 x 800 bitmap, copied to the window.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

#include "orvane/visualiser.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

void BM_Draw_Lattice_3D(benchmark::State& state) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Orvane::Visualiser v(kit);
    std::ostringstream console;
    v.console = &console;
    Orvane::Open_Main_Window(v);
    Orvane::Reset_Graphics(v);
    v.crystal.Num_Cells = 3;
    for (int c = 0; c < 3; ++c)
        LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f + c, 6.0f + c, 7.0f + c}, {90, 95.0f + c, 90}, v.crystal.Cells[c]);
    Orvane::Set_Cell_Axes(v);
    v.crystal.D_Min = 0.8f;
    const int n = int(state.range(0));
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1.2f, 1.2f), w(0, 1000);
    v.points.Num_Points = n;
    v.points.Point_Table.resize(n);
    for (auto& p : v.points.Point_Table) p = {u(gen), u(gen), u(gen), w(gen), 2.0f};
    v.points.Point_Visible.assign(n, true);
    for (int c = 0; c < 3; ++c) {
        v.view.Cell_Plot_Flags[c] = true;
        v.plot.Cell_Ranges[c] = {{{-6, 6}, {-6, 6}, {-6, 6}}};
    }
    v.view.Mode_3D = true;
    v.view.Show_Intensities = true;
    v.view.Mouse_Tool = {true, false, false, false};
    Orvane::Fit_Plot_To_Window(v);
    v.view.Plot_Bitmap = kit.Create_Image({1000, 800});
    v.view.Drag_Active = true;
    v.view.Drag_Code = 4;
    v.view.Drag_Start = {100, 100, 0, 0};
    LTCX_UI::Message m{LTCX_UI::Message_Type::Mouse_Move};
    bool right = true;
    for (auto _ : state) {
        // One pixel to the right or back: a turn about y and a redraw.
        const LTCX_UI::Point g = kit.State().Pixel_To_Graphics({right ? 101.5 : 100.5, 100.5}, kit.Window_Size(0));
        m.x = g.x, m.y = g.y;
        Orvane::Mouse_Move(v, m);
        right = !right;
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Draw_Lattice_3D)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
