// The energy-landscape map of LI+1 in a 10 A cubic cell of 80 atoms (40
// cations and 40 anions at random positions, LI+1 as the test ion), on a
// 40 x 40 x 40 grid with an 8 A cutoff; Arg is the thread count. Items are
// grid points.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <random>

#include "bond_valence/bvs_maps.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace LTCX_BVS_Energy_Calc;

struct Setup {
    Atoms_Conf_List conf;
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    Setup() {
        constexpr int n = 81;  // 80 frame atoms and one test ion
        LTCX_Atom_Lists::Allocate_Atoms_Conf_List(n, conf);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int i = 0; i < n; ++i) {
            auto& a = conf.Atom[std::size_t(i)];
            const bool test = i == n - 1, anion = i % 2 == 1;
            a.Chem_Symbol = test ? "Li" : anion ? "O" : "Mg";
            a.Label = a.Chem_Symbol + std::to_string(i + 1);
            a.Scatt_Symbol = a.Chem_Symbol;
            a.Charge = test ? 1.0f : anion ? -2.0f : 2.0f;
            a.Mult = 1;
            a.Occ = 1.0f;
            a.X = {u(rng), u(rng), u(rng)};
        }
        Set_Species_Table(conf, std::nullopt, std::nullopt, true);
        Set_BVEL_Table(conf);
        LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cell);
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", spg);
    }
};

void BM_Calc_Map_BVEL(benchmark::State& state) {
    static const Setup s;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(int(state.range(0)));
    std::vector<float> E;
    const std::string base = LTCX_Testing::Scratch_Path("bvel_bench").string();
    for (auto _ : state) {
        Calc_Map_BVEL(s.conf, s.spg, s.cell, {base, {40, 40, 40}, "LI+1", 8.0f}, nullptr, std::nullopt, &E);
        benchmark::DoNotOptimize(E.data());
    }
    omp_set_num_threads(threads);
    if (ERR_BVS) state.SkipWithError(ERR_BVS_Mess.c_str());
    state.SetItemsProcessed(state.iterations() * 40 * 40 * 40);
}
BENCHMARK(BM_Calc_Map_BVEL)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
