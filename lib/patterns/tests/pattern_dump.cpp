// Prints what Read_Pattern makes of a file: "npts N", then x, y and sigma of
// each point, for the comparisons with independent readers.
#include <cstdio>
#include <string>

#include "patterns/diffraction_patterns.hpp"

int main(int argc, char** argv) {
    using namespace LTCX_Diffraction_Patterns;
    if (argc != 3) {
        std::fprintf(stderr, "usage: pattern_dump FILE MODE\n");
        return 2;
    }
    Diffraction_Pattern p;
    Read_Pattern(argv[1], p, std::string(argv[2]));
    if (ERR_Patterns) {
        std::fprintf(stderr, "%s\n", ERR_Patterns_Mess.c_str());
        return 1;
    }
    std::printf("npts %d\n", p.npts);
    for (int i = 0; i < p.npts; ++i) std::printf("%.9g %.9g %.9g\n", p.x[i], p.y[i], p.sigma[i]);
    return 0;
}
