// A 100,000-point x y sigma file opened into the store through the data-file
// command's loader, and the first redraw of the plot (recording kit); the
// profile-file reader on kv2k's layout of as many points.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "spectrel2006/io/io.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"
#include "patterns/tests/big_prf_file.hpp"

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

// A kv2k profile file in the -3 form: 100,000 points (every field read
// and checked) with 20,000 reflections of three phases beside them.
void BM_Read_Prf_File(benchmark::State& state) {
    const fs::path file = LTCX_Testing::Scratch_Path("spectrel2006_io_bench_prf3.prf");
    const int npts = LTCX_Testing::Big_Prf_Points, nr = LTCX_Testing::Big_Prf_Reflections;
    LTCX_Testing::Write_Big_Prf_File(file);
    S_State s;
    s.config.Sep = "/";
    for (auto _ : state) {
        Diffraction_Pattern d;
        Profile_Info info;
        int status = -1;
        std::string message;
        Read_Prf_File(s, file.string(), d, info, status, message);
        if (status != 0 || d.npts != npts || info.nrefl != nr) state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(d.y.data());
    }
    state.SetItemsProcessed(state.iterations() * npts);
    fs::remove(file);
}
BENCHMARK(BM_Read_Prf_File)->Unit(benchmark::kMillisecond);

}  // namespace
