// Magnetic space groups built from the database once it is in memory: the
// largest group (the most operators) and a small one by number, the lookup
// of a symbol near the end of the list, and a cell-doubling setting change.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_symmetry.hpp"

namespace fs = std::filesystem;
using namespace LTCX_Magnetic_Symmetry;
namespace DB = LTCX_Magnetic_Database;

namespace {

bool Ready(benchmark::State& state) {
    if (const char* k = std::getenv("KORVEL"); !k || !*k) {
        const fs::path data = fs::path(__FILE__).parent_path().parent_path() / "data";
        setenv("KORVEL", data.c_str(), 1);
    }
    DB::Read_Magnetic_Data();
    if (DB::ERR_MagDB) state.SkipWithError(std::string(LTCX_Text::Trimmed(DB::ERR_MagDB_Mess)).c_str());
    return !DB::ERR_MagDB;
}

// The number of the group with the most operators.
int Largest_Group() {
    int best = 1, most = 0;
    Magnetic_Space_Group_Type g;
    for (int n = 1; n <= DB::MagDB_Num_Groups; ++n) {
        Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, false, true);
        if (g.Multip > most) most = g.Multip, best = n;
    }
    return best;
}

void Build(benchmark::State& state, const std::string& spg, const std::string& setting = "") {
    if (!Ready(state)) return;
    Magnetic_Space_Group_Type g;
    for (auto _ : state) {
        Set_Magnetic_Space_Group(spg, setting, g, std::nullopt, false, true);
        benchmark::DoNotOptimize(g.SymOp.data());
    }
    if (ERR_MagSym) state.SkipWithError(std::string(LTCX_Text::Trimmed(ERR_MagSym_Mess)).c_str());
    state.counters["operators"] = g.Multip;
    state.SetItemsProcessed(state.iterations() * g.Multip);
}

void BM_MagneticGroup_Largest(benchmark::State& state) {
    if (!Ready(state)) return;
    static const int n = Largest_Group();
    state.SetLabel("group " + std::to_string(n));
    Build(state, std::to_string(n));
}
BENCHMARK(BM_MagneticGroup_Largest)->Unit(benchmark::kMicrosecond);

void BM_MagneticGroup_Small(benchmark::State& state) { Build(state, "Pnma'"); }
BENCHMARK(BM_MagneticGroup_Small)->Unit(benchmark::kMicrosecond);

void BM_MagneticGroup_BySymbol(benchmark::State& state) { Build(state, "Ia'-3'd'"); }
BENCHMARK(BM_MagneticGroup_BySymbol)->Unit(benchmark::kMicrosecond);

void BM_MagneticGroup_DoubledCell(benchmark::State& state) { Build(state, "Pnma'", "a,b,2c;0,0,0"); }
BENCHMARK(BM_MagneticGroup_DoubledCell)->Unit(benchmark::kMicrosecond);

}  // namespace
