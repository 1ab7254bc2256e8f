// Exports the points of an X Y file (two numbers a line) as the plot's X Y
// file beside it, as a command file does (<stem>_<ext>.XY, every point,
// the Y values times the factor given second), for the xyconv check.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "spectrel/export/export.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: spectrel_xy_export <x y file> [factor]\n";
        return 2;
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    std::ifstream in(argv[1]);
    std::vector<float> x, y;
    for (float a, b; in >> a >> b;) x.push_back(a), y.push_back(b);
    if (x.empty()) return 2;
    s.st.X = {x}, s.st.Y = {y};
    s.st.nb_patterns = 1, s.st.trace_pattern = {true};
    s.st.data_file.resize(1);
    s.st.data_file[0].file_name = argv[1], s.st.data_file[0].format = 1;
    s.st.file_name = argv[1];
    s.st.x_legend = "2 Theta (deg.)", s.st.y_legend = "Counts";
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    s.st.export_x1 = *lo, s.st.export_x2 = *hi;
    Spectrel::save_as_xy_file(s, "CMD", "", argc == 3 ? float(std::atof(argv[2])) : 1.0f);
    return s.st.npts_read == int(x.size()) ? 0 : 1;
}
