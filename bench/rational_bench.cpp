// Exact arithmetic under the symmetry code: superspace operators are
// rational matrices of order up to 7, multiplied, compared and reduced in
// the loops that close groups.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "math/integer_arithmetic.hpp"
#include "math/integer_smith.hpp"
#include "math/rational_matrix.hpp"

namespace {

using namespace LTCX_Rational;

// A unimodular-like operator with fractional translations, order n.
Rational_Matrix Operator(std::size_t n, int seed) {
    // The entries follow from i, j and seed alone, so timings on the same order and seed use the
    // same matrix. Numerators run from -2 to 2 and denominators from 1 to 3. With seed 1, entry
    // (0, 0) has numerator 1 % 5 - 2 = -1 and denominator 1 % 3 + 1 = 2, which is -1/2.
    Rational_Matrix m(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            m(i, j) = {std::int64_t((i * 7 + j * 3 + seed) % 5) - 2, std::int64_t((i + j + seed) % 3 + 1)};
    // Off the diagonal an entry may be zero or negative. Adding 3 puts the diagonal between 1 and
    // 5, so -1/2 at (0, 0) becomes 5/2.
    for (std::size_t i = 0; i < n; ++i) m(i, i) = Rational_Add_Int(m(i, i), 3);
    return m;
}

void BM_Rational_Add_Mul(benchmark::State& state) {
    // Mixed signs and unlike denominators, so that sums need a common denominator and products
    // leave factors to cancel.
    const std::vector<Rational> a{{1, 2}, {-1, 3}, {5, 6}, {7, 12}, {-3, 4}, {2, 5}, {1, 7}, {-5, 8}};
    for (auto _ : state) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The remainders wrap the neighbours round the end of the list, so i = 7 uses a[0] and
            // a[2]. For i = 0 the result is 1/2 * -1/3 + 7/12 = 5/12.
            Rational s = Rational_Add(Rational_Mul(a[i], a[(i + 1) % a.size()]), a[(i + 3) % a.size()]);
            benchmark::DoNotOptimize(s);
        }
    }
    // The factor 2 counts the multiplication and the addition as separate items.
    state.SetItemsProcessed(state.iterations() * a.size() * 2);
}
BENCHMARK(BM_Rational_Add_Mul);

void BM_Rational_Compare(benchmark::State& state) {
    const std::vector<Rational> a{{1, 2}, {-1, 3}, {5, 6}, {7, 12}, {-3, 4}, {2, 5}, {1, 7}, {-5, 8}};
    int count = 0;
    for (auto _ : state) {
        // Three of the eight neighbouring pairs are in ascending order (-1/3 < 5/6, -3/4 < 2/5
        // and, round the end, -5/8 < 1/2), so both outcomes of the comparison are timed.
        for (std::size_t i = 0; i < a.size(); ++i) count += Rational_LT(a[i], a[(i + 1) % a.size()]);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * a.size());
}
BENCHMARK(BM_Rational_Compare);

void BM_Rational_MatMul(benchmark::State& state) {
    const std::size_t n = state.range(0);
    // Different seeds give two different factors. Both are built before the loop, so only the
    // product is timed.
    const auto a = Operator(n, 1), b = Operator(n, 2);
    for (auto _ : state) benchmark::DoNotOptimize(Rational_MatMul(a, b));
    state.SetItemsProcessed(state.iterations() * n * n * n);  // multiply-adds
}
BENCHMARK(BM_Rational_MatMul)->Arg(3)->Arg(4)->Arg(7);

void BM_Rational_MatMul_Integer(benchmark::State& state) {
    const std::size_t n = state.range(0);
    Rational_Matrix a(n, n), b(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            // The denominators are 1 and the numerators -1, 0 or 1, as in plain rotation matrices.
            // Set beside BM_Rational_MatMul at orders 3 and 7, this shows what the fractions cost.
            a(i, j) = {std::int64_t((i * 7 + j * 3) % 3) - 1, 1};
            b(i, j) = {std::int64_t((i * 5 + j) % 3) - 1, 1};
        }
    for (auto _ : state) benchmark::DoNotOptimize(Rational_MatMul(a, b));
    state.SetItemsProcessed(state.iterations() * n * n * n);
}
BENCHMARK(BM_Rational_MatMul_Integer)->Arg(3)->Arg(7);

