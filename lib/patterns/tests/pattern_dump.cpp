// Prints what the pattern library makes of files, for the comparisons with
// independent programs:
//   pattern_dump FILE MODE                      the pattern Read_Pattern reads
//   pattern_dump --merge FILE...                the XY-sigma files merged
//   pattern_dump --poly FILE X0 C1 C2 ...       SET_BACKGROUND_POLY on FILE's x
// Each prints "npts N" (the single read adds "step S"), then one line per
// point: x, y and sigma (the merge adds n_summed; the polynomial prints x and
// bgr).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "patterns/diffraction_patterns.hpp"

using namespace LTCX_Diffraction_Patterns;

namespace {

bool Read(const char* file, const char* mode, Diffraction_Pattern& p) {
    Read_Pattern(file, p, std::string(mode));
    if (!ERR_Patterns) return true;
    std::fprintf(stderr, "%s\n", ERR_Patterns_Mess.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--merge" && argc > 2) {
        std::vector<Diffraction_Pattern> pats(std::size_t(argc - 2));
        for (int k = 2; k < argc; ++k)
            if (!Read(argv[k], "XYSIGMA", pats[std::size_t(k - 2)])) return 1;
        auto active = std::make_unique<bool[]>(pats.size());
        for (std::size_t k = 0; k < pats.size(); ++k) active[k] = true;
        Diffraction_Pattern out;
        Merge_Patterns(pats, int(pats.size()), std::span<const bool>(active.get(), pats.size()), out);
        if (ERR_Patterns) return std::fprintf(stderr, "%s\n", ERR_Patterns_Mess.c_str()), 1;
        std::printf("npts %d\n", out.npts);
        for (int i = 0; i < out.npts; ++i)
            std::printf("%.9g %.9g %.9g %d\n", out.x[i], out.y[i], out.sigma[i], out.n_summed[i]);
        return 0;
    }
    if (first == "--poly" && argc > 4) {
        Diffraction_Pattern p;
        if (!Read(argv[2], "XYSIGMA", p)) return 1;
        std::vector<float> c;
        for (int k = 4; k < argc; ++k) c.push_back(std::strtof(argv[k], nullptr));
        SET_BACKGROUND_POLY(p, std::strtof(argv[3], nullptr), c, int(c.size()));
        if (ERR_Patterns) return std::fprintf(stderr, "%s\n", ERR_Patterns_Mess.c_str()), 1;
        std::printf("npts %d\n", p.npts);
        for (int i = 0; i < p.npts; ++i) std::printf("%.9g %.9g\n", p.x[i], p.bgr[i]);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: pattern_dump FILE MODE | --merge FILE... | --poly FILE X0 C...\n");
        return 2;
    }
    Diffraction_Pattern p;
    if (!Read(argv[1], argv[2], p)) return 1;
    std::printf("npts %d step %.9g\n", p.npts, p.step);
    for (int i = 0; i < p.npts; ++i) std::printf("%.9g %.9g %.9g\n", p.x[i], p.y[i], p.sigma[i]);
    return 0;
}
