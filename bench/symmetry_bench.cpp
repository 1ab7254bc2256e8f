// The operator sources of the space-group builder: every group a program
// builds from a number or a symbol goes through the Hall reader.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/symmetry_tables.hpp"

namespace {

using namespace LTCX_Crystallographic_Symmetry;

std::vector<std::string> Hall_Symbols() {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    std::vector<std::string> out;
    for (const auto& r : LTCX_Symmetry_Tables::Spgr_Info) out.emplace_back(LTCX_Text::Trimmed(r.Hall_Symbol));
    return out;
}

// All 612 settings per iteration; items are settings.
void BM_Hall_All_Settings(benchmark::State& state) {
    const auto symbols = Hall_Symbols();
    std::array<Mat3<int>, 24> rot;
    std::array<Vec3<float>, 24> tr;
    int cc, centre, ib, n, ng;
    std::string bravais;
    Vec3<float> coord;
    for (auto _ : state) {
        for (const auto& s : symbols) {
            Get_SO_from_Hall(cc, centre, ib, n, rot, tr, bravais, coord, ng, s);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(symbols.size()));
}
BENCHMARK(BM_Hall_All_Settings)->Unit(benchmark::kMillisecond);

void BM_Read_Xsym(benchmark::State& state) {
    const std::array<const char*, 4> texts = {"x,y,z", "-y+1/4,x+3/4,z+1/4", "-x+y,-x,z+2/3",
                                              "x+1/12,-y,-z+5/6"};
    Mat3<int> rot;
    Vec3<float> tr;
    for (auto _ : state)
        for (const char* t : texts) {
            Read_Xsym(t, 1, rot, tr);
            benchmark::DoNotOptimize(tr);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}
BENCHMARK(BM_Read_Xsym);

void BM_Get_SymSymbI(benchmark::State& state) {
    const Mat3<int> rot{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
    const Vec3<float> tr{0.25f, 0.75f, 1.0f / 3};
    for (auto _ : state) benchmark::DoNotOptimize(Get_SymSymbI(rot, tr));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_SymSymbI);

}  // namespace
