// Exports the points of an X Y file (two numbers a line, or three with a
// calculated curve) as the plot's PostScript file beside it, as a command
// file does, or ("hgl" second) as its HPGL file <data>.HGL, for the
// Ghostscript and hp2xx checks. The observed colour is red, the
// calculated blue.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "spectrel/export/export.hpp"
#include "math/line_ends.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: spectrel_plot_export <x y file> [hgl]\n";
        return 2;
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    std::ifstream in(argv[1]);
    std::vector<float> x, y, c;
    // A third number on the line is the calculated curve, drawn as a blue
    // line over the observed red circles.
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        std::istringstream words(line);
        float a, b, d;
        if (!(words >> a >> b)) continue;
        x.push_back(a), y.push_back(b);
        if (words >> d) c.push_back(d);
    }
    if (x.size() < 2) return 2;
    s.st.X = {x}, s.st.Y = {y};
    s.st.nb_patterns = 1, s.st.trace_pattern = {true};
    s.st.pattern = {{255, 4, 1.0f, 1, 2}};
    if (c.size() == x.size()) {
        s.st.X.push_back(x), s.st.Y.push_back(c);
        s.st.nb_patterns = 2, s.st.trace_pattern = {true, true};
        s.st.pattern = {{255, 4, 2.0f, 0, 2}, {16711680, 0, 0.0f, 1, 2}};
        y.insert(y.end(), c.begin(), c.end());
    }
    s.st.plot_first = 1, s.st.plot_last = s.st.nb_patterns, s.st.plot_step = 1;
    s.st.x_legend = "2 Theta (deg.)", s.st.y_legend = "Counts";
    s.st.file_name = argv[1];
    s.st.landscape = 0, s.st.write_Y_graduations = true;
    s.plot.frame_width_used = s.plot.frame_height = 0.7;
    const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
    s.plot.x_origin = x.front(), s.plot.x_scale = 0.7 / (x.back() - x.front());
    s.plot.y_origin = *ylo, s.plot.y_scale = 0.7 / std::max(1e-6f, *yhi - *ylo);
    s.st.plot_title = s.st.main_title = "Example (\xB0)";
    if (argc == 3 && std::string(argv[2]) == "hgl") {
        std::ofstream out(std::string(argv[1]) + ".HGL", std::ios::binary);
        Spectrel::Write_Hpgl(s, out);
        return out ? 0 : 1;
    }
    Spectrel::create_postscript_file(s, "CMD");
    return 0;
}
