// The optimiser's distance tables (100 atoms in P m -3 m, a = 10 A, cutoff
// 3.2 A: the full table and one single-atom update) and the magnetic
// reflection generator (a grey cubic group, a = 15 A, to sin(theta)/lambda 0.7).
#include <benchmark/benchmark.h>

#include <random>

#include "crystal/distance_tables.hpp"
#include "crystal/magnetic_reflections.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using namespace LTCX_Distances_Angles;

struct Structure {
    Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    int max_coord = 0;
};

// Built on the first call and shared by both distance-table benchmarks. It is returned const, so a
// benchmark that moves atoms must take a copy.
const Structure& Dense() {
    static const Structure s = [] {
        Structure t;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, t.cell);
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P m -3 m", t.g);
        std::mt19937 rng(23);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int k = 0; k < 100; ++k) {
            LTCX_Atom_Lists::Atom_Type a;
            a.Label = "A" + std::to_string(k + 1);
            a.X = {u(rng), u(rng), u(rng)};
            t.atoms.Atom.push_back(a);
        }
        t.atoms.N_Atoms = 100;
        return t;
    }();
    return s;
}

void BM_Set_Distance_Table(benchmark::State& state) {
    const Structure& s = Dense();
    int max_coord = 0;
    // Allocation comes first: it sizes the global tables and supplies the max_coord that the table
    // calls need. The cutoff must be the same 3.2 in each of these calls.
    Allocate_Coord_Tables(100, s.g.Multiplicity, 3.2f, max_coord);
    for (auto _ : state) {
        Set_Distance_Table(max_coord, 3.2f, s.cell, s.g, s.atoms);
        // The result lives in the global Coord_Tables, so its data pointer is what is kept visible
        // to the compiler.
        benchmark::DoNotOptimize(Coord_Tables.Neighbour_Count.data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Set_Distance_Table)->Unit(benchmark::kMillisecond);

void BM_Set_Partial_Distance_Table(benchmark::State& state) {
    // A copy, because the loop moves atoms and the shared structure has to stay as it was built.
    Structure s = Dense();
    int max_coord = 0;
    Allocate_Coord_Tables(100, s.g.Multiplicity, 3.2f, max_coord);
    // The partial update refreshes one atom's entries in an existing table, so a full table for
    // the starting positions has to be there first.
    Set_Distance_Table(max_coord, 3.2f, s.cell, s.g, s.atoms);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> step(-0.02f, 0.02f);
    for (auto _ : state) {
        // Atom numbers start at 1 and the vector at 0: a draw of 41 means atom 42, stored at index
        // 41.
        const int ia = 1 + int(rng() % 100);
        auto& x = s.atoms.Atom[std::size_t(ia - 1)].X;
        // The moves add up, so the atoms wander slowly instead of returning to their start. A step
        // is at most 0.02 of the cell, or 0.2 A along each axis, and coordinates are not brought
        // back into [0, 1).
        for (int m = 0; m < 3; ++m) x[m] += step(rng);
        Set_Partial_Distance_Table(ia, max_coord, 3.2f, s.cell, s.g, s.atoms);
    }
    // One item is one moved atom, where the full table counts 100 an iteration, so the item rates
    // of the two compare cost per atom.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Set_Partial_Distance_Table)->Unit(benchmark::kMicrosecond);

// P m -3 m 1': every operator with and without time reversal.
void BM_Hkl_Gen_Shub_Grey_Cubic(benchmark::State& state) {
    using namespace LTCX_Reflections_Utilities;
    Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({15, 15, 15}, {90, 90, 90}, cell);
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P m -3 m", g);
    Magnetic_Space_Group_Type m;
    // Type 2 is the grey group, in which each operator also occurs combined with time reversal;
    // the loops below build the operator list to match.
    m.MagType = 2;
    m.NumOps = g.Num_Ops;
    m.Num_Lat = g.Num_Lattice;
    m.Latt_trans = g.Latt_trans;
    // The first pass adds the 48 operators with phase +1, the second the same 48 with phase -1.
    // SymOp and MSymOp grow together, so index j means the same operator in both.
    for (const float phase : {1.0f, -1.0f})
        for (int j = 0; j < g.Multiplicity; ++j) {
            m.SymOp.push_back(g.SymOp[std::size_t(j)]);
            m.MSymOp.push_back({g.SymOp[std::size_t(j)].Rotation, phase});
        }
    // Taken from the finished list, so it must follow the loops: 2 * 48 = 96.
    m.Multip = int(m.SymOp.size());
    std::vector<Reflect_Type> r;
    int n = 0;
    for (auto _ : state) {
        Hkl_Gen_Shub(cell, m, 0.7f, n, r);
        benchmark::DoNotOptimize(r.data());
    }
    // The input does not change, so the n of the last call holds for every iteration, and items
    // are generated reflections.
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["reflections"] = n;
}
BENCHMARK(BM_Hkl_Gen_Shub_Grey_Cubic)->Unit(benchmark::kMillisecond);

}  // namespace
