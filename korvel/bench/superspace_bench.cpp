// The superspace-group kernels: the closure of a 192-operator (3+1)D group
// (6/mmm with 1' and the centrings c/2 and x4/2) with its multiplication
// table, and a reflection list of about 20,000 main reflections and
// satellites to order 2 of a (3+1)D group, sorted by sin(theta)/lambda.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <vector>

#include "superspace/superspace_groups.hpp"

namespace {

using namespace Korvel::KV_SUPERSPACEGROUPS;

// Both benchmarks parse their operators from symbols into 5x5 matrices with a time-reversal entry
// and leave their result in a counter. The closure run starts again from seven generators in each
// iteration, so its time includes allocating and filling the operator array. The reflection run
// builds cell, group and options once, outside the timed loop, and repeats the list generation
// alone.
SSG_Operator_Type Op(const char* symbol) {
    SSG_Operator_Type op;
    op.Mat.resize(5, 5);
    Get_SMat_From_SSymb(symbol, op.Mat, &op.Time);
    return op;
}

std::vector<SSG_Operator_Type> Generators_192() {
    return {Op("x1,x2,x3,x4"),       Op("x1-x2,x1,x3,x4"),  Op("x2,x1,-x3,-x4"),   Op("-x1,-x2,-x3,-x4"),
            Op("x1,x2,x3,x4,-1"), Op("x1,x2,x3+1/2,x4"), Op("x1,x2,x3,x4+1/2")};
}

void BM_SsgClosure(benchmark::State& state) {
    const auto gen = Generators_192();
    Matrix<int> table;
    int order = 0;
    for (auto _ : state) {
        // The generators take the first places and the rest is room for their products; a fresh
        // array keeps one closure from starting on the last one's result.
        std::vector<SSG_Operator_Type> ops(SSG_Max_Order);
        std::copy(gen.begin(), gen.end(), ops.begin());
        Gen_SSG_Operators(int(gen.size()), ops, order, &table);
        benchmark::DoNotOptimize(table.data());
    }
    // 6/mmm has 24 operators, doubled by 1' and by each of the two centrings: 24 * 2 * 2 * 2 =
    // 192.
    if (order != 192 || ERR_SSG) state.SkipWithError("the closure is not the group of 192 operators");
    state.counters["operators"] = order;
}
BENCHMARK(BM_SsgClosure)->Unit(benchmark::kMillisecond);

// No put area is set, so each character written reaches overflow; returning it reports success and
// the stream stays good.
struct Null_Buffer : std::streambuf {
    int overflow(int c) override { return c; }
};

void BM_GenSsgReflections(benchmark::State& state) {
    Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10.2f, 12.1f, 14.3f}, {90.0f, 103.0f, 90.0f}, cell);
    std::vector<SSG_Operator_Type> gen{Op("x1+1/2,x2+1/2,x3,x4"), Op("-x1,x2,-x3,-x4"), Op("-x1,-x2,-x3,-x4,-1")};
    SuperSpaceGroup_Type g;
    Set_SSG_From_Gen(int(gen.size()), gen, g);
    // Has to follow Set_SSG_From_Gen, since Multip is read from the group it builds.
    g.NumOps = g.Multip;
    const std::vector<int> harm{2};
    const std::vector<Vec3<float>> q{{0.13f, 0.0f, 0.31f}};
    SSG_Reflection_Options opt;
    opt.NQ = 1;
    opt.Max_Harm = harm;
    opt.QVec = q;
    opt.Group = &g;
    opt.Sort_S = true;
    Null_Buffer null;
    std::ostream quiet(&null);
    std::vector<SREFLECT_TYPE> list;
    int num = 0;
    for (auto _ : state) {
        Gen_SSG_Reflections(cell, 0.523f, num, list, opt, quiet);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["reflections"] = num;
}
BENCHMARK(BM_GenSsgReflections)->Unit(benchmark::kMillisecond);

}  // namespace
