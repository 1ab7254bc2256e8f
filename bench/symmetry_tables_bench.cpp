// The space-group builder fills the settings and Wyckoff tables and searches
// them for every group it makes; callers also look generators up by symbol.
#include <benchmark/benchmark.h>

#include <string>

#include "math/fixed_text.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "symmetry/wyckoff_table.hpp"

namespace {

using namespace LTCX_Symmetry_Tables;

// The first pair of calls fills the tables outside the timing, so the loop measures what a later
// call costs once they are there.
void BM_Set_Tables_Present(benchmark::State& state) {
    Set_Spgr_Info();
    Set_Wyckoff_Info();
    for (auto _ : state) {
        Set_Spgr_Info();
        Set_Wyckoff_Info();
        benchmark::DoNotOptimize(Spgr_Info.data());
        benchmark::DoNotOptimize(Wyckoff_Info.data());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_Set_Tables_Present);

void BM_Spgr_Info_Scan_By_HM(benchmark::State& state) {
    Set_Spgr_Info();
    // The comparison below is an exact one, blanks included, so the wanted text is padded to the
    // width of the table's field.
    const std::string wanted = LTCX_Text::Fixed_Text("I A 3 D", HM_Symbol_Length);  // the last row
    for (auto _ : state) {
        int found = 0;
        for (std::size_t k = 0; k < Spgr_Info.size(); ++k)
            if (Spgr_Info[k].HM_Symbol == wanted) {
                // Rows count from 1 here, which leaves 0 to mean that no row matched.
                found = static_cast<int>(k) + 1;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
    // Items are rows compared. The whole table can be counted because the match stands in its last
    // row; a symbol nearer the front would end the scan early.
    state.SetItemsProcessed(state.iterations() * Num_Spgr_Info);
}
BENCHMARK(BM_Spgr_Info_Scan_By_HM);

void BM_Get_Generators_By_Number(benchmark::State& state) {
    std::string gen(130, ' ');
    int n = 0;
    for (auto _ : state) {
        // The numbers run from 1 to 230 and start over: n = 229 gives "230" and n = 230 gives "1"
        // again. Making the number's text is timed too.
        Get_Generators(std::to_string(n % 230 + 1), gen);
        ++n;
        benchmark::DoNotOptimize(gen.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_Generators_By_Number);

void BM_Get_Generators_By_Symbol(benchmark::State& state) {
    std::string gen(130, ' ');
    const std::string symbol = LTCX_Text::Fixed_Text("i a -3 d", 20);  // the last entry
    for (auto _ : state) {
        Get_Generators(symbol, gen);
        benchmark::DoNotOptimize(gen.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_Generators_By_Symbol);

void BM_Find_Wyckoff_Info(benchmark::State& state) {
    Set_Wyckoff_Info();
    // The Wyckoff table writes this group with its minus sign, where the settings table has "I A 3
    // D".
    const std::string symbol = LTCX_Text::Fixed_Text("I A -3 D", 20);  // the last row
    for (auto _ : state) benchmark::DoNotOptimize(Find_Wyckoff_Info(symbol));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Find_Wyckoff_Info);

}  // namespace
