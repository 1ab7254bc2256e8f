// Loading a large profile file of the refinement program: 100,000 points
// in the -3 form with 20,000 reflections in three phases.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "math/tests/process_scratch.hpp"
#include "spectrel/io/io.hpp"
#include "ui/recording_kit.hpp"

namespace {

std::string Write_File() {
    const auto path = LTCX_Testing::Scratch_Path("spectrel_bench_prf3.prf");
    std::ofstream out(path);
    const int npts = 100000, nr = 20000;
    out << "Bench  CELL: 4.75 4.75 12.99   SPGR: R -3 c\n";
    char line[256];
    std::snprintf(line, sizeof line, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", 3, npts, 1.5406, 1.5444, 0.01,
                  0.002, 0.003, 0);
    out << line << " 7000 7000 6000    0    0    0    0\n";
    out << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
    for (int i = 0; i < npts; ++i) {
        const double x = 5 + 0.0015 * i;
        int n = std::snprintf(line, sizeof line, "%12.4f\t%8.2f\t%8.2f\t%8.2f\t%8.2f", x, 1000.0 + i % 97,
                              990.0 + i % 89, -200.0, 50.0);
        if (i < nr) {
            const int phase = i < 7000 ? 0 : i < 14000 ? 1 : 2;
            std::snprintf(line + n, sizeof line - std::size_t(n), "\t%12.4f\t%8d\t(%3d%3d%3d)\t%3d%3d", 5 + 0.0075 * i,
                          -20 * (phase + 1), i % 7, i % 5, i % 3, 0, 1);
        }
        out << line << '\n';
    }
    return path.string();
}

void BM_Lecture_Rietveld_File(benchmark::State& state) {
    static const std::string file = Write_File();
    LTCX_UI::Recording_Kit kit;
    for (auto _ : state) {
        Spectrel::Session s(kit);
        s.st.command_line_mode = true;
        s.st.file_name = file;
        s.st.format_number = 101;
        Spectrel::lecture_rietveld_file(s);
        if (!s.st.read_ok || s.st.X[0].size() != 100000 || s.st.X[3].size() != 20000) state.SkipWithError("not read");
        benchmark::DoNotOptimize(s.st.X[0].data());
    }
}
BENCHMARK(BM_Lecture_Rietveld_File)->Unit(benchmark::kMillisecond);

}  // namespace
