// Loading a large profile file of the refinement program: 100,000 points
// in the -3 form with 20,000 reflections in three phases.
#include <benchmark/benchmark.h>

#include <string>

#include "math/tests/process_scratch.hpp"
#include "patterns/tests/big_prf_file.hpp"
#include "spectrel/io/io.hpp"
#include "ui/recording_kit.hpp"

namespace {

// Times lecture_rietveld_file on a large profile file. Write_File puts the file in a scratch path,
// which the benchmark keeps in a static, so it is written once however often the function is
// entered. Every pass builds a new Session, whose cost is timed too, and checks the sizes of slots
// 1 and 4 after the read.
std::string Write_File() {
    const auto path = LTCX_Testing::Scratch_Path("spectrel_bench_prf3.prf");
    LTCX_Testing::Write_Big_Prf_File(path);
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
