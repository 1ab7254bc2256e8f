// A 4 x 4 x 4 supercell of SrTiO3 (320 atoms, displacements of 0.2 A) to
// sin(theta)/lambda 0.62: supercell, reflections, structure factors and
// profile, the whole calculation with its two files. Threads from OMP_NUM_THREADS.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dunmoor/dunmoor.hpp"
#include "formats/lcf_reader.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

void BM_Supercell_Pattern(benchmark::State& state) {
    Dunmoor::Dunmoor_State st;
    std::vector<std::string> lines = {"TITLE SrTiO3", "SPGR P m -3 m", "CELL 3.905 3.905 3.905 90 90 90",
                                      "ATOM Sr Sr 0.0 0.0 0.0 0.50", "ATOM Ti Ti 0.5 0.5 0.5 0.30",
                                      "ATOM O O 0.5 0.5 0.0 0.60"};
    LTCX_Structure_Files::Read_LCF_Structure(lines, int(lines.size()), st.cell, st.spg, st.atoms);
    st.supercell = true;
    st.multipliers = {4, 4, 4};
    st.distortion = 0.2f;
    st.seed_set = true;
    st.seed = 7;
    st.cond.sintlmax = 0.62f;
    st.profile_file = LTCX_Testing::Scratch_Path("dunmoor_bench_dunmoor.dat").string();
    st.job_code = LTCX_Testing::Scratch_Path("dunmoor_bench").string();
    for (auto _ : state) {
        Dunmoor::Calc_Powder_Pattern(st);
        benchmark::DoNotOptimize(st.pattern.ycalc.data());
    }
    state.counters["atoms"] = st.work_atoms.N_Atoms;
    state.counters["reflections"] = st.reflections.NRef;
}
BENCHMARK(BM_Supercell_Pattern)->Unit(benchmark::kMillisecond);

}  // namespace
