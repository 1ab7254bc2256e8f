// jorren_plot_map_dump map.lcf lo hi out.txt: converts the density block of
// an LCF file, loads it, builds the plotted map over lo..hi on every axis
// and writes its values, x fastest, one a line (for the reference test).
#include <cstdio>
#include <string>

#include "jorren/jorren.hpp"
#include "math/files.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: jorren_plot_map_dump map.lcf lo hi out.txt\n", stderr);
        return 2;
    }
    LTCX_UI::Recording_Kit kit;
    Jorren::Jorren_State s(kit);
    s.map.map_file_name = argv[1];
    s.session.file_kind = Jorren::Kind_LCF_Map;
    Jorren::Load_Map_Results(s);
    if (s.session.error_flag) {
        for (const std::string& c : kit.Calls_Named("Show_Message_Box")) std::fprintf(stderr, "%s\n", c.c_str());
        return 1;
    }
    const float lo = std::stof(argv[2]), hi = std::stof(argv[3]);
    const int n[3] = {s.map.nx, s.map.ny, s.map.nz};
    for (std::size_t a = 0; a < 3; ++a) {
        s.plot.limit_min[a] = lo;
        s.plot.limit_max[a] = hi;
        s.plot.limit_step[a] = (hi - lo) / float(n[a]);
    }
    Jorren::Build_Plot_Map(s);
    LTCX_Files::Output_File out(argv[4]);
    if (!out) return 1;
    char text[32];
    for (float v : s.map.plot_map) {
        std::snprintf(text, sizeof text, "%.9g\n", double(v));
        out.Stream() << text;
    }
    return out.Commit() ? 0 : 1;
}
