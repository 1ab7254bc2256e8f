// The predicates the symmetry code calls for every pair of operators.
#include <benchmark/benchmark.h>

#include <vector>

#include "math/tolerance_predicates.hpp"

using namespace LTCX_Math_General;

namespace {

// Each matrix has a single 1 or -1 per row, in column (i + k) % 3, with its sign taken from bit i
// of k. For k = 1 the rows are 0 -1 0, 0 0 1 and 1 0 0.
std::vector<LTCX_Math::Mat3<float>> Operators() {
    std::vector<LTCX_Math::Mat3<float>> ops;
    for (int k = 0; k < 48; ++k) {
        LTCX_Math::Mat3<float> m{};
        for (int i = 0; i < 3; ++i) m[i][(i + k) % 3] = (k & (1 << i)) ? -1.0f : 1.0f;
        // Every fifth matrix gets a half added, which makes it non-integer: the element becomes
        // 0.5 for k = 0 and 1.5 for k = 10.
        m[0][1] += (k % 5 == 0) ? 0.5f : 0.0f;
        ops.push_back(m);
    }
    return ops;
}

void BM_Zbelongm_Mat3(benchmark::State& state) {
    const auto ops = Operators();
    std::size_t k = 0;
    for (auto _ : state) {
        // The mask keeps to the first 32 of the 48 matrices, seven of which hold a half.
        benchmark::DoNotOptimize(Zbelongm(ops[k & 31]));
        ++k;
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_Zbelongm_Mat3);

void BM_Equal_Matrix_Mat3(benchmark::State& state) {
    const auto ops = Operators();
    std::size_t k = 0;
    for (auto _ : state) {
        // A matrix meets itself when k is a multiple of 8; k = 1 is compared with matrix 7.
        benchmark::DoNotOptimize(Equal_Matrix(ops[k % 48], ops[(k * 7) % 48]));
        ++k;
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_Equal_Matrix_Mat3);

void BM_Co_Linear_R(benchmark::State& state) {
    const int n = int(state.range(0));
    const auto size = static_cast<std::size_t>(n);
    std::vector<float> a(size), b(size);
    for (int i = 0; i < n; ++i) {
        b[std::size_t(i)] = float(i % 7) - 3.0f;
        // The vectors are exactly proportional, so no mismatch can end the test early.
        a[std::size_t(i)] = 2.5f * b[std::size_t(i)];
    }
    for (auto _ : state) benchmark::DoNotOptimize(Co_Linear(a, b, n));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * n);
}
BENCHMARK(BM_Co_Linear_R)->Arg(3)->Arg(1024);

void BM_Imaxloc_R(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<float> v(static_cast<std::size_t>(n));
    // For n = 1024 the largest value, 1000, occurs once, at i = 514, about halfway along.
    for (int i = 0; i < n; ++i) v[std::size_t(i)] = float((i * 37) % 1001);
    for (auto _ : state) benchmark::DoNotOptimize(Imaxloc(v));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * n);
}
BENCHMARK(BM_Imaxloc_R)->Arg(1024);

}  // namespace
