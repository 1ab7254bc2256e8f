// The operator sources of the space-group builder: every group a program
// builds from a number or a symbol goes through the Hall reader.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/group_closure.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/hm_symbol.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/symmetry_tables.hpp"

namespace {

using namespace LTCX_Crystallographic_Symmetry;

// Each row of the settings table gives one string, copied with its padding blanks trimmed. The
// table has to be filled first, or the loop would have no rows to walk.
std::vector<std::string> Hall_Symbols() {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    std::vector<std::string> out;
    for (const auto& r : LTCX_Symmetry_Tables::Spgr_Info) out.emplace_back(LTCX_Text::Trimmed(r.Hall_Symbol));
    return out;
}

// All 612 settings per iteration; items are settings.
void BM_Hall_All_Settings(benchmark::State& state) {
    // The table is filled and the symbols are trimmed here, before the timed loop, so the measured
    // time is that of the Hall reader.
    const auto symbols = Hall_Symbols();
    std::array<Mat3<int>, 24> rot;
    std::array<Vec3<float>, 24> tr;
    Group_Frame f;
    for (auto _ : state) {
        for (const auto& s : symbols) {
            Get_SO_from_Hall(f, rot, tr, s);
            benchmark::DoNotOptimize(f.num_ops);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(symbols.size()));
}
BENCHMARK(BM_Hall_All_Settings)->Unit(benchmark::kMillisecond);

// The H-M symbols of the settings table that the H-M reader builds.
void BM_HM_All_Settings(benchmark::State& state) {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    std::vector<std::string> symbols;
    for (const auto& r : LTCX_Symmetry_Tables::Spgr_Info) {
        std::string hm(LTCX_Text::Trimmed(r.HM_Symbol));
        // A symbol with a setting after a colon is left out: "F d -3 m:2" is dropped where "F d -3
        // m" would be kept. The item count below uses this filtered list, not the number of table
        // rows.
        if (hm.find(':') == std::string::npos) symbols.push_back(hm);
    }
    std::array<Mat3<int>, 24> rot;
    std::array<Vec3<float>, 24> tr;
    int cc, centre, ib, n;
    std::string bravais;
    for (auto _ : state) {
        for (const auto& s : symbols) {
            Get_SO_from_HMS(cc, centre, ib, n, rot, tr, bravais, s);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(symbols.size()));
}
BENCHMARK(BM_HM_All_Settings)->Unit(benchmark::kMillisecond);

// Closure of the generators of F d -3 m (origin 2), the largest group.
void BM_Closure_Fd3m(benchmark::State& state) {
    // The first two are pure translations, and their product gives the remaining face centring,
    // x+1/2,y+1/2,z. Then come a fourfold rotation about z with quarter shifts, a threefold
    // rotation that cycles the axes, and an inversion away from the origin.
    const std::array<const char*, 5> gens = {"x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "-y+1/4,x+1/4,z+1/4", "z,x,y",
                                             "-x+1/4,-y+1/4,-z+1/4"};
    std::array<Mat3<int>, 24> g_rot, rot;
    std::array<Vec3<float>, 24> g_tr, tr;
    for (std::size_t k = 0; k < gens.size(); ++k) Read_Xsym(gens[k], 1, g_rot[k], g_tr[k]);
    Group_Frame f;
    for (auto _ : state) {
        // The closure works on rot, tr and f.num_ops in place, so the generators and their count
        // are restored before each call; otherwise an iteration would start from the result of the
        // one before. The two array copies are part of the measured time.
        rot = g_rot;
        tr = g_tr;
        f.num_ops = static_cast<int>(gens.size());
        Get_SO_from_Gener(f, rot, tr);
        benchmark::DoNotOptimize(f.num_ops);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Closure_Fd3m)->Unit(benchmark::kMicrosecond);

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
    // An item is one triplet read, four to an iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}
BENCHMARK(BM_Read_Xsym);

void BM_Get_SymSymbI(benchmark::State& state) {
    // With the translation below, this is the operator -y+1/4,x-y+3/4,z+1/3, whose 1/3 has no
    // exact float value.
    const Mat3<int> rot{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
    const Vec3<float> tr{0.25f, 0.75f, 1.0f / 3};
    for (auto _ : state) benchmark::DoNotOptimize(Get_SymSymbI(rot, tr));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_SymSymbI);

}  // namespace
