// Reading and writing a control file of eight patterns with 300 background
// points each (about 2500 lines). The reading includes what every run does
// before its first line (reset and work arrays, small dimensions here).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_folder.hpp"
#include "control_file/control_file.hpp"
#include "control_file/kvc_fields.hpp"
#include "control_file/kvc_frame.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/message_hooks.hpp"
#include "state/run_state.hpp"

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Points is written three digits wide in the pattern lines, so it should stay below 1000 to keep
// their columns.
constexpr int Patterns = 8, Points = 300;

// The order of the blocks is the order the reader expects, with one line per pattern in most of
// them. The 8 x 300 background lines make up 2400 of the 2458.
std::string Control_File_Text() {
    std::string s = "Benchmark job\nNPATT  " + Fmt_I(Patterns, 5) + "      ";
    for (int n = 0; n < Patterns; ++n) s += " 1";
    s += "\nW_PAT";
    for (int n = 0; n < Patterns; ++n) s += " 1.0";
    s += "\n   1   0   0   0   0   0   0\n";
    for (int n = 0; n < Patterns; ++n) s += "   0   7 " + Fmt_I(Points, 3) + "   0   0   0   0   0   0   0   0   0   0   0\n";
    for (int n = 1; n <= Patterns; ++n) s += "bench" + std::to_string(n) + ".dat\n";
    s += "   0   1   0   0   0   0\n";
    for (int n = 0; n < Patterns; ++n) s += "   0   0   1   0   0   0   1   0   0   0   0\n";
    for (int n = 0; n < Patterns; ++n) s += " 1.54056 1.54439 0.5 40 8 0.8 0 0 0 0\nVARY backgd\n";
    s += " 10 0.1 1 1 1 1\n";
    for (int n = 0; n < Patterns; ++n) s += " 5.0 0.02 125.0 0 0\n";
    // Positions run from 5.0 to 5.0 + 0.4 x 299 = 124.6, just inside the 5.0 to 125.0 of the range
    // lines above.
    for (int n = 0; n < Patterns; ++n)
        for (int i = 0; i < Points; ++i) s += Fmt_F(5.0 + 0.4 * i, 12, 4) + Fmt_F(100.0 - 0.1 * i, 12, 4) + "   0.00\n";
    s += "       0\n";
    for (int n = 0; n < Patterns; ++n) s += "  0.01 0.0 0.0 0.0 0.0 0.0 1.54056 0.0 0\n";
    return s + "Phase\n!END-PHASE\n";
}

// Phases, atoms, profiles, soft constraints and the closing part are replaced by stubs, so the
// timings cover the rest of the control file.
struct Bench_Job {
    Korvel::Job_State job;
    std::string text = Control_File_Text();
    Bench_Job() {
        // Changes the working directory of the whole process. It has to come before any read, as
        // the control file gives its data files by bare name.
        Korvel::Bench::Enter_Bench_Folder("korvel_control_file_bench", Patterns);
        job.run.hooks = std::make_unique<Korvel::Recording_Hooks>();
        job.shell.CODEFIL[0] = "bench";
        Korvel::Kvc_Sections& s = job.kvc_sections;
        // Skips lines up to and including the end mark, or to the end of the text if there is
        // none. Without this the phase lines would be left for the next reader; the writing stub
        // below puts out the same two lines.
        s.READ_KVC_PHASE = [](Korvel::Job_State&, Korvel::Kvc_Lines& in, int) {
            std::string line;
            while (in.Raw(line) && line.rfind("!END-PHASE", 0) != 0) {}
        };
        s.READ_KVC_ATOMS = s.READ_KVC_PROFILE = s.READ_KVC_SOFT_CONSTRAINTS = [](Korvel::Job_State&, Korvel::Kvc_Lines&, int) {};
        s.READ_KVC_CLOSING = [](Korvel::Job_State&, Korvel::Kvc_Lines&) {};
        s.WRITE_KVC_PHASE = [](Korvel::Job_State&, std::ostream& out, int) { out << "Phase\n!END-PHASE\n"; };
        s.WRITE_KVC_CLOSING = [](Korvel::Job_State&, std::ostream&) {};
    }
    // A stream can be read through only once, so each call makes a new one; its copy of the text
    // is part of the timed work. Clearing pending keeps entries from piling up over the
    // iterations.
    void Read() {
        std::istringstream in(text);
        job.run.pending.clear();
        Korvel::Read_Kvc_Stream(job, in, "bench.kvc");
    }
};

std::int64_t Lines(const std::string& s) { return std::count(s.begin(), s.end(), '\n'); }

void BM_Read_Kvc(benchmark::State& state) {
    Bench_Job b;
    for (auto _ : state) {
        b.Read();
        // The outcome is looked up in the global reader state, since Read itself returns nothing.
        if (LTCX_String_Utilities::FindFMT_State.code != 0) state.SkipWithError("reading failed");
    }
    state.SetItemsProcessed(state.iterations() * Lines(b.text));
}
BENCHMARK(BM_Read_Kvc)->Unit(benchmark::kMillisecond);

// The line work alone: background-point lines through FindFMT and the
// formatted read, as the readers take them.
void BM_Kvc_Lines(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < Patterns * Points; ++i) text += Fmt_F(5.0 + 0.4 * i, 12, 4) + Fmt_F(100.0 - 0.1 * i, 12, 4) + "   0.00\n";
    float x = 0, y = 0, c = 0;
    for (auto _ : state) {
        std::istringstream in(text);
        Korvel::Kvc_Lines lines(in, "bench.kvc");
        // Resets the global reader state, so each pass over the 2400 lines starts alike.
        LTCX_String_Utilities::Init_FindFMT(0);
        // One format letter per variable; the loop ends at the first call that yields no further
        // line.
        while (lines.Items("fff", x, y, c)) {}
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * Patterns * Points);
}
BENCHMARK(BM_Kvc_Lines)->Unit(benchmark::kMillisecond);

void BM_Write_Kvc(benchmark::State& state) {
    Bench_Job b;
    b.Read();
    // Kept outside the loop because the rate is worked out from the lines actually written, which
    // need not be as many as were read.
    std::string written;
    for (auto _ : state) {
        std::ostringstream out;
        Korvel::Write_Kvc_Lines(b.job, out);
        written = out.str();
        benchmark::DoNotOptimize(written.data());
    }
    state.SetItemsProcessed(state.iterations() * Lines(written));
}
BENCHMARK(BM_Write_Kvc)->Unit(benchmark::kMillisecond);

// The fields of the control file's data lines, a row as a refined atom's
// lines give them: values the decimals hold, refined ones they cut, tiny
// ones they would show as zero (-1E-7, 4E-8), and one beyond the width.
void BM_Kvc_F_Row(benchmark::State& state) {
    // At five decimals 0.3979907 is cut to 0.39799, while 1.23456789e9 has ten digits before the
    // point and cannot fit nine columns.
    constexpr double row[10] = {0.5, 0.3979907, -1.0e-7, 0.0023000003, 4.0e-8, 1.23456789e9, 0.25, 1.0 / 12.0,
                                -3.0000003e-5, 90.0};
    std::string line;
    for (auto _ : state) {
        line.clear();
        for (double x : row) line += Korvel::Kvc_F(x, 9, 5);
        benchmark::DoNotOptimize(line.data());
    }
    // The 10 is the length of row; change both together.
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Kvc_F_Row);

}  // namespace
