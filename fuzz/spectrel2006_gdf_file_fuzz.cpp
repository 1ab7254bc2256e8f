// Generic data files of the plotter: a file that reads gives counts that
// its arrays hold, and every curve kind draws it; one that does not leaves
// an empty store.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "spectrel2006/generic/generic.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path =
        LTCX_Testing::Scratch_Path("spectrel_gdf_fuzz.gdf").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    static Spectrel2006::S_State s;
    LTCX_UI::Recording_Kit kit;
    Spectrel2006::Generic_Store g;
    int status = -1;
    Spectrel2006::Read_Gdf_File(kit, s, g, path, status);
    if (status != 0) {
        Korvel_Fuzz::Check(status == 1 && g.curve_count == 0, "a failure leaves counts behind");
        return 0;
    }
    Korvel_Fuzz::Check(g.curve_count >= 1 && g.curve_count <= Spectrel2006::Max_Generic_Curves, "curve count");
    Korvel_Fuzz::Check(g.columns == g.curve_count && g.x.size() == std::size_t(g.rows) * std::size_t(g.columns),
                       "array shape");
    for (int k = 0; k < g.curve_count; ++k)
        Korvel_Fuzz::Check(g.point_count[std::size_t(k)] >= 0 && g.point_count[std::size_t(k)] <= g.rows, "points");
    for (const char* kind : {"polyl", "histo", "polar", "piech"}) {
        g.plot_type = kind;
        Spectrel2006::Redraw_Generic_Graphics(kit, s, g);
    }
    return 0;
}
