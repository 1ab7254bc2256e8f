// Building every list of a 300-atom P1 scene (a = 20 A): atoms, two CONN
// rules, polyhedra around one kind, in a 2 x 2 x 2 box.
#include <benchmark/benchmark.h>

#include <random>

#include "ui/recording_kit.hpp"
#include "vistaro/scene.hpp"

using namespace Vistaro;

static void BM_Scene_All_Lists(benchmark::State& state) {
    std::mt19937 rng(300);
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<Vec3f> pos(300);
    for (auto& p : pos) p = {u(rng), u(rng), u(rng)};
    // One kit and scene for the run, as in the viewer, where reading a file
    // empties the scene and builds every list anew in the same kit.
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    Viewer_State s(kit);
    for (auto _ : state) {
        Clear_Scene(s);
        Set_Cell(s, 20, 20, 20, 90, 90, 90);
        Set_Box_Limits(s, 0, 2, 0, 2, 0, 2);
        Reset_Scene_Group(s);
        for (int k = 0; k < 300; ++k)
            Add_Atom(s, k < 60 ? "Si" + std::to_string(k) : "O" + std::to_string(k), k < 60 ? "Si" : "O", pos[k],
                     0.5f, 1, false);
        Add_Bond_Rule(s, {.from = "Si",
                          .to = "O",
                          .dmin = 0.5f,
                          .dmax = 3.5f,
                          .radius = 1,
                          .nodisplay = false,
                          .by_species = true});
        Add_Bond_Rule(s, {.from = "O",
                          .to = "O",
                          .dmin = 0.5f,
                          .dmax = 2.5f,
                          .radius = 1,
                          .nodisplay = false,
                          .by_species = true});
        for (int k = 0; k < 60; ++k) Add_Poly_Rule(s, "Si" + std::to_string(k), false);
        benchmark::DoNotOptimize(s.poly_rules.size());
    }
}
BENCHMARK(BM_Scene_All_Lists)->Unit(benchmark::kMillisecond);
