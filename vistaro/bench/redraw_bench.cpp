// One frame of a 2,000-atom scene with 3,600 bonds into an 800 x 600
// view: fine quality (the resting view) and coarse (while dragging), with
// the threads set up as the viewer sets them (waiting threads sleep).
// Atoms on a 10 x 10 x 20 grid, 2 A apart along a and b and 2.5 A along c,
// so that one CONN rule bonds each to its neighbours in the ab planes.
#include <benchmark/benchmark.h>

#include "math/threads.hpp"
#include "ui/recording_kit.hpp"
#include "vistaro/view.hpp"

using namespace Vistaro;

namespace {
struct Big_Scene {
    LTCX_UI::Recording_Kit kit;
    Viewer_State s{kit};
    View_State v;
    Big_Scene() {
        kit.record_model_calls = false;
        LTCX_UI::Main_Window_Spec spec;
        spec.width = 800, spec.height = 600;
        kit.Open_Main_Window(spec);
        Init_View(s, v);
        v.view.draw_width = 800, v.view.draw_height = 600;
        Set_Cell(s, 20, 20, 50, 90, 90, 90);
        Set_Box_Limits(s, 0, 1, 0, 1, 0, 1);
        Reset_Scene_Group(s);
        int n = 0;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                for (int k = 0; k < 20; ++k)
                    Add_Atom(s, "C" + std::to_string(++n), "C",
                             {(i + 0.5f) / 10, (j + 0.5f) / 10, (k + 0.5f) / 20}, 0.5f, 1, false);
        Add_Bond_Rule(s, {.from = "C",
                          .to = "C",
                          .dmin = 0.5f,
                          .dmax = 2.1f,
                          .radius = 1,
                          .nodisplay = false,
                          .by_species = true});
        // A general orientation, so no row of the picture is special.
        s.view_quaternion = Quat_From_Axis(35, {1, 2, 0.5});
        v.view.rotation_matrix = Quat_To_Matrix(s.view_quaternion);
    }
};

void Run(benchmark::State& state, bool coarse) {
    Big_Scene b;
    if (coarse) Set_Coarse_Quality(b.s);
    LTCX_UI::View_Result r;
    for (auto _ : state) {
        r = Redraw_Scene(b.s, b.v);
        benchmark::DoNotOptimize(r.triangles);
    }
    std::size_t bonds = 0;  // a pair without a bond keeps one empty end
    for (const auto& seg : b.s.bond_rules[0].segments)
        for (const auto& e : seg.ends) bonds += e[0] != e[3] || e[1] != e[4] || e[2] != e[5];
    state.counters["spheres"] = double(r.spheres);
    state.counters["bonds"] = double(bonds);
    state.counters["triangles"] = double(r.triangles);
}
}  // namespace

static void BM_Redraw_Fine(benchmark::State& state) { Run(state, false); }
static void BM_Redraw_Coarse(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_Redraw_Fine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw_Coarse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
