// Writing a 128^3 density grid as a .vts file and as a .pgrid file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "formats/grid_export.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace LTCX_Grid_Export;

// N fixes both the length of the field and the three extents handed to each writer, so changing it
// here keeps them in step. At 128 the grid has 2,097,152 points.
constexpr int N = 128;

const std::vector<float>& Values() {
    static const std::vector<float> v = [] {
        std::vector<float> v(std::size_t(N) * N * N);
        // The values climb from 0 to 9.76 in steps of 0.01 and start again at k = 977. As 977
        // shares no factor with 128, neighbouring rows of the grid start at different places in
        // the cycle.
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = float(k % 977) * 0.01f;
        return v;
    }();
    return v;
}

LTCX_Crystal_Metrics::Cell_Type Cell() {
    LTCX_Crystal_Metrics::Cell_Type c;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10.0f, 11.0f, 12.0f}, {85, 95, 105}, c);
    return c;
}

void BM_Write_VTS_128(benchmark::State& state) {
    const auto cell = Cell();
    const auto base = (LTCX_Testing::Process_Scratch() / "ltcx_grid_bench").string();
    // Every pass writes to the same base name, so one removal after the loop is enough.
    for (auto _ : state) Write_VTS_File({Values(), N, N, N}, cell, {}, base);
    std::filesystem::remove(base + ".vts");
    state.SetItemsProcessed(state.iterations() * N * N * N);
    // Counted at a flat 16 bytes per point, 33,554,432 per pass; the size of the written file is
    // not measured.
    state.SetBytesProcessed(state.iterations() * 16LL * N * N * N);
}

void BM_Write_Grid_128(benchmark::State& state) {
    const auto cell = Cell();
    const auto base = (LTCX_Testing::Process_Scratch() / "ltcx_grid_bench").string();
    for (auto _ : state) Write_Grid_File({Values(), N, N, N}, cell, "bench", base, "P");
    std::filesystem::remove(base + ".pgrid");
    state.SetItemsProcessed(state.iterations() * N * N * N);
}

}  // namespace

BENCHMARK(BM_Write_VTS_128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Grid_128)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
