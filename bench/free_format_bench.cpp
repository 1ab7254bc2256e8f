// The free-format line reader sits under every file reader of the suite.
//
//   free_format_bench            Google Benchmarks
//   free_format_bench --rows     the files of a million lines whose layout
//                                changes from line to line, beside getline
//                                and from_chars: 15 alternating timings
//                                each (medians), the load printed
//   free_format_bench --real     the same for real files (cctbx's thpp.hkl,
//                                fityk's samples) in their layouts, and the
//                                reflection lists of 10,847 lines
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
#include "peer_timing.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "math/tests/real_number_files.hpp"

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

// Files of a million lines in the layouts of real files, whose blanks and
// numbers change from line to line: h k l I sigma code with 1 to 3 blanks
// before each field ("varying"), the same with a plus sign before a third
// of the positive numbers ("plus_signs"), with the reals below 1 written
// without their leading zero, .45 and -.45 ("leading_points"), and x y
// sigma with exponents of either case and of one to three digits, 1 to 3
// blanks apart ("exponents"). Ours: FindFMT (IIIFFI, FFF) and
// Read_Formatted with the format it built; the peer: getline and
// std::from_chars over the words between blanks (a plus sign stepped
// over: from_chars takes none). The values that differ bit for bit are
// counted.
constexpr const char* Changing_Layouts[] = {"varying", "plus_signs", "leading_points", "exponents"};
constexpr int Changing_Lines = 1000000;

std::string Changing_Layout_Text(int layout, int lines) {
    std::mt19937 gen(2024 + unsigned(layout));
    const auto draw = [&](unsigned n) { return unsigned(gen() % n); };
    std::string text;
    text.reserve(std::size_t(lines) * 48);
    char b[64];
    const auto blanks = [&] { text.append(1 + draw(3), ' '); };
    const auto integer = [&](int v) {
        blanks();
        std::snprintf(b, sizeof b, layout == 1 && v > 0 && draw(3) == 0 ? "+%d" : "%d", v);
        text += b;
    };
    const auto real = [&](double v, int decimals) {
        blanks();
        std::snprintf(b, sizeof b, layout == 1 && v > 0 && draw(3) == 0 ? "+%.*f" : "%.*f", decimals, v);
        // .45 and -.45 for 0.45 and -0.45.
        if (layout == 2 && std::fabs(v) < 1.0) {
            char* zero = std::strchr(b, '0');
            if (zero && zero[1] == '.') std::memmove(zero, zero + 1, std::strlen(zero));
        }
        text += b;
    };
    for (int i = 0; i < lines; ++i) {
        if (layout == 3) {
            for (int k = 0; k < 3; ++k) {
                blanks();
                const double v = (draw(2) ? 1.0 : -1.0) * (1.0 + draw(900000) / 1.0e5) * std::pow(10.0, int(draw(13)) - 6);
                std::snprintf(b, sizeof b, draw(2) ? "%.*E" : "%.*e", 2 + int(draw(5)), v);
                // Exponents of one to three digits: E+03, E+3, E+003.
                if (char* e = std::strpbrk(b, "Ee")) {
                    const int exp = std::atoi(e + 1), digits = 1 + int(draw(3));
                    std::snprintf(e + 1, sizeof b - std::size_t(e + 1 - b), "%c%0*d", exp < 0 ? '-' : '+', digits,
                                  std::abs(exp));
                }
                text += b;
            }
        } else {
            for (int k = 0; k < 3; ++k) integer(int(draw(41)) - 20);
            const double f2 = std::pow(10.0, draw(7000) / 1000.0 - 2.0) * (i % 10 == 7 ? -0.3 : 1.0);
            real(f2, 1 + int(draw(3)));
            real(0.02 * std::fabs(f2) + draw(90) / 100.0, 2);
            integer(1 + int(draw(3)));
        }
        text += '\n';
    }
    return text;
}

const std::string& Changing_Text(int layout) {
    static std::vector<std::string> texts;
    if (texts.empty())
        for (int k = 0; k < int(std::size(Changing_Layouts)); ++k) texts.push_back(Changing_Layout_Text(k, Changing_Lines));
    return texts[std::size_t(layout)];
}

// Up to six values a line, as both readings leave them.
struct Changing_Values {
    int i[4] = {};
    float x[3] = {};
};

