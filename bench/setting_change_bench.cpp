// Setting changes and subgroups: a reference-book change of F m -3 m (192
// operators through a cell of a quarter the volume and back), a
// non-conventional setting, a similar transformation and the t-subgroups of
// P m -3 m and P 4/m m m; a point list carried into a 2x2x2 and a
// 4x4x4 supercell.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "crystal/setting_change_atoms.hpp"
#include "symmetry/book_settings.hpp"
#include "symmetry/nonconventional.hpp"
#include "symmetry/similar_transformation.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/t_subgroups.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

void BM_Setting_Change_Conv_Fm3m(benchmark::State& state) {
    Space_Group_Type g;
    Set_SpaceGroup("225", g);
    std::string tt, inv;
    for (auto _ : state) {
        Space_Group_Type h = g;
        Setting_Change_Conv("IT", "BC", h, tt, inv);
        Setting_Change_Conv("BC", "IT", h, tt, inv);
        benchmark::DoNotOptimize(h.Multiplicity);
    }
    state.SetItemsProcessed(state.iterations() * (g.Multiplicity + g.Multiplicity / 4));
}
BENCHMARK(BM_Setting_Change_Conv_Fm3m);

void BM_Setting_Change_NonConv(benchmark::State& state) {
    Space_Group_Type g;
    Set_SpaceGroup("I 4/m m m", g);
    const Mat3<float> m = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 2}}};
    NS_Space_Group_Type n;
    for (auto _ : state) {
        Setting_Change_NonConv(m, {0.25f, 0, 0}, g, n);
        benchmark::DoNotOptimize(n.Multiplicity);
    }
    state.SetItemsProcessed(state.iterations() * n.Multiplicity);
}
BENCHMARK(BM_Setting_Change_NonConv);

void BM_Similar_Transf_SG(benchmark::State& state) {
    Space_Group_Type g;
    Set_SpaceGroup("P 4/m m m", g);
    const Mat3<float> m = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
    Space_Group_Type n;
    for (auto _ : state) {
        Similar_Transf_SG(m, {0, 0, 0}, g, n);
        benchmark::DoNotOptimize(n.Multiplicity);
    }
    state.SetItemsProcessed(state.iterations() * n.Multiplicity);
}
BENCHMARK(BM_Similar_Transf_SG);

// 20 points, each with its images in an n x n x n cell (n^3 of them).
void BM_Transform_Point_List(benchmark::State& state) {
    const float n = float(state.range(0));
    LTCX_Distances_Angles::Point_List_Type points, out;
    for (int k = 0; k < 20; ++k) {
        points.X.push_back({0.037f * float(k), 0.5f - 0.021f * float(k), 0.013f * float(k * k % 17)});
        points.Label.push_back("P" + std::to_string(k + 1));
    }
    points.N_Points = 20;
    const Mat3<float> m = {{{n, 0, 0}, {0, n, 0}, {0, 0, n}}};
    int ifail = 0;
    for (auto _ : state) {
        LTCX_Distances_Angles::Transform_Point_List(m, {0, 0, 0}, points, out, ifail);
        benchmark::DoNotOptimize(out.N_Points);
    }
    state.SetItemsProcessed(state.iterations() * out.N_Points);
}
BENCHMARK(BM_Transform_Point_List)->Arg(2)->Arg(4);

void BM_Get_T_Subgroups(benchmark::State& state, const char* symbol) {
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    std::vector<Space_Group_Type> subs(120);
    int n = 0;
    for (auto _ : state) {
        Get_T_Subgroups(g, subs, n);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * n);  // subgroups found
}
BENCHMARK_CAPTURE(BM_Get_T_Subgroups, Pm3m, "P m -3 m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Get_T_Subgroups, P4mmm, "P 4/m m m")->Unit(benchmark::kMillisecond);

}  // namespace
