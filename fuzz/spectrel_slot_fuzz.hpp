// What the fuzz targets of the plotter's file readers share: the input
// written as a file of the kind its first byte chooses, loaded on a small
// session, and the slots checked (a refused file keeps none, none beyond
// the limits, X and Y of one length).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "spectrel/io/io.hpp"
#include "ui/recording_kit.hpp"

namespace Spectrel_Fuzz {

struct Kind {
    int format;
    const char* name;
};

// `flag(session, second byte odd)` sets the option the target varies;
// `load` reads the file.
template <class Flag, class Load>
int Load_Slots(const uint8_t* data, size_t size, std::span<const Kind> kinds, const char* tag, Flag flag, Load load) {
    Korvel_Fuzz::Input in(data, size);
    const Kind& k = kinds[in.Byte() % kinds.size()];
    const bool odd = in.Byte() % 2 == 1;
    const std::filesystem::path dir = LTCX_Testing::Scratch_Path(tag);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / k.name;
    {
        std::ofstream out(file, std::ios::binary);
        out << in.Rest();
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.st.command_line_mode = true;
    flag(s, odd);
    // The program's own dimensions: the corpus, not a cap, keeps the runs short.
    const int start_points = s.st.Max_Points;
    s.st.file_name = file.string();
    s.st.format_number = k.format;
    load(s);
    s.cif_unit.close();
    const auto& st = s.st;
    if (!st.read_ok) Korvel_Fuzz::Check(st.nb_patterns == 0, "a refused file keeps a slot");
    Korvel_Fuzz::Check(st.nb_patterns <= st.Max_Patterns, "slots beyond Max_Patterns");
    for (int p = 1; p <= st.nb_patterns; ++p) {
        const auto& x = st.X[std::size_t(p - 1)];
        // Readers that make the program anew for their file set larger limits.
        Korvel_Fuzz::Check(x.size() <= std::size_t(std::max(st.Max_Points, start_points)), "points beyond Max_Points");
        Korvel_Fuzz::Check(x.size() == st.Y[std::size_t(p - 1)].size(), "X and Y of different lengths");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}

}  // namespace Spectrel_Fuzz
