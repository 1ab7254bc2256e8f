// Writes the reflection-position list of a profile plot whose ticks stand
// at the given 2theta values, for the reference check against numpy.
//
//   positions_dump <folder> <wavelength> <2theta> ...
//     reflections_positions.lst in <folder>, then its text on stdout
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "spectrel/io/io.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/text/text.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: positions_dump <folder> <wavelength> <2theta> ...\n");
        return 2;
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    Spectrel::Spectrel_Params& st = s.st;
    const float lambda = std::strtof(argv[2], nullptr);
    std::vector<float> ticks;
    for (int i = 3; i < argc; ++i) ticks.push_back(std::strtof(argv[i], nullptr));
    std::vector<float> x, y;
    for (int i = 0; i <= 1400; ++i) x.push_back(0.1f * float(i)), y.push_back(100);
    for (int p = 1; p <= 3; ++p) Spectrel::Set_Slot(s, p, x, y);
    Spectrel::Set_Slot(s, 4, ticks, std::vector<float>(ticks.size(), -10.0f));
    st.nb_patterns = st.nb_plotted = 4;
    st.trace_pattern.assign(16, true);
    st.H_ref.assign(ticks.size(), {});
    for (Spectrel::Reflection& r : st.H_ref) r.lambda = lambda, r.phase = 1;
    st.wavelength.assign(8, lambda);
    st.prf_file_loaded = st.profile_loaded = st.cw_data = st.file_read_ok = true;
    st.format_number = 101;
    st.working_directory = argv[1];
    kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
    Spectrel::dessin(s);
    Spectrel::display_liste_reflexions(s);
    std::ifstream in(std::string(argv[1]) + "/reflections_positions.lst");
    std::cout << in.rdbuf();
    return 0;
}
