// The annealing cost terms: 1000 ions of a rock-salt-like trial structure,
// each with 6 accepted contacts of the other sign (6,000 in all) and 12
// neighbours of its own sign (the repulsion term).
#include <benchmark/benchmark.h>

#include <random>

#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/distances.hpp"

namespace {

using namespace LTCX_BVS_Energy_Calc;

constexpr int N_Ions = 1000;
// Together these give 18 table slots an ion, the accepted contacts first.
constexpr int Accepted = 6, Same_Sign = 12;

// Even indices are Mg with charge +2 and odd ones O with charge -2, so parity alone tells the
// sign: i = 2 is Mg2, i = 3 is O2. The contacts go straight into the global Coord_Tables instead
// of coming from a distance search, so the returned list and that table belong together.
Atoms_Conf_List Setup() {
    Atoms_Conf_List conf;
    LTCX_Atom_Lists::Allocate_Atoms_Conf_List(N_Ions, conf);
    for (int i = 0; i < N_Ions; ++i) {
        auto& a = conf.Atom[std::size_t(i)];
        a.Label = (i % 2 ? "O" : "Mg") + std::to_string(i / 2 + 1);
        a.Chem_Symbol = i % 2 ? "O" : "Mg";
        a.Charge = i % 2 ? -2.0f : 2.0f;
        a.Mult = 4;
        a.Occ = 1.0f;
    }
    Set_Species_Table(conf);
    Set_BVS_Table(conf);

    auto& ct = LTCX_Distances_Angles::Coord_Tables;
    // The table is global, so whatever an earlier benchmark left in it is cleared before the sizes
    // are set.
    ct = {};
    ct.Num_Atoms = N_Ions;
    ct.Max_Coord = Accepted + Same_Sign;
    const std::size_t slots = std::size_t(N_Ions) * std::size_t(ct.Max_Coord);
    ct.Neighbour_Count.assign(std::size_t(N_Ions), ct.Max_Coord);
    ct.Neighbour_Atom.assign(slots, 0);
    ct.Neighbour_Dist.assign(slots, 0.0f);
    ct.Neighbour_Sigma.assign(slots, 0.0f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
    std::uniform_int_distribution<int> pick(0, N_Ions / 2 - 1);
    for (int i = 0; i < N_Ions; ++i) {
        for (int k = 0; k < ct.Max_Coord; ++k) {
            const bool other = k < Accepted;
            // An even base plus a parity bit picks the sign. For i = 3 (O) a slot with k < 6 gives
            // 1 ^ 1 = 0, an even index and so Mg; a later slot gives 1 ^ 0 = 1, again O. The
            // largest index is 2 * 499 + 1 = 999, within the list.
            const int partner = 2 * pick(rng) + ((i % 2) ^ (other ? 1 : 0));
            // Slots and stored partners both use atom numbers from 1, hence the added ones.
            const std::size_t s = ct.slot(k + 1, i + 1);
            ct.Neighbour_Atom[s] = partner + 1;
            // The same-sign distance is the contact distance times the square root of 2 (2.106 *
            // 1.4142 = 2.978), as in rock salt; the jitter moves each by at most 0.05.
            ct.Neighbour_Dist[s] = (other ? 2.106f : 2.978f) + jitter(rng);
        }
    }
    return conf;
}

void BM_Cost_BVS(benchmark::State& state) {
    Atoms_Conf_List conf = Setup();
    float cost = 0, rep = 0;
    for (auto _ : state) {
        Cost_BVS(conf, cost, &rep);
        benchmark::DoNotOptimize(cost);
        benchmark::DoNotOptimize(rep);
    }
    // Items are the 6,000 accepted contacts; the same-sign neighbours cost time but are not
    // counted.
    state.SetItemsProcessed(state.iterations() * N_Ions * Accepted);
}
BENCHMARK(BM_Cost_BVS)->Unit(benchmark::kMicrosecond);

void BM_Cost_BVS_CoulombRep(benchmark::State& state) {
    // Setup draws from a fixed seed, so this benchmark works on the same ions and contacts as
    // BM_Cost_BVS and the two times can be compared.
    Atoms_Conf_List conf = Setup();
    float cost = 0, rep = 0;
    for (auto _ : state) {
        Cost_BVS_CoulombRep(conf, cost, rep);
        benchmark::DoNotOptimize(cost);
        benchmark::DoNotOptimize(rep);
    }
    state.SetItemsProcessed(state.iterations() * N_Ions * Accepted);
}
BENCHMARK(BM_Cost_BVS_CoulombRep)->Unit(benchmark::kMicrosecond);

}  // namespace
