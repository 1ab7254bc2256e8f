// Formal charges: the Ewald energy of 64 sites in a 10 A cubic cell (the
// full sum of one charge set, and one more charge set on a prepared
// geometry), and SET_IONWISE of spinel MgAl2O4 (56 atoms in the cell).
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

#include "bond_valence/ewald_energy.hpp"
#include "bond_valence/formal_charges.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using namespace LTCX_BVS_Energy_Calc;

// The fixed seed gives both Ewald benchmarks the same sites. Charges alternate between +1 and -1,
// 32 of each, so the cell is neutral.
struct Sites_64 {
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Atom_Lists::Cell_Atoms_Type sites;
    Sites_64() {
        LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cell);
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int i = 0; i < 64; ++i) {
            // Braces fix the order of the draws as x, y, z; the order of function arguments would
            // be left to the compiler.
            sites.X.push_back({u(gen), u(gen), u(gen)});
            sites.Charge.push_back(i % 2 ? -1.0f : 1.0f);
        }
        sites.N_Atoms = 64;
    }
};

void BM_Calc_Ewald_Energy_64(benchmark::State& state) {
    const Sites_64 s;
    for (auto _ : state) {
        // The energy starts from zero in each iteration, so nothing carries over from one call to
        // the next.
        double e = 0.0;
        Calc_Ewald_Energy(s.cell.Cr_Orth_cel, s.cell.volume, s.sites, e);
        benchmark::DoNotOptimize(e);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Calc_Ewald_Energy_64)->Unit(benchmark::kMillisecond);

void BM_Ewald_Energy_Charges_Only_64(benchmark::State& state) {
    const Sites_64 s;
    Ewald_Geometry g;
    // Prepared outside the loop, so only the part that depends on the charges is timed. The
    // charges passed later must be in the order of these positions.
    Set_Ewald_Geometry(s.cell.Cr_Orth_cel, s.cell.volume, s.sites.X, g);
    for (auto _ : state) benchmark::DoNotOptimize(Ewald_Energy(g, s.sites.Charge));
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Ewald_Energy_Charges_Only_64)->Unit(benchmark::kMicrosecond);

// The three sites are those of spinel with the origin at the inversion centre (setting 2): Mg on
// 1/8, Al on 1/2 and O on x x x with x = 0.2624.
void BM_SET_IONWISE_Spinel(benchmark::State& state) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("F d -3 m:2", g);
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({8.0832f, 8.0832f, 8.0832f}, {90, 90, 90}, cell);
    LTCX_Atom_Lists::Atom_List_Type atoms;
    const char* symbols[] = {"Mg", "Al", "O"};
    const LTCX_Math::Vec3<float> x[] = {
        {0.125f, 0.125f, 0.125f}, {0.5f, 0.5f, 0.5f}, {0.2624f, 0.2624f, 0.2624f}};
    for (int k = 0; k < 3; ++k) {
        LTCX_Atom_Lists::Atom_Type a;
        a.Label = std::string(symbols[k]) + "1";
        a.Chem_Symbol = symbols[k];
        a.X = x[k];
        a.Mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(x[k], g);
        // Occupancy is the site's share of the general position. With 192 operators, Mg has
        // multiplicity 8 and occupancy 8/192 = 0.0417, Al 16/192 = 0.0833 and O 32/192 = 0.1667. A
        // position moved off its special place would change both numbers.
        a.Occ = float(a.Mult) / float(g.Multiplicity);
        atoms.Atom.push_back(a);
    }
    atoms.N_Atoms = 3;
    for (auto _ : state) {
        // A new stream for each iteration keeps the report from growing over the run; its
        // construction is part of the measured time.
        std::ostringstream out;
        SET_IONWISE(g, cell, atoms, 0.002f, out);
        // A failed run is reported as an error, so its time cannot pass for a result.
        if (ERR_Charges) state.SkipWithError("SET_IONWISE failed");
    }
    // Items are the atoms of the full cell: 8 Mg + 16 Al + 32 O = 56.
    state.SetItemsProcessed(state.iterations() * 56);
}
BENCHMARK(BM_SET_IONWISE_Spinel)->Unit(benchmark::kMillisecond);

}  // namespace
