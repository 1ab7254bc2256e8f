// A live-plot frame on the Qt backend: a 70,000-point pattern as markers and
// as a line, 20,000 reflection marks, axes and titles drawn into a
// 1600 x 1000 off-screen image, copied to a window and repainted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ui/qt/shared_kit.hpp"

using namespace LTCX_UI;

namespace {

// Parts of the frame, so a slow one shows: bit 1 markers, 2 line, 4 marks,
// 8 axes and titles; the copy to the window and its repaint always run.
enum Part { Markers = 1, Line = 2, Marks = 4, Frame = 8, Everything = 15 };

void BM_Live_Plot_Frame(benchmark::State& state) {
    const int parts = int(state.range(0));
    Qt_Kit& kit = Shared_Kit();
    kit.Open_Main_Window({"bench", 0.5, true, {}});
    const Window_Id w = kit.Open_Child_Window({"plot", 1600, 1000});
    const int n = 70000, marks = 20000;
    std::vector<float> x(n), y(n);
    for (int k = 0; k < n; ++k) {
        x[k] = 5.0f + 115.0f * k / (n - 1);
        y[k] = 100.0f + 900.0f * std::exp(-std::pow(std::fmod(x[k], 7.0f) - 3.5f, 2.0f) / 0.02f) +
               20.0f * std::sin(0.7f * k);
    }
    std::vector<Segment> ticks(marks);
    for (int k = 0; k < marks; ++k) {
        const double at = 5.0 + 115.0 * (k + 0.5) / marks;
        ticks[k] = {at, -40.0 - 10 * (k % 3), at, -70.0 - 10 * (k % 3)};
    }
    const Colour red = Colour_From_RGB(255), black = Colour_From_RGB(0);
    Image_Id image = 0;
    for (auto _ : state) {
        kit.Select_Window(w);
        kit.Set_Plot_Units(5, 120, -120, 1100);
        if (image) kit.Destroy_Image(image);
        image = kit.Create_Image({1600, 1000});
        kit.Select_Image(image);
        kit.Clear();
        if (parts & Markers) kit.Plot_Data({x, y, Plot_Style::Markers, red});
        if (parts & Line) kit.Plot_Data({x, y, Plot_Style::Lines, black});
        kit.Set_Colour_RGB(32768);
        if (parts & Marks) kit.Plot_Segments(ticks);
        kit.Set_Colour_RGB(0);
        if (parts & Frame) {
            kit.Plot_Axes({-120, 5, Axis_Style::Ticks_And_Numbers});
            kit.Axis_Titles("2Theta", "Intensity (arb. units)");
            kit.Plot_Title("Cycle:  1     Chi2:     1.234 bench.dat");
        }
        kit.Select_Window(w);
        kit.Copy_Image(image, w);
        kit.Process_Pending();  // the window repaints from the copied image
    }
    state.SetItemsProcessed(state.iterations() * (2 * n + marks));
    kit.Close();
}
BENCHMARK(BM_Live_Plot_Frame)
    ->ArgName("parts")
    ->Arg(Everything)
    ->Arg(0)
    ->Arg(Markers)
    ->Arg(Line)
    ->Arg(Marks)
    ->Arg(Frame)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
