// The distance search with standard deviations on 300 atoms, with the
// angle listing alone and with the restraints help file and the CIF
// geometry text besides.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>

#include "crystal/distances.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using namespace LTCX_Distances_Angles;

struct Null_Buffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Setup {
    Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Atom_Lists::Atom_List_Type atoms;
};

const Setup& Structure() {
    static const Setup s = [] {
        Setup s;
        const LTCX_Math::Vec3<float> ls{0.001f, 0.001f, 0.001f}, as{0.01f, 0.01f, 0.01f};
        LTCX_Crystal_Metrics::Set_Crystal_Cell({20.0f, 21.0f, 22.0f}, {90, 95, 90}, s.cell, std::nullopt, &ls, &as);
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", s.g);
        std::mt19937 rng(22);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int k = 0; k < 300; ++k) {
            LTCX_Atom_Lists::Atom_Type t;
            t.Label = "A" + std::to_string(k + 1);
            t.X = {u(rng), u(rng), u(rng)};
            t.X_Sigma = {0.001f, 0.001f, 0.001f};
            s.atoms.Atom.push_back(t);
        }
        s.atoms.N_Atoms = 300;
        return s;
    }();
    return s;
}

void Run(benchmark::State& state, bool restraints) {
    const Setup& s = Structure();
    Null_Buffer nb;
    std::ostream listing(&nb);
    const auto file = std::filesystem::temp_directory_path() / "ltcx_restraints_bench.tkvc";
    for (auto _ : state) {
        std::ostringstream cif;
        Restraint_Options o;
        if (restraints) {
            o.Write_Restraints = true;
            o.Restraints_File = file.string();
            o.Cif = &cif;
        }
        Calc_Distances_Angles_Sigma(3.2f, 3.2f, s.cell, s.g, s.atoms, &listing, o);
        benchmark::DoNotOptimize(Coord_Tables.Neighbour_Count.data());
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * 300LL * 300LL);
}

void BM_Sigma_Listing(benchmark::State& st) { Run(st, false); }
void BM_Sigma_Listing_Restraints_Cif(benchmark::State& st) { Run(st, true); }

}  // namespace

BENCHMARK(BM_Sigma_Listing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sigma_Listing_Restraints_Cif)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
