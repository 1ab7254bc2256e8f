// Any bytes as one of the plotter's profile, buffer or reflection files:
// every layout the recogniser sends to (current, older, wave blocks,
// single crystal, distances), the fitter's .qtf, a buffer list and a
// reflections list. A refused profile leaves no slot; nothing goes beyond
// the slot tables.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel/io/io.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const int mode = in.Byte() % 4;
    const std::filesystem::path dir =
        LTCX_Testing::Scratch_Path("spectrel_prf_fuzz");
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / (mode == 2 ? "f.buf" : mode == 3 ? "f.txt" : "f.prf");
    {
        std::ofstream out(file, std::ios::binary);
        out << in.Rest();
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.st.command_line_mode = true;  // no plot-type question
    s.st.file_name = file.string();
    const auto& st = s.st;
    if (mode <= 1) {
        s.st.format_number = mode == 0 ? 101 : 100;
        Spectrel::lecture_rietveld_file(s);
        if (!st.read_ok) Korvel_Fuzz::Check(st.nb_patterns == 0, "a refused profile keeps a slot");
        Korvel_Fuzz::Check(st.nb_patterns <= 5, "profile slots");
    } else if (mode == 2) {
        Spectrel::lecture_fichier_tampon(s);
        Korvel_Fuzz::Check(int(st.list_file_names.size()) <= st.Max_Patterns, "names beyond Max_Patterns");
    } else {
        Spectrel::read_reflections_file(s);
        if (st.read_ok) Korvel_Fuzz::Check(st.X[0].size() <= std::size_t(std::max(st.Max_Points, st.Max_Refl)), "reflections beyond the limits");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