template <class Take>
long Read_Changing(int layout, bool ours, Take&& take) {
    const std::string& text = Changing_Text(layout);
    Changing_Values v;
    if (ours)
        return layout == 3 ? Bench_Inputs::Read_Free_Format_Lines(text, "FFF", [&] { take(v); }, v.x[0], v.x[1], v.x[2])
                           : Bench_Inputs::Read_Free_Format_Lines(text, "IIIFFI", [&] { take(v); }, v.i[0], v.i[1],
                                                                  v.i[2], v.x[0], v.x[1], v.i[3]);
    std::istringstream in(text);
    std::string line;
    long n = 0;
    while (std::getline(in, line)) {
        Bench_Inputs::From_Chars_Words word(line);
        // from_chars takes no plus sign: the word after it.
        const auto plus = [&] {
            if (*word.Skip() == '+') ++word.p;
        };
        if (layout == 3) {
            for (float& x : v.x) plus(), word(x);
        } else {
            for (int k = 0; k < 3; ++k) plus(), word(v.i[k]);
            plus(), word(v.x[0]), plus(), word(v.x[1]), plus(), word(v.i[3]);
        }
        take(v), ++n;
    }
    return n;
}

// The lines whose values differ, bit for bit, between our reading and the
// peer's (or that only one of them read): `read(ours, take)` gives each
// line's values of type Values to take.
template <class Values, class Read>
long Differences(Read&& read) {
    std::vector<Values> a, b;
    read(true, [&](const Values& v) { a.push_back(v); });
    read(false, [&](const Values& v) { b.push_back(v); });
    long differ = long(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) differ += std::memcmp(&a[k], &b[k], sizeof(Values)) != 0;
    return differ;
}

long Changing_Differences(int layout) {
    return Differences<Changing_Values>([&](bool ours, auto take) { Read_Changing(layout, ours, take); });
}

void BM_Changing(benchmark::State& state, bool ours) {
    const int layout = int(state.range(0));
    const long differ = Changing_Differences(layout);
    double sink = 0;
    long lines = 0;
    for (auto _ : state) lines = Read_Changing(layout, ours, [&](const Changing_Values& v) { sink += v.x[0]; });
    benchmark::DoNotOptimize(sink);
    state.counters["differ"] = double(differ);
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetLabel(Changing_Layouts[layout]);
}
void BM_Changing_FindFMT(benchmark::State& state) { BM_Changing(state, true); }
void BM_Changing_From_Chars(benchmark::State& state) { BM_Changing(state, false); }
BENCHMARK(BM_Changing_FindFMT)->DenseRange(0, int(std::size(Changing_Layouts)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Changing_From_Chars)->DenseRange(0, int(std::size(Changing_Layouts)) - 1)->Unit(benchmark::kMillisecond);

int Changing_Rows() {
    std::printf("%-48s %10s %10s    %7s\n", "row (medians of 15 alternating runs)", "ours", "peer", "ratio");
    Peer_Timing::Print_Load("before");
    for (int layout = 0; layout < int(std::size(Changing_Layouts)); ++layout) {
        double sink = 0;
        const auto pass = [&](bool ours) {
            return [&, ours] { Read_Changing(layout, ours, [&](const Changing_Values& v) { sink += v.x[0]; }); };
        };
        char name[96];
        std::snprintf(name, sizeof name, "%s, 1E6 lines, per line", Changing_Layouts[layout]);
        Peer_Timing::Print(name, Peer_Timing::Compare(pass(true), pass(false)), 1.5, "us", 1e6 / Changing_Lines);
        std::printf("    %ld lines differ from from_chars\n", Changing_Differences(layout));
        if (sink == 0.12345) std::puts("");
    }
    Peer_Timing::Print_Load("after");
    return 0;
}

// Real files in the layouts users bring them (lib/math/tests/
// real_number_files.hpp), each repeated to about 0.7 million lines. Ours:
// FindFMT and Read_Formatted with the format it built; the peer: getline
// and std::from_chars over the words between blanks and tabs.
constexpr std::size_t Real_File_Lines = 700000;

struct Real_File_Row {
    std::string name, model;
    int fields = 0;
    std::string text;
};

const std::vector<Real_File_Row>& Real_File_Rows() {
    static std::vector<Real_File_Row> rows;
    if (!rows.empty()) return rows;
    for (const auto& f : LTCX_Testing::Real_Number_Files) {
        const auto lines = LTCX_Testing::Real_File_Lines(f.path);
        if (lines.empty()) {
            std::fprintf(stderr, "%s: not found (Debian package %s)\n", f.path, f.package);
            continue;
        }
        for (int layout = 0; layout < (f.pattern ? 5 : 4); ++layout) {
            std::string model = f.model;
            if (layout == 4) model += 'F';
            rows.push_back({std::string(f.name) + ", " + LTCX_Testing::Real_Layouts[layout], model, int(model.size()),
                            LTCX_Testing::Real_Layout_Text(lines, layout, Real_File_Lines)});
        }
    }
    return rows;
}

// Up to five values a line: the integers (h k l) and the reals.
struct Real_File_Values {
    int i[3] = {};
    float x[3] = {};
};

template <class Take>
long Read_Real_File(const Real_File_Row& row, bool ours, Take&& take) {
    Real_File_Values v;
    const bool hkl = row.model[0] == 'I';
    if (ours) {
        if (hkl)
            return Bench_Inputs::Read_Free_Format_Lines(row.text, row.model, [&] { take(v); }, v.i[0], v.i[1], v.i[2],
                                                        v.x[0], v.x[1]);
        if (row.fields == 3)
            return Bench_Inputs::Read_Free_Format_Lines(row.text, row.model, [&] { take(v); }, v.x[0], v.x[1], v.x[2]);
        return Bench_Inputs::Read_Free_Format_Lines(row.text, row.model, [&] { take(v); }, v.x[0], v.x[1]);
    }
    std::istringstream in(row.text);
    std::string line;
    long n = 0;
    while (std::getline(in, line)) {
        Bench_Inputs::From_Chars_Words word(line);
        if (hkl) word(v.i[0]), word(v.i[1]), word(v.i[2]), word(v.x[0]), word(v.x[1]);
        else if (row.fields == 3) word(v.x[0]), word(v.x[1]), word(v.x[2]);
        else word(v.x[0]), word(v.x[1]);
        take(v), ++n;
    }
    return n;
}

long Real_File_Differences(const Real_File_Row& row) {
    return Differences<Real_File_Values>([&](bool ours, auto take) { Read_Real_File(row, ours, take); });
}

void BM_Real_File(benchmark::State& state, bool ours) {
    const auto& rows = Real_File_Rows();
    if (std::size_t(state.range(0)) >= rows.size()) return state.SkipWithError("file not installed");
    const Real_File_Row& row = rows[std::size_t(state.range(0))];
    double sink = 0;
    long lines = 0;
    for (auto _ : state) lines = Read_Real_File(row, ours, [&](const Real_File_Values& v) { sink += v.x[0]; });
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetLabel(row.name);
}
void BM_Real_File_FindFMT(benchmark::State& state) { BM_Real_File(state, true); }
void BM_Real_File_From_Chars(benchmark::State& state) { BM_Real_File(state, false); }
BENCHMARK(BM_Real_File_FindFMT)->DenseRange(0, 13)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Real_File_From_Chars)->DenseRange(0, 13)->Unit(benchmark::kMillisecond);

