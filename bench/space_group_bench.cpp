// The space-group builder, called in loops by structure readers and
// refinement set-up: every setting of the table by its H-M symbol (with and
// without reading the texts and orbits), and a few typical groups one at a
// time.
#include <benchmark/benchmark.h>
#include <array>

#include <string>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"

namespace {

using namespace LTCX_Crystallographic_Symmetry;

// Returns one symbol for each table row, in table order and with repeats kept: the Hall symbol if
// hall is true, else the H-M symbol. The strings are trimmed copies that the caller owns, so
// building the list stays out of the timed loops.
std::vector<std::string> Column(bool hall) {
    // Has to come before the loop, which reads the table that this call sets up.
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    std::vector<std::string> out;
    for (const auto& r : LTCX_Symmetry_Tables::Spgr_Info)
        out.emplace_back(LTCX_Text::Trimmed(hall ? r.Hall_Symbol : r.HM_Symbol));
    return out;
}

// All 612 settings per iteration; items are calls.
void BM_Set_SpaceGroup_All_HM(benchmark::State& state) {
    const auto symbols = Column(false);
    // One object takes the groups in turn, so a call starts from what the previous symbol left in
    // it, as in a reader that reuses its variable.
    Space_Group_Type g;
    for (auto _ : state) {
        for (const auto& s : symbols) {
            Set_SpaceGroup(s, g);
            // Reading one member is enough to keep the result in use. It touches neither the texts
            // nor the orbits, which have a benchmark of their own below.
            benchmark::DoNotOptimize(g.Multiplicity);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(symbols.size()));
}
BENCHMARK(BM_Set_SpaceGroup_All_HM)->Unit(benchmark::kMillisecond);

void BM_Set_SpaceGroup_All_Hall(benchmark::State& state) {
    const auto symbols = Column(true);
    Space_Group_Type g;
    for (auto _ : state) {
        for (const auto& s : symbols) {
            // The argument "HAL" goes with the Hall symbols of Column(true). The two arguments
            // before it are only placeholders needed to reach that position.
            Set_SpaceGroup(s, g, {}, std::nullopt, "HAL");
            benchmark::DoNotOptimize(g.Multiplicity);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(symbols.size()));
}
BENCHMARK(BM_Set_SpaceGroup_All_Hall)->Unit(benchmark::kMillisecond);

// The same with the texts and orbits read, which are made on first reading.
void BM_Set_SpaceGroup_All_HM_Texts_Orbits(benchmark::State& state) {
    const auto symbols = Column(false);
    Space_Group_Type g;
    for (auto _ : state) {
        for (const auto& s : symbols) {
            Set_SpaceGroup(s, g);
            // The group is read through a const reference, which selects const access. g itself
            // cannot be const, because Set_SpaceGroup rewrites it for each symbol.
            const Space_Group_Type& read = g;
            benchmark::DoNotOptimize(read.SymopSymb.size());
            // The line above reads the symmetry texts and this one the orbits. Both are needed for
            // the difference from BM_Set_SpaceGroup_All_HM to show the cost of the two.
            benchmark::DoNotOptimize(read.Wyckoff.Orbits[0].Num_Points);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(symbols.size()));
}
BENCHMARK(BM_Set_SpaceGroup_All_HM_Texts_Orbits)->Unit(benchmark::kMillisecond);

void BM_Set_SpaceGroup_One(benchmark::State& state, const char* symbol) {
    Space_Group_Type g;
    for (auto _ : state) {
        Set_SpaceGroup(symbol, g);
        benchmark::DoNotOptimize(g.Multiplicity);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Set_SpaceGroup_One, P21c, "P 21/c")->Unit(benchmark::kMicrosecond);
// The group is asked for by its number instead of a symbol, so the lookup by number is timed as
// well.
BENCHMARK_CAPTURE(BM_Set_SpaceGroup_One, Number_62, "62")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Set_SpaceGroup_One, P63mmc, "P 63/m m c")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Set_SpaceGroup_One, Fd3m, "F d -3 m")->Unit(benchmark::kMicrosecond);

void BM_Get_Laue_PG_All(benchmark::State& state) {
    const auto symbols = Column(false);
    std::vector<Space_Group_Type> groups(symbols.size());
    // The groups are built before the timed loop, so only the Laue and point group search is
    // measured. They are held together in memory, unlike the single g of the benchmarks above.
    for (std::size_t k = 0; k < symbols.size(); ++k) Set_SpaceGroup(symbols[k], groups[k]);
    std::string laue, pg;
    for (auto _ : state)
        for (const auto& g : groups) {
            Get_Laue_PG(g, laue, pg);
            benchmark::DoNotOptimize(pg.data());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(groups.size()));
}
BENCHMARK(BM_Get_Laue_PG_All)->Unit(benchmark::kMillisecond);

// A general position, the origin (a stabiliser of 48) and a site 0.0004
// off it (snapped to it) of F m -3m.
const Vec3<float> Fm3m_Sites[3] = {{0.1213f, 0.2372f, 0.0461f}, {0, 0, 0}, {0.0004f, -0.0003f, 0.0002f}};

void BM_Get_Multip_Pos_Fm3m(benchmark::State& state) {
    Space_Group_Type g;
    Set_SpaceGroup("F m -3 m", g);
    // The argument is an index into Fm3m_Sites and has to stay within 0 to 2. With 192 operators,
    // the origin and its stabiliser of 48 give a multiplicity of 192 / 48 = 4.
    const Vec3<float> x = Fm3m_Sites[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(Get_Multip_Pos(x, g));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_Multip_Pos_Fm3m)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_Get_Stabilizer_Fm3m(benchmark::State& state) {
    Space_Group_Type g;
    Set_SpaceGroup("F m -3 m", g);
    const Vec3<float> x = Fm3m_Sites[state.range(0)];
    // Room for the 192 operators of the group, more than the 48 that leave the origin in place.
    std::array<int, 192> ops{};
    std::array<Vec3<float>, 192> shifts{};
    int order = 0;
    for (auto _ : state) {
        Get_Stabilizer(x, g, order, ops, shifts);
        benchmark::DoNotOptimize(order);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_Stabilizer_Fm3m)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_Get_Orbit_Fm3m(benchmark::State& state) {
    Space_Group_Type g;
    Set_SpaceGroup("F m -3 m", g);
    const Vec3<float> x = Fm3m_Sites[state.range(0)];
    // A general position has 192 images, so it needs the whole array. The origin has only 4.
    std::array<Vec3<float>, 192> orbit{};
    int mult = 0;
    // The object needs a name although nothing reads it: an unnamed temporary would be destroyed
    // at the end of this statement. As a local variable it lasts until the function ends, so the
    // timed calls run while it exists.
    const LTCX_Math_General::Scoped_Epsg tolerance(Site_Tolerance);
    for (auto _ : state) {
        Get_Orbit(x, g, mult, orbit);
        benchmark::DoNotOptimize(mult);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_Orbit_Fm3m)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
