// Any bytes as a text map of one layer: the reader must end with its
// message, or with a map whose arrays match its grid and whose plotted
// layer holds the values of the file.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "jorren/jorren.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file =
        LTCX_Testing::Scratch_Path("jorren_ascii_map_fuzz.asc")
            .string();
    std::ofstream(file, std::ios::binary) << std::string_view(reinterpret_cast<const char*>(data), size);
    LTCX_UI::Recording_Kit kit;
    Jorren::Jorren_State s(kit);
    s.map.map_file_name = file;
    const bool ok = Jorren::Read_Ascii_Map(s);
    Korvel_Fuzz::Check(ok != s.session.error_flag, "result and error flag disagree");
    if (ok) {
        const Jorren::Fourier_Map& m = s.map;
        Korvel_Fuzz::Check(m.nx >= 1 && m.ny >= 1 && m.nz == 1, "impossible grid");
        Korvel_Fuzz::Check(m.rho.size() == std::size_t(m.nx) * std::size_t(m.ny), "density count differs");
        Korvel_Fuzz::Check(m.plot_map.size() == std::size_t(m.nx + 1) * std::size_t(m.ny + 1) * 2, "plot map size");
        for (float v : m.plot_map) Korvel_Fuzz::Check(std::isfinite(v), "value not finite");
    }
    return 0;
}
