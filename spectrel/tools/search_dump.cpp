// The peak search and the background interpolation on the points of a
// file (x y a line), for the reference checks:
//   spectrel_search_dump peaks <file>            -> "peak x" lines, "background x y" lines
//   spectrel_search_dump background <kind> <bx,by,...> <file>  -> interpolated y a line
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "spectrel/calc/peak_search.hpp"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "peaks" && argc == 3) || (mode == "background" && argc == 5))) {
        std::cerr << "usage: spectrel_search_dump peaks <file> | background <1|2> <bx,by,...> <file>\n";
        return 2;
    }
    std::ifstream in(argv[argc - 1]);
    std::vector<float> x, y;
    for (float a, b; in >> a >> b;) x.push_back(a), y.push_back(b);
    std::cout.precision(9);
    if (mode == "peaks") {
        Spectrel::Search_Settings c;
        Spectrel::Search_Work w;
        Spectrel::Search_Found f;
        Spectrel::Search_Peaks_Kernel(x, y, c, false, w, f);
        for (float p : f.position) std::cout << "peak " << p << '\n';
        for (std::size_t k = 0; k < f.bg_x.size(); ++k) std::cout << "background " << f.bg_x[k] << ' ' << f.bg_y[k] << '\n';
        return 0;
    }
    std::vector<float> bx, by;
    std::stringstream list(argv[3]);
    for (std::string a, b; std::getline(list, a, ',') && std::getline(list, b, ',');)
        bx.push_back(std::strtof(a.c_str(), nullptr)), by.push_back(std::strtof(b.c_str(), nullptr));
    std::vector<float> out(x.size());
    Spectrel::Interpolate_Background(bx, by, std::atoi(argv[2]), x, out);
    for (float v : out) std::cout << v << '\n';
    return 0;
}
