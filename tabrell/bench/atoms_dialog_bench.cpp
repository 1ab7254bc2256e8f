// Opening the crystal-structure atoms dialog on a phase of 500 atoms (in a
// job of 830 atoms, 16 phases and 7 patterns) and closing it with Cancel:
// the fill of both grids and the code states, on the recording kit.
#include <benchmark/benchmark.h>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Tabrell;

void BM_Open_Atoms_Nuclear_500(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Editor e(kit);
    Korvel::Job_State& job = *e.job;
    Korvel::Job_Values_In(job).Nph = 16;
    job.dims.NumPATT = 7;
    job.phase.phase[0].Nat = 500;
    for (int p = 2; p <= 16; ++p) job.phase.phase[std::size_t(p - 1)].Nat = 22;
    int n = 1;
    for (int i = 1; i <= 830; ++i) {
        job.atoms.Label[std::size_t(i - 1)] = "A" + std::to_string(i);
        job.atoms.N_t[std::size_t(i - 1)] = i % 5 == 0 ? 2 : 0;
        for (int k = 1; k <= 18; ++k) {
            job.atoms.value[Korvel::Atom_Tables::Index(i, k)] = 0.001f * float(i + k);
            job.atoms.code[Korvel::Atom_Tables::Index(i, k)] = float(10 * (n++ % 4000) + 1);
        }
    }
    for (auto _ : state) {
        kit.calls.clear();
        kit.form_steps = {{{}, {LTCX_UI::Form_Message_Kind::Push_Button, 174, 2, 0}}};
        Edit_Atoms_Nuclear(e, 1);
        benchmark::DoNotOptimize(kit.calls.size());
    }
}
BENCHMARK(BM_Open_Atoms_Nuclear_500)->Unit(benchmark::kMillisecond);

}  // namespace
