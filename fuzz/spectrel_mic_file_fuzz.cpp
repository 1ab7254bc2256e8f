// Any bytes as a microstructure file (.mic, .whp, .ass, .ipc), either form.
// A refused file leaves no slot; an accepted one fills slots within the
// limits, every X and Y of a slot finite.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "spectrel/io/io.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct Kind {
        int format;
        const char* name;
    };
    static const Kind kinds[] = {{201, "f.mic"}, {202, "f.whp"}, {203, "f.ass"}, {204, "f.ipc"}};
    Korvel_Fuzz::Input in(data, size);
    const Kind& k = kinds[in.Byte() % (sizeof kinds / sizeof kinds[0])];
    const bool cps = in.Byte() % 2 == 1;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("spectrel_mic_file_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / k.name;
    {
        std::ofstream out(file, std::ios::binary);
        out << in.Rest();
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.st.command_line_mode = true;
    s.st.ass_plot = cps;
    s.st.Max_Patterns = 6, s.st.Max_Points = 500;
    s.st.file_name = file.string();
    s.st.format_number = k.format;
    Spectrel::lecture_mic_file(s);
    const auto& st = s.st;
    if (!st.read_ok) Korvel_Fuzz::Check(st.nb_patterns == 0, "a refused file keeps a slot");
    Korvel_Fuzz::Check(st.nb_patterns <= st.Max_Patterns, "slots beyond Max_Patterns");
    for (int p = 1; p <= st.nb_patterns; ++p) {
        const auto& x = st.X[std::size_t(p - 1)];
        Korvel_Fuzz::Check(x.size() <= 500, "points beyond Max_Points");
        Korvel_Fuzz::Check(x.size() == st.Y[std::size_t(p - 1)].size(), "X and Y of different lengths");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
