// The set-up kernels of the data subsystem: reading a 70,000-point x, y,
// sigma file, an XRDML file of one 70,000-point scan and a GSAS file of
// three 20,000-channel banks (one per pattern), and generating the reflection list of a P1 phase
// (a = b = c = 12 A, two wavelengths, 2theta to 120 degrees) with its
// set-up and sort.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "crystal/cell.hpp"
#include "data/data.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

// Shared by the XY and XRDML benchmarks: at 0.002 degrees a step from 5, the last of these points
// lies at 144.998.
constexpr int Points = 70000;

// Makes a scratch folder the current one for its lifetime, so that the benchmarks can write and
// read by bare file name. The old path is captured by a member initialiser, before the constructor
// body changes folder. The current folder belongs to the whole process, so two of these must not
// overlap on different threads.
struct Scratch {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir = LTCX_Testing::Process_Scratch() / "korvel_data_bench";
    Scratch() {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~Scratch() {
        // The process leaves the folder before deleting it, because some systems refuse to remove
        // a current folder.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

// A job of `patterns` patterns of `points` points each, reading from the scratch folder.
Korvel::Job_State& Reading_Job(Korvel::Job_State& job, int patterns, int points) {
    // Entry 0 names the job itself; the callers fill entries 1 and up, one per pattern. The caller
    // keeps ownership of the job, and the reference returned is the one passed in.
    job.shell.CODEFIL[0] = "bench";
    job.dims.NumPATT = patterns;
    job.dims.MaxPOINT = points;
    job.dims.MaxREFLX = 100;
    job.dims.MaxOVERL = 100;
    job.dims.MaxPARAM = 50;
    Korvel::ALLOCATE_WORK_ARRAYS(job);
    return job;
}

void BM_ReadPatternData_XYSigma(benchmark::State& state) {
    Scratch scratch;
    {
        // The inner block closes the stream, so the whole file is flushed before the timed loop
        // reads it.
        std::ofstream f("bench.xy");
        f << "XYDATA\nh1\nh2\nh3\nh4\nh5\n";
        char line[80];
        for (int i = 0; i < Points; ++i) {
            // A Gaussian peak of 900 at 40 degrees on a level of 100. Sigma is the square root of
            // y, so it runs from 10 on the level to about 31.623 at the top.
            const double x = 5.0 + 0.002 * i, y = 100.0 + 900.0 * std::exp(-std::pow((x - 40.0) / 0.1, 2));
            std::snprintf(line, sizeof line, "%10.4f %12.3f %9.3f\n", x, y, std::sqrt(y));
            f << line;
        }
    }
    Korvel::Job_State job;
    Reading_Job(job, 1, Points);
    // The shell entries are indexed by pattern number from 1, while patt.pattern counts from 0;
    // both lines below and this one describe pattern 1.
    job.shell.CODEFIL[1] = "bench";
    job.shell.DATA_EXT[1] = ".xy";
    job.patt.pattern[0].Ins = 10;
    for (auto _ : state) {
        Korvel::READ_PATTERN_DATA(job, 1);
        benchmark::DoNotOptimize(job.setup.pattern[0].NPTS);
    }
    state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_ReadPatternData_XYSigma)->Unit(benchmark::kMillisecond);

void BM_ReadPatternData_Xrdml(benchmark::State& state) {
    Scratch scratch;
    {
        std::ofstream f("bench.xrdml");
        // Only the two end positions are written, so the step has to follow from the number of
        // intensities: 140 / 69999, about 0.002 degrees.
        f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements>\n<xrdMeasurement>\n<scan>\n"
             "<dataPoints>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>5.0</startPosition>\n"
             "<endPosition>145.0</endPosition>\n</positions>\n<intensities unit=\"counts\">";
        for (int i = 0; i < Points; ++i) {
            const double x = 5.0 + 0.002 * i;
            // The blank goes before each value but the first, and the counts are cut to whole
            // numbers, all on one long line.
            f << (i ? " " : "") << int(100.0 + 900.0 * std::exp(-std::pow((x - 40.0) / 0.1, 2)));
        }
        f << "</intensities>\n</dataPoints>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
    }
    Korvel::Job_State job;
    Reading_Job(job, 1, Points);
    job.shell.CODEFIL[1] = "bench";
    job.shell.DATA_EXT[1] = ".xrdml";
    job.patt.pattern[0].Ins = 13;
    for (auto _ : state) {
        Korvel::READ_PATTERN_DATA(job, 1);
        benchmark::DoNotOptimize(job.setup.pattern[0].NPTS);
    }
    // Reports the points held after the last read, which shows whether the whole scan was taken
    // in.
    state.counters["points"] = job.setup.pattern[0].NPTS;
    state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_ReadPatternData_Xrdml)->Unit(benchmark::kMillisecond);

void BM_ReadPatternData_GsasThreeBanks(benchmark::State& state) {
    constexpr int Channels = 20000;
    Scratch scratch;
    {
        std::ofstream f("bench.gsa");
        f << "Three banks of 20000 channels\n";
        char pair[16];
        for (int b = 1; b <= 3; ++b) {
            // Ten channels go on a line, so the 20000 channels of a bank fill the 2000 lines given
            // in its header.
            f << "BANK " << b << " " << Channels << " " << Channels / 10 << " CONST 500 2 0 0\n";
            for (int i = 0; i < Channels; ++i) {
                const double x = 5.0 + 0.02 * i;
                // Each pair is 8 characters wide, so ten make a line of 80. Counts stay between
                // 100 and 1000 and fit the six-character field; x only shapes the peak and is not
                // written.
                std::snprintf(pair, sizeof pair, "%2d%6d", 1 + i % 3, int(100.0 + 900.0 * std::exp(-std::pow((x - 40.0) / 0.1, 2))));
                // The line ends after every tenth pair. Channels must stay a multiple of 10, or
                // the next BANK header would start in the middle of a line.
                f << pair << (i % 10 == 9 ? "\n" : "");
            }
        }
    }
    Korvel::Job_State job;
    Reading_Job(job, 3, Channels);
    // All three patterns name the same file, so the pattern number is what tells the reads apart.
    for (int n = 1; n <= 3; ++n) {
        job.shell.CODEFIL[std::size_t(n)] = "bench";
        job.shell.DATA_EXT[std::size_t(n)] = ".gsa";
        job.patt.pattern[std::size_t(n - 1)].Ins = 12;
    }
    for (auto _ : state) {
        for (int n = 1; n <= 3; ++n) Korvel::READ_PATTERN_DATA(job, n);
        benchmark::DoNotOptimize(job.setup.pattern[2].NPTS);
    }
    state.counters["points"] = job.setup.pattern[0].NPTS + job.setup.pattern[1].NPTS + job.setup.pattern[2].NPTS;
    state.SetItemsProcessed(state.iterations() * 3 * Channels);
}
BENCHMARK(BM_ReadPatternData_GsasThreeBanks)->Unit(benchmark::kMillisecond);

void BM_GenerateHklLaue_P1(benchmark::State& state) {
    Korvel::Job_State job;
    job.dims.MaxPOINT = 100;
    // Half the reciprocal sphere out to 120 degrees holds about 5,100 nodes for this cell. Even
    // twice that, for the second wavelength, is far below this limit.
    job.dims.MaxREFLX = 40000;
    job.dims.MaxOVERL = 100;
    job.dims.MaxPARAM = 50;
    Korvel::ALLOCATE_WORK_ARRAYS(job);
    Korvel::Pattern_Entry& p = job.patt.pattern[0];
    p.Uni = 0;
    p.Job = 0;
    p.Lambda1 = 1.5406f;
    p.Lambda2 = 1.5443f;
    p.Ratio = 0.5f;
    p.Thmin = 5.0f;
    p.Thmax = 120.0f;
    p.Step = 0.02f;
    auto& c = job.crystal.phase[0];
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", c.SpG);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({12, 12, 12}, {90, 90, 90}, c.Cell);
    job.stfac.phase[0].Jbt = 2;
    job.phase.phase[0].Nat = 0;
    job.phase.In_Pattern(1, 1).Npr = 7;
    const float a = 1.0f / 144.0f;
    // These slots hold 1/a² for the 12 A edge, 1/144, and must agree with the cell set above; a
    // change of edge has to be made in both places.
    for (int s = 6; s <= 8; ++s) job.phase_params.value[Korvel::Phase_Params::Index(1, s, 1)] = a;
    int count = 0;
    for (auto _ : state) {
        // The count is kept in the job, so it is put back to zero to start each iteration from an
        // empty list.
        job.data.NREF(1, 1) = 0;
        Korvel::GENERATE_HKL_LAUE(job, 1, job.dims.MaxREFLX, 1);
        count = job.data.NREF(1, 1);
    }
    state.counters["reflections"] = count;
    // The last count stands for every iteration, which holds because each one starts from the same
    // input.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GenerateHklLaue_P1)->Unit(benchmark::kMillisecond);

}  // namespace
