// Reflection generation and the hkl tests as the refinement set-up runs
// them: every unique reflection of a phase to sin(theta)/lambda = 1.
#include <benchmark/benchmark.h>

#include <vector>

#include "crystal/reciprocal_asu.hpp"
#include "crystal/reflection_generation.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Reflections_Utilities;

namespace {

// The cell and group that a benchmark works on, built once before its timed loop. The cell is a
// cube of edge 20, volume 8000, for each symbol, so differences between phases come from the
// symmetry.
struct Phase {
    Cell_Type cell;
    Space_Group_Type group;
    explicit Phase(const char* symbol) {
        LTCX_Crystal_Metrics::Set_Crystal_Cell({20, 20, 20}, {90, 90, 90}, cell);
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, group);
    }
    // Sized as the refinement program sizes its arrays: the estimate for
    // the shell divided by half the Laue multiplicity.
    std::size_t Room(bool friedel) const {
        // With Friedel pairs merged and Centre_Code 1, the multiplicity is doubled. A group of
        // Multiplicity 1 then passes 2 instead of 1, which asks for fewer places.
        const int laue = group.Multiplicity * (group.Centre_Code == 1 && friedel ? 2 : 1);
        // The limit 1.0f has to match the upper limit given to the generators below, since the
        // array is sized from it.
        return std::size_t(Get_Maxnumref(1.0f, cell.volume, std::nullopt, laue));
    }
};

void Generate(benchmark::State& state, const char* symbol, bool friedel) {
    const Phase p(symbol);
    // Allocated once outside the loop, so the passes write into the same storage and its
    // allocation is not timed.
    std::vector<Reflect_Type> r(p.Room(friedel));
    int n = 0;
    for (auto _ : state) {
        Hkl_Uni_Reflect(p.cell, p.group, friedel, {0.0f, 1.0f, 's'}, n, r);
        benchmark::DoNotOptimize(r.data());
    }
    // n is read after the loop and holds the count from the last pass. The inputs do not change,
    // so it stands for the other passes too.
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["reflections"] = n;
}

void BM_Hkl_Uni_Reflect_Fd3m(benchmark::State& s) { Generate(s, "227", true); }
void BM_Hkl_Uni_Reflect_P1(benchmark::State& s) { Generate(s, "1", true); }
// Differs from the benchmark above only in the Friedel flag, which changes both the room reserved
// and the list generated.
void BM_Hkl_Uni_Reflect_P1_NoFriedel(benchmark::State& s) { Generate(s, "1", false); }

void BM_Hkl_Gen_Fd3m(benchmark::State& state) {
    const Phase p("227");
    std::vector<Reflect_Type> r(p.Room(true));
    int n = 0;
    for (auto _ : state) {
        // The same limits as in Generate, given here as two numbers, so the two generators can be
        // compared on Fd-3m.
        Hkl_Gen(p.cell, p.group, true, 0.0f, 1.0f, n, r);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The per-reflection tests on the triples of a box, Fd-3m (192 operators).
void BM_Hkl_Tests_Fd3m(benchmark::State& state) {
    const Phase p("227");
    long long items = 0;
    for (auto _ : state) {
        int acc = 0;
        for (int h = -10; h <= 10; ++h)
            for (int k = -10; k <= 10; ++k)
                for (int l = -10; l <= 10; ++l) {
                    const Vec3<int> x{h, k, l};
                    // Adding the three results, with one index of the third, gives each call a
                    // use. An item is therefore a triple with three calls behind it.
                    acc += Hkl_Absenti(x, p.group) + Hkl_Multi(x, p.group, true) + Asu_Hkl(x, p.group)[0];
                }
        benchmark::DoNotOptimize(acc);
        // The box has 21 values along each axis, 9261 triples with 0 0 0 among them. This product
        // must follow the loop bounds.
        items += 21 * 21 * 21;
    }
    state.SetItemsProcessed(items);
}

}  // namespace

BENCHMARK(BM_Hkl_Uni_Reflect_Fd3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hkl_Uni_Reflect_P1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hkl_Uni_Reflect_P1_NoFriedel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hkl_Gen_Fd3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hkl_Tests_Fd3m)->Unit(benchmark::kMillisecond);
