// Dense linear algebra of the least-squares cycles: inversion of the normal
// matrix (up to 500 parameters) and the symmetric eigenvalue problem.
#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "math/eigen.hpp"
#include "math/float_gemm.hpp"
#include "math/lu.hpp"
#include "math/svd.hpp"

using LTCX_Math::Matrix;

namespace {

using Bench_Inputs::Normal_Matrix;

// The input is const, so every pass inverts the same matrix, and b is declared outside the loop to
// be handed back to each call. The singular flag is only an output here and is not read.
void BM_Invert_Matrix_dp(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    const auto a = Normal_Matrix<double>(n);
    Matrix<double> b;
    bool singular;
    for (auto _ : state) {
        LTCX_Math_General::Invert_Matrix_dp(a, b, singular);
        benchmark::DoNotOptimize(b.data());
    }
    // One inversion of order 500 counts as 500 items. The work grows faster than n, so item rates
    // should be compared between routines at one size, not between sizes.
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));  // columns of the inverse
}
BENCHMARK(BM_Invert_Matrix_dp)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_LU_Decomp_dp(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    const auto a = Normal_Matrix<double>(n);
    Matrix<double> w;
    double parity;
    bool singular;
    for (auto _ : state) {
        // The decomposition works on w itself, so w is refilled from a before each call; without
        // this the second pass would factor the result of the first. The copy is timed too, but it
        // is of order n squared against n cubed for the decomposition.
        w = a;
        LTCX_Math_General::LU_Decomp_dp(w, parity, singular);
        benchmark::DoNotOptimize(w.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}
BENCHMARK(BM_LU_Decomp_dp)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// Uses the sizes and item count of the double-precision inversion, so the two rates can be
// compared directly.
void BM_Invert_Matrix_sp(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    const auto a = Normal_Matrix<float>(n);
    Matrix<float> b;
    bool singular;
    for (auto _ : state) {
        LTCX_Math_General::Invert_Matrix(a, b, singular);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}
BENCHMARK(BM_Invert_Matrix_sp)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Diagonalize_SYMM_vectors(benchmark::State& state) {
    const auto n = int(state.range(0));
    const auto a = Normal_Matrix<float>(std::size_t(n));
    // w gets its n elements before the call, while v is passed as an empty matrix.
    std::vector<float> w(static_cast<std::size_t>(n));
    Matrix<float> v;
    for (auto _ : state) {
        LTCX_Math_General::Diagonalize_SYMM(a, n, w, &v);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);  // eigenpairs
}
BENCHMARK(BM_Diagonalize_SYMM_vectors)->Arg(40)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// Leaving out the matrix pointer asks for eigenvalues alone. The sizes match those of the run with
// vectors, so the difference in time at one n is the cost of the eigenvectors.
void BM_Diagonalize_SYMM_values(benchmark::State& state) {
    const auto n = int(state.range(0));
    const auto a = Normal_Matrix<float>(std::size_t(n));
    std::vector<float> w(static_cast<std::size_t>(n));
    for (auto _ : state) {
        LTCX_Math_General::Diagonalize_SYMM(a, n, w);
        benchmark::DoNotOptimize(w.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Diagonalize_SYMM_values)->Arg(40)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The packed product of the eigensolver's blocks: square, and the shape of
// its back-transformation (32 rows of V^T times the eigenvectors).
void BM_Gemm(benchmark::State& state) {
    // The first argument is the order n of both inputs and the second the row count m of the
    // result: {1000, 32} gives a product of 32 by 1000.
    const int n = int(state.range(0)), m = int(state.range(1));
    const auto a = Normal_Matrix<float>(std::size_t(n)), b = Normal_Matrix<float>(std::size_t(n));
    Matrix<float> c(static_cast<std::size_t>(m), static_cast<std::size_t>(n));
    LTCX_Gemm::Gemm_Work work;
    for (auto _ : state) {
        // The first flag is true only when m is below n, which of the registered sizes happens for
        // {1000, 32}; the square cases pass false. The work object lives outside the loop and is
        // shared by all passes.
        LTCX_Gemm::Gemm(m < n, false, m, n, n, 1.0f, a.data(), a.rows(), b.data(), b.rows(), 0.0f, c.data(), c.rows(),
                        work);
        benchmark::DoNotOptimize(c.data());
    }
    // Each of the m * n results takes n multiplications and n additions. For {1000, 32} that is 2
    // * 32 * 1000 * 1000, or 0.064 GFlop per pass. The leading 2.0 makes the whole product
    // floating point, so larger sizes cannot overflow int.
    state.counters["GFlop/s"] = benchmark::Counter(2.0 * m * n * n * double(state.iterations()) * 1e-9,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Gemm)->Args({200, 200})->Args({500, 500})->Args({1000, 32})->Unit(benchmark::kMillisecond);

void BM_SVDcmp_dp(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    const auto a0 = Normal_Matrix<double>(n);
    Matrix<double> a, v(n, n);
    std::vector<double> w(n);
    for (auto _ : state) {
        // The decomposition takes a as a modifiable argument, so the untouched a0 is copied back
        // before every pass to give each one the same input.
        a = a0;
        LTCX_Math_General::SVDcmp_dp(a, w, v);
        benchmark::DoNotOptimize(w.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));  // singular values
}
BENCHMARK(BM_SVDcmp_dp)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
