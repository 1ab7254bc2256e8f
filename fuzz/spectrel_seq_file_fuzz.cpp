// Any bytes as a sequential refinement's .SEQ results file: the curves it
// adds stay within the slot tables and a refused file adds none.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel/seq/seq.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const bool skip = in.Byte() % 2;
    const std::filesystem::path dir =
        LTCX_Testing::Scratch_Path("spectrel_seq_fuzz");
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "f.SEQ";
    {
        std::ofstream out(file, std::ios::binary);
        out << in.Rest();
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.routines["skip_background_box"] = [skip](Spectrel::Session& ss, std::string_view) { ss.st.seq_skip_bck = skip; };
    s.routines["dialog_box_select_files_seq"] = [](Spectrel::Session& ss, std::string_view) {
        ss.st.dialog_ok = ss.st.selection_made = true;
        ss.st.nb_plotted = 1, ss.st.current_pattern = 1;
    };
    s.routines["dessin"] = [](Spectrel::Session&, std::string_view) {};
    s.st.nb_patterns = 1;  // the plot is kept, so the small tables hold
    s.st.seq_file = file.string();
    Spectrel::lecture_seq_file(s);
    const auto& st = s.st;
    Korvel_Fuzz::Check(st.nb_patterns <= st.Max_Patterns, "curves beyond Max_Patterns");
    if (!st.read_ok) Korvel_Fuzz::Check(st.nb_patterns == 1, "a refused file adds curves");
    for (int p = 1; p <= st.nb_patterns && std::size_t(p) <= st.X.size(); ++p)
        Korvel_Fuzz::Check(int(st.X[std::size_t(p - 1)].size()) <= st.Max_Points, "points beyond Max_Points");
    std::filesystem::remove_all(dir);
    return 0;
}
