// The free-format line reader sits under every file reader of the suite.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

// Reflection lists (h k l F^2 sigma code) of 10,847 reflections in the
// layouts programs write them: the columns of SHELX (3i4,2f8.2,i4), the same
// with CR LF line ends, single blanks between fields as a script writes
// them ("%d %d %d %.2f %.2f %d", the widths changing from line to line),
// wide columns of four decimals, exponents, tabs, and a Python writer's
// "{:4d} {:4d} {:4d} {:10.3f} {:8.3f} {:2d}". F^2 from 0.01 to 1e5 (some
// below 0, as observed intensities are), its sigma a few per cent and
// more. Ours: FindFMT with the model IIIFFI and Read_Formatted with the
// format it built; the peer: getline and std::from_chars over the words
// between blanks and tabs. Each gives the reflections that differ from the
// other's reading (bit for bit).
struct Reflection {
    int h = 0, k = 0, l = 0, code = 0;
    float f2 = 0.0f, s = 0.0f;
};

constexpr int Reflection_Count = 10847;
constexpr const char* Reflection_Layouts[] = {"shelx_columns", "shelx_crlf", "single_blanks", "wide_columns",
                                              "exponents",     "tabs",       "python"};

std::string Reflection_Layout_Text(int layout) {
    std::mt19937 gen(243);
    std::uniform_int_distribution<int> hkl(-20, 20), code(1, 3);
    std::uniform_real_distribution<double> logf(-2.0, 5.0), rel(0.01, 0.2);
    std::string text;
    char b[160];
    for (int i = 0; i < Reflection_Count; ++i) {
        const int h = hkl(gen), k = hkl(gen), l = hkl(gen), c = code(gen);
        double f2 = std::pow(10.0, logf(gen));
        const double s = f2 * rel(gen) + 0.05;
        if (i % 10 == 7) f2 = -0.3 * s;
        switch (layout) {
            // Scaled to leave a blank before each field, as a free-format reader needs.
            case 0: std::snprintf(b, sizeof b, "%4d%4d%4d%8.2f%8.2f%4d\n", h, k, l, 0.09 * f2, 0.09 * s, c); break;
            case 1: std::snprintf(b, sizeof b, "%4d%4d%4d%8.2f%8.2f%4d\r\n", h, k, l, 0.09 * f2, 0.09 * s, c); break;
            case 2: std::snprintf(b, sizeof b, "%d %d %d %.2f %.2f %d\n", h, k, l, f2, s, c); break;
            case 3: std::snprintf(b, sizeof b, "%5d%5d%5d%14.4f%14.4f%5d\n", h, k, l, f2, s, c); break;
            case 4: std::snprintf(b, sizeof b, "%4d%4d%4d %12.5E %12.5E%4d\n", h, k, l, f2, s, c); break;
            case 5: std::snprintf(b, sizeof b, "%d\t%d\t%d\t%.2f\t%.2f\t%d\n", h, k, l, f2, s, c); break;
            default: std::snprintf(b, sizeof b, "%4d %4d %4d %10.3f %8.3f %2d\n", h, k, l, f2, s, c); break;
        }
        text += b;
    }
    return text;
}

const std::string& Reflection_Text_Of(int layout) {
    static std::vector<std::string> texts;
    if (texts.empty())
        for (int k = 0; k < int(std::size(Reflection_Layouts)); ++k) texts.push_back(Reflection_Layout_Text(k));
    return texts[std::size_t(layout)];
}

template <class Take>
long Read_Reflections_Free(const std::string& text, bool ours, Take&& take) {
    Reflection v;
    if (ours)
        return Bench_Inputs::Read_Free_Format_Lines(text, "IIIFFI", [&] { take(v); }, v.h, v.k, v.l, v.f2, v.s, v.code);
    std::istringstream in(text);
    std::string line;
    long n = 0;
    while (std::getline(in, line)) {
        Bench_Inputs::From_Chars_Words word(line);
        word(v.h), word(v.k), word(v.l), word(v.f2), word(v.s), word(v.code);
        take(v), ++n;
    }
    return n;
}

void BM_Reflections(benchmark::State& state, bool ours) {
    const int layout = int(state.range(0));
    const std::string& text = Reflection_Text_Of(layout);
    std::vector<Reflection> a, b;
    Read_Reflections_Free(text, true, [&](const Reflection& v) { a.push_back(v); });
    Read_Reflections_Free(text, false, [&](const Reflection& v) { b.push_back(v); });
    long differ = long(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        differ += a[k].h != b[k].h || a[k].k != b[k].k || a[k].l != b[k].l || a[k].code != b[k].code ||
                  std::memcmp(&a[k].f2, &b[k].f2, 4) != 0 || std::memcmp(&a[k].s, &b[k].s, 4) != 0;
    double sink = 0;
    long lines = 0;
    for (auto _ : state) lines = Read_Reflections_Free(text, ours, [&](const Reflection& v) { sink += v.f2; });
    benchmark::DoNotOptimize(sink);
    state.counters["differ"] = double(differ);
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetLabel(Reflection_Layouts[layout]);
}
void BM_Reflections_FindFMT(benchmark::State& state) { BM_Reflections(state, true); }
void BM_Reflections_From_Chars(benchmark::State& state) { BM_Reflections(state, false); }
BENCHMARK(BM_Reflections_FindFMT)->DenseRange(0, int(std::size(Reflection_Layouts)) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reflections_From_Chars)->DenseRange(0, int(std::size(Reflection_Layouts)) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
