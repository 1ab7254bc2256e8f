// Any bytes as a free X-Y data file loaded through the frame: a refused
// file leaves no slot; an accepted one fills slots within the limits.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel/io/io.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const int format = in.Byte() % 2 == 0 ? 1 : 16;
    const bool chi = in.Byte() % 4 == 0;
    const std::filesystem::path dir =
        LTCX_Testing::Scratch_Path("spectrel_xy_fuzz");
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / (chi ? "f.chi" : "f.xy");
    {
        std::ofstream out(file, std::ios::binary);
        out << in.Rest();
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.st.file_name = file.string();
    s.st.format_number = format;
    Spectrel::lecture_fichier(s);
    const auto& st = s.st;
    if (!st.read_ok) Korvel_Fuzz::Check(st.nb_patterns == 0, "a refused file keeps a slot");
    Korvel_Fuzz::Check(st.nb_patterns <= st.Max_Patterns, "slots beyond Max_Patterns");
    for (int p = 1; p <= st.nb_patterns; ++p)
        Korvel_Fuzz::Check(st.X[std::size_t(p - 1)].size() <= std::size_t(st.Max_Points), "points beyond Max_Points");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
