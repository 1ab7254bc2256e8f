// Opening the constraints dialog on the largest job (830 atoms, 16 phases,
// 7 patterns) and closing it with Cancel: the numbering, the names of every
// refined parameter, the relations of the four trees and their fill, on the
// recording kit. The codes tie about thirty-five parameters to each number.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "ui/recording_kit.hpp"

namespace {

using namespace Tabrell;

void BM_Open_Constraints_830(benchmark::State& state) {
    LTCX_UI::Recording_Kit kit;
    Editor e(kit);
    Korvel::Job_State& job = *e.job;
    const Korvel::Job_Values k = Korvel::Job_Values_In(job);
    k.Nph = 16;
    job.dims.NumPATT = 7;
    k.Aut = 1;
    job.phase.phase[0].Nat = 500;
    for (int p = 2; p <= 16; ++p) job.phase.phase[std::size_t(p - 1)].Nat = 22;
    const int numbers = 480;  // within the standard 500 parameters
    int n = 1;
    for (int i = 1; i <= 830; ++i) {
        job.atoms.Label[std::size_t(i - 1)] = "A" + std::to_string(i);
        for (int k = 1; k <= 18; ++k) {
            job.atoms.value[Korvel::Atom_Tables::Index(i, k)] = 0.001f * float(i + k);
            job.atoms.code[Korvel::Atom_Tables::Index(i, k)] = float(10 * (n++ % numbers + 1) + 1);
        }
    }
    // Scale, profile and cell terms of every phase in every pattern, a zero
    // and background terms per pattern.
    for (int pat = 1; pat <= 7; ++pat) {
        for (int p = 1; p <= 16; ++p)
            for (int k = 1; k <= 20; ++k)
                job.phase_params.code[Korvel::Phase_Params::Index(p, k, pat)] = float(10 * (n++ % numbers + 1) + 1);
        for (int k = 1; k <= 12; ++k)
            job.globals.code[Korvel::Pattern_Globals::Index(k, pat)] = float(10 * (n++ % numbers + 1) + 1);
    }
    for (auto _ : state) {
        kit.calls.clear();
        kit.form_steps = {{{}, {LTCX_UI::Form_Message_Kind::Push_Button, 129, 2, 0}}};
        Constraints_Dialog(e);
        benchmark::DoNotOptimize(kit.calls.size());
    }
    state.counters["relations"] = double(std::count_if(kit.calls.begin(), kit.calls.end(), [](const std::string& c) {
        return c.rfind("Tree_Add(", 0) == 0 && c.find(", 0, ") != std::string::npos;
    }));
}
BENCHMARK(BM_Open_Constraints_830)->Unit(benchmark::kMillisecond);

}  // namespace
