// Export of the 100,000-point profile-file plot (20,000 reflections of
// three phases) to an SVG and a PDF page, the whole command: the picture
// drawn again on the page, the footer, the file written.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "spectrel2006/bench/big_profile.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Spectrel2006;

struct Big_Plot {
    LTCX_UI::Recording_Kit kit;
    std::unique_ptr<S_State> s = std::make_unique<S_State>();
    Big_Plot() {
        kit.record_model_calls = false;
        LTCX_UI::Main_Window_Spec w;
        w.title = "bench";
        w.width = 1600;
        w.height = 1000;
        kit.Open_Main_Window(w);
        Set_Default_Preferences(s->prefs);
        s->config.Prog_Name = "Spectrel-2006";
        s->config.OS_Tag = "LINU";
        Fill_Big_Profile(*s);
        Plot_ReMake(kit, *s);
    }
};

void Export(benchmark::State& state, int radio, const char* name) {
    Big_Plot p;
    const std::string path = (LTCX_Testing::Process_Scratch() / name).string();
    std::filesystem::remove(path);
    for (auto _ : state) {
        LTCX_UI::Recording_Kit::Form_Edit pick{122, radio, "1"};
        p.kit.form_steps = {{{pick}, {LTCX_UI::Form_Message_Kind::Push_Button, 122, 1, 0}}};
        p.kit.save_choices = {{true, path}};
        p.kit.box_answers = {LTCX_UI::Answer::Yes};
        p.kit.calls.clear();
        Export_Graphics(p.kit, *p.s);
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

// The PDF is the printing command's page: a name ending in .pdf.
void BM_Export_SVG(benchmark::State& state) { Export(state, 1021, "spectrel_bench_export.svg"); }
void BM_Export_PDF(benchmark::State& state) {
    Big_Plot p;
    const std::string path = (LTCX_Testing::Process_Scratch() / "spectrel_bench_export.pdf").string();
    std::filesystem::remove(path);
    for (auto _ : state) {
        p.kit.save_choices = {{true, path}};
        p.kit.box_answers = {LTCX_UI::Answer::Yes};
        p.kit.calls.clear();
        Print_Graph(p.kit, *p.s);
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_Export_SVG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export_PDF)->Unit(benchmark::kMillisecond);
