// Peak-fit input files (.pik) and instrument resolution files (.irf) of the
// plotter (the first byte picks the reader): a file read gives counts
// within the tables, a refused one its box.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool irf = (data[0] & 1) != 0;
    const std::string path =
        (LTCX_Testing::Process_Scratch() / (std::string("spectrel_pik_fuzz") + (irf ? ".irf" : ".pik")))
            .string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    static Spectrel2006::S_State s;
    LTCX_UI::Recording_Kit kit;
    kit.record_model_calls = false;
    if (irf) {
        const int err = Spectrel2006::Read_IRF_File(kit, s, path);
        const auto& r = s.fit.Fit_IRF;
        Korvel_Fuzz::Check(r.n_six_rows <= 2 && r.n_three_rows <= 60, "rows within the tables");
        Korvel_Fuzz::Check(err == 0 || !kit.Calls_Named("Show_Message_Box").empty(), "a refusal without its box");
        return 0;
    }
    s.fit = Spectrel2006::Fit_Selection{};
    const bool ok = Spectrel2006::Read_Pik_File(kit, s, path);
    const auto& f = s.fit;
    Korvel_Fuzz::Check(f.Fit_Peak_Count >= 0 && f.Fit_Peak_Count <= Spectrel2006::Max_Fit_Peaks, "peak count");
    Korvel_Fuzz::Check(f.Fit_Background_Count >= 0 && f.Fit_Background_Count <= 120, "background count");
    Korvel_Fuzz::Check(ok || !kit.Calls_Named("Show_Message_Box").empty(), "a refusal without its box");
    return 0;
}
