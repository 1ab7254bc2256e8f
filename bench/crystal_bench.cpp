// Cell building, Niggli reduction and the twofold-axes search.
#include <benchmark/benchmark.h>

#include "crystal/cell.hpp"
#include "crystal/cell_reduction.hpp"

namespace {

using namespace LTCX_Crystal_Metrics;

void BM_Set_Crystal_Cell(benchmark::State& state) {
    Cell_Type c;
    float beta = 100.0f;
    for (auto _ : state) {
        Set_Crystal_Cell({6.1f, 7.3f, 8.2f}, {78.3f, beta, 101.7f}, c);
        benchmark::DoNotOptimize(c);
        // Beta alternates so that successive calls never get the same angles. Both values are
        // exact in a float, so the equality test is reliable.
        beta = beta == 100.0f ? 100.5f : 100.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Set_Crystal_Cell);

// A skewed basis of a triclinic lattice; with trans the search for the
// transformation matrix is included.
void BM_Niggli_Reduction(benchmark::State& state) {
    // Arg(0) passes a null pointer for the matrix and Arg(1) a real one, so the difference between
    // the two times is the cost of the transformation.
    const bool with_trans = state.range(0) != 0;
    Cell_Type ref, start;
    Set_Crystal_Cell({5.1f, 6.3f, 7.2f}, {81.0f, 77.0f, 69.0f}, ref);
    // The matrix has integer elements and determinant 1, so the skewed cell spans the same lattice
    // with the same volume as ref.
    Change_Setting_Cell(ref, {{{1, 1, 0}, {0, 1, 0}, {1, 1, 1}}}, start);
    Cell_Type red;
    Mat3<float> trans;
    for (auto _ : state) {
        // A fresh copy makes each call start from the skewed cell, whatever the reduction does to
        // its argument.
        Cell_Type in = start;
        Niggli_Cell_Type(in, nullptr, &red, with_trans ? &trans : nullptr);
        benchmark::DoNotOptimize(red);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Niggli_Reduction)->Arg(0)->Arg(1);

void BM_Get_Transfm_Matrix(benchmark::State& state) {
    Cell_Type from, to;
    Set_Crystal_Cell({5.1f, 6.3f, 7.2f}, {81.0f, 77.0f, 69.0f}, from);
    // Again integers with determinant 1, so a transformation between the two cells exists for the
    // search to find.
    Change_Setting_Cell(from, {{{1, 1, 0}, {0, 1, 0}, {0, 1, 1}}}, to);
    Mat3<float> trans;
    bool ok = false;
    for (auto _ : state) {
        Get_Transfm_Matrix(from, to, trans, ok);
        benchmark::DoNotOptimize(trans);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_Transfm_Matrix);

void BM_Get_Twofold_Axes(benchmark::State& state) {
    Cell_Type cubic, prim;
    Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, cubic);
    Mat3<float> t;
    // The primitive cell of this F lattice has edges of 4 / sqrt(2) = 2.83 A and angles of 60
    // degrees. The lattice is still cubic, with nine twofold directions, but they no longer show
    // in the cell's shape.
    Get_Primitive_Cell("F", cubic, prim, t);
    Twofold_Axes_Type tw;
    for (auto _ : state) {
        Get_Twofold_Axes(prim, 3.0f, tw);
        benchmark::DoNotOptimize(tw);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_Twofold_Axes);

// U_ij to betas and back, per atom, in a triclinic cell: what the CIF
// readers and writers do for every anisotropic atom.
void BM_Convert_U_Betas_And_Back(benchmark::State& state) {
    LTCX_Crystal_Metrics::Cell_Type c;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({6.1f, 7.3f, 8.2f}, {78.3f, 85.1f, 101.7f}, c);
    LTCX_Crystal_Metrics::Six u{0.011f, 0.023f, 0.017f, 0.002f, -0.003f, 0.001f};
    for (auto _ : state) {
        const auto b = LTCX_Crystal_Metrics::Convert_U_Betas(u, c);
        // The result is the next iteration's input, so the conversions form a chain that cannot be
        // moved out of the loop. As the second undoes the first, u changes only by rounding.
        u = LTCX_Crystal_Metrics::Convert_Betas_U(b, c);
        benchmark::DoNotOptimize(u.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Convert_U_Betas_And_Back);

}  // namespace
