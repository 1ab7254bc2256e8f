// Reading a large CIF: a generated P2_1/c structure of 500 to 50,000 atoms
// with its anisotropic loop (every atom anisotropic, labels matched through
// a map), Bench_Inputs::Large_CIF. The growth from 5,000 to 50,000 atoms is
// the cost exponent of the reading; gemmi's reading of the same text stands
// beside it in bench/peers_gemmi.py.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_inputs.hpp"
#include "formats/cif_reader.hpp"

namespace {

using namespace LTCX_Structure_Files;

void BM_Read_CIF_Structure(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<std::string> lines = Bench_Inputs::Large_CIF(n);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    for (auto _ : state) {
        Read_CIF_Structure(lines, int(lines.size()), cell, spg, atoms);
        if (ERR_Files || atoms.N_Atoms != n) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(atoms);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Read_CIF_Structure)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
