// Prints what the plotter's crystal tools and calculations compute, for the
// reference checks against gemmi and numpy:
//   crystal_dump hkl <group number> a b c alpha beta gamma lambda 2theta_max
//   crystal_dump symbols | volume a b c alpha beta gamma | fit x y x y ...
//   crystal_dump realft v1 .. vn | fourier +-1 re im re im ...
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "math/files.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    using namespace Spectrel;
    if (argc < 2) return 2;
    const std::string what = argv[1];
    std::vector<double> v;
    for (int i = 2; i < argc; ++i) v.push_back(std::stod(argv[i]));
    LTCX_UI::Recording_Kit kit;
    Session s{kit};
    if (what == "symbols") {
        for (int i = 0; i < 230; ++i) std::cout << i + 1 << ' ' << spg_table()[std::size_t(i)] << '\n';
    } else if (what == "hkl" && v.size() == 9) {
        // The lists are written in a folder made anew for this run and
        // removed with it on every road out of this block.
        const LTCX_Files::Scratch_Folder scratch("crystal_dump");
        if (scratch.Path().empty()) {
            std::cerr << "crystal_dump: no scratch folder can be made in the temporary folder\n";
            return 1;
        }
        const std::filesystem::path& dir = scratch.Path();
        s.st.working_directory = dir.string();
        Hkl_Gen_Module& h = Hkl_Gen_Of(s);
        h.spg_number = int(v[0]);
        h.spg_symbol = spg_table()[std::size_t(h.spg_number - 1)];
        h.cell_lengths = {float(v[1]), float(v[2]), float(v[3])};
        h.cell_angles = {float(v[4]), float(v[5]), float(v[6])};
        h.wavelength = float(v[7]), h.two_theta_min = 0, h.two_theta_max = float(v[8]);
        const bool ok = Generate_Hkl_Lists(s);
        if (ok) std::cout << std::ifstream(dir / "gen_hkl.out").rdbuf();
        return ok ? 0 : 1;
    } else if (what == "volume" && v.size() == 6) {
        for (int k = 0; k < 6; ++k) s.st.cell[k] = v[std::size_t(k)];
        volume_calculation(s.st);
        std::printf("%.3f\n", s.st.cell_volume);
    } else if (what == "fit" && v.size() >= 4 && v.size() % 2 == 0) {
        std::vector<float> x, y;
        for (std::size_t k = 0; k < v.size(); k += 2) x.push_back(float(v[k])), y.push_back(float(v[k + 1]));
        const std::vector<int> use(x.size(), 1);
        Line_Fit fit;
        if (!line_fit(x, y, use, int(x.size()), fit)) return 1;
        std::printf("%.7g %.7g %.7g\n", fit.a, fit.b, fit.chi2);
    } else if (what == "realft" && v.size() >= 4) {
        std::vector<float> d(v.begin(), v.end());
        realft(d, int(d.size()), 1);
        for (float x : d) std::printf("%.9g\n", x);
    } else if (what == "fourier" && v.size() >= 3) {
        std::vector<float> d(v.begin() + 1, v.end());
        fourier(d, int(d.size() / 2), int(v[0]));
        for (float x : d) std::printf("%.9g\n", x);
    } else {
        return 2;
    }
    return 0;
}
