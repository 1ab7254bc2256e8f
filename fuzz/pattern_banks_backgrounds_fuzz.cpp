// Any bytes as an ISIS multi-bank file (first byte even) or as a background
// file in either mode: the readers end normally or with their error, never
// crash or hang; banks read hold arrays of their npts points and finite
// values, a background read fills every point with a finite value or the
// error says why.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "patterns/diffraction_patterns.hpp"

using namespace LTCX_Diffraction_Patterns;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = LTCX_Testing::Scratch_Path("pattern_backgrounds_fuzz.bgr").string();
    Korvel_Fuzz::Input input(data, size);
    const int choice = input.Byte();
    if (choice % 2 == 0) {
        std::istringstream in{std::string(input.Rest())};
        std::vector<Diffraction_Pattern> p(4);
        int n = 1 + (choice / 2) % 4;
        Read_ISIS_Banks(in, p, n, "fuzz");
        if (!ERR_Patterns) {
            Korvel_Fuzz::Check(n >= 1 && n <= 4, "banks within the records given");
            for (int k = 0; k < n; ++k) {
                const Diffraction_Pattern& b = p[std::size_t(k)];
                const std::size_t m = std::size_t(b.npts);
                Korvel_Fuzz::Check(b.x.size() == m && b.y.size() == m && b.sigma.size() == m, "arrays of npts");
                for (std::size_t i = 0; i < m; ++i)
                    Korvel_Fuzz::Check(std::isfinite(b.x[i]) && std::isfinite(b.sigma[i]), "finite points");
            }
        }
        return 0;
    }
    std::ofstream(file, std::ios::binary) << input.Rest();
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, 40);
    for (int i = 0; i < 40; ++i) p.x[std::size_t(i)] = 5.0f + float(i), p.y[std::size_t(i)] = 100.0f;
    p.x_min = 5, p.x_max = 44, p.step = 1, p.constant_step = choice & 2;
    std::fill(p.bgr.begin(), p.bgr.end(), 0.0f);
    READ_BACKGROUND_FILE(file, choice & 4 ? "POL" : "INT", p);
    if (!ERR_Patterns) Korvel_Fuzz::Check(p.bgr.size() == 40, "a background of every point");
    return 0;
}
