// Reading a large CIF: a generated P2_1/c structure of 500 to 50,000 atoms
// with its anisotropic loop (every atom anisotropic, labels matched through
// a map), Bench_Inputs::Large_CIF. The growth from 5,000 to 50,000 atoms is
// the cost exponent of the reading; gemmi's reading of the same text stands
// beside it in bench/peers_gemmi.py. Then the structure with four items of
// the same file, read with a parse per reader and with one parse.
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

// A CIF's text of 1,000 to 50,000 atoms in F m -3 m, P 6/m m m and R -3 m
// (Bench_Inputs::Symmetric_CIF) to its lines and structure, multiplicities
// and distinct places included, as the peers_gemmi_bench CIF rows read it:
// into the same records each time (a program that reads file after file),
// and into records made new for each read (a program that reads one).
void Read_Symmetric_CIF(benchmark::State& state, const char* group, bool fresh) {
    const int n = int(state.range(0));
    const std::string text = Bench_Inputs::Symmetric_CIF(group, n);
    File_Lines_Type kept_file;
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type kept_atoms;
    for (auto _ : state) {
        File_Lines_Type fresh_file;
        Atom_List_Type fresh_atoms;
        File_Lines_Type& file = fresh ? fresh_file : kept_file;
        Atom_List_Type& atoms = fresh ? fresh_atoms : kept_atoms;
        Get_Text_Lines(text, file, "symmetric.cif");
        Read_CIF_Structure(file, cell, spg, atoms);
        if (ERR_Files || atoms.N_Atoms != n) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(atoms);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
void BM_Read_Symmetric_CIF_Kept(benchmark::State& state, const char* group) { Read_Symmetric_CIF(state, group, false); }
void BM_Read_Symmetric_CIF_Fresh(benchmark::State& state, const char* group) { Read_Symmetric_CIF(state, group, true); }
void Symmetric_CIF_Sizes(benchmark::internal::Benchmark* b) {
    for (const int n : {1000, 5000, 20000, 50000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_Read_Symmetric_CIF_Kept, Fm-3m, "F m -3 m")->Apply(Symmetric_CIF_Sizes);
BENCHMARK_CAPTURE(BM_Read_Symmetric_CIF_Kept, P6/mmm, "P 6/m m m")->Apply(Symmetric_CIF_Sizes);
BENCHMARK_CAPTURE(BM_Read_Symmetric_CIF_Kept, R-3m, "R -3 m")->Apply(Symmetric_CIF_Sizes);
BENCHMARK_CAPTURE(BM_Read_Symmetric_CIF_Fresh, Fm-3m, "F m -3 m")->Apply(Symmetric_CIF_Sizes);
BENCHMARK_CAPTURE(BM_Read_Symmetric_CIF_Fresh, P6/mmm, "P 6/m m m")->Apply(Symmetric_CIF_Sizes);
BENCHMARK_CAPTURE(BM_Read_Symmetric_CIF_Fresh, R-3m, "R -3 m")->Apply(Symmetric_CIF_Sizes);

// The structure and the items a converter reads beside it (which atoms the
// file gives displacements, the title, the wavelength, Z): each line reader
// parsing the file again, and all of them from one parse (CIF_Range).
template <bool One_Parse>
void BM_Read_CIF_Structure_And_Items(benchmark::State& state) {
    const int n = int(state.range(0));
    File_Lines_Type file;
    file.line = Bench_Inputs::Large_CIF(n);
    file.nlines = int(file.line.size());
    file.name = "large.cif";
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    std::vector<char> given;
    std::string title;
    float lambda = 0;
    int z = 0;
    CIF_Range range;
    for (auto _ : state) {
        int start = 1;
        if constexpr (One_Parse) {
            Parse_CIF_Range(file, range);
            Read_CIF_Structure(range, cell, spg, atoms);
            Read_CIF_Displacements_Given(range, 1, given);
            Read_CIF_Title(range, start, title);
            Read_CIF_Wavelength(range, start, lambda);
            Read_CIF_Z(range, start, z);
        } else {
            Read_CIF_Structure(file, cell, spg, atoms);
            Read_CIF_Displacements_Given(file, 1, given);
            Read_CIF_Title(file.line, start, file.nlines, title);
            start = 1;
            Read_CIF_Wavelength(file.line, start, file.nlines, lambda);
            start = 1;
            Read_CIF_Z(file.line, start, file.nlines, z);
        }
        if (ERR_Files || atoms.N_Atoms != n || int(given.size()) != n) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(atoms);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Read_CIF_Structure_And_Items<false>)
    ->Name("BM_Read_CIF_Structure_And_Items/parse_per_reader")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_CIF_Structure_And_Items<true>)
    ->Name("BM_Read_CIF_Structure_And_Items/one_parse")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
