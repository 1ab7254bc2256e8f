// The free-format line reader sits under every file reader of the suite.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "bench_inputs.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"

namespace {

using Bench_Inputs::Atom_Line_File;

void BM_FindFMT_File(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string text = Atom_Line_File(n);
    std::string line, fmt;
    for (auto _ : state) {
        std::istringstream in(text);
        LTCX_String_Utilities::Init_FindFMT();
        int count = 0;
        while (LTCX_String_Utilities::FindFMT(&in, line, "6afffffiiii", fmt) == 0) ++count;
        if (count != n) state.SkipWithError("lines lost");
        benchmark::DoNotOptimize(fmt.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FindFMT_File)->Arg(100000)->Unit(benchmark::kMillisecond);

// FindFMT and then reading the values with the format it built.
void BM_FindFMT_And_Read(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string text = Atom_Line_File(n);
    std::string line, fmt, err, label, species;
    float x, y, z, b, occ;
    int c1, c2, c3, c4;
    for (auto _ : state) {
        std::istringstream in(text);
        LTCX_String_Utilities::Init_FindFMT();
        while (LTCX_String_Utilities::FindFMT(&in, line, "6afffffiiii", fmt) == 0)
            if (!LTCX_Format::Read_Formatted(line, fmt, err, label, species, x, y, z, b, occ, c1, c2, c3, c4))
                state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FindFMT_And_Read)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
