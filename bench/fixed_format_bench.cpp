// Writers of listings and profile files format every number through these.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "math/fixed_format.hpp"
#include "math/number_text.hpp"

namespace {

void BM_Put_F(benchmark::State& state) {
    std::string line;
    double x = 0.0;
    for (auto _ : state) {
        line.clear();
        for (int i = 0; i < 10; ++i) LTCX_Format::Put_F(line, x + i * 1.37, 12, 5);
        x += 0.001;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Put_F);

void BM_Put_E(benchmark::State& state) {
    std::string line;
    double x = 1.0e-3;
    for (auto _ : state) {
        line.clear();
        for (int i = 0; i < 10; ++i) LTCX_Format::Put_E(line, x * (i + 1), 14, 6);
        x *= 1.0001;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Put_E);

// G12.5 of values of a listing's columns: fixed below 10^5, exponent form
// for shifts and deviations of 10^-2 and less.
void BM_Put_G(benchmark::State& state) {
    std::string line;
    double x = 1.0;
    constexpr double scale[10] = {0.351, -0.0213, 400.12, 12.3456, 0.00123, 1.5e-5, 4.759, 98765.4, -3.2e-4, 0.7};
    for (auto _ : state) {
        line.clear();
        for (double s : scale) LTCX_Format::Put_G(line, x * s, 12, 5);
        x *= 1.0001;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Put_G);

// The atom values of the files read back (the SHELX, Magport, scene and
// atom-list writers): F10.5 where it gives back the float, the shortest
// further decimals where not. Half the values of the row hold in F10.5
// (0.5, 0.25, the cell's 90), half need more (1/12, refined coordinates).
void BM_Float_Field_Text(benchmark::State& state) {
    std::string line;
    constexpr float row[10] = {0.5f, 0.0833333358f, 0.3979907f, 0.25f, 1.0e-5f,
                               90.0f, 0.0812012f, 2.5e-7f, 1.0f, 11.2314f};
    for (auto _ : state) {
        line.clear();
        for (float x : row) line += LTCX_String_Utilities::Float_Field_Text(x, 10, 5);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Float_Field_Text);

// The record check of the reflection readers, per record, beside the read
// of the record itself: HKLF 4 records (3i4,2f8.2,i4) and .int records of a
// completed format with a closing text (3i4,2f14.4,i4,3f8.0,a).
std::vector<std::string> Hklf_Records() {
    std::vector<std::string> r;
    for (int i = 0; i < 1000; ++i) {
        std::string t;
        LTCX_Format::Put_I(t, i % 13 - 6, 4), LTCX_Format::Put_I(t, i % 7, 4), LTCX_Format::Put_I(t, i % 11 - 5, 4);
        LTCX_Format::Put_F(t, 10.0 + 37.1 * i, 8, 2), LTCX_Format::Put_F(t, 1.0 + 0.01 * i, 8, 2);
        LTCX_Format::Put_I(t, 1, 4);
        r.push_back(t);
    }
    return r;
}

void BM_Record_Check_HKLF(benchmark::State& state) {
    const std::vector<std::string> records = Hklf_Records();
    LTCX_Format::Record_Check check("(3i4,2f8.2,i4)", 5, 6);
    std::size_t damaged = 0;
    for (auto _ : state) {
        for (const std::string& r : records) damaged += check(r).size();
        benchmark::DoNotOptimize(damaged);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(records.size()));
}
BENCHMARK(BM_Record_Check_HKLF);

void BM_Read_Formatted_HKLF(benchmark::State& state) {
    const std::vector<std::string> records = Hklf_Records();
    std::string err;
    int h = 0, k = 0, l = 0, c = 0;
    float i = 0, s = 0;
    for (auto _ : state) {
        for (const std::string& r : records)
            benchmark::DoNotOptimize(LTCX_Format::Read_Formatted(r, "(3i4,2f8.2,i4)", err, h, k, l, i, s, c));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(records.size()));
}
BENCHMARK(BM_Read_Formatted_HKLF);

void BM_Record_Check_Int(benchmark::State& state) {
    std::vector<std::string> records;
    for (const std::string& r : Hklf_Records())
        records.push_back(r.substr(0, 12) + "      " + r.substr(12, 8) + "      " + r.substr(20, 8) + r.substr(28) +
                          " <- Dubious reflection");
    LTCX_Format::Record_Check check("(3i4,2f14.4,i4,3f8.0,a)", 5, 6);
    std::size_t damaged = 0;
    for (auto _ : state) {
        for (const std::string& r : records) damaged += check(r).size();
        benchmark::DoNotOptimize(damaged);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(records.size()));
}
BENCHMARK(BM_Record_Check_Int);

// The values of a free-format list (backgrounds, F^2 of a small unit)
// spanning the powers of ten: Fw.d where it keeps five figures, more
// decimals or the exponent form where not.
constexpr double Span_Row[10] = {1234.5678, 0.5, 1.8e-4, 3.0e-7, 2998.91431, -2.5e-6, 1.23456789e9, 0.0123456, 1.0e-20, 42.0};

void BM_Fmt_F_Figures(benchmark::State& state) {
    std::string line;
    for (auto _ : state) {
        line.clear();
        for (double x : Span_Row) line += LTCX_Format::Fmt_F_Figures(x, 14, 4);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Fmt_F_Figures);

// The same values in a list read by its columns (F14.4 of an Hkl 4 file).
void BM_Fixed_Field_Text_Figures(benchmark::State& state) {
    std::string line;
    for (auto _ : state) {
        line.clear();
        for (double x : Span_Row) line += LTCX_String_Utilities::Fixed_Field_Text(x, 14, 4, 5);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Fixed_Field_Text_Figures);

// Counts of a .bac or .sim line (I8), one in ten beyond the width.
void BM_Put_Count(benchmark::State& state) {
    std::string line;
    double x = 100.25;
    for (auto _ : state) {
        line.clear();
        for (int i = 0; i < 10; ++i) LTCX_Format::Put_Count(line, i == 9 ? x * 1.0e7 : x + 13.0 * i, 8);
        x += 0.5;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Put_Count);

}  // namespace
