// Writes the bitmap export of a plot of the X Y points of a file (two
// numbers a line) on the Qt kit, offscreen, as a command file does
// (<data>.BMP beside it), for a screen of the given size and a main window
// of the given share of it: the Pillow check of the picture's size.
// Usage: spectrel_bmp_export <x y file> <screen width> <screen height>
//        <window width share> <window height share>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "spectrel/export/export.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/qt/shared_kit.hpp"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: spectrel_bmp_export <x y file> <screen w> <screen h> <window w> <window h>\n";
        return 2;
    }
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    // The program's folder is the data's: no settings of the user's are
    // read, and no question waits for an answer.
    const std::string folder = std::filesystem::absolute(argv[1]).parent_path().string();
    s.environment = [folder](const std::string& n) { return n == "SPECTREL" ? folder : std::string(); };
    Spectrel::read_dimensions(s);
    Spectrel::allocate_arrays(s);
    Spectrel::allocate_tmp_arrays(s);
    Spectrel::init_param(s);
    Spectrel::rw_main(s, false);
    Spectrel::Spectrel_Params& st = s.st;
    std::ifstream in(argv[1]);
    std::vector<float> x, y;
    for (float a, b; in >> a >> b;) x.push_back(a), y.push_back(b);
    if (x.size() < 2) return 2;
    st.X = {x}, st.Y = {y};
    st.nb_patterns = st.nb_plotted = 1, st.trace_pattern = {true};
    st.pattern = {{255, 0, 0, 1, 3}};
    st.set_pattern = st.pattern;
    st.screen_width = std::atof(argv[2]), st.screen_height = std::atof(argv[3]);
    st.window_width = std::atof(argv[4]), st.window_height = std::atof(argv[5]);
    st.file_name = argv[1];
    Spectrel::Call(s, "dessin");
    Spectrel::create_bmp_file(s, "CMD");
    return 0;
}