void BM_Rational_Determinant(benchmark::State& state) {
    const std::size_t n = state.range(0);
    const auto a = Operator(n, 1);
    for (auto _ : state) benchmark::DoNotOptimize(Rational_Determinant(a));
    // An item is a whole matrix here, not a multiply-add, so rates at different orders are not
    // per-element figures.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rational_Determinant)->Arg(3)->Arg(4)->Arg(7);

void BM_Rational_Inverse_Matrix(benchmark::State& state) {
    const std::size_t n = state.range(0);
    const auto a = Operator(n, 1);
    // Declared outside the loop, so from the second pass on the call receives a matrix that
    // already holds the previous result. The input has an inverse: at order 3 its determinant is
    // 1097/108.
    Rational_Matrix b;
    for (auto _ : state) {
        Rational_Inverse_Matrix(a, b);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rational_Inverse_Matrix)->Arg(3)->Arg(4)->Arg(7);

void BM_Rational_Inverse_Via_Real(benchmark::State& state) {
    const std::size_t n = state.range(0);
    // The identity is its own inverse and has only 0 and 1 as entries, so this times the route
    // through real numbers on its plainest input, not on the fractions of Operator.
    const Rational_Matrix a = Rational_Matrix::identity(n);
    Rational_Matrix b;
    for (auto _ : state) {
        Rational_Inverse_Via_Real(a, b);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rational_Inverse_Via_Real)->Arg(3)->Arg(7);

void BM_Rational_SmithNormalForm(benchmark::State& state) {
    const std::size_t n = state.range(0);
    const auto a = Operator(n, 1);
    Rational_Matrix d, p, q;
    for (auto _ : state) {
        Rational_SmithNormalForm(a, d, p, q);
        benchmark::DoNotOptimize(d.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rational_SmithNormalForm)->Arg(3)->Arg(4);

void BM_Rational_RowEchelonForm(benchmark::State& state) {
    const std::size_t n = state.range(0);
    const auto a = Operator(n, 1);
    for (auto _ : state) {
        // The reduction works in place. Without a fresh copy, passes after the first would time a
        // matrix that is already reduced. The cost of the copy is part of the measured time.
        auto m = a;
        Rational_RowEchelonForm(m);
        benchmark::DoNotOptimize(m.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rational_RowEchelonForm)->Arg(3)->Arg(7);

void BM_Integer_SmithNormalForm(benchmark::State& state) {
    LTCX_Math::Matrix<int> m(3, 3);
    // The invariant factors of this matrix are 2, 6 and 12, signs aside. Their product, 144, is
    // the size of its determinant.
    const int rows[3][3] = {{2, 4, 4}, {-6, 6, 12}, {10, -4, -16}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) = rows[i][j];
    LTCX_Math::Matrix<int> d, p, q;
    for (auto _ : state) {
        LTCX_Math_General::SmithNormalForm(m, d, p, q);
        benchmark::DoNotOptimize(d.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Integer_SmithNormalForm);

void BM_Rational_Assign_Real_DP(benchmark::State& state) {
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Rational_Assign_Real_DP(x));
        x += 0.0123456789;
        // The argument climbs from 0 in steps that reach about 9.9999999 after 810 additions. The
        // next one passes 10 and resets it, so the loop cycles through 811 different values
        // instead of timing one value again and again.
        if (x > 10) x = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rational_Assign_Real_DP);

void BM_Ppcm_Fold(benchmark::State& state) {
    const int denominators[] = {2, 3, 4, 6, 8, 12, 5, 10, 7, 9};
    for (auto _ : state) {
        int m = 1;
        // Each result is an argument of the next call, so the ten calls form a chain and have to
        // run one after another.
        for (int d : denominators) m = LTCX_Math_General::Ppcm(m, d);
        benchmark::DoNotOptimize(m);
    }
    // The 10 is the length of denominators and has to change with it.
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Ppcm_Fold);

}  // namespace
