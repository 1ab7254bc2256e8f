// Geometric symbols, the binary record and the reports of a space group: what
// the listings and the Fourier programs' files spend on every group.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "symmetry/binary_record.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/space_group_report.hpp"

namespace {

using namespace LTCX_Crystallographic_Symmetry;

Space_Group_Type Fd3m() {
    Space_Group_Type g;
    Set_SpaceGroup("F d -3 m:2", g);
    return g;
}

// Items are operators named.
void BM_Symmetry_Symbol_Str(benchmark::State& state) {
    const Space_Group_Type g = Fd3m();
    for (auto _ : state)
        for (const auto& op : g.SymOp)
            benchmark::DoNotOptimize(Symmetry_Symbol_Str(op.Rotation, op.Translation));
    state.SetItemsProcessed(state.iterations() * g.Multiplicity);
}
BENCHMARK(BM_Symmetry_Symbol_Str);

// Items are records written and read back (192 operators, 8 orbits).
void BM_Binary_Record_Round_Trip(benchmark::State& state) {
    const Space_Group_Type g = Fd3m();
    Space_Group_Type back;
    bool ok = false;
    for (auto _ : state) {
        std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
        Write_Bin_SpaceGroup(g, io);
        Read_Bin_SpaceGroup(back, io, ok);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Binary_Record_Round_Trip);

// Items are full reports written.
void BM_Write_SpaceGroup_Full(benchmark::State& state) {
    const Space_Group_Type g = Fd3m();
    for (auto _ : state) {
        std::ostringstream out;
        Write_SpaceGroup(g, out, true);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Write_SpaceGroup_Full);

}  // namespace
