// Reading and writing the atom blocks of a rigid-body phase (groups of eight
// atoms given in spherical form and converted to Cartesian on reading) and
// of a modulated magnetic phase (three Fourier components per atom), 400
// atoms each; rates in atoms per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "control_file/kvc_frame.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/message_hooks.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"

namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Has to stay a multiple of 8: Rigid_Text writes Atoms / 8 whole groups (400 gives 50), while Head
// announces Atoms itself, so 404 would announce four atoms more than are written.
constexpr int Atoms = 400;

// Both texts start with these three lines, so the announced atom count comes from the same
// constant that drives their loops.
std::string Head(int jbt, int nvk) {
    return "Bench phase\n" + Fmt_I(Atoms, 4) + "   0   0 0.0 0.0 0.0" + Fmt_I(jbt, 4) + "   0   0   0   0          0.000" +
           Fmt_I(nvk, 4) + "   5   0\nP 1\n";
}

std::string Rigid_Text() {
    std::string s = Head(4, 0);
    for (int g = 0; g < Atoms / 8; ++g)
        for (int k = 1; k <= 8; ++k) {
            const std::string label = "C" + std::to_string(k);
            // Only x changes, and only from group to group: g runs 0 to 49 here, so x goes from
            // 0.00 to 0.49 and the modulo does not yet wrap.
            const std::string xyz = Fmt_F(0.01 * (g % 90), 9, 5) + "  0.20000  0.30000  0.50000  1.00000";
            // The first atom of a group has longer value and code lines than the seven after it,
            // but each atom takes four lines either way.
            if (k == 1)
                s += label + " C  " + xyz + "  0.00000   30.000   45.000  0\n 0 0 0 0 0 0 0 0\n" + "    1.50000   60.000" +
                     Fmt_F(3.0 * g, 9, 3) + "  0.25 0.25 0.25 10.0 0.0 1 -1\n 0 0 0 0 0 0 0\n";
            else
                s += label + " C  " + xyz + "  1 2 3  0\n 0 0 0 0 0\n    1.40000  109.500" + Fmt_F(15.0 * k, 9, 3) +
                     "\n 0 0 0\n";
        }
    return s;
}

std::string Modulated_Text() {
    std::string s = Head(15, 2);
    for (int i = 1; i <= Atoms; ++i) {
        s += "Mn" + std::to_string(i) + " MMN2 1 1" + Fmt_F(0.001 * i, 10, 5) + "  0.2 0.3 0.5 1.0 1 3\n 0 0 0 0 0\n";
        s += "   1.0 2.0 3.0 0.5 0.0 0.0 0.25\n 0 0 0 0 0 0 0\n";
        // The last number alternates 2, 1, 2 over the three components and so stays within the 2
        // passed to Head; an atom takes ten lines in all.
        for (int j = 1; j <= 3; ++j) s += "   0.1 0.2 0.3 0.0 0.0 0.0 0.5 1 " + std::to_string(1 + j % 2) + "\n 0 0 0 0 0 0 0\n";
    }
    return s;
}

struct Bench_Job {
    std::unique_ptr<Korvel::Job_State> job = std::make_unique<Korvel::Job_State>();
    Bench_Job() {
        job->run.hooks = std::make_unique<Korvel::Recording_Hooks>();
        job->kvc.Nph = 1;
    }
    // Returns true only if both readers leave code 0. The state is global, so it is cleared first,
    // or an earlier failure would count against this text.
    bool Read(const std::string& text) {
        std::istringstream in(text);
        Korvel::Kvc_Lines lines(in, "bench.kvc");
        LTCX_String_Utilities::FindFMT_State = {};
        Korvel::READ_KVC_PHASE(*job, lines, 1);
        // Takes the same line source on from where the phase head stopped, hence the fixed order.
        if (LTCX_String_Utilities::FindFMT_State.code == 0) Korvel::READ_KVC_ATOMS(*job, lines, 1);
        return LTCX_String_Utilities::FindFMT_State.code == 0;
    }
};

void Read_Bench(benchmark::State& state, const std::string& text) {
    Bench_Job b;
    for (auto _ : state)
        if (!b.Read(text)) state.SkipWithError("reading failed");
    state.SetItemsProcessed(state.iterations() * Atoms);
}

// The one read fills the tables before timing starts; the timed part includes the copy made by
// out.str().
void Write_Bench(benchmark::State& state, const std::string& text) {
    Bench_Job b;
    if (!b.Read(text)) state.SkipWithError("reading failed");
    for (auto _ : state) {
        std::ostringstream out;
        Korvel::WRITE_KVC_PHASE_HEAD(*b.job, out, 1);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * Atoms);
}

void BM_Read_Rigid_Atoms(benchmark::State& state) { Read_Bench(state, Rigid_Text()); }
void BM_Write_Rigid_Atoms(benchmark::State& state) { Write_Bench(state, Rigid_Text()); }
void BM_Read_Modulated_Atoms(benchmark::State& state) { Read_Bench(state, Modulated_Text()); }
void BM_Write_Modulated_Atoms(benchmark::State& state) { Write_Bench(state, Modulated_Text()); }

}  // namespace

BENCHMARK(BM_Read_Rigid_Atoms);
BENCHMARK(BM_Write_Rigid_Atoms);
BENCHMARK(BM_Read_Modulated_Atoms);
BENCHMARK(BM_Write_Modulated_Atoms);
