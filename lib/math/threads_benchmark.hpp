// The main of a Google Benchmark program whose threads wait as the
// programs' do (Prepare_Threads): on a shared machine spinning threads would
// take the processors the late thread needs. A benchmark asks for its own
// thread counts, so the machine's load does not cut them. Header only, for
// benchmarks: `int main(int argc, char** argv) { return LTCX_Threads::Benchmark_Main(argc, argv); }`.
#pragma once

#include <benchmark/benchmark.h>
#include <omp.h>

#include "math/threads.hpp"

namespace LTCX_Threads {

inline int Benchmark_Main(int argc, char** argv) {
    Prepare_Threads(argv);
    Set_Threads(omp_get_max_threads());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace LTCX_Threads
