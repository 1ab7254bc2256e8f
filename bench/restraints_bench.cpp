// The distance search with standard deviations on 300 atoms, with the
// angle listing alone and with the restraints help file and the CIF
// geometry text besides.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "crystal/distances.hpp"
#include "math/fixed_format.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/tests/process_scratch.hpp"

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

// 300 atoms at random in the asymmetric unit, 31 A^3 per atom of the cell.
Setup Structure(const char* group, float scale) {
    {
        Setup s;
        const LTCX_Math::Vec3<float> ls{0.001f, 0.001f, 0.001f}, as{0.01f, 0.01f, 0.01f};
        LTCX_Crystal_Metrics::Set_Crystal_Cell({20.0f * scale, 21.0f * scale, 22.0f * scale}, {90, 95, 90}, s.cell,
                                               std::nullopt, &ls, &as);
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, s.g);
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
    }
}

void Run(benchmark::State& state, const Setup& s, bool restraints, bool want_file = true, bool want_cif = true) {
    Null_Buffer nb;
    std::ostream listing(&nb);
    const auto file = LTCX_Testing::Process_Scratch() / "ltcx_restraints_bench.tkvc";
    for (auto _ : state) {
        std::ostringstream cif;
        Restraint_Options o;
        if (restraints) {
            o.Write_Restraints = want_file;
            o.Restraints_File = file.string();
            if (want_cif) o.Cif = &cif;
        }
        Calc_Distances_Angles_Sigma(3.2f, 3.2f, s.cell, s.g, s.atoms, &listing, o);
        benchmark::DoNotOptimize(Coord_Tables.Neighbour_Count.data());
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * 300LL * 300LL * s.g.Multiplicity);
}

const Setup& P1() {
    static const Setup s = Structure("P 1", 1.0f);
    return s;
}
const Setup& P21c() {
    static const Setup s = Structure("P 21/c", 1.5874f);  // 4^(1/3): four times the cell
    return s;
}

void BM_Sigma_Listing_P1(benchmark::State& st) { Run(st, P1(), false); }
void BM_Sigma_Listing_Restraints_Cif_P1(benchmark::State& st) { Run(st, P1(), true); }
void BM_File_P1(benchmark::State& st) { Run(st, P1(), true, true, false); }
void BM_Cif_P1(benchmark::State& st) { Run(st, P1(), true, false, true); }
void BM_Sigma_Listing_P21c(benchmark::State& st) { Run(st, P21c(), false); }
void BM_Sigma_Listing_Restraints_Cif_P21c(benchmark::State& st) { Run(st, P21c(), true); }

// The F9.3 fields of the angle lines: the general formatter against the
// single-precision one, on angles and sigmas as the search gives them.
std::vector<float> Angles() {
    std::mt19937 rng(22);
    std::uniform_real_distribution<float> u(0.0f, 180.0f);
    std::vector<float> v(4096);
    for (float& x : v) x = u(rng);
    return v;
}
void BM_Put_F93(benchmark::State& state) {
    const std::vector<float> v = Angles();
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (const float x : v) LTCX_Format::Put_F(out, x, 9, 3);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(v.size()));
}
void BM_Put_F93_Float(benchmark::State& state) {
    const std::vector<float> v = Angles();
    std::vector<char> out(v.size() * 9);
    for (auto _ : state) {
        char* p = out.data();
        for (const float x : v) LTCX_Format::Put_F_Float(p, x, 9, 3), p += 9;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(v.size()));
}

}  // namespace

BENCHMARK(BM_Put_F93);
BENCHMARK(BM_Put_F93_Float);
// The texts are made on a thread of their own: the time is the caller's
// wait, the CPU time that of both threads.
#define KORVEL_SEARCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
KORVEL_SEARCH(BM_Sigma_Listing_P1);
KORVEL_SEARCH(BM_Sigma_Listing_Restraints_Cif_P1);
KORVEL_SEARCH(BM_File_P1);
KORVEL_SEARCH(BM_Cif_P1);
KORVEL_SEARCH(BM_Sigma_Listing_P21c);
KORVEL_SEARCH(BM_Sigma_Listing_Restraints_Cif_P21c);
BENCHMARK_MAIN();
