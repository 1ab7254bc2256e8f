// The distance search: 100 atoms, cutoff 3.5 A, in P 1 and in F d -3 m.
#include <benchmark/benchmark.h>

#include <random>

#include "bench_inputs.hpp"
#include "crystal/distances.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using namespace LTCX_Distances_Angles;

struct Setup {
    Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Atom_Lists::Atom_List_Type atoms;
};

// The seed is fixed, so each structure has the same 100 fractional positions; only the cell and
// the operators differ between the benchmarks.
Setup Make(const char* group, float a, float b, float c) {
    Setup s;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {90, 90, 90}, s.cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, s.g);
    s.atoms = Bench_Inputs::Random_Atoms(100, 14);
    return s;
}

// Sigma is a compile-time constant, so the choice of routine costs nothing in the timed loop. Both
// routines get the same cutoffs.
template <bool Sigma>
void Run(benchmark::State& state, const Setup& s) {
    for (auto _ : state) {
        if (Sigma)
            Calc_Distances_Angles_Sigma(3.5f, 0.0f, s.cell, s.g, s.atoms);
        else
            Calc_Distances_Angles(3.5f, 0.0f, s.cell, s.g, s.atoms);
        benchmark::DoNotOptimize(Coord_Tables.Neighbour_Count.data());
    }
    // Candidate pairs: atoms^2 x operators.
    state.SetItemsProcessed(state.iterations() * 100LL * 100LL * s.g.Multiplicity);
}

void BM_Distances_P1(benchmark::State& st) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the group and atoms are then built only once.
    static const Setup s = Make("P 1", 20.0f, 21.0f, 22.0f);
    Run<false>(st, s);
}
void BM_Distances_Fd3m(benchmark::State& st) {
    // With 192 operators this gives 100 * 100 * 192 = 1,920,000 candidate pairs an iteration,
    // against 10,000 in P 1.
    static const Setup s = Make("F d -3 m", 30.0f, 30.0f, 30.0f);
    Run<false>(st, s);
}
void BM_Distances_Sigma_P1(benchmark::State& st) {
    // Same cell and atoms as BM_Distances_P1, so the difference in time is the cost of the
    // deviations.
    static const Setup s = Make("P 1", 20.0f, 21.0f, 22.0f);
    Run<true>(st, s);
}
void BM_Distances_Sigma_Fd3m(benchmark::State& st) {
    static const Setup s = Make("F d -3 m", 30.0f, 30.0f, 30.0f);
    Run<true>(st, s);
}

}  // namespace

BENCHMARK(BM_Distances_P1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distances_Fd3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distances_Sigma_P1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distances_Sigma_Fd3m)->Unit(benchmark::kMillisecond);
// This defines main. A program can have only one, so files linked with this one should register
// their benchmarks and leave main out.
BENCHMARK_MAIN();