int Real_File_Rows_Table() {
    std::printf("%-48s %10s %10s    %7s\n", "row (medians of 15 alternating runs)", "ours", "peer", "ratio");
    Peer_Timing::Print_Load("before");
    for (const Real_File_Row& row : Real_File_Rows()) {
        double sink = 0;
        const auto pass = [&](bool ours) {
            return [&, ours] { Read_Real_File(row, ours, [&](const Real_File_Values& v) { sink += v.x[0]; }); };
        };
        Peer_Timing::Print((row.name + ", per line").c_str(), Peer_Timing::Compare(pass(true), pass(false)), 1.2, "us",
                           1e6 / double(Real_File_Lines));
        std::printf("    %ld lines differ from from_chars\n", Real_File_Differences(row));
        if (sink == 0.12345) std::puts("");
    }
    for (int layout = 0; layout < int(std::size(Reflection_Layouts)); ++layout) {
        const std::string& text = Reflection_Text_Of(layout);
        double sink = 0;
        const auto pass = [&](bool ours) {
            return [&, ours] { Read_Reflections_Free(text, ours, [&](const Reflection& v) { sink += v.f2; }); };
        };
        char name[96];
        std::snprintf(name, sizeof name, "10,847 reflections, %s, per line", Reflection_Layouts[layout]);
        Peer_Timing::Print(name, Peer_Timing::Compare(pass(true), pass(false)), 1.2, "us", 1e6 / Reflection_Count);
        if (sink == 0.12345) std::puts("");
    }
    Peer_Timing::Print_Load("after");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--rows") == 0) return Changing_Rows();
    if (argc == 2 && std::strcmp(argv[1], "--real") == 0) return Real_File_Rows_Table();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
