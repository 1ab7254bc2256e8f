// The group test of a cubic run on 20,000 single-crystal reflections
// (I a -3 d absences), and the whole run with its report and Info Window.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "crystal/reflections.hpp"
#include "sievra/sievra.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Sievra;

// The fixed seed gives the benchmarks the same list each time. Indices are drawn with replacement,
// so repeated triples can occur and are kept.
Sievra_Reflections Cubic_Data() {
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("I a -3 d", g);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> idx(-25, 25);
    std::uniform_real_distribution<float> u(100, 1000);
    Sievra_Reflections r;
    r.Reserve(20000);
    while (r.count < 20000) {
        const std::array<int, 3> h{idx(rng), idx(rng), idx(rng)};
        const bool absent = LTCX_Reflections_Utilities::Hkl_Absenti(h, g);
        // Observed intensities start at 100 and the largest is at most 1000, so a 3 % threshold
        // (30 at most) lies between them and the 0.2 of the absences.
        const float I = absent ? 0.2f : u(rng);
        r.Add(h, I, 1.0f);
        // Add does not maintain the largest intensity, and the threshold is taken from it.
        r.largest = std::max(r.largest, I);
    }
    return r;
}

void BM_Test_Cubic_Groups(benchmark::State& state) {
    // Filled here because Test_Space_Groups would otherwise fill an empty table inside the timed
    // loop.
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    Sievra_Settings st;
    Sievra_Reflections r = Cubic_Data();
    Mark_Good_Reflections(st, r, nullptr);
    Group_Candidates c;
    for (auto _ : state) {
        Test_Space_Groups(st, r, 0.03f * r.largest, 554, 612, c);
        benchmark::DoNotOptimize(c.list.data());
    }
    state.counters["candidates"] = double(c.list.size());
}
BENCHMARK(BM_Test_Cubic_Groups)->Unit(benchmark::kMillisecond);

void BM_Check_Space_Groups_Cubic(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = LTCX_Testing::Process_Scratch() / "sievra_bench";
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    // The run opens cubic.hkl and names its report cubic.spg relative to the current folder.
    fs::current_path(dir);
    {
        const Sievra_Reflections r = Cubic_Data();
        // The stream closes at the end of this block, so the data is on file before the first run
        // reads it.
        std::ofstream f("cubic.hkl");
        for (int i = 0; i < r.count; ++i)
            f << r.hkl[std::size_t(i)][0] << ' ' << r.hkl[std::size_t(i)][1] << ' ' << r.hkl[std::size_t(i)][2] << ' '
              << r.intensity[std::size_t(i)] << " 1\n";
    }
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    for (auto _ : state) {
        LTCX_UI::Recording_Kit kit;
        Sievra_State s;
        s.settings.reflection_file = "cubic.hkl";
        s.settings.code = "cubic";
        s.settings.format_code = 1;
        s.settings.crystal_system = 'C';
        Check_Space_Groups(kit, s);
    }
    // The folder is left before it is removed, as some platforms refuse to delete the current one.
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_Check_Space_Groups_Cubic)->Unit(benchmark::kMillisecond);

}  // namespace
