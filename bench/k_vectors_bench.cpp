// The group of a propagation vector: the k and -k test that the refinement
// program runs per magnetic phase, and the little group with its star.
#include <benchmark/benchmark.h>

#include "magnetic/k_vectors.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_K_Vectors;

static void BM_K_Equiv_Minus_K(benchmark::State& state) {
    const Vec3<float> ks[4] = {{0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.1f, 0.2f, 0.3f}, {0, 0, 1.5f}};
    const char* lattices[4] = {"P", "F", "I", "R"};
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(K_Equiv_Minus_K(ks[i & 3], lattices[(i >> 2) & 3]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_K_Equiv_Minus_K);

static void BM_Set_Group_K(benchmark::State& state) {
    Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P m -3 m", g);
    const Vec3<float> k = state.range(0) == 0 ? Vec3<float>{0.5f, 0, 0} : Vec3<float>{0.11f, 0.23f, 0.37f};
    Group_K_Type gk;
    for (auto _ : state) {
        Set_Group_K(k, g, gk, true);
        benchmark::DoNotOptimize(gk.Num_Arms);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Set_Group_K)->Arg(0)->Arg(1);
