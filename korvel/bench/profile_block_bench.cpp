// Reading and writing back a whole control file of two patterns and 16
// phases of 50 atoms (800 atoms), each phase with its two profile blocks
// and soft constraints. The reading includes the reset of the tables and
// the work arrays that every run does first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_folder.hpp"
#include "control_file/control_file.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

constexpr int Phases = 16, Atoms = 50;

// Returns the profile lines of one phase for one pattern. Only the pattern number and the cell
// lengths vary: phase 1 gets 4.1, 5.1 and 6.1, phase 16 gets 5.6, 6.6 and 7.6. The lengths are
// written 11 columns wide with six decimals, to line up with the angles that follow on the same
// line.
std::string Profile_Block(int phase, int pattern) {
    return "!-------> Profile Parameters for Pattern #  " + std::to_string(pattern) +
           "\n  0.1234E-01  0.50000  0.10000  0.00000  0.00000  0.00000       0\n"
           "     11.00     0.000     0.000     0.000     0.000     0.000\n"
           "   0.010000  -0.005000   0.003000   0.000000   0.020000   0.000000   0.000000    0\n"
           "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n" +
           Fmt_F(4.0 + 0.1 * phase, 11, 6) + Fmt_F(5.0 + 0.1 * phase, 11, 6) + Fmt_F(6.0 + 0.1 * phase, 11, 6) +
           "  90.000000  90.000000  90.000000\n"
           "   21.00000   31.00000   41.00000    0.00000    0.00000    0.00000\n"
           "  0.00000  0.00000  0.02000  0.01000  0.00000  0.00000\n     0.00     0.00     0.00     0.00     0.00     0.00\n"
           "   0.00000   0.00000   0.00000       0\n      0.00      0.00      0.00\n";
}

// Writes the file in the order it is read, so lines cannot be moved freely. Lines that exist once
// per pattern come from loops over n, and their number has to agree with the two patterns declared
// at the top, just as the phase loop has to agree with Phases.
std::string Control_File_Text() {
    std::string s = "Benchmark of whole phases\nNPATT   2  1 1\nW_PAT 1.0 1.0\n" + Fmt_I(Phases, 4) +
                    "   0   0   0   0   0   0\n";
    for (int n = 0; n < 2; ++n) s += "   0   5   2   0   0   0   0   0   0   0   0   0   0   0\n";
    s += "bench1.dat\nbench2.dat\n   0   1   0   0   0   0\n";
    for (int n = 0; n < 2; ++n) s += "   0   0   1   0   0   0   1   0   0   0   0\n";
    for (int n = 0; n < 2; ++n) s += " 1.54056 1.54439 0.5 40 8 0.8 0 0 0 0\n";
    s += " 10 0.1 1 1 1 1\n";
    for (int n = 0; n < 2; ++n) s += " 5.0 0.02 125.0 0 0\n";
    for (int n = 0; n < 2; ++n) s += "    5.0   100.0   0.0\n  125.0    90.0   0.0\n";
    s += "       0\n";
    for (int n = 0; n < 2; ++n) s += "  0.01 0.0 0.0 0.0 0.0 0.0 1.54056 0.0 0\n";
    for (int p = 1; p <= Phases; ++p) {
        s += "Phase " + std::to_string(p) + "\n" + Fmt_I(Atoms, 4) + "   2   0   0   0   0   0     100.000   0   1\n";
        s += "   0   0   0   1   0   0   0\n 1 1\n";
        for (int n = 0; n < 2; ++n) s += "   0   5   0   0   0\n  0.0 0.0 1.0 1.0 0.0 0.0 0.0\n";
        s += "P m m m\n";
        // Labels are O01 to O50, two digits with a leading zero. Atoms lie on a line from (0.01,
        // 0.495, 0.25) to (0.5, 0.25, 0.25), so no two share a position.
        for (int a = 1; a <= Atoms; ++a)
            s += "O" + Fmt_I(a, 2, 2) + "    O   " + Fmt_F(0.01 * a, 9, 5) + Fmt_F(0.5 - 0.005 * a, 9, 5) +
                 Fmt_F(0.25, 9, 5) + "  0.50000   1.00000   0   0   0    0\n      0.00  0.00  0.00  0.00  0.00\n";
        s += Profile_Block(p, 1) + Profile_Block(p, 2);
        // These constraints name atoms by the labels written above, so Atoms cannot go below 4.
        s += "O01    O02      1    0.00000    0.00000    0.00000    1.50000    0.01000\n"
             "O03    O04      1    0.00000    0.00000    0.00000    1.60000    0.00000\n";
    }
    return s + "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n  5.0 125.0 1\n";
}

struct Bench_Job {
    Korvel::Job_State job;
    std::string text = Control_File_Text();
    Bench_Job() {
        Korvel::Bench::Enter_Bench_Folder("korvel_profile_block_bench", 2);
        job.run.hooks = std::make_unique<Korvel::Recording_Hooks>();
        job.shell.CODEFIL[0] = "bench";
    }
    // Reads the text from memory into the same job each time. Pending entries are cleared first,
    // so that those of an earlier read do not count against this one. The error code is shared
    // state outside the job, so it is checked straight after the read.
    bool Read() {
        std::istringstream in(text);
        job.run.pending.clear();
        Korvel::Read_Kvc_Stream(job, in, "bench.kvc");
        return LTCX_String_Utilities::FindFMT_State.code == 0 && job.run.pending.empty();
    }
};

// Counts newline characters, so a last line without one would not be counted; the generated text
// ends with one.
std::int64_t Lines(const std::string& s) { return std::count(s.begin(), s.end(), '\n'); }

void BM_Read_Write_Whole_Kvc(benchmark::State& state) {
    Bench_Job b;
    std::string written;
    for (auto _ : state) {
        if (!b.Read()) {
            state.SkipWithError("reading failed");
            break;
        }
        // A new stream per iteration keeps the text to one file's length.
        std::ostringstream out;
        Korvel::Write_Kvc_Lines(b.job, out);
        written = out.str();
        benchmark::DoNotOptimize(written.data());
    }
    // The rate is in lines of the text read, not of the text written.
    state.SetItemsProcessed(state.iterations() * Lines(b.text));
    // Uses the atom count as read back from the file, 50 for phase 1, times 16, which gives 800.
    state.counters["atoms"] = double(b.job.phase.phase[0].Nat * Phases);
}
BENCHMARK(BM_Read_Write_Whole_Kvc)->Unit(benchmark::kMillisecond);

}  // namespace
