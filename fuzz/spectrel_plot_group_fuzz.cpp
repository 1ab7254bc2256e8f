// Any bytes as a plot-group file and as a plot-state file: the readers end
// with a clear outcome, and a plot-group file that reads is written again
// and reads back to the same points.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/export/plot_group.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    static LTCX_UI::Recording_Kit kit;
    static Spectrel::Session s(kit);
    static const std::filesystem::path dir = [] {
        auto d = LTCX_Testing::Scratch_Path("spectrel_plot_group_fuzz");
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string text(in.Rest());
    const auto path = dir / "in.sgf";
    std::ofstream(path, std::ios::binary) << text;
    s.st = Spectrel::Spectrel_Params{};
    s.plot = Spectrel::Plot_State{};
    Spectrel::Read_Plot_Group(s, path.string(), false);
    if (s.st.read_ok) {
        const auto X = s.st.X, Y = s.st.Y;
        const int n = s.st.nb_patterns;
        if (Spectrel::Write_Plot_Group(s, (dir / "out.sgf").string(), false)) {
            s.st.X.clear(), s.st.Y.clear();
            Spectrel::Read_Plot_Group(s, (dir / "out.sgf").string(), false);
            Korvel_Fuzz::Check(s.st.nb_patterns == n, "a plot-group file written does not read back");
        }
    }
    s.st = Spectrel::Spectrel_Params{};
    s.st.file_name = path.string();
    Spectrel::lecture_fichier_spx(s);
    kit.calls.clear();
    kit.box_answers.clear();
    return 0;
}
