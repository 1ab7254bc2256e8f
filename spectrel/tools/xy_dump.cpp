// Loads data files through the plotter's loading frame (format 1) and
// prints every slot's points, for the reference check against xylib.
// Usage: spectrel_xy_dump FILE...  (all loaded one after the other)
#include <cstdio>

#include "spectrel/io/io.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.st.command_line_mode = true;
    for (int a = 1; a < argc; ++a) {
        s.st.file_name = argv[a];
        s.st.format_number = 1;
        Spectrel::lecture_fichier(s);
        std::printf("file %s %s\n", argv[a], s.st.read_ok ? "read" : "refused");
    }
    std::printf("tof %d\n", s.st.tof_data ? 1 : 0);
    for (int p = 1; p <= s.st.nb_patterns; ++p) {
        std::printf("slot %d\n", p);
        const auto& x = s.st.X[std::size_t(p - 1)];
        const auto& y = s.st.Y[std::size_t(p - 1)];
        for (std::size_t i = 0; i < x.size(); ++i) std::printf("%.6f %.6f\n", double(x[i]), double(y[i]));
    }
    return 0;
}
