// Exports the X Y points of a file (two numbers a line) as an INSTRM 0
// file beside it, as the command file does, for the spline reference check.
#include <fstream>
#include <iostream>

#include "spectrel/export/export.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: spectrel_instrm0_export <x y file>\n";
        return 2;
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    std::ifstream in(argv[1]);
    std::vector<float> x, y;
    for (float a, b; in >> a >> b;) x.push_back(a), y.push_back(b);
    s.st.X = {x}, s.st.Y = {y};
    s.st.nb_patterns = 1, s.st.trace_pattern = {true};
    s.st.data_file.resize(1);
    s.st.file_name = argv[1];
    Spectrel::save_as_instrm_0_file(s, "CMD");
    return 0;
}
