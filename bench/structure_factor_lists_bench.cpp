// Structure factors of a reflection list as a structure search runs them:
// 100 anisotropic atoms, 10,000 reflections, a group of 24 reduced
// operators (P 43 3 2, acentric), X-rays with f' and f''. A full
// STRUCTURE_FACTORS on 1 and 8 threads, and MODIFY_SF after one atom moved.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include <omp.h>

#include "structure_factors/strfac_lists.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Structure_Factors;

namespace {

// The model that both benchmarks share. The constructor fills the atoms, group and reflections,
// while the tables are left for the first STRUCTURE_FACTORS call.
struct Structure {
    Atom_List_Type atoms;
    Space_Group_Type group;
    Refl_List_Type refl;
    Structure_Factor_Tables tables;
    Structure() {
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 43 3 2", group);
        // The fixed seed gives the same atom positions in each run of the same build, so timings
        // can be compared.
        std::mt19937 rng(84);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        const char* elements[] = {"O", "C", "N", "Fe", "Si"};
        atoms.N_Atoms = 100;
        atoms.Atom.resize(100);
        for (int j = 0; j < 100; ++j) {
            Atom_Type& a = atoms.Atom[std::size_t(j)];
            // Taking j % 5 gives 20 atoms of each of the five elements, interleaved along the
            // list.
            a.Chem_Symbol = a.Scatt_Symbol = elements[j % 5];
            a.X = {u(rng), u(rng), u(rng)};
            a.Occ = 1.0f;
            a.Biso = 0.0f;
            a.Thermal_Kind = "aniso";
            a.Aniso = {0.0010f, 0.0012f, 0.0009f, 0.0002f, -0.0001f, 0.0001f};
        }
        // The first 10,000 reflections of a 30 angstrom cubic cell, by shell.
        const float a = 30.0f;
        // Each loop tests NRef, so reaching 10,000 ends all three. The plane h = 0 gives 81 * 81 -
        // 1 = 6560 reflections and h = 1 the other 3440, ending at 1 2 -3.
        for (int h = 0; h <= 40 && refl.NRef < 10000; ++h)
            for (int k = -40; k <= 40 && refl.NRef < 10000; ++k)
                for (int l = -40; l <= 40 && refl.NRef < 10000; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    LTCX_Reflections_Utilities::Reflection_Type r;
                    r.H = {h, k, l};
                    r.Mult = 1;
                    // For a cubic cell, sin(theta)/lambda is 1/(2d) = sqrt(h^2 + k^2 + l^2) /
                    // (2a). The reflection 0 0 3 gets 0.5 * 3 / 30 = 0.05.
                    r.SinTh_Lda = 0.5f * std::sqrt(float(h * h + k * k + l * l)) / a;
                    refl.Ref.push_back(r);
                    // NRef is kept by hand and must stay equal to the length of Ref.
                    ++refl.NRef;
                }
    }
};

Structure& Bench_Structure() {
    // Built on the first call and kept until the program ends. Both benchmarks get the same
    // object, so the tables and a moved atom carry over from one run to the next.
    static Structure s;
    return s;
}

void BM_StructureFactors(benchmark::State& state) {
    Structure& s = Bench_Structure();
    // The OpenMP thread count outlives this function, so it is saved here and put back after the
    // loop. Otherwise later benchmarks would inherit it.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(int(state.range(0)));
    STRUCTURE_FACTORS(s.tables, s.atoms, s.group, s.refl, "XRA", 1.5406f);  // tables built once
    for (auto _ : state) {
        STRUCTURE_FACTORS(s.tables, s.atoms, s.group, s.refl, "XRA", 1.5406f);
        benchmark::DoNotOptimize(s.refl.Ref.data());
    }
    omp_set_num_threads(threads);
    if (ERR_StrFac) state.SkipWithError(ERR_StrFac_Mess.c_str());
    state.SetItemsProcessed(state.iterations() * s.refl.NRef);
}
BENCHMARK(BM_StructureFactors)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModifySF_CO(benchmark::State& state) {
    Structure& s = Bench_Structure();
    const int threads = omp_get_max_threads();
    omp_set_num_threads(int(state.range(0)));
    // An untimed full calculation, so that MODIFY_SF starts from tables and a list that match the
    // present atoms and thread count.
    STRUCTURE_FACTORS(s.tables, s.atoms, s.group, s.refl, "XRA", 1.5406f);
    // Atom numbers here count from 1: 17 is the atom at index 16, which the loop moves. The two
    // have to change together.
    const int moved[] = {17};
    float step = 1e-3f;
    for (auto _ : state) {
        s.atoms.Atom[16].X[0] += step;
        // The sign flips on each pass, so the atom goes 0.001 out and then back. Each update has a
        // real change to work on, yet the structure does not drift away.
        step = -step;
        MODIFY_SF(s.tables, s.refl, s.atoms, s.group, moved, 1, "CO", "XRA");
        benchmark::DoNotOptimize(s.refl.Ref.data());
    }
    omp_set_num_threads(threads);
    if (ERR_StrFac) state.SkipWithError(ERR_StrFac_Mess.c_str());
    state.SetItemsProcessed(state.iterations() * s.refl.NRef);
}
// Wall time is used because the work is shared among threads, and the CPU time of the calling
// thread alone would not show the wait.
BENCHMARK(BM_ModifySF_CO)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
