// The little-group calculation end to end: space group, coset
// representatives, G_k, its irreps and the hand-over, for groups whose
// irreps need extension (F d -3 m at Gamma, dimension 3) and induction
// (P 63/m m c at the zone boundary, dimension 2 and 4 irreps).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "irvenna/little_group.hpp"

namespace {

void Run(benchmark::State& bs, const char* group, LTCX_Math::Vec3<float> k) {
    auto state = std::make_unique<Irvenna::Irvenna_State>();
    std::ostringstream out;
    state->Run_Output = &out;
    for (auto _ : bs) {
        out.str("");
        if (!Irvenna::Calc_Irreps_Gk(*state, out, k, "K", group, false)) bs.SkipWithError("calculation failed");
        benchmark::DoNotOptimize(state->tables.Num_Read_Irreps);
    }
    bs.SetItemsProcessed(bs.iterations());
}

void BM_CalcIrrepsGk_Fd3m_Gamma(benchmark::State& bs) { Run(bs, "F d -3 m", {0.0f, 0.0f, 0.0f}); }
void BM_CalcIrrepsGk_P63mmc_A(benchmark::State& bs) { Run(bs, "P 63/m m c", {0.0f, 0.0f, 0.5f}); }
void BM_CalcIrrepsGk_Pnma_General(benchmark::State& bs) { Run(bs, "P n m a", {0.13f, 0.27f, 0.31f}); }

// The irreps alone, on the little group the driver laid out.
void BM_IrrepsLittleGroup_Fd3m_Gamma(benchmark::State& bs) {
    auto state = std::make_unique<Irvenna::Irvenna_State>();
    std::ostringstream out;
    state->Run_Output = &out;
    const LTCX_Math::Vec3<float> k{0.0f, 0.0f, 0.0f};
    if (!Irvenna::Calc_Irreps_Gk(*state, out, k, "GM", "F d -3 m", false)) bs.SkipWithError("calculation failed");
    const int n = state->Num_Gen_Found, N = state->tables.Num_Read_Ops;
    for (auto _ : bs) {
        state->irreps.Clear();
        state->irreps.Mat_Mod(1, 1, 1, 1, 1) = 1.0f;
        int order = 0;
        if (!Irvenna::Irreps_Little_Group(*state, k, n, N, order)) bs.SkipWithError("irreps failed");
        benchmark::DoNotOptimize(order);
    }
    bs.SetItemsProcessed(bs.iterations());
}

}  // namespace

BENCHMARK(BM_IrrepsLittleGroup_Fd3m_Gamma);
BENCHMARK(BM_CalcIrrepsGk_Fd3m_Gamma);
BENCHMARK(BM_CalcIrrepsGk_P63mmc_A);
BENCHMARK(BM_CalcIrrepsGk_Pnma_General);
