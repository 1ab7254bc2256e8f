// A 100,000-point x y sigma file opened into the store through the data-file
// command's loader, and the first redraw of the plot (recording kit); the
// profile-file reader on kv2k's layout of as many points.
#include <benchmark/benchmark.h>

#include <cstdio>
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

// A kv2k profile file in the -3 form: 100,000 points (every field read
// and checked) with 20,000 reflections of three phases beside them.
void BM_Read_Prf_File(benchmark::State& state) {
    const fs::path file = LTCX_Testing::Scratch_Path("spectrel2006_io_bench_prf3.prf");
    const int npts = 100000, nr = 20000;
    {
        std::ofstream out(file);
        out << "Bench  CELL: 4.75 4.75 12.99   SPGR: R -3 c\n";
        char line[256];
        std::snprintf(line, sizeof line, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", 3, npts, 1.5406, 1.5444, 0.01,
                      0.002, 0.003, 0);
        out << line << " 7000 7000 6000    0    0    0    0\n";
        out << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
        for (int i = 0; i < npts; ++i) {
            const int n = std::snprintf(line, sizeof line, "%12.4f\t%8.2f\t%8.2f\t%8.2f\t%8.2f", 5 + 0.0015 * i,
                                        1000.0 + i % 97, 990.0 + i % 89, -200.0, 50.0);
            if (i < nr)
                std::snprintf(line + n, sizeof line - std::size_t(n), "\t%12.4f\t%8d\t(%3d%3d%3d)\t%3d%3d",
                              5 + 0.0075 * i, -20 * ((i < 7000 ? 0 : i < 14000 ? 1 : 2) + 1), i % 7, i % 5, i % 3, 0, 1);
            out << line << '\n';
        }
    }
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
