// A 100,000-point x y sigma file opened into the store through the data-file
// command's loader, and the first redraw of the plot (recording kit).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "spectrel2006/io/io.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Spectrel2006;
namespace fs = std::filesystem;

void BM_Open_Data_File_And_Redraw(benchmark::State& state) {
    const int points = int(state.range(0));
    const fs::path root = LTCX_Testing::Scratch_Path("spectrel2006_io_bench");
    fs::create_directories(root / "home" / ".kvs");
    const fs::path file = root / "big.xye";
    {
        std::ofstream out(file);
        out << "Simulated pattern\n";
        for (int i = 0; i < points; ++i) out << 5.0 + 0.001 * i << ' ' << 1000 + (i * 37) % 500 << " 31.6\n";
    }
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    S_State s;
    s.env.home = (root / "home").string();
    s.env.korvel = root.string();
    std::vector<std::string> args;
    Start_Spectrel2006(kit, args, s);
    for (auto _ : state) {
        state.PauseTiming();
        Close_All_Profiles(kit, s);
        Set_Mode_None(kit, s);
        kit.calls.clear();
        kit.files_choices.push_back({true, {file.string()}});
        state.ResumeTiming();
        Open_Data_Files(kit, s);
        Plot_ReMake(kit, s);
        benchmark::DoNotOptimize(s.store.Data(1).y.data());
    }
    if (s.store.nperfiles != 1 || s.store.Data(1).npts != points) state.SkipWithError("the file was not loaded");
    state.SetItemsProcessed(state.iterations() * points);
    fs::remove_all(root);
}
BENCHMARK(BM_Open_Data_File_And_Redraw)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
