// The free-format line reader sits under every file reader of the suite.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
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

// Lines of three reals written with exponents, as programs in Fortran write
// their data ("   12.3450  1.2345E+03  3.4567E-01"), read by FindFMT and the
// format it built, and the same words by std::from_chars (the floor a
// number reader of the suite is held to).
std::string Exponent_Lines(int n) {
    std::string text;
    char b[96];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%10.4f  %.4E  %.4E\n", 10.0 + 0.01 * i, 1000.0 + 7.0 * (i % 977), 0.5 + (i % 89) * 1e-3);
        text += b;
    }
    return text;
}

void BM_FindFMT_Exponent_Fields(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string text = Exponent_Lines(n);
    std::string line, fmt, err;
    float x = 0, y = 0, s = 0;
    for (auto _ : state) {
        std::istringstream in(text);
        LTCX_String_Utilities::Init_FindFMT();
        int count = 0;
        while (LTCX_String_Utilities::FindFMT(&in, line, "fff", fmt) == 0 &&
               LTCX_Format::Read_Formatted(line, fmt, err, x, y, s))
            ++count;
        if (count != n) state.SkipWithError("lines lost");
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * n * 3);
}
BENCHMARK(BM_FindFMT_Exponent_Fields)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_From_Chars_Exponent_Fields(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string text = Exponent_Lines(n);
    std::string line;
    float v[3] = {};
    for (auto _ : state) {
        std::istringstream in(text);
        int count = 0;
        while (std::getline(in, line)) {
            const char* p = line.data();
            const char* end = p + line.size();
            for (float& x : v) {
                while (p < end && *p == ' ') ++p;
                const char* b = p;
                while (p < end && *p != ' ') ++p;
                std::from_chars(b, p, x);
            }
            ++count;
        }
        if (count != n) state.SkipWithError("lines lost");
        benchmark::DoNotOptimize(v[1]);
    }
    state.SetItemsProcessed(state.iterations() * n * 3);
}
BENCHMARK(BM_From_Chars_Exponent_Fields)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
